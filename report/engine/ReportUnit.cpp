/*
 * Carries the engine's page, band and click events into script functions, and runs the counted
 * start-up and shutdown of the report engine. Start-up registers native handlers with the global
 * interpreter adapter, then builds the process-wide objects. When an event fires, the handler gets
 * the bridge as Self, packs its arguments into variants and calls the script function through it.
 * Where the event has a reference parameter, the handler copies the new value back from the
 * argument block or the function result. The binding hook must be set before the first start-up,
 * which is when it is read.
 */
#include "report/engine/ReportUnit.h"

#include <QDir>

#include "platform/core/GuiOnDemand.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/ScriptValues.h"
#include "report/model/AddIns.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ResourceManager.h"

namespace {

// Start-ups not yet matched by a shutdown; work is done only on the steps from 0 to 1 and from 1
// to 0.
int InitCount = 0;
TDQScriptBindingsHook BindingsHook = nullptr;
// Holds the binding unit names followed by "DoInit"; the last shutdown empties it.
QStringList Steps;
// Owned here, while DQApplication gives out the bare pointer, so that pointer must not be kept
// past the last shutdown.
std::unique_ptr<TDQApplication> Application;

// The cast is unchecked: Self must be an object made by TDQReportPageEvent::Create, which is why
// each registration pairs a handler with that factory.
TDQReportPageEvent *Bridge(TObject *Self) { return static_cast<TDQReportPageEvent *>(Self); }

void DoInit()
{
    Application = std::make_unique<TDQApplication>();
    DQVariables();
    // The slash is added because absolutePath leaves it off: "/opt/app" becomes "/opt/app/", ready
    // for a file name to follow.
    DQExtendFormPath = QDir(DQApplicationDirPath()).absolutePath() + u'/';
    DQLocalizedPropertyNames = false;
    DQUnits = dqutScreenPixels;
    // Has to come before DQLocalizeGlobals, which rebuilds only the libraries already registered.
    DQRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
    DQLocalizeGlobals();
    Steps << QStringLiteral("DoInit");
}

void DoExit()
{
    Application.reset();
    DQVariables()->Clear();
}

} // namespace

TInterpreterEvent *TDQReportPageEvent::Create(TInterpreterExpression *AOwner, TObject *AInstance,
                                              const QString &AUnitName, const QString &AFunctionName,
                                              const QString &APropName)
{
    return new TDQReportPageEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
}

// The sender is dropped, so the script function takes the page number as its only argument.
void TDQReportPageEvent::OnBeginPageEvent(TObject *Self, TObject *, int32_t PageNo)
{
    Bridge(Self)->CallFunction(nullptr, {Variant(PageNo)});
}

void TDQReportPageEvent::OnEndPageEvent(TObject *Self, TObject *, int32_t PageNo)
{
    Bridge(Self)->CallFunction(nullptr, {Variant(PageNo)});
}

void TDQReportPageEvent::OnPreviewClickEvent(TObject *Self, TObject *Sender, int32_t Button, int32_t Shift,
                                             bool &Modified)
{
    TDQReportPageEvent *b = Bridge(Self);
    b->CallFunction(nullptr, {O2V(Sender), Variant(Button), S2V(Shift), Variant(Modified)});
    // The script's changes to its parameters are read from the argument block after the call.
    // Modified is the fourth argument, index 3; with a shorter block it keeps the value it came in
    // with.
    TInterpreterArgs *args = b->GetArgs();
    if (args->Count > 3)
        Modified = args->Values[3].AsBoolean();
}

void TDQReportPageEvent::OnPreviewClickUrlEvent(TObject *Self, TObject *Sender)
{
    Bridge(Self)->CallFunction(nullptr, {O2V(Sender)});
}

void TDQReportPageEvent::OnBandBeforePrintRecordEvent(TObject *Self, TObject *, int32_t &Value)
{
    // The handler sees the count it is asked about, not whatever an
    // earlier call left in the bridge's argument block.
    const Variant result = Bridge(Self)->CallFunction(nullptr, {Variant(Value)});
    // A handler that returns nothing leaves the count as it was.
    if (!result.IsNull() && !result.IsEmpty())
        Value = result.AsInteger();
}

void TDQReportPageEvent::OnManualBuildEvent(TObject *Self, TObject *Page)
{
    Bridge(Self)->CallFunction(nullptr, {O2V(Page)});
}

