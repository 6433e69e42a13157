// The preview control and window over real prepared pages: page layout,
// navigation and status texts, the zoom and page boxes, keys, outline,
// drawing (pixel probes), the decoded-page budget, prepared-report files,
// and the window's modal choice, close refusal and saved position.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/FakeUi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "platform/core/Settings.h"
#include "platform/core/Stream.h"
#include "platform/gui/Picture.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "platform/widgets/ScrollBox.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PreviewLayout.h"
#include "tests/report_ui/PreparedPages.h"

namespace {

// A preview control without its window, tied to a report for one scope. Declare the report before
// the Shown object: locals are destroyed in reverse order, and the destructor still disconnects
// from the report.
struct Shown
{
    // The control gets its size and is shown before it connects, so the pages are laid out for a
    // panel of known size. Processing the events lets pending resizes and paints happen before a
    // test measures or grabs anything.
    explicit Shown(TDQReport *r, QSize size = QSize(500, 400))
    {
        preview.resize(size);
        preview.show();
        preview.Connect(r);
        QApplication::processEvents();
    }
    ~Shown() { preview.Disconnect(); }
    TDQVirtualPreview preview;
};

// Tests for the exact grey that surrounds the pages. The match has no tolerance, so probe points
// must keep clear of page edges and frames.
bool Grey(QRgb c)
{
    return qRed(c) == 0x80 && qGreen(c) == 0x80 && qBlue(c) == 0x80;
}

} // namespace

