#pragma once
// The completion popup under an editor's caret and the component that opens
// it from a shortcut or a trigger character, filters it while the user
// types, and replaces the word at the caret with the chosen item as one
// undoable step.
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "report/editor/CodeCompletionProposal.h"
#include "report/editor/CodeEditKeyConst.h"

class TCodeEdit;
class QScrollBar;

enum CodeCompletionType { ctCode, ctHint, ctParams };

enum TCodeCompletionOption : uint16_t {
    scoCaseSensitive = 1 << 0,
    scoLimitToMatchedText = 1 << 1,
    scoTitleIsCentered = 1 << 2,
    scoUseInsertList = 1 << 3,
    scoUsePrettyText = 1 << 4,
    scoUseBuiltInTimer = 1 << 5,
    scoEndCharCompletion = 1 << 6,
    scoConsiderWordBreakChars = 1 << 7,
    scoCompleteWithTab = 1 << 8,
    scoCompleteWithEnter = 1 << 9,
};
using TCodeCompletionOptions = uint16_t;

class TCodeBaseCompletionProposal;

using TCompletionChange = std::function<void(TCodeBaseCompletionProposal *Sender, int Index)>;
using TValidateEvent = std::function<void(QObject *Sender, TShiftState Shift, QChar EndToken)>;
using TCodeBaseCompletionProposalPaintItem =
    std::function<void(TCodeBaseCompletionProposal *Sender, int Index, TCanvas *Canvas, const TRect &R, bool &CustomDraw)>;
using TCompletionExecute = std::function<void(CodeCompletionType Kind, TCodeBaseCompletionProposal *Sender,
                                              QString &CurrentInput, int &X, int &Y, bool &CanExecute)>;
using TCodeCompletionEvent = std::function<void(TCodeBaseCompletionProposal *Sender, QString &Value, TShiftState Shift,
                                                int Index, QChar EndToken)>;
using TAfterCodeCompletionEvent = std::function<void(TCodeBaseCompletionProposal *Sender, const QString &Value,
                                                     TShiftState Shift, int Index, QChar EndToken)>;

class TCodeBaseCompletionProposalForm : public QWidget
{
public:
    explicit TCodeBaseCompletionProposalForm(TCodeBaseCompletionProposal *Owner);

    // Lists
    QStringList ItemList, InsertList;
    const QStringList &AssignedList() const { return FAssigned; }
    void SetItemList(const QStringList &Items);
    void ResetAssignedList();

    QString CurrentString() const { return FCurrentString; }
    void SetCurrentString(const QString &Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    void MoveLine(int Count);
    int LinesInWindow() const { return FLinesInWindow; }
    int LogicalToPhysicalIndex(int Index) const;
    int PhysicalToLogicalIndex(int Index) const;

    CodeCompletionType DisplayType = ctCode;
    bool CaseSensitive = false, MatchText = false, UsePrettyText = false, CenterTitle = true, UseInsertList = false,
         CompleteWithTab = false, CompleteWithEnter = false;
    TColor ClSelect = clHighlight, ClSelectedText = clHighlightText, ClBackground = clWindow,
           ClTitleBackground = clBtnFace;
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value);
    int ItemHeight = 0, Margin = 2;
    int EffectiveItemHeight() const { return ItemHeight > 0 ? ItemHeight : FFontHeight; }
    int TitleHeight() const { return FTitleHeight; }
    TProposalColumns Columns;
    ICodeImageList *Images = nullptr;

    TCodeEdit *CurrentEditor = nullptr;

    std::function<void(QObject *Sender, QChar &Key)> OnKeyPress;
    TValidateEvent OnValidate;
    std::function<void(QObject *Sender)> OnCancel;
    TCodeBaseCompletionProposalPaintItem OnPaintItem;
    TCompletionChange OnChangePosition;

    void KeyPressW(QChar Key);
    void Activate();
    void Deactivate();
    QScrollBar *ScrollBar() const { return FScrollBar; }
    int TopRow() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    bool MatchItem(int Index) const;
    void AdjustMetrics();
    void AdjustScrollBarPosition();
    void ScrollBarChanged();
    void SendEditor(TCodeEditorCommand Command);
    void DropLastTyped(TCodeEditorCommand Command);

    TCodeBaseCompletionProposal *FOwner;
    QStringList FAssigned;
    std::vector<int> FAssignedIndex; // ItemList index of each shown row
    QString FCurrentString, FTitle;
    int FPosition = 0, FLinesInWindow = 8, FFontHeight = 13, FTitleHeight = 0, FWheelAccumulator = 0;
    QScrollBar *FScrollBar;
    bool FSavedAlwaysShowCaret = false;
};

