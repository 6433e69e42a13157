// The preview window's tool bar as glyph buttons in their dock, its hints,
// and the pages' mouse: the double click that opens a page in the
// designer, and the cursors over pages and objects.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTemporaryDir>

#include "platform/core/Settings.h"
#include "platform/widgets/DockToolbar.h"
#include "platform/widgets/ScrollBox.h"
#include "platform/widgets/SpeedButton.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/report_ui/PreparedPages.h"
#include "tests/support/FakeDesigner.h"

namespace {

class PreviewToolbar : public DialogTest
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
    void Open(TDQReport *r, QSize Size = QSize(1000, 700))
    {
        r->FModalPreview = false;
        Form = std::make_unique<TDQPreviewForm>();
        Form->Execute(r);
        Form->setAttribute(Qt::WA_DeleteOnClose, false);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(Size);
        QApplication::processEvents();
    }
    QTemporaryDir Dir;
    std::unique_ptr<TDQPreviewForm> Form;
};

// The designer the page editor opens: counts how often.
class CountingDesigner : public TFakeDesignerBase
{
public:
    int ShowModal() override
    {
        ++Opened;
        return 1;
    }
    static inline int Opened = 0;
};

void Send(QWidget *w, QEvent::Type Type, QPoint At, Qt::MouseButtons Held)
{
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(Type, QPointF(At), w->mapToGlobal(QPointF(At)), button, Held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A double click as the widgets get it: press, release, double click,
// release (the second press is the double click).
void DoubleClick(QWidget *w, QPoint At)
{
    Send(w, QEvent::MouseButtonPress, At, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, At, Qt::NoButton);
    Send(w, QEvent::MouseButtonDblClick, At, Qt::LeftButton);
}

bool HasInk(const QImage &Image)
{
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (qAlpha(Image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST_F(PreviewToolbar, GlyphButtonsInTheirOrderInTheDock)
{
    auto r = PreparedReport(3);
    r->FPreviewButtons |= 1u << dqpbDesign;
    Open(r.get());
    TDQDockableToolbar *bar = Form->Toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolbarPreviewStand"));
    EXPECT_EQ(bar->parentWidget()->objectName(), QStringLiteral("Dock971"));
    EXPECT_EQ(bar->parentWidget()->y(), 0);

    // Name, glyph (-1: not a button; -2: a separator).
    const struct
    {
        const char *name;
        int glyph;
    } order[] = {{"cmbZoom", -1},       {"tbLine", -2},       {"btnOnePage", 1},    {"btn100", 2},
                 {"btnPageWidth", 3},   {"ToolbarSep974", -2}, {"btnTop", 4},       {"btnPrev", 5},
                 {"PageNoPanel", -1},   {"btnNext", 6},       {"btnLast", 7},       {"ToolbarSep972", -2},
                 {"btnFind", 8},        {"ToolbarSep975", -2}, {"btnOpen", 9},      {"btnSave", 10},
                 {"btnSaveToXLS", 15},  {"btnPrint", 11},     {"btnPageSetup", 12}, {"ToolbarSep973", -2},
                 {"btnDesign", 13},     {"ToolbarSep971", -2}, {"btnShowOutline", 18}, {"FBtnShowBorder", 16},
                 {"tbSep1", -2},        {"BtnExit", 14}};
    const QList<QWidget *> &controls = Form->ToolbarControls();
    ASSERT_EQ(controls.size(), int(std::size(order)));
    for (int i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(order[i].name);
        QWidget *w = controls[i];
        EXPECT_EQ(w->objectName(), QString::fromLatin1(order[i].name));
        EXPECT_EQ(w->parentWidget(), bar);
        if (order[i].glyph == -2) {
            EXPECT_NE(dynamic_cast<TDQToolbarSep *>(w), nullptr);
        }
        if (order[i].glyph < 0)
            continue;
        auto *b = dynamic_cast<TDQToolbarButton *>(w);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->Images(), nullptr);
        EXPECT_EQ(b->ImageIndex(), order[i].glyph);
        EXPECT_TRUE(HasInk(b->Images()->Image(order[i].glyph)));
    }
    // The shown controls stand side by side; the hidden (no spreadsheet
    // filter, no outline) leave no gap.
    int right = 0;
    for (QWidget *w : controls) {
        if (w->isHidden())
            continue;
        EXPECT_EQ(w->x(), right + 1) << w->objectName().toStdString();
        right = w->x() + w->width();
    }
    EXPECT_TRUE(Form->Button(QStringLiteral("btnSaveToXLS"))->isHidden());
    EXPECT_TRUE(Form->Button(QStringLiteral("btnShowOutline"))->isHidden());
    EXPECT_EQ(bar->width(), right);
    // At 1000 pixels, with the design button shown, the close button is
    // on the window and painted with its glyph.
    QWidget *exit = Form->Button(QStringLiteral("BtnExit"));
    EXPECT_FALSE(exit->isHidden());
    EXPECT_LE(exit->mapTo(Form.get(), QPoint(exit->width(), 0)).x(), Form->width());
    const QImage shot = Form->grab().toImage();
    const QRect at(exit->mapTo(Form.get(), QPoint(0, 0)), exit->size());
    const QRgb face = shot.pixel(at.left() + 1, at.top() + 1);
    int ink = 0;
    for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x = at.left(); x <= at.right(); ++x)
            ink += shot.pixel(x, y) != face ? 1 : 0;
    EXPECT_GT(ink, 20);

    // A click on a button runs its command: the next page.
    EXPECT_EQ(Form->Viewer()->CurPage(), 1);
    Form->Button(QStringLiteral("btnNext"))->Click();
    EXPECT_EQ(Form->Viewer()->CurPage(), 2);
    // The zoom buttons stand for the zoom shown.
    Form->Button(QStringLiteral("btnPageWidth"))->Click();
    EXPECT_EQ(Form->Viewer()->ZoomMode(), dqmdPageWidth);
    EXPECT_TRUE(Form->Button(QStringLiteral("btnPageWidth"))->Down());
    Form->Button(QStringLiteral("btn100"))->Click();
    EXPECT_DOUBLE_EQ(Form->Viewer()->Zoom(), 100);
    EXPECT_TRUE(Form->Button(QStringLiteral("btn100"))->Down());
    EXPECT_FALSE(Form->Button(QStringLiteral("btnPageWidth"))->Down());

    // A hidden command takes its button away and closes the gap; shown
    // again, it is back in its place.
    const int findAt = Form->Button(QStringLiteral("btnFind"))->x();
    r->FPreviewButtons &= ~(1u << dqpbFind);
    Form->SetButtonsVisible();
    EXPECT_TRUE(Form->Button(QStringLiteral("btnFind"))->isHidden());
    EXPECT_EQ(Form->Button(QStringLiteral("btnOpen"))->x(), findAt);
    r->FPreviewButtons |= 1u << dqpbFind;
    Form->SetButtonsVisible();
    EXPECT_EQ(Form->Button(QStringLiteral("btnFind"))->x(), findAt);

    // While a build runs the close button reads "取消" without its glyph.
    Form->Viewer()->BeginPrepareReport(r.get(), true);
    EXPECT_EQ(Form->Button(QStringLiteral("BtnExit"))->Caption(), QStringLiteral("取消"));
    EXPECT_EQ(Form->Button(QStringLiteral("BtnExit"))->ImageIndex(), -1);
    EXPECT_FALSE(Form->Button(QStringLiteral("btnPrint"))->isEnabled());
    Form->Viewer()->EndPrepareReport(r.get(), true);
    EXPECT_TRUE(Form->Button(QStringLiteral("BtnExit"))->Caption().isEmpty());
    EXPECT_EQ(Form->Button(QStringLiteral("BtnExit"))->ImageIndex(), 14);
    EXPECT_TRUE(Form->Button(QStringLiteral("btnPrint"))->isEnabled());

    // An exit handler of the window's owner takes the place of closing.
    int exits = 0;
    Form->show();
    Form->OnBtnExitClickEvent = [&] { ++exits; };
    Form->Button(QStringLiteral("BtnExit"))->Click();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(Form->isVisible());
    Form->OnBtnExitClickEvent = nullptr;
    Form->Button(QStringLiteral("BtnExit"))->Click();
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(PreviewToolbar, HintsExactlyWhenTheReportShowsThem)
{
    for (bool hints : {true, false}) {
        SCOPED_TRACE(hints);
        auto r = PreparedReport(1);
        r->ShowPreviewHint = hints;
        Open(r.get());
        const struct
        {
            const char *name;
            const char *hint;
        } rows[] = {{"btnPrint", "打印报表"}, {"BtnExit", "关闭预览"}, {"btn100", "100%"}, {"btnTop", "第一页"}};
        for (const auto &row : rows)
            EXPECT_EQ(Form->Button(QString::fromLatin1(row.name))->toolTip(),
                      hints ? QString::fromUtf8(row.hint) : QString())
                << row.name;
        EXPECT_EQ(Form->ZoomBox()->toolTip(), hints ? QStringLiteral("显示比例") : QString());
        // The margin outline button has no hint of its own.
        EXPECT_TRUE(Form->Button(QStringLiteral("FBtnShowBorder"))->toolTip().isEmpty());
        Form.reset();
    }
}

TEST_F(PreviewToolbar, DoubleClickOpensTheCurrentPageInTheDesigner)
{
    CountingDesigner::Opened = 0;
    ChangeHost([](TDQWindowHost &H) { H.DesignerClass = [] { return std::make_unique<CountingDesigner>(); }; });
    const struct
    {
        bool modifyPrepared;
        int opened;
    } rows[] = {{true, 1}, {false, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.modifyPrepared);
        CountingDesigner::Opened = 0;
        auto r = PreparedReport(3);
        r->FModifyPrepared = row.modifyPrepared;
        Open(r.get(), QSize(600, 500));
        TDQVirtualPreview *v = Form->Viewer();
        v->SetZoom(200);
        QWidget *panel = v->DrawPanel();
        const TRect d = v->PageDrawRect(0);
        const QPoint onPage(d.Left + 30, d.Top + 30);
        const int before = v->VScrollBar()->Position();
        DoubleClick(panel, onPage);
        EXPECT_EQ(CountingDesigner::Opened, row.opened);
        // The button still held after the double click drags nothing.
        Send(panel, QEvent::MouseMove, onPage - QPoint(0, 80), Qt::LeftButton);
        EXPECT_EQ(v->VScrollBar()->Position(), before);
        Send(panel, QEvent::MouseButtonRelease, onPage - QPoint(0, 80), Qt::NoButton);
        // A single press does drag.
        Send(panel, QEvent::MouseButtonPress, onPage, Qt::LeftButton);
        Send(panel, QEvent::MouseMove, onPage - QPoint(0, 80), Qt::LeftButton);
        EXPECT_EQ(v->VScrollBar()->Position(), before + 80);
        Send(panel, QEvent::MouseButtonRelease, onPage - QPoint(0, 80), Qt::NoButton);
        Form.reset();
    }
}

TEST_F(PreviewToolbar, CursorsOverThePagesAndObjects)
{
    // The page's text asks for the cross.
    auto r = PreparedReport(1, QString(), -3);
    Open(r.get(), QSize(700, 600));
    TDQVirtualPreview *v = Form->Viewer();
    v->SetZoom(100);
    QApplication::processEvents();
    v->DrawPanel()->repaint();
    QWidget *panel = v->DrawPanel();
    const TRect d = v->PageDrawRect(0);
    // The text: 20 mm (76 pixels) in from the page's corner, 60 x 10 mm.
    const QPoint onText(d.Left + 90, d.Top + 85);
    const QPoint onPage(d.Left + 60, d.Top + 250);
    Send(panel, QEvent::MouseMove, onPage, Qt::NoButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::OpenHandCursor);
    Send(panel, QEvent::MouseMove, onText, Qt::NoButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::CrossCursor);
    Send(panel, QEvent::MouseMove, onPage, Qt::NoButton);
    Send(panel, QEvent::MouseButtonPress, onPage, Qt::LeftButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::ClosedHandCursor);
    Send(panel, QEvent::MouseButtonRelease, onPage, Qt::NoButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::OpenHandCursor);

    // The bare control keeps the arrow over its pages.
    TDQVirtualPreview bare;
    bare.resize(600, 500);
    bare.show();
    bare.Connect(r.get());
    bare.SetZoom(100);
    QApplication::processEvents();
    bare.DrawPanel()->repaint();
    const TRect b = bare.PageDrawRect(0);
    Send(bare.DrawPanel(), QEvent::MouseMove, QPoint(b.Left + 60, b.Top + 250), Qt::NoButton);
    EXPECT_EQ(bare.DrawPanel()->cursor().shape(), Qt::ArrowCursor);
    Send(bare.DrawPanel(), QEvent::MouseMove, QPoint(b.Left + 90, b.Top + 85), Qt::NoButton);
    EXPECT_EQ(bare.DrawPanel()->cursor().shape(), Qt::CrossCursor);
    bare.Disconnect();
}

// The wheel over the tool bar reaches the window and over the status bar
// the control (Qt passes a wheel no child takes on to the parent): both
// move the pages.
TEST_F(PreviewToolbar, TheWheelOverTheToolbarOrStatusBarMovesThePages)
{
    auto r = PreparedReport(3);
    Open(r.get(), QSize(600, 500));
    TDQVirtualPreview *v = Form->Viewer();
    v->SetZoom(200);
    QApplication::processEvents();
    const int before = v->VScrollBar()->Position();
    auto wheel = [](QWidget *w, int delta) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel(Form.get(), -120);
    EXPECT_EQ(v->VScrollBar()->Position(), before + 20);
    wheel(v, -120);
    EXPECT_EQ(v->VScrollBar()->Position(), before + 40);
    wheel(Form.get(), 120);
    EXPECT_EQ(v->VScrollBar()->Position(), before + 20);
}
