// What the editor does on a command: dispatch through the hooked handlers
// and execution, caret movement and words, indentation and case, bracket
// matching, options and properties, marks and bookmarks.
#include "report/editor/CodeEdit.h"
#include "platform/core/ScopeGuard.h"

#include <algorithm>

using namespace codeedit;

namespace {
// Line separator for text handed to the undo list and for the rows joined for InsertBlock. A
// deleted line end is recorded as this pair within the removed text.
const QString CRLF = QStringLiteral("\r\n");
// Space or tab, no other white space. The Home, End and Tab keys and the typing of a trailing
// blank share this test.
bool IsBlank(QChar c) { return c.unicode() == 32 || c.unicode() == 9; }
} // namespace

// ---------------------------------------------------------------------------
// Dispatch

TCodeEditorCommand TCustomCodeEdit::TranslateKeyCode(uint16_t Code, TShiftState Shift, void *&Data)
{
    // Resolves a key press in two passes: first as the second key of a two-key stroke begun by the
    // previous press (fLastKey, fLastShiftState), then as a stroke of its own. The pair has to be
    // tried first, or a key that also has a binding by itself could not finish a two-key stroke.
    // Data comes back null whatever is found.
    Data = nullptr;
    TCodeEditorCommand r = ecNone;
    int i = fKeyStrokes.FindKeycode2(fLastKey, fLastShiftState, Code, Shift);
    if (i >= 0)
        r = fKeyStrokes.Items(i)->Command();
    else {
        i = fKeyStrokes.FindKeycode(Code, Shift);
        if (i >= 0)
            r = fKeyStrokes.Items(i)->Command();
    }
    // An unbound key with a code from 48 to 145 is kept as a possible first key. With a stroke
    // Ctrl+K, B, the press of Ctrl+K yields no command and is stored here; the B that follows then
    // matches in FindKeycode2. In the other cases the stored key is cleared, so a half-entered
    // stroke does not survive a command.
    if (r == ecNone && Code >= 48 && Code <= 145) {
        fLastKey = Code;
        fLastShiftState = Shift;
    } else {
        fLastKey = 0;
        fLastShiftState = 0;
    }
    return r;
}

bool TCustomCodeEdit::KeyIsBound(uint16_t Code, TShiftState Shift) const
{
    // Unlike TranslateKeyCode, this leaves fLastKey untouched, so asking does not disturb a
    // two-key stroke in progress.
    if (fKeyStrokes.FindKeycode2(fLastKey, fLastShiftState, Code, Shift) >= 0 || fKeyStrokes.FindKeycode(Code, Shift) >= 0)
        return true;
    // The loop compares the first key alone, so a key that opens a two-key stroke counts as bound
    // even when both lookups above miss it.
    for (int i = 0; i < fKeyStrokes.Count(); ++i) {
        const TCodeEditKeyStroke *k = fKeyStrokes.Items(i);
        if (k->Key() == Code && k->Shift() == Shift)
            return true;
    }
    return false;
}

void TCustomCodeEdit::DoOnProcessCommand(TCodeEditorCommand &Command, QChar &AChar, void *Data)
{
    // Values above 1000 go to the user command event and the rest to the ordinary one, not to
    // both. Command and AChar are references, so a handler may replace them or cancel with ecNone,
    // and CommandProcessor goes on with the new values.
    if (Command > 1000) {
        if (OnProcessUserCommand)
            OnProcessUserCommand(this, Command, AChar, Data);
    } else if (OnProcessCommand)
        OnProcessCommand(this, Command, AChar, Data);
}

void TCustomCodeEdit::DoOnCommandProcessed(TCodeEditorCommand Command, QChar AChar, void *Data)
{
    if (OnCommandProcessed)
        OnCommandProcessed(this, Command, AChar, Data);
}

// Offers the command to the registered handlers in list order. A live handler is called even after
// an earlier one has set the shared handled flag, because the flag is read after the loop. A
// handled command becomes ecNone, which is how CommandProcessor learns to stop.
void TCustomCodeEdit::NotifyHookedCommandHandlers(bool AfterProcessing, TCodeEditorCommand &Command, QChar &AChar, void *Data)
{
    bool handled = false;
    for (const auto &slot : fHookedCommandHandlers.Handlers())
        if (slot->Live)
            slot->Call.Event(this, AfterProcessing, handled, Command, AChar, Data, slot->Call.Data);
    if (handled)
        Command = ecNone;
}

// Route of a command: the process event, the hooks before, execution, the hooks after, then the
// processed event. A stage that turns the command into ecNone skips what follows, except
// OnCommandProcessed, which is still raised and then sees ecNone. Commands from ecUserFirst up are
// not executed here but still pass through the hooks on both sides.
void TCustomCodeEdit::CommandProcessor(TCodeEditorCommand Command, QChar AChar, void *Data)
{
    DoOnProcessCommand(Command, AChar, Data);
    if (Command != ecNone) {
        NotifyHookedCommandHandlers(false, Command, AChar, Data);
        if (Command != ecNone && Command < ecUserFirst)
            ExecuteCommand(Command, AChar, Data);
        if (Command != ecNone)
            NotifyHookedCommandHandlers(true, Command, AChar, Data);
    }
    DoOnCommandProcessed(Command, AChar, Data);
}

TCodeConnection TCustomCodeEdit::RegisterCommandHandler(THookedCommandEvent Handler, void *HandlerData)
{
    // An empty handler gets an empty connection and no slot, since the notification loop calls
    // live slots without testing their function.
    if (!Handler)
        return {};
    return fHookedCommandHandlers.Add({std::move(Handler), HandlerData});
}

void TCustomCodeEdit::SetKeystrokes(const TCodeEditKeyStrokes *Value)
{
    if (!Value)
        fKeyStrokes.Clear();
    else
        fKeyStrokes.Assign(*Value);
}

void TCustomCodeEdit::AddKey(TCodeEditorCommand Command, uint16_t Key1, TShiftState SS1, uint16_t Key2, TShiftState SS2)
{
    TCodeEditKeyStroke *k = fKeyStrokes.Add();
    k->SetCommand(Command);
    k->SetKey(Key1);
    k->SetShift(SS1);
    k->SetKey2(Key2);
    k->SetShift2(SS2);
}

// ---------------------------------------------------------------------------
// Execution

void TCustomCodeEdit::ExecuteCommand(TCodeEditorCommand Command, QChar AChar, void *Data)
{
    // The paint lock is released by the scope guard, so it ends on an early return or an exception
    // as well. Command values are tested by range: markers first, then movement with its selecting
    // twins, then the rest in a switch. These tests rely on the enum keeping each group contiguous
    // and in order.
    IncPaintLock();
    TScopeExit unlock([this] { DecPaintLock(); });
    // A selecting command lies ecSelection above its plain counterpart. Subtracting that offset
    // lets one switch serve both, and sel tells the move methods whether to extend the selection.
    const bool sel = Command >= ecSelLeft && Command <= ecSelGotoXY;
    const TCodeEditorCommand base = sel ? static_cast<TCodeEditorCommand>(Command - ecSelection) : Command;
    const bool ro = GetReadOnly();
    // With the bookmark keys turned off the command is swallowed here; it does not fall through to
    // the switches below.
    if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        if (fBookMarkOpt.EnableKeys())
            GotoBookMark(Command - ecGotoMarker0);
        return;
    }
    if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
        if (fBookMarkOpt.EnableKeys())
            DoSetMarker(Command - ecSetMarker0, Data);
        return;
    }
    if ((Command >= ecLeft && Command <= ecGotoXY) || sel) {
        switch (base) {
        case ecLeft: MoveCaretHorz(-1, sel); break;
        case ecRight: MoveCaretHorz(1, sel); break;
        case ecPageLeft: MoveCaretHorz(-fCharsInWindow, sel); break;
        case ecPageRight: MoveCaretHorz(fCharsInWindow, sel); break;
        case ecLineStart: DoHomeKey(sel); break;
        case ecLineEnd: DoEndKey(sel); break;
        case ecUp: MoveCaretVert(-1, sel); break;
        case ecDown: MoveCaretVert(1, sel); break;
        case ecPageUp:
        case ecPageDown: {
            // The view and the caret move by the same count, so the caret keeps its screen row
            // where the text allows. With 20 lines in the window eoHalfPageScroll gives 10, and
            // eoScrollByOneLess then makes it 9. The count is held at 0 or more, or a very small
            // window would page in the wrong direction.
            int counter = fLinesInWindow;
            if (HasOption(eoHalfPageScroll))
                counter >>= 1;
            if (HasOption(eoScrollByOneLess))
                --counter;
            if (counter < 0)
                counter = 0;
            if (base == ecPageUp)
                counter = -counter;
            // The sum is taken in 64 bits because a top line near INT32_MAX plus the count would
            // overflow before the clamp could act.
            SetTopLine(static_cast<int>(std::clamp<int64_t>(int64_t(fTopLine) + counter, 1, INT32_MAX)));
            MoveCaretVert(counter, sel);
            break;
        }
        case ecPageTop:
        case ecPageBottom: {
            int64_t row = base == ecPageTop ? fTopLine : int64_t(fTopLine) + fLinesInWindow - 1;
            row = std::clamp<int64_t>(row, 1, std::max(1, DisplayLineCount()));
            MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(DisplayCoord(DisplayXY().Column, static_cast<int>(row))), sel);
            break;
        }
        case ecEditorTop: MoveCaretAndSelection(CaretXY(), BufferCoord(1, 1), sel); break;
        case ecEditorBottom: {
            int last = std::max(1, fLines->Count());
            MoveCaretAndSelection(CaretXY(), BufferCoord(static_cast<int>(LineAt(last).size()) + 1, last), sel);
            break;
        }
        case ecWordLeft: MoveCaretAndSelection(CaretXY(), PrevWordPos(), sel); break;
        case ecWordRight: MoveCaretAndSelection(CaretXY(), NextWordPos(), sel); break;
        case ecGotoXY:
            // Data, when given, must point to a TBufferCoord. Without it the command does nothing.
            if (Data)
                MoveCaretAndSelection(CaretXY(), *static_cast<const TBufferCoord *>(Data), sel);
            break;
        default: break;
        }
        return;
    }
    switch (Command) {
    case ecSelWord: SetWordBlock(CaretXY()); break;
    case ecSelectAll: SelectAll(); break;
    case ecCopy: CopyToClipboard(); break;
    case ecScrollUp: DoScrollUpDown(-1); break;
    case ecScrollDown: DoScrollUpDown(1); break;
    case ecScrollLeft: SetLeftChar(fLeftChar - 1); break;
    // One more column at INT32_MAX would overflow a signed int, so the value stays where it is.
    case ecScrollRight: SetLeftChar(fLeftChar == INT32_MAX ? fLeftChar : fLeftChar + 1); break;
    case ecInsertMode: SetInsertMode(true); break;
    case ecOverwriteMode: SetInsertMode(false); break;
    case ecToggleMode: SetInsertMode(!fInserting); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecMatchBracket: FindMatchingBracket(); break;
    case ecContextHelp:
        if (OnContextHelp)
            OnContextHelp(this, WordAtCursor());
        break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    default:
        // What reaches this default is handed to ExecuteWritingCommand, so a read-only editor
        // stops it here, while movement, selection and copying above still work.
        if (ro)
            break;
        ExecuteWritingCommand(Command, AChar, Data);
        // Without a selection both ends rest at the caret, so that the next
        // selecting move starts where the text change left the caret.
        if (!SelAvail()) {
            fBlockBegin = CaretXY();
            fBlockEnd = CaretXY();
        }
        break;
    }
}

