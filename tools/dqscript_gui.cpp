// The script tool's module of the units that need the GUI library
// (Graphics, Forms, Dialogs, the report objects) and of the report library
// under them. The tool starts without it, so that a script that never
// names any of them loads neither this code nor the GUI library, and loads
// it when a script first does (or for the census). The module holds none of
// the code the tool has linked (the interpreter, the other units, the
// platform core): it uses the tool's.
#include <QGuiApplication>

#include "platform/core/GuiOnDemand.h"
#include "report/bindings/Units.h"

namespace {

int *AppArgc = nullptr;
char **AppArgv = nullptr;

// The GUI application, made on first need; it lives until the process ends.
void MakeGuiApplication() { new QGuiApplication(*AppArgc, AppArgv); }

} // namespace

// The units of this module and the calls into the report library; the
// GUI application is made from Argc and Argv (which must outlive it) when
// something first needs it.
extern "C" __attribute__((visibility("default"))) const DQBind::TGuiPart *DQScriptGuiPart(int *Argc, char **Argv)
{
    AppArgc = Argc;
    AppArgv = Argv;
    DQSetGuiApplicationMaker(&MakeGuiApplication);
    return &DQBind::LinkedGuiPart();
}
