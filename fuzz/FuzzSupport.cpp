#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Resources.h"
#include "report/classes/ReportClasses.h"

void DQFuzzStart()
{
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        DQInitFontConfig();
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        auto *a = new QGuiApplication(argc, argv);
        DQRegisterReportClasses();
        return a;
    }();
    (void)app;
}

void DQFuzzForeign(const char *What)
{
    std::fprintf(stderr, "foreign exception: %s\n", What);
    std::fflush(stderr);
    std::abort();
}
