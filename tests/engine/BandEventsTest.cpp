// The report's own events around bands and objects during a build, totals
// computed before a band's texts (CalcPriority), and a group kept with its
// footer: the last record moves with the footer, and keeping ends there.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/Handlers.h"

using namespace templateparts;

namespace {

// Records the report's band and object events.
struct EventLog : TObject
{
    QStringList Lines;
    QString Veto;
    static void BeginBand(TObject *aSelf, TObject *aBand)
    {
        static_cast<EventLog *>(aSelf)->Lines << "+" + static_cast<TDQView *>(aBand)->Name();
    }
    static void EndBand(TObject *aSelf, TObject *aBand)
    {
        static_cast<EventLog *>(aSelf)->Lines << "-" + static_cast<TDQView *>(aBand)->Name();
    }
    static void BeforePrintBand(TObject *aSelf, TObject *aBand, bool &aPrint)
    {
        aPrint = static_cast<TDQView *>(aBand)->Name() != static_cast<EventLog *>(aSelf)->Veto;
    }
    static void BeforePrint(TObject *, QStringList &aLines, TDQView *)
    {
        for (QString &l : aLines)
            l.replace(QStringLiteral("Head"), QStringLiteral("Top"));
    }
    static void AfterPrint(TObject *aSelf, TDQView *aView)
    {
        static_cast<EventLog *>(aSelf)->Lines << "placed " + aView->Name();
    }
};


} // namespace

using BandEvents = EngineTest;

TEST_F(BandEvents, ReportEventsAroundBandsAndObjects)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandPageHeader>(page, "PH", 0, "Head");
    Band<TDQBandMasterData>(page, "M", 20, "[_DQ_Line]")->SetDataSetName("2");
    Band<TDQBandPageFooter>(page, "PF", 40, "Foot");
    EventLog log;
    log.Veto = QStringLiteral("PF");
    r.FOnBeginBand = Handler(&EventLog::BeginBand, &log);
    r.FOnEndBand = Handler(&EventLog::EndBand, &log);
    r.FOnBeforePrintBand = Handler(&EventLog::BeforePrintBand, &log);
    r.FOnBeforePrint = Handler(&EventLog::BeforePrint, &log);
    r.FOnAfterPrint = Handler(&EventLog::AfterPrint, &log);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    // The footer the handler refused prints nothing and begins no band;
    // the handler's change of a text's lines is what prints.
    EXPECT_EQ(log.Lines.join(u' ').toStdString(), "+PH placed ph -PH +M placed m -M +M placed m -M");
    EXPECT_EQ(DumpTexts(r), QStringLiteral("Top,1,2"));
}

// A data band's calculated text counts the band's rows since it last
// printed: without CalcPriority the row is counted after its texts, with it
// before.
TEST_F(BandEvents, CalcPriorityCountsTheRowBeforeItsTexts)
{
    const struct
    {
        bool CalcPriority;
        const char *Expected;
    } cases[] = {{false, "0,1,1"}, {true, "1,1,1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.CalcPriority);
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        auto *m = AddBand<TDQBandMasterData>(page, "M", 0);
        m->SetDataSetName("3");
        auto *count = Add<TDQCalcMemoView>(page, "count", 1, 0, 30, 5);
        count->CalcOptions()->SetCalcType(dqdcCount);
        count->CalcOptions()->SetAggrBandName("M");
        count->SetHideZeros(false);
        m->SetCalcPriority(c.CalcPriority);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(DumpTexts(r), QString::fromLatin1(c.Expected));
    }
}

// Seven rows under a group header fill the page: the seventh row goes on
// to the next page with the group's footer. A summary too tall for the
// rest of that page then moves alone: the group's keep request ended with
// its footer.
TEST_F(BandEvents, GroupKeptWithItsFooterReleasesTheKeepAfterTheFooter)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    auto *gh = LabelBand<TDQBandGroupHeader>(page, "GH", 0);
    gh->SetGroupCondition(QStringLiteral("1"));
    gh->SetKeepFooter(true);
    LabelBand<TDQBandMasterData>(page, "M", 10)->SetDataSetName("7");
    LabelBand<TDQBandGroupFooter>(page, "GF", 20)->SetGroupHeaderBandName(QStringLiteral("GH"));
    LabelBand<TDQBandReportSummary>(page, "S", 30, 70);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(DumpPlaces(r).toStdString(), "gh@0 m@10 m@20 m@30 m@40 m@50 m@60 | m@0 gf@10 | s@0");
}
