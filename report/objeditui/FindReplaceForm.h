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

    QComboBox *cmbSearch, *cmbReplace;
    QCheckBox *chkCase, *chkMemo;
    QPushButton *btnSearch, *btnStop, *btnReplace, *btnReplaceAll, *btnClose;
    QTreeWidget *ListView1;
    QLabel *lblResult;
    QMenu *PopupMenu;

private:
    void UpdateCombos();
    void SetRunning(bool Running);
    void AddRow(const TDQFoundRow &Row);
    void RowChosen();
    void RowDoubleClicked();
    void Finish(const TDQReplaceOutcome &Outcome);

    IDQFindReplaceHost *FHost;
    bool FStopFlag = false;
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

    QCheckBox *CBVisible[4];
    QComboBox *EDStyle[4];
    TDQSpinEdit *FBtnWidth[4];
    QCheckBox *chkDouble[4];
    QToolButton *SpeedButtons[6];
};