void TDQReportPageEvent::OnBeginPrintPageEvent(TObject *Self, TCanvas *Canvas, const TRect &Rect, double kx, double ky)
{
    // Scripts take no record arguments: the rectangle comes as an array
    // of Left, Top, Right and Bottom.
    const Variant rect = VarArrayOf({Variant(Rect.Left), Variant(Rect.Top), Variant(Rect.Right), Variant(Rect.Bottom)});
    // Nothing is read back here, so a script that changes the array or the factors does not affect
    // the caller.
    Bridge(Self)->CallFunction(nullptr, {O2V(Canvas), rect, Variant(kx), Variant(ky)});
}

void TDQReportPageEvent::OnObjectClickEvent(TObject *Self, TObject *View, int32_t Button, int32_t Shift,
                                            bool &Modified)
{
    TDQReportPageEvent *b = Bridge(Self);
    // The shift state as a set, as the objects' own click events pass it.
    b->CallFunction(nullptr, {O2V(View), Variant(Button), S2V(Shift), Variant(Modified)});
    TInterpreterArgs *args = b->GetArgs();
    if (args->Count > 3)
        Modified = args->Values[3].AsBoolean();
}

void TDQReportPageEvent::OnBandEvent(TObject *Self, TObject *Band) { Bridge(Self)->CallFunction(nullptr, {O2V(Band)}); }

void TDQReportPageEvent::OnPrintColumnEvent(TObject *Self, int32_t ColNo, int32_t &Width)
{
    TDQReportPageEvent *b = Bridge(Self);
    b->CallFunction(nullptr, {Variant(ColNo), Variant(Width)});
    // Only the width at index 1 comes back; a changed column number at index 0 is ignored.
    TInterpreterArgs *args = b->GetArgs();
    if (args->Count > 1)
        Width = args->Values[1].AsInteger();
}

void DQSetScriptBindingsHook(TDQScriptBindingsHook Hook) { BindingsHook = Hook; }

TDQScriptBindingsHook DQScriptBindingsHook() { return BindingsHook; }

void DQInitReportUnit()
{
    // The first call sees 0 and goes on; a second only raises the count to 2, and then two
    // shutdowns are needed before anything is released.
    if (InitCount++ > 0)
        return;
    TInterpreterAdapter *adapter = GlobalInterpreterAdapter();
    // The binding units in their fixed order, the report's own last; once
    // a process, as nothing is ever unregistered (a start-up after a
    // shutdown finds them there).
    static QStringList registered;
    // The names are kept in a static so that a later start-up can list them in Steps again without
    // calling the hook twice.
    if (BindingsHook && registered.isEmpty())
        registered = BindingsHook(adapter);
    // The bridges of the report's own events, which only the engine calls.
    static bool reportEvents = false;
    // A flag of its own, since these bridges are registered even when no hook is set and the list
    // of units stays empty.
    if (!reportEvents) {
        reportEvents = true;
        const QString unit = QStringLiteral("DQ_Class");
        // The handlers differ in signature and are stored as a plain function pointer. The event
        // type name is what tells the signature, so name and handler must match: calling through a
        // wrong type is undefined.
        adapter->AddHandler(unit, QStringLiteral("TDQManualBuildEvent"), TDQReportPageEvent::Create,
                            reinterpret_cast<void (*)()>(&TDQReportPageEvent::OnManualBuildEvent));
        adapter->AddHandler(unit, QStringLiteral("TDQBeginPrintPageEvent"), TDQReportPageEvent::Create,
                            reinterpret_cast<void (*)()>(&TDQReportPageEvent::OnBeginPrintPageEvent));
        adapter->AddHandler(unit, QStringLiteral("TDQObjectClickEvent"), TDQReportPageEvent::Create,
                            reinterpret_cast<void (*)()>(&TDQReportPageEvent::OnObjectClickEvent));
        adapter->AddHandler(unit, QStringLiteral("TDQBandEvent"), TDQReportPageEvent::Create,
                            reinterpret_cast<void (*)()>(&TDQReportPageEvent::OnBandEvent));
        adapter->AddHandler(unit, QStringLiteral("TDQPrintColumnEvent"), TDQReportPageEvent::Create,
                            reinterpret_cast<void (*)()>(&TDQReportPageEvent::OnPrintColumnEvent));
    }
    Steps << registered;
    DoInit();
}

void DQDoneReportUnit()
{
    // A shutdown without a start-up returns at once, so the count never goes below 0.
    if (InitCount == 0 || --InitCount > 0)
        return;
    DoExit();
    Steps.clear();
}

const QStringList &DQReportUnitSteps() { return Steps; }

TDQApplication *DQApplication() { return Application.get(); }