// Read-only has already been checked by ExecuteCommand and is not tested again here, so a new
// caller has to make that check itself. Commands without a case are ignored.
void TCustomCodeEdit::ExecuteWritingCommand(TCodeEditorCommand Command, QChar AChar, void *Data)
{
    {
        switch (Command) {
        case ecDeleteLastChar: DoBackspace(); break;
        case ecDeleteChar: DoDeleteChar(); break;
        case ecDeleteWord: DoDeleteWordOrEOL(false); break;
        case ecDeleteEOL: DoDeleteWordOrEOL(true); break;
        case ecDeleteLastWord: DoDeleteLastWordOrBOL(false); break;
        case ecDeleteBOL: DoDeleteLastWordOrBOL(true); break;
        case ecDeleteLine: DoDeleteLine(); break;
        case ecClearAll: ClearAll(); break;
        case ecLineBreak: DoLineBreak(true); break;
        case ecInsertLine: DoLineBreak(false); break;
        case ecChar: DoCharTyped(AChar); break;
        case ecImeStr:
            // fromUtf16 is called without a length, so Data must point to UTF-16 text that ends in
            // a 0 unit.
            if (Data)
                DoImeStr(QString::fromUtf16(static_cast<const char16_t *>(Data)));
            break;
        case ecCut:
            if (SelAvail())
                CutToClipboard();
            break;
        case ecPaste: PasteFromClipboard(); break;
        case ecBlockIndent: DoBlockIndent(); break;
        case ecBlockUnindent: DoBlockUnindent(); break;
        case ecTab: DoTabKey(); break;
        case ecShiftTab: DoShiftTabKey(); break;
        case ecUpperCase:
        case ecLowerCase:
        case ecToggleCase:
        case ecTitleCase:
        case ecUpperCaseBlock:
        case ecLowerCaseBlock:
        case ecToggleCaseBlock: DoCaseChange(Command); break;
        default: break;
        }
    }
}

void TCustomCodeEdit::DoScrollUpDown(int Delta)
{
    // Scrolls by Delta lines and takes the caret along just far enough to stay in the window. If
    // the caret is already out of view, the command brings it back into view instead and does not
    // scroll.
    const int row = DisplayXY().Row;
    if (row < fTopLine || int64_t(row) >= int64_t(fTopLine) + fLinesInWindow) {
        EnsureCursorPosVisible();
        return;
    }
    SetTopLine(fTopLine + Delta);
    if (Delta < 0) {
        int64_t lastVisible = int64_t(fTopLine) + fLinesInWindow - 1;
        if (row > lastVisible)
            MoveCaretVert(static_cast<int>(lastVisible - row), false);
    } else if (row < fTopLine)
        MoveCaretVert(fTopLine - row, false);
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::ClearAll()
{
    // fBookMarks holds plain pointers to marks owned by fMarkList, so the two are emptied
    // together; otherwise the array would keep dangling pointers. The undo list goes too, so
    // clearing cannot be undone.
    fLines->Clear();
    fMarkList.Clear();
    fBookMarks.fill(nullptr);
    ClearUndo();
    SetModified(false);
}

void TCustomCodeEdit::DoSetMarker(int N, void *Data)
{
    // Works as a toggle by line. If bookmark N is already on the target line it is removed; if it
    // sits on another line it moves to the new place. Data may carry a position as a TBufferCoord,
    // and without it the caret is used.
    TBufferCoord p = Data ? *static_cast<const TBufferCoord *>(Data) : CaretXY();
    int x, y;
    if (GetBookMark(N, x, y)) {
        ClearBookMark(N);
        if (y != p.Line)
            SetBookMark(N, p.Char, p.Line);
    } else
        SetBookMark(N, p.Char, p.Line);
}

void TCustomCodeEdit::DoCharTyped(QChar AChar)
{
    // Control characters are dropped: tabs and line breaks have commands of their own, ecTab and
    // ecLineBreak.
    if (AChar.unicode() < 32 || AChar.unicode() == 127)
        return;
    if (SelAvail()) {
        // The selected text is read and recorded before SetSelTextPrimitive replaces it, since
        // afterwards it could no longer be read. In line mode the typed character starts at column
        // 1, whatever column the block began in.
        const TUndoBlockScope undoBlock(this);
        fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
        TBufferCoord start = BlockBegin();
        if (fActiveSelectionMode == smLine)
            start.Char = 1;
        SetSelTextPrimitive(QString(AChar));
        if (fActiveSelectionMode != smColumn)
            fUndoList->AddChange(crInsert, start, BlockEnd(), QString(), smNormal);
        return;
    }
    QString temp = LineText();
    const int len = static_cast<int>(temp.size());
    const int y = fCaretY;
    int filler = 0;
    if (fInserting && !HasOption(eoAutoSizeMaxScrollWidth) && fCaretX > std::max<int64_t>(fMaxScrollWidth, int64_t(len) + 1))
        return; // beyond the scroll width in virtual space: dropped
    if (len < fCaretX - 1) {
        // Blanks up to the caret; in overwrite mode the typed character is
        // then appended rather than written over a filler blank.
        int n = fCaretX - len - 1;
        // For the line "ab" with the caret at column 6, n is 3 and three spaces are added. On an
        // empty line GetLeftSpacing builds the blanks and its result may be shorter than n, so
        // filler counts the characters really added, and the insert position below is held to the
        // length of the text.
        QString fill = len > 0 ? QString(std::max(0, n), QChar(' ')) : GetLeftSpacing(n, true);
        temp += fill;
        filler = static_cast<int>(fill.size());
    }
    const TPastEolScope pastEol(this);
    const int p = std::min<int>(fCaretX - 1, static_cast<int>(temp.size()));
    QString helper;
    if (fInserting)
        temp.insert(p, AChar);
    else if (p < temp.size()) {
        helper = temp.mid(p, 1);
        temp[p] = AChar;
    } else
        temp.append(AChar);
    // p counts from 0, so the new character takes column p + 1 and the caret goes to p + 2. A
    // blank typed on a line of nothing but blanks is different under eoTrimTrailingSpaces: the
    // caret is set by the expanded width, as it cannot rely on blanks that trimming takes away.
    int newX = p + 2;
    if (fInserting && HasOption(eoTrimTrailingSpaces) && IsBlank(AChar) && TrimTrailingSpaces(temp).isEmpty())
        newX = ExpandedLength(temp) + 1;
    // Plain typing makes a single undo record. Filler blanks or an overwritten character add
    // another, and the block then ties them together so that one undo takes back the whole key
    // press.
    const bool block = filler > 0 || !helper.isEmpty();
    if (block)
        BeginUndoBlock();
    ProperSetLine(y - 1, temp);
    InternalSetCaretXY(BufferCoord(newX, y));
    if (filler > 0)
        fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(len + 1, y), BufferCoord(len + 1 + filler, y), QString(), smNormal);
    // An overwritten character is recorded as a deletion of its own, so
    // that redo can take it out again before inserting the typed one.
    if (!helper.isEmpty())
        fUndoList->AddChange(crSilentDeleteAfterCursor, BufferCoord(p + 1, y), BufferCoord(p + 2, y), helper, smNormal);
    fUndoList->AddChange(crInsert, BufferCoord(p + 1, y), BufferCoord(p + 2, y), QString(), smNormal);
    if (block)
        EndUndoBlock();
    // When the caret reaches the right edge the view jumps by up to 25 columns rather than by one,
    // so that typing does not scroll at each key. A window 80 wide moves by 25, one 10 wide by 9,
    // and the move is at least 1.
    if (int64_t(fCaretX) >= int64_t(fLeftChar) + fCharsInWindow)
        SetLeftChar(fLeftChar + std::max(1, std::min(fCharsInWindow - 1, 25)));
}

// Puts in a whole composed string as one undo step. Without a selection it makes up to three
// records in the same order as DoCharTyped: the blanks that reach the caret, the overwritten text,
// and the insertion.
void TCustomCodeEdit::DoImeStr(const QString &S)
{
    if (S.isEmpty())
        return;
    if (SelAvail()) {
        const TUndoBlockScope undoBlock(this);
        // The deletion is recorded in the mode it is made in, and the string
        // goes where the deletion left the caret.
        fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
        SetSelTextPrimitiveEx(fActiveSelectionMode, QString(), false);
        const TBufferCoord start = CaretXY();
        SetSelTextPrimitiveEx(smNormal, S, true);
        fUndoList->AddChange(crInsert, start, CaretXY(), QString(), smNormal);
        InvalidateGutter();
        return;
    }
    QString temp = LineText();
    const int len = static_cast<int>(temp.size());
    const int y = fCaretY;
    int filler = 0;
    if (len < fCaretX - 1) {
        filler = fCaretX - 1 - len;
        temp += QString(filler, QChar(' '));
    }
    const TPastEolScope pastEol(this);
    const int p = fCaretX - 1;
    QString helper;
    if (!fInserting) {
        // Both calls stop at the line end. With p = 3 on a line of 5 characters and a string of 4,
        // helper holds 2 characters, which is why the record below takes its end from
        // helper.size() and not from S.size().
        helper = temp.mid(p, S.size());
        temp.remove(p, S.size());
    }
    temp.insert(p, S);
    BeginUndoBlock();
    ProperSetLine(y - 1, temp);
    InternalSetCaretXY(BufferCoord(p + 1 + static_cast<int>(S.size()), y));
    // The blanks that reach the caret are part of the change, so that undo
    // leaves the line as it was.
    if (filler > 0)
        fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(len + 1, y), BufferCoord(len + 1 + filler, y), QString(), smNormal);
    if (!helper.isEmpty())
        fUndoList->AddChange(crSilentDeleteAfterCursor, BufferCoord(p + 1, y),
                             BufferCoord(p + 1 + static_cast<int>(helper.size()), y), helper, smNormal);
    fUndoList->AddChange(crInsert, BufferCoord(p + 1, y), BufferCoord(p + 1 + static_cast<int>(S.size()), y), QString(), smNormal);
    EndUndoBlock();
    if (int64_t(fCaretX) >= int64_t(fLeftChar) + fCharsInWindow)
        SetLeftChar(fLeftChar + std::max(1, std::min(fCharsInWindow - 1, 25)));
}

