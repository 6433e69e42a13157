// Shared main of the test executables: one Qt application on the offscreen
// platform with the project's font table, then GoogleTest. It is built in
// three kinds (DQ_TEST_APP: 0 QCoreApplication, 1 QGuiApplication, 2
// QApplication) so that the areas below the user interface are tested
// without QtWidgets; with DQ_TEST_REPORT_CLASSES it also registers the
// report classes from their one list, as the program's start-up does.
#include <gtest/gtest.h>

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
#include "report/classes/ReportClasses.h"
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DQInitFontConfig();
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
#ifdef DQ_TEST_REPORT_CLASSES
    DQRegisterReportClasses();
#endif
    return RUN_ALL_TESTS();
}
