#pragma once
// The designer's non-modal find-and-replace window over the texts of the
// objects of the page shown, and the modal frame editor.
#include <QStringList>

#include "platform/widgets/DQForm.h"
#include "report/objedit/FindReplace.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QToolButton;
class TDQSpinEdit;
class TDQView;

class TDQFindReplaceForm : public TDQForm
{
public:
    TDQFindReplaceForm(IDQFindReplaceHost *Host, QWidget *Parent = nullptr);

    void Search();
    void Stop();
    // Replaces in the objects of the selected rows, asking before each.
    void ReplaceSelected();
    // Asks once, then replaces in every object of the page.
    void ReplaceAll();
    void ClearResults();
    void CloseWindow();

    TDQTextSearch Options() const;
    QStringList SearchHistory() const;

    QComboBox *SearchCombo() const { return FSearchCombo; }
    QComboBox *ReplaceCombo() const { return FReplaceCombo; }
    QCheckBox *MatchCaseCheck() const { return FMatchCaseCheck; }
    QCheckBox *InMemoCheck() const { return FInMemoCheck; }
    QPushButton *SearchButton() const { return FSearchButton; }
    QPushButton *StopButton() const { return FStopButton; }
    QPushButton *ReplaceButton() const { return FReplaceButton; }
    QPushButton *ReplaceAllButton() const { return FReplaceAllButton; }
    QPushButton *CloseButton() const { return FCloseButton; }
    QTreeWidget *ResultList() const { return FResultList; }
    QLabel *ResultLabel() const { return FResultLabel; }
    QMenu *ResultMenu() const { return FResultMenu; }

private:
    void UpdateCombos();
    void SetRunning(bool Running);
    void AddRow(const TDQFoundRow &Row);
    void RowChosen();
    void RowDoubleClicked();
    void Finish(const TDQReplaceOutcome &Outcome);

    IDQFindReplaceHost *FHost;
    bool FStopFlag = false;
    QComboBox *FSearchCombo, *FReplaceCombo;
    QCheckBox *FMatchCaseCheck, *FInMemoCheck;
    QPushButton *FSearchButton, *FStopButton, *FReplaceButton, *FReplaceAllButton, *FCloseButton;
    QTreeWidget *FResultList;
    QLabel *FResultLabel;
    QMenu *FResultMenu;
    QAction *FSearchAction, *FStopAction, *FReplaceAction, *FReplaceAllAction, *FClearAction;
};

class TDQFormFrameProp : public TDQForm
{
public:
    explicit TDQFormFrameProp(QWidget *Parent = nullptr);
    // Shows the frame of View; on OK it goes to every selected object of the
    // designer's page (View alone without a designer).
    TModalResult ShowEditor(TDQView *View);

    void SetEdit(const TDQFrameEdit &Edit);
    TDQFrameEdit Edit() const;

    // Side 0 left, 1 top, 2 right, 3 bottom; diagonal 0..5.
    QCheckBox *SideCheck(int Side) const { return FSideCheck[Side]; }
    QComboBox *SideStyle(int Side) const { return FSideStyle[Side]; }
    TDQSpinEdit *SideWidth(int Side) const { return FSideWidth[Side]; }
    QCheckBox *DoubleCheck(int Side) const { return FDoubleCheck[Side]; }
    QToolButton *DiagonalButton(int Kind) const { return FDiagonalButton[Kind]; }

private:
    QCheckBox *FSideCheck[4];
    QComboBox *FSideStyle[4];
    TDQSpinEdit *FSideWidth[4];
    QCheckBox *FDoubleCheck[4];
    QToolButton *FDiagonalButton[6];
};