// Handles a selection, a caret past the line end, a caret at column 1 and a caret within the text.
// The last three share the AddChange at the bottom, which compares the caret with oldCaret, so a
// press that moves nothing, such as at the start of the text, leaves no record. Where the caret
// moves through virtual space, helper stays empty because no text was removed.
void TCustomCodeEdit::DoBackspace()
{
    const TBufferCoord oldCaret = CaretXY();
    if (SelAvail()) {
        const TBufferCoord b = fBlockBegin, e = fBlockEnd;
        // fBlockBegin is the anchor and may lie after fBlockEnd. The direction is kept through the
        // kind of change, and the ends are recorded in their unsorted order.
        const bool forward = b.Line < e.Line || (b.Line == e.Line && b.Char < e.Char);
        const QString helper = SelTextForUndo();
        const TCodeSelectionMode mode = fActiveSelectionMode;
        SetSelTextPrimitive(QString());
        fUndoList->AddChange(forward ? crDelete : crDeleteAfterCursor, b, e, helper, mode);
        EnsureCursorPosVisible();
        return;
    }
    QString temp = LineText();
    const int len = static_cast<int>(temp.size());
    const int y = fCaretY;
    QString helper;
    if (fCaretX > len + 1) {
        if (HasOption(eoSmartTabDelete) && len == 0) {
            // On an empty line the caret falls back to the indentation of the nearest line above
            // that is indented less. With the caret at column 9, c is 8; a line above indented by
            // 8 is passed over, one indented by 4 is taken, and the caret goes to column 5. If
            // there is none, w stays 0 and the caret goes to column 1.
            const int c = fCaretX - 1;
            int w = 0;
            for (int l = y - 1; l >= 1; --l) {
                int lw = HasOption(eoTrimTrailingSpaces) ? LeftSpacesEx(LineAt(l), true) : LeftSpaces(LineAt(l));
                if (lw < c) {
                    w = lw;
                    break;
                }
            }
            InternalSetCaretXY(BufferCoord(w + 1, y));
        } else if (HasOption(eoSmartTabDelete))
            InternalSetCaretXY(BufferCoord(len + 1, y));
        else
            InternalSetCaretXY(BufferCoord(fCaretX - 1, y));
    } else if (fCaretX == 1) {
        if (y > 1) {
            QString prev = LineAt(y - 1);
            if (HasOption(eoTrimTrailingSpaces))
                prev = TrimTrailingSpaces(prev);
            // The caret position is taken from the previous line after trimming and before the
            // join, so the caret lands exactly where the text of the old line now begins.
            const TBufferCoord newCaret = BufferCoord(static_cast<int>(prev.size()) + 1, y - 1);
            ProperSetLine(y - 2, prev + temp);
            fLines->Delete(y - 1);
            DoLinesDeleted(y, 1);
            helper = CRLF;
            InternalSetCaretXY(newCaret);
        }
    } else {
        const int s = LeftSpaces(temp);
        const QChar before = temp[fCaretX - 2];
        int count;
        // A single character is removed unless the caret stands right behind the leading blanks. A
        // surrogate pair is removed as a whole, since one half left behind would be invalid
        // UTF-16.
        if (before.unicode() > 32 || fCaretX - 1 != s) {
            count = 1;
            if (before.isLowSurrogate() && fCaretX - 3 >= 0 && temp[fCaretX - 3].isHighSurrogate())
                count = 2;
        } else if (HasOption(eoSmartTabDelete)) {
            // Looks upward for the nearest line with a smaller indentation. With s = 8 and such a
            // line at 4, four blanks go; if no line is indented less, w stays 0 and the whole
            // indentation goes.
            int w = 0;
            for (int l = y - 1; l >= 1; --l) {
                int lw = LeftSpaces(LineAt(l));
                if (lw < s) {
                    w = lw;
                    break;
                }
            }
            count = std::max(1, s - w);
        } else {
            // Deletes back to the previous tab stop. With a tab width of 8 and display column 11,
            // d is 2 and two spaces go; at column 9 the remainder is 0, so a full 8 is used. The
            // walk stops at the first character that is not a space, but a tab met before d is
            // reached is taken as well.
            int d = (DisplayXY().Column - 1) % fTabWidth;
            if (d == 0)
                d = fTabWidth;
            int i = 0;
            const int p = fCaretX - 1;
            while (i < d && p - i - 1 >= 0 && temp[p - i - 1].unicode() == 32)
                ++i;
            if (i < d && p - i - 1 >= 0 && temp[p - i - 1].unicode() == 9)
                ++i;
            count = std::max(1, i);
        }
        count = std::min(count, fCaretX - 1);
        helper = temp.mid(fCaretX - 1 - count, count);
        temp.remove(fCaretX - 1 - count, count);
        ProperSetLine(y - 1, temp);
        InternalSetCaretXY(BufferCoord(fCaretX - count, y));
    }
    if (!(CaretXY() == oldCaret))
        fUndoList->AddChange(crSilentDelete, CaretXY(), oldCaret, helper, smNormal);
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::DoDeleteChar()
{
    if (SelAvail()) {
        const TBufferCoord b = fBlockBegin, e = fBlockEnd;
        const bool forward = b.Line < e.Line || (b.Line == e.Line && b.Char < e.Char);
        const QString helper = SelTextForUndo();
        const TCodeSelectionMode mode = fActiveSelectionMode;
        SetSelTextPrimitive(QString());
        fUndoList->AddChange(forward ? crDelete : crDeleteAfterCursor, b, e, helper, mode);
        return;
    }
    QString temp = LineText();
    const int len = static_cast<int>(temp.size());
    const int y = fCaretY;
    const TBufferCoord caret = CaretXY();
    // At or past the line end the next line is pulled up; on the last line nothing happens. With
    // "ab" and the caret at column 5, two filler blanks are written first, so that the joined text
    // starts at the caret, and they get a record of their own next to the one for the line end.
    if (len < fCaretX) {
        if (y < fLines->Count()) {
            const int filler = fCaretX - 1 - len;
            const TUndoBlockScope undoBlock(this);
            if (filler > 0)
                fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(len + 1, y), caret, QString(), smNormal);
            const QString next = LineAt(y + 1);
            ProperSetLine(y - 1, temp + QString(std::max(0, filler), QChar(' ')) + next);
            fLines->Delete(y);
            DoLinesDeleted(y + 1, 1);
            InternalSetCaretXY(caret);
            fUndoList->AddChange(crSilentDeleteAfterCursor, caret, BufferCoord(1, y + 1), CRLF, smNormal);
        }
        return;
    }
    int count = 1;
    // A surrogate pair at the caret is deleted as one character, and the end of the record uses
    // the same count.
    if (temp[fCaretX - 1].isHighSurrogate() && fCaretX < len && temp[fCaretX].isLowSurrogate())
        count = 2;
    const QString helper = temp.mid(fCaretX - 1, count);
    temp.remove(fCaretX - 1, count);
    ProperSetLine(y - 1, temp);
    InternalSetCaretXY(caret);
    fUndoList->AddChange(crSilentDeleteAfterCursor, caret, BufferCoord(caret.Char + count, y), helper, smNormal);
}

// W marks the end of the range that is deleted from the caret on. For a word this is the word's
// end plus the spaces after it: in "foo  bar" with the caret at column 1, WordEndEx gives 4, the
// spaces move W to 6, and "bar" remains. When W passes the line end it moves to the start of the
// next line, so the two lines are joined and the leading spaces of the second go too.
void TCustomCodeEdit::DoDeleteWordOrEOL(bool ToEOL)
{
    const TBufferCoord caret = CaretXY();
    const int y = fCaretY;
    const QString line = LineText();
    const int len = static_cast<int>(line.size());
    TBufferCoord W;
    if (ToEOL)
        W = BufferCoord(len + 1, y);
    else {
        W = WordEndEx(caret);
        // For a caret in virtual space WordEndEx falls back to the line end, which lies before the
        // caret.
        const bool before = W.Line < y || (W.Line == y && W.Char < caret.Char);
        if (before || (W == caret && y < fLines->Count())) {
            if (W.Char > len) {
                // Past the end of the last line nothing follows: the range
                // must never grow back over the text before the caret.
                if (y >= fLines->Count())
                    return;
                W = BufferCoord(1, y + 1);
            } else if (line[W.Char - 1].unicode() != 32)
                ++W.Char;
        }
        const QString wl = LineAt(W.Line);
        while (W.Char <= wl.size() && wl[W.Char - 1].unicode() == 32)
            ++W.Char;
    }
    // An empty or backward range ends here, before an undo block is opened or the line is changed.
    const bool forward = W.Line > y || (W.Line == y && W.Char > caret.Char);
    if (!forward)
        return;
    const TUndoBlockScope undoBlock(this);
    // Deleting from virtual space keeps the caret's column: the blanks that
    // reach it are written and recorded first.
    if (fCaretX > len + 1 && !HasOption(eoTrimTrailingSpaces)) {
        ProperSetLine(y - 1, line + QString(fCaretX - 1 - len, QChar(' ')));
        fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(len + 1, y), caret, QString(), smNormal);
    }
    // The range is selected and deleted as a stream even if the user works in column or line mode,
    // and the user's mode is put back afterwards. The removed text has to be read while the
    // selection still stands.
    const TCodeSelectionMode oldMode = fActiveSelectionMode;
    SelectRaw(caret, caret, W, smNormal);
    const TBufferCoord start = BlockBegin();
    const QString removed = SelText();
    SetSelTextPrimitiveEx(smNormal, QString(), false);
    fUndoList->AddChange(crSilentDeleteAfterCursor, start, W, removed, smNormal);
    fActiveSelectionMode = oldMode;
    InternalSetCaretXY(caret);
}

void TCustomCodeEdit::DoDeleteLastWordOrBOL(bool ToBOL)
{
    // Deletes back from the caret, to column 1 or to the previous word. At column 1 with ToBOL, or
    // where PrevWordPos finds nowhere to go, W equals the caret and nothing is done.
    const TBufferCoord caret = CaretXY();
    const TBufferCoord W = ToBOL ? BufferCoord(1, fCaretY) : PrevWordPos();
    if (W == caret)
        return;
    const TCodeSelectionMode oldMode = fActiveSelectionMode;
    SelectRaw(caret, W, caret, smNormal);
    const TBufferCoord end = BlockEnd();
    // If both ends coincide although W and the caret differ, there is no text between them. The
    // caret then simply moves to W, and no undo record is made.
    if (BlockBegin() == end) {
        fActiveSelectionMode = oldMode;
        InternalSetCaretXY(W);
        return;
    }
    const QString removed = SelText();
    SetSelTextPrimitiveEx(smNormal, QString(), false);
    fUndoList->AddChange(crSilentDelete, W, end, removed, smNormal);
    fActiveSelectionMode = oldMode;
    InternalSetCaretXY(W);
}

