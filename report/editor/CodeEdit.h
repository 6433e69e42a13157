#pragma once
// The code editor core: caret, selection, text replacement, undo replay,
// commands, clipboard, indentation, bracket matching, marks and position
// conversion, without any widget. A window shows it through ICodeEditHost,
// measures glyphs through ICodeEditMetrics and reaches the clipboard
// through ICodeEditClipboard. One display row is one buffer line (no word
// wrap); columns differ from character indexes only by tabs and wide glyphs.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "report/editor/CodeEditHighlighter.h"
#include "report/editor/CodeEditHost.h"
#include "report/editor/CodeEditKeyConst.h"
#include "report/editor/CodeEditMiscClasses.h"
#include "report/editor/CodeEditTextBuffer.h"

class TCanvas;
class TCustomCodeEdit;

enum TCodeEditorOption : uint8_t {
    eoAltSetsColumnMode, eoAutoIndent, eoAutoSizeMaxScrollWidth, eoDisableScrollArrows,
    eoDragDropEditing, eoDropFiles, eoEnhanceHomeKey, eoEnhanceEndKey, eoGroupUndo,
    eoHalfPageScroll, eoHideShowScrollbars, eoKeepCaretX, eoNoCaret, eoNoSelection,
    eoRightMouseMovesCursor, eoScrollByOneLess, eoScrollHintFollows, eoScrollPastEof,
    eoScrollPastEol, eoShowScrollHint, eoShowSpecialChars, eoSmartTabDelete, eoSmartTabs,
    eoSpecialLineDefaultFg, eoTabIndent, eoTabsToSpaces, eoTrimTrailingSpaces
};
using TCodeEditorOptions = uint32_t;
constexpr TCodeEditorOptions Opt(TCodeEditorOption o) { return TCodeEditorOptions(1) << o; }
constexpr TCodeEditorOptions CodeDefaultOptions = 0x026C0192;

enum TCodeStateFlag : uint8_t {
    sfCaretChanged, sfScrollbarChanged, sfLinesChanging, sfIgnoreNextChar, sfCaretVisible,
    sfDblClicked, sfPossibleGutterClick, sfWaitForDragging, sfInsideRedo, sfGutterDragging
};

enum TCodeStatusChange : uint8_t {
    scAll, scCaretX, scCaretY, scLeftChar, scTopLine, scInsertMode, scModified, scSelection, scReadOnly
};
using TCodeStatusChanges = uint16_t;
constexpr TCodeStatusChanges Sc(TCodeStatusChange c) { return TCodeStatusChanges(1) << c; }

enum TCodeEditCaretType : uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum TScrollStyle : uint8_t { ssNoBars, ssHorizontalBar, ssVerticalBar, ssBothBars };
// The control's own frame: none, or a thin border (scoped: the forms of
// scripts have border styles of the same names).
enum class TCodeBorderStyle : uint8_t { bsNone, bsSingle };
enum TTransientType : uint8_t { ttBefore, ttAfter };
enum TCodeMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// What a scroll bar asks for: one step or a page towards the start (Low)
// or the end (High), either end, the thumb dragged or dropped, and the end
// of a scroll action.
enum TCodeScrollRequest : uint8_t {
    srLineLow, srLineHigh, srPageLow, srPageHigh, srLowest, srHighest, srThumbTrack, srThumbPosition, srEndScroll
};
enum TScrollHintFormat : uint8_t { shfTopLineOnly, shfTopToBottom };

// A glyph attached to a line; bookmarks 0 to 9 are marks with a number.
class TCodeEditMark
{
public:
    explicit TCodeEditMark(TCustomCodeEdit *Edit) : fEdit(Edit) {}
    virtual ~TCodeEditMark() = default;
    int Line() const { return fLine; }
    virtual void SetLine(int Value);
    int Char() const { return fChar; }
    virtual void SetChar(int Value) { fChar = Value; }
    int ImageIndex() const { return fImage; }
    virtual void SetImage(int Value);
    bool Visible() const { return fVisible; }
    void SetVisible(bool Value);
    bool InternalImage() const { return fInternalImage; }
    void SetInternalImage(bool Value);
    int BookmarkNumber() const { return fBookmarkNum; }
    void SetBookmarkNumber(int Value) { fBookmarkNum = Value; }
    bool IsBookmark() const { return fBookmarkNum >= 0; }
    // The owner while its mark list still holds this mark, else nil.
    TCustomCodeEdit *GetEdit();

private:
    int fLine = 0;
    int fChar = 0;
    int fImage = 0;
    TCustomCodeEdit *fEdit;
    bool fVisible = false;
    bool fInternalImage = false;
    int fBookmarkNum = -1;
};

