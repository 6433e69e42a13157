#pragma once
// The event editor's rules: which procedure names are taken, the name
// proposed for an empty event, the procedure heading, and the order of the
// script operations asked of the designer when a name is typed or chosen.
#include <QString>

class TDQReportDesigner;
struct TTypeInfo;

// A Pascal identifier: a letter or "_" first, then letters, digits or "_"
// (ASCII only, as the script compiler reads them).
bool DQIsPascalIdentifier(const QString &Name);

// "Object_Event" for an event without a procedure.
QString DQEventProcProposal(const QString &ObjectName, const QString &EventName);

// The procedure heading of the event type with the name put before its
// first "(" ("procedure Memo1_OnBeforePrint(Sender: TObject);").
QString DQEventProcHeader(const TTypeInfo *EventType, const QString &Name);

// What the caller does after DQEventChangeProc.
struct TDQEventChange
{
    bool Bind = false;           // bind every entry to the new name ("" removes)
    bool RenameBindings = false; // and rename the old name in every other binding
};

// A new procedure name for an event currently bound to Old:
// - the same name (ignoring case): the designer shows it, nothing else;
// - an empty name: the binding goes, the script keeps its procedure;
// - a name that is no identifier: EDQObjEditor, nothing changes;
// - an existing procedure: shown and bound;
// - otherwise, with an old name, the script's procedure is renamed, and
//   only when the script then has the new one are the bindings renamed;
//   when it has not, or without an old name, the procedure is defined with
//   the event's heading; a procedure that can be neither found, renamed nor
//   defined raises EDQObjEditor and nothing is bound.
// Without a designer there is no script to ask: a valid name is bound.
TDQEventChange DQEventChangeProc(TDQReportDesigner *Designer, const QString &Old, const QString &New,
                                 const TTypeInfo *EventType);
