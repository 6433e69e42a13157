// Text changes of the editor: selected text and its replacement, buffer
// notifications with range rescanning, undo and redo replay, and the
// clipboard.
#include "report/editor/CodeEdit.h"

#include "platform/core/ScopeGuard.h"
#include "report/editor/CodeEditClipboard.h"

#include <algorithm>

using namespace codeedit;

namespace {
// Selected text is joined with this pair, and the stored texts of crLineBreak and crUnindent items
// are cut at it again during replay, so writer and reader must keep the same break.
const QString CRLF = QStringLiteral("\r\n");

// Pieces of a text split at CR LF, CR alone or LF alone (each counts once).
QStringList SplitBreaks(const QString &s)
{
    // The result has one piece more than there are breaks: empty input gives one empty piece, and
    // a final break gives an empty last piece. "a\r\nb\n" becomes "a", "b" and "". InsertLine
    // depends on that last piece to tell whole lines from a remainder.
    QStringList r;
    qsizetype start = 0, i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        char16_t c = s[i].unicode();
        if (c == 13 || c == 10) {
            r.append(s.mid(start, i - start));
            // The LF of a CR LF pair is stepped over here, otherwise it would count as a second
            // break and yield an extra empty line.
            if (c == 13 && i + 1 < n && s[i + 1].unicode() == 10)
                ++i;
            start = i + 1;
        }
        ++i;
    }
    r.append(s.mid(start));
    return r;
}

// Lengthens with blanks but never cuts: a string already at or past len comes back unchanged,
// which also covers a zero or negative len.
QString PadRight(const QString &s, int len)
{
    return s.size() >= len ? s : s + QString(len - s.size(), QChar(' '));
}
} // namespace

// ---------------------------------------------------------------------------
// Selection

bool TCustomCodeEdit::SelAvail() const
{
    // A column block of zero width selects nothing, however many rows it spans. In the other modes
    // two ends in the same column still form a selection when their lines differ.
    return fBlockBegin.Char != fBlockEnd.Char ||
           (fBlockBegin.Line != fBlockEnd.Line && fActiveSelectionMode != smColumn);
}

bool TCustomCodeEdit::SelTabBlock() const
{
    return fBlockBegin.Line != fBlockEnd.Line && fActiveSelectionMode != smColumn;
}

// The end is measured against the caret line: with "abc" the selection must start in column 1 and
// end in column 4 or later, so that no character of the line is left out.
bool TCustomCodeEdit::SelTabLine() const
{
    return BlockBegin().Char <= 1 && LineText().size() < BlockEnd().Char && SelAvail();
}

QString TCustomCodeEdit::SelText() const { return SelTextEx(true); }

// For undo records a column block keeps only the characters the lines hold:
// padding a short row would come back as trailing blanks on undo.
QString TCustomCodeEdit::SelTextForUndo() const { return SelTextEx(false); }

// Builds the text by the active mode. PadColumns matters to column blocks alone; stream and line
// selections give the same result either way.
QString TCustomCodeEdit::SelTextEx(bool PadColumns) const
{
    if (!SelAvail())
        return QString();
    const TBufferCoord B = BlockBegin(), E = BlockEnd();
    QString r;
    switch (fActiveSelectionMode) {
    case smNormal:
        if (B.Line == E.Line)
            return LineAt(B.Line).mid(B.Char - 1, E.Char - B.Char);
        // A selection may start past the end of its line. That line then adds no characters, just
        // the break that follows it.
        r = B.Char - 1 < LineAt(B.Line).size() ? LineAt(B.Line).mid(B.Char - 1) : QString();
        r += CRLF;
        for (int i = B.Line + 1; i < E.Line; ++i)
            r += LineAt(i) + CRLF;
        r += LineAt(E.Line).left(std::max(0, E.Char - 1));
        return r;
    case smLine:
        for (int i = B.Line; i <= E.Line; ++i) {
            r += LineAt(i);
            // The buffer's last line has no break after it, so a line block that reaches it ends
            // without CR LF, while a block ending higher up carries one. PasteFromClipboard adds
            // the absent break again.
            if (!(i == E.Line && i == fLines->Count()))
                r += CRLF;
        }
        return r;
    case smColumn: {
        // Column blocks are measured in characters, the same way they are
        // deleted and inserted, so that undo puts back exactly what went.
        const int c1 = std::min(B.Char, E.Char), c2 = std::max(B.Char, E.Char);
        for (int row = B.Line; row <= E.Line; ++row) {
            QString piece = LineAt(row).mid(c1 - 1, c2 - c1);
            // Short rows are filled up so that the block keeps its rectangle. With columns 3 to 6,
            // the row "abcd" gives "cd", padded to three characters. Under eoTrimTrailingSpaces
            // this is skipped, which is why CopyToClipboard turns that option off while it reads.
            if (PadColumns && !HasOption(eoTrimTrailingSpaces))
                piece = PadRight(piece, c2 - c1);
            if (row > B.Line)
                r += CRLF;
            r += piece;
        }
        return r;
    }
    }
    return r;
}

// Borrows the selection: the block is laid over the word, read through SelText, then put back. The
// begin is set before the end both times, because setting the begin can collapse the block, as
// LinesChanged relies on.
QString TCustomCodeEdit::WordAtCursor()
{
    const TBufferCoord bb = BlockBegin(), be = BlockEnd();
    SetBlockBegin(WordStart());
    SetBlockEnd(WordEnd());
    QString r = SelText();
    SetBlockBegin(bb);
    SetBlockEnd(be);
    return r;
}

void TCustomCodeEdit::SelectAll()
{
    TBufferCoord last = BufferCoord(1, 1);
    // The end column is one past the last character, so a last line of 5 characters gives column
    // 6. An empty buffer keeps the start value (1, 1).
    if (fLines->Count() > 0)
        last = BufferCoord(static_cast<int>(LineAt(fLines->Count()).size()) + 1, fLines->Count());
    SetCaretAndSelection(last, BufferCoord(1, 1), last);
    StatusChanged(Sc(scSelection));
}

