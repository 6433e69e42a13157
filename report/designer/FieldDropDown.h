#pragma once
// Binding report objects to data fields without an editor: the small
// drop-down button of a data-bound object on a band with a data set, the
// list of that data set's fields it opens and the binding a pick writes,
// and a field dragged from the field window onto a report page.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class TDQBand;
class TDQDesignSession;
class TDQReportPageEditor;
class TDQView;

// Width and height of the button at an object's top-right corner.
constexpr int DQDropDownButtonSize = 16;

// "[DataSet."Field"]": what a picked field writes into "DataField". Empty
// when the report would not read that text back as the field (a field
// reference has no escape for a double quote: an odd number of them in the
// name, or a bracket between two of them, ends the bracketed text early).
QString DQFieldBinding(const QString &DataSet, const QString &Field);

// Whether (X, Y) (workspace pixels) lies on the drop-down button of the
// view: a printable object, within 16 pixels of its top-right corner.
bool DQIsDropDownField(TDQView *View, int X, int Y);

// The object under (X, Y) that shows the button, and its band: the
// top-most non-band object there, when it is printable, has a "DataField"
// and lies on a master- or detail-data band with a data set that is not a
// virtual one; otherwise null.
TDQView *DQDropDownTarget(TDQDesignSession &Session, int X, int Y, TDQBand *&Band);

// Where the field list opens: below the object (18 pixels under its top),
// at least 140 pixels wide, 200 high; never left of the workspace, and
// moved up so that it ends at the workspace's bottom when it would pass it.
QRect DQFieldListBounds(const QRect &Object, int ClientHeight);

// The band's data-set fields (aliases applied) and the one the object's
// first text line names (-1 when none).
QStringList DQDropDownFields(TDQDesignSession &Session, TDQBand *Band, TDQView *View, int &Current);

// A picked field into the object's "DataField" as one change (also when it
// is the field already bound); a text object then shows only the field.
// False, changing nothing, for a field that cannot be bound (above).
bool DQBindField(TDQDesignSession &Session, TDQView *View, TDQBand *Band, const QString &Field);

// The field a dragged text names, in the field window's form
// "DataSet."Field"" (also taken inside brackets, "[DataSet."Field"]");
// empty for any other text, and for one the report would not read back as
// that field, which is not dropped.
QString DQDroppedField(const QString &Text);

// Whether a field may be dropped on the current page: a report page, and
// the designer lets objects be created.
bool DQAcceptsFieldDrop(TDQDesignSession &Session);
// Where the drop preview stands for the pointer at (X, Y): the page
// editor's default size, its top-left 4 pixels up and left of the
// grid-truncated point.
QRect DQFieldDropPreview(TDQReportPageEditor &Editor, int X, int Y);
// The dropped field (the field window's text, "DataSet.\"Field\"") as a
// new text object "[field]" at the preview; null when refused.
TDQView *DQDropField(TDQReportPageEditor &Editor, int X, int Y, const QString &DBField);
