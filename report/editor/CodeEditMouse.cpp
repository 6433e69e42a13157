// Mouse input of the editor core: presses, moves and releases in the text
// and the gutter, double clicks, automatic scrolling while a selection or a
// drag leaves the text area, dragging selected text between and within
// editors, and the scroll bars' requests. The host reports pixels in client
// coordinates and supplies capture, timer and drag through ICodeEditHost.
#include <cstdlib>

#include "report/editor/CodeEdit.h"
#include "platform/core/ScopeGuard.h"
#include "report/editor/CodeEditMiscProcs.h"

using codeedit::MinMax;

TDisplayCoord TCustomCodeEdit::NearestCell(int X, int Y) const
{
    // The row is limited to the rows that exist, so a pointer below the text selects up to the
    // last row. An empty buffer still counts as one row.
    TDisplayCoord c = PixelsToNearestRowColumn(X, Y);
    c.Row = MinMax(c.Row, 1, std::max(1, DisplayLineCount()));
    return c;
}

void TCustomCodeEdit::SetScrollTimer(bool On)
{
    // ComputeScroll calls this on each pointer move and timer tick; the host hears of changes
    // only, so a running timer is not set again.
    if (On == fScrollTimerOn)
        return;
    fScrollTimerOn = On;
    if (FHost)
        FHost->SetScrollTimer(On);
}

void TCustomCodeEdit::MouseDown(TCodeMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The block as it stood before the press. It is put back after ComputeCaret, so the choice
    // below between dragging, extending and starting anew begins from it.
    const TBufferCoord oldBegin = fBlockBegin, oldEnd = fBlockEnd;
    bool pressOnSelection = false;
    if (Button == mbLeft && SelAvail()) {
        pressOnSelection = true;
        // MouseMove measures the drag distance from this point, and DragOver returns the caret to
        // it when the drag leaves.
        fMouseDownX = X;
        fMouseDownY = Y;
    }
    // The second press of a double click is DblClick's.
    if (Button == mbLeft && (Shift & ssDouble))
        return;
    fKbdHandler.ExecuteMouseDown(this, Button, Shift, X, Y);
    const TBufferCoord pressed = DisplayToBufferPos(PixelsToRowColumn(X, Y));
    if (Button == mbRight) {
        if (!HasOption(eoRightMouseMovesCursor))
            return;
        // Inside the selection the context menu works on it.
        if (IsPointInSelection(pressed))
            return;
        // The old range is invalidated while the fields still hold it; after the next line it
        // could no longer be found.
        InvalidateSelection();
        fBlockEnd = fBlockBegin;
        ComputeCaret(X, Y);
    }
    bool mayDrag = false;
    if (Button == mbLeft) {
        ComputeCaret(X, Y);
        fBlockBegin = oldBegin;
        fBlockEnd = oldEnd;
        if (FHost)
            FHost->SetMouseCapture(true);
        SetFlag(sfWaitForDragging, false);
        // A press can become a drag only on the text of a normal selection, right of the gutter
        // and the two-pixel strip beside it. Setting the flag below leaves the block alone until
        // MouseMove starts the drag or MouseUp treats the press as a click.
        mayDrag = pressOnSelection && HasOption(eoDragDropEditing) && X >= fGutterWidth + 2 &&
                  fSelectionMode == smNormal && IsPointInSelection(pressed);
    }
    if (mayDrag)
        SetFlag(sfWaitForDragging, true);
    else if (!StateFlag(sfDblClicked)) {
        // Shift moves the end of the block and keeps its beginning; otherwise a new block begins
        // at the caret. The selection mode has to be set before that, and an active line mode is
        // not replaced.
        if (Shift & ssShift)
            SetBlockEnd(CaretXY());
        else {
            if (HasOption(eoAltSetsColumnMode) && fActiveSelectionMode != smLine)
                SetSelectionMode((Shift & ssAlt) ? smColumn : smNormal);
            SetBlockBegin(CaretXY());
        }
    }
    if (X < fGutterWidth) {
        // A left click in the gutter is reported on release, so the press just notes it. The right
        // button is reported here at once, and MouseUp leaves it out for that reason.
        SetFlag(sfPossibleGutterClick, true);
        if (Button == mbRight)
            DoOnGutterClick(Button, X, Y);
    }
    if (FHost)
        FHost->SetFocus();
}

void TCustomCodeEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    const bool captured = FHost && FHost->MouseCaptured();
    if (captured && StateFlag(sfWaitForDragging)) {
        const int t = FHost->DragThreshold();
        // Moving far enough along either axis is sufficient. With a threshold of 4 and a press at
        // (100, 50), the point (103, 52) still waits, while (104, 50) starts the drag.
        if (std::abs(fMouseDownX - X) >= t || std::abs(fMouseDownY - Y) >= t) {
            SetFlag(sfWaitForDragging, false);
            FHost->BeginDrag();
        }
        // While the drag is undecided the selection must not follow the pointer, or the text to be
        // dragged would be lost.
        return;
    }
    if (!(Shift & ssLeft) || !captured)
        return;
    // This has to run before the caret moves, because the deltas it sets decide which axis belongs
    // to the timer.
    ComputeScroll(X, Y);
    TDisplayCoord c = NearestCell(X, Y);
    // While the timer scrolls, it moves the caret along that axis.
    if (fScrollDeltaX != 0)
        c.Column = DisplayXY().Column;
    if (fScrollDeltaY != 0)
        c.Row = DisplayXY().Row;
    SetInternalDisplayXY(c);
    SetBlockEnd(CaretXY());
    if (StateFlag(sfPossibleGutterClick) && fBlockBegin.Line != fCaretY)
        SetFlag(sfGutterDragging, true);
}

void TCustomCodeEdit::MouseUp(TCodeMouseButton Button, TShiftState Shift, int X, int Y)
{
    fKbdHandler.ExecuteMouseUp(this, Button, Shift, X, Y);
    SetScrollTimer(false);
    // The comparison is exact: a right release with a modifier key held does not stop here for the
    // popup menu.
    if (Button == mbRight && Shift == ssRight && FHost && FHost->HasPopupMenu())
        return;
    if (FHost)
        FHost->SetMouseCapture(false);
    // Press and release must both fall inside the gutter; sliding out of it before the release
    // cancels the click.
    if (StateFlag(sfPossibleGutterClick) && X < fGutterWidth && Button != mbRight)
        DoOnGutterClick(Button, X, Y);
    else if (StateFlag(sfWaitForDragging) && !StateFlag(sfDblClicked)) {
        // A press on the selection that never became a drag is a click.
        ComputeCaret(X, Y);
        if (Shift & ssShift)
            SetBlockEnd(CaretXY());
        else
            SetBlockBegin(CaretXY());
        SetFlag(sfWaitForDragging, false);
    }
    // These flags live from one press to its release. Left set, sfDblClicked would keep the next
    // press from changing the block.
    SetFlag(sfDblClicked, false);
    SetFlag(sfPossibleGutterClick, false);
    SetFlag(sfGutterDragging, false);
}

void TCustomCodeEdit::DblClick(int X, int Y)
{
    (void)Y;
    if (X < fGutterWidth + 2)
        return;
    if (!HasOption(eoNoSelection))
        SetWordBlock(CaretXY());
    // The flag keeps later press and release handling from replacing the word just selected.
    // Giving up the capture has the same aim for MouseMove, which ignores moves without it.
    SetFlag(sfDblClicked, true);
    if (FHost)
        FHost->SetMouseCapture(false);
}

void TCustomCodeEdit::ComputeScroll(int X, int Y)
{
    // Scrolling belongs to a selection or a drag in progress. Once both are over, the next call,
    // from a tick at the latest, switches the timer off.
    if (!FHost || !(FHost->MouseCaptured() || FHost->Dragging())) {
        SetScrollTimer(false);
        return;
    }
    int left = fGutterWidth, right = left + fCharsInWindow * fCharWidth;
    int top = 0, bottom = fLinesInWindow * fTextHeight;
    // Without a border the pointer reaches the window's edge: scrolling
    // starts two pixels inside it.
    if (fBorderStyle == TCodeBorderStyle::bsNone) {
        left += 2;
        right -= 2;
        top += 2;
        bottom -= 2;
    }
    // Division truncates towards zero: a pointer less than a cell outside
    // scrolls one step, one to two cells outside two steps, and so on.
    if (X < left)
        fScrollDeltaX = (X - left) / fCharWidth - 1;
    else if (X >= right)
        fScrollDeltaX = (X - right) / fCharWidth + 1;
    else
        fScrollDeltaX = 0;
    if (Y < top)
        fScrollDeltaY = (Y - top) / fTextHeight - 1;
    else if (Y >= bottom)
        fScrollDeltaY = (Y - bottom) / fTextHeight + 1;
    else
        fScrollDeltaY = 0;
    SetScrollTimer(fScrollDeltaX != 0 || fScrollDeltaY != 0);
}