// Selects the run of identifier characters around a position and leaves the caret at its end. A
// position beyond the line's text moves the caret to the line end instead.
void TCustomCodeEdit::SetWordBlock(TBufferCoord Value)
{
    Value.Char = std::max(Value.Char, 1);
    if (HasOption(eoScrollPastEol))
        Value.Char = std::min(Value.Char, CharLimitFor(Value.Line));
    Value.Line = MinMax(Value.Line, 1, std::max(1, fLines->Count()));
    // The appended NUL gives the position just after the text an index of its own: for 5
    // characters T.size() is 6, so column 6 is still handled as a position in the line and column
    // 7 is not.
    const QString T = LineAt(Value.Line) + QChar(0);
    if (Value.Char > T.size()) {
        InternalSetCaretXY(BufferCoord(static_cast<int>(T.size()), Value.Line));
        return;
    }
    // Ends one past the word, as a selection end must. In "foo bar" with the position at column 6,
    // wordEnd runs to 8 and the backward scan stops at the blank in column 4, so wordStart is 5
    // and "bar" is selected.
    int wordEnd = Value.Char;
    while (wordEnd <= T.size() && IsIdentChar(T[wordEnd - 1]))
        ++wordEnd;
    // Stays 1 when the backward scan meets no separator, that is, when the word begins the line.
    int wordStart = 1;
    for (int i = Value.Char - 1; i >= 1; --i)
        if (!IsIdentChar(T[i - 1])) {
            wordStart = i + 1;
            break;
        }
    if (wordStart > wordEnd)
        wordStart = wordEnd;
    SetCaretAndSelection(BufferCoord(wordEnd, Value.Line), BufferCoord(wordStart, Value.Line),
                         BufferCoord(wordEnd, Value.Line));
    InvalidateLine(Value.Line);
    StatusChanged(Sc(scSelection));
}

// Takes off blanks and tabs, no other control characters. A line made of these alone becomes
// empty.
QString TCustomCodeEdit::TrimTrailingSpaces(const QString &S)
{
    int e = static_cast<int>(S.size());
    while (e > 0 && (S[e - 1].unicode() == 32 || S[e - 1].unicode() == 9))
        --e;
    return S.left(e);
}

// Measures the indentation of a line, or gives 0 when automatic indentation is off. Any character
// up to code 32 counts as indentation, and with WantTabs a tab counts as a full fTabWidth whatever
// column it stands in.
int TCustomCodeEdit::LeftSpacesEx(const QString &Line, bool WantTabs) const
{
    if (!HasOption(eoAutoIndent))
        return 0;
    // The sum is kept in 64 bits and capped at the end, since many tabs times a large tab width
    // could pass the range of int.
    int64_t r = 0;
    for (QChar c : Line) {
        if (c.unicode() > 32)
            break;
        r += (c.unicode() == 9 && WantTabs) ? fTabWidth : 1;
    }
    return static_cast<int>(std::min<int64_t>(r, INT32_MAX));
}

// The counterpart of LeftSpacesEx: turns a width back into characters. Zero or a negative width
// gives an empty string.
QString TCustomCodeEdit::GetLeftSpacing(int CharCount, bool WantTabs) const
{
    if (CharCount <= 0)
        return QString();
    // Whole tab widths become tabs and the remainder blanks: 10 with a tab width of 4 gives two
    // tabs and two blanks. A width below one tab falls through to plain blanks.
    if (WantTabs && !HasOption(eoTabsToSpaces) && CharCount >= fTabWidth)
        return QString(CharCount / fTabWidth, QChar(9)) + QString(CharCount % fTabWidth, QChar(' '));
    return QString(CharCount, QChar(' '));
}

// Counts breaks, not lines: "a" gives 0, "a\nb" gives 1, and so does "a\n".
int TCustomCodeEdit::CountLines(const QString &S)
{
    return static_cast<int>(SplitBreaks(S).size()) - 1;
}

// ALine counts from 0, unlike LineAt and the caret, which count from 1; hence the "- 1" at the
// callers. Code that must store a text untrimmed whatever the options calls SetStrings directly
// instead.
void TCustomCodeEdit::ProperSetLine(int ALine, const QString &ALineText)
{
    fLines->SetStrings(ALine, HasOption(eoTrimTrailingSpaces) ? TrimTrailingSpaces(ALineText) : ALineText);
}

void TCustomCodeEdit::SetSelTextPrimitive(const QString &Value)
{
    SetSelTextPrimitiveEx(fActiveSelectionMode, Value, true);
}

// Replaces the selection with Value, or just deletes it when Value is empty. AddToUndoList covers
// the filler blanks, added lines and column rows that InsertText records; the deletion and a
// stream or line insertion are left for the caller to record.
void TCustomCodeEdit::SetSelTextPrimitiveEx(TCodeSelectionMode PasteMode, const QString &Value, bool AddToUndoList)
{
    IncPaintLock();
    fLines->BeginUpdate();
    // Runs on every way out, an exception included, and closes the buffer update while the paint
    // lock is still held, so the lock covers what the closing update sets off.
    TScopeExit done([this] {
        fLines->EndUpdate();
        DecPaintLock();
    });
    // Copies are needed because the deletion moves the caret and the block before these positions
    // are used for the last time.
    const TBufferCoord BB = BlockBegin(), BE = BlockEnd();
    if (SelAvail()) {
        DeleteSelection(BB, BE);
        // Whole lines leave the caret at the start of the line that follows
        // them, never in virtual space where an insertion would pad.
        InternalSetCaretXY(fActiveSelectionMode == smLine ? BufferCoord(1, BB.Line) : BB);
    }
    if (!Value.isEmpty())
        InsertText(Value, PasteMode, AddToUndoList);
    if (fCaretY < 1)
        InternalSetCaretY(1);
}

// Removes the text between two ordered points in the active mode and records nothing for undo, so
// its text must have been read beforehand if it is to come back.
void TCustomCodeEdit::DeleteSelection(const TBufferCoord &BB, const TBufferCoord &BE)
{
    switch (fActiveSelectionMode) {
    case smNormal:
        if (fLines->Count() > 0) {
            // Head and tail are joined before any line goes, because the tail's line is among
            // those deleted next.
            QString temp = LineAt(BB.Line).left(BB.Char - 1) + LineAt(BE.Line).mid(BE.Char - 1);
            fLines->DeleteLines(BB.Line, BE.Line - BB.Line);
            // The caret goes to BB next, which can lie past the end of a line that has just been
            // trimmed; such a position needs eoScrollPastEol.
            if (HasOption(eoScrollPastEol) && HasOption(eoTrimTrailingSpaces))
                temp = TrimTrailingSpaces(temp);
            fLines->SetStrings(BB.Line - 1, temp);
        }
        InternalSetCaretXY(BB);
        DoLinesDeleted(BB.Line, BE.Line - BB.Line);
        break;
    case smLine:
        // The buffer's last line is emptied rather than deleted, so selecting everything in line
        // mode and deleting it leaves one empty line. Both loops run upwards from the bottom, so
        // that each deletion leaves the indexes still to come unchanged.
        if (BE.Line == fLines->Count()) {
            fLines->SetStrings(BE.Line - 1, QString());
            for (int i = BE.Line - 2; i >= BB.Line - 1; --i)
                fLines->Delete(i);
        } else
            for (int i = BE.Line - 1; i >= BB.Line - 1; --i)
                fLines->Delete(i);
        InternalSetCaretXY(BufferCoord(1, BB.Line));
        DoLinesDeleted(BB.Line, BE.Line - BB.Line + 1);
        break;
    case smColumn: {
        // The points are ordered by line, so in a block dragged down and to the left the first one
        // can hold the right edge.
        const int l = std::min(BB.Char, BE.Char), r = std::max(BB.Char, BE.Char);
        for (int y = BB.Line; y <= BE.Line && y <= fLines->Count(); ++y) {
            QString s = LineAt(y);
            // Rows that end before the left edge are left untouched; where a row ends inside the
            // block, the removal stops at the row's end.
            if (l - 1 < s.size()) {
                s.remove(l - 1, r - l);
                ProperSetLine(y - 1, s);
            }
        }
        InternalSetCaretXY(BufferCoord(l, fBlockEnd.Line));
        break;
    }
    }
}

