#pragma once
// The event files the designer replays (dqtool designer --play): one event
// a line, read into plain records here; the tool turns them into real Qt
// mouse and key events on the designer's widgets.
//   click X Y [shift] [ctrl] [alt]      dblclick X Y     rightclick X Y
//   drag X1 Y1 X2 Y2 [shift] [ctrl] [alt]
//   key NAME [shift] [ctrl] [alt]       (Qt key names: Delete, Left, Z, F2...)
//   type TEXT      tool NAME (Memo, Picture, Line, Shape, SubReport,
//   CalcMemo, Band)      wait MS
//   popup GROUP   (opens the palette's pop-up of that group: Shape)
//   dropdown BOX   (opens the drop-down list of the window's combo box of
//   that name: FcmbFont, FcmbFontSize...)
//   move X Y   (the pointer moves there with no button down)
//   pick FIELD   (picks the entry of the open data-field list)
//   dropfield X Y TEXT   (a field dragged from outside and dropped there:
//   DataSet."Field" or [DataSet."Field"])
//   fieldwindow [ENTRY[|FIELD]]   (shows the insert-fields window and
//   chooses its upper entry and the lower one)
//   dragfield X Y | dragfield script   (drags the insert-fields window's
//   chosen entry onto the page there, or onto the script editor)
//   dock inspector|fields left|right|float   (docks the object inspector
//   or the insert-fields window into the left or right dock site, or
//   floats it again)
//   answer band KIND   (the next band-type questions are answered with KIND:
//   MasterData, PageHeader... in the order given; unanswered ones are Cancel)
//   answer ok|cancel|yes|no   (the next dialog or message box that opens is
//   closed with that button, in the order given; a dialog that opens with
//   no answer left is cancelled, and the tool names it)
// X and Y are pixels at the current zoom from the page's top-left corner,
// margins included: an object at the printable area's corner (left and top
// 0, as the rulers and the object dumps count) lies at (left margin, top
// margin), (38, 38) on a page with 10 mm margins at 100 %. Empty lines and
// lines starting with "#" are skipped.
#include <QList>
#include <QString>
#include <QStringList>

struct TDQEventLine
{
    enum TKind { None, Click, DoubleClick, RightClick, Drag, Key, Type, Tool, Wait, Answer, Popup, Move, Pick, DropField,
                 FieldWindow, DragField, AnswerDialog, DropDown, Dock } Kind = None;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Shift = false, Ctrl = false, Alt = false;
    int KeyCode = 0;  // Qt key code of Key
    QString Text;     // Type's text, Tool's object kind, Answer's band kind, Pick's field, DropField's text,
                      // FieldWindow's entries, DragField's "script", AnswerDialog's button (ok, cancel, yes, no),
                      // DropDown's box, Dock's window and place ("inspector left")
    int BandKind = -1;  // Answer
    int Ms = 0;       // Wait
};

// The object kinds of the palette buttons a "tool" line may name.
QStringList DQEventToolKinds();
// One line; false with a message for a line that is not understood (an
// empty or comment line gives true and Kind None).
bool DQParseEventLine(const QString &Line, TDQEventLine &Event, QString &Error);
// A whole file's text; false with "line N: message" at the first bad line.
bool DQParseEventScript(const QString &Text, QList<TDQEventLine> &Events, QString &Error);
