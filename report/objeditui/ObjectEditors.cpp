/*
 * Picks the editor dialog for a report object by its class and supplies the inspector's property
 * editors and dialogs. DQEditObject branches on the string from DQEditorKindOf, so a new kind of
 * editor needs an entry in both. Each dialog is a temporary that lives for one modal call and
 * returns its result.
 */
#include "report/objeditui/ObjectEditors.h"

#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/inspector/InspForm.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/FormatEditor.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/MemoEditor.h"
#include "report/objeditui/PictureEditor.h"
#include "report/objeditui/ReportPropEditors.h"

#include <QApplication>

const char *DQEditorKindOf(TDQView *View)
{
    // A null View fails each cast and ends as "". A band is settled here and never reaches the
    // tests below.
    if (auto *band = dynamic_cast<TDQCustomBandView *>(View)) {
        switch (band->BandType()) {
        case dqbtMasterData:
        case dqbtCrossHeader: return "band";
        case dqbtGroupHeader: return "group";
        default: return "";
        }
    }
    // Has to come before the general text test, which would otherwise claim calculated texts as
    // "memo".
    if (dynamic_cast<TDQCalcMemoView *>(View))
        return "calc";
    if (dynamic_cast<TDQCustomMemoView *>(View))
        return "memo";
    if (dynamic_cast<TDQPictureView *>(View))
        return "picture";
    return "";
}

TModalResult DQEditObject(TDQView *View, QWidget *Host)
{
    // Wrapped in a QByteArray so that == compares the characters, not the pointers.
    const QByteArray kind(DQEditorKindOf(View));
    if (kind == "band")
        return TDQBandEditorForm(Host).ShowEditor(View);
    if (kind == "group")
        return TDQGroupEditorForm(Host).ShowEditor(View);
    if (kind == "calc")
        return TDQCalcMemoEditorForm(Host).ShowEditor(View);
    if (kind == "memo")
        return TDQEditorForm(Host).ShowEditor(View);
    if (kind == "picture")
        return TDQPictureEditorForm(Host).ShowEditor(View);
    return mrNone;
}

TModalResult DQEditDisplayFormat(TDQView *View, QWidget *Host)
{
    if (!dynamic_cast<TDQCustomMemoView *>(View))
        return mrNone;
    return TDQDisplayFormatForm(Host).ShowEditor(View);
}

TModalResult DQEditHighlight(TDQView *View, QWidget *Host)
{
    // mrNone means no dialog was opened, unlike mrCancel.
    if (!dynamic_cast<TDQCustomMemoView *>(View))
        return mrNone;
    return TDQHighlightForm(Host).ShowEditor(View);
}

TDQInspectorRegistration DQObjectEditorsRegistration()
{
    return [](TDQInspectorCore &core) {
        DQRegisterReportPropEditors(core);
        core.OnGetEditorClass = [](TDQInspectorCore *, TObject *, const TPropInfo *prop, TDQPropEditorClass &cls) {
            // Other kinds of property keep the class the caller passed in.
            if (prop->Kind() == tkMethod)
                cls = TMethodEditor::StaticClass();
        };
    };
}


namespace {

// The inspector window's own dialogs, and the string-list editor for the
// rows of string-list properties (a data set's field aliases).
class TObjectEditorPropDialogs final : public IDQPropEditorDialogs
{
public:
    bool PickColor(int32_t &color) override { return DQInspectorDialogs()->PickColor(color); }
    bool PickFont(TFont &font) override { return DQInspectorDialogs()->PickFont(font); }
    bool EditStrings(TStrings &lines) override
    {
        // The interface passes no parent, so the active window serves as one.
        TDQStringsEditorDlg dialog(QApplication::activeWindow());
        QStringList start;
        for (int i = 0; i < lines.Count(); ++i)
            start << lines.Strings(i);
        dialog.SetLines(start);
        // Cancel returns before lines is touched.
        if (!dialog.Execute())
            return false;
        lines.SetLines(dialog.Lines());
        return true;
    }
};

} // namespace

IDQPropEditorDialogs *DQObjectEditorPropDialogs()
{
    // Built on the first call and shared by later ones; callers must not delete it.
    static TObjectEditorPropDialogs dialogs;
    return &dialogs;
}