// Puts the text in at the caret in the given mode and reports added lines to DoLinesInserted. The
// three insertion methods move fCaretX and fCaretY directly and return how many lines they added.
void TCustomCodeEdit::InsertText(const QString &Value, TCodeSelectionMode PasteMode, bool AddToUndoList)
{
    if (Value.isEmpty())
        return;
    // Taken before the insertion, which moves the caret down.
    int startLine = fCaretY;
    const int startCol = fCaretX;
    int added = 0;
    switch (PasteMode) {
    case smNormal:
        // Blanks written to reach a caret past the line end are recorded,
        // so that undo leaves the line as it was.
        if (AddToUndoList && fCaretX - 1 > LineText().size())
            fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(static_cast<int>(LineText().size()) + 1, fCaretY),
                                 CaretXY(), QString(), smNormal);
        added = InsertNormal(Value);
        break;
    case smLine: added = InsertLine(Value); break;
    case smColumn: added = InsertColumn(Value, AddToUndoList); break;
    }
    if (added > 0) {
        if (PasteMode == smNormal && startCol > 1)
            ++startLine;
        DoLinesInserted(startLine, added);
    }
    // The insertion moved the caret itself: it is placed anew when the
    // paint lock is released.
    SetFlag(sfCaretChanged, true);
    InternalSetCaretXY(CaretXY());
}

// Splits the caret line at the caret: the first piece joins the left part, the last piece takes
// the right part, and the pieces between become lines of their own. Returns the number of breaks
// in Value.
int TCustomCodeEdit::InsertNormal(const QString &Value)
{
    const QString line = LineText();
    // A caret past the line end makes the left part shorter than the caret column, so it is filled
    // with blanks to keep the text at the caret.
    const QString left = PadRight(line.left(fCaretX - 1), fCaretX - 1);
    const QString right = line.mid(fCaretX - 1);
    const QStringList pieces = SplitBreaks(Value);
    QString lastWritten;
    if (pieces.size() == 1) {
        lastWritten = left + Value;
        ProperSetLine(fCaretY - 1, lastWritten + right);
    } else {
        ProperSetLine(fCaretY - 1, left + pieces[0]);
        // The lines are opened in one step below the caret line and filled afterwards, so the loop
        // overwrites existing lines and shifts nothing.
        fLines->InsertLines(fCaretY, static_cast<int>(pieces.size()) - 1);
        for (int i = 1; i < pieces.size(); ++i) {
            ++fCaretY;
            StatusChanged(Sc(scCaretY));
            lastWritten = pieces[i];
            ProperSetLine(fCaretY - 1, i == pieces.size() - 1 ? pieces[i] + right : pieces[i]);
        }
    }
    // The caret column is worked out backwards from the stored line, after any trimming. With left
    // "ab", Value "X" and right "cd" plus two blanks, "abXcd" is stored; 5 minus the trimmed right
    // part's 2, plus 1, is column 4.
    const int lineLen = static_cast<int>(LineText().size());
    if (HasOption(eoTrimTrailingSpaces)) {
        if (!right.isEmpty())
            fCaretX = lineLen - static_cast<int>(TrimTrailingSpaces(right).size()) + 1;
        else
            fCaretX = ExpandedLength(lastWritten) + 1;
    } else
        fCaretX = lineLen - static_cast<int>(right.size()) + 1;
    StatusChanged(Sc(scCaretX));
    return static_cast<int>(pieces.size()) - 1;
}

// Inserts above the caret line whatever the caret column. Each piece closed by a break becomes a
// line; the piece after the last break is put before the caret line's text, or changes nothing if
// empty. "a\r\nb\r\n" thus adds two lines and leaves the old caret line whole.
int TCustomCodeEdit::InsertLine(const QString &Value)
{
    fCaretX = 1;
    const QStringList pieces = SplitBreaks(Value);
    int added = 0;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        QString p = HasOption(eoTrimTrailingSpaces) ? TrimTrailingSpaces(pieces[i]) : pieces[i];
        fLines->Insert(fCaretY - 1, p);
        ++fCaretY;
        StatusChanged(Sc(scCaretY));
        ++added;
    }
    const QString last = pieces.last();
    // In an empty buffer, or once the caret has moved below the last line, there is no line to
    // join, so the remainder is added as a line itself.
    if (fCaretY > fLines->Count())
        fLines->Add(HasOption(eoTrimTrailingSpaces) ? TrimTrailingSpaces(last) : last);
    else if (!last.isEmpty())
        ProperSetLine(fCaretY - 1, last + LineAt(fCaretY));
    fCaretX = static_cast<int>(last.size()) + 1;
    StatusChanged(Sc(scCaretX));
    return added;
}