using TCodeEditMarks = std::array<TCodeEditMark *, 16>;

class TCodeEditMarkList
{
public:
    explicit TCodeEditMarkList(TCustomCodeEdit *Edit) : fEdit(Edit) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TCodeEditMark *Items(int Index) const { return FItems.at(Index).get(); }
    int Add(std::unique_ptr<TCodeEditMark> Mark);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TCodeEditMark *Mark) const;
    std::unique_ptr<TCodeEditMark> Extract(TCodeEditMark *Mark);
    TCodeEditMark *First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
    TCodeEditMark *Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
    void ClearLine(int Line);
    void GetMarksForLine(int Line, TCodeEditMarks &Marks) const;
    void Place(std::unique_ptr<TCodeEditMark> Mark);
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TCustomCodeEdit *fEdit;
    std::vector<std::unique_ptr<TCodeEditMark>> FItems;
};

using TProcessCommandEvent = std::function<void(TCustomCodeEdit *Sender, TCodeEditorCommand &Command, QChar &AChar, void *Data)>;
using THookedCommandEvent = std::function<void(TCustomCodeEdit *Sender, bool AfterProcessing, bool &Handled,
                                               TCodeEditorCommand &Command, QChar &AChar, void *Data, void *HandlerData)>;

class TCustomCodeEdit
{
public:
    explicit TCustomCodeEdit(ICodeEditHost *Host = nullptr, ICodeEditMetrics *Metrics = nullptr,
                             ICodeEditClipboard *Clipboard = nullptr);
    virtual ~TCustomCodeEdit();
    TCustomCodeEdit(const TCustomCodeEdit &) = delete;
    TCustomCodeEdit &operator=(const TCustomCodeEdit &) = delete;

    void SetHost(ICodeEditHost *Host);
    void SetMetrics(ICodeEditMetrics *Metrics);
    void SetClipboard(ICodeEditClipboard *Clipboard) { FClipboard = Clipboard; }
    ICodeEditHost *Host() const { return FHost; }
    ICodeEditMetrics *Metrics() const { return FMetrics; }

    // --- buffer and text
    TCodeEditStringList *Lines() const { return fLines; }
    void SetLines(TStrings *Value);
    QString Text() const { return fLines->Text(); }
    void SetText(const QString &Value) { fLines->SetText(Value); }
    QString LineText() const;
    void SetLineText(const QString &Value);

    // --- a borrowed buffer
    // Shows and edits Editor's buffer and undo lists until given back; the
    // link goes when Editor is destroyed.
    void SetLinesPointer(TCustomCodeEdit *Editor);
    void RemoveLinesPointer();
    void HookTextBuffer(TCodeEditStringList *Buffer, TCodeEditUndoList *Undo, TCodeEditUndoList *Redo);
    void UnHookTextBuffer();
    TCustomCodeEdit *ChainedEditor() const { return fChainedEditor; }

    // --- paint lock and invalidation
    void IncPaintLock() { ++fPaintLock; }
    void DecPaintLock();
    int PaintLock() const { return fPaintLock; }
    void InvalidateLines(int FirstLine, int LastLine);
    void InvalidateGutterLines(int FirstLine, int LastLine);
    void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
    void InvalidateGutterLine(int Line);
    void InvalidateLine(int Line);
    void InvalidateSelection();
    void Invalidate();
    TRect PendingInvalidRect() const { return fInvalidateRect; }

    // --- geometry
    int CharWidth() const { return fCharWidth; }
    int LineHeight() const { return fTextHeight; }
    int CharsInWindow() const { return fCharsInWindow; }
    int LinesInWindow() const { return fLinesInWindow; }
    int GutterWidth() const { return fGutterWidth; }
    void SetGutterWidth(int Value);
    int TextOffset() const { return fTextOffset; }
    TDisplayCoord PixelsToRowColumn(int X, int Y) const;
    TDisplayCoord PixelsToNearestRowColumn(int X, int Y) const;
    TPoint RowColumnToPixels(const TDisplayCoord &RowCol) const;
    void ComputeCaret(int X, int Y);
    // Client size or font changed: recompute the cells in view.
    void SizeOrFontChanged(bool FontChanged);
    void RecalcCharExtent();

