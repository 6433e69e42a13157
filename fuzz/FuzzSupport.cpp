/*
 * Prepares Qt once per process and turns a broken expectation into a message on standard error and
 * an abort, so that a failing input ends the run.
 */
#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Resources.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"

void DQFuzzStart()
{
    static QGuiApplication *app = [] {
        // Must come before the application is constructed, which reads it; a platform already set
        // in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        DQInitFontConfig();
        // QGuiApplication refers to argc and argv for its whole life, so they are static too.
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

void DQFuzzCheck(bool Holds, const char *What)
{
    if (Holds)
        return;
    std::fprintf(stderr, "broken: %s\n", What);
    std::fflush(stderr);
    std::abort();
}

void DQFuzzCheckTemplateReloads(TDQReport &Report, const char *What)
{
    TMemoryStream saved;
    Report.SaveToStream(&saved);
    saved.SetPosition(0);
    TDQReport again;
    // Stays false when loading throws an Exception, which DQFuzzSurvive swallows, so a refused
    // reload still fails the check below.
    bool reread = false;
    DQFuzzSurvive([&] {
        again.LoadFromStream(&saved);
        // A saved template loads without skipping any of its objects.
        reread = !again.ErrorFlag && again.LoadWarnings().isEmpty();
    });
    DQFuzzCheck(reread && again.Pages()->Count() == Report.Pages()->Count(), What);
}
