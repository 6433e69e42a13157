// Stretched bands: heights from their text objects, objects tied to a
// stretched object, and a band that does not fit continued on following
// pages object by object. Read back through the prepared-page dump.
#include <gtest/gtest.h>

#include "report/model/PictureView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

QString Lines(int aFrom, int aTo)
{
    QStringList l;
    for (int i = aFrom; i <= aTo; ++i)
        l << QStringLiteral("Line %1").arg(i);
    return l.join(u'\n');
}

} // namespace

using BandSplit = EngineTest;

TEST_F(BandSplit, StretchedTextSplitsAcrossPagesWithCutPictureAndReprintedObject)
{
    TextWorld w;
    auto *title = w.Band<TDQBandReportTitle>("T", 0, 40);
    w.Memo(title, "title", "Title");
    auto *band = w.Band<TDQBandMasterData>("M", 45, 50);
    band->SetDataSetName("1");
    band->SetStretched(true);
    auto *text = w.Memo(band, "text", Lines(1, 30));
    text->SetStretched(true);
    text->SetWordWrap(true);
    auto *pic = new TDQPictureView;
    pic->NeedCreateName = false;
    pic->SetParentPage(w.Page);
    pic->SetParentReport(&w.Report);
    pic->SetName("pic");
    pic->FmmLeft = 40000;
    pic->FmmTop = band->FmmTop + 10000;
    pic->FmmWidth = 20000;
    pic->FmmHeight = 40000;
    w.Memo(band, "again", "again", 65)->SetReprintOnOverFlow(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    // The band starts 40 mm down: its text prints as far as the page goes
    // (ten lines) and continues at the top of the next
    // page; the picture is cut at the page end and not continued; the
    // object to reprint appears on both pages.
    // The dump shows the texts as printed, without the mark the stored
    // pages keep after lines that were wrapped already.
    const QString firstPart = Lines(1, 10).replace(u'\n', QStringLiteral("\\n"));
    const QString rest = Lines(11, 30).replace(u'\n', QStringLiteral("\\n"));
    EXPECT_EQ(DQDumpEndPages(&w.Report),
              (QStringList{
                  "Page=1 Paper=256 Width=1000 Height=1000 Orientation=0",
                  "Object=0 Class=TDQMemoView Name=title Left=1000 Top=0 Width=30000 Height=5000 Text=Title",
                  "Object=0 Class=TDQMemoView Name=text Left=1000 Top=40000 Width=30000 Height=40013 Text=" + firstPart,
                  "Object=1 Class=TDQPictureView Name=pic Left=40000 Top=50000 Width=20000 Height=30013",
                  "Object=0 Class=TDQMemoView Name=again Left=65000 Top=40000 Width=30000 Height=5000 Text=again",
                  "Page=2 Paper=256 Width=1000 Height=1000 Orientation=0",
                  "Object=0 Class=TDQMemoView Name=text Left=1000 Top=0 Width=30000 Height=80013 Text=" + rest,
                  "Object=0 Class=TDQMemoView Name=again Left=65000 Top=0 Width=30000 Height=5000 Text=again",
              }));
    TDQEndPage *stored = w.Report.EndPages()->Pages(0);
    stored->StreamToObjects(&w.Report, false);
    auto *split = dynamic_cast<TDQCustomMemoView *>(stored->CachePage()->Objects().at(1));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->Memo()->Strings(split->Memo()->Count() - 1), QString(QChar(1)));
    stored->RemoveCachePage();
    EXPECT_TRUE(w.Report.Build().Warnings.isEmpty());
    // The template keeps its geometry (the build reloads it: look again).
    ASSERT_TRUE(w.Report.FindObject("text") && w.Report.FindObject("pic"));
    EXPECT_EQ(w.Report.FindObject("text")->FmmHeight, 5000);
    EXPECT_EQ(w.Report.FindObject("pic")->FmmHeight, 40000);
}