void TCustomCodeEdit::ScrollTimerHandler()
{
    // The tick carries no position, so the pointer is asked for. The view is scrolled first, then
    // the caret is put at the edge it scrolls towards, and at the end the speed is worked out
    // again for the same point.
    const TPoint p = FHost ? FHost->CursorPos() : TPoint{0, 0};
    TDisplayCoord c = PixelsToRowColumn(p.X, p.Y);
    c.Row = MinMax(c.Row, 1, std::max(1, DisplayLineCount()));
    if (fScrollDeltaX != 0) {
        SetLeftChar(static_cast<int>(std::clamp<int64_t>(int64_t(fLeftChar) + fScrollDeltaX, 1, INT32_MAX)));
        // fLeftChar is read again after SetLeftChar, so the caret follows the view's real
        // position. With 80 characters in the window and fLeftChar 11, scrolling right puts the
        // caret in column 91, just past the last whole column.
        c.Column = fScrollDeltaX > 0 ? static_cast<int>(std::min<int64_t>(int64_t(fLeftChar) + fCharsInWindow, INT32_MAX))
                                     : fLeftChar;
    }
    if (fScrollDeltaY != 0) {
        const bool pageWise = FHost && (FHost->KeyShiftState() & ssShift);
        // Shift multiplies the step by the window height: a delta of 2 with 30 lines moves 60 rows
        // per tick.
        const int64_t step = pageWise ? int64_t(fScrollDeltaY) * fLinesInWindow : fScrollDeltaY;
        SetTopLine(static_cast<int>(std::clamp<int64_t>(fTopLine + step, 1, INT32_MAX)));
        const int64_t row = fScrollDeltaY > 0 ? int64_t(fTopLine) + fLinesInWindow - 1 : fTopLine;
        c.Row = static_cast<int>(std::clamp<int64_t>(row, 1, std::max(1, DisplayLineCount())));
    }
    const TBufferCoord target = DisplayToBufferPos(c);
    if (!(target == CaretXY())) {
        // The paint lock joins the caret move and the new block end into one update.
        IncPaintLock();
        InternalSetCaretXY(target);
        // A drag scrolls without the capture, and then the block is the text being dragged, so its
        // end must stay.
        if (FHost && FHost->MouseCaptured())
            SetBlockEnd(CaretXY());
        DecPaintLock();
    }
    ComputeScroll(p.X, p.Y);
}

bool TCustomCodeEdit::DragOver(TCustomCodeEdit *Source, int X, int Y, bool Leaving)
{
    if (!Source || GetReadOnly())
        return false;
    // The drag was not started by this editor's host: the caret just marks the drop point, and no
    // scrolling is set up.
    if (!(FHost && FHost->Dragging())) {
        if (!Leaving)
            ComputeCaret(X, Y);
        return true;
    }
    if (Leaving) {
        ComputeCaret(fMouseDownX, fMouseDownY);
        SetScrollTimer(false);
        return true;
    }
    // Over its own text the caret stays in view and the view scrolls near
    // the edges.
    TDisplayCoord c = PixelsToNearestRowColumn(X, Y);
    // The inner maximum keeps the upper bound from falling below the lower one when the window has
    // no whole column or row.
    c.Column = MinMax(c.Column, fLeftChar, std::max(fLeftChar, fLeftChar + fCharsInWindow - 1));
    c.Row = MinMax(c.Row, fTopLine, std::max(fTopLine, fTopLine + fLinesInWindow - 1));
    InternalSetCaretXY(DisplayToBufferPos(c));
    ComputeScroll(X, Y);
    return true;
}

