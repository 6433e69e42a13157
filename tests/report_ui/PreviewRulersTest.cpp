// The preview's pages in its scroll box, the margin outline and the rulers
// of the preview options, the printer zoom, the event before a report is
// shown, and the toolbar's design and border buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include "platform/core/Rounding.h"
#include "platform/core/Settings.h"
#include "platform/widgets/DockToolbar.h"
#include "platform/widgets/FlatControls.h"
#include "platform/widgets/ScrollBox.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/Units.h"
#include "report/output/DQPrinter.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "report/ui/Ruler.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/report_ui/PreparedPages.h"
#include "tests/support/FakeDesigner.h"
#include "tests/support/TemplateParts.h"

namespace {

QImage RulerPaint(TDQVirtualPreview &p)
{
    QApplication::processEvents();
    return p.DrawPanel()->grab().toImage();
}

bool IsColour(const QImage &img, int x, int y, QRgb c)
{
    return (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
}

// The margin 10 mm in from the left and right of a 100 mm page at the zoom.
struct BorderMargin
{
    int x1, x2, y1, y2;
};

BorderMargin BorderMarginOf(const TRect &d, double s)
{
    const int m = DQToScreenPixels(10000 * s, dqutMMThousandths);
    const int w0 = 378;
    const int x2 = int(Round((w0 - DQToScreenPixels(10000, dqutMMThousandths)) * s));
    return {d.Left + m, d.Left + x2, d.Top + m, d.Top + x2};
}

struct RulerShown
{
    explicit RulerShown(TDQReport *r, QSize size = QSize(600, 500), const std::function<void(TDQPreviewOptions *)> &Setup = {})
    {
        preview.resize(size);
        if (Setup)
            Setup(preview.Options());
        preview.show();
        preview.Connect(r);
        QApplication::processEvents();
    }
    ~RulerShown() { preview.Disconnect(); }
    TDQVirtualPreview preview;
};

} // namespace

TEST(PreviewScrollBox, ThePagesMoveByTheBoxsPositions)
{
    auto r = PreparedReport(5);
    RulerShown s(r.get(), QSize(500, 400));
    TDQVirtualPreview &p = s.preview;
    ASSERT_NE(p.ScrollBox(), nullptr);
    // The drawing panel lives in the box's window.
    EXPECT_TRUE(p.ScrollBox()->viewport()->isAncestorOf(p.DrawPanel()));
    const TRect first = p.PageDrawRect(0);
    EXPECT_EQ(first.Top, 10);
    EXPECT_EQ(p.VScrollBar()->Range(), 5 * (378 + 10) + 10);
    EXPECT_EQ(p.VScrollBar()->PageSize(), p.DrawPanel()->height());

    // A click below the thumb: one large change (300), the page moves up
    // by it and is painted there; the first page stays current.
    QScrollBar *bar = p.ScrollBox()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(p.VScrollBar()->Position(), 300);
    EXPECT_EQ(p.PageDrawRect(0).Top, first.Top - 300);
    EXPECT_EQ(p.CurPage(), 1);
    QImage img = RulerPaint(p);
    const TRect second = p.PageDrawRect(1);
    EXPECT_TRUE(IsColour(img, second.Left + 40, second.Top, qRgb(0, 0, 0))) << "the second page's top edge";
    EXPECT_TRUE(IsColour(img, second.Left + 40, second.Top - 5, qRgb(0x80, 0x80, 0x80)));

    // Another one: the second page spans the line under the top and
    // becomes the current page.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(p.VScrollBar()->Position(), 600);
    EXPECT_EQ(p.CurPage(), 2);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("页 2/5"));

    // The end of the document: never past it.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(p.VScrollBar()->Position(), p.VScrollBar()->Range() - p.VScrollBar()->PageSize());
    EXPECT_EQ(p.CurPage(), 5);
}

