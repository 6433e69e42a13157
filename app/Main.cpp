// Program entry of the waybill printer. It reads no arguments: every file
// is named relative to the working folder.
#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <cstdio>

#include "app/AppForms.h"
#include "app/LoginWindow.h"
#include "app/WaybillPrint.h"
#include "platform/core/Resources.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/designerui/DesignerUi.h"
#include "report/ui/ReportUi.h"

int main(int argc, char **argv)
{
    DQInitFontConfig();
    QApplication app(argc, argv);
    // Closing the login or the print window ends the program, not the last
    // window closed (the others only hide).
    app.setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    if (LoadChineseQtTexts(qtTexts))
        app.installTranslator(&qtTexts);
    else
        std::fprintf(stderr, "wobeli: Qt's Chinese texts are not installed; standard dialogs stay English\n");
    DQRegisterReportClasses();
    DQRegisterReportUi();
    DQRegisterDesignerUi();
    // The report unit's start-up: the script bindings, the application
    // object and the function library.
    DQStartReportScripts();

    const QString folder = QDir::currentPath();
    QString error;
    if (!InstallWaybillTemplate(folder, &error))
        std::fprintf(stderr, "wobeli: %s\n", qPrintable(error));

    DQCreateAppForms(folder);
    AppForms().login->show();
    const int rc = app.exec();
    DQFreeAppForms();
    return rc;
}