void TCustomCodeEdit::DragDrop(TCustomCodeEdit *Source, int X, int Y, TShiftState Shift)
{
    SetScrollTimer(false);
    if (GetReadOnly() || !Source || !Source->SelAvail())
        return;
    IncPaintLock();
    // The guard releases the paint lock on the early return below as well as at the end.
    TScopeExit unlock([this] { DecPaintLock(); });
    ComputeCaret(X, Y);
    TBufferCoord D = CaretXY();
    const bool same = Source == this;
    const TBufferCoord B = Source->BlockBegin(), E = Source->BlockEnd();
    bool move, after = false;
    if (same) {
        // Inside one editor a drop moves and Ctrl copies; between two editors a drop copies and
        // Shift moves.
        move = !(Shift & ssCtrl);
        // A copy may land at either end of its own text; a move there
        // would change nothing.
        after = D.Line > E.Line || (D.Line == E.Line && (D.Char > E.Char || (!move && D.Char == E.Char)));
        const bool before = D.Line < B.Line || (D.Line == B.Line && (D.Char < B.Char || (!move && D.Char == B.Char)));
        if (!after && !before)
            return;
    } else
        move = (Shift & ssShift) != 0;
    const TUndoBlockScope undoBlock(this);
    // The text has to be taken before the removal, which empties the selection it comes from.
    const QString text = Source->SelText();
    if (move) {
        if (same) {
            SetSelTextExternal(QString());
            // The drop point was given in the text before the removal.
            if (after) {
                if (D.Line == E.Line)
                    D.Char -= E.Char - B.Char;
                if (B.Line < E.Line)
                    D.Line -= E.Line - B.Line;
            }
        } else
            Source->SetSelTextExternal(QString());
    }
    {
        const TPastEolScope pastEol(this);
        InternalSetCaretXY(D);
        SetBlockBegin(D);
        // Undo recording is locked during the insertion, and one change is added by hand
        // afterwards to tell a drop from other insertions. The inner braces matter: they release
        // the lock before AddChange.
        LockUndo();
        TScopeExit relock([this] { UnlockUndo(); });
        SetSelTextExternal(text);
    }
    fUndoList->AddChange(same ? crDragDropInsert : crInsert, D, BlockEnd(), SelText(), fActiveSelectionMode);
    SetBlockEnd(CaretXY());
    CommandProcessor(ecSelGotoXY, QChar(0), &D);
}

void TCustomCodeEdit::DragCanceled() { SetScrollTimer(false); }

void TCustomCodeEdit::DoOnGutterClick(TCodeMouseButton Button, int X, int Y)
{
    if (!OnGutterClick)
        return;
    const int line = DisplayToBufferPos(PixelsToRowColumn(X, Y)).Line;
    if (line > fLines->Count())
        return;
    TCodeEditMarks marks{};
    fMarkList.GetMarksForLine(line, marks);
    TCodeEditMark *clicked = nullptr;
    int x = 0;
    for (TCodeEditMark *m : marks) {
        if (!m)
            continue;
        // Marks stand side by side in steps of Xoffset, and empty slots take no room. With a step
        // of 12, X = 15 misses the first mark (below 12) and hits the second (below 24). Right of
        // the last mark, clicked stays null.
        x += fBookMarkOpt.Xoffset();
        if (X < x) {
            clicked = m;
            break;
        }
    }
    OnGutterClick(this, Button, X, Y, line, clicked);
}

void TCustomCodeEdit::UpdateMouseCursor(int X, int Y)
{
    int cursor;
    if (X < fGutterWidth)
        cursor = fGutter.Cursor();
    else {
        const TBufferCoord pos = DisplayToBufferPos(PixelsToRowColumn(X, Y));
        const bool captured = FHost && FHost->MouseCaptured();
        // The arrow shows that a press here could start a drag. The event and the keyboard
        // handlers run after this choice and before the host gets the cursor; over the gutter
        // neither runs.
        if (HasOption(eoDragDropEditing) && !captured && IsPointInSelection(pos))
            cursor = crArrow;
        else
            cursor = fCursor;
        if (OnMouseCursor)
            OnMouseCursor(this, pos, cursor);
        fKbdHandler.ExecuteMouseCursor(this, pos, cursor);
    }
    if (FHost)
        FHost->SetMouseCursor(cursor);
}

bool TCustomCodeEdit::GetPositionOfMouse(TBufferCoord &Pos) const
{
    if (!FHost)
        return false;
    const TPoint p = FHost->CursorPos();
    // Outside the client area Pos is left untouched, so callers must look at the result first.
    if (p.X < 0 || p.Y < 0 || p.X >= FHost->ClientWidth() || p.Y >= FHost->ClientHeight())
        return false;
    Pos = DisplayToBufferPos(PixelsToRowColumn(p.X, p.Y));
    return true;
}

QString TCustomCodeEdit::GetWordAtMouse() const
{
    TBufferCoord p;
    return GetPositionOfMouse(p) ? GetWordAtRowCol(p) : QString();
}

void TCustomCodeEdit::DoKeyPressW(QChar Key)
{
    if (OnKeyPressW)
        OnKeyPressW(this, Key);
    if (Key.unicode() != 0)
        KeyPressW(Key);
}

