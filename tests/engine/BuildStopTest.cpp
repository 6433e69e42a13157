// How a build ends when it is stopped, and what one build leaves to the
// next: the user's stop between two bands is a cancelled build (not a
// success), a script's own STOPREPORT ends the report early but finished;
// anchors and names resolved to fields belong to the build that made them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/core/StringTable.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// Stops the report (as the progress window's Cancel does) when the band
// named Name begins for the Nth time.
struct StopAtBand : TObject
{
    TDQReport *Report = nullptr;
    int Left = 0;
    static void Begin(TObject *aSelf, TObject *)
    {
        auto *s = static_cast<StopAtBand *>(aSelf);
        if (--s->Left == 0)
            s->Report->RequestStop();
    }
};

} // namespace

using BuildStop = EngineTest;

// The stop between bands: the build reports false, says it was cancelled
// (no error box), and keeps the pages made so far.
TEST_F(BuildStop, UserStopBetweenBandsIsACancelledBuild)
{
    OnePageReport w;
    Band<TDQBandMasterData>(w.Page, "M", 0, "[_DQ_Line]")->SetDataSetName("30");
    StopAtBand stop;
    stop.Report = &w.Report;
    stop.Left = 12;
    w.Report.FOnBeginBand = Handler(&StopAtBand::Begin, &stop);
    EXPECT_FALSE(w.Report.PrepareReport());
    EXPECT_TRUE(w.Report.Build().FCancelled);
    EXPECT_FALSE(w.Report.ErrorFlag);
    EXPECT_EQ(w.Report.ErrorMsg, DQLoadStr(47214));
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.join(u'\n').toStdString();
    EXPECT_GE(w.Report.EndPages()->Count(), 1);
    EXPECT_FALSE(DumpTexts(w.Report).contains(QStringLiteral("30")));

    // The next build starts afresh and finishes.
    w.Report.FOnBeginBand = nullptr;
    EXPECT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_FALSE(w.Report.Build().FCancelled);
}

// The report's own stop (a script's STOPREPORT sets only the stop flag)
// ends the rows early, and the report it made is the finished report.
struct ReportStopsItself : TObject
{
    TDQReport *Report = nullptr;
    int Left = 0;
    static void Begin(TObject *aSelf, TObject *)
    {
        auto *s = static_cast<ReportStopsItself *>(aSelf);
        if (--s->Left == 0)
            s->Report->FTerminated = true;
    }
};

TEST_F(BuildStop, StopReportFromTheReportIsNoCancel)
{
    OnePageReport w;
    Band<TDQBandMasterData>(w.Page, "M", 0, "[_DQ_Line]")->SetDataSetName("30");
    ReportStopsItself stop;
    stop.Report = &w.Report;
    stop.Left = 3;
    w.Report.FOnBeginBand = Handler(&ReportStopsItself::Begin, &stop);
    EXPECT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_FALSE(w.Report.Build().FCancelled);
}

// Anchors are the build's own: one left from before a build is gone after.
TEST_F(BuildStop, AnchorsOfAnEarlierBuildAreGone)
{
    OnePageReport w;
    Band<TDQBandMasterData>(w.Page, "M", 0, "x")->SetDataSetName("1");
    w.Report.AddAnchor(QStringLiteral("Old"));
    ASSERT_EQ(w.Report.GetAnchorPage(QStringLiteral("Old")), 1);
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Report.GetAnchorPage(QStringLiteral("Old")), -1);
}

// A name the dictionary resolved to a data set's field in one build is
// looked up afresh in the next: the report's data set was replaced in
// between (a query run again into a new data set), and the name reads the
// new one, not the field of the data set it was remembered with.
TEST_F(BuildStop, FieldNamesAreResolvedAfreshInEachBuild)
{
    OnePageReport w;
    TableDataset first(nullptr, QStringLiteral("Rows"), {QStringLiteral("Amt")}, {{Variant(10)}});
    TableDataset second(nullptr, QStringLiteral("Rows"), {QStringLiteral("Other"), QStringLiteral("Amt")},
                        {{Variant(1), Variant(20)}});
    // The master band runs over the report's data set.
    Band<TDQBandMasterData>(w.Page, "M", 0, "[Amt]");
    w.Report.FDataset = &first;
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(w.Report).toStdString(), "10");
    w.Report.FDataset = &second;
    // What the dictionary remembered of the first: the name read the first
    // data set's field.
    w.Report.Dictionary()->AddCacheItem(QStringLiteral("Amt"), &first, QStringLiteral("Amt"));
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(w.Report).toStdString(), "20");
    w.Report.FDataset = nullptr;
}

namespace {

// Five million records, none of which the band's print condition lets
// through; reading the 1000th posts the user's stop to the event queue.
class ManyRows : public TDQUserDataset
{
public:
    explicit ManyRows(TDQReport *aReport) : TDQUserDataset(nullptr), Report(aReport)
    {
        SetName(QStringLiteral("ManyRows"));
        SetAliasName(QStringLiteral("ManyRows"));
        SetRangeEnd(dqreCount);
        SetRangeEndCount(5000000);
    }
    void Next() override
    {
        TDQUserDataset::Next();
        if (RecordNo() == 1000)
            QMetaObject::invokeMethod(qApp, [r = Report] { r->RequestStop(); }, Qt::QueuedConnection);
    }
    TDQReport *Report;
};

} // namespace

// Records that make no page still let the windows' events through, so the
// stop reaches the build while it reads them.
TEST_F(BuildStop, StopReachesRecordsThatMakeNoPage)
{
    OnePageReport w;
    ManyRows rows(&w.Report);
    auto *m = Band<TDQBandMasterData>(w.Page, "M", 0, "[_DQ_Line]");
    m->SetDataSetName("ManyRows");
    m->FGroupCondition = QStringLiteral("0");
    EXPECT_FALSE(w.Report.PrepareReport());
    EXPECT_TRUE(w.Report.Build().FCancelled);
    EXPECT_LT(rows.RecordNo(), rows.RangeEndCount());
    QCoreApplication::removePostedEvents(qApp);
}
