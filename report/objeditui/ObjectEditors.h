#pragma once
// The entry the designer calls to edit an object (a double click, Enter or
// a menu command): the editor dialog of the object's class, and the
// registration of the report-specific property editors with every object
// inspector window.
#include "platform/widgets/UiServices.h"
#include "report/engine/WindowHost.h"

class IDQPropEditorDialogs;
class QWidget;
class TDQView;

// Opens the editor of the view's class: the band editor for master-data
// and cross master-data bands, the group editor for group headers, the
// aggregate editor for calculated texts, the text editor for other text
// objects, the picture editor for pictures; mrNone when the object has
// none. Host is the dialogs' parent window (may be null).
TModalResult DQEditObject(TDQView *View, QWidget *Host = nullptr);

// Which editor DQEditObject opens ("band", "group", "calc", "memo",
// "picture"), empty for none.
const char *DQEditorKindOf(TDQView *View);

// The dialogs the designer's commands open directly.
TModalResult DQEditDisplayFormat(TDQView *View, QWidget *Host = nullptr);
TModalResult DQEditHighlight(TDQView *View, QWidget *Host = nullptr);

// The registration of the report-specific property editors (and the event
// editor of the events tab) in every inspector window, for the window host.
TDQInspectorRegistration DQObjectEditorsRegistration();

// The dialogs of the inspector's standard editors (colour, font, string
// list), for the window host.
IDQPropEditorDialogs *DQObjectEditorPropDialogs();
