#pragma once
// Every service a layer below the windows asks of them, in one structure:
// the program installs the real windows once at start-up
// (DQProgramWindowHost in report/designerui), tests install one fake of it
// (tests/support/FakeWindowHost.h), headless tools install none. Each layer
// keeps reading its own service through its own accessor (DQEngineUi,
// DQFunctionDialogs, DQForms::DQFormsUi, DQPropEditorDialogs,
// DQInspectorLinkFactory, DQDesignerClass ...), which answers the field of
// the installed host. Services of the layers above the engine are held
// through forward-declared interfaces, so this header names no window.
#include <functional>
#include <memory>
#include <utility>

#include "report/output/DQPrinter.h"

class IDQEngineUi;
class IDQFunctionDialogs;
class IDQPropEditorDialogs;
class IDQInspectorLink;
class TDQInspectorCore;
class TDQReportDesigner;
class PrintBackend;
namespace DQForms {
class IDQFormsUi;
}

// The designer class reference: makes a new designer; empty when no
// designer is linked.
using TDQDesignerClass = std::function<std::unique_ptr<TDQReportDesigner>()>;
// Makes the inspector for a designer window (the argument is the window's
// native parent, opaque to the core); empty or returning null: none.
using TDQInspectorLinkFactory = std::function<std::unique_ptr<IDQInspectorLink>(void *parentWindow)>;
// Editor registrations every inspector window makes when it is created
// (the report's own editors).
using TDQInspectorRegistration = std::function<void(TDQInspectorCore &)>;

struct TDQWindowHost
{
    // The engine's message boxes, print, progress, filter and preview windows.
    IDQEngineUi *EngineUi = nullptr;
    // The dialogs of the report functions INPUT, MESSAGEBOX and SHOWMESSAGE.
    IDQFunctionDialogs *FunctionDialogs = nullptr;
    // The window layer of the scripts' forms and dialogs.
    DQForms::IDQFormsUi *FormsUi = nullptr;
    // The colour, font and lines dialogs of the property editors.
    IDQPropEditorDialogs *PropEditorDialogs = nullptr;
    // The report's own editors in every inspector window.
    TDQInspectorRegistration InspectorRegistration{};
    // The inspector beside a designer window.
    TDQInspectorLinkFactory InspectorLink{};
    // The designer the engine opens for Design and the preview's edit.
    TDQDesignerClass DesignerClass{};
    // The printer's own settings dialog.
    TDQPrinterPropertiesHook PrinterProperties{};
    // The print system the printer objects use; null: CUPS.
    std::shared_ptr<PrintBackend> PrintSystem{};
};

// Installs Host in place of the whole installed one (a service left empty
// is then none) and returns the one it replaced. The print system and the
// printer's settings dialog are handed to their own layers below the engine
// (DQSetPrintBackend, DQSetPrinterPropertiesHook), which answer for them;
// the returned host holds the ones those layers had in use. The print
// system the installed host already has is not handed again: the print
// layer keeps the backend it uses.
TDQWindowHost DQInstallWindowHost(TDQWindowHost Host);
// The installed host (every field empty when none was installed).
const TDQWindowHost &DQWindowHost();
// A copy of the installed host with Change made to it: the host with one
// service swapped or a layer's services added (DQWindowHostWith(DQAddReportUi)).
TDQWindowHost DQWindowHostWith(const std::function<void(TDQWindowHost &)> &Change);

// Installs Host for the life of the object and puts back the one it
// replaced: a window that answers one service in its own way while it runs
// (TDQWindowHostScope scope(DQWindowHostWith(...))).
class TDQWindowHostScope
{
public:
    explicit TDQWindowHostScope(TDQWindowHost Host) : FOld(DQInstallWindowHost(std::move(Host))) {}
    ~TDQWindowHostScope() { DQInstallWindowHost(std::move(FOld)); }
    TDQWindowHostScope(const TDQWindowHostScope &) = delete;
    TDQWindowHostScope &operator=(const TDQWindowHostScope &) = delete;

private:
    TDQWindowHost FOld;
};

