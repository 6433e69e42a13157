/*
 * Passes message boxes to the window host's UI, if any, and pumps Qt events.
 */
#include "report/engine/EngineUi.h"

#include "report/engine/WindowHost.h"

#include <QCoreApplication>

IDQEngineUi *DQEngineUi() { return DQWindowHost().EngineUi; }

void DQShowMessage(const QString &Text, const QString &Caption, TDQMessageIcon Icon)
{
    if (IDQEngineUi *ui = DQEngineUi())
        ui->MessageBox(Text, Caption, Icon);
}

// Event handlers run before this returns, so callers may be re-entered.
void DQRunPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
