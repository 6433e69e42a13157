#pragma once
// dqtool designer: the report designer opened on a template, offscreen.
#include <QPixmap>
#include <QPoint>
#include <QStringList>

// designer FILE [--tab N|script] [--zoom P] [--select A,B] [--play EVENTS]
// [--save OUT.dqf] [--grab OUT.png]: opens the designer window on a
// template, shows tab N (or the script tab), zooms, selects objects by
// name, replays the events of a file as real mouse and key events, saves
// the report and grabs the window (with a dialog page's host window) to a
// PNG; the window's title is printed. Without --grab and --save the window
// stays open for a person.
// "ERROR: <message>" and 1 when the file cannot be loaded, an event line is
// not understood or a file cannot be written; 2 for bad arguments.
int DQToolDesigner(const QStringList &Args);

// An event (or one line of an event file) as real events the designer
// window receives. False with a message for a line that is not understood
// or an event the designer cannot take.
class TDQDesignerForm;
struct TDQEventLine;
bool DQPlayDesignerEvent(TDQDesignerForm *Form, const TDQEventLine &Event, QString &Error);
bool DQPlayDesignerEvent(TDQDesignerForm *Form, const QString &Line, QString &Error);

// The dialog the last event played opened and no "answer" line closed: its
// picture and place when it opened (it was cancelled then), for the grab.
struct TDQShownDialog
{
    QPixmap Picture;
    QPoint At;  // global position
    QString Title;
    bool Shown = false;
    int Serial = 0;  // counts the dialogs cancelled so
};
const TDQShownDialog &DQLastUnansweredDialog();
