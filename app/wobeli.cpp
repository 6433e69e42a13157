// Program entry of the waybill printer.
#include <QApplication>
#include <cstdio>

#include "platform/core/Resources.h"
#include "report/classes/ReportClasses.h"

int main(int argc, char **argv)
{
    DQInitFontConfig();
    QApplication app(argc, argv);
    DQRegisterReportClasses();
    // The forms come with the application layer; until then the entry point
    // only proves that the platform starts with its resources.
    std::printf("wobeli: resources at %s\n", qPrintable(DQResourceDir()));
    return 0;
}