// The layout is worked out from page sizes and panel size alone, so no widget is needed. The three
// pages are A4 at 96 dots per inch: 210 x 297 mm gives 794 x 1123 pixels.
TEST(PreviewLayout, ZoomModesAndColumns)
{
    const QList<QSize> a4(3, QSize(794, 1123));
    // The panel sizes are picked so that each fitting mode comes out at exactly 100 %: 814 - 2 *
    // 10 = 794 for the page width, 1143 - 2 * 10 = 1123 for the height, 2 * 794 + 3 * 10 = 1618
    // for two pages. At 100 % in 900 pixels the left edge is (900 - 794) / 2 = 53. At 50 % a page
    // is 397 wide, so three need 3 * 397 + 4 * 10 = 1231 of the 1400 pixels.
    struct Case
    {
        const char *what;
        TDQScaleMode mode;
        double scale;
        int w, h;
        double expectScale;
        int expectColumns;
        TRect first;
    } cases[] = {
        {"100 %, narrow panel: one column, centred", dqmdNone, 1.0, 900, 600, 1.0, 1, {53, 10, 847, 1133}},
        {"page width", dqmdPageWidth, 1.0, 814, 600, 1.0, 1, {10, 10, 804, 1133}},
        {"whole page", dqmdOnePage, 1.0, 900, 1143, 1.0, 1, {53, 10, 847, 1133}},
        {"two pages", dqmdTwoPages, 1.0, 1618, 600, 1.0, 2, {10, 10, 804, 1133}},
        {"50 % in a wide panel: three side by side", dqmdNone, 0.5, 1400, 600, 0.5, 3, {10, 10, 407, 572}},
        {"panel narrower than the borders keeps the zoom", dqmdPageWidth, 0.75, 10, 10, 0.75, 1,
         {10, 10, 606, 852}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The mode decides whether the scale passed in counts: the fitting modes compute their
        // own, while the case without a mode, and the one whose panel has no room inside its
        // borders, give the passed scale back.
        const TDQPreviewLayout l = DQLayoutPages(a4, 0, c.mode, c.scale, 1.0, c.w, c.h, 0);
        EXPECT_DOUBLE_EQ(l.Scale, c.expectScale);
        EXPECT_EQ(l.Columns, c.expectColumns);
        ASSERT_EQ(l.Rects.size(), 3);
        EXPECT_EQ(l.Rects[0], c.first);
    }
    // Rows follow each other 10 pixels apart; the document ends 10 below.
    const TDQPreviewLayout one = DQLayoutPages(a4, 0, dqmdNone, 1.0, 1.0, 900, 600, 0);
    EXPECT_EQ(one.Rects[1].Top, 1133 + 10);
    // Three pages and four gaps (above, twice between, below) make 3369 + 40 = 3409 pixels.
    EXPECT_EQ(one.Height, 3 * 1123 + 4 * 10);
}

// A scale of zero would end in divisions by zero or empty pages further on, so the layout has to
// return a positive one even when page size, panel size, zoom and printer scale are all zero.
TEST(PreviewLayout, DegenerateInputsNeverGiveZeroOrNegativeZoom)
{
    const QList<QSize> empty(2, QSize(0, 0));
    for (TDQScaleMode mode : {dqmdPageWidth, dqmdOnePage, dqmdTwoPages, dqmdPrinterZoom}) {
        SCOPED_TRACE(int(mode));
        // Everything a fitting mode could divide by or multiply with is zero here. There must
        // still be one rectangle for each page, since callers index them by page number.
        const TDQPreviewLayout l = DQLayoutPages(empty, 0, mode, 0.0, 0.0, 0, 0, 0);
        EXPECT_GT(l.Scale, 0.0);
        EXPECT_EQ(l.Rects.size(), 2);
        for (const TRect &r : l.Rects)
            EXPECT_GE(r.Width(), 0);
    }
    // No pages give no rectangles, although the current page passed in is 5. In the check after
    // it, page 9 of a one-page list falls back to that page: (220 - 20) / 100 = 2.0.
    EXPECT_TRUE(DQLayoutPages({}, 5, dqmdPageWidth, 1.0, 1.0, 100, 100, 0).Rects.isEmpty());
    // A current page outside the list uses the nearest one.
    EXPECT_DOUBLE_EQ(DQLayoutPages({QSize(100, 100)}, 9, dqmdPageWidth, 1.0, 1.0, 220, 100, 0).Scale, 2.0);
}

// Text that is not a positive whole number, with or without a percent sign and blanks, falls back
// to 100 instead of leaving the zoom unset. A fraction such as 12.5 counts as unreadable too; it
// is not rounded.
TEST(PreviewLayout, ZoomText)
{
    const struct
    {
        const char *text;
        double zoom;
    } cases[] = {{"150", 150}, {"150%", 150}, {" 75 % ", 75}, {"", 100}, {"abc", 100}, {"0", 100}, {"-20", 100},
                 {"12.5", 100}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(DQParseZoomText(QString::fromUtf8(c.text)), c.zoom) << c.text;
}

// Page numbers are 1-based for the user and clamped to the report: with ten pages, 0 and -5 give
// 1, and 13 gives 10. A report without pages has current page 0.
TEST(Preview, NavigationClampsAndShowsThePageText)
{
    auto r = PreparedReport(10);
    Shown s(r.get());
    TDQVirtualPreview &p = s.preview;
    int changes = 0;
    p.OnPageChanged = [&] { ++changes; };
    EXPECT_EQ(p.CurPage(), 1);
    // The last row leaves the preview on page 7; the check for a silent repeat below depends on
    // it.
    const struct
    {
        int value, expect;
    } cases[] = {{3, 3}, {0, 1}, {-5, 1}, {13, 10}, {7, 7}};
    for (const auto &c : cases) {
        p.SetPage(c.value);
        EXPECT_EQ(p.CurPage(), c.expect) << c.value;
    }
    // Setting the page that is already current must not report a change, or a handler that sets
    // the page itself would be called again for nothing.
    changes = 0;
    p.SetPage(7);
    EXPECT_EQ(changes, 0);
    p.SetPage(3);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("页 3/10"));
    p.Last();
    EXPECT_EQ(p.CurPage(), 10);
    p.First();
    p.Next();
    EXPECT_EQ(p.CurPage(), 2);
    // The current page's top edge sits 10 pixels below the panel top.
    p.SetZoom(100);
    // Each page takes 378 pixels plus a gap of 10, so page 5 is reached at 4 * 388 = 1552. The 10
    // pixels of border above a page stay in view.
    p.SetPage(5);
    EXPECT_EQ(p.VScrollBar()->Position(), 4 * (378 + 10));
    // Scrolling makes the page at the top current.
    p.VScrollBar()->SetPosition(2 * (378 + 10) + 50);
    // 2 * 388 + 50 = 826 lies 40 pixels below the top edge of page 3, which is at 10 + 776 = 786,
    // so page 3 is the one at the panel's top.
    EXPECT_EQ(p.CurPage(), 3);

    // The empty report is declared before the control that shows it, because that control
    // disconnects from it when the scope ends.
    TDQReport none;
    Shown e(&none);
    e.preview.SetPage(1);
    EXPECT_EQ(e.preview.CurPage(), 0);
}

// Drives the build callbacks by hand over four pages that already exist, so no build runs and the
// report's pass flags can be set to what each status text needs.
TEST(Preview, BuildStatusTexts)
{
    auto r = PreparedReport(4);
    TDQVirtualPreview p;
    p.resize(400, 300);
    // Every progress call brings the status up to date.
    p.FBuildRefreshMs = 0;
    p.BeginPrepareReport(r.get(), true);
    EXPECT_TRUE(p.PrepareReportFlag());
    // In the first pass of two the page count stays 0 although four pages exist, because that pass
    // only counts and its pages are made again; the status names the page being processed instead.
    r->FDoublePass = true;
    r->Build().FFinalPass = false;
    p.InternalOnProgress(r.get(), 4, true);
    EXPECT_EQ(p.TotalPages(), 0);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("第一次处理: 4"));
    r->Build().FFinalPass = true;
    // With the first pass done the total is known, so the text has three numbers: page 1 is
    // current, 4 are ready, 6 are expected. A single-pass build cannot know the total and shows
    // only the first two.
    r->Build().FTotalPages = 6;
    p.InternalOnProgress(r.get(), 4, true);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("页 1/4/6"));
    r->FDoublePass = false;
    p.InternalOnProgress(r.get(), 4, true);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("页 1/4"));
    // Ending the build clears the flag that makes the window refuse to close, and the control
    // takes the final page count.
    p.EndPrepareReport(r.get(), true);
    EXPECT_FALSE(p.PrepareReportFlag());
    EXPECT_EQ(p.TotalPages(), 4);
}

// Progress that comes sooner than the refresh interval after the last
// refresh is shown when the interval is over, without another page.
TEST(Preview, HeldBuildProgressIsShownLater)
{
    auto r = PreparedReport(4);
    TDQVirtualPreview p;
    p.resize(400, 300);
    // The first progress call is shown at once, as nothing was refreshed before it. The second
    // normally falls within the 20 ms and is held back for the timer.
    p.FBuildRefreshMs = 20;
    p.BeginPrepareReport(r.get(), true);
    r->FDoublePass = true;
    r->Build().FFinalPass = false;
    p.InternalOnProgress(r.get(), 4, true);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("第一次处理: 4"));
    r->Build().FFinalPass = true;
    r->Build().FTotalPages = 6;
    p.InternalOnProgress(r.get(), 4, true);
    // The page count is right at once, even while the status text is held. The text is not checked
    // here, as a slow machine may already have used up the 20 ms.
    EXPECT_EQ(p.TotalPages(), 4);
    // The refresh timer shows it; the ceiling only ends a test whose timer
    // never fires, however busy the machine.
    QElapsedTimer guard;
    guard.start();
    while (p.StatusText(0) != QStringLiteral("页 1/4/6") && guard.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(p.StatusText(0), QStringLiteral("页 1/4/6"));
    p.EndPrepareReport(r.get(), true);
}

