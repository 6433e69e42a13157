// Builds that would never end, or end the program, stop with an error the
// user can read: the time limit holds wherever the time goes (records,
// bands, pages of nested sub-reports) with no script at all, child bands
// that lead back to themselves are refused before they print, and memory
// that runs out fails the build instead of the program.
#include <gtest/gtest.h>

#include <new>

#include "platform/core/Settings.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

namespace {

using BuildLimits = EngineTest;

// The tools' time limit for one test, none again after it.
struct TTimeLimit
{
    explicit TTimeLimit(int Seconds) { DQSetBuildTimeLimit(Seconds); }
    ~TTimeLimit() { DQSetBuildTimeLimit(0); }
};

// Pages Count pages, each printing its one record "2" twice over with
// the next page as a child sub-report under it: 2^Count pages in all.
void NestSubReports(TDQReport &r, int Count)
{
    std::vector<TDQReportPage *> pages;
    for (int i = 0; i < Count; ++i)
        pages.push_back(templateparts::AddPage(r));
    for (int i = 0; i < Count; ++i) {
        auto *band = templateparts::Band<TDQBandMasterData>(pages[size_t(i)], QStringLiteral("M%1").arg(i), 0, QStringLiteral("x"));
        band->SetDataSetName(QStringLiteral("2"));
        if (i + 1 < Count)
            templateparts::AddSubReport(pages[size_t(i)], i + 1, dqstChild, 40, 0, 30, 10);
    }
}

void ThrowBadAlloc(TObject *, TObject *) { throw std::bad_alloc(); }

} // namespace

TEST_F(BuildLimits, TheTimeLimitStopsABuildWithoutAScript)
{
    const struct
    {
        const char *Name;
        void (*Make)(TDQReport &);
        const char *Doing; // what the error says the build was doing
        bool PagesToo;     // the check at a page break may be the one that fires
    } cases[] = {
        {"a data set of 2,147,483,647 records",
         [](TDQReport &r) {
             TDQReportPage *page = templateparts::AddPage(r);
             templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"))
                 ->SetDataSetName(QStringLiteral("2147483647"));
         },
         "band \"M\"", true},
        // No record prints: the time goes into reading them.
        {"records the print condition leaves out",
         [](TDQReport &r) {
             TDQReportPage *page = templateparts::AddPage(r);
             auto *band = templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
             band->SetDataSetName(QStringLiteral("2147483647"));
             band->SetGroupCondition(QStringLiteral("1 = 0"));
         },
         "reading the records of band \"M\"", false},
        {"sub-reports nested 40 deep", [](TDQReport &r) { NestSubReports(r, 40); }, "band \"M", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        c.Make(r);
        TTimeLimit limit(1);
        EXPECT_FALSE(r.PrepareReport());
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("Time limit of 1 seconds spent: the build was stopped while")))
            << r.ErrorMsg.toStdString();
        // On a loaded machine the limit may run out between two bands, at
        // the start of the next page, where records go onto pages.
        EXPECT_TRUE(r.ErrorMsg.contains(QLatin1String(c.Doing)) ||
                    (c.PagesToo && r.ErrorMsg.contains(QStringLiteral("while starting page "))))
            << r.ErrorMsg.toStdString();
    }
}

TEST_F(BuildLimits, TheMemoryBudgetHoldsForTheWholeBuild)
{
    // A budget of 1 MB: the pages of endless records pass it long before
    // the time limit.
    const QString section = QString::fromLatin1(DQScriptSettingsSection);
    TRegIniFile(DQRegRootKey).WriteInteger(section, QStringLiteral("MemoryBudgetMB"), 1);
    struct TResetBudget
    {
        ~TResetBudget()
        {
            TRegIniFile(DQRegRootKey).DeleteKey(QString::fromLatin1(DQScriptSettingsSection), QStringLiteral("MemoryBudgetMB"));
        }
    } reset;
    TDQReport r;
    r.FShowErrorMsg = false;
    templateparts::Band<TDQBandMasterData>(templateparts::AddPage(r), QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"))
        ->SetDataSetName(QStringLiteral("2147483647"));
    TTimeLimit limit(120);
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("Memory budget of 1 MB spent: the build was stopped while")))
        << r.ErrorMsg.toStdString();
    // The size is read ten times a second, so the check that finds it grown
    // may be the one at a page break as well as the one at the band.
    EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("band \"M\" on page ")) ||
                r.ErrorMsg.contains(QStringLiteral("while starting page ")))
        << r.ErrorMsg.toStdString();
}

TEST_F(BuildLimits, SubReportsNestedShallowlyStillBuildWithinTheLimit)
{
    // The checks stop only what runs past the limit: 2^6 pages of the same
    // shape build whole.
    TDQReport r;
    r.FShowErrorMsg = false;
    NestSubReports(r, 6);
    TTimeLimit limit(60);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_GE(r.EndPages()->Count(), 1);
}

TEST_F(BuildLimits, ChildBandsThatLeadBackToThemselvesAreRefused)
{
    // M's child A, A's child B, B's child A: refused before a band prints.
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *master = templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("m"));
    master->SetDataSetName(QStringLiteral("3"));
    master->SetChildBandName(QStringLiteral("A"));
    templateparts::Band<TDQBandChild>(page, QStringLiteral("A"), 20, QStringLiteral("a"))->SetChildBandName(QStringLiteral("B"));
    templateparts::Band<TDQBandChild>(page, QStringLiteral("B"), 40, QStringLiteral("b"))->SetChildBandName(QStringLiteral("A"));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_EQ(r.ErrorMsg, QStringLiteral("Child bands form a cycle (\"M\" -> \"A\" -> \"B\" -> \"A\"): a band cannot "
                                         "be its own child band"));
    EXPECT_EQ(r.EndPages()->Count(), 0);
    // Without the link back the chain prints, three times over, on two
    // pages. (The
    // build gave the template back as it was: its bands are new objects.)
    static_cast<TDQBand *>(r.FindObject(QStringLiteral("B")))->SetChildBandName(QString());
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(r.EndPages()->Count(), 2);
}

TEST_F(BuildLimits, MemoryThatRunsOutFailsTheBuildNotTheProgram)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("m"))->SetDataSetName(QStringLiteral("2"));
    r.FOnBeginBand = Handler(&ThrowBadAlloc, nullptr);
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_EQ(r.ErrorMsg, QStringLiteral("Out of memory: the build was stopped"));
    // The report builds again once memory is there.
    r.FOnBeginBand = nullptr;
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
}