TEST(PreviewBorder, TheMarginIsOutlinedWithTheOptionsPen)
{
    struct Case
    {
        const char *what;
        bool draw;
        TPenStyle style;
        int width;
        bool outlined;
    } cases[] = {
        {"off", false, psSolid, 1, false},
        {"one pixel", true, psSolid, 1, true},
        {"three pixels, grown outwards by half the width", true, psSolid, 3, true},
        {"a clear pen draws nothing", true, psClear, 1, false},
    };
    const QRgb red = qRgb(0xFF, 0, 0);
    auto r = PreparedReport(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RulerShown s(r.get(), QSize(600, 500), [&](TDQPreviewOptions *o) {
            o->SetDrawBorder(c.draw);
            o->BorderPen()->SetColor(clRed);
            o->BorderPen()->SetStyle(c.style);
            o->BorderPen()->SetWidth(c.width);
        });
        const QImage img = RulerPaint(s.preview);
        const BorderMargin m = BorderMarginOf(s.preview.PageDrawRect(0), 1.0);
        const int midY = (m.y1 + m.y2) / 2, midX = (m.x1 + m.x2) / 2;
        // Each side of the margin rectangle, in the middle of its length.
        const QPoint sides[] = {{m.x1, midY}, {m.x2, midY}, {midX, m.y1}, {midX, m.y2}};
        for (const QPoint &at : sides)
            EXPECT_EQ(IsColour(img, at.x(), at.y(), red), c.outlined) << at.x() << "," << at.y();
        if (c.width == 3 && c.outlined) {
            // Grown by half the width: the line lies on and outside the
            // margin, the printable area stays clear.
            EXPECT_TRUE(IsColour(img, m.x1 - 1, midY, red));
            EXPECT_TRUE(IsColour(img, m.x1 - 2, midY, red));
            EXPECT_FALSE(IsColour(img, m.x1 + 1, midY, red));
            EXPECT_FALSE(IsColour(img, m.x1 - 3, midY, red));
            EXPECT_TRUE(IsColour(img, m.x2 + 2, midY, red));
            EXPECT_FALSE(IsColour(img, m.x2 - 1, midY, red));
        }
        if (c.width == 1 && c.outlined) {
            EXPECT_FALSE(IsColour(img, m.x1 + 1, midY, red));
            EXPECT_FALSE(IsColour(img, m.x1 - 1, midY, red));
        }
    }
}

TEST(PreviewRulers, FramesAndRulersFollowTheCurrentPageAndTheMouse)
{
    auto r = PreparedReport(3);
    {
        // Without the option: no frames, the pages start at the box's edge.
        RulerShown plain(r.get());
        RulerPaint(plain.preview);
        EXPECT_FALSE(plain.preview.TopRulerFrame()->isVisible());
        EXPECT_FALSE(plain.preview.LeftRulerFrame()->isVisible());
        EXPECT_EQ(plain.preview.DrawPanel()->x(), 0);
    }
    RulerShown s(r.get(), QSize(600, 500), [](TDQPreviewOptions *o) {
        o->SetRulerVisible(true);
        o->SetRulerUnit(dqutMillimeters);
    });
    TDQVirtualPreview &p = s.preview;
    RulerPaint(p);
    EXPECT_TRUE(p.TopRulerFrame()->isVisible());
    EXPECT_TRUE(p.LeftRulerFrame()->isVisible());
    EXPECT_EQ(p.TopRulerFrame()->height(), 29);
    EXPECT_EQ(p.LeftRulerFrame()->width(), 29);
    EXPECT_EQ(p.DrawPanel()->x(), 29);
    EXPECT_EQ(p.DrawPanel()->y(), 29);
    EXPECT_EQ(p.HRuler()->Units(), dqutMillimeters);
    EXPECT_EQ(p.VRuler()->Units(), dqutMillimeters);
    EXPECT_EQ(p.HRuler()->Orientation(), roHorizontal);
    EXPECT_EQ(p.VRuler()->Orientation(), roVertical);

    // The rulers span the current page as drawn.
    auto expectOver = [&](int Index) {
        const TRect d = p.PageDrawRect(Index);
        EXPECT_EQ(p.HRuler()->geometry(), QRect(d.Left, 0, d.Width(), p.HRuler()->height()));
        EXPECT_EQ(p.VRuler()->geometry(), QRect(0, d.Top, p.VRuler()->width(), d.Height()));
        EXPECT_EQ(p.HRuler()->ScrollOffset(), 0);
        EXPECT_EQ(p.VRuler()->ScrollOffset(), 0);
    };
    expectOver(0);
    p.SetPage(3);
    RulerPaint(p);
    expectOver(2);

    // The guides read the mouse's place on the page.
    const TRect d = p.PageDrawRect(2);
    QMouseEvent move(QEvent::MouseMove, QPointF(d.Left + 57, d.Top + 83), QPointF(d.Left + 57, d.Top + 83),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &move);
    EXPECT_EQ(p.HRuler()->Guide(), 57);
    EXPECT_EQ(p.VRuler()->Guide(), 83);

    // At half the size the ticks come half as far apart.
    p.SetZoom(50);
    RulerPaint(p);
    EXPECT_DOUBLE_EQ(p.HRuler()->Scale(), 0.5);
    EXPECT_DOUBLE_EQ(p.VRuler()->Scale(), 0.5);
    expectOver(p.CurPage() - 1);
    EXPECT_EQ(p.HRuler()->width(), int(Round(378 * 0.5)));
}

