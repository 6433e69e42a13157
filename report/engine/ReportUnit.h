#pragma once
// The edges of the report unit: the script event bridge of page, preview
// and band events, and the unit's start-up and shutdown. Start-up registers
// the script bindings with the process-wide adapter (those built so far, in
// their fixed order, then the report classes), then creates the
// process-wide objects (DoInit). A counter makes repeated start-ups and
// shutdowns harmless.
#include <QStringList>

#include "platform/gui/Types.h"
#include "report/interp/InterpreterEvent.h"

class TCanvas;

class TDQReportPageEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;

    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName);

    // Native handlers; Self is the bridge.
    static void OnBeginPageEvent(TObject *Self, TObject *Sender, int32_t PageNo);
    static void OnEndPageEvent(TObject *Self, TObject *Sender, int32_t PageNo);
    // The script gets the view, the mouse button (an integer), the shift
    // state (a set) and the modified flag; the flag comes back from the
    // fourth argument.
    static void OnPreviewClickEvent(TObject *Self, TObject *Sender, int32_t Button, int32_t Shift, bool &Modified);
    // A click on the view's link: the script gets the view.
    static void OnPreviewClickUrlEvent(TObject *Self, TObject *Sender);
    // The script function receives the incoming count and returns the new.
    static void OnBandBeforePrintRecordEvent(TObject *Self, TObject *Sender, int32_t &Value);
    // The report's own events: a page built by the script, a prepared page
    // about to be drawn (canvas, printable rectangle as the array Left,
    // Top, Right, Bottom, factors),
    // and a click on an object in the preview (the modified flag comes
    // back from the fourth argument).
    static void OnManualBuildEvent(TObject *Self, TObject *Page);
    static void OnBeginPrintPageEvent(TObject *Self, TCanvas *Canvas, const TRect &Rect, double kx, double ky);
    static void OnObjectClickEvent(TObject *Self, TObject *View, int32_t Button, int32_t Shift, bool &Modified);
    // A band beginning (a row's cross columns, a band's print), and a
    // cross column about to print: the width comes back from the second
    // argument.
    static void OnBandEvent(TObject *Self, TObject *Band);
    static void OnPrintColumnEvent(TObject *Self, int32_t ColNo, int32_t &Width);
};

// The script bindings sit above the engine, so start-up reaches them
// through this hook: the program, the tools and the test mains fill it
// (DQRegisterScriptBindings in report/bindings) before the unit starts.
// It registers every bound unit in its fixed order and returns their
// names. Without it start-up registers no bindings.
class TInterpreterAdapter;
using TDQScriptBindingsHook = QStringList (*)(TInterpreterAdapter *Adapter);
void DQSetScriptBindingsHook(TDQScriptBindingsHook Hook);
TDQScriptBindingsHook DQScriptBindingsHook();

// The process-wide application object (null before start-up).
class TDQApplication;
TDQApplication *DQApplication();

// The unit's start-up and shutdown (counted).
void DQInitReportUnit();
void DQDoneReportUnit();
// What start-up did, step by step, in order (diagnostics and tests).
const QStringList &DQReportUnitSteps();
