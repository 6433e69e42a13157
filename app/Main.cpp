// Program entry of the waybill printer. It reads no arguments: every file
// is named relative to the working folder.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QDir>
#include <cstdio>

#include "app/AppForms.h"
#include "app/LoginWindow.h"
#include "app/WaybillPrint.h"
#include "platform/core/Resources.h"
#include "platform/widgets/QtTexts.h"
#include "report/bindings/Units.h"
#include "platform/db/DBConnection.h"
#include "report/classes/ReportClasses.h"
#include "report/model/LibrarySettings.h"
#include "report/designer/DesignerComponent.h"
#include "report/designerui/DesignerUi.h"

namespace {

// The report library's windows, the designer and the script units: what the
// session forms and the print action need, not the login form.
void StartReportLibrary()
{
    DQRegisterDesigner();
    // The report unit's start-up: the script bindings, the application
    // object and the function library.
    DQStartReportScripts();
}

// Watches the login form for its first paint, then starts the report
// library and makes the session forms, before a password can be typed.
// With DQ_STARTUP_PROBE=1 in the environment the program ends there instead:
// the start-up benchmark times the way to a painted login form.
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(QWidget *window) : FWindow(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FWindow && event->type() == QEvent::Paint) {
            FWindow->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                if (qEnvironmentVariable("DQ_STARTUP_PROBE") == QLatin1String("1")) {
                    QCoreApplication::exit(0);
                } else {
                    StartReportLibrary();
                    DQCreateSessionForms();
                }
            });
        }
        return false;
    }

private:
    QWidget *FWindow;
};

} // namespace

int main(int argc, char **argv)
{
    DQInitFontConfig();
    QApplication app(argc, argv);
    // Closing the login or the print window ends the program, not the last
    // window closed (the others only hide).
    app.setQuitOnLastWindowClosed(false);
    if (!DQInstallChineseQtTexts())
        std::fprintf(stderr, "wobeli: Qt's Chinese texts are not installed; standard dialogs stay English\n");
    DQRegisterReportClasses();
    DQInstallWindowHost(DQProgramWindowHost());
    // The rows a query reads (a hostile Tavrix.db's too) count against the
    // report library's memory budget.
    DQSetDatabaseMemoryBudget(DQScriptMemoryBudget());

    const QString folder = QDir::currentPath();
    QString error;
    if (!InstallWaybillTemplate(folder, &error))
        std::fprintf(stderr, "wobeli: %s\n", qPrintable(error));

    // The login form shows first; the report library starts and the other
    // forms are made once it has painted, before a password can be typed
    // into it.
    DQCreateLoginForm(folder);
    auto *firstPaint = new TFirstPaint(AppForms().login);
    AppForms().login->show();
    const int rc = app.exec();
    delete firstPaint;
    DQFreeAppForms();
    return rc;
}
