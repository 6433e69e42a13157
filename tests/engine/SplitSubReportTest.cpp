// A band split over pages that holds sub-reports: each record's text and
// the rows of its sub-reports print together where the band's layout puts
// them, in order, none lost or doubled.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

using namespace templateparts;

using SplitSubReports = EngineTest;

namespace {

// Every object of every page as "text@top" (whole millimetres), a text of
// lines "R<n>-<i>" shortened to "R<n>:<first>-<last>", pages " | ".
std::string Layout(TDQReport &r)
{
    return DumpPages(
               r,
               [](const QString &line) -> std::optional<QString> {
                   QString text = TextOf(line);
                   if (text.endsWith(QStringLiteral("\\n\u0001")))
                       text.chop(3);
                   const QStringList lines = text.split(QStringLiteral("\\n"));
                   static const QRegularExpression row(QStringLiteral("^(R\\d+)-(\\d+)$"));
                   const auto first = row.match(lines.first()), last = row.match(lines.last());
                   if (first.hasMatch() && last.hasMatch())
                       text = QStringLiteral("%1:%2-%3").arg(first.captured(1), first.captured(2), last.captured(2));
                   return QStringLiteral("%1@%2").arg(text).arg(Field(line, "Top") / 1000);
               },
               QStringLiteral(" "), QStringLiteral(" | "))
        .toStdString();
}

QString RecordLines(int aCount)
{
    QStringList l;
    for (int i = 1; i <= aCount; ++i)
        l << QStringLiteral("R[_DQ_Line]-%1").arg(i);
    return l.join(u'\n');
}

} // namespace

// A master band that stretches to its text (4 mm a line) and may split,
// holding a child sub-report of 10 mm rows beside the text. Each record's
// rest of text and the sub-report rows that did not fit go on at the top
// of the next page together, and the next record starts below the lower
// of the two.
TEST_F(SplitSubReports, RecordTextAndItsSubReportRowsPrintTogether)
{
    const struct
    {
        const char *Name;
        bool Frame;         // page header at 0, footer at 70 (60 mm to print on)
        int Lines;          // of each record's text
        const char *Rows;   // of the sub-report
        double SubTop;      // of the sub-report object in the band, mm
        TDQSubReportType Type;
        int RangeCount;     // records the sub-report's band takes; 0: all
        const char *Expected;
    } cases[] = {
        // R2 starts at 56: 6 lines and two rows fit; the third row and the
        // rest of the text go on page 2, R3 below the text there.
        {"the text reaches further", false, 14, "3", 0, dqstChild, 0,
         "R1:1-14@0 S1@0 S2@10 S3@20 R2:1-6@56 S1@56 S2@66 | R2:7-14@0 S3@0 R3:1-11@32 S1@32 S2@42 S3@52 | "
         "R3:12-14@0"},
        {"under a page header and above a footer", true, 12, "3", 0, dqstChild, 0,
         "H@0 R1:1-12@10 S1@10 S2@20 S3@30 R2:1-3@58 P1@70 S1@58 | H@0 R2:4-12@10 S2@10 S3@20 P2@70"},
        // R1's rows run on to page 2 (R1 does not split); R2 starts below
        // them there and splits, its rows going on to page 3 beside the
        // last line of its text.
        {"the sub-report reaches further", true, 12, "7", 0, dqstChild, 0,
         "H@0 R1:1-12@10 S1@10 S2@20 S3@30 S4@40 S5@50 S6@60 P1@70 | "
         "H@0 S7@10 R2:1-11@25 P2@70 S1@25 S2@35 S3@45 S4@55 | H@0 R2:12-12@10 S5@10 S6@20 S7@30 P3@70"},
        // The object stands 30 mm down the band: R2 has only 10 mm on page
        // 1, so its rows print on page 2, 20 mm (and the text's growth)
        // below the band's top there.
        {"the object lies below the page's end", true, 12, "2", 30, dqstChild, 0,
         "H@0 R1:1-12@10 S1@40 S2@50 R2:1-2@60 P1@70 | H@0 R2:3-12@10 S1@32 S2@42 P2@70"},
        // The sub-report's band takes two of its five records, for every
        // record of the band that splits.
        {"a count range on the sub-report's band", false, 14, "5", 0, dqstChild, 2,
         "R1:1-14@0 S1@0 S2@10 R2:1-6@56 S1@56 S2@66 | R2:7-14@0 R3:1-11@32 S1@32 S2@42 | R3:12-14@0"},
        // A fixed sub-report stands on the page, not in the band: its rows
        // print once, on the first page.
        {"a fixed sub-report", false, 14, "3", 0, dqstFixed, 0,
         "R1:1-14@0 R2:1-6@56 S1@20 S2@30 S3@40 | R2:7-14@0 R3:1-11@32 | R3:12-14@0"},
    };
    for (const auto &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (twoPasses ? ", two passes" : ""));
            TextWorld w;
            w.Report.FDoublePass = twoPasses;
            TDQReportPage *sub = AddPage(w.Report);
            if (c.Frame) {
                Band<TDQBandPageHeader>(w.Page, "PH", 0, "H");
                Band<TDQBandPageFooter>(w.Page, "PF", 70, "P[_DQ_Page]");
            }
            auto *m = w.Band<TDQBandMasterData>("M", 20, c.SubTop + 10);
            m->SetDataSetName(c.Frame ? "2" : "3");
            m->SetStretched(true);
            m->SetAllowSplit(true);
            auto *text = w.Memo(m, "text", RecordLines(c.Lines));
            text->SetStretched(true);
            text->SetWordWrap(true);
            AddSubReport(w.Page, 1, c.Type, 40, 20 + c.SubTop, 30, c.Type == dqstFixed ? 30 : 5);
            auto *rows = Band<TDQBandMasterData>(sub, "S", 0, "S[_DQ_Line]");
            rows->SetDataSetName(c.Rows);
            if (c.RangeCount > 0) {
                rows->SetRangeEndOrd(dqreCount);
                rows->SetRangeEndCount(c.RangeCount);
            }
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            EXPECT_EQ(Layout(w.Report), c.Expected);
        }
}
