#pragma once
// What the editor dialogs share: the report they work for, the brackets
// around a change, and the objects a dialog's answer goes to.
#include <QIcon>
#include <QList>

#include "report/engine/DesignerInterface.h"

class TDQReport;
class TDQView;

// The report the editors work for: the open designer's, else Fallback,
// else the one set with DQSetEditorReport (dqtool edits a template
// without a designer; null clears it).
TDQReport *DQEditorReport(TDQReport *Fallback = nullptr);
void DQSetEditorReport(TDQReport *Report);

// BeforeChange on construction and AfterChange on destruction, through the
// open designer when there is one.
class TDQChangeBracket
{
public:
    TDQChangeBracket();
    ~TDQChangeBracket();
    TDQChangeBracket(const TDQChangeBracket &) = delete;
    TDQChangeBracket &operator=(const TDQChangeBracket &) = delete;
};

// The objects of class T an answer goes to: the selected ones of the
// designer's current page when Edited is among them, else Edited alone.
// Objects whose restrictions forbid changes are left out.
template <class T> QList<T *> DQEditTargets(T *Edited);

// The page objects the lists of the dialogs come from: the designer's
// current page, else Edited's own page.
QList<TDQView *> DQEditPageObjects(TDQView *Edited);

// The pictures of the dialogs' data lists and trees, drawn in code: 1 a
// data set, 2 a folder (variable category), 3 a field, 4 a variable, 5 a
// field left out of the lists.
QIcon DQFieldGlyph(int Kind);
