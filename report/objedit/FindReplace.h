#pragma once
// The designer's find and replace over the texts of a page's objects, and
// the frame editor's load and apply. Widget-free: the dialogs only move
// these values between their controls and the objects.
#include <QList>
#include <QString>
#include <QStringList>

class TDQView;

// --- find and replace -----------------------------------------------------------
// How texts are compared: the case box of the dialog (checked: the letters'
// case must match) and the "search in texts" box (unchecked: nothing is
// ever found).
struct TDQTextSearch
{
    bool MatchCase = false;
    bool InMemo = true;

    // Text holds Sought; an empty Sought is never found.
    bool Contains(const QString &Text, const QString &Sought) const;
    // Every occurrence of Sought replaced; Count receives how many.
    QString Replace(const QString &Text, const QString &Sought, const QString &Replacement,
                    int *Count = nullptr) const;
    // The object's whole text (its lines joined) holds Sought.
    bool Matches(const TDQView *View, const QString &Sought) const;
};

// A text the user searched or replaced with goes to the top of the box's
// history unless it is blank (once trimmed) or already listed.
void DQAddSearchHistory(QStringList &History, const QString &Text);

// A row of the result list: the object's name and its text as found.
struct TDQFoundRow
{
    QString Name;
    QString Text;
};

// Objects may not have their text replaced when their restrictions forbid
// changing them or their text.
bool DQTextReplaceable(const TDQView *View);

// The object named Name (ignoring case) among Objects; null when none.
TDQView *DQFindObjectNamed(const QList<TDQView *> &Objects, const QString &Name);

// The rows of every matching object, in list order.
QList<TDQFoundRow> DQSearchObjects(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                   const QString &Sought);

// What a replace command did.
struct TDQReplaceOutcome
{
    QList<TDQFoundRow> Rows;     // replace all: the matching objects, text before the change
    QList<TDQView *> Changed;    // objects whose text changed
    int Replaced = 0;            // occurrences replaced
    int Skipped = 0;             // matching objects left alone for their restrictions
};

// The objects a replace would change (matching and replaceable): the
// designer records them as one undo step before the replace runs.
QList<TDQView *> DQReplaceTargets(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                  const QString &Sought);
// Replaces in every matching object of the list.
TDQReplaceOutcome DQReplaceInObjects(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                     const QString &Sought, const QString &Replacement);

// The questions before a replace: of the selected objects and of the whole
// report.
QString DQReplaceSelectedQuestion(const QString &Sought, const QString &Replacement);
QString DQReplaceAllQuestion(const QString &Sought, const QString &Replacement);
// The closing note of a replace command.
QString DQReplaceResultText(const TDQReplaceOutcome &Outcome);

// --- frame editor ---------------------------------------------------------------
struct TDQFrameSideEdit
{
    bool Visible = false;
    int Style = 0;        // pen style index: solid, dash, dot, dash-dot, dash-dot-dot, clear, inside
    double Width = 1;     // screen pixels
    bool DoubleFrame = false;
};

struct TDQFrameEdit
{
    TDQFrameSideEdit Sides[4]; // left, top, right, bottom
    int Diagonal = 0;          // 0 none, 1..6 the diagonal-line kinds
};

TDQFrameEdit DQFrameLoad(const TDQView *View);
// To every target that is not a band and may be modified; the frame colours
// stay as they were.
void DQFrameApply(const TDQFrameEdit &Edit, const QList<TDQView *> &Targets);

// --- the designer's side of the find-and-replace window -----------------------------
// What the window asks of the designer it searches: the objects of the page
// shown now, showing an object, opening the text editor on one, and the
// brackets around a replace (the designer records the objects about to
// change as one undo step, then marks the report modified and redraws).
class IDQFindReplaceHost
{
public:
    virtual ~IDQFindReplaceHost() = default;
    virtual QList<TDQView *> FindPageObjects() = 0;
    virtual void FindShowObject(TDQView * /*View*/) {}
    virtual void FindEditText(TDQView * /*View*/) {}
    virtual void FindBeforeReplace(const QList<TDQView *> & /*Objects*/) {}
    virtual void FindAfterReplace() {}
};
