// Shared main of the test executables: one Qt application on the offscreen
// platform with the project's font table, then GoogleTest. It is built in
// three kinds (DQ_TEST_APP: 0 QCoreApplication, 1 QGuiApplication, 2
// QApplication) so that the areas below the user interface are tested
// without QtWidgets; with DQ_TEST_REPORT_CLASSES it also registers the
// report classes from their one list and fills the script bindings' start-up
// hook, as the program's start-up does.
//
// The machine stays out of the results: every test process gets a private
// home and configuration folder, a fixed time zone and locale, and a print
// system with no printers (the address of a scheduler that does not exist).
// Tests that print install the fake backend or start their own scheduler.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#if DQ_TEST_APP == 2
#include <QApplication>
using TTestApplication = QApplication;
#elif DQ_TEST_APP == 1
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

#include "platform/core/Resources.h"
#ifdef DQ_TEST_REPORT_CLASSES
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#endif

namespace {

void IsolateFromTheMachine(const QString &Home)
{
    // Caches only speed things up; keep the user's so fonts are not scanned again.
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !qEnvironmentVariableIsEmpty("HOME"))
        qputenv("XDG_CACHE_HOME", qgetenv("HOME") + "/.cache");
    const QByteArray home = QFile::encodeName(Home);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("CUPS_SERVER", home + "/no-print-scheduler");
    qputenv("TZ", "UTC");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (home.isValid())
        IsolateFromTheMachine(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DQInitFontConfig();
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
#ifdef DQ_TEST_REPORT_CLASSES
    DQRegisterReportClasses();
    DQRegisterScriptBindings();
#endif
    return RUN_ALL_TESTS();
}
