#include "report/engine/WindowHost.h"

#include "platform/print/PrintBackend.h"

TDQWindowHost &DQWindowHostForChange()
{
    static TDQWindowHost host;
    return host;
}

const TDQWindowHost &DQWindowHost() { return DQWindowHostForChange(); }

TDQWindowHost DQInstallWindowHost(TDQWindowHost Host)
{
    TDQWindowHost &installed = DQWindowHostForChange();
    DQSetPrintBackend(Host.PrintSystem);
    DQSetPrinterPropertiesHook(Host.PrinterProperties);
    std::swap(installed, Host);
    return Host;
}