    // --- caret, selection and scrolling
    TBufferCoord CaretXY() const { return BufferCoord(fCaretX, fCaretY); }
    int CaretX() const { return fCaretX; }
    int CaretY() const { return fCaretY; }
    void SetCaretXY(const TBufferCoord &Value);
    void SetCaretX(int Value) { SetCaretXY(BufferCoord(Value, fCaretY)); }
    void SetCaretY(int Value) { SetCaretXY(BufferCoord(fCaretX, Value)); }
    void InternalSetCaretXY(const TBufferCoord &Value);
    void InternalSetCaretX(int Value) { InternalSetCaretXY(BufferCoord(Value, fCaretY)); }
    void InternalSetCaretY(int Value) { InternalSetCaretXY(BufferCoord(fCaretX, Value)); }
    void SetCaretXYEx(bool EnsureVisible, TBufferCoord Value);
    void UpdateLastCaretX();
    int LastCaretX() const { return fLastCaretX; }
    bool CaretInView();
    TDisplayCoord DisplayXY() const { return BufferToDisplayPos(CaretXY()); }
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    TBufferCoord StoredBlockBegin() const { return fBlockBegin; }
    TBufferCoord StoredBlockEnd() const { return fBlockEnd; }
    void SetBlockBegin(TBufferCoord Value);
    void SetBlockEnd(TBufferCoord Value);
    int LeftChar() const { return fLeftChar; }
    void SetLeftChar(int Value);
    int TopLine() const { return fTopLine; }
    void SetTopLine(int Value);
    void UpdateCaret();
    void GotoLineAndCenter(int Line);
    void EnsureCursorPosVisible() { EnsureCursorPosVisibleEx(false); }
    void EnsureCursorPosVisibleEx(bool ForceToMiddle);
    void SetCaretAndSelection(const TBufferCoord &ptCaret, const TBufferCoord &ptBefore, const TBufferCoord &ptAfter);
    void UpdateScrollBars();

    // --- selected text and replacement
    bool SelAvail() const;
    bool SelTabBlock() const;
    bool SelTabLine() const;
    QString SelText() const;
    QString SelTextEx(bool PadColumns) const;
    QString SelTextForUndo() const;
    void SetSelText(const QString &Value) { SetSelTextExternal(Value); }
    QString WordAtCursor();
    void SelectAll();
    void SetWordBlock(TBufferCoord Value);
    void SetSelTextPrimitive(const QString &Value);
    void SetSelTextPrimitiveEx(TCodeSelectionMode PasteMode, const QString &Value, bool AddToUndoList);
    void InsertBlock(const TBufferCoord &BB, const TBufferCoord &BE, const QString &ChangeStr, bool AddToUndoList);
    static QString TrimTrailingSpaces(const QString &S);
    int LeftSpaces(const QString &Line) const { return LeftSpacesEx(Line, false); }
    int LeftSpacesEx(const QString &Line, bool WantTabs) const;
    QString GetLeftSpacing(int CharCount, bool WantTabs) const;
    static int CountLines(const QString &S);
    void SetSelTextExternal(const QString &Value);
    void ClearSelection();

