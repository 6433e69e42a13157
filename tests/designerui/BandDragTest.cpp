// A band dragged on the workspace takes along every object its build would
// print in it, also when the band's top is no whole screen pixel (a top
// typed in centimetres) and an object sits on the band's top line; an
// object drawn on that line takes the band's own top. The page built
// afterwards prints the object inside the band.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace templateparts;

class BandDrag : public TDesignerWindowBench
{
protected:
    // A report title band at 13.3 mm (50.27 screen pixels) holding its
    // label at the band's own top, and a summary band further down.
    TDQBand *MakeBands()
    {
        MakeReport();
        Report->FShowErrorMsg = false;
        TDQBand *title = LabelBand<TDQBandReportTitle>(Page, QStringLiteral("Title"), 13.3, 10);
        LabelBand<TDQBandReportSummary>(Page, QStringLiteral("Summary"), 60, 10);
        return title;
    }
    QTemporaryDir Dir;
    TDQWorkSpace *Space() const { return Form->PageView()->WorkSpace(); }
    void SendMouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons)
    {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), QPointF(Space()->mapToGlobal(At)), button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Space(), &e);
    }
    void Drag(QPoint From, QPoint To)
    {
        SendMouse(QEvent::MouseMove, From, Qt::NoButton);
        SendMouse(QEvent::MouseButtonPress, From, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i)
            SendMouse(QEvent::MouseMove, From + (To - From) * i / 6, Qt::LeftButton);
        SendMouse(QEvent::MouseButtonRelease, To, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // The printed top (thousandths of a millimetre) of the object called
    // Name on the first prepared page; -1 when it is not printed.
    int PrintedTop(const QString &Name)
    {
        for (const QString &line : DQDumpEndPages(Report.get()))
            if (line.startsWith(u"Object=") && NameOf(line) == Name)
                return Field(line, "Top");
        return -1;
    }
    void BuildAndExpectInTitle(const QString &Name)
    {
        Session.reset();
        Report->FDesigner = nullptr;
        Report->FDesigning = false;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorMsg.toStdString();
        const int title = PrintedTop(QStringLiteral("title"));
        ASSERT_GE(title, 0);
        EXPECT_EQ(PrintedTop(Name), title) << DumpPlaces(*Report).toStdString();
    }
};

} // namespace

// An object whose top is the whole pixel the band's top shows on (50 px,
// 13.229 mm, above the band's 13.3 mm) is printed in the band, so the drag
// takes it along, at any zoom.
TEST_F(BandDrag, AnObjectOnTheBandsTopLineMovesWithTheBandAndPrintsInIt)
{
    for (const int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        TDQBand *title = MakeBands();
        auto *flush = Add<TDQMemoView>(Page, QStringLiteral("Flush"), 40, 0, 20, 5);
        flush->SetspLeft(1, 50);
        flush->Memo()->SetText(QStringLiteral("subtotal"));
        ASSERT_LT(flush->FmmTop, title->FmmTop);
        OpenDesigner(1000, 760, 2);
        ASSERT_TRUE(Session->SetZoomText(QStringLiteral("%1%").arg(zoom)));
        QCoreApplication::processEvents();
        const int bandTop = title->DesignTop();
        // Pressed in the band's free part, right of both objects.
        const QPoint from(290 * zoom / 100, bandTop + 25 * zoom / 100);
        const int32_t before = title->FmmTop;
        Drag(from, from + QPoint(0, 47 * zoom / 100));
        ASSERT_GT(title->FmmTop, before + 10000);
        EXPECT_EQ(flush->FmmTop, title->FmmTop);
        EXPECT_TRUE(DQLiesInBand(flush, title));
        BuildAndExpectInTitle(QStringLiteral("Flush"));
        TearDown();
    }
}

// The text tool drawing from the band's top line gives the new object the
// band's own top; dragged with the band, it prints in it.
TEST_F(BandDrag, AnObjectDrawnOnTheBandsTopLineTakesTheBandsTop)
{
    TDQBand *title = MakeBands();
    OpenDesigner(1000, 760, 2);
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    editor->ChooseTool(dqtlMemo);
    const int bandTop = title->DesignTop();
    ASSERT_EQ(bandTop, 50);
    const int count = Page->PageObjects().size();
    // With the grid off, the drawn rectangle starts exactly on the line.
    TDQDesignerGridOption grid = Session->Grid();
    grid.GridAlign = false;
    Session->SetGrid(grid);
    Drag(QPoint(150, bandTop), QPoint(220, bandTop + 20));
    ASSERT_EQ(Page->PageObjects().size(), count + 1);
    TDQView *drawn = Page->PageObjects().last();
    drawn->SetName(QStringLiteral("Drawn"));
    EXPECT_EQ(drawn->FmmTop, title->FmmTop);
    grid.GridAlign = true;
    Session->SetGrid(grid);
    const QPoint from(290, bandTop + 25);
    Drag(from, from + QPoint(0, 60));
    EXPECT_EQ(drawn->FmmTop, title->FmmTop);
    BuildAndExpectInTitle(QStringLiteral("Drawn"));
}