void TCustomCodeEdit::DoDeleteLine()
{
    // The last line is emptied rather than removed, so its record holds the text without a line
    // end. Another line is deleted outright and recorded with CRLF, over a range that ends at
    // column 1 of the following line. An empty last line is left alone, as there is nothing to
    // delete.
    const int y = fCaretY;
    if (fLines->Count() == 0 || (y >= fLines->Count() && LineText().isEmpty()))
        return;
    if (SelAvail())
        SetBlockBegin(CaretXY());
    const QString line = LineText();
    if (y >= fLines->Count()) {
        fLines->SetStrings(y - 1, QString());
        fUndoList->AddChange(crSilentDeleteAfterCursor, BufferCoord(1, y),
                             BufferCoord(static_cast<int>(line.size()) + 1, y), line, smNormal);
    } else {
        fLines->Delete(y - 1);
        DoLinesDeleted(y - 1, 1);
        fUndoList->AddChange(crSilentDeleteAfterCursor, BufferCoord(1, y), BufferCoord(1, y + 1), line + CRLF, smNormal);
    }
    InternalSetCaretXY(BufferCoord(1, y));
}

void TCustomCodeEdit::DoLineBreak(bool MoveCaret)
{
    // ecLineBreak passes MoveCaret as true, ecInsertLine as false so that the caret stays behind.
    // After a selection is removed, one of four branches applies: empty line, caret behind the
    // text, caret at column 1, caret inside the text. Each inserts one line, records crLineBreak
    // and sets insertedAt; the common end then shifts the marks and places the caret. One undo
    // block covers it all.
    const TUndoBlockScope undoBlock(this);
    if (SelAvail()) {
        const TBufferCoord b = fBlockBegin, e = fBlockEnd;
        const QString helper = SelTextForUndo();
        const TCodeSelectionMode mode = fActiveSelectionMode;
        SetSelTextPrimitive(QString());
        fUndoList->AddChange(crDelete, b, e, helper, mode);
    }
    // An empty text has no line that could be broken, and the SetStrings and Insert calls below
    // need one.
    if (fLines->Count() == 0)
        fLines->Add(QString());
    const QString temp = LineText();
    const int len = static_cast<int>(temp.size());
    const int y = fCaretY;
    int insertedAt; // 1-based line number the new line took
    TBufferCoord newCaret = CaretXY();
    if (len == 0) {
        // An empty line has no indentation to copy, so the nearest line above that is not empty
        // provides it. If there is none, i stays 0.
        int i = 0;
        if (HasOption(eoAutoIndent))
            for (int l = y; l >= 1; --l)
                if (!LineAt(l).isEmpty()) {
                    i = LeftSpacesEx(LineAt(l), true);
                    break;
                }
        fLines->Insert(y - 1, QString());
        fUndoList->AddChange(crLineBreak, BufferCoord(1, y), BufferCoord(1, y), QString(), smNormal);
        insertedAt = y;
        newCaret = MoveCaret ? BufferCoord(i + 1, y + 1) : CaretXY();
    } else if (fCaretX > len) {
        const int i = HasOption(eoAutoIndent) ? LeftSpaces(temp) : 0;
        // The indentation goes onto the new line; the caret line stays as
        // it is, blanks and all.
        const QString indent = MoveCaret ? temp.left(i) : QString();
        // The recorded position is held to len + 1, so that a caret in virtual space does not
        // enter the undo record. With eoTrimTrailingSpaces the new line is stored empty, yet the
        // caret still goes to column i + 1, which may then lie past its end.
        const TBufferCoord at = BufferCoord(std::min(fCaretX, len + 1), y);
        fLines->Insert(y, HasOption(eoTrimTrailingSpaces) ? QString() : indent);
        fUndoList->AddChange(crLineBreak, at, at, QString(), smNormal);
        insertedAt = y + 1;
        if (MoveCaret)
            newCaret = BufferCoord(i + 1, y + 1);
    } else if (fCaretX == 1) {
        // At column 1 an empty line is put above, which leaves the text line whole. insertedAt is
        // y here, not y + 1, so that marks on the text line move down with it.
        fLines->Insert(y - 1, QString());
        fUndoList->AddChange(crLineBreak, BufferCoord(1, y), BufferCoord(1, y), temp, smNormal);
        insertedAt = y;
        newCaret = MoveCaret ? BufferCoord(1, y + 1) : BufferCoord(1, y);
    } else {
        const QString head = temp.left(fCaretX - 1);
        const QString tail = temp.mid(fCaretX - 1);
        // The new line takes over the indentation of the head. For "    abcd" broken before "cd",
        // i is 4 and the new line becomes the spacing plus "cd". The caret goes by the length of
        // spacing, not by i, because GetLeftSpacing may use fewer characters than columns.
        const int i = LeftSpacesEx(head, true);
        const QString spacing = GetLeftSpacing(i, true);
        const TBufferCoord at = CaretXY();
        // The head stays, blanks and all, unless trailing blanks are trimmed.
        const QString storedHead = HasOption(eoTrimTrailingSpaces) ? TrimTrailingSpaces(head) : head;
        fLines->SetStrings(y - 1, head);
        fLines->Insert(y, HasOption(eoTrimTrailingSpaces) ? TrimTrailingSpaces(spacing + tail) : spacing + tail);
        fUndoList->AddChange(crLineBreak, at, at, tail, smNormal);
        // Blanks taken off the head are recorded as they were (a tab stays
        // a tab on undo).
        if (storedHead != head) {
            fLines->SetStrings(y - 1, storedHead);
            fUndoList->AddChange(crSilentDelete, BufferCoord(static_cast<int>(storedHead.size()) + 1, y),
                                 BufferCoord(static_cast<int>(head.size()) + 1, y), head.mid(storedHead.size()), smNormal);
        }
        insertedAt = y + 1;
        if (MoveCaret)
            newCaret = BufferCoord(static_cast<int>(spacing.size()) + 1, y + 1);
    }
    // Marks are shifted after the new line is in the text and before the caret is set. insertedAt
    // names the inserted line itself, so marks that stood on that number or below it move down by
    // one.
    DoLinesInserted(insertedAt, 1);
    {
        const TPastEolScope pastEol(this);
        InternalSetCaretXY(newCaret);
    }
    SetBlockBegin(CaretXY());
    EnsureCursorPosVisible();
    UpdateLastCaretX();
}

// ---------------------------------------------------------------------------
// Caret movement and words

bool TCustomCodeEdit::IsWordBreakChar(QChar C) const
{
    // The highlighter decides if there is one. Otherwise the ASCII ranges leave digits, letters,
    // the underscore (95) and the codes from 127 up as parts of a word.
    if (fHighlighter)
        return fHighlighter->IsWordBreakChar(C);
    const char16_t u = C.unicode();
    return u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96 || (u >= 123 && u <= 126);
}

bool TCustomCodeEdit::IsIdentChar(QChar C) const
{
    // The break test has the last word: a character that a highlighter reports as both identifier
    // and break does not count as an identifier here.
    const bool ident = fHighlighter ? fHighlighter->IsIdentChar(C) : C.unicode() > 32;
    return ident && !IsWordBreakChar(C);
}

bool TCustomCodeEdit::IsWhiteChar(QChar C) const
{
    if (fHighlighter)
        return fHighlighter->IsWhiteChar(C);
    return C.unicode() <= 32 || (!IsIdentChar(C) && !IsWordBreakChar(C));
}

// Finds the start of the next word: past the rest of the current one, then past what separates
// them. In "foo bar" from column 1 the first scan stops at 4 and the second at 5. A scan gives 0
// when it finds nothing, and the answer is then the line end. Behind the text it goes to the first
// word of the next line, or to column 1 if that line has none. A line number outside the text
// returns XY unchanged.
TBufferCoord TCustomCodeEdit::NextWordPosEx(const TBufferCoord &XY) const
{
    if (XY.Line < 1 || XY.Line > fLines->Count())
        return XY;
    const QString line = LineAt(XY.Line);
    const int L = static_cast<int>(line.size());
    int x = XY.Char;
    auto wb = [this](QChar c) { return IsWordBreakChar(c); };
    auto id = [this](QChar c) { return IsIdentChar(c); };
    if (x < L) {
        if (x >= 1 && IsIdentChar(line[x - 1]))
            x = StrScanForCharInCategory(line, x, wb);
        if (x > 0)
            x = StrScanForCharInCategory(line, x, id);
        if (x == 0)
            x = L + 1;
        return BufferCoord(x, XY.Line);
    }
    if (XY.Line < fLines->Count()) {
        const QString next = LineAt(XY.Line + 1);
        x = StrScanForCharInCategory(next, 1, id);
        return BufferCoord(x == 0 ? 1 : x, XY.Line + 1);
    }
    return XY;
}

// Goes back to the start of the word before XY. In "foo bar" from column 5 the space before the
// caret sends the first scan back to column 3; the scan for a break before that finds none and
// gives 0, and adding 1 makes column 1. A column in virtual space is first pulled back to the line
// end.
TBufferCoord TCustomCodeEdit::PrevWordPosEx(const TBufferCoord &XY) const
{
    if (XY.Line < 1 || XY.Line > fLines->Count())
        return XY;
    const QString line = LineAt(XY.Line);
    const int L = static_cast<int>(line.size());
    int x = std::min(XY.Char, L + 1);
    auto wb = [this](QChar c) { return IsWordBreakChar(c); };
    auto id = [this](QChar c) { return IsIdentChar(c); };
    if (x > 1) {
        if (IsWordBreakChar(line[x - 2]))
            x = StrRScanForCharInCategory(line, x - 1, id);
        if (x > 0)
            x = StrRScanForCharInCategory(line, x - 1, wb) + 1;
        // x is 0 here when just break characters stand before the caret. The move then ends behind
        // the text of the previous line, or at the start of the text when there is no previous
        // line.
        if (x == 0) {
            if (XY.Line > 1)
                return BufferCoord(static_cast<int>(LineAt(XY.Line - 1).size()) + 1, XY.Line - 1);
            return BufferCoord(1, 1);
        }
        return BufferCoord(x, XY.Line);
    }
    if (XY.Line > 1)
        return BufferCoord(static_cast<int>(LineAt(XY.Line - 1).size()) + 1, XY.Line - 1);
    return XY;
}

