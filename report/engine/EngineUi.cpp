#include "report/engine/EngineUi.h"

#include <QCoreApplication>

namespace {
IDQEngineUi *Installed = nullptr;
}

IDQEngineUi *DQEngineUi() { return Installed; }
void DQSetEngineUi(IDQEngineUi *Ui) { Installed = Ui; }

void DQShowMessage(const QString &Text, const QString &Caption, TDQMessageIcon Icon)
{
    if (Installed)
        Installed->MessageBox(Text, Caption, Icon);
}

void DQRunPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
