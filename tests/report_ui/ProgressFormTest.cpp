// The progress window: its lines, its bar and its Cancel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "report/ui/ProgressForm.h"
#include "tests/support/FakeReport.h"

namespace {

TEST(ProgressForm, LooksAsSpecifiedWithItsChineseCancel)
{
    TDQProgressForm form;
    EXPECT_EQ(form.size(), QSize(278, 113));
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(form.btnCancel->geometry(), QRect(100, 84, 75, 25));
    // Flags and alignment hold several bits at once, so a single one is masked out instead of
    // comparing the whole value.
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.Label1->alignment() & Qt::AlignHCenter);
}

TEST(ProgressForm, InitBindsEmptiesTheSecondLineAndSwitchesTheBar)
{
    TFakeReport first, second;
    TDQProgressForm form;
    // The form is shown first because a child widget reports isVisible only while its window is
    // visible; the bar checks below depend on it.
    form.show();
    form.Label2->setText(QStringLiteral("old"));
    // The same form is bound three times: the bar must come on for a report already bound, and go
    // off again with the next one.
    const struct
    {
        TDQCustomReport *Report;
        bool Bar;
    } steps[] = {{&first, false}, {&first, true}, {&second, false}};
    for (const auto &s : steps) {
        form.Init(s.Report, s.Bar);
        EXPECT_EQ(form.Report(), s.Report);
        EXPECT_TRUE(form.Label2->text().isEmpty());
        EXPECT_EQ(form.ProgressBar1->isVisible(), s.Bar);
    }
    // Cancel stops the report bound last, not the one before.
    form.btnCancel->click();
    EXPECT_TRUE(second.FTerminated);
    EXPECT_FALSE(first.FTerminated);
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressForm, EscapeIsCancel)
{
    TFakeReport report;
    TDQProgressForm form;
    form.Init(&report, false);
    form.show();
    // The key goes to the form itself, not to the button, so the form has to handle Escape on its
    // own.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(report.FTerminated);
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressForm, CancelWithoutReportOnlyCloses)
{
    // Init is never called, so no report is bound, and Cancel has to cope with that.
    TDQProgressForm form;
    form.show();
    form.btnCancel->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressWindow, ProgressIsClampedToItsRange)
{
    TDQProgressWindow window;
    // A negative maximum counts as 0 and the position is then held between 0 and the maximum: 12
    // of 10 shows 10, and 5 of -4 shows 0 of 0. QProgressBar ignores a value outside its range, so
    // without the clamp the second row would still show 3.
    const struct
    {
        int Position, Maximum, Shown, ShownMax;
    } cases[] = {{3, 10, 3, 10}, {12, 10, 10, 10}, {-1, 10, 0, 10}, {5, -4, 0, 0}};
    for (const auto &c : cases) {
        window.SetProgress(c.Position, c.Maximum);
        EXPECT_EQ(window.Form()->ProgressBar1->value(), c.Shown);
        EXPECT_EQ(window.Form()->ProgressBar1->maximum(), c.ShownMax);
    }
}

} // namespace