// If the character before XY is a break character, or XY is at column 1, that column is already
// the start and is returned. Otherwise the word begins one column after the nearest break to the
// left, or at column 1 when the scan finds none.
TBufferCoord TCustomCodeEdit::WordStartEx(const TBufferCoord &XY) const
{
    if (XY.Line < 1 || XY.Line > fLines->Count())
        return XY;
    const QString line = LineAt(XY.Line);
    int x = std::min(XY.Char, static_cast<int>(line.size()) + 1);
    if (x > 1 && !IsWordBreakChar(line[x - 2]))
        x = StrRScanForCharInCategory(line, x - 1, [this](QChar c) { return IsWordBreakChar(c); }) + 1;
    return BufferCoord(x, XY.Line);
}

// Gives the column of the first break character at or after XY, or the line end if there is none.
// On a break character this is XY itself, and for a column in virtual space it lies before XY;
// DoDeleteWordOrEOL has branches for both results.
TBufferCoord TCustomCodeEdit::WordEndEx(const TBufferCoord &XY) const
{
    if (XY.Line < 1 || XY.Line > fLines->Count())
        return XY;
    const QString line = LineAt(XY.Line);
    int x = StrScanForCharInCategory(line, XY.Char, [this](QChar c) { return IsWordBreakChar(c); });
    if (x == 0)
        x = static_cast<int>(line.size()) + 1;
    return BufferCoord(x, XY.Line);
}

QString TCustomCodeEdit::GetWordAtRowCol(const TBufferCoord &XY) const
{
    if (XY.Line < 1 || XY.Line > fLines->Count())
        return QString();
    const QString line = LineAt(XY.Line);
    const int L = static_cast<int>(line.size());
    // The position has to be on an identifier character; directly behind a word the result is
    // empty.
    if (L == 0 || XY.Char < 1 || XY.Char > L || !IsIdentChar(line[XY.Char - 1]))
        return QString();
    // s and e are columns counted from 1, with e one past the word. For "foo bar" at column 2 they
    // end at 1 and 4, which makes three characters.
    int s = XY.Char, e = XY.Char;
    while (e <= L && IsIdentChar(line[e - 1]))
        ++e;
    while (s > 1 && IsIdentChar(line[s - 2]))
        --s;
    return line.mid(s - 1, e - s);
}

// Common end of the caret moves. A selecting move sets the anchor at ptBefore when nothing is
// selected yet and then shifts just the block end; a plain move collapses the selection to the
// target. With eoGroupUndo a group break is added first, so that typing before and after the move
// is not merged into one undo group.
void TCustomCodeEdit::MoveCaretAndSelection(const TBufferCoord &ptBefore, const TBufferCoord &ptAfter, bool SelectionCommand)
{
    if (HasOption(eoGroupUndo) && fUndoList->CanUndo())
        fUndoList->AddGroupBreak();
    IncPaintLock();
    if (SelectionCommand) {
        if (!SelAvail())
            SetBlockBegin(ptBefore);
        SetBlockEnd(ptAfter);
    } else
        SetBlockBegin(ptAfter);
    InternalSetCaretXY(ptAfter);
    DecPaintLock();
}

// With eoScrollPastEol off, a single step over a line edge goes on to the neighbouring line: on a
// line of 5 characters with the caret at column 6, a step right leads to column 1 of the next
// line. Larger steps stop at the edge instead. With the option on, the column may run past the
// text, so the sum is made in 64 bits and limited.
void TCustomCodeEdit::MoveCaretHorz(int DX, bool SelectionCommand)
{
    const int x = fCaretX, y = fCaretY;
    const int L = static_cast<int>(LineText().size());
    const bool pastEol = HasOption(eoScrollPastEol);
    TBufferCoord dst;
    if (!pastEol && DX == -1 && x == 1 && y > 1)
        dst = BufferCoord(static_cast<int>(LineAt(y - 1).size()) + 1, y - 1);
    else if (!pastEol && DX == 1 && x > L && y < fLines->Count())
        dst = BufferCoord(1, y + 1);
    else {
        int64_t nx = std::max<int64_t>(1, int64_t(x) + DX);
        if (DX > 0 && !pastEol)
            nx = std::min<int64_t>(nx, L + 1);
        dst = BufferCoord(static_cast<int>(std::min<int64_t>(nx, INT32_MAX)), y);
    }
    // The first argument counts just when nothing is selected. fBlockBegin serves for it because
    // without a selection both block ends rest at the caret.
    MoveCaretAndSelection(fBlockBegin, dst, SelectionCommand);
}

void TCustomCodeEdit::MoveCaretVert(int DY, bool SelectionCommand)
{
    // Moves in display coordinates, so that the caret keeps its visual column across lines with
    // tabs, and converts back at the end.
    const TDisplayCoord o = DisplayXY();
    TDisplayCoord dst = o;
    int64_t row = int64_t(o.Row) + DY;
    if (DY >= 0) {
        if (row > fLines->Count())
            row = std::max(1, fLines->Count());
    } else if (row < 1)
        row = 1;
    dst.Row = static_cast<int>(row);
    if (o.Row != dst.Row && HasOption(eoKeepCaretX))
        dst.Column = fLastCaretX;
    const TBufferCoord target = DisplayToBufferPos(dst);
    // The move may overwrite fLastCaretX, so it is put back. A run of vertical moves thus keeps
    // aiming at one column: from column 20 through a line of 5 characters and on to a long line,
    // eoKeepCaretX returns the caret to 20.
    const int saved = fLastCaretX;
    MoveCaretAndSelection(fBlockBegin, target, SelectionCommand);
    fLastCaretX = saved;
}

void TCustomCodeEdit::DoHomeKey(bool Selection)
{
    // With eoEnhanceHomeKey the key switches between the first character that is not blank and
    // column 1. On a line indented by 4, column 10 leads to 5, column 5 to 1, and column 1 back to
    // 5; from inside the indentation, say column 3, the caret goes to 1.
    int target = 1;
    if (HasOption(eoEnhanceHomeKey)) {
        const QString s = LineText();
        int f = 0;
        while (f < s.size() && IsBlank(s[f]))
            ++f;
        if (fCaretX - 1 > f)
            target = f + 1;
        else if (fCaretX != 1)
            target = 1;
        else
            target = f + 1;
    }
    MoveCaretAndSelection(CaretXY(), BufferCoord(target, fCaretY), Selection);
}

void TCustomCodeEdit::DoEndKey(bool Selection)
{
    const QString s = LineText();
    const int L = static_cast<int>(s.size());
    int target = L + 1;
    // The key stops behind the last character that is not blank, and goes to the real line end if
    // the caret is already there. For "ab" followed by two spaces it goes to column 3 first and
    // then to 5.
    if (HasOption(eoEnhanceEndKey)) {
        int e = L;
        while (e > 0 && IsBlank(s[e - 1]))
            --e;
        target = fCaretX == e + 1 ? L + 1 : e + 1;
    }
    MoveCaretAndSelection(CaretXY(), BufferCoord(target, fCaretY), Selection);
}

// ---------------------------------------------------------------------------
// Indentation, tabs and case