class PreviewOptionsWindow : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini")));
    }
    void TearDown() override
    {
        Form.reset();
        SetRegistryFileName(QString());
        DialogTest::TearDown();
    }
    void Open(TDQReport *r)
    {
        r->FModalPreview = false;
        Form = std::make_unique<TDQPreviewForm>();
        Form->Execute(r);
        Form->setAttribute(Qt::WA_DeleteOnClose, false);
        QApplication::processEvents();
    }
    QStringList ToolbarNames() const
    {
        QStringList names;
        for (const QWidget *w : Form->ToolbarControls())
            names << w->objectName();
        return names;
    }
    QAction *Action(const char *Name) const { return Form->Action(QString::fromLatin1(Name)); }
    QTemporaryDir Dir;
    std::unique_ptr<TDQPreviewForm> Form;
};

TEST_F(PreviewOptionsWindow, PrinterZoomTakesTheProcessPrintersFactor)
{
    auto r = PreparedReport(2);
    RulerShown s(r.get());
    TDQVirtualPreview &p = s.preview;
    DQPrinter()->FFactorY = 2.5;
    p.PrinterZoom();
    EXPECT_EQ(p.ZoomMode(), dqmdPrinterZoom);
    EXPECT_DOUBLE_EQ(p.Zoom(), 250);
    EXPECT_EQ(p.PageDrawRect(0).Width(), int(Round(378 * 2.5)));

    // A printer whose information cannot be trusted: page width instead.
    TDQPrinterInfo *info = DQPrinter()->GetPrinterInfo();
    ASSERT_NE(info, nullptr);
    info->SetInvalid();
    p.PrinterZoom();
    info->SetValid();
    EXPECT_EQ(p.ZoomMode(), dqmdPageWidth);
    EXPECT_EQ(p.PageDrawRect(0).Width(), p.DrawPanel()->width() - 20);
    DQPrinter()->FFactorY = 1;
}

TEST_F(PreviewOptionsWindow, BeforeShowReportRunsBeforeThePagesAreTaken)
{
    auto r = PreparedReport(2);
    TDQVirtualPreview p;
    p.resize(500, 400);
    QList<TDQReport *> given;
    TDQReport *connectedThen = r.get();
    int pagesThen = -1;
    p.OnBeforeShowReport = [&](TDQReport *Report) {
        given << Report;
        connectedThen = p.Report();
        pagesThen = p.TotalPages();
    };
    r->SetPreview(p.Link());
    r->ShowPreparedReport();
    EXPECT_EQ(given, QList<TDQReport *>{r.get()});
    EXPECT_EQ(connectedThen, nullptr);
    EXPECT_EQ(pagesThen, 0);
    EXPECT_EQ(p.TotalPages(), 2);
    EXPECT_EQ(p.Report(), r.get());
    r->SetPreview(nullptr);
}

