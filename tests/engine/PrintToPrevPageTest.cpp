// Template pages that print to the previous one: their rows go on below
// where that page stopped, on the same prepared page, and break to new
// pages from there. Each prepared page ends (its end-page events) once.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// Every object as "text@top" (top in whole millimetres, the 10 mm margin
// included), pages joined by " | ".
QString PrevPageTextsAt(TDQReport &r)
{
    return DumpPages(
        r,
        [](const QString &line) -> std::optional<QString> {
            return QStringLiteral("%1@%2").arg(TextOf(line)).arg(Field(line, "Top") / 1000);
        },
        QStringLiteral(" "), QStringLiteral(" | "));
}

// A template page whose one 10 mm data band prints Rows rows of
// "<Letter><row>".
TDQReportPage *PrevPageRows(TDQReport &r, const QString &Letter, int Rows, bool ToPrevious)
{
    TDQReportPage *page = AddPage(r);
    page->SetName(QStringLiteral("Page") + Letter);
    page->SetPrintToPrevPage(ToPrevious);
    Band<TDQBandMasterData>(page, Letter, 0, Letter + QStringLiteral("[_DQ_Line]"))
        ->SetDataSetName(QByteArray::number(Rows));
    return page;
}

// "-<page number>" for every end-page event of the report.
struct PrevPageEndLog : TObject
{
    QStringList Lines;
    static void End(TObject *aSelf, TObject *, int32_t aPageNo)
    {
        static_cast<PrevPageEndLog *>(aSelf)->Lines << QStringLiteral("-%1").arg(aPageNo);
    }
};

} // namespace

using PrintToPrevPage = EngineTest;

// Pages of rows, each "letter:rows" with "^" when it prints to the previous
// page; the 80 mm printable height holds eight 10 mm rows (tops from the
// top margin).
TEST_F(PrintToPrevPage, RowsGoOnBelowThePreviousPage)
{
    const struct
    {
        const char *Pages;
        const char *Expected;
    } cases[] = {
        // Each page on its own prepared page, as without the option.
        {"A:2 B:2", "A1@0 A2@10 | B1@0 B2@10"},
        // Below the first page's rows, on the same prepared page.
        {"A:2 B:2^", "A1@0 A2@10 B1@20 B2@30"},
        // A third page goes on below the second, which went on the first.
        {"A:2 B:2^ C:1^", "A1@0 A2@10 B1@20 B2@30 C1@40"},
        // Only the page with the option goes on the page before it.
        {"A:2 B:2 C:1^", "A1@0 A2@10 | B1@0 B2@10 C1@20"},
        // Rows that do not fit break to a new page from there.
        {"A:6 B:4^", "A1@0 A2@10 A3@20 A4@30 A5@40 A6@50 B1@60 B2@70 | B3@0 B4@10"},
        // The previous page ended right at its bottom: no room, a new page.
        {"A:8 B:2^", "A1@0 A2@10 A3@20 A4@30 A5@40 A6@50 A7@60 A8@70 | B1@0 B2@10"},
        // It goes on the last prepared page of a page that broke.
        {"A:10 B:2^", "A1@0 A2@10 A3@20 A4@30 A5@40 A6@50 A7@60 A8@70 | A9@0 A10@10 B1@20 B2@30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pages);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FCompressLevel = dqzcNone;
        for (const QString &spec : QString::fromLatin1(c.Pages).split(u' ')) {
            const QString letter = spec.section(u':', 0, 0);
            const QString rows = spec.section(u':', 1);
            PrevPageRows(r, letter, rows.chopped(rows.endsWith(u'^') ? 1 : 0).toInt(), rows.endsWith(u'^'));
        }
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(PrevPageTextsAt(r).toStdString(), c.Expected);
    }
}

// The page going on the previous one prints its title there, below the
// rows, and neither its overlay nor a new page of its own.
TEST_F(PrintToPrevPage, TitleFollowsTheRowsAndNoOverlayRepeats)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FCompressLevel = dqzcNone;
    TDQReportPage *a = PrevPageRows(r, QStringLiteral("A"), 2, false);
    Band<TDQBandOverlay>(a, "O", 40, "Over");
    TDQReportPage *b = PrevPageRows(r, QStringLiteral("B"), 1, true);
    Band<TDQBandReportTitle>(b, "T", 20, "Title");
    Band<TDQBandOverlay>(b, "O2", 40, "Over2");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(PrevPageTextsAt(r).toStdString(), "Over@40 A1@0 A2@10 Title@20 B1@30");
}