void TCustomCodeEdit::DoTabKey()
{
    // With eoTabIndent a suitable selection is indented as a block. Otherwise the key works out a
    // distance, removes any selection, and inserts blanks or just moves the caret. Deletion and
    // insertion share one undo block.
    if (HasOption(eoTabIndent) && (SelTabBlock() || SelTabLine())) {
        const bool tabLine = SelTabLine() && !SelTabBlock();
        DoBlockIndent();
        // A selected single line is stretched back to column 1 so that it covers the indentation
        // just added. The block ends are unsorted, hence the test for which of them is the left
        // one.
        if (tabLine) {
            if (fBlockBegin.Char < fBlockEnd.Char)
                fBlockBegin.Char = 1;
            else
                fBlockEnd.Char = 1;
        }
        return;
    }
    int i = 0, c = 0, smartLine = 0;
    if (HasOption(eoSmartTabs) && fCaretY > 1 && fCaretY <= fLines->Count()) {
        const int col = DisplayXY().Column;
        // Smart tabs aim at the next word start of the nearest line above that is long enough to
        // reach the caret. Over "ab  cdef" from column 1, j passes the word to 3 and the blanks to
        // 5, so i is 4. The caret column is converted for each line separately because tabs make
        // buffer and display columns differ.
        for (int l = fCaretY - 1; l >= 1; --l) {
            c = DisplayToBufferPos(DisplayCoord(col, l)).Char;
            const QString s = LineAt(l);
            if (s.size() >= c) {
                int j = c;
                while (j <= s.size() && !IsBlank(s[j - 1]))
                    ++j;
                while (j <= s.size() && IsBlank(s[j - 1]))
                    ++j;
                i = j - c;
                smartLine = l;
                break;
            }
        }
    }
    const TUndoBlockScope undoBlock(this);
    if (SelAvail()) {
        const TBufferCoord b = fBlockBegin, e = fBlockEnd;
        const QString helper = SelTextForUndo();
        const TCodeSelectionMode mode = fActiveSelectionMode;
        SetSelTextPrimitive(QString());
        fUndoList->AddChange(crDelete, b, e, helper, mode);
    }
    const TBufferCoord oldCaret = CaretXY();
    const QString line = LineText();
    const int L = static_cast<int>(line.size());
    const int dispCol = DisplayXY().Column;
    if (i == 0 || smartLine == 0) {
        smartLine = 0;
        // Without a smart target the distance is the plain tab step. With a tab width of 4 and the
        // caret at column 6, spaces give 4 - 5 % 4 = 3, which leads to column 9.
        i = HasOption(eoTabsToSpaces) ? fTabWidth - ((fCaretX - 1) % fTabWidth) : fTabWidth;
    }
    QString T;
    int64_t newX;
    if (HasOption(eoTabsToSpaces)) {
        T = QString(i, QChar(' '));
        newX = int64_t(fCaretX) + i;
    } else if (HasOption(eoTrimTrailingSpaces) && fCaretX >= L + 1) {
        // Blanks at the line end would be trimmed away again, so T stays empty and just the caret
        // moves right, by at least one column. As no text changes, no insertion is recorded.
        int dist = smartLine ? BufferToDisplayPos(BufferCoord(c + i, smartLine)).Column - dispCol
                             : fTabWidth - ((dispCol - 1) % fTabWidth);
        newX = int64_t(fCaretX) + std::max(1, dist);
    } else {
        bool textBefore = false;
        for (int k = 0; k < std::min(fCaretX - 1, L); ++k)
            if (!IsBlank(line[k]))
                textBefore = true;
        // Within the indentation the smart distance is filled with tabs and then spaces. With a
        // tab width of 8, display column 3 and target column 21, d is 18: the first tab takes the
        // 6 columns to the next stop, a second takes 8, and four spaces cover the rest. Behind
        // other text a single tab is inserted.
        if (smartLine && !textBefore) {
            int d = BufferToDisplayPos(BufferCoord(c + i, smartLine)).Column - dispCol;
            const int s = fTabWidth - ((dispCol - 1) % fTabWidth);
            if (d >= s) {
                T += QChar(9);
                d -= s;
            }
            while (d >= fTabWidth) {
                T += QChar(9);
                d -= fTabWidth;
            }
            if (d > 0)
                T += QString(d, QChar(' '));
            if (T.isEmpty())
                T = QString(QChar(9));
        } else
            T = QString(QChar(9));
        newX = int64_t(fCaretX) + T.size();
    }
    if (!T.isEmpty()) {
        // The tab goes in at the caret whatever the selection mode; blanks
        // written to reach a caret past the line end are recorded by the
        // insertion itself.
        SetSelTextPrimitiveEx(smNormal, T, true);
        fUndoList->AddChange(crInsert, oldCaret, CaretXY(), QString(), smNormal);
    }
    {
        const TPastEolScope pastEol(this);
        InternalSetCaretXY(BufferCoord(static_cast<int>(std::min<int64_t>(newX, INT32_MAX)), fCaretY));
    }
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::DoShiftTabKey()
{
    // With eoTabIndent a selected block or line is unindented. Otherwise the key looks for a
    // column x to the left of the caret and deletes the text between the two.
    if (HasOption(eoTabIndent) && (SelTabBlock() || SelTabLine())) {
        DoBlockUnindent();
        return;
    }
    const QString line = LineText();
    const int L = static_cast<int>(line.size());
    int x = fCaretX;
    if (HasOption(eoSmartTabs) && x > 1 && fCaretY > 1 && fCaretY <= fLines->Count()) {
        // Counterpart of the smart tab: on the nearest line above that reaches the caret, it goes
        // back over spaces and then over the word before them. Under "ab  cdef" the caret moves
        // from column 9 to 5, and from 5 to 1.
        for (int l = fCaretY - 1; l >= 1; --l) {
            const QString s = LineAt(l);
            if (s.size() >= x - 1) {
                int p = x - 1;
                while (p >= 1 && s[p - 1].unicode() == 32)
                    --p;
                while (p >= 1 && s[p - 1].unicode() != 32)
                    --p;
                x = std::max(1, p + 1);
                break;
            }
        }
    }
    if (x == fCaretX) {
        // Used when the smart search gave no new column. t is the tab stop before the caret: with
        // a tab width of 4, column 6 gives 5 and column 5 gives 1. Past the line end the caret
        // goes straight to t; a tab before the caret is removed alone; spaces are removed back to
        // t, but not beyond other text.
        const int t = ((fCaretX - 2) / fTabWidth) * fTabWidth + 1;
        if (x > L)
            x = std::max(1, t);
        else if (x > t && x >= 2 && line[x - 2].unicode() == 9)
            --x;
        else
            while (x > t && (x - 1 > L || line[x - 2].unicode() == 32))
                --x;
    }
    if (x != fCaretX && x >= 1) {
        const TBufferCoord oldCaret = CaretXY();
        const int from = x - 1;
        // Just characters that exist are cut. For a caret in virtual space the count ends at the
        // line length and may be 0, so that the caret alone moves.
        const int count = std::max(0, std::min(fCaretX - 1, L) - from);
        const QString helper = line.mid(from, count);
        QString temp = line;
        temp.remove(from, count);
        ProperSetLine(fCaretY - 1, temp);
        InternalSetCaretXY(BufferCoord(x, fCaretY));
        fUndoList->AddChange(crSilentDelete, BufferCoord(x, fCaretY), oldCaret, helper, smNormal);
    }
}

void TCustomCodeEdit::DoBlockIndent()
{
    if (!SelAvail())
        return;
    const TBufferCoord B = BlockBegin(), E = BlockEnd();
    const TCodeSelectionMode oldMode = fActiveSelectionMode;
    // A selection that ends at column 1 has nothing selected on that last line, so the line is
    // left out. DoBlockUnindent follows the same rule.
    const int lastLine = E.Char == 1 ? E.Line - 1 : E.Line;
    if (lastLine < B.Line)
        return;
    const int newCaretX = E.Char == 1 ? 1 : (HasOption(eoTabsToSpaces) ? fCaretX + fTabWidth : fCaretX + 1);
    const QString U = HasOption(eoTabsToSpaces) ? QString(fTabWidth, QChar(' ')) : QString(QChar(9));
    QStringList rows;
    for (int l = B.Line; l <= lastLine; ++l)
        rows.append(U);
    // In column mode the blanks go in at the left edge of the block, otherwise at the line start.
    // InsertBlock gets one copy of U for each row.
    const int x = oldMode == smColumn ? std::min(B.Char, E.Char) : 1;
    const int ul = static_cast<int>(U.size());
    {
        const TUndoBlockScope undoBlock(this);
        InsertBlock(BufferCoord(x, B.Line), BufferCoord(x, lastLine), rows.join(CRLF), true);
        fUndoList->AddChange(crIndent, B, E, QString(), smColumn);
        fUndoList->AddChange(crIndent, BufferCoord(B.Char + ul, B.Line), BufferCoord(E.Char + ul, E.Line), QString(), smColumn);
    }
    // Both ends move right with their text. An end at column 1 stays, because its line was not
    // indented.
    const TBufferCoord nb = BufferCoord(B.Char + ul, B.Line);
    const TBufferCoord ne = E.Char > 1 ? BufferCoord(E.Char + ul, E.Line) : E;
    fActiveSelectionMode = oldMode;
    SetCaretAndSelection(BufferCoord(newCaretX, fCaretY == B.Line || fCaretY == E.Line ? fCaretY : E.Line), nb, ne);
    SetActiveSelectionMode(oldMode);
}

void TCustomCodeEdit::DoBlockUnindent()
{
    if (!SelAvail())
        return;
    const TBufferCoord B = BlockBegin(), E = BlockEnd();
    const TCodeSelectionMode oldMode = fActiveSelectionMode;
    const int lastLine = E.Char == 1 ? E.Line - 1 : E.Line;
    if (lastLine < B.Line)
        return;
    // Works in two passes: the first measures what each line can give up, and the second cuts it.
    // If no line has anything to remove, the method leaves before it changes the text or the undo
    // list.
    const TBufferCoord oldCaret = CaretXY();
    std::vector<int> offsets, amounts;
    bool any = false;
    for (int l = B.Line; l <= lastLine; ++l) {
        const QString s = LineAt(l);
        const int off = oldMode == smColumn ? std::min({B.Char - 1, E.Char - 1, static_cast<int>(s.size())}) : 0;
        // A line loses one tab, or up to fTabWidth spaces, or fewer spaces with the tab that
        // follows them. With a width of 4, six spaces lose 4, and two spaces followed by a tab
        // lose all 3 characters.
        int r = 0;
        if (off < s.size() && s[off].unicode() == 9)
            r = 1;
        else {
            while (r < fTabWidth && off + r < s.size() && s[off + r].unicode() == 32)
                ++r;
            if (r < fTabWidth && off + r < s.size() && s[off + r].unicode() == 9)
                ++r;
        }
        offsets.push_back(off);
        amounts.push_back(r);
        any = any || r > 0;
    }
    if (!any)
        return;
    QStringList pieces;
    for (int l = B.Line; l <= lastLine; ++l) {
        const int k = l - B.Line;
        QString s = LineAt(l);
        // A line that loses nothing still adds an empty piece, so the recorded text has one row
        // for each line of the block and the rows stay matched to their lines.
        pieces.append(s.mid(offsets[k], amounts[k]));
        if (amounts[k] > 0) {
            s.remove(offsets[k], amounts[k]);
            fLines->SetStrings(l - 1, s);
        }
    }
    fUndoList->AddChange(crUnindent, B, E, pieces.join(CRLF), oldMode);
    if (oldMode != smColumn) {
        // The caret and the two block ends each move back by what their own line lost. Lines
        // outside the block, such as a last line selected up to column 1, count as 0, and columns
        // do not drop below 1.
        auto amountAt = [&](int line) { return line >= B.Line && line <= lastLine ? amounts[line - B.Line] : 0; };
        int cx = oldCaret.Char > 1 ? oldCaret.Char - amountAt(oldCaret.Line) : oldCaret.Char;
        TBufferCoord nb = BufferCoord(std::max(1, B.Char - amounts.front()), B.Line);
        TBufferCoord ne = BufferCoord(std::max(1, E.Char - amountAt(E.Line)), E.Line);
        fActiveSelectionMode = oldMode;
        SetCaretAndSelection(BufferCoord(std::max(1, cx), oldCaret.Line), nb, ne);
    }
    SetActiveSelectionMode(oldMode);
}

// The word commands, from ecUpperCase to ecTitleCase, work on the word at the caret; the block
// commands work on the selection, or on the one character at the caret. Both select the text,
// convert it and replace it, and then restore the caret where the command calls for it. The range
// test depends on the order of these enum values.
void TCustomCodeEdit::DoCaseChange(TCodeEditorCommand Cmd)
{
    const TBufferCoord oldCaret = CaretXY();
    const TBufferCoord oldB = fBlockBegin, oldE = fBlockEnd;
    const bool hadSel = SelAvail();
    const bool wordForm = Cmd >= ecUpperCase && Cmd <= ecTitleCase;
    // Words and single characters are picked as a stream whatever the
    // chosen selection mode.
    if (wordForm) {
        // If no word touches the caret, the search steps back to the previous word, twice at most.
        // If that fails too, the caret returns to where it was and nothing changes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                InternalSetCaretXY(PrevWordPos());
            SetActiveSelectionMode(smNormal);
            SetCaretAndSelection(CaretXY(), WordStart(), WordEnd());
            if (SelAvail())
                break;
        }
    } else if (!hadSel) {
        // Without a selection and with no character under the caret, the command just steps to the
        // start of the next line; on the last line it does nothing.
        if (fCaretX > LineText().size()) {
            if (fCaretY < fLines->Count())
                SetCaretXY(BufferCoord(1, fCaretY + 1));
            return;
        }
        SetActiveSelectionMode(smNormal);
        SetCaretAndSelection(CaretXY(), CaretXY(), BufferCoord(fCaretX + 1, fCaretY));
    }
    if (!SelAvail()) {
        SetCaretXY(oldCaret);
        return;
    }
    QString s = SelText();
    switch (Cmd) {
    case ecUpperCase:
    case ecUpperCaseBlock: s = CodeWideUpperCase(s); break;
    case ecLowerCase:
    case ecLowerCaseBlock: s = CodeWideLowerCase(s); break;
    case ecToggleCase:
    case ecToggleCaseBlock:
        // A character equal to its upper-case form is lowered, and another is raised.
        for (QChar &c : s)
            c = CodeWideUpperChar(c) == c ? CodeWideLowerChar(c) : CodeWideUpperChar(c);
        break;
    case ecTitleCase:
        s = CodeWideLowerCase(s);
        if (!s.isEmpty())
            s[0] = CodeWideUpperChar(s[0]);
        break;
    default: break;
    }
    {
        const TUndoBlockScope undoBlock(this);
        // The old selection and caret are recorded ahead of the replacement and in the same block,
        // as the selection made above is not the user's own.
        fUndoList->AddChange(crSelection, hadSel ? oldB : oldCaret, hadSel ? oldE : oldCaret, QString(), fActiveSelectionMode);
        fUndoList->AddChange(crCaret, oldCaret, oldCaret, QString(), fActiveSelectionMode);
        SetSelTextExternal(s);
    }
    if (!wordForm && hadSel)
        SetCaretAndSelection(oldCaret, oldB, oldE);
    else if (wordForm)
        SetCaretXY(oldCaret);
}