// The same drag played by dqtool designer on a saved template: the saved
// report prints the object in the band it was dragged with.
TEST_F(BandDrag, ThePlayedDragSavesAReportThatPrintsTheObjectInItsBand)
{
    MakeBands();
    auto *flush = Add<TDQMemoView>(Page, QStringLiteral("Flush"), 40, 0, 20, 5);
    flush->SetspLeft(1, 50);
    flush->Memo()->SetText(QStringLiteral("subtotal"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bands.dqf")), out = dir.filePath(QStringLiteral("out.dqf")),
                  events = dir.filePath(QStringLiteral("drag.events"));
    Report->SaveToFile(file);
    {
        QFile f(events);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Points count from the page's corner: the band's top line is at
        // 38 + 50 pixels.
        f.write("click 328 113\ndrag 328 113 328 160\n");
    }
    ASSERT_EQ(DQToolDesigner({file, QStringLiteral("--tab"), QStringLiteral("2"), QStringLiteral("--play"), events,
                              QStringLiteral("--save"), out}),
              0);
    Report = std::make_unique<TDQReport>();
    Report->FShowErrorMsg = false;
    ASSERT_TRUE(Report->LoadFromFile(out));
    auto *title = dynamic_cast<TDQView *>(Report->FindObject(QStringLiteral("Title")));
    auto *moved = dynamic_cast<TDQView *>(Report->FindObject(QStringLiteral("Flush")));
    ASSERT_TRUE(title && moved);
    EXPECT_GT(title->FmmTop, 20000);
    EXPECT_EQ(moved->FmmTop, title->FmmTop);
    BuildAndExpectInTitle(QStringLiteral("Flush"));
}

// The walk's report: a group footer typed to a top of 40.3 mm (152.3
// pixels) whose subtotal sits on its top line, dragged down by the tool's
// played events; the saved report still prints the subtotal in every
// group's footer.
TEST_F(BandDrag, APlayedDragOfAGroupFooterKeepsEverySubtotal)
{
    TComponent owner;
    new TableDataset(&owner, QStringLiteral("Sales"), {QStringLiteral("Region"), QStringLiteral("Amount")},
                     {{Variant(QStringLiteral("East")), Variant(10)},
                      {Variant(QStringLiteral("East")), Variant(5)},
                      {Variant(QStringLiteral("West")), Variant(7)},
                      {Variant(QStringLiteral("West")), Variant(1)},
                      {Variant(QStringLiteral("West")), Variant(2)}});
    {
        TDQReport report(&owner);
        TDQReportPage *page = AddPage(report);
        page->CreateName(false);
        AddBand<TDQBandGroupHeader>(page, QStringLiteral("Group"), 10, 8)
            ->SetGroupCondition(QStringLiteral("[Sales.\"Region\"]"));
        auto *data = AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 25, 6);
        data->SetDataSetName(QStringLiteral("Sales"));
        AddMemo(page, data, QStringLiteral("amount"), QStringLiteral("[Sales.\"Amount\"]"));
        auto *footer = AddBand<TDQBandGroupFooter>(page, QStringLiteral("Footer"), 40.3, 8);
        auto *sub = Add<TDQMemoView>(page, QStringLiteral("sub"), 40, 0, 20, 5);
        sub->SetspLeft(1, footer->GetspLeft(1));
        ASSERT_LT(sub->FmmTop, footer->FmmTop);
        sub->Memo()->SetText(QStringLiteral("[SUM([Sales.\"Amount\"])]"));
        report.SaveToFile(Dir.filePath(QStringLiteral("sales.dqf")));
    }
    const QString out = Dir.filePath(QStringLiteral("moved.dqf")), events = Dir.filePath(QStringLiteral("drag.events"));
    {
        QFile f(events);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The footer's top line: 38 + 152 pixels from the page's corner.
        f.write("click 318 200\ndrag 318 200 318 230\n");
    }
    ASSERT_EQ(DQToolDesigner({Dir.filePath(QStringLiteral("sales.dqf")), QStringLiteral("--tab"), QStringLiteral("2"),
                              QStringLiteral("--play"), events, QStringLiteral("--save"), out}),
              0);
    TDQReport built(&owner);
    built.FShowErrorMsg = false;
    ASSERT_TRUE(built.LoadFromFile(out));
    EXPECT_GT(built.FindObject(QStringLiteral("Footer"))->FmmTop, 45000);
    ASSERT_TRUE(built.PrepareReport()) << built.ErrorMsg.toStdString();
    EXPECT_EQ(DumpTexts(built, QStringLiteral("sub")), QStringLiteral("15,10"));
}
