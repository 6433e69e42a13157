// Drill-down in the preview: a click on a drill-down group header (or on
// a text of it that is no link) opens or closes its group and the report
// is built again in place; the popup menu opens or closes every group; a
// report that cannot be built again offers no toggle; the printer chosen
// to print on stays through the rebuild.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

namespace {

// A report grouped by region, every group a drill-down group: headers
// "[Region]" (group G), rows "[Amount]" (M), footers "f[Region]" (GF),
// 10 mm each, on 100 x 100 mm pages with 10 mm margins.
struct DrillReport
{
    DrillReport()
        : Rows(&R, "Rows", {"Region", "Amount"},
               {{Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(3)}}, 2)
    {
        using namespace templateparts;
        R.FShowErrorMsg = false;
        R.FModalPreview = false;
        R.FDataset = &Rows;
        TDQReportPage *page = AddPage(R);
        auto *g = Band<TDQBandGroupHeader>(page, "G", 0, "[Region]");
        g->SetGroupCondition(QStringLiteral("[Region]"));
        g->SetDrillDown(true);
        Band<TDQBandMasterData>(page, "M", 10, "[Amount]");
        Band<TDQBandGroupFooter>(page, "GF", 20, "f[Region]")->SetGroupHeaderBandName(QStringLiteral("G"));
        EXPECT_TRUE(R.PrepareReport()) << R.ErrorMsg.toStdString();
    }
    ~DrillReport() { R.FDataset = nullptr; }
    // The texts of the prepared pages (the headers standing on them are
    // no texts).
    std::string Texts()
    {
        return templateparts::DumpPages(
                   R,
                   [](const QString &line) -> std::optional<QString> {
                       if (!line.contains(u" Text="))
                           return std::nullopt;
                       return templateparts::TextOf(line);
                   },
                   QStringLiteral(","), QStringLiteral("|"))
            .toStdString();
    }

    TDQReport R;
    templateparts::MirroredTable Rows;
};

QAction *DrillMenuItem(QMenu *Menu, const QString &Name)
{
    for (QAction *a : Menu->actions())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

using PreviewDrillDown = DialogTest;

} // namespace

// Page 1 at 100 %: its left edge in the panel is centred, its top 10
// pixels down; the margins are 38 pixels. The header of group n stands
// (n - 1) * 38 pixels below the top margin while the groups are closed;
// its text covers the first 117 x 19 pixels of it. A group's rows and
// footer stand below its header while it is open.
TEST_F(PreviewDrillDown, ClickOnAGroupHeaderOpensAndClosesIt)
{
    DrillReport d;
    EXPECT_EQ(d.Texts(), "A,B");
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&d.R);
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    const int left = (p.DrawPanel()->width() - 378) / 2 + 38, top = 10 + 38;
    // The pages are read for their texts between the clicks, which lets
    // go of what the panel decoded: it paints them again first.
    auto click = [&](QPointF at) {
        p.DrawPanel()->repaint();
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &release);
    };
    const struct
    {
        const char *Name;
        QPointF At;
        const char *Texts;
        const char *Keys;
    } steps[] = {
        {"beside the second header's text: B opens", {left + 200.0, top + 38 + 25.0}, "A,B,3,fB", "G.2"},
        {"the first header: A opens as well", {left + 200.0, top + 25.0}, "A,1,2,fA,B,3,fB", "G.2,G.1"},
        {"a row is no header", {left + 200.0, top + 38 + 25.0}, "A,1,2,fA,B,3,fB", "G.2,G.1"},
        {"on the first header's own text: A closes", {left + 20.0, top + 5.0}, "A,B,3,fB", "G.2"},
        {"the second header, now higher: B closes", {left + 200.0, top + 38 + 25.0}, "A,B", ""},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.Name);
        click(s.At);
        EXPECT_EQ(d.Texts(), s.Texts);
        EXPECT_EQ(d.R.DrillDownList()->join(u',').toStdString(), s.Keys);
        EXPECT_EQ(p.TotalPages(), 1);
    }
    // Pages read from a file cannot be built again: the header is inert.
    d.R.FCanRebuild = false;
    click({left + 200.0, top + 25.0});
    EXPECT_EQ(d.Texts(), "A,B");
    EXPECT_TRUE(d.R.DrillDownList()->isEmpty());
    d.R.DrillDownList()->append(QStringLiteral("G.1"));
    // A build the preview did not start itself begins with every group as
    // designed.
    p.BeginPrepareReport(&d.R, false);
    EXPECT_TRUE(d.R.DrillDownList()->isEmpty());
    p.EndPrepareReport(&d.R, false);
    p.Disconnect();
}

