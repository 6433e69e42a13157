// A build that nothing shows (no preview, progress window or progress
// handler) still lets the pending events run while it makes its pages, now
// and then rather than after every page: a stop requested from a timer
// ends it.
#include <gtest/gtest.h>

#include <QTimer>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using HeadlessBuild = EngineTest;

TEST_F(HeadlessBuild, AStopFromATimerEndsABuildWithoutWindows)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FShowProgress = false;
    TDQReportPage *page = templateparts::AddPage(r);
    // Six rows a page: a million rows would make about 167,000 pages.
    templateparts::Band<TDQBandMasterData>(page, "M", 20, "[_DQ_Line]")->SetDataSetName("1000000");
    // The stop comes from a timer once the build has made a page: the
    // build lets the events run before its first page too, and on a busy
    // machine that may already be a while after it began.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&r, &stopper] {
        if (r.EndPages()->Count() > 0) {
            stopper.stop();
            r.RequestStop();
        }
    });
    stopper.start(0);
    r.PrepareReport();
    stopper.stop();
    EXPECT_TRUE(r.FTerminated);
    EXPECT_GT(r.EndPages()->Count(), 0);
    EXPECT_LT(r.EndPages()->Count(), 100000);
}