// Puts one piece on each row, downwards from the caret, all at the caret's starting column. Other
// than the stream and line insertions, it writes its own undo items row by row.
int TCustomCodeEdit::InsertColumn(const QString &Value, bool AddToUndoList)
{
    const int start = fCaretX;
    const QStringList pieces = SplitBreaks(Value);
    int added = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            ++fCaretY;
            StatusChanged(Sc(scCaretY));
        }
        const QString &p = pieces[i];
        // An empty piece leaves its row unchanged, and needs no undo item, but the caret has
        // already moved to that row.
        if (p.isEmpty())
            continue;
        QString text;
        if (fCaretY > fLines->Count()) {
            text = QString(start - 1, QChar(' ')) + p;
            // Rows skipped for empty pieces still need their lines: every
            // line added below the end is recorded.
            while (fLines->Count() < fCaretY) {
                const int prev = fLines->Count();
                fLines->Add(QString());
                ++added;
                // The new line is recorded as a break at the end of the line above it, so undo
                // joins it back and deletes it. The first line of an empty buffer has no line
                // above and gets no item.
                if (AddToUndoList && prev >= 1) {
                    TBufferCoord at = BufferCoord(static_cast<int>(LineAt(prev).size()) + 1, prev);
                    fUndoList->AddChange(crLineBreak, at, at, QString(), smNormal);
                }
            }
        } else {
            text = LineAt(fCaretY);
            if (text.size() < start - 1) {
                // The blanks that reach the column are part of the change.
                if (AddToUndoList)
                    fUndoList->AddChange(crWhiteSpaceAdd, BufferCoord(static_cast<int>(text.size()) + 1, fCaretY),
                                         BufferCoord(start, fCaretY), QString(), smNormal);
                text = PadRight(text, start - 1) + p;
            } else
                text.insert(start - 1, p);
        }
        ProperSetLine(fCaretY - 1, text);
        // Added after the row's line breaks and filler blanks. Undo takes the newest item first,
        // so the characters go before the blanks they stand on, and those before the line itself.
        if (AddToUndoList)
            // One row's characters: a stream range, whatever the selection
            // mode (a line-mode undo would take the whole line).
            fUndoList->AddChange(crPaste, BufferCoord(start, fCaretY),
                                 BufferCoord(start + static_cast<int>(p.size()), fCaretY), QString(), smNormal);
    }
    fCaretX += static_cast<int>(pieces.last().size());
    StatusChanged(Sc(scCaretX));
    return added;
}

// Selects BB to BE and replaces it as a column block. With equal columns the block has no width,
// so nothing is deleted and each piece goes in at that column. The active mode stays smColumn
// afterwards; the caller sets its own.
void TCustomCodeEdit::InsertBlock(const TBufferCoord &BB, const TBufferCoord &BE, const QString &ChangeStr,
                                  bool AddToUndoList)
{
    SetCaretAndSelection(BB, BB, BE);
    SetActiveSelectionMode(smColumn);
    SetSelTextPrimitiveEx(smColumn, ChangeStr, AddToUndoList);
    StatusChanged(Sc(scSelection));
}

void TCustomCodeEdit::SetSelTextExternal(const QString &Value)
{
    // Deletion and insertion share one undo block, so a replacement is undone as one action.
    const TUndoBlockScope undoBlock(this);
    // The text has to be recorded before it is replaced. The raw ends are stored rather than
    // ordered ones, which keeps the direction in which the selection was made.
    if (SelAvail())
        fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
    else
        SetActiveSelectionMode(fSelectionMode);
    TBufferCoord start = BlockBegin();
    const TBufferCoord stop = BlockEnd();
    fBlockBegin = start;
    fBlockEnd = stop;
    SetSelTextPrimitive(Value);
    // Whole lines go in before the caret line: their undo removes exactly
    // the inserted characters, as a stream, never the line after them.
    if (fActiveSelectionMode == smLine)
        start.Char = 1;
    // By now the buffer update has collapsed the block at the caret, so BlockEnd() is the end of
    // the inserted text. Column insertions are left out because InsertColumn has recorded them row
    // by row.
    if (!Value.isEmpty() && fActiveSelectionMode != smColumn)
        fUndoList->AddChange(crInsert, start, BlockEnd(), QString(), smNormal);
}

void TCustomCodeEdit::ClearSelection()
{
    if (SelAvail())
        SetSelTextExternal(QString());
}

// ---------------------------------------------------------------------------
// Buffer notifications and rescanning

int TCustomCodeEdit::ScanFrom(int Index)
{
    // With no highlighter or an index past the end, nothing is scanned and Index comes back as
    // given. Otherwise the result is the index of the line where the scan stopped.
    if (!fHighlighter || Index >= fLines->Count())
        return Index;
    // A line starts in the state stored for the end of the line before it; the first line has none
    // and starts from the reset state.
    if (Index <= 0) {
        Index = 0;
        fHighlighter->ResetRange();
    } else
        fHighlighter->SetRange(fLines->Ranges(Index - 1));
    while (true) {
        fHighlighter->SetLine(fLines->Strings(Index), Index);
        fHighlighter->NextToEol();
        const TCodeRange r = fHighlighter->GetRange();
        // Lines below depend on this one through its end state alone, so when that equals the
        // stored state the rest still holds. Opening a multi-line comment on index 4 rescans
        // downwards until a line ends as it did before, say index 9, and returns 9.
        if (r == fLines->Ranges(Index))
            return Index;
        fLines->SetRanges(Index, r);
        ++Index;
        if (Index >= fLines->Count())
            return fLines->Count() - 1;
    }
}

// Scans the whole buffer without the early stop of ScanFrom. The highlighter carries its state
// from line to line, so the range is reset just once, before the first line.
void TCustomCodeEdit::ScanRanges()
{
    if (!fHighlighter || fLines->Count() == 0)
        return;
    fHighlighter->ResetRange();
    for (int i = 0; i < fLines->Count(); ++i) {
        fHighlighter->SetLine(fLines->Strings(i), i);
        fHighlighter->NextToEol();
        fLines->SetRanges(i, fHighlighter->GetRange());
    }
}

// The line now at Index follows a different line than before, so its start state may have changed.
// When the deletion reached the end of the buffer, ScanFrom returns at once. Everything below has
// shifted, so text and gutter are repainted from there down.
void TCustomCodeEdit::ListDeleted(int Index, int)
{
    if (fHighlighter && fLines->Count() > 0)
        ScanFrom(Index);
    InvalidateLines(Index + 1, INT32_MAX);
    InvalidateGutterLines(Index + 1, INT32_MAX);
}

void TCustomCodeEdit::ListInserted(int Index, int Count)
{
    if (fHighlighter && fLines->Count() > 0) {
        // One scan can stop early at an inserted line whose stored state happens to match, leaving
        // the others unscanned. It is resumed after each stop until all new lines are covered:
        // with Index 5 and Count 3, a stop at 5 resumes at 6, and the loop ends once i reaches 8.
        int i = Index;
        do
            i = ScanFrom(i) + 1;
        while (i < Index + Count);
    }
    InvalidateLines(Index + 1, INT32_MAX);
    InvalidateGutterLines(Index + 1, INT32_MAX);
    if (HasOption(eoAutoSizeMaxScrollWidth)) {
        int l = fLines->ExpandedStringLengths(Index);
        if (l > fMaxScrollWidth)
            SetMaxScrollWidth(l);
    }
}