// A header's text that asks for a cursor of its own is still the header:
// the pointing hand shows over it and a click opens the group.
TEST_F(PreviewDrillDown, AHeaderTextWithACursorOfItsOwnOpensTheGroup)
{
    DrillReport d;
    TDQView *text = d.R.FindObject(QStringLiteral("g"));
    ASSERT_NE(text, nullptr);
    text->FCursor = -3;
    ASSERT_TRUE(d.R.PrepareReport());
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&d.R);
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    const QPointF at((p.DrawPanel()->width() - 378) / 2 + 38 + 20.0, 10 + 38 + 5.0);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &move);
    EXPECT_EQ(p.DrawPanel()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &release);
    EXPECT_EQ(d.Texts(), "A,1,2,fA,B");
    EXPECT_EQ(d.R.DrillDownList()->join(u',').toStdString(), "G.1");
    p.Disconnect();
}

// The popup menu offers opening and closing every group when the report
// has drill-down groups; either empties what the reader toggled.
TEST_F(PreviewDrillDown, MenuOpensAndClosesEveryGroup)
{
    DrillReport d;
    d.R.DrillDownList()->append(QStringLiteral("G.2"));
    TDQPreviewForm form;
    form.Execute(&d.R);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList names;
    Ui.MenuAction = [&](QMenu *m) {
        names.clear();
        for (QAction *a : m->actions())
            names << a->objectName();
        return DrillMenuItem(m, QStringLiteral("ExpandAll"));
    };
    form.PopupMenu(QPoint(10, 10));
    EXPECT_TRUE(names.contains(QStringLiteral("ExpandAll")) && names.contains(QStringLiteral("ExpandAll1")));
    EXPECT_EQ(d.Texts(), "A,1,2,fA,B,3,fB");
    EXPECT_TRUE(d.R.DrillDownList()->isEmpty());
    Ui.MenuAction = [](QMenu *m) { return DrillMenuItem(m, QStringLiteral("ExpandAll1")); };
    form.PopupMenu(QPoint(10, 10));
    EXPECT_EQ(d.Texts(), "A,B");
    form.Viewer()->Disconnect();
}

// 展开全部 while the pages go out (a print lets events through) is
// refused before anything changes: the groups keep their flags and the
// drill-down list its entries, so later clicks still open what they say.
struct MenuDuringPrint : TObject
{
    void Page(int32_t &, bool &)
    {
        if (Form)
            Form->PopupMenu(QPoint(10, 10));
        Form = nullptr;
    }
    TDQPreviewForm *Form = nullptr;
};

TEST_F(PreviewDrillDown, ExpandAllDuringAPrintChangesNothing)
{
    DrillReport d;
    d.R.DrillDownList()->append(QStringLiteral("G.2"));
    d.R.FShowPrintDialog = false;
    TDQPreviewForm form;
    form.Execute(&d.R);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(d.Texts(), "A,B");
    MenuDuringPrint during;
    during.Form = &form;
    d.R.FOnEndPrintPage = MakeMethod<&MenuDuringPrint::Page>(&during);
    bool offered = false;
    Ui.MenuAction = [&](QMenu *m) {
        QAction *expand = DrillMenuItem(m, QStringLiteral("ExpandAll"));
        offered = expand != nullptr;
        return expand;
    };
    const size_t jobs = Backend->Jobs().size();
    form.Action(QStringLiteral("btnPrint"))->trigger();
    d.R.FOnEndPrintPage = TEvent<int32_t &, bool &>();
    ASSERT_EQ(Backend->Jobs().size(), jobs + 1);
    EXPECT_TRUE(offered);
    EXPECT_EQ(*d.R.DrillDownList(), QStringList{QStringLiteral("G.2")});
    for (TDQView *v : d.R.Pages()->Pages(0)->Objects()) {
        if (auto *band = dynamic_cast<TDQBand *>(v); band && band->FBandType == dqbtGroupHeader) {
            EXPECT_FALSE(band->GetExpandDrillDown());
        }
    }
    EXPECT_EQ(d.Texts(), "A,B");
    form.Viewer()->Disconnect();
}