// ---------------------------------------------------------------------------
// Brackets and tokens

bool TCustomCodeEdit::GetHighlighterAttriAtRowColEx(const TBufferCoord &XY, QString &Token, int &TokenType, int &Start,
                                                    TCodeHighlighterAttributes *&Attri)
{
    // Finds the token under XY by scanning its line from the start. The outputs are reset first,
    // so they hold defined values when the result is false. The scan uses the editor's own
    // highlighter and leaves it positioned on this line, so it must not run in the middle of
    // another scan.
    Token.clear();
    Attri = nullptr;
    TokenType = 0;
    Start = 0;
    if (!fHighlighter || XY.Line < 1 || XY.Line > fLines->Count())
        return false;
    // The scan must start in the state the line above ended in, or a construct that spans lines
    // would be misread. Ranges counts from 0, so the line above XY.Line has index XY.Line - 2.
    if (XY.Line == 1)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(fLines->Ranges(XY.Line - 2));
    const QString line = LineAt(XY.Line);
    fHighlighter->SetLine(line, XY.Line - 1);
    if (XY.Char < 1 || XY.Char > line.size())
        return false;
    while (!fHighlighter->GetEol()) {
        const int start = fHighlighter->GetTokenPos() + 1;
        const QString tok = fHighlighter->GetToken();
        if (XY.Char >= start && XY.Char < start + tok.size()) {
            Token = tok;
            Attri = fHighlighter->GetTokenAttribute();
            TokenType = fHighlighter->GetTokenKind();
            Start = start;
            return true;
        }
        fHighlighter->Next();
    }
    return false;
}

bool TCustomCodeEdit::GetHighlighterAttriAtRowCol(const TBufferCoord &XY, QString &Token, TCodeHighlighterAttributes *&Attri)
{
    int kind, start;
    return GetHighlighterAttriAtRowColEx(XY, Token, kind, start, Attri);
}

// Returns the position of the partner of the bracket at APoint, or (0, 0) if there is no bracket
// or no partner. n counts open levels: for "(a(b))" from column 1 it rises to 2 at column 3, falls
// to 1 at column 5, and the bracket at column 6 is the match.
TBufferCoord TCustomCodeEdit::GetMatchingBracketEx(const TBufferCoord &APoint)
{
    static const char16_t Brackets[8] = {'(', ')', '[', ']', '{', '}', '<', '>'};
    if (APoint.Line < 1 || APoint.Line > fLines->Count())
        return BufferCoord(0, 0);
    const QString line = LineAt(APoint.Line);
    if (APoint.Char < 1 || line.size() < APoint.Char)
        return BufferCoord(0, 0);
    const QChar b = line[APoint.Char - 1];
    int k = -1;
    for (int i = 0; i < 8; ++i)
        if (Brackets[i] == b.unicode())
            k = i;
    if (k < 0)
        return BufferCoord(0, 0);
    // The table holds pairs with the opening bracket at the even index, so k ^ 1 gives the partner
    // and an even k means searching forward.
    const QChar p = QChar(Brackets[k ^ 1]);
    const bool forward = (k % 2) == 0;
    // Without a highlighter, or where no token is found, a bracket counts as ordinary code. The
    // lookup rescans the line, so it is made just for characters that are one of the two brackets.
    auto inStringOrComment = [this](const TBufferCoord &pos) {
        QString tok;
        TCodeHighlighterAttributes *a = nullptr;
        if (!fHighlighter || !GetHighlighterAttriAtRowCol(pos, tok, a) || !a)
            return false;
        return a == fHighlighter->GetDefaultAttribute(3) || a == fHighlighter->GetDefaultAttribute(0);
    };
    int n = 1;
    int y = APoint.Line;
    int x = APoint.Char + (forward ? 1 : -1);
    while (y >= 1 && y <= fLines->Count()) {
        const QString s = LineAt(y);
        if (!forward && x > s.size())
            x = static_cast<int>(s.size());
        while (x >= 1 && x <= s.size()) {
            const QChar c = s[x - 1];
            if ((c == b || c == p) && !inStringOrComment(BufferCoord(x, y))) {
                if (c == b)
                    ++n;
                else if (n == 1)
                    return BufferCoord(x, y);
                else
                    --n;
            }
            x += forward ? 1 : -1;
        }
        // x has to be set afresh for each line: the first column going forward, the last going
        // backward. An empty line gives a starting column the inner loop rejects, so it is passed
        // over.
        y += forward ? 1 : -1;
        if (y >= 1 && y <= fLines->Count())
            x = forward ? 1 : static_cast<int>(LineAt(y).size());
    }
    return BufferCoord(0, 0);
}

void TCustomCodeEdit::FindMatchingBracket()
{
    const TBufferCoord p = GetMatchingBracket();
    // (0, 0) stands for no match, and the caret then stays where it is.
    if (p.Char > 0 && p.Line > 0)
        InternalSetCaretXY(p);
}

// ---------------------------------------------------------------------------
// Options and properties

void TCustomCodeEdit::SetOptions(TCodeEditorOptions Value)
{
    if (Value == fOptions)
        return;
    if (!HasOption(eoScrollPastEol))
        SetLeftChar(fLeftChar);
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
    // The exclusive or leaves the options that differ, so the scroll bars are updated just when
    // one of these four has changed.
    const TCodeEditorOptions scrollOpts =
        Opt(eoDisableScrollArrows) | Opt(eoHideShowScrollbars) | Opt(eoScrollPastEof) | Opt(eoScrollPastEol);
    const bool scrollChanged = ((fOptions ^ Value) & scrollOpts) != 0;
    fOptions = Value;
    SetCaretXY(CaretXY());
    if (HasOption(eoScrollPastEol)) {
        const TBufferCoord b = fBlockBegin, e = fBlockEnd;
        SetBlockBegin(b);
        SetBlockEnd(e);
    }
    if (scrollChanged)
        UpdateScrollBars();
    Invalidate();
}

void TCustomCodeEdit::SetHighlighter(TCodeCustomHighlighter *Value)
{
    if (Value == fHighlighter)
        return;
    // The old connections are cut before the new ones are made, so that the previous highlighter
    // can no longer call back into this editor. While the editor is being destroyed the new state
    // is not scanned or painted.
    fHighlighterChanged.Disconnect();
    fHighlighterFreed.Disconnect();
    if (Value) {
        fHighlighterChanged = Value->HookAttrChangeEvent([this](void *s) { HighlighterAttrChanged(s); });
        // A highlighter freed first leaves the editor without one, as if
        // it had been taken away.
        fHighlighterFreed = Value->HookFreeNotification([this] { SetHighlighter(nullptr); });
    }
    fHighlighter = Value;
    if (!fDestroying)
        HighlighterAttrChanged(fHighlighter);
}

void TCustomCodeEdit::HighlighterAttrChanged(void *)
{
    RecalcCharExtent();
    // Every change of a highlighter may change how lines scan (a language
    // version, a keyword list): the stored ranges are rebuilt each time.
    fLines->BeginUpdate();
    ScanRanges();
    fLines->EndUpdate();
    Invalidate();
    SizeOrFontChanged(true);
}

void TCustomCodeEdit::SetInsertMode(bool Value)
{
    if (Value == fInserting)
        return;
    fInserting = Value;
    InitializeCaret();
    StatusChanged(Sc(scInsertMode));
}

void TCustomCodeEdit::SetInsertCaret(TCodeEditCaretType Value)
{
    if (Value != fInsertCaret) {
        fInsertCaret = Value;
        InitializeCaret();
    }
}

void TCustomCodeEdit::SetOverwriteCaret(TCodeEditCaretType Value)
{
    if (Value != fOverwriteCaret) {
        fOverwriteCaret = Value;
        InitializeCaret();
    }
}

void TCustomCodeEdit::InitializeCaret()
{
    // The shape depends on the insert mode and the size on the character cell. With a text height
    // of 16 the horizontal line is 2 high at offset 14, and the half block is 7 high at offset 7.
    // The caret itself is created just for an editor with a window that has the focus or shows its
    // caret without it.
    const TCodeEditCaretType ct = fInserting ? fInsertCaret : fOverwriteCaret;
    const int H = fTextHeight, W = fCharWidth;
    int cw, ch;
    switch (ct) {
    case ctHorizontalLine: cw = W; ch = 2; fCaretOffset = TPoint{0, H - 2}; break;
    case ctHalfBlock: cw = W; ch = (H - 2) / 2; fCaretOffset = TPoint{0, ch}; break;
    case ctBlock: cw = W; ch = H - 2; fCaretOffset = TPoint{0, 0}; break;
    default: cw = 2; ch = H - 2; fCaretOffset = TPoint{-1, 0}; break;
    }
    SetFlag(sfCaretVisible, false);
    if (HandleAllocated() && (FHost->Focused() || fAlwaysShowCaret)) {
        FHost->CreateCaret(cw, ch);
        UpdateCaret();
    }
}

void TCustomCodeEdit::SetAlwaysShowCaret(bool Value)
{
    if (Value == fAlwaysShowCaret)
        return;
    fAlwaysShowCaret = Value;
    // With the focus, the caret is shown anyway and needs no change; just an unfocused editor has
    // to create or destroy it here.
    if (!fDestroying && HandleAllocated() && !FHost->Focused()) {
        if (Value)
            InitializeCaret();
        else {
            FHost->SetCaretPos(0, 0, false);
            FHost->DestroyCaret();
        }
    }
}

