/*
 * Keeps track of the current designer component, holds the process-wide last-used formats, and
 * registers the designer's tools and page editors. Constructing a component makes it the current
 * one, while the formats live in a static that needs no component. DQRegisterDesigner resets some
 * of those formats, then fills the control, page-editor and page-button registries; the
 * page-editor registry itself shows whether this has already happened.
 */
#include "report/designer/DesignerComponent.h"

#include "platform/core/StringTable.h"
#include "report/designer/PageEditor.h"
#include "report/engine/BandDesign.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/model/AddIns.h"
#include "report/model/LineShape.h"
#include "report/model/Units.h"

DQ_IMPLEMENT_CLASS(TDQDesigner)

namespace {
TObjectRef<TDQDesigner> GDesignerComponent;
}

TDQDesigner *DQDesignerComponent() { return GDesignerComponent.Get(); }

QString DQTemplateDir;
QString DQ_Dsg_LastDataSet;

TDQDesigner::TDQDesigner(TComponent *AOwner) : TComponent(AOwner), FDictionary(std::make_unique<TDQDictionary>())
{
    GDesignerComponent = this;
}

TDQDesigner::~TDQDesigner()
{
    // Any instance going takes the current one with it.
    GDesignerComponent.Reset();
}

TDQFormatDefaults &TDQDesigner::FormatDefaults()
{
    // Built on the first call and handed out by reference, so a change made by one caller is seen
    // by all others.
    static TDQFormatDefaults Defaults;
    return Defaults;
}

void TDQDesigner::SetOpenFileCount(int Value)
{
    // Out-of-range values are dropped, not clamped: 12 leaves the default 4 in place.
    if (Value >= 0 && Value <= 9)
        FOpenFileCount = Value;
}

QString DQDesignerClipboardFormat() { return QStringLiteral("Yoll_Dovetailquire"); }

namespace {

void SetLastUsedDefaults()
{
    TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    // The font name, font size and four frame-visibility flags are not reset here and keep what
    // they held.
    last.FrameWidth = DQToMMThousandths(1, dqutScreenPixels);
    last.FillColor = static_cast<TColor>(0x1FFFFFFF);
    last.FrameColor = 0;
    last.FontColor = 0;
    last.FontStyle = 0;
    // toInt gives 0 if the string table's text is not a number.
    last.FontCharset = static_cast<uint16_t>(DQLoadStr(47337).toInt());
    last.HAlign = 0;
    last.VAlign = 0;
}

bool Registered()
{
    for (int i = 0; i < DQPageEditorCount(); ++i)
        if (TDQPageEditorInfo *info = DQPageEditor(i))
            if (info->FPageEditorClass == TDQReportPageEditor::StaticClass())
                return true;
    return false;
}

} // namespace

void DQRegisterDesigner()
{
    // Must come before the defaults are set, or a repeated call would overwrite the formats last
    // chosen.
    if (Registered())
        return;
    SetLastUsedDefaults();
    DQShowBandTitles = true;
    // The palette's page "Shape": five lines, five shapes.
    struct TShapeTool
    {
        TClass Class;
        int32_t Value;
        const char *Bitmap;
        int32_t Hint;
    };
    // Value tells apart tools sharing a class; it is not the array index, as the last shape has
    // 13.
    const TShapeTool tools[] = {
        {TDQLineView::StaticClass(), 0, "DQ_Shape1", 45953},  {TDQLineView::StaticClass(), 1, "DQ_Shape2", 45954},
        {TDQLineView::StaticClass(), 2, "DQ_Shape3", 45954},  {TDQLineView::StaticClass(), 3, "DQ_Shape4", 45954},
        {TDQLineView::StaticClass(), 4, "DQ_Shape5", 45954},  {TDQShapeView::StaticClass(), 0, "DQ_Shape6", 45955},
        {TDQShapeView::StaticClass(), 1, "DQ_Shape7", 45956}, {TDQShapeView::StaticClass(), 2, "DQ_Shape8", 45957},
        {TDQShapeView::StaticClass(), 3, "DQ_Shape9", 45958}, {TDQShapeView::StaticClass(), 13, "DQ_Shape10", 45959},
    };
    for (const TShapeTool &t : tools)
        DQRegisterControl(QStringLiteral("Shape"), QString(), false, true, t.Class, QString::fromLatin1(t.Bitmap),
                          t.Hint, t.Value);
    // From here on Registered() answers true.
    DQRegisterPageEditor(TDQReportPage::StaticClass(), TDQReportPageEditor::StaticClass());
    DQRegisterPageEditor(TDQDataPage::StaticClass(), TDQReportPageEditor::StaticClass());
    DQRegisterPageButton(QStringLiteral("45099"), QStringLiteral("13"), true, QStringLiteral("TDQReportPage"));
    DQRegisterPageEditor(TDQDialogPage::StaticClass(), TDQReportPageEditor::StaticClass());
    DQRegisterPageButton(QStringLiteral("45193"), QStringLiteral("14"), false, QString());
}
