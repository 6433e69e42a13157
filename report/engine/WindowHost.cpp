#include "report/engine/WindowHost.h"

#include "platform/print/PrintBackend.h"

namespace {

TDQWindowHost &Installed()
{
    static TDQWindowHost host;
    return host;
}

} // namespace

const TDQWindowHost &DQWindowHost() { return Installed(); }

TDQWindowHost DQWindowHostWith(const std::function<void(TDQWindowHost &)> &Change)
{
    TDQWindowHost host = DQWindowHost();
    Change(host);
    return host;
}

TDQWindowHost DQInstallWindowHost(TDQWindowHost Host)
{
    TDQWindowHost &installed = Installed();
    TDQWindowHost old = installed;
    // These two live with their own layers: the previous host gets the
    // ones in use. A host installed with the print system it had (a copy of
    // the installed one with another service changed) leaves the print
    // layer's backend alone, the CUPS one it made on first use included.
    if (Host.PrintSystem != installed.PrintSystem)
        old.PrintSystem = DQSetPrintBackend(Host.PrintSystem);
    old.PrinterProperties = DQSetPrinterPropertiesHook(Host.PrinterProperties);
    installed = std::move(Host);
    return old;
}