// A changed line can alter the colours of lines below it, so the repaint reaches as far down as
// the states changed. Line numbers do not move, so the gutter is not invalidated here.
void TCustomCodeEdit::ListPutted(int Index, int)
{
    int first = Index + 1, last = first;
    if (fHighlighter) {
        int r = ScanFrom(Index);
        // The owner of a borrowed buffer may have rescanned further down.
        last = fLines != fOrigLines.get() ? fLines->Count() : std::max(last, r + 1);
    }
    InvalidateLines(first, last);
    if (HasOption(eoAutoSizeMaxScrollWidth)) {
        int l = fLines->ExpandedStringLengths(Index);
        if (l > fMaxScrollWidth)
            SetMaxScrollWidth(l);
    }
}

void TCustomCodeEdit::ListCleared()
{
    // Recorded changes refer to lines that no longer exist, so they cannot be replayed on the
    // emptied buffer.
    ClearUndo();
    fInvalidateRect = TRect{0, 0, 0, 0};
    Invalidate();
    SetCaretXY(BufferCoord(1, 1));
    fTopLine = 1;
    fLeftChar = 1;
    RecomputeTextOffset();
    fStatusChanges |= Sc(scAll);
}

void TCustomCodeEdit::LinesChanging() { SetFlag(sfLinesChanging, true); }

void TCustomCodeEdit::LinesChanged()
{
    SetFlag(sfLinesChanging, false);
    // The selection collapses at the caret after every buffer update, with
    // or without a window.
    const TCodeSelectionMode vOldMode = fActiveSelectionMode;
    if (HandleAllocated())
        UpdateScrollBars();
    // Setting the begin at the caret collapses the selection; the mode is saved before and
    // restored after, so that it survives each buffer update.
    SetBlockBegin(CaretXY());
    fActiveSelectionMode = vOldMode;
    if (!HandleAllocated()) {
        fInvalidateRect = TRect{0, 0, 0, 0};
        return;
    }
    // The area gathered during the update goes to the host in one piece, unless it is empty, and
    // is then reset for the next update.
    if (fInvalidateRect.Right > fInvalidateRect.Left && fInvalidateRect.Bottom > fInvalidateRect.Top)
        FHost->InvalidateRect(fInvalidateRect);
    fInvalidateRect = TRect{0, 0, 0, 0};
    if (fGutter.ShowLineNumbers() && fGutter.AutoSize())
        fGutter.AutoSizeDigitCount(fLines->Count());
    // The buffer may have become shorter; setting the same top line again lets the setter apply
    // its limit to the new line count.
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
}

void TCustomCodeEdit::UndoRedoAdded(TCodeEditUndoList *Sender)
{
    UpdateModifiedStatus();
    // A new change makes the undone ones unreachable, so they are dropped. Items that a redo adds
    // must not do this, or the first redone item would wipe the rest, and a group break changes no
    // text.
    if (Sender == fUndoList && !Sender->InsideRedo && Sender->PeekItem() &&
        Sender->PeekItem()->ChangeReason() != crGroupBreak)
        fRedoList->Clear();
    // Inside an undo block the change notification is held back, so a compound edit does not
    // report each of its items.
    if (Sender->BlockCount == 0)
        DoChange();
}

// The modified state follows from the undo list, so undoing back to the list's initial state
// clears it without further bookkeeping.
void TCustomCodeEdit::UpdateModifiedStatus() { SetModified(!fUndoList->InitialState()); }

// ---------------------------------------------------------------------------
// Undo and redo replay

// Places a recorded range exactly: the chosen selection mode takes no part,
// so a column range is not cut to line ends nor a stream range widened.
void TCustomCodeEdit::SelectRaw(const TBufferCoord &Caret, TBufferCoord B, TBufferCoord E, TCodeSelectionMode Mode)
{
    const int last = std::max(1, fLines->Count());
    // Both ends are brought into the present buffer. A stream end is also limited to one past its
    // line's text, while column and line ends may stay further right.
    for (TBufferCoord *p : {&B, &E}) {
        p->Line = MinMax(p->Line, 1, last);
        p->Char = std::max(p->Char, 1);
        if (Mode == smNormal)
            p->Char = std::min(p->Char, static_cast<int>(LineAt(p->Line).size()) + 1);
    }
    IncPaintLock();
    InternalSetCaretXY(Caret);
    // The area is marked for repainting twice, once for the selection that disappears and once for
    // the new one, since both change colour.
    if (SelAvail())
        InvalidateSelection();
    fActiveSelectionMode = Mode;
    fBlockBegin = B;
    fBlockEnd = E;
    if (SelAvail())
        InvalidateSelection();
    StatusChanged(Sc(scSelection));
    DecPaintLock();
}

namespace {
bool IsEndMarker(TCodeChangeReason r)
{
    return r == crAutoCompleteEnd || r == crPasteEnd || r == crSpecial1End || r == crSpecial2End;
}
bool IsBeginMarker(TCodeChangeReason r)
{
    return r == crAutoCompleteBegin || r == crPasteBegin || r == crSpecial1Begin || r == crSpecial2Begin;
}
// Begin and end markers are neighbours in the enumeration.
TCodeChangeReason Partner(TCodeChangeReason r)
{
    return static_cast<TCodeChangeReason>(IsEndMarker(r) ? r - 1 : r + 1);
}
} // namespace