TEST_F(PreviewOptionsWindow, DesignAndBorderButtonsSitWhereTheToolbarPutsThem)
{
    auto r = PreparedReport(2);
    Open(r.get());
    const QStringList names = ToolbarNames();
    const char *order[] = {"btnPrint",      "btnPageSetup",   "ToolbarSep973", "btnDesign",
                           "ToolbarSep971", "btnShowOutline", "FBtnShowBorder", "tbSep1", "BtnExit"};
    int last = -1;
    for (const char *name : order) {
        const int at = names.indexOf(QString::fromLatin1(name));
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The design button only with its bit of the preview buttons; the
    // border button always.
    EXPECT_FALSE(Action("btnDesign")->isVisible());
    EXPECT_FALSE(Action("ToolbarSep971")->isVisible());
    EXPECT_TRUE(Action("FBtnShowBorder")->isVisible());
    EXPECT_EQ(Action("btnDesign")->text(), QStringLiteral("修改报表"));
    r->FPreviewButtons |= 1u << dqpbDesign;
    Form->SetButtonsVisible();
    EXPECT_TRUE(Action("btnDesign")->isVisible());
    EXPECT_TRUE(Action("ToolbarSep971")->isVisible());
    // Prepared pages made in code cannot be built again: nothing to design.
    EXPECT_FALSE(Action("btnDesign")->isEnabled());

    // The zoom in the flat combo box; the page number in a flat edit on a
    // toolbar panel of its own.
    EXPECT_NE(dynamic_cast<TDQComboBox97 *>(Form->ZoomBox()), nullptr);
    auto *edit = dynamic_cast<TDQEdit *>(Form->PageBox());
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(dynamic_cast<TDQToolBarPanel *>(edit->parentWidget()), nullptr);
    EXPECT_EQ(edit->parentWidget()->width(), 38);
    edit->setText(QStringLiteral("2"));
    Form->PageEntered();
    EXPECT_EQ(Form->Viewer()->CurPage(), 2);
}

TEST_F(PreviewOptionsWindow, BorderButtonTogglesTheOutlineAndTheReportKeepsIt)
{
    auto r = PreparedReport(1);
    Open(r.get());
    TDQVirtualPreview *p = Form->Viewer();
    p->Options()->BorderPen()->SetColor(clBlue);
    p->Options()->BorderPen()->SetStyle(psSolid);
    // Blue pixels on the left margin line, between the corner marks.
    auto bluePixels = [&] {
        const QImage img = RulerPaint(*p);
        const BorderMargin m = BorderMarginOf(p->PageDrawRect(0), p->Zoom() / 100);
        int n = 0;
        for (int y = m.y1 + 25; y < m.y2 - 25; ++y)
            n += IsColour(img, m.x1, y, qRgb(0, 0, 0xFF)) ? 1 : 0;
        return n;
    };
    QAction *border = Action("FBtnShowBorder");
    EXPECT_FALSE(border->isChecked());
    EXPECT_EQ(bluePixels(), 0);
    border->trigger();
    EXPECT_TRUE(border->isChecked());
    EXPECT_TRUE(p->Options()->DrawBorder());
    EXPECT_TRUE(r->PreviewOptions()->DrawBorder());
    EXPECT_GT(bluePixels(), 100);
    border->trigger();
    EXPECT_FALSE(border->isChecked());
    EXPECT_FALSE(r->PreviewOptions()->DrawBorder());
    EXPECT_EQ(bluePixels(), 0);
}

namespace {

// The designer the design button opens: it changes the template's record
// count and closes with OK, or closes unchanged.
class DesignButtonDesigner : public TFakeDesignerBase
{
public:
    bool GetModified() override { return Change; }
    int ShowModal() override
    {
        ++Opened;
        PreviewDesign = IsPreviewDesignReport;
        // The template is read back after an unchanged design: the band
        // is looked up each time.
        if (Change)
            if (auto *band = dynamic_cast<TDQBandMasterData *>(FReport->FindObject(QStringLiteral("M"))))
                band->SetDataSetName(QStringLiteral("9"));
        return 1;
    }
    static inline int Opened = 0;
    static inline bool PreviewDesign = false;
    static inline bool Change = false;
};

} // namespace

TEST_F(PreviewOptionsWindow, DesignButtonOpensTheTemplateAndShowsWhatItBuilds)
{
    // Eight numbered rows a page: four pages for 25 records.
    auto r = std::make_unique<TDQReport>();
    r->FShowErrorMsg = false;
    r->FShowProgress = false;
    TDQReportPage *page = templateparts::AddPage(*r);
    auto *band = templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]");
    band->SetDataSetName(QStringLiteral("25"));
    r->FPreviewButtons |= 1u << dqpbDesign;
    ASSERT_TRUE(r->PrepareReport());
    ASSERT_TRUE(r->FCanRebuild);
    const int before = r->EndPages()->Count();
    ASSERT_GT(before, 1);

    // No designer linked: the button is there but does nothing.
    Open(r.get());
    QAction *design = Action("btnDesign");
    EXPECT_TRUE(design->isVisible());
    EXPECT_FALSE(design->isEnabled());

    DesignButtonDesigner::Opened = 0;
    DesignButtonDesigner::Change = false;
    ChangeHost(
        [](TDQWindowHost &H) { H.DesignerClass = [] { return std::make_unique<DesignButtonDesigner>(); }; });
    Form->SetButtonsVisible();
    ASSERT_TRUE(design->isEnabled());
    // Closed unchanged: the same pages.
    design->trigger();
    EXPECT_EQ(DesignButtonDesigner::Opened, 1);
    EXPECT_TRUE(DesignButtonDesigner::PreviewDesign);
    EXPECT_EQ(Form->Viewer()->TotalPages(), before);

    // Nine records instead of 25: the window shows the two pages built.
    Form->Viewer()->SetPage(3);
    DesignButtonDesigner::Change = true;
    design->trigger();
    EXPECT_EQ(DesignButtonDesigner::Opened, 2);
    EXPECT_EQ(r->EndPages()->Count(), 2);
    EXPECT_EQ(Form->Viewer()->TotalPages(), 2);
    EXPECT_EQ(Form->Viewer()->CurPage(), 1);
    EXPECT_EQ(Form->Viewer()->StatusText(0), QStringLiteral("页 1/2"));
    DesignButtonDesigner::Change = false;
}
