#pragma once
// The completion popup under an editor's caret and the component that opens
// it from a shortcut or a trigger character, filters it while the user
// types, and replaces the word at the caret with the chosen item as one
// undoable step.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "report/editor/CodeCompletionProposal.h"
#include "report/editor/CodeEditKeyConst.h"
#include "platform/gui/Graphics.h"

class TCodeEdit;
class QPainter;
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
using TCodeBaseCompletionProposalMeasureItem =
    std::function<void(TCodeBaseCompletionProposal *Sender, int Index, TCanvas *Canvas, int &ItemWidth)>;
// Kept for a parameter display that asks for its tokens; nothing calls it.
using TCodeCompletionParameterToken =
    std::function<void(TCodeBaseCompletionProposal *Sender, int TokenIndex, QString &Token, bool &Handled)>;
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
    void SetItemHeight(int Value);
    int TitleHeight() const { return FTitleHeight; }
    // The font of the items and of the title; setting one copies it and
    // measures the item or title height again.
    TFont *Font() { return &FFont; }
    void SetFont(TFont *Value);
    TFont *TitleFont() { return &FTitleFont; }
    void SetTitleFont(TFont *Value);
    int FontHeight() const { return FFontHeight; }
    // A list the user can size by its border; setting it makes the window
    // again.
    bool Resizeable() const { return FResizeable; }
    void SetResizeable(bool Value);
    // The frame around the list kind's client area: a sizing border when
    // resizeable, a plain one otherwise; hints have none.
    int FrameWidth() const;
    int ClientWidth() const { return width() - 2 * FrameWidth(); }
    int ClientHeight() const { return height() - 2 * FrameWidth(); }
    TProposalColumns Columns;
    ICodeImageList *Images = nullptr;

    TCodeEdit *CurrentEditor = nullptr;

    std::function<void(QObject *Sender, QChar &Key)> OnKeyPress;
    TValidateEvent OnValidate;
    std::function<void(QObject *Sender)> OnCancel;
    TCodeBaseCompletionProposalPaintItem OnPaintItem;
    TCodeBaseCompletionProposalMeasureItem OnMeasureItem;
    TCodeCompletionParameterToken OnParameterToken;
    TCompletionChange OnChangePosition;

    void KeyPressW(QChar Key);
    void Activate();
    void Deactivate();
    QScrollBar *ScrollBar() const { return FScrollBar; }
    int TopRow() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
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
    // The border edges under a point of the window (Qt::Edges), none when
    // the list cannot be sized there.
    Qt::Edges SizingEdgesAt(const QPoint &Pos) const;
    void PaintFrame(QPainter &P);
    void LeaveFocusList();

    TCodeBaseCompletionProposal *FOwner;
    QStringList FAssigned;
    std::vector<int> FAssignedIndex; // ItemList index of each shown row
    QString FCurrentString, FTitle;
    int FPosition = 0, FLinesInWindow = 8, FFontHeight = 13, FTitleFontHeight = 13, FTitleHeight = 0,
        FWheelAccumulator = 0;
    QScrollBar *FScrollBar;
    bool FSavedAlwaysShowCaret = false;
    TFont FFont, FTitleFont;
    // The editor whose focus list holds this list while it is open.
    QPointer<TCodeEdit> FFocusEditor;
    bool FResizeable = true;
    // A drag of the sizing border: the edges held, where it began.
    Qt::Edges FSizing;
    QPoint FSizingStart;
    QRect FSizingGeometry;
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
    // Settings kept by the popup form.
    TFont *Font() const { return FForm->Font(); }
    void SetFont(TFont *Value) { FForm->SetFont(Value); }
    TFont *TitleFont() const { return FForm->TitleFont(); }
    void SetTitleFont(TFont *Value) { FForm->SetTitleFont(Value); }
    bool Resizeable() const { return FForm->Resizeable(); }
    void SetResizeable(bool Value) { FForm->SetResizeable(Value); }
    QString Title() const { return FForm->Title(); }
    void SetTitle(const QString &Value) { FForm->SetTitle(Value); }
    int ItemHeight() const { return FForm->ItemHeight; }
    void SetItemHeight(int Value) { FForm->SetItemHeight(Value); }
    // Events the popup form raises.
    TCodeBaseCompletionProposalPaintItem OnPaintItem() const { return FForm->OnPaintItem; }
    void SetOnPaintItem(TCodeBaseCompletionProposalPaintItem Value) { FForm->OnPaintItem = std::move(Value); }
    TCodeBaseCompletionProposalMeasureItem OnMeasureItem() const { return FForm->OnMeasureItem; }
    void SetOnMeasureItem(TCodeBaseCompletionProposalMeasureItem Value) { FForm->OnMeasureItem = std::move(Value); }
    TCodeCompletionParameterToken OnParameterToken() const { return FForm->OnParameterToken; }
    void SetOnParameterToken(TCodeCompletionParameterToken Value) { FForm->OnParameterToken = std::move(Value); }
    // The widest of a parameter list's hint texts, one per bold parameter
    // and one with none bold.
    int GetParamWidth(const QString &Text) const;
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