class TCodeBaseCompletionProposal : public QObject
{
public:
    explicit TCodeBaseCompletionProposal(QObject *Owner = nullptr);
    ~TCodeBaseCompletionProposal() override;

    TCodeBaseCompletionProposalForm *Form() const { return FForm; }
    TCodeCompletionOptions Options() const { return FOptions; }
    virtual void SetOptions(TCodeCompletionOptions Value);
    CodeCompletionType DefaultType() const { return FDefaultType; }
    void SetDefaultType(CodeCompletionType Value);

    void Execute(const QString &S, int X, int Y) { ExecuteEx(S, X, Y, FDefaultType); }
    virtual void ExecuteEx(const QString &S, int X, int Y, CodeCompletionType Kind);
    void Activate() { FForm->Activate(); }
    void Deactivate() { FForm->Deactivate(); }
    void AddItem(const QString &Display, const QString &Insert);
    void AddItemAt(int Where, const QString &Display, const QString &Insert);
    void ClearList();
    QString DisplayItem(int Index) const { return FForm->ItemList.value(Index); }
    QString InsertItem(int Index) const { return FForm->InsertList.value(Index); }
    void ResetAssignedList() { FForm->ResetAssignedList(); }
    bool IsWordBreakChar(QChar C) const;

    int NbLinesInWindow = 8;
    int Width = 260;
    QString EndOfTokenChr = QStringLiteral("()[]. ");
    QString TriggerChars;
    QString PreviousToken;
    int DotOffset = 0;
    TCompletionExecute OnExecute;
    std::function<void(QObject *Sender)> OnClose, OnShow;

    // The popup's screen placement for a list of the given kind at (X, Y),
    // kept on the screen; exposed so the placement can be checked.
    QRect PlaceRect(int X, int Y, CodeCompletionType Kind, const QRect &Screen) const;

protected:
    TCodeBaseCompletionProposalForm *FForm;
    TCodeCompletionOptions FOptions = 0;
    CodeCompletionType FDefaultType = ctCode;
    bool FCanExecute = false;
};

class TCodeCompletionProposal : public TCodeBaseCompletionProposal
{
public:
    explicit TCodeCompletionProposal(QObject *Owner = nullptr);
    ~TCodeCompletionProposal() override;

    void SetOptions(TCodeCompletionOptions Value) override;
    void ExecuteEx(const QString &S, int X, int Y, CodeCompletionType Kind) override;

    void AddEditor(TCodeEdit *Editor);
    bool RemoveEditor(TCodeEdit *Editor);
    int EditorsCount() const { return static_cast<int>(FEditors.size()); }
    TCodeEdit *Editors(int Index) const;
    TCodeEdit *Editor() const { return FEditor; }
    void SetEditor(TCodeEdit *Value);
    void ActivateCompletion();
    void CancelCompletion();
    void ActivateTimer(TCodeEdit *Editor);
    void DeactivateTimer();

    TShortCut ShortCut;
    int CompletionStart = 1;
    int TimerInterval() const { return FTimerInterval; }
    void SetTimerInterval(int Value);
    QTimer *Timer() const { return FTimer; }
    bool NoNextKey() const { return FNoNextKey; }

    TCodeCompletionEvent OnCodeCompletion;
    TAfterCodeCompletionEvent OnAfterCodeCompletion;
    std::function<void(QObject *Sender)> OnCancelled;

    virtual void DoExecute(TCodeEdit *Editor);
    QString GetCurrentInput(TCodeEdit *Editor);
    QString GetPreviousToken(TCodeEdit *Editor) const;

private:
    void EditorKeyDown(TCodeEdit *Editor, uint16_t &Key, TShiftState Shift);
    void EditorKeyPress(TCodeEdit *Editor, QChar &Key);
    void HookedEditorCommand(TCodeEdit *Editor, bool AfterProcessing, TCodeEditorCommand Command, QChar AChar);
    void Validate(TShiftState Shift, QChar EndToken);
    void Cancel();
    void TimerTick();
    void CloseWithoutCancel();

    // An attached editor and the hooks into it; dropping the link unhooks.
    struct TEditorLink
    {
        TCodeEdit *Editor = nullptr;
        TCodeConnection KeyDown, KeyPress, Command;
        QMetaObject::Connection Destroyed;
    };
    std::vector<TEditorLink>::iterator FindLink(TCodeEdit *Editor);

    std::vector<TEditorLink> FEditors;
    TCodeEdit *FEditor = nullptr;
    QTimer *FTimer = nullptr;
    int FTimerInterval = 1000;
    bool FNoNextKey = false;
    bool FAdjustCompletionStart = false;
};