// Takes the newest item, reverses it and hands its mirror image to the redo list, with the text
// that redo will need. Replay passes false for AddToUndoList wherever it restores recorded text,
// so that this does not become a new change.
void TCustomCodeEdit::UndoItem()
{
    std::unique_ptr<TCodeEditUndoItem> item = fUndoList->PopItem();
    if (!item)
        return;
    SetActiveSelectionMode(item->fChangeSelMode);
    IncPaintLock();
    // Undo restores texts exactly as recorded: positions past line ends
    // must be reachable, and nothing is trimmed on the way (blanks that a
    // later item of the same action takes away may stand for a moment).
    const TCodeEditorOptions savedOptions = fOptions & (Opt(eoScrollPastEol) | Opt(eoTrimTrailingSpaces));
    fOptions = (fOptions | Opt(eoScrollPastEol)) & ~Opt(eoTrimTrailingSpaces);
    // Puts back just the two options altered above, so any other option changed during the replay
    // keeps its new value.
    TScopeExit restore([this, savedOptions] {
        fOptions = (fOptions & ~(Opt(eoScrollPastEol) | Opt(eoTrimTrailingSpaces))) | savedOptions;
        DecPaintLock();
    });
    const TBufferCoord S = item->fChangeStartPos, E = item->fChangeEndPos;
    const TCodeSelectionMode M = item->fChangeSelMode;
    const QString T = item->fChangeStr;
    const TCodeChangeReason R = item->fChangeReason;
    // Blanks before an insertion's start that trimming took off the line
    // are part of the text the insertion began from: they come back first.
    if ((R == crInsert || R == crPaste || R == crDragDropInsert || R == crWhiteSpaceAdd) && M == smNormal &&
        S.Line >= 1 && S.Line <= fLines->Count() && LineAt(S.Line).size() < S.Char - 1)
        fLines->SetStrings(S.Line - 1, PadRight(LineAt(S.Line), S.Char - 1));
    switch (R) {
    case crInsert:
    case crPaste:
    case crDragDropInsert: {
        SelectRaw(S, S, E, M);
        // Read before the range is replaced, since this is the text that redo has to insert again.
        const QString X = SelText();
        SetSelTextPrimitiveEx(M, T, false);
        fRedoList->AddChange(R, S, E, X, M);
        InternalSetCaretXY(S);
        break;
    }
    case crDeleteAfterCursor:
    case crDelete:
    case crSilentDelete:
    case crSilentDeleteAfterCursor:
    case crDeleteAll: {
        const bool after = R == crDeleteAfterCursor || R == crSilentDeleteAfterCursor;
        // The corner where the restored text begins. The two ends of a column block may be any
        // opposite corners, so line and column minimum are taken separately; for a stream the
        // earlier point serves.
        TBufferCoord P = M == smColumn ? BufferCoord(std::min(S.Char, E.Char), std::min(S.Line, E.Line)) : MinPoint(S, E);
        // Where the deletion took the buffer's last line, a new empty line is added so that the
        // text has a line to return to.
        if (after && P.Line > fLines->Count()) {
            InternalSetCaretXY(BufferCoord(1, fLines->Count()));
            fLines->Add(QString());
        }
        SetCaretXY(P);
        SetSelTextPrimitiveEx(M, T, false);
        // The caret returns to where it stood before the deletion: at S when the text after it was
        // deleted, at E otherwise. The silent variants stop there, the others also select the
        // restored text.
        const TBufferCoord Q = after ? S : E;
        if (R == crSilentDelete || R == crSilentDeleteAfterCursor)
            InternalSetCaretXY(Q);
        else
            SelectRaw(Q, S, E, M);
        // No text is stored, because the redo of a deletion selects the range and reads the text
        // from the buffer itself.
        fRedoList->AddChange(R, S, E, QString(), M);
        if (R == crDeleteAll) {
            InternalSetCaretXY(BufferCoord(1, 1));
            fBlockEnd = BufferCoord(1, 1);
        }
        EnsureCursorPosVisible();
        break;
    }
    case crLineBreak: {
        InternalSetCaretXY(S);
        QString tmp = LineText();
        // The two lines as the break left them go to the redo item, so that
        // redo restores them exactly (indentation included) instead of
        // running the command again.
        const QString after = tmp + CRLF + (E.Line >= 0 && E.Line < fLines->Count() ? LineAt(E.Line + 1) : QString());
        // A head shorter than the break position lost trailing blanks when it
        // was stored (trimmed, or an indentation-only head left empty): they
        // come back whatever the moved text starts with.
        if (tmp.size() < S.Char - 1)
            tmp = PadRight(tmp, S.Char - 1);
        // T is the tail that the break moved down. Taking it from the item rather than from the
        // lower line keeps indentation added by the break out of the joined line.
        ProperSetLine(fCaretY - 1, tmp + T);
        if (E.Line >= 0 && E.Line < fLines->Count())
            fLines->Delete(E.Line);
        DoLinesDeleted(fCaretY + 1, 1);
        fRedoList->AddChange(R, S, E, after, M);
        break;
    }
    // Restores just the selection and passes the item on; the text is not touched here.
    case crIndent:
        SelectRaw(E, S, E, M);
        fRedoList->AddChange(R, S, E, T, M);
        break;
    // T holds the removed indentation, one piece per line. It goes back as a block of no width, at
    // column 1 or at the left edge of a column selection.
    case crUnindent: {
        const int x = M == smColumn ? std::min(S.Char, E.Char) : 1;
        InsertBlock(BufferCoord(x, S.Line), BufferCoord(x, E.Line), T, false);
        SelectRaw(S, S, E, M);
        fRedoList->AddChange(R, S, E, T, M);
        break;
    }
    case crCaret:
        // Redo gets the present position, not S, so repeated undo and redo swap between the two
        // places. The selection item below works in the same way.
        fRedoList->AddChange(R, CaretXY(), CaretXY(), QString(), fActiveSelectionMode);
        InternalSetCaretXY(S);
        break;
    case crSelection:
        fRedoList->AddChange(R, BlockBegin(), BlockEnd(), QString(), fActiveSelectionMode);
        SelectRaw(CaretXY(), S, E, M);
        break;
    case crWhiteSpaceAdd: {
        SelectRaw(S, S, E, M);
        const QString X = SelText();
        SetSelTextPrimitiveEx(M, T, true);
        fRedoList->AddChange(R, S, E, X, M);
        InternalSetCaretXY(S);
        break;
    }
    default:
        break;
    }
}