    // --- positions and indexes
    TDisplayCoord BufferToDisplayPos(const TBufferCoord &P) const;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord &P) const;
    int DisplayLineCount() const { return fLines->Count(); }
    void SetInternalDisplayXY(const TDisplayCoord &Value);
    TBufferCoord CharIndexToRowCol(int Index) const;
    int RowColToCharIndex(const TBufferCoord &RowCol) const;
    int SelStart() const;
    void SetSelStart(int Value);
    int SelEnd() const;
    void SetSelEnd(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    bool IsPointInSelection(const TBufferCoord &Value) const;
    // Cells a character takes at a display column (tabs reach the next stop).
    int CharCellsAt(QChar C, int64_t Column) const;
    int LineDisplayWidth(const QString &Line) const;

    // --- rescanning
    int ScanFrom(int Index);
    void ScanRanges();

    // --- undo
    void Undo();
    void Redo();
    bool CanUndo() const { return !fReadOnly && fUndoList->CanUndo(); }
    bool CanRedo() const { return !fReadOnly && fRedoList->CanUndo(); }
    TCodeEditUndoList *UndoList() const { return fUndoList; }
    TCodeEditUndoList *RedoList() const { return fRedoList; }
    void BeginUndoBlock() { fUndoList->BeginBlock(); }
    void EndUndoBlock() { fUndoList->EndBlock(); }
    void BeginUpdate() { IncPaintLock(); }
    void EndUpdate() { DecPaintLock(); }
    void LockUndo() { fUndoList->Lock(); fRedoList->Lock(); }
    void UnlockUndo() { fUndoList->Unlock(); fRedoList->Unlock(); }
    void ClearUndo() { fUndoList->Clear(); fRedoList->Clear(); }
    int MaxUndo() const { return fUndoList->MaxUndoActions(); }
    void SetMaxUndo(int Value);

    // --- clipboard
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool CanPaste() const;
    void DoCopyToClipboard(const QString &SText);

    // --- commands
    TCodeEditorCommand TranslateKeyCode(uint16_t Code, TShiftState Shift, void *&Data);
    // Whether the key would run a command: bound alone, as the second key
    // of a chord begun, or as the first key of a chord.
    bool KeyIsBound(uint16_t Code, TShiftState Shift) const;
    virtual void CommandProcessor(TCodeEditorCommand Command, QChar AChar, void *Data);
    virtual void ExecuteCommand(TCodeEditorCommand Command, QChar AChar, void *Data);
    // The handler sees every command before and after it runs, for as long
    // as the returned connection lives (none for an empty handler).
    TCodeConnection RegisterCommandHandler(THookedCommandEvent Handler, void *HandlerData);
    int HookedCommandHandlersCount() const { return fHookedCommandHandlers.Count(); }
    TCodeEditKeyStrokes *Keystrokes() { return &fKeyStrokes; }
    void SetKeystrokes(const TCodeEditKeyStrokes *Value);
    virtual void SetDefaultKeystrokes() { fKeyStrokes.ResetDefaults(); }
    void AddKey(TCodeEditorCommand Command, uint16_t Key1, TShiftState SS1, uint16_t Key2 = 0, TShiftState SS2 = 0);
    TCodeEditKbdHandler *KbdHandler() { return &fKbdHandler; }
    void ClearAll();
    void Clear() { ClearAll(); }

    // --- caret movement and words
    void MoveCaretHorz(int DX, bool SelectionCommand);
    void MoveCaretVert(int DY, bool SelectionCommand);
    void MoveCaretAndSelection(const TBufferCoord &ptBefore, const TBufferCoord &ptAfter, bool SelectionCommand);
    void DoHomeKey(bool Selection);
    void DoEndKey(bool Selection);
    virtual bool IsIdentChar(QChar C) const;
    virtual bool IsWhiteChar(QChar C) const;
    virtual bool IsWordBreakChar(QChar C) const;
    virtual TBufferCoord NextWordPosEx(const TBufferCoord &XY) const;
    virtual TBufferCoord PrevWordPosEx(const TBufferCoord &XY) const;
    virtual TBufferCoord WordStartEx(const TBufferCoord &XY) const;
    virtual TBufferCoord WordEndEx(const TBufferCoord &XY) const;
    TBufferCoord NextWordPos() const { return NextWordPosEx(CaretXY()); }
    TBufferCoord PrevWordPos() const { return PrevWordPosEx(CaretXY()); }
    TBufferCoord WordStart() const { return WordStartEx(CaretXY()); }
    TBufferCoord WordEnd() const { return WordEndEx(CaretXY()); }
    QString GetWordAtRowCol(const TBufferCoord &XY) const;

    // --- indentation and case
    void DoTabKey();
    void DoShiftTabKey();
    void DoBlockIndent();
    void DoBlockUnindent();
    void DoCaseChange(TCodeEditorCommand Cmd);

    // --- brackets and tokens
    virtual TBufferCoord GetMatchingBracketEx(const TBufferCoord &APoint);
    TBufferCoord GetMatchingBracket() { return GetMatchingBracketEx(CaretXY()); }
    void FindMatchingBracket();
    bool GetHighlighterAttriAtRowColEx(const TBufferCoord &XY, QString &Token, int &TokenType, int &Start,
                                       TCodeHighlighterAttributes *&Attri);
    bool GetHighlighterAttriAtRowCol(const TBufferCoord &XY, QString &Token, TCodeHighlighterAttributes *&Attri);

    // --- options and properties
    TCodeEditorOptions Options() const { return fOptions; }
    void SetOptions(TCodeEditorOptions Value);
    bool HasOption(TCodeEditorOption O) const { return (fOptions & Opt(O)) != 0; }
    void SetOption(TCodeEditorOption O, bool On) { SetOptions(On ? (fOptions | Opt(O)) : (fOptions & ~Opt(O))); }
    TCodeCustomHighlighter *Highlighter() const { return fHighlighter; }
    void SetHighlighter(TCodeCustomHighlighter *Value);
    bool InsertMode() const { return fInserting; }
    void SetInsertMode(bool Value);
    TCodeEditCaretType InsertCaret() const { return fInsertCaret; }
    void SetInsertCaret(TCodeEditCaretType Value);
    TCodeEditCaretType OverwriteCaret() const { return fOverwriteCaret; }
    void SetOverwriteCaret(TCodeEditCaretType Value);
    virtual bool GetReadOnly() const { return fReadOnly; }
    virtual void SetReadOnly(bool Value);
    bool Modified() const { return fModified; }
    void SetModified(bool Value);
    TCodeSelectionMode SelectionMode() const { return fSelectionMode; }
    void SetSelectionMode(TCodeSelectionMode Value);
    TCodeSelectionMode ActiveSelectionMode() const { return fActiveSelectionMode; }
    void SetActiveSelectionMode(TCodeSelectionMode Value);
    int MaxScrollWidth() const { return fMaxScrollWidth; }
    void SetMaxScrollWidth(int Value);
    int TabWidth() const { return fTabWidth; }
    void SetTabWidth(int Value);
    int ExtraLineSpacing() const { return fExtraLineSpacing; }
    void SetExtraLineSpacing(int Value);
    int RightEdge() const { return fRightEdge; }
    void SetRightEdge(int Value);
    TColor RightEdgeColor() const { return fRightEdgeColor; }
    TColor ActiveLineColor() const { return fActiveLineColor; }
    void SetActiveLineColor(TColor Value);
    TCodeBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TCodeBorderStyle Value);
    // The control has no wrap engine: never wrapped, and setting it does nothing.
    bool WordWrap() const { return false; }
    void SetWordWrap(bool) {}
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WantReturns() const { return fWantReturns; }
    void SetWantReturns(bool Value) { fWantReturns = Value; }
    bool WantTabs() const { return fWantTabs; }
    void SetWantTabs(bool Value) { fWantTabs = Value; }
    bool AlwaysShowCaret() const { return fAlwaysShowCaret; }
    void SetAlwaysShowCaret(bool Value);
    TCodeGutter *Gutter() { return &fGutter; }
    TCodeSelectedColor *SelectedColor() { return &fSelectedColor; }
    TCodeBookMarkOpt *BookMarkOptions() { return &fBookMarkOpt; }
    void StatusChanged(TCodeStatusChanges AChanges);
    void UpdateModifiedStatus();
    void ProperSetLine(int ALine, const QString &ALineText);
    void InitializeCaret();
    void HighlighterAttrChanged(void *Sender);
    void GutterChanged();
    // Wheel delta in 120ths of a notch; WheelLines is the system's lines
    // per notch (-1 = a page).
    void DoMouseWheel(int WheelDelta, bool Ctrl, int WheelLines = 3);
    bool StateFlag(TCodeStateFlag F) const { return (fStateFlags & (1u << F)) != 0; }

    // --- mouse, auto-scroll and drag and drop (pixels in client coordinates)
    void MouseDown(TCodeMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TShiftState Shift, int X, int Y);
    void MouseUp(TCodeMouseButton Button, TShiftState Shift, int X, int Y);
    void DblClick(int X, int Y);
    // Decides the auto-scroll step from the pointer and runs the host's
    // timer exactly while a step is due.
    void ComputeScroll(int X, int Y);
    void ScrollTimerHandler();
    int ScrollDeltaX() const { return fScrollDeltaX; }
    int ScrollDeltaY() const { return fScrollDeltaY; }
    // A drag of Source's text over this control; false refuses the drop.
    // Leaving is set when the pointer left the control.
    bool DragOver(TCustomCodeEdit *Source, int X, int Y, bool Leaving);
    void DragDrop(TCustomCodeEdit *Source, int X, int Y, TShiftState Shift);
    void DragCanceled();
    virtual void DoOnGutterClick(TCodeMouseButton Button, int X, int Y);
    // The cursor for the pointer at client pixel (X, Y), handed to the
    // window: the gutter's over the gutter, the arrow over a selection that
    // can be dragged, else the control's own, which OnMouseCursor and then
    // the mouse-cursor handlers may change.
    virtual void UpdateMouseCursor(int X, int Y);
    // The control's own cursor (the text beam at first).
    int Cursor() const { return fCursor; }
    void SetCursor(int Value) { fCursor = Value; }
    // Whether the pointer is over the control, and then the buffer position
    // under it; the word under the pointer, empty outside the control.
    bool GetPositionOfMouse(TBufferCoord &Pos) const;
    QString GetWordAtMouse() const;

    // --- typed characters
    // A character from the keyboard: OnKeyPressW may change it or clear it;
    // what remains is typed through KeyPressW.
    void DoKeyPressW(QChar Key);
    // Runs the key-press handlers, then types the character as ecChar.
    virtual void KeyPressW(QChar &Key);
    // The next character is the one of a key that already ran a command.
    void IgnoreNextChar(bool On) { SetFlag(sfIgnoreNextChar, On); }
    bool MouseDownOnSelection() const { return StateFlag(sfWaitForDragging); }

    // --- scroll bar requests
    void HScroll(TCodeScrollRequest Request, int ThumbPos = 0);
    void VScroll(TCodeScrollRequest Request, int ThumbPos = 0);
    bool IsScrolling() const { return FIsScrolling; }
    TScrollHintFormat ScrollHintFormat() const { return fScrollHintFormat; }
    void SetScrollHintFormat(TScrollHintFormat Value) { fScrollHintFormat = Value; }
    TColor ScrollHintColor() const { return fScrollHintColor; }
    void SetScrollHintColor(TColor Value) { fScrollHintColor = Value; }
    // The scroll hint's text for the current top line.
    QString ScrollHintText() const;
    bool ShowSpecialChars() const { return HasOption(eoShowSpecialChars); }

    // --- painting properties
    bool HideSelection() const { return fHideSelection; }
    void SetHideSelection(bool Value);
    // Background of text without its own, and the text colour.
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);
    TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor Value);
    void SetRightEdgeColor(TColor Value);
    // The special-line event: true when it gave the line its own colours.
    virtual bool DoOnSpecialLineColors(int Line, TColor &Foreground, TColor &Background);

    // --- marks and bookmarks
    TCodeEditMarkList *Marks() { return &fMarkList; }
    bool GetBookMark(int BookMark, int &X, int &Y) const;
    bool IsBookmark(int BookMark) const;
    void SetBookMark(int BookMark, int X, int Y);
    void ClearBookMark(int BookMark);
    void GotoBookMark(int BookMark);
    void DoLinesInserted(int FirstLine, int Count);
    void DoLinesDeleted(int FirstLine, int Count);

    // --- events
    std::function<void(TCustomCodeEdit *)> OnChange;
    std::function<void(TCustomCodeEdit *, TCodeStatusChanges)> OnStatusChange;
    TProcessCommandEvent OnProcessCommand, OnProcessUserCommand, OnCommandProcessed;
    std::function<void(TCustomCodeEdit *, const QString &Word)> OnContextHelp;
    std::function<void(TCustomCodeEdit *, TCodeEditMark *&Mark)> OnPlaceBookmark, OnClearBookmark;
    std::function<void(TCustomCodeEdit *, TTransientType)> OnPaintTransient;
    // After the text and the gutter are painted; the canvas holds the
    // editor's font and colour.
    std::function<void(TCustomCodeEdit *, TCanvas *Canvas)> OnPaint;
    std::function<void(TCustomCodeEdit *, const TBufferCoord &Pos, int &Cursor)> OnMouseCursor;
    std::function<void(TCustomCodeEdit *, QChar &Key)> OnKeyPressW;
    std::function<void(TCustomCodeEdit *, bool Vertical)> OnScroll;
    std::function<void(TCustomCodeEdit *, TCodeMouseButton, int X, int Y, int Line, TCodeEditMark *Mark)> OnGutterClick;
    // Shown or hidden scroll hint: the host draws it beside the bar.
    std::function<void(TCustomCodeEdit *, bool Show)> OnScrollHint;
    std::function<void(TCustomCodeEdit *, int Line, bool &Special, TColor &Foreground, TColor &Background)> OnSpecialLineColors;
    std::function<void(TCustomCodeEdit *, int Line, QString &Text)> OnGutterGetText;
    // After a gutter row's glyphs: the row's first free x and its top.
    std::function<void(TCustomCodeEdit *, int Line, int X, int Y)> OnGutterPaint;

    // The paint event; the window gives the canvas the editor's font and
    // colour first (only when OnPaint is set).
    virtual void DoOnPaint(TCanvas *Canvas);

