// Begin-page and end-page events of a build, pinned as a recorded sequence:
// the pages a fixed sub-report generates on its own raise them as the
// report's pages do, numbered from its own first page, before its main page
// begins.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/Handlers.h"

using namespace templateparts;

namespace {

// "R" for the report, else the page's name; "+" begins, "-" ends a page.
struct PageLog : TObject
{
    QStringList Lines;
    void Add(TObject *aSender, const char *aWhat, int32_t aPageNo)
    {
        auto *page = dynamic_cast<TDQCustomPage *>(aSender);
        Lines << (page ? page->GetName() : QStringLiteral("R")) + QLatin1String(aWhat) + QString::number(aPageNo);
    }
    static void Begin(TObject *aSelf, TObject *aSender, int32_t aPageNo)
    {
        static_cast<PageLog *>(aSelf)->Add(aSender, "+", aPageNo);
    }
    static void End(TObject *aSelf, TObject *aSender, int32_t aPageNo)
    {
        static_cast<PageLog *>(aSelf)->Add(aSender, "-", aPageNo);
    }
};


} // namespace

using PageEvents = EngineTest;

// Three pages of a fixed sub-report beside a main page with a header and a
// footer: the sub-report's pages begin as 0, 1 and 2 and its last ends;
// then each main page begins, and ends when its footer prints, the last
// one too (once: the page that has printed all does not end it again).
TEST_F(PageEvents, FixedSubReportPagesBeginAndEndLikeTheReportsPages)
{
    MainAndSubPage t;
    t.Main->SetName(QStringLiteral("Main"));
    t.Sub->SetName(QStringLiteral("Sub"));
    t.Frame();
    Band<TDQBandMasterData>(t.Main, "M", 10, "M[_DQ_Line]")->SetDataSetName("2");
    AddSubReport(t.Main, 1, dqstFixed, 40, 30, 40, 30);
    Band<TDQBandMasterData>(t.Sub, "S", 0, "S[_DQ_Line]")->SetDataSetName("7");
    PageLog log;
    t.R.FOnBeginPage = Handler(&PageLog::Begin, &log);
    t.R.FOnEndPage = Handler(&PageLog::End, &log);
    for (TDQReportPage *page : {t.Main, t.Sub}) {
        page->FOnBeginPage = Handler(&PageLog::Begin, &log);
        page->FOnEndPage = Handler(&PageLog::End, &log);
    }

    ASSERT_TRUE(t.R.PrepareReport()) << t.R.ErrorMsg.toStdString();
    EXPECT_EQ(log.Lines.join(u' ').toStdString(), "R+0 Sub+0 R+1 Sub+1 R+2 Sub+2 R-2 Sub-2 "
                                                  "R+0 Main+0 R-0 Main-0 R+1 Main+1 R-1 Main-1 "
                                                  "R+2 Main+2 R-2 Main-2");
    EXPECT_EQ(t.R.EndPages()->Count(), 3);
}