// The mirror of UndoItem: repeats the change and puts an item back on the undo list with the text
// a later undo needs.
void TCustomCodeEdit::RedoItem()
{
    std::unique_ptr<TCodeEditUndoItem> item = fRedoList->PopItem();
    if (!item)
        return;
    SetActiveSelectionMode(item->fChangeSelMode);
    IncPaintLock();
    // Tells UndoRedoAdded that the items added now come from a redo; without it the first one
    // would clear the redo list.
    fUndoList->InsideRedo = true;
    // Redo reproduces the states the changes left, trimmed as they were.
    const TCodeEditorOptions savedOptions = fOptions & Opt(eoScrollPastEol);
    fOptions |= Opt(eoScrollPastEol);
    TScopeExit restore([this, savedOptions] {
        fUndoList->InsideRedo = false;
        fOptions = (fOptions & ~Opt(eoScrollPastEol)) | savedOptions;
        DecPaintLock();
    });
    const TBufferCoord S = item->fChangeStartPos, E = item->fChangeEndPos;
    const TCodeSelectionMode M = item->fChangeSelMode;
    const QString T = item->fChangeStr;
    const TCodeChangeReason R = item->fChangeReason;
    switch (R) {
    case crInsert:
    case crPaste:
    case crDragDropInsert:
        SelectRaw(S, S, S, M);
        SetSelTextPrimitiveEx(M, T, false);
        // Blanks written just before (a redone crWhiteSpaceAdd) are trimmed
        // now if the change left the line trimmed.
        if (HasOption(eoTrimTrailingSpaces) && S.Line >= 1 && S.Line <= fLines->Count())
            ProperSetLine(S.Line - 1, LineAt(S.Line));
        InternalSetCaretXY(E);
        fUndoList->AddChange(R, S, E, SelText(), M);
        if (R == crDragDropInsert)
            SelectRaw(S, S, E, M);
        break;
    case crDeleteAfterCursor:
    case crSilentDeleteAfterCursor:
    case crDelete:
    case crSilentDelete: {
        SelectRaw(S, S, E, M);
        // Read from the buffer before the deletion, because the redo item carries no text and undo
        // will need it.
        const QString X = SelText();
        SetSelTextPrimitiveEx(M, T, false);
        fUndoList->AddChange(R, S, E, X, M);
        InternalSetCaretXY((R == crDelete || R == crSilentDelete) ? S : E);
        break;
    }
    case crLineBreak: {
        SelectRaw(S, S, S, M);
        const qsizetype cut = T.indexOf(CRLF);
        // An item without two stored lines cannot be restored from its text, so the line break
        // command is run again.
        if (cut < 0) {
            CommandProcessor(ecLineBreak, QChar(13), nullptr);
            break;
        }
        const QString first = T.left(cut), second = T.mid(cut + 2);
        const int y = std::clamp(S.Line, 1, std::max(1, fLines->Count()));
        // Must be read before the line is overwritten: it is the text that undo will append to the
        // head again.
        const QString tail = LineAt(y).mid(S.Char - 1);
        fLines->BeginUpdate();
        ProperSetLine(y - 1, first);
        fLines->Insert(y, second);
        fLines->EndUpdate();
        DoLinesInserted(y + 1, 1);
        fUndoList->AddChange(R, S, E, tail, M);
        // The caret goes behind the indentation of the new line: with four leading blanks, to
        // column 5.
        int indent = 0;
        while (indent < second.size() && second[indent].unicode() <= 32)
            ++indent;
        InternalSetCaretXY(BufferCoord(indent + 1, y + 1));
        break;
    }
    case crIndent:
        SelectRaw(E, S, E, M);
        fUndoList->AddChange(R, S, E, T, M);
        break;
    case crUnindent: {
        int line = S.Line;
        const int x = M == smColumn ? std::min(S.Char, E.Char) : 1;
        const QStringList pieces = T.split(CRLF);
        for (int i = 0; i < pieces.size(); ++i) {
            // Each piece belongs to one line, in order from S.Line, and as many characters as it
            // has are removed at column x. An empty piece means that its line had lost nothing, so
            // it is passed over but still counted.
            if (i > 0)
                ++line;
            if (!pieces[i].isEmpty() && line >= 1 && line <= fLines->Count()) {
                QString s = LineAt(line);
                s.remove(x - 1, pieces[i].size());
                fLines->SetStrings(line - 1, s);
            }
        }
        if (M == smColumn)
            SelectRaw(S, S, E, M);
        else {
            TBufferCoord a = BufferCoord(S.Char - fTabWidth, S.Line);
            TBufferCoord b = BufferCoord(E.Char - static_cast<int>(pieces.last().size()), E.Line);
            SetCaretAndSelection(a, a, b);
        }
        fUndoList->AddChange(R, S, E, T, M);
        break;
    }
    case crCaret:
        fUndoList->AddChange(R, CaretXY(), CaretXY(), QString(), fActiveSelectionMode);
        InternalSetCaretXY(S);
        break;
    case crSelection:
        fUndoList->AddChange(R, BlockBegin(), BlockEnd(), QString(), fActiveSelectionMode);
        SelectRaw(CaretXY(), S, E, M);
        break;
    case crWhiteSpaceAdd:
        fUndoList->AddChange(R, S, E, QString(), M);
        // The blanks go back where they were taken from (their start), as
        // they were, so that the insertion redone next lands on its column.
        if (S.Line >= 1 && S.Line <= fLines->Count()) {
            QString line = PadRight(LineAt(S.Line), S.Char - 1);
            line.insert(S.Char - 1, T);
            fLines->SetStrings(S.Line - 1, line);
        }
        SelectRaw(S, S, S, M);
        break;
    default:
        break;
    }
}

// Moves a group break to the other list under its own change number, which is lent to the list for
// the one call. The popped item is used unchecked, so callers first make sure that a group break
// is on top.
void TCustomCodeEdit::MoveGroupBreak(TCodeEditUndoList *From, TCodeEditUndoList *To)
{
    auto brk = From->PopItem();
    const int saved = To->BlockChangeNumber;
    To->BlockChangeNumber = brk->fChangeNumber;
    To->AddGroupBreak();
    To->BlockChangeNumber = saved;
}

// Replays one user action, which may consist of many items: a marked block, all items with the
// same change number, or, with eoGroupUndo, a row of like actions.
void TCustomCodeEdit::ReplayAction(bool Undoing)
{
    TCodeEditUndoList *from = Undoing ? fUndoList : fRedoList;
    TCodeEditUndoList *to = Undoing ? fRedoList : fUndoList;
    const TCodeChangeReason L = from->LastChangeReason();
    TCodeEditUndoItem *top = from->PeekItem();
    if (!top)
        return;
    // A block is replayed from the marker that closes it in replay order
    // down to its partner.
    const bool blockMarker = Undoing ? IsEndMarker(L) : IsBeginMarker(L);
    auto replayItem = [this, Undoing] {
        if (Undoing)
            UndoItem();
        else
            RedoItem();
    };
    int N = top->fChangeNumber;
    TRestoreValue restore(to->BlockChangeNumber, N);
    TCodeChangeReason before = crNothing; // the item replayed last within this action
    while (true) {
        // Reason and number are read beforehand, because replaying takes the item off the list.
        TCodeChangeReason replayed = from->LastChangeReason();
        const int replayedNumber = from->PeekItem()->fChangeNumber;
        replayItem();
        // A character typed in overwrite mode is its insertion with the
        // deletion of the character it replaced: together they are typing,
        // and group with the characters typed before.
        const TCodeChangeReason typed = replayed;
        if (replayed == crSilentDeleteAfterCursor && before == crInsert && replayedNumber == N)
            replayed = crInsert;
        before = typed;
        TCodeEditUndoItem *next = from->PeekItem();
        if (!next)
            break;
        bool goOn;
        // In a marked block change numbers do not matter: items are replayed until the partner
        // marker is on top, and that one is replayed after the loop.
        if (blockMarker)
            goOn = next->fChangeReason != Partner(L);
        else if (next->fChangeNumber == N)
            goOn = true;
        else {
            // The overwrite pairing must not reach across actions, so its memory is cleared when
            // the number changes.
            before = crNothing;
            // Characters typed as separate insertions numbered 7, 8 and 9 are undone together this
            // way, as long as the reason stays the same. Indenting and unindenting are replayed
            // one step at a time.
            goOn = HasOption(eoGroupUndo) && next->fChangeReason == replayed && replayed != crIndent &&
                   replayed != crUnindent;
            // Grouping reached another action: it is replayed whole, never
            // half of its block.
            if (goOn)
                N = next->fChangeNumber;
        }
        if (!goOn)
            break;
    }
    if (blockMarker && from->PeekItem() && from->LastChangeReason() == Partner(L)) {
        replayItem();
        UpdateModifiedStatus();
    }
}