protected:
    void DoOnStatusChange(TCodeStatusChanges Changes);
    void DoOnPaintTransientEx(TTransientType Type, bool Lock);
    void DoOnPaintTransient(TTransientType Type) { DoOnPaintTransientEx(Type, false); }
    void DoChange() { if (OnChange) OnChange(this); }
    bool HandleAllocated() const { return FHost && FHost->HandleAllocated(); }
    void InvalidateRect(const TRect &R);

    // buffer events
    void LinesChanging();
    virtual void LinesChanged();
    void ListCleared();
    void ListDeleted(int Index, int Count);
    void ListInserted(int Index, int Count);
    void ListPutted(int Index, int Count);
    void UndoRedoAdded(TCodeEditUndoList *Sender);
    // After borrowing and after giving back: repaint and fit the scroll range.
    void LinesHookChanged();

    void DoOnProcessCommand(TCodeEditorCommand &Command, QChar &AChar, void *Data);
    void DoOnCommandProcessed(TCodeEditorCommand Command, QChar AChar, void *Data);
    void NotifyHookedCommandHandlers(bool AfterProcessing, TCodeEditorCommand &Command, QChar &AChar, void *Data);

private:
    // The owner's handlers of a borrowed buffer run first, then this editor's.
    void ChainListCleared(TObject *Sender);
    void ChainListDeleted(TObject *Sender, int Index, int Count);
    void ChainListInserted(TObject *Sender, int Index, int Count);
    void ChainListPutted(TObject *Sender, int Index, int Count);
    void ChainLinesChanging(TObject *Sender);
    void ChainLinesChanged(TObject *Sender);
    void ChainUndoRedoAdded(TCodeEditUndoList *Sender);

    // Closes the undo block it opened on every way out of a scope.
    class TUndoBlockScope
    {
    public:
        explicit TUndoBlockScope(TCustomCodeEdit *E) : FEdit(E) { FEdit->BeginUndoBlock(); }
        ~TUndoBlockScope() { FEdit->EndUndoBlock(); }
        TUndoBlockScope(const TUndoBlockScope &) = delete;
        TUndoBlockScope &operator=(const TUndoBlockScope &) = delete;

    private:
        TCustomCodeEdit *FEdit;
    };
    // Lets an insertion reach past the line end, switching eoScrollPastEol
    // off again afterwards when it was off.
    class TPastEolScope
    {
    public:
        explicit TPastEolScope(TCustomCodeEdit *E) : FEdit(E), FHad(E->HasOption(eoScrollPastEol))
        {
            FEdit->fOptions |= Opt(eoScrollPastEol);
        }
        ~TPastEolScope()
        {
            if (!FHad)
                FEdit->fOptions &= ~Opt(eoScrollPastEol);
        }
        TPastEolScope(const TPastEolScope &) = delete;
        TPastEolScope &operator=(const TPastEolScope &) = delete;

    private:
        TCustomCodeEdit *FEdit;
        bool FHad;
    };
    // Replays one user action of the undo list (Undoing) or the redo list.
    void ReplayAction(bool Undoing);
    // Moves a group break from the top of one list to the other.
    static void MoveGroupBreak(TCodeEditUndoList *From, TCodeEditUndoList *To);
    // The visible part of lines First..Last as a pixel band, false when none.
    bool VisibleLineBand(int FirstLine, int LastLine, int &Top, int &Bottom) const;

    void SetFlag(TCodeStateFlag F, bool On) { if (On) fStateFlags |= (1u << F); else fStateFlags &= ~(1u << F); }
    void RecomputeTextOffset();
    int CharLimitFor(int Line) const;
    int EffectiveScrollWidth();
    QString LineAt(int Line) const { return fLines->Strings(Line - 1); }
    void DeleteSelection(const TBufferCoord &BB, const TBufferCoord &BE);
    void InsertText(const QString &Value, TCodeSelectionMode PasteMode, bool AddToUndoList);
    int InsertNormal(const QString &Value);
    int InsertLine(const QString &Value);
    int InsertColumn(const QString &Value, bool AddToUndoList);
    void SelectRaw(const TBufferCoord &Caret, TBufferCoord B, TBufferCoord E, TCodeSelectionMode Mode);
    void UndoItem();
    void RedoItem();
    void ExecuteWritingCommand(TCodeEditorCommand Command, QChar AChar, void *Data);
    void DoCharTyped(QChar AChar);
    void DoImeStr(const QString &S);
    void DoBackspace();
    void DoDeleteChar();
    void DoDeleteWordOrEOL(bool ToEOL);
    void DoDeleteLastWordOrBOL(bool ToBOL);
    void DoDeleteLine();
    void DoLineBreak(bool MoveCaret);
    void DoSetMarker(int N, void *Data);
    void DoScrollUpDown(int Delta);
    void SetScrollTimer(bool On);
    // The nearest cell of a pixel with its row kept inside the text.
    TDisplayCoord NearestCell(int X, int Y) const;
    int ExpandedLength(const QString &S) const { return codeedit::GetExpandedLength(S, fTabWidth); }

    ICodeEditHost *FHost;
    ICodeEditMetrics *FMetrics;
    ICodeEditClipboard *FClipboard;
    std::unique_ptr<ICodeEditMetrics> FOwnMetrics;

    bool fAlwaysShowCaret = false;
    TBufferCoord fBlockBegin{1, 1}, fBlockEnd{1, 1};
    int fCaretX = 1, fLastCaretX = 1, fCaretY = 1;
    int fCharsInWindow = 0, fCharWidth = 8;
    bool fInserting = true;
    std::unique_ptr<TCodeEditStringList> fOrigLines;
    TCodeEditStringList *fLines = nullptr;
    std::unique_ptr<TCodeEditUndoList> fOrigUndoList, fOrigRedoList;
    TCodeEditUndoList *fUndoList = nullptr, *fRedoList = nullptr;
    // A borrowed buffer: its lender, the lender's handlers it displaced,
    // and on the lender the editors that borrow from it.
    TCustomCodeEdit *fChainedEditor = nullptr;
    std::vector<TCustomCodeEdit *> fBorrowers;
    TCodeNotifyEvent fChainListCleared, fChainLinesChanging, fChainLinesChanged;
    TStringListChangeEvent fChainListDeleted, fChainListInserted, fChainListPutted;
    std::function<void(TCodeEditUndoList *)> fChainUndoAdded, fChainRedoAdded;
    int fLinesInWindow = 0, fLeftChar = 1, fMaxScrollWidth = 1024, fPaintLock = 0;
    bool fReadOnly = false;
    int fRightEdge = 80;
    TColor fRightEdgeColor = 0xC0C0C0;
    TScrollStyle FScrollBars = ssBothBars;
    TCodeBorderStyle fBorderStyle = TCodeBorderStyle::bsSingle;
    int fTextHeight = 16, fTextOffset = 0, fTopLine = 1;
    TCodeCustomHighlighter *fHighlighter = nullptr;
    TCodeSelectedColor fSelectedColor;
    TColor fActiveLineColor = clNone;
    std::array<TCodeEditMark *, 10> fBookMarks{};
    TCodeBookMarkOpt fBookMarkOpt;
    int fMouseWheelAccumulator = 0;
    TCodeEditCaretType fOverwriteCaret = ctBlock, fInsertCaret = ctVerticalLine;
    TPoint fCaretOffset{0, 0};
    TCodeEditKeyStrokes fKeyStrokes;
    bool fModified = false;
    TCodeEditMarkList fMarkList;
    int fExtraLineSpacing = 0;
    TCodeSelectionMode fSelectionMode = smNormal, fActiveSelectionMode = smNormal;
    bool fWantReturns = true, fWantTabs = false;
    TCodeGutter fGutter;
    int fTabWidth = 8;
    TRect fInvalidateRect{0, 0, 0, 0};
    uint16_t fStateFlags = 0;
    TCodeEditorOptions fOptions = CodeDefaultOptions;
    TCodeStatusChanges fStatusChanges = 0;
    uint16_t fLastKey = 0;
    TShiftState fLastShiftState = 0;
    struct THookedCommandHandlerEntry
    {
        THookedCommandEvent Event;
        void *Data;
    };
    TCodeHookList<THookedCommandHandlerEntry> fHookedCommandHandlers;
    TCodeEditKbdHandler fKbdHandler;
    int FPaintTransientLock = 0;
    bool fDestroying = false;
    int fGutterWidth = 30;
    int fMouseDownX = 0, fMouseDownY = 0;
    int fScrollDeltaX = 0, fScrollDeltaY = 0;
    bool fScrollTimerOn = false;
    bool FIsScrolling = false;
    TScrollHintFormat fScrollHintFormat = shfTopLineOnly;
    bool fHideSelection = false;
    TColor fColor = clWindow, fFontColor = clWindowText;
    TColor fScrollHintColor = clInfoBk;
    int fCursor = crIBeam;
    // The highlighter's attribute changes and its going away reach this
    // editor through these; declared last, they unhook before any state
    // their handlers use is torn down.
    TCodeConnection fHighlighterChanged, fHighlighterFreed;
};