// An outline entry is one string of four fields parted by character 1: caption, zero-based page, a
// third field that is 0 here, and level. Entries that cannot be read are left out without harming
// the ones around them.
TEST(Preview, OutlineLevelsAndDamagedEntries)
{
    auto r = PreparedReport(3);
    // Character 1 is used as the separator, so captions may hold ordinary punctuation.
    const QChar sep(1);
    auto entry = [&](const QString &caption, const QString &page, const QString &level) {
        r->EndPages()->OutLines()->Add(caption + sep + page + sep + QStringLiteral("0") + sep + level);
    };
    // The resulting tree is A with the children A1 and A2, A2a below A2, and B. The entry with
    // page "x" and the one with only two fields vanish, so A has two children, not four, and A2 is
    // child 1.
    entry(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("0"));
    entry(QStringLiteral("A1"), QStringLiteral("0"), QStringLiteral("1"));
    entry(QStringLiteral("bad"), QStringLiteral("x"), QStringLiteral("1"));
    r->EndPages()->OutLines()->Add(QStringLiteral("short") + sep + QStringLiteral("1"));
    entry(QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("1"));
    entry(QStringLiteral("A2a"), QStringLiteral("1"), QStringLiteral("2"));
    entry(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("0"));
    Shown s(r.get());
    QTreeWidget *t = s.preview.OutlineTree();
    EXPECT_TRUE(t->isVisible());
    ASSERT_EQ(t->topLevelItemCount(), 2);
    QTreeWidgetItem *a = t->topLevelItem(0);
    EXPECT_EQ(a->text(0), QStringLiteral("A"));
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(1)->text(0), QStringLiteral("A2"));
    ASSERT_EQ(a->child(1)->childCount(), 1);
    // B carries page 2 counted from zero, so the click on it leads to page 3 as the user counts.
    EXPECT_EQ(t->topLevelItem(1)->text(0), QStringLiteral("B"));
    // A click on an entry goes to its page.
    emit t->itemClicked(t->topLevelItem(1), 0);
    EXPECT_EQ(s.preview.CurPage(), 3);

    // A first entry at level 2 has no parent to hang from; it becomes a top-level item instead of
    // being lost.
    auto deep = PreparedReport(1);
    deep->EndPages()->OutLines()->Add(QStringLiteral("D") + sep + QStringLiteral("0") + sep + QStringLiteral("0") +
                                      sep + QStringLiteral("2"));
    Shown d(deep.get());
    EXPECT_EQ(d.preview.OutlineTree()->topLevelItemCount(), 1);
}