TEST_F(BandSplit, StretchedBandMovesObjectsTiedToItsText)
{
    struct Case
    {
        const char *Name;
        double TitleMM;
        QString Cells;
    };
    // Five lines need 20.4 mm: the band grows from 12 to 26.4 mm, and
    // "after" keeps the 1 mm it has below the text in the design. Under a
    // 70 mm title two lines fit; the other three continue on the next page
    // and "after", beyond the page end, moves there by the text's growth.
    const Case cases[] = {
        {"fits", 10, "text@10+20 after@31+5 next@36"},
        {"split", 70, "text@70+10 | text@0+13 after@13+5 next@18"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        w.Band<TDQBandReportTitle>("T", 0, c.TitleMM);
        auto *band = w.Band<TDQBandMasterData>("M", 100, 12);
        band->SetDataSetName("1");
        band->SetStretched(true);
        auto *text = w.Memo(band, "text", Lines(1, 5));
        text->SetStretched(true);
        auto *after = w.Memo(band, "after", "after");
        after->FmmTop = band->FmmTop + 6000;
        after->SetShiftWith("text");
        auto *next = w.Band<TDQBandReportSummary>("S", 120, 5);
        w.Memo(next, "next", "next");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        QStringList pages;
        for (const QString &line : DQDumpEndPages(&w.Report)) {
            if (line.startsWith(u"Page=")) {
                pages << QString();
                continue;
            }
            const QString name = line.section(QStringLiteral("Name="), 1).section(u' ', 0, 0);
            if (name == u"title")
                continue;
            const int top = line.section(QStringLiteral("Top="), 1).section(u' ', 0, 0).toInt();
            const int height = line.section(QStringLiteral("Height="), 1).section(u' ', 0, 0).toInt();
            pages.last() += QStringLiteral(" %1@%2").arg(name).arg(top / 1000) +
                            (name == u"next" ? QString() : QStringLiteral("+%1").arg((height + 500) / 1000));
        }
        for (QString &p : pages)
            p = p.trimmed();
        EXPECT_EQ(pages.join(QStringLiteral(" | ")).toStdString(), c.Cells.toStdString());
    }
}

TEST_F(BandSplit, TextTallerThanAPageIsCutOnceWithAWarning)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("1");
    band->SetStretched(true);
    // A 250-point line is higher than the 80 mm of a page.
    auto *text = w.Memo(band, "text", "A\nB");
    text->SetStretched(true);
    text->Font()->SetSize(250);
    w.Memo(band, "small", "small", 40);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Report.EndPages()->Count(), 2);
    // Nothing fits on the first page; on the second the whole text prints
    // cut at the page end instead of waiting for a page that never comes.
    EXPECT_EQ(w.Texts("text").toStdString(), "|A\\nB");
    EXPECT_EQ(w.Texts("small"), "small|");
    ASSERT_EQ(w.Report.Build().Warnings.size(), 1);
    EXPECT_TRUE(w.Report.Build().Warnings[0].contains(u"text"));
}

TEST_F(BandSplit, DumpShowsWrappedTextAsPrinted)
{
    // A long paragraph wrapped in a narrow stretched text: the stored page
    // marks the lines drawn stretched to the full width and the end of
    // lines wrapped already; the dump shows the words only.
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 5);
    band->SetDataSetName("1");
    band->SetStretched(true);
    auto *text = w.Memo(band, "text", QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa"));
    text->SetStretched(true);
    text->SetWordWrap(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    TDQEndPage *stored = w.Report.EndPages()->Pages(0);
    stored->StreamToObjects(&w.Report, false);
    auto *memo = dynamic_cast<TDQCustomMemoView *>(stored->CachePage()->Objects().value(0));
    ASSERT_NE(memo, nullptr);
    QStringList words;
    int marked = 0;
    for (int i = 0; i < memo->Memo()->Count(); ++i) {
        QString line = memo->Memo()->Strings(i);
        if (line.startsWith(QChar(1))) {
            ++marked;
            line.remove(0, 1);
        }
        if (!line.isEmpty())
            words << line.trimmed();
    }
    stored->RemoveCachePage();
    ASSERT_GT(words.size(), 1);
    EXPECT_GT(marked, 1);
    const QStringList dump = DQDumpEndPages(&w.Report);
    ASSERT_EQ(dump.size(), 2);
    EXPECT_FALSE(dump[1].contains(QChar(1))) << dump[1].toStdString();
    EXPECT_EQ(dump[1].section(QStringLiteral(" Text="), 1).split(QStringLiteral("\\n")).join(u' ').simplified(),
              words.join(u' ').simplified());
}

// A row band with cross-tab cells that splits over pages: its cells print
// once, at the row's top on the page the row begins on, as they do for a
// row that fits. A row moved whole to the next page by the split (not one
// of its lines fits where it would begin) takes its cells along.
TEST_F(BandSplit, CrossTabCellsPrintOnceWithTheRowThatSplits)
{
    TextWorld w;
    // Rows of 1, 26 (past the page) and 1 line: the rest of row 2 and rows
    // 3 to 6 leave 4 mm at the end of page 2, too little for row 7's line.
    QList<QList<Variant>> rows{{Variant("r1"), Variant(1)}, {Variant(Lines(1, 26)), Variant(2)}};
    for (int i = 3; i <= 8; ++i)
        rows << QList<Variant>{Variant(QStringLiteral("r%1").arg(i)), Variant(i)};
    Sales data(rows);
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("Sales");
    band->SetStretched(true);
    band->SetAllowSplit(true);
    w.Memo(band, "body", "[Sales.Region]")->SetStretched(true);
    auto *cross = templateparts::Add<TDQBandCrossMasterData>(w.Page, "C", 40, 0, 15, 80);
    cross->SetDataSetName("2");
    templateparts::Add<TDQMemoView>(w.Page, "cell", 41, 0, 10, 5)->Memo()->SetText("c[_DQ_Line]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("body").section(u'|', 2).toStdString(), "r7,r8");
    EXPECT_EQ(w.Cells("body").toStdString(), "0+10 10+70 0+36 36+10 46+10 56+10 66+10 0+10 10+10");
    // Two cells at the top of each row's first part, one row after another.
    EXPECT_EQ(w.Cells("cell").toStdString(),
              "0+5 0+5 10+5 10+5 36+5 36+5 46+5 46+5 56+5 56+5 66+5 66+5 0+5 0+5 10+5 10+5");
    EXPECT_EQ(w.Texts("cell").count(QStringLiteral("c1,c2")), 8);
}