void TCustomCodeEdit::KeyPressW(QChar &Key)
{
    // The flag swallows a single character: it is cleared as it takes effect, before the handlers
    // see the key.
    if (StateFlag(sfIgnoreNextChar)) {
        SetFlag(sfIgnoreNextChar, false);
        return;
    }
    fKbdHandler.ExecuteKeyPress(this, Key);
    if (Key.unicode() != 0)
        CommandProcessor(ecChar, Key, nullptr);
}

void TCustomCodeEdit::DoOnPaint(TCanvas *Canvas)
{
    if (OnPaint)
        OnPaint(this, Canvas);
}

// ---------------------------------------------------------------------------
// Scroll bar requests

namespace {
// Where a step, page or end request moves a view of the given page size;
// thumb requests are the caller's.
int64_t StepTarget(TCodeScrollRequest Request, int64_t Current, int64_t Page, int64_t Highest)
{
    // The results may lie below 1 or past the end; HScroll and VScroll limit them before use.
    switch (Request) {
    case srLineLow: return Current - 1;
    case srLineHigh: return Current + 1;
    case srPageLow: return Current - Page;
    case srPageHigh: return Current + Page;
    case srLowest: return 1;
    case srHighest: return Highest;
    default: return Current;
    }
}

// A thumb position on a bar of R units; bars beyond 32767 are scaled.
int64_t ThumbTarget(int64_t R, int ThumbPos) { return R < 32768 ? ThumbPos : R * ThumbPos / 32767; }
} // namespace

void TCustomCodeEdit::HScroll(TCodeScrollRequest Request, int ThumbPos)
{
    const int64_t longest = fLines->LengthOfLongestLine();
    const bool pastEol = HasOption(eoScrollPastEol);
    // A page is one column shorter with eoScrollByOneLess, so a column of the old view stays
    // visible. Past the line ends, a width of 1024 and a window of 80 give 945 as the highest
    // position, which shows columns 945 to 1024.
    int64_t v = StepTarget(Request, fLeftChar, fCharsInWindow - (HasOption(eoScrollByOneLess) ? 1 : 0),
                           pastEol ? int64_t(EffectiveScrollWidth()) - fCharsInWindow + 1 : longest);
    if (Request == srThumbTrack || Request == srThumbPosition) {
        FIsScrolling = true;
        v = ThumbTarget(pastEol ? EffectiveScrollWidth() : std::max<int64_t>(1, longest), ThumbPos);
    } else if (Request == srEndScroll)
        FIsScrolling = false;
    SetLeftChar(static_cast<int>(std::clamp<int64_t>(v, 1, INT32_MAX)));
    if (OnScroll)
        OnScroll(this, false);
}

void TCustomCodeEdit::VScroll(TCodeScrollRequest Request, int ThumbPos)
{
    const int64_t count = DisplayLineCount();
    int64_t v = StepTarget(Request, fTopLine, fLinesInWindow - (HasOption(eoScrollByOneLess) ? 1 : 0), count);
    const bool thumb = Request == srThumbTrack || Request == srThumbPosition;
    if (thumb) {
        FIsScrolling = true;
        // The scaled range covers the lines and the last page's blank rows.
        v = count < 32768 ? ThumbPos : ThumbTarget(count + fLinesInWindow - 1, ThumbPos);
    } else if (Request == srEndScroll)
        FIsScrolling = false;
    SetTopLine(static_cast<int>(std::clamp<int64_t>(v, 1, INT32_MAX)));
    // The hint event gets true while the thumb moves and false when scrolling ends.
    if (HasOption(eoShowScrollHint) && OnScrollHint && (thumb || Request == srEndScroll))
        OnScrollHint(this, thumb);
    if (OnScroll)
        OnScroll(this, true);
}

QString TCustomCodeEdit::ScrollHintText() const
{
    // One row is one line: the rows name the lines shown.
    if (fScrollHintFormat == shfTopLineOnly)
        return QStringLiteral("Top Line: %1").arg(fTopLine);
    // With 100 rows, a window of 30 and row 90 at the top, the sum is 90 + min(30, 10) = 100, so
    // the range stops at the last row.
    const int64_t bottom = int64_t(fTopLine) + std::min<int64_t>(fLinesInWindow, int64_t(DisplayLineCount()) - fTopLine);
    return QStringLiteral("%1 - %2").arg(fTopLine).arg(bottom);
}