// A report counting pages in its end-page event counts each prepared page
// once: a page footer ends every page, the last one included, and without
// one only the last page ends (when the page has printed all).
TEST_F(PrintToPrevPage, EachPageEndsOnce)
{
    const struct
    {
        bool Footer;
        const char *Expected;
    } cases[] = {{true, "-0 -1 -2 -3"}, {false, "-3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Footer);
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName(c.Footer ? "25" : "30");
        if (c.Footer)
            Band<TDQBandPageFooter>(page, "PF", 70, "Foot");
        PrevPageEndLog log;
        r.FOnEndPage = Handler(&PrevPageEndLog::End, &log);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.EndPages()->Count(), 4);
        EXPECT_EQ(log.Lines.join(u' ').toStdString(), c.Expected);
    }
}

// A script counting pages in the page's end-page event counts four pages
// of four, the last (whose footer ended it) once.
TEST_F(PrintToPrevPage, ScriptCountingPagesCountsEachOnce)
{
    DQInitReportUnit();
    {
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("25");
        Band<TDQBandPageFooter>(page, "PF", 70, "Foot");
        page->GetEventPropVars()->SetVariable(QStringLiteral("OnEndPage"), Variant(QStringLiteral("CountPage")));
        r.Script()->SetText(QStringLiteral("var Pages: Integer;\n"
                                           "procedure CountPage(PageNo: Integer);\n"
                                           "begin\n  Pages := Pages + 1;\nend;\n"
                                           "begin\n  Pages := 0;\nend."));
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        ASSERT_EQ(r.EndPages()->Count(), 4);
        TInterpreterVar *pages = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), "Pages");
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->Value.AsInteger(), 4);
    }
    DQDoneReportUnit();
}

// Pages with a page footer each, the second printing onto the first's
// prepared page: that page gets one footer (the first page's, placed as it
// ends, at the bottom) and ends once; the second page's rows that break go
// on a page of their own, which it ends.
TEST_F(PrintToPrevPage, ASharedPageGetsOneFooterAndEndsOnce)
{
    const struct
    {
        const char *Pages;
        const char *Texts;
        const char *Ends;
    } cases[] = {
        {"A:2 B:2^", "A1@0 A2@10 FootA@70 B1@20 B2@30", "-0"},
        {"A:2 B:7^", "A1@0 A2@10 FootA@70 B1@20 B2@30 B3@40 B4@50 B5@60 | B6@0 B7@10 FootB@70", "-0 -1"},
        {"A:2 B:2^ C:1^", "A1@0 A2@10 FootA@70 B1@20 B2@30 C1@40", "-0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pages);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FCompressLevel = dqzcNone;
        for (const QString &spec : QString::fromLatin1(c.Pages).split(u' ')) {
            const QString letter = spec.section(u':', 0, 0);
            const QString rows = spec.section(u':', 1);
            TDQReportPage *page =
                PrevPageRows(r, letter, rows.chopped(rows.endsWith(u'^') ? 1 : 0).toInt(), rows.endsWith(u'^'));
            Band<TDQBandPageFooter>(page, "PF" + letter, 70, "Foot" + letter)->SetPrintOnLastPage(true);
        }
        PrevPageEndLog log;
        r.FOnEndPage = Handler(&PrevPageEndLog::End, &log);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(PrevPageTextsAt(r).toStdString(), c.Texts);
        EXPECT_EQ(log.Lines.join(u' ').toStdString(), c.Ends);
    }
}