// The outline starts 180 pixels wide; dragging the splitter beside it
// widens it and the pages are laid out for the width left; hidden, the
// pages take the whole width.
TEST(Preview, TheOutlineSplitterResizesTheOutlineAndThePages)
{
    auto r = PreparedReport(2);
    const QChar sep(1);
    r->EndPages()->OutLines()->Add(QStringLiteral("A") + sep + QStringLiteral("1") + sep + QStringLiteral("0") + sep +
                                   QStringLiteral("0"));
    Shown s(r.get(), QSize(900, 500));
    TDQVirtualPreview &p = s.preview;
    // Page width mode is set first, because only a fitting mode recomputes the zoom when the panel
    // gets narrower. With a fixed zoom the drop checked below would not happen.
    p.PageWidth();
    QApplication::processEvents();
    QTreeWidget *t = p.OutlineTree();
    ASSERT_TRUE(t->isVisible());
    EXPECT_EQ(t->width(), 180);
    const double before = p.Zoom();
    const int panelBefore = p.DrawPanel()->width();

    // Qt numbers a splitter's handles by the widget to their right, and handle 0 stays hidden, so
    // handle 1 is the bar between outline and pages.
    QWidget *handle = p.Splitter()->handle(1);
    ASSERT_TRUE(handle->isVisible());
    // Builds the mouse event with global coordinates as well, since the splitter handle works out
    // its movement from these and not from the local point alone.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), handle->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    // Press at x = 1 and move to x = 101: a drag of 100 pixels. The button goes with press and
    // release only; the move carries it as held, as Qt sends it.
    send(QEvent::MouseButtonPress, QPoint(1, 20), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(101, 20), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(101, 20), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    const int widened = t->width() - 180;
    // The outline may end a pixel or two off the drag distance, so the panel is compared with the
    // width really gained, not with 100.
    EXPECT_NEAR(widened, 100, 2);
    EXPECT_EQ(p.DrawPanel()->width(), panelBefore - widened);
    EXPECT_LT(p.Zoom(), before);
    // Page width mode leaves a border of 10 pixels on each side, hence 20 less than the panel.
    EXPECT_EQ(p.PageDrawRect(0).Width(), p.DrawPanel()->width() - 20);

    p.ShowOutline(false);
    QApplication::processEvents();
    EXPECT_FALSE(handle->isVisible());
    EXPECT_EQ(p.ScrollBox()->width(), p.width());
}

// A program that changes the prepared pages while they are shown stops
// the painting first; taking the pages again shows the added page and
// keeps the page the user was on.
TEST(Preview, DisabledUpdatePaintsNoPageUntilEnabled)
{
    auto r = PreparedReport(2);
    Shown s(r.get(), QSize(420, 500));
    TDQVirtualPreview &p = s.preview;
    // At 100 % two columns would need 2 * 378 + 3 * 10 = 786 pixels, more than the 420 there are,
    // so the pages form one centred column and the panel's middle lies on paper.
    p.SetZoom(100);
    p.SetPage(2);
    QApplication::processEvents();
    const int cx = p.DrawPanel()->width() / 2;
    // Counts the white pixels down the middle of the panel. Paper is the only large white area
    // there, so more than 100 means a page is drawn and 0 means none is.
    auto whiteRows = [&] {
        const QImage img = p.DrawPanel()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            n += img.pixel(cx, y) == qRgb(255, 255, 255) ? 1 : 0;
        return n;
    };
    ASSERT_GT(whiteRows(), 100);
    // While updates are off the control must not read the page list, since the program is changing
    // it; the grab therefore shows no paper at all.
    p.DisableUpdate();
    EXPECT_EQ(whiteRows(), 0);
    TDQEndPages *pages = r->EndPages();
    // Appends a copy of the last page: inserting at the count puts it at the end. The control
    // keeps its old count of 2 until updates are enabled again.
    pages->InsertFromEndPage(pages->Count(), pages->Pages(pages->Count() - 1));
    EXPECT_EQ(p.TotalPages(), 2);
    p.EnableUpdate();
    EXPECT_EQ(p.TotalPages(), 3);
    EXPECT_EQ(p.CurPage(), 2);
    EXPECT_GT(whiteRows(), 100);
    p.Last();
    EXPECT_EQ(p.CurPage(), 3);
}

// The small step of the arrow keys and of the wheel is one setting.
TEST(Preview, TheWheelStepFollowsKWheel)
{
    // One wheel notch is 120 units in Qt, negative towards the user. It moves the view by the set
    // 45 pixels, and one press of the arrow key adds another 45, which makes 90.
    auto r = PreparedReport(4);
    Shown s(r.get(), QSize(420, 500));
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(200);
    QApplication::processEvents();
    p.SetKWheel(45);
    EXPECT_EQ(p.KWheel(), 45);
    const int at = p.VScrollBar()->Position();
    p.WheelScroll(-120);
    EXPECT_EQ(p.VScrollBar()->Position(), at + 45);
    p.DoKeyDown(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(p.VScrollBar()->Position(), at + 90);
}

// The rows run on one preview without a reset, so each expected position builds on the row before:
// 20 down, 300 further by page key to 320, 20 back, 300 back to 0. Adding or moving a row changes
// those after it.
TEST(Preview, Keys)
{
    auto r = PreparedReport(10);
    Shown s(r.get());
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(100);
    int exits = 0;
    p.OnExit = [&] { ++exits; };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // The result says whether the key was used. Plain Home and End are not, so they must leave
    // page 9 as it was, while with Ctrl they go to the two ends of the report.
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool handled;
        int vpos, page; // -1: not checked
    } cases[] = {
        {Qt::Key_Down, none, true, 20, -1},      {Qt::Key_PageDown, none, true, 320, -1},
        {Qt::Key_Up, none, true, 300, -1},       {Qt::Key_PageUp, none, true, 0, -1},
        {Qt::Key_PageDown, ctrl, true, -1, 2},   {Qt::Key_End, ctrl, true, -1, 10},
        {Qt::Key_PageUp, ctrl, true, -1, 9},     {Qt::Key_Home, none, false, -1, 9},
        {Qt::Key_End, none, false, -1, 9},       {Qt::Key_Home, ctrl, true, 0, -1},
        {Qt::Key_X, ctrl, true, 0, -1},          {Qt::Key_X, none, false, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("key %1 mods %2").arg(c.key).arg(int(c.mods)).toStdString());
        EXPECT_EQ(p.DoKeyDown(c.key, c.mods), c.handled);
        if (c.vpos >= 0) {
            EXPECT_EQ(p.VScrollBar()->Position(), c.vpos);
        }
        if (c.page >= 0) {
            EXPECT_EQ(p.CurPage(), c.page);
        }
    }
    // The control does not close anything itself on Escape; it calls OnExit and leaves the rest to
    // its owner.
    EXPECT_TRUE(p.DoKeyDown(Qt::Key_Escape, none));
    EXPECT_EQ(exits, 1);
    // A control without a report lets keys pass instead of looking for pages to scroll.
    TDQVirtualPreview empty;
    EXPECT_FALSE(empty.DoKeyDown(Qt::Key_Down, none));
}

TEST(Preview, DrawsPagesWhereverTheyAreVisible)
{
    auto r = PreparedReport(8);
    // Taller than 2000 pixels: pages far down the panel are drawn too.
    Shown s(r.get(), QSize(420, 2600));
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(100);
    QApplication::processEvents();
    const QImage img = p.DrawPanel()->grab().toImage();
    ASSERT_GE(img.height(), 2400);
    const int cx = p.DrawPanel()->width() / 2;
    EXPECT_TRUE(Grey(img.pixel(cx, 5))); // border above the first page
    EXPECT_EQ(img.pixel(cx, 300), qRgb(255, 255, 255));
    EXPECT_TRUE(Grey(img.pixel(cx, 10 + 378 + 5))); // the gap between pages
    // Five pages of 378 with their gaps lie above it: 10 + 5 * 388 = 1950. The probe at 2250 is
    // thus beyond 2000 pixels but inside the panel.
    const int sixthTop = 10 + 5 * (378 + 10);
    ASSERT_GT(sixthTop + 300, 2000);
    EXPECT_EQ(img.pixel(cx, sixthTop + 300), qRgb(255, 255, 255));
    // The text of the page is drawn: some dark pixel where it stands (20 mm
    // from the page's corner: its margin plus its own offset).
    bool dark = false;
    // The pages are centred in a single column, so the left edge is half of what the 378 pixels
    // leave free. 20 mm are 76 pixels at this zoom. Any grey below 100 counts as text, because
    // smoothed strokes need not be black.
    const int left = (p.DrawPanel()->width() - 378) / 2;
    for (int y = 10 + 76; y < 10 + 76 + 38 && !dark; ++y)
        for (int x = left + 76; x < left + 300 && !dark; ++x)
            dark = qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
    // FVisiblePages counts from zero: 5 is the sixth page, the one probed above.
    EXPECT_TRUE(p.DrawPanel()->FVisiblePages.contains(5));
}

TEST(Preview, BackgroundPictureUnderThePage)
{
    auto r = PreparedReport(2);
    // A red 40 x 20 picture 10 pixels right of the margin corner, on page 2 only.
    TBitmap red;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    red.SetImage(image);
    TPicture picture;
    picture.SetBitmap(&red);
    // Record 0 without a picture for page 1, as a template page without one gives.
    r->EndPages()->AddbkPicture(0, 0, 0, 0, nullptr);
    // Records are numbered in the order they are added, and a page refers to one by this number.
    // Page 2 therefore uses record 1, with offset 10, 0 and size 40 x 20.
    r->EndPages()->AddbkPicture(10, 0, 40, 20, &picture);
    r->EndPages()->Pages(0)->FbkPictureIndex = 0;
    r->EndPages()->Pages(1)->FbkPictureIndex = 1;
    Shown s(r.get(), QSize(420, 900));
    s.preview.SetZoom(100);
    QApplication::processEvents();
    const QImage img = s.preview.DrawPanel()->grab().toImage();
    const int left = (s.preview.DrawPanel()->width() - 378) / 2;
    // 10 mm margins are 38 pixels; page 2 starts 10 + 378 + 10 down.
    const int top2 = 10 + 378 + 10;
    // The probe is the middle of the picture: 38 for the margin, 10 for the offset, 20 for half
    // its width; down, 38 for the margin and 10 for half its height. The next one, 5 pixels inside
    // the margin, lies left of the picture and must stay white.
    EXPECT_EQ(img.pixel(left + 38 + 10 + 20, top2 + 38 + 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(left + 38 + 5, top2 + 38 + 10), qRgb(255, 255, 255));
    // Page 1 has none.
    EXPECT_EQ(img.pixel(left + 38 + 10 + 20, 10 + 38 + 10), qRgb(255, 255, 255));
}

// One unreadable page must not stop the others from being shown. It gets a notice with its number
// counted from 1, while the reason stays available in the page's own Damage text.
TEST(Preview, ADamagedPageSaysWhichPageItIs)
{
    auto r = PreparedReport(3);
    // Page 2 is zlib data that is not: print and export refuse it.
    r->EndPages()->Pages(1)->SetStoredBytes(QByteArray("\x78\x9c not zlib data"), true);
    // Three pages end at 10 + 3 * 388 = 1174, so a panel 1300 high paints all of them in one grab.
    Shown s(r.get(), QSize(420, 1300));
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(100);
    QApplication::processEvents();
    const QImage img = p.DrawPanel()->grab().toImage();
    EXPECT_EQ(p.PageNotice(0), QString());
    EXPECT_EQ(p.PageNotice(1), QStringLiteral("第2页已损坏,无法显示"));
    EXPECT_EQ(p.PageNotice(2), QString());
    EXPECT_TRUE(r->EndPages()->Pages(1)->Damage().contains(QStringLiteral("data error")))
        << r->EndPages()->Pages(1)->Damage().toStdString();
    // The notice is drawn in red across the middle of page 2 alone.
    const int left = (p.DrawPanel()->width() - 378) / 2;
    // Counts clearly red pixels within the page's margins, away from its frame. The wide limits
    // let the smoothed edges of the letters count too.
    auto redIn = [&](int Top) {
        int red = 0;
        for (int y = Top + 38; y < Top + 378 - 38; ++y)
            for (int x = left + 38; x < left + 378 - 38; ++x) {
                const QRgb c = img.pixel(x, y);
                red += qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
            }
        return red;
    };
    EXPECT_EQ(redIn(10), 0);
    EXPECT_GT(redIn(10 + 378 + 10), 20);
    EXPECT_EQ(redIn(10 + 2 * (378 + 10)), 0);
    // The other pages draw as ever.
    EXPECT_NE(r->EndPages()->Pages(2)->CachePage(), nullptr);
}

TEST(Preview, LinksOpenOnlyWebAndMailAddresses)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {{"http://example.com/a", true},     {"https://example.com", true},
                 {"mailto:someone@example.com", true}, {"HTTPS://EXAMPLE.COM", true},
                 {"file:///etc/passwd", false},      {"/usr/bin/xterm", false},
                 {"javascript:alert(1)", false},     {"ftp://example.com", false},
                 {"http://", false},                 {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(DQPreviewLinkAllowed(QString::fromUtf8(c.url)), c.allowed) << c.url;

    auto r = PreparedReport(5);
    Shown s(r.get());
    TDQVirtualPreview &p = s.preview;
    QStringList opened;
    p.OnOpenUrl = [&](const QString &u) { opened << u; };
    // The result tells whether the text was taken as a link, not whether anything was opened. A
    // refused address gives true as well, and only the https one reaches the list.
    EXPECT_TRUE(p.FollowLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(p.FollowLink(QStringLiteral("https://example.com")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.com")});
    EXPECT_TRUE(p.FollowLink(QStringLiteral("@page 4")));
    EXPECT_EQ(p.CurPage(), 4);
    // An anchor that does not exist is still a link, but it leaves the current page alone.
    EXPECT_TRUE(p.FollowLink(QStringLiteral("#missing")));
    EXPECT_EQ(p.CurPage(), 4);
    // An anchor is recorded for the page the build stands on, counted from zero, so page number 1
    // here makes the link lead to page 2.
    r->Build().FPageNo = 1;
    r->AddAnchor(QStringLiteral("here"));
    EXPECT_TRUE(p.FollowLink(QStringLiteral("#here")));
    EXPECT_EQ(p.CurPage(), 2);
    EXPECT_FALSE(p.FollowLink(QString()));
}

TEST(Preview, ClickOnALinkedObject)
{
    auto r = PreparedReport(3, QStringLiteral("@3"));
    Shown s(r.get());
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(100);
    // A repaint happens immediately, not at the next turn of the event loop, so page 1 is drawn
    // before the mouse events arrive.
    p.DrawPanel()->repaint();
    const int left = (p.DrawPanel()->width() - 378) / 2;
    // Inside the text of page 1: 20 mm from the page corner.
    const QPointF at(left + 90, 10 + 90);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &move);
    EXPECT_EQ(p.StatusText(1), QStringLiteral("@3"));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &press);
    EXPECT_EQ(p.CurPage(), 3);
    // Outside any object: no link.
    const QPointF off(left + 300, 10 + 300);
    QMouseEvent away(QEvent::MouseMove, off, off, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &away);
    EXPECT_EQ(p.StatusText(1), QString());
}

// Walks through 40 pages and watches how many stay decoded. Pages on screen do not count against
// the budget, because dropping them would mean decoding them again at the next paint.
TEST(Preview, DecodedPagesStayWithinTheBudget)
{
    auto r = PreparedReport(40);
    Shown s(r.get(), QSize(420, 300));
    TDQVirtualPreview &p = s.preview;
    p.SetZoom(100);
    p.FCacheBudget = 3;
    int most = 0;
    for (int page = 1; page <= 40; ++page) {
        p.SetPage(page);
        p.DrawPanel()->repaint();
        most = std::max(most, p.CachedPageCount());
    }
    EXPECT_GT(most, 0);
    // Three pages of budget come on top of the visible ones, and one more is allowed for the
    // moment when a page has been decoded and an older one not yet dropped.
    EXPECT_LE(most, p.DrawPanel()->FVisiblePages.size() + 3 + 1);
    // A panel at most 300 pixels high is lower than one page of 378, so it can touch two pages at
    // most: 2 + 3 = 5 decoded pages at the end.
    EXPECT_LE(p.CachedPageCount(), 2 + 3);
}

TEST(Preview, PreparedFilesSaveOpenAppendAndFailedOpen)
{
    TFakeUi ui; // the failed opens tell the user
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.dqp"));
    auto source = PreparedReport(3);
    source->SavePreparedReport(file);

    auto r = PreparedReport(2);
    Shown s(r.get());
    TDQVirtualPreview &p = s.preview;
    // Without appending, the three pages of the file replace the two shown. Appending the same
    // file then adds three to make six.
    ASSERT_TRUE(p.OpenPreparedReport(file, false));
    EXPECT_EQ(p.TotalPages(), 3);
    ASSERT_TRUE(p.OpenPreparedReport(file, true));
    EXPECT_EQ(p.TotalPages(), 6);
    p.SetPage(4);

    const QString bad = dir.filePath(QStringLiteral("bad.dqp"));
    {
        // The inner scope closes the file, so its bytes are on disk before the preview tries to
        // read it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a prepared report at all");
    }
    QString error;
    EXPECT_FALSE(p.OpenPreparedReport(bad, false, &error));
    EXPECT_FALSE(p.OpenPreparedReport(dir.filePath(QStringLiteral("missing.dqp")), false));
    // Neither the unreadable file nor the missing one may cost the user what is on screen: the six
    // pages and the current page 4 are as before, in the control and in the report.
    EXPECT_EQ(p.TotalPages(), 6);
    EXPECT_EQ(p.CurPage(), 4);
    EXPECT_EQ(r->EndPages()->Count(), 6);

    const QString copy = dir.filePath(QStringLiteral("copy.dqp"));
    p.SavePreparedReport(copy);
    // A fresh report reads the copy, which shows that the file holds the appended pages too and
    // not just those of one source.
    TDQReport back;
    ASSERT_TRUE(back.LoadPreparedReport(copy));
    EXPECT_EQ(back.EndPages()->Count(), 6);
}

// A preview is modal only if the report asks for it and is not shown as an MDI child; without a
// report it is not modal.
TEST(PreviewForm, ModalChoice)
{
    const struct
    {
        bool modal, mdi, expect;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto &c : cases) {
        TDQReport r;
        r.FModalPreview = c.modal;
        r.FMDIPreview = c.mdi;
        EXPECT_EQ(TDQPreviewForm::IsModal(&r), c.expect) << c.modal << c.mdi;
    }
    EXPECT_FALSE(TDQPreviewForm::IsModal(nullptr));

    // A modeless window returns at once and frees itself when closed.
    QTemporaryDir dir;
    // The window saves its position when closed. Pointing the settings at a file in the temporary
    // directory keeps tests from seeing each other's positions.
    SetRegistryFileName(dir.filePath(QStringLiteral("reg.ini")));
    auto r = PreparedReport(2);
    r->FModalPreview = false;
    QPointer<TDQPreviewForm> form = new TDQPreviewForm;
    form->Execute(r.get());
    EXPECT_TRUE(form->isVisible());
    form->close();
    // Closing only posts the deletion of the window. Delivering the deferred deletes here makes it
    // happen now, so that the guarded pointer turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    SetRegistryFileName(QString());
}

TEST(PreviewForm, BuildRefusesCloseAndEscapeCancels)
{
    QTemporaryDir dir;
    SetRegistryFileName(dir.filePath(QStringLiteral("reg.ini")));
    auto r = PreparedReport(2);
    r->FModalPreview = false;
    {
        TDQPreviewForm form;
        // The form lives on the stack, so it must not delete itself on close. Clearing the
        // attribute both before and after Execute holds whether the constructor or Execute sets
        // it.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.Execute(r.get());
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.Viewer()->BeginPrepareReport(r.get(), true);
        // close() returns false when the window refuses. It has to refuse during a build, because
        // the build is still calling into the viewer.
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape during a build only asks the report to stop through FTerminated. The window stays
        // until the build has ended, here by the EndPrepareReport call below.
        QApplication::sendEvent(&form, &esc);
        EXPECT_TRUE(r->FTerminated);
        EXPECT_TRUE(form.isVisible());
        form.Viewer()->EndPrepareReport(r.get(), true);
        // The first preview opens maximized; the user makes it smaller.
        EXPECT_TRUE(form.isMaximized());
        // A maximized window has to be made normal first, or the geometry set next would not be
        // the one it is shown with.
        form.showNormal();
        form.setGeometry(40, 50, 640, 480);
        EXPECT_TRUE(form.close());
    }
    // The next window opens where the last one was closed.
    TDQPreviewForm again;
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.Execute(r.get());
    EXPECT_EQ(again.size(), QSize(640, 480));
    again.hide();
    SetRegistryFileName(QString());
}

// The zoom box shows the scale the window opened at, not its first item,
// also when the pages are still to be built inside the window.
static void ExpectZoomBoxShowsScale(TDQPreviewForm &Form)
{
    TDQVirtualPreview *v = Form.Viewer();
    if (v->ZoomMode() >= dqmdPageWidth && v->ZoomMode() <= dqmdTwoPages)
        EXPECT_EQ(Form.ZoomBox()->currentIndex(), 6 + v->ZoomMode());
    else
        EXPECT_EQ(Form.ZoomBox()->currentText(), QStringLiteral("%1%").arg(qRound(v->Zoom())));
}

TEST(PreviewForm, ZoomAndPageBoxes)
{
    {
        // With no pages there is nothing to fit a zoom to, yet the box must already agree with the
        // viewer.
        auto empty = PreparedReport(0);
        empty->FModalPreview = false;
        TDQPreviewForm form;
        form.Execute(empty.get());
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        ExpectZoomBoxShowsScale(form);
        form.hide();
    }
    auto r = PreparedReport(5);
    r->FModalPreview = false;
    TDQPreviewForm form;
    form.Execute(r.get());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    TDQVirtualPreview *v = form.Viewer();
    ExpectZoomBoxShowsScale(form);
    const struct
    {
        const char *typed;
        double zoom;
    } typed[] = {{"150", 150}, {"150%", 150}, {"x", 100}};
    for (const auto &c : typed) {
        // Starting from 30 makes every outcome visible, also that of "x", which must give 100
        // rather than keep the old zoom.
        v->SetZoom(30);
        form.ZoomBox()->setEditText(QString::fromUtf8(c.typed));
        form.ZoomEntered();
        EXPECT_DOUBLE_EQ(v->Zoom(), c.zoom) << c.typed;
    }
    // ZoomChosen takes the position in the list: 1 is 150 %, 2 is 100 %, 9 is two pages. Choosing
    // 100 % last shows that a fixed zoom also leads the box out of a fitting mode.
    form.ZoomChosen(1);
    EXPECT_DOUBLE_EQ(v->Zoom(), 150);
    form.ZoomChosen(9);
    EXPECT_EQ(v->ZoomMode(), dqmdTwoPages);
    EXPECT_EQ(v->Columns(), 2);
    EXPECT_EQ(form.ZoomBox()->currentIndex(), 9);
    form.ZoomChosen(2);
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("100%"));

    form.PageBox()->setText(QStringLiteral("4"));
    form.PageEntered();
    EXPECT_EQ(v->CurPage(), 4);
    // Text that is no number leaves the page unchanged, and the box is put back to the page really
    // shown.
    form.PageBox()->setText(QStringLiteral("four"));
    form.PageEntered();
    EXPECT_EQ(v->CurPage(), 4);
    EXPECT_EQ(form.PageBox()->text(), QStringLiteral("4"));
    // No printer here: the print dialog still prints to a file.
    EXPECT_TRUE(form.Action(QStringLiteral("btnPrint"))->isEnabled());
    form.hide();
}

// A report's title, author, company, copyright and comment survive a
// prepared-report file opened in its preview: detaching the preview,
// destroying it or closing its window puts them back.
TEST(Preview, TheReportsOwnTextsComeBackAfterAnOpenedFile)
{
    TFakeUi ui;
    QTemporaryDir dir;
    SetRegistryFileName(dir.filePath(QStringLiteral("reg.ini")));
    const QString file = dir.filePath(QStringLiteral("u.dqp"));
    {
        auto other = PreparedReport(3);
        other->ReportInfo = {QStringLiteral("U"), QStringLiteral("U author"), QStringLiteral("U company"),
                             QStringLiteral("U copyright"), QStringLiteral("U comment")};
        other->SavePreparedReport(file);
    }
    const TDQReportInfo own{QStringLiteral("运单"), QStringLiteral("作者"), QStringLiteral("公司"),
                            QStringLiteral("版权"), QStringLiteral("备注")};
    auto expectOwn = [&](const TDQReport &r) {
        EXPECT_EQ(r.ReportInfo.Title, own.Title);
        EXPECT_EQ(r.ReportInfo.Author, own.Author);
        EXPECT_EQ(r.ReportInfo.Company, own.Company);
        EXPECT_EQ(r.ReportInfo.CopyRight, own.CopyRight);
        EXPECT_EQ(r.ReportInfo.Comment, own.Comment);
    };
    // The three ways a preview can let go of its report; each must restore the texts on its own.
    enum TEnd { Disconnect, Destroy, CloseWindow };
    for (TEnd end : {Disconnect, Destroy, CloseWindow}) {
        SCOPED_TRACE(int(end));
        auto r = PreparedReport(2);
        r->ReportInfo = own;
        r->FModalPreview = false;
        if (end == CloseWindow) {
            QPointer<TDQPreviewForm> form = new TDQPreviewForm;
            form->Execute(r.get());
            // The faked file dialog answers with this file, so OpenFile takes the same path as a
            // user's choice.
            ui.FileAnswer = true;
            ui.FileName = file;
            form->OpenFile(false);
            EXPECT_EQ(form->Viewer()->TotalPages(), 3);
            EXPECT_EQ(r->ReportInfo.Title, QStringLiteral("U"));
            form->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(form.isNull());
        } else {
            auto p = std::make_unique<TDQVirtualPreview>();
            p->Connect(r.get());
            ASSERT_TRUE(p->OpenPreparedReport(file, false));
            // The file's texts while it is shown; opening another (or
            // connecting again) keeps the report's own for the end.
            EXPECT_EQ(r->ReportInfo.Author, QStringLiteral("U author"));
            // By now the report carries the file's texts. If a second open or Connect saved them
            // again as the report's own, the restore at the end would bring back the wrong ones.
            ASSERT_TRUE(p->OpenPreparedReport(file, true));
            p->Connect(r.get());
            if (end == Disconnect)
                p->Disconnect();
            else
                p.reset();
        }
        expectOwn(*r);
    }
    // A report freed while connected is not written to when the control
    // goes (the sanitizers watch).
    {
        // The control is declared first and the report freed first, the reverse of the usual
        // order, so the control's destructor runs with its report already gone.
        auto p = std::make_unique<TDQVirtualPreview>();
        auto r = PreparedReport(1);
        p->Connect(r.get());
        r.reset();
        p.reset();
    }
    SetRegistryFileName(QString());
}

// Zooms typed into the box or set from outside stay in range: the pages
// are painted and paged through at every one of them.
TEST(PreviewForm, TypedAndSetZoomsStayInRange)
{
    auto r = PreparedReport(2);
    r->FModalPreview = false;
    TDQPreviewForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.Execute(r.get());
    form.resize(800, 600);
    TDQVirtualPreview *v = form.Viewer();
    QApplication::processEvents();
    // NaN is the odd row: it compares false with both limits, so clamping cannot place it and it
    // becomes 100. The last row is within range and passes through both ways unchanged.
    const struct
    {
        const char *typed;
        double set;
        double typedZoom, setZoom;
    } cases[] = {
        {"0", 0, 100, DQPreviewMinZoom},
        {"-5", -5, 100, DQPreviewMinZoom},
        {"NaN", std::nan(""), 100, 100},
        {"100000", 1e5, 100, DQPreviewMaxZoom},
        {"10000000", 1e7, 100, DQPreviewMaxZoom},
        {"100000000", 1e8, 100, DQPreviewMaxZoom},
        {"1000", 1000, 1000, 1000},
    };
    // Painting and paging at each zoom would bring out a scale for which sizes or scroll ranges
    // overflow; the range check afterwards shows that paging did not move the zoom.
    auto paintAndPage = [&] {
        v->DrawPanel()->repaint();
        for (int i = 0; i < 3; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&form, &down);
            v->DrawPanel()->repaint();
        }
        EXPECT_GE(v->Zoom(), DQPreviewMinZoom);
        EXPECT_LE(v->Zoom(), DQPreviewMaxZoom);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        v->SetZoom(100);
        form.ZoomBox()->setEditText(QString::fromUtf8(c.typed));
        form.ZoomEntered();
        EXPECT_DOUBLE_EQ(v->Zoom(), c.typedZoom);
        paintAndPage();
        // Back to 100 first, so that a limit found afterwards comes from the value set and not
        // from the typed one.
        v->SetZoom(100);
        v->SetZoom(c.set);
        EXPECT_DOUBLE_EQ(v->Zoom(), c.setZoom);
        paintAndPage();
    }
    // The largest zoom draws the page: its first text's ink is on the panel.
    v->SetZoom(DQPreviewMaxZoom);
    v->First();
    // Past the page's frame, onto the text 20 mm from the page's corner.
    v->HScrollBar()->SetPosition(700);
    v->VScrollBar()->SetPosition(700);
    QImage shot = v->DrawPanel()->grab().toImage();
    bool ink = false;
    // Every second pixel in both directions is enough, as strokes are many pixels thick at this
    // zoom.
    for (int y = 0; y < shot.height() && !ink; y += 2)
        for (int x = 0; x < shot.width() && !ink; x += 2)
            ink = qGray(shot.pixel(x, y)) < 64;
    EXPECT_TRUE(ink);
    form.hide();
}
