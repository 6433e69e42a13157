#pragma once
// What the editor dialogs share: the report they work for, the brackets
// around a change, and the objects a dialog's answer goes to.
#include <QIcon>
#include <QList>
#include <initializer_list>

#include "report/engine/DesignerInterface.h"

class QHBoxLayout;
class QPushButton;
class QWidget;
class TDQForm;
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

// A row of a laid-out dialog: Left at its left edge, Right at its right
// one, Spacing apart (the style's spacing when negative).
QHBoxLayout *DQButtonRow(std::initializer_list<QWidget *> Left, std::initializer_list<QWidget *> Right,
                         int Spacing = -1);
// OK (the default button) and Cancel at the right of a row of their own,
// closing Form with mrOk or mrCancel. They are named "btnOK" and
// "btnCancel", which dqtool and the tests press. Ok, when given, receives
// the OK button.
QHBoxLayout *DQOkCancelRow(TDQForm *Form, QPushButton **Ok = nullptr);