void TCustomCodeEdit::SetBorderStyle(TCodeBorderStyle Value)
{
    if (Value == fBorderStyle)
        return;
    fBorderStyle = Value;
    if (FHost)
        FHost->SetBorder(Value == TCodeBorderStyle::bsSingle);
    SizeOrFontChanged(false);
}

void TCustomCodeEdit::SetReadOnly(bool Value)
{
    if (Value != fReadOnly) {
        fReadOnly = Value;
        StatusChanged(Sc(scReadOnly));
    }
}

void TCustomCodeEdit::SetModified(bool Value)
{
    if (Value == fModified)
        return;
    fModified = Value;
    // Marking the text as unmodified closes the current undo group, so that later typing does not
    // merge with changes made before this point. SetInitialState then tells the undo list whether
    // its present position counts as unmodified.
    if (!Value && HasOption(eoGroupUndo) && fUndoList->CanUndo())
        fUndoList->AddGroupBreak();
    fUndoList->SetInitialState(!Value);
    StatusChanged(Sc(scModified));
}

void TCustomCodeEdit::SetSelectionMode(TCodeSelectionMode Value)
{
    if (Value != fSelectionMode) {
        // fSelectionMode is the user's choice. fActiveSelectionMode is the one in force, which
        // editing methods change for a while and then put back without touching this field.
        fSelectionMode = Value;
        SetActiveSelectionMode(Value);
    }
}

void TCustomCodeEdit::SetActiveSelectionMode(TCodeSelectionMode Value)
{
    if (Value == fActiveSelectionMode)
        return;
    // The selection is invalidated before and after the switch because the same two ends cover a
    // different area in each mode, and both areas need repainting.
    if (SelAvail())
        InvalidateSelection();
    fActiveSelectionMode = Value;
    if (SelAvail())
        InvalidateSelection();
    StatusChanged(Sc(scSelection));
}

void TCustomCodeEdit::SetMaxScrollWidth(int Value)
{
    Value = std::clamp(Value, 1, INT32_MAX - 1);
    if (Value != fMaxScrollWidth) {
        fMaxScrollWidth = Value;
        if (HasOption(eoScrollPastEol))
            UpdateScrollBars();
    }
}

void TCustomCodeEdit::SetTabWidth(int Value)
{
    // The lower limit of 1 is essential: the tab and backspace code divides by fTabWidth.
    Value = std::clamp(Value, 1, 256);
    if (Value != fTabWidth) {
        fTabWidth = Value;
        fLines->SetTabWidth(Value);
        Invalidate();
    }
}

void TCustomCodeEdit::SetExtraLineSpacing(int Value)
{
    fExtraLineSpacing = Value;
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

void TCustomCodeEdit::SetRightEdge(int Value)
{
    if (Value != fRightEdge) {
        fRightEdge = Value;
        Invalidate();
    }
}

void TCustomCodeEdit::SetActiveLineColor(TColor Value)
{
    if (Value != fActiveLineColor) {
        fActiveLineColor = Value;
        InvalidateLine(fCaretY);
    }
}

void TCustomCodeEdit::SetHideSelection(bool Value)
{
    if (Value == fHideSelection)
        return;
    fHideSelection = Value;
    InvalidateSelection();
}

void TCustomCodeEdit::SetColor(TColor Value)
{
    if (Value == fColor)
        return;
    fColor = Value;
    Invalidate();
}

void TCustomCodeEdit::SetFontColor(TColor Value)
{
    if (Value == fFontColor)
        return;
    fFontColor = Value;
    Invalidate();
}

void TCustomCodeEdit::SetRightEdgeColor(TColor Value)
{
    if (Value == fRightEdgeColor)
        return;
    fRightEdgeColor = Value;
    Invalidate();
}

bool TCustomCodeEdit::DoOnSpecialLineColors(int Line, TColor &Foreground, TColor &Background)
{
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, Line, special, Foreground, Background);
    return special;
}

void TCustomCodeEdit::SetScrollBars(TScrollStyle Value)
{
    if (Value != FScrollBars) {
        FScrollBars = Value;
        UpdateScrollBars();
        Invalidate();
    }
}

void TCustomCodeEdit::StatusChanged(TCodeStatusChanges AChanges)
{
    // Changes are gathered as flags. Under a paint lock the event is held back, so a command with
    // many steps does not raise it for each one.
    fStatusChanges |= AChanges;
    if (fPaintLock == 0)
        DoOnStatusChange(fStatusChanges);
}

void TCustomCodeEdit::DoOnStatusChange(TCodeStatusChanges Changes)
{
    // The flags are cleared just when a handler has received them; without a handler they go on
    // gathering.
    if (OnStatusChange) {
        OnStatusChange(this, Changes);
        fStatusChanges = 0;
    }
}

void TCustomCodeEdit::DoOnPaintTransientEx(TTransientType Type, bool Lock)
{
    bool raise;
    if (Lock) {
        // Locked calls come in pairs, ttBefore and ttAfter, and may be nested. The event is raised
        // when the count leaves 0 and when it returns to 0, so inner pairs stay silent, as do
        // unlocked calls made in between. An unmatched ttAfter does not take the count below 0.
        if (Type == ttBefore)
            raise = FPaintTransientLock++ == 0;
        else
            raise = FPaintTransientLock > 0 && --FPaintTransientLock == 0;
    } else
        raise = FPaintTransientLock == 0;
    if (raise && OnPaintTransient)
        OnPaintTransient(this, Type);
}

void TCustomCodeEdit::GutterChanged()
{
    // The digit count is adjusted first because the width computed below can depend on it. If the
    // width stays the same, repainting the gutter is enough.
    if (fGutter.ShowLineNumbers() && fGutter.AutoSize())
        fGutter.AutoSizeDigitCount(fLines->Count());
    const int w = fGutter.RealGutterWidth(fCharWidth);
    if (w == fGutterWidth)
        InvalidateGutter();
    else
        SetGutterWidth(w);
}

void TCustomCodeEdit::DoMouseWheel(int WheelDelta, bool Ctrl, int WheelLines)
{
    int linesPerNotch;
    if (Ctrl)
        linesPerNotch = HasOption(eoHalfPageScroll) ? fLinesInWindow >> 1 : fLinesInWindow;
    else
        linesPerNotch = WheelLines;
    // A setting of -1 means a page per notch, and larger settings are also cut to one page so that
    // no lines are skipped.
    if (linesPerNotch == -1 || linesPerNotch > fLinesInWindow)
        linesPerNotch = fLinesInWindow;
    // Fine-grained wheels send less than a full notch of 120. The remainder is kept: three steps
    // of 50 add up to 150, which scrolls one notch and leaves 30. The sign of the remainder
    // follows the direction.
    fMouseWheelAccumulator += WheelDelta;
    const int notches = fMouseWheelAccumulator / 120;
    fMouseWheelAccumulator %= 120;
    if (notches != 0)
        SetTopLine(static_cast<int>(std::clamp<int64_t>(int64_t(fTopLine) - int64_t(notches) * linesPerNotch, 1, INT32_MAX)));
    if (OnScroll)
        OnScroll(this, true);
}

// ---------------------------------------------------------------------------
// Marks and bookmarks

bool TCustomCodeEdit::GetBookMark(int BookMark, int &X, int &Y) const
{
    // X and Y are written just when the bookmark is found, so callers must check the result before
    // using them.
    for (int i = 0; i < fMarkList.Count(); ++i) {
        TCodeEditMark *m = fMarkList.Items(i);
        if (m->IsBookmark() && m->BookmarkNumber() == BookMark) {
            X = m->Char();
            Y = m->Line();
            return true;
        }
    }
    return false;
}

bool TCustomCodeEdit::IsBookmark(int BookMark) const
{
    int x, y;
    return GetBookMark(BookMark, x, y);
}

void TCustomCodeEdit::SetBookMark(int BookMark, int X, int Y)
{
    if (BookMark < 0 || BookMark > 9 || Y < 1 || Y > std::max(1, fLines->Count()))
        return;
    auto m = std::make_unique<TCodeEditMark>(this);
    m->SetBookmarkNumber(BookMark);
    m->SetLine(Y);
    m->SetChar(X);
    m->SetImage(BookMark);
    m->SetInternalImage(!fBookMarkOpt.BookmarkImages());
    m->SetVisible(true);
    // The handler may put another mark in place of the offered one, which m then owns, or set the
    // pointer to null to cancel.
    if (OnPlaceBookmark) {
        TCodeEditMark *placed = m.get();
        OnPlaceBookmark(this, placed);
        if (placed != m.get())
            m.reset(placed);
    }
    // A placing the handler cancelled keeps the bookmark where it was.
    if (!m)
        return;
    // The old mark with this number is removed after the handler has agreed, so that a number
    // stands for one mark. fBookMarks keeps a plain pointer, while the list takes ownership.
    ClearBookMark(BookMark);
    fMarkList.Add(std::move(m));
    fBookMarks[BookMark] = fMarkList.Last();
}

void TCustomCodeEdit::ClearBookMark(int BookMark)
{
    if (BookMark < 0 || BookMark > 9)
        return;
    // Runs backward because Delete moves the following marks down an index. The handler is called
    // while the mark still exists, and the pointer in fBookMarks is cleared at the end.
    for (int i = fMarkList.Count() - 1; i >= 0; --i) {
        TCodeEditMark *m = fMarkList.Items(i);
        if (m->IsBookmark() && m->BookmarkNumber() == BookMark) {
            if (OnClearBookmark)
                OnClearBookmark(this, m);
            fMarkList.Delete(i);
        }
    }
    fBookMarks[BookMark] = nullptr;
}

void TCustomCodeEdit::GotoBookMark(int BookMark)
{
    int x, y;
    if (GetBookMark(BookMark, x, y)) {
        SetCaretXY(BufferCoord(x, y));
        EnsureCursorPosVisibleEx(true);
    }
}

void TCustomCodeEdit::DoLinesInserted(int FirstLine, int Count)
{
    for (int i = 0; i < fMarkList.Count(); ++i) {
        TCodeEditMark *m = fMarkList.Items(i);
        // Marks on FirstLine itself move too, since the new lines push its text down.
        if (m->Line() >= FirstLine)
            m->SetLine(m->Line() + Count);
    }
}

void TCustomCodeEdit::DoLinesDeleted(int FirstLine, int Count)
{
    if (Count <= 0)
        return;
    for (int i = 0; i < fMarkList.Count(); ++i) {
        TCodeEditMark *m = fMarkList.Items(i);
        if (m->Line() >= int64_t(FirstLine) + Count)
            m->SetLine(m->Line() - Count);
        else if (m->Line() > FirstLine)
            m->SetLine(FirstLine);
    }
}