void TCustomCodeEdit::Undo()
{
    if (GetReadOnly())
        return;
    // A break on top closes the typing before it and is no change itself. It moves over first, so
    // that the replay starts at a real item and the break lies beneath the undone items in the
    // redo list.
    if (fUndoList->LastChangeReason() == crGroupBreak)
        MoveGroupBreak(fUndoList, fRedoList);
    ReplayAction(true);
}

void TCustomCodeEdit::Redo()
{
    if (GetReadOnly())
        return;
    if (!fRedoList->PeekItem())
        return;
    ReplayAction(false);
    // The mirror of Undo: there the break was moved first and lies under the items, so here it
    // surfaces last and returns on top of the redone ones.
    if (fRedoList->LastChangeReason() == crGroupBreak) {
        MoveGroupBreak(fRedoList, fUndoList);
        UpdateModifiedStatus();
    }
}

void TCustomCodeEdit::SetMaxUndo(int Value)
{
    // A negative limit is ignored; otherwise both lists get the same one.
    if (Value < 0)
        return;
    fUndoList->SetMaxUndoActions(Value);
    fRedoList->SetMaxUndoActions(Value);
}

// ---------------------------------------------------------------------------
// Clipboard

bool TCustomCodeEdit::CanPaste() const
{
    return !GetReadOnly() && FClipboard && FClipboard->HasText();
}

void TCustomCodeEdit::CopyToClipboard()
{
    if (!SelAvail())
        return;
    // SelTextEx does not pad column rows while trimming is on, which would lose the rectangle on
    // the clipboard. The option is therefore off during the read, and the catch block restores it
    // if reading fails.
    const bool trim = fActiveSelectionMode == smColumn && HasOption(eoTrimTrailingSpaces);
    if (trim)
        fOptions &= ~Opt(eoTrimTrailingSpaces);
    QString text;
    try {
        text = SelText();
    } catch (...) {
        if (trim)
            fOptions |= Opt(eoTrimTrailingSpaces);
        throw;
    }
    if (trim)
        fOptions |= Opt(eoTrimTrailingSpaces);
    DoCopyToClipboard(text);
}

void TCustomCodeEdit::DoCopyToClipboard(const QString &SText)
{
    // An empty text leaves the present clipboard contents in place.
    if (SText.isEmpty() || !FClipboard)
        return;
    // The plain text goes out with a block that holds the selection mode; PasteFromClipboard reads
    // the mode from it, so a column or line copy is pasted as such.
    FClipboard->SetText(SText, EncodeCodeEditClipboardBlock(fActiveSelectionMode, SText));
}

void TCustomCodeEdit::CutToClipboard()
{
    if (GetReadOnly() || !SelAvail())
        return;
    const TUndoBlockScope undoBlock(this);
    // The copy comes first, as the next step removes the selected text.
    DoCopyToClipboard(SelText());
    SetSelTextExternal(QString());
}

void TCustomCodeEdit::PasteFromClipboard()
{
    if (!CanPaste())
        return;
    DoOnPaintTransient(ttBefore);
    BeginUndoBlock();
    bool begun = false;
    try {
        TCodeSelectionMode pasteMode = fSelectionMode;
        const QByteArray block = FClipboard->GetBlock();
        if (!block.isEmpty()) {
            // A damaged block from another program leaves the chosen mode.
            try {
                pasteMode = DecodeCodeEditClipboardBlock(block).Mode;
            } catch (const ECodeEditClipboard &) {
            }
        }
        // The begin and end markers let ReplayAction treat everything between them as one block,
        // whatever items the paste adds.
        fUndoList->AddChange(crPasteBegin, BlockBegin(), BlockEnd(), QString(), smNormal);
        // Remembers that an end marker is due, so a failure after this point still closes the
        // pair, and one before it adds no end without a begin.
        begun = true;
        TBufferCoord startPos;
        if (SelAvail()) {
            fUndoList->AddChange(crDelete, fBlockBegin, fBlockEnd, SelTextForUndo(), fActiveSelectionMode);
            const TBufferCoord b = BlockBegin(), e = BlockEnd();
            fBlockBegin = b;
            fBlockEnd = e;
            // The insertion begins where the deleted selection began; in line mode that is column
            // 1, since whole lines go.
            startPos = b;
            if (fActiveSelectionMode == smLine)
                startPos.Char = 1;
        } else {
            SetActiveSelectionMode(fSelectionMode);
            startPos = CaretXY();
        }
        QString text = FClipboard->GetText();
        // A line block copied with the buffer's last line carries no final
        // break; it still pastes as whole lines, never into the caret line.
        if (pasteMode == smLine && fLines->Count() > 0 && !text.isEmpty() && !text.endsWith(QChar(u'\r')) &&
            !text.endsWith(QChar(u'\n')))
            text += QLatin1String("\r\n");
        SetSelTextPrimitiveEx(pasteMode, text, true);
        const TBufferCoord endPos = BlockEnd();
        // Column mode has no branch here because InsertColumn has already recorded its rows.
        if (pasteMode == smNormal)
            fUndoList->AddChange(crPaste, startPos, endPos, SelText(), smNormal);
        else if (pasteMode == smLine) {
            if (fCaretX == 1)
                fUndoList->AddChange(crPaste, BufferCoord(1, startPos.Line),
                                     BufferCoord(std::max(1, fCharsInWindow), endPos.Line - 1), SelText(), smLine);
            else
                fUndoList->AddChange(crPaste, BufferCoord(1, startPos.Line), endPos, SelText(), smNormal);
        }
    } catch (...) {
        if (begun)
            fUndoList->AddChange(crPasteEnd, BlockBegin(), BlockEnd(), QString(), smNormal);
        EndUndoBlock();
        throw;
    }
    fUndoList->AddChange(crPasteEnd, BlockBegin(), BlockEnd(), QString(), smNormal);
    EndUndoBlock();
    if (HasOption(eoHideShowScrollbars)) {
        // The lock count is set to zero so that the scroll bars are updated now even within an
        // outer lock, and is then put back for whoever holds it.
        const int saved = fPaintLock;
        fPaintLock = 0;
        UpdateScrollBars();
        fPaintLock = saved;
    }
    EnsureCursorPosVisible();
    StatusChanged(Sc(scSelection));
    DoOnPaintTransient(ttAfter);
}