// A printer chosen in the print dialog is the one the pages are built for
// and printed on after a drill-down builds them again: the next print
// dialog offers it and the pages take its paper. The report itself goes
// on naming the printer it named (what its template stores is the user's
// to change, in page setup or the designer); a dialog cancelled changes
// nothing.
TEST_F(PreviewDrillDown, PrinterChosenToPrintOnStaysThroughTheRebuild)
{
    const struct
    {
        const char *Name;
        bool Ok;
        QString OfferedAfter, PrintsOn;
    } cases[] = {
        {"chosen and printed", true, QStringLiteral("Labels"), QStringLiteral("Labels")},
        {"chosen and cancelled", false, QString::fromUtf8("默认打印机"), QStringLiteral("Laser")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The printer of the process as the program starts: the default.
        DQPrinter()->SetPrinterIndex(0);
        DrillReport d;
        // As the waybill program and the designer leave a report: it names
        // the default printer (Laser).
        d.R.SetPrinterIndex(0);
        TDQPreviewForm form;
        form.Execute(&d.R);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_EQ(form.Viewer()->TotalPages(), 1);
        const TDQReportPage *templatePage = dynamic_cast<TDQReportPage *>(d.R.Pages()->Pages(0));
        ASSERT_NE(templatePage, nullptr);
        const TDQPageInfo onLaser = templatePage->PrinterInfo;
        ASSERT_EQ(onLaser.PrinterPageWidth, 2362);

        const size_t jobs = Backend->Jobs().size();
        EXPECT_EQ(PrintFrom(form, QStringLiteral("Labels"), c.Ok), QString::fromUtf8("默认打印机"));
        ASSERT_EQ(Backend->Jobs().size(), jobs + (c.Ok ? 1 : 0));

        // Every group opened from the menu: the report is built again.
        Ui.MenuAction = [](QMenu *m) { return DrillMenuItem(m, QStringLiteral("ExpandAll")); };
        form.PopupMenu(QPoint(10, 10));
        ASSERT_EQ(d.Texts(), "A,1,2,fA,B,3,fB");
        // The pages are laid out on the printer's paper: 100 mm at 203
        // dots an inch on the label printer, without unprintable margins.
        const TDQPageInfo &info = d.R.EndPages()->Pages(0)->PrinterInfo;
        if (c.Ok) {
            EXPECT_EQ(info.PrinterPageWidth, 799);
            EXPECT_EQ(info.PrinterOffsetX, 0);
        } else {
            EXPECT_EQ(info, onLaser);
        }
        EXPECT_EQ(PrintFrom(form, QString()), c.OfferedAfter);
        ASSERT_EQ(Backend->Jobs().size(), jobs + (c.Ok ? 2 : 1));
        EXPECT_EQ(Backend->Jobs().back()->Printer, c.PrintsOn);

        // The report still names the default printer and its template's
        // page holds the paper it held.
        EXPECT_EQ(d.R.NamedPrinterIndex(), 0) << d.R.PrinterName().toStdString();
        templatePage = dynamic_cast<TDQReportPage *>(d.R.Pages()->Pages(0));
        ASSERT_NE(templatePage, nullptr);
        EXPECT_EQ(templatePage->PrinterInfo, onLaser);
        EXPECT_EQ(templatePage->FPageSize, 256);
        form.Viewer()->Disconnect();
    }
}
