/*
 * Draws the part of the editor that a clip rectangle touches: the gutter with numbers, border and
 * marks, and the text with selection and highlighting. Paint turns the clip into rows and columns
 * and hands them to PaintGutter and PaintTextLines. Text lines are spread so that one character
 * stands for one cell; neighbouring highlighter tokens are joined in Accu and go through
 * PaintHighlightToken and PaintToken to the drawer. These methods share the line's colours, its
 * selected columns and rcToken, whose left edge moves right as pieces are painted, so highlighted
 * pieces must come in order from left to right.
 */
#include "report/editor/CodeEditPaint.h"
#include "platform/core/ScopeGuard.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {
// TRect's right and bottom lie just outside the area, so their differences are the width and
// height QRect expects.
QRect ToQRect(const TRect &r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
bool IsEmpty(const TRect &r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// One bookmark picture: a flag in the bookmark colour with its digit.
void DrawBookmarkGlyph(QPainter &p, int x, int n)
{
    const QColor body(0x00, 0x80, 0x80), edge(0x00, 0x40, 0x40);
    p.fillRect(QRect(x + 1, 0, 9, 13), body);
    p.setPen(edge);
    // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, so 8 by 12
    // frames the filled 9 by 13.
    p.drawRect(QRect(x + 1, 0, 8, 12));
    p.fillRect(QRect(x + 3, 13, 5, 1), edge); // the shadow under the flag
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(x + 1, 0, 9, 13), Qt::AlignCenter, QString::number(n));
}
} // namespace

const QImage &CodeInternalBookmarkImages()
{
    // The strip is drawn once, on the first call, with the digits 0 to 9 side by side; DrawMark
    // cuts digit n out at n glyph widths. Drawing text needs a running QGuiApplication, so that
    // call must not come earlier.
    static const QImage strip = [] {
        QImage img(CodeBookmarkGlyphWidth * 10, CodeBookmarkGlyphHeight, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        for (int i = 0; i < 10; ++i)
            DrawBookmarkGlyph(p, i * CodeBookmarkGlyphWidth, i);
        return img;
    }();
    return strip;
}

TCodeEditPainter::TCodeEditPainter(TCustomCodeEdit &Edit, TheTextDrawer &Drawer, bool Focused)
    : E(Edit), D(Drawer), FFocused(Focused)
{
}

QString TCodeEditPainter::ExpandAtWideGlyphs(const TCustomCodeEdit &Edit, const QString &S)
{
    // Fillers go in front of their glyph: "a", a two-cell glyph and "b" become "a", filler, glyph,
    // "b". The index in the result is then the cell number, which is what lets the painter compute
    // with columns.
    QString r;
    r.reserve(S.size() * 2);
    const ICodeEditMetrics *m = Edit.Metrics();
    const int n = static_cast<int>(S.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = S[i];
        if (c.unicode() < 0x80) {
            r.append(c);
            continue;
        }
        // A real U+E000 in the text must not read as a filler: it shows as
        // its private-use neighbour, which draws the same (nothing).
        if (c.unicode() == Filler) {
            r.append(QChar(Filler + 1));
            continue;
        }
        // Without metrics a character counts as one cell, and no filler is written.
        int cells = m ? m->CharCells(c) : 1;
        // A surrogate pair is two characters of the string: it needs two
        // fewer fillers than its cells.
        const bool pair = c.isHighSurrogate() && i + 1 < n && S[i + 1].isLowSurrogate();
        for (int k = pair ? 2 : 1; k < cells; ++k)
            r.append(QChar(Filler));
        r.append(c);
        if (pair)
            r.append(S[++i]);
    }
    return r;
}

QString TCodeEditPainter::ShrinkAtWideGlyphs(const QString &S, int Start, int &Count)
{
    // Start is a 1-based index. Count comes in as cells and goes out as characters taken: for "a",
    // filler, glyph, "b" with Start 1 and Count 3 the result is "a" and the glyph, and Count
    // becomes 2.
    QString r;
    const int n = static_cast<int>(S.size());
    int taken = 0;
    int i = Start;
    while (i < Start + Count && i <= n) {
        // A range that ends on a filler still takes the glyph behind it, so a wide glyph cut at
        // the right edge is drawn and then clipped.
        while (i <= n && S[i - 1].unicode() == Filler)
            ++i;
        if (i > n)
            break;
        r.append(S[i - 1]);
        ++taken;
        ++i;
    }
    Count = taken;
    return r;
}

TColor TCodeEditPainter::ColEditorBG() const
{
    // The active line's colour comes before the highlighter's whitespace background, and the
    // editor's own colour is the last resort. The result depends on bCurrentLine and HL, so both
    // must be set before the call.
    if (E.ActiveLineColor() != clNone && bCurrentLine)
        return E.ActiveLineColor();
    if (HL && HL->WhitespaceAttribute() && HL->WhitespaceAttribute()->Background() != clNone)
        return HL->WhitespaceAttribute()->Background();
    return E.Color();
}

int TCodeEditPainter::ColumnToXValue(int Col) const
{
    // Column 1 starts at TextOffset: with 8-pixel cells and an offset of 32, column 5 starts at 4
    // * 8 + 32 = 64. The clamp keeps very long lines from overflowing int.
    return static_cast<int>(std::clamp<int64_t>((int64_t(Col) - 1) * E.CharWidth() + E.TextOffset(), INT32_MIN, INT32_MAX));
}

void TCodeEditPainter::FillRect(const TRect &R, TColor Color)
{
    // Limiting to the clip can turn a rectangle inside out; such a rectangle counts as empty and
    // is skipped here.
    if (!IsEmpty(R))
        P->fillRect(ToQRect(R), ColorToQColor(Color));
}

void TCodeEditPainter::DrawRightEdge(int Top, int Bottom)
{
    if (!bRightEdge)
        return;
    // The drawer's text colour lives in the painter's pen: keep it.
    P->save();
    P->setPen(QPen(ColorToQColor(E.RightEdgeColor()), 1));
    P->drawLine(nRightEdge, Top, nRightEdge, Bottom);
    P->restore();
}

void TCodeEditPainter::Paint(QPainter &Painter, const QRect &Clip)
{
    const int cw = E.CharWidth(), th = E.LineHeight(), gw = E.GutterWidth();
    const int top = E.TopLine(), left = E.LeftChar();
    const TRect clip{Clip.x(), Clip.y(), Clip.x() + Clip.width(), Clip.y() + Clip.height()};
    int firstCol = left;
    if (clip.Left > gw + 2)
        firstCol = left + (clip.Left - gw - 2) / cw;
    // This rounds up and so names the column after the last one touched. For the same values and
    // clip.Right = 100 it is 1 + 65 / 8 = 9, which starts at 106.
    const int lastCol = left + (clip.Right + cw - gw - 3) / cw;
    const int firstRow = std::max(top, top + clip.Top / th);
    // The upper bound is at least 1 even for an empty buffer, because std::clamp requires its
    // bounds to be in order.
    const int lastRow = std::clamp(top + (clip.Bottom + th - 1) / th, 1, std::max(1, E.DisplayLineCount()));
    if (clip.Left < gw) {
        TRect g = clip;
        g.Right = gw;
        PaintGutter(Painter, g, firstRow, lastRow);
    }
    if (clip.Right > gw) {
        TRect t = clip;
        t.Left = std::max(t.Left, gw);
        PaintTextLines(Painter, t, firstRow, lastRow, firstCol, lastCol);
    }
}

// ---------------------------------------------------------------------------
// Text area

void TCodeEditPainter::PaintTextLines(QPainter &Painter, TRect Clip, int FirstRow, int LastRow, int FirstColumn,
                                      int LastColumn)
{
    P = &Painter;
    // A disabled highlighter is treated as none, so the other methods need to test HL alone.
    HL = E.Highlighter() && E.Highlighter()->Enabled() ? E.Highlighter() : nullptr;
    FirstCol = FirstColumn;
    LastCol = LastColumn;
    const int th = E.LineHeight(), gw = E.GutterWidth();
    const int firstLine = FirstRow;
    // An empty buffer has no line to paint, only the area below.
    const int lastLine = E.Lines()->Count() == 0 ? FirstRow - 1 : std::min(LastRow, E.Lines()->Count());
    bRightEdge = false;
    if (E.RightEdge() > 0) {
        // The line stands after the given column: for 80 it is drawn where column 81 begins.
        nRightEdge = static_cast<int>(std::clamp<int64_t>(int64_t(E.RightEdge()) * E.CharWidth() + E.TextOffset(),
                                                          INT32_MIN, INT32_MAX));
        bRightEdge = Clip.Left <= nRightEdge && nRightEdge <= Clip.Right;
    }
    bCurrentLine = false;
    if (Clip.Left < gw + 2) {
        // The reset makes ColEditorBG read the whitespace attribute from the start state and not
        // from the line scanned last. The strip beside the gutter is filled here because the lines
        // begin right of it.
        if (HL)
            HL->ResetRange();
        FillRect(TRect{std::max(Clip.Left, gw), Clip.Top, gw + 2, Clip.Bottom}, ColEditorBG());
        Clip.Left = gw + 2;
    }
    if (lastLine >= firstLine) {
        ComputeSelectionInfo(firstLine, lastLine);
        D.SetStyle(D.BaseFont().bold() ? TFontStyles{fsBold} : TFontStyles{});
        D.BeginDrawing(P);
        TScopeExit end([this] { D.EndDrawing(); });
        // PaintLines sets top and bottom again for each row; left and right stay the same for the
        // whole pass.
        rcLine = TRect{gw + 2, 0, Clip.Right, (firstLine - E.TopLine()) * th};
        PaintLines(firstLine, lastLine);
    }
    bCurrentLine = false;
    // For an empty buffer lastLine is firstLine - 1, so y is the top of the first row and the
    // whole clip is filled as blank area.
    const int y = (lastLine - E.TopLine() + 1) * th;
    TRect below{Clip.Left, std::max(y, Clip.Top), Clip.Right, Clip.Bottom};
    if (!IsEmpty(below)) {
        if (HL)
            HL->ResetRange();
        FillRect(below, ColEditorBG());
        DrawRightEdge(below.Top, below.Bottom + 1);
    }
}

void TCodeEditPainter::ComputeSelectionInfo(int FirstLine, int LastLine)
{
    bAnySelection = false;
    if (E.HideSelection() && !FFocused)
        return;
    TBufferCoord b = E.BlockBegin(), e = E.BlockEnd();
    if (b == e)
        return;
    bAnySelection = e.Line >= FirstLine && b.Line <= LastLine;
    // The ends are turned into display positions once, because PaintLines compares them with rows
    // and columns of cells.
    vSelStart = E.BufferToDisplayPos(b);
    vSelEnd = E.BufferToDisplayPos(e);
    if (E.ActiveSelectionMode() == smColumn && vSelEnd.Column < vSelStart.Column)
        std::swap(vSelStart.Column, vSelEnd.Column);
}

void TCodeEditPainter::PaintLines(int FirstLine, int LastLine)
{
    const int th = E.LineHeight();
    const TCodeSelectionMode mode = E.ActiveSelectionMode();
    Accu.Chars.reserve(std::max(E.CharsInWindow(), 128));
    for (int line = FirstLine; line <= LastLine; ++line) {
        const QString tabExpanded = E.Lines()->ExpandedStrings(line - 1);
        // From here on string indexes are cells. The tab-expanded text is kept as well, since the
        // highlighter is given both forms.
        const QString sLine = ExpandAtWideGlyphs(E, tabExpanded);
        bCurrentLine = line == E.CaretY();
        colFG = E.FontColor();
        colBG = ColEditorBG();
        bSpecialLine = E.DoOnSpecialLineColors(line, colFG, colBG);
        // A specially coloured line shows its selection by swapping its own two colours in place
        // of the editor's selection colours.
        if (bSpecialLine) {
            colSelFG = colBG;
            colSelBG = colFG;
        } else {
            colSelFG = E.SelectedColor()->Foreground();
            colSelBG = E.SelectedColor()->Background();
        }
        const int row = line;
        bComplexLine = false;
        // A start of 0 means that nothing on this row is selected; real columns begin at 1.
        nLineSelStart = nLineSelEnd = 0;
        if (bAnySelection && row >= vSelStart.Row && row <= vSelEnd.Row) {
            // Begin with the whole visible row selected, then narrow it. For columns 1 to 80 and a
            // selection from row 2, column 5 to row 4, column 10, row 2 gets 5 to 81, row 3 gets 1
            // to 81 and row 4 gets 1 to 10. The end is the first column not selected. Line mode
            // skips the narrowing.
            nLineSelStart = FirstCol;
            nLineSelEnd = LastCol + 1;
            if (mode != smLine) {
                if (mode == smColumn || row == vSelStart.Row) {
                    if (vSelStart.Column > LastCol)
                        nLineSelStart = nLineSelEnd = 0;
                    else if (vSelStart.Column > FirstCol) {
                        nLineSelStart = vSelStart.Column;
                        bComplexLine = true;
                    }
                }
                if (nLineSelEnd != 0 && (mode == smColumn || row == vSelEnd.Row)) {
                    if (vSelEnd.Column < FirstCol)
                        nLineSelStart = nLineSelEnd = 0;
                    else if (vSelEnd.Column < LastCol) {
                        nLineSelEnd = vSelEnd.Column;
                        bComplexLine = true;
                    }
                }
                if (nLineSelStart == 0)
                    bComplexLine = false;
            }
        }
        rcLine.Top = (row - E.TopLine()) * th;
        rcLine.Bottom = rcLine.Top + th;
        // A row is either selected throughout, not at all, or complex; in the first two cases it
        // is painted without being split.
        bLineSelected = !bComplexLine && nLineSelStart > 0;
        rcToken = rcLine;
        if (HL) {
            if (line == 1)
                HL->ResetRange();
            else
                HL->SetRange(E.Lines()->Ranges(line - 2));
            HL->SetLineExpandedAtWideGlyphs(tabExpanded, sLine, line - 1);
            Accu.Chars.clear();
            bool reachedEnd = true;
            TCodeHighlighterAttributes *lastAttr = nullptr;
            while (!HL->GetEol()) {
                const QString tok = HL->GetExpandedToken();
                const int pos = HL->GetExpandedTokenPos();
                int len = static_cast<int>(tok.size());
                // The position counts from 0, so pos + len is the token's last column. Tokens left
                // of the view are still scanned, because the highlighter must walk through them to
                // reach the visible ones.
                if (pos + len >= FirstCol) {
                    if (pos + len > LastCol) {
                        if (pos > LastCol) {
                            reachedEnd = false;
                            break;
                        }
                        // With LastCol 80, a token at position 76 with 10 characters is cut to 4.
                        len = LastCol - pos;
                    }
                    TCodeHighlighterAttributes *a = HL->GetTokenAttribute();
                    lastAttr = a;
                    if (a)
                        AddHighlightToken(tok, pos, len, a->Style(), a->Background(), a->Foreground());
                    else
                        AddHighlightToken(tok, pos, len, D.BaseFont().bold() ? TFontStyles{fsBold} : TFontStyles{},
                                          colBG, colFG);
                } else
                    lastAttr = HL->GetTokenAttribute();
                HL->Next();
            }
            // The line end sign belongs after the last token, so it is left out when scanning
            // stopped at the right edge. After a closing comment it takes the comment's colours.
            if (E.ShowSpecialChars() && reachedEnd) {
                TCodeHighlighterAttributes *a =
                    lastAttr && lastAttr == HL->CommentAttribute() ? HL->CommentAttribute() : HL->WhitespaceAttribute();
                AddHighlightToken(QString(QChar(LineEndGlyph)), static_cast<int>(sLine.size()), 1, TFontStyles{},
                                  a ? a->Background() : clNone, a ? a->Foreground() : clNone);
            }
            // The last run is still waiting in Accu. This call paints it and fills the row to the
            // right edge; on an empty line it does just the filling.
            PaintHighlightToken(true);
        } else {
            QString text = sLine.left(std::max(0, LastCol));
            if (E.ShowSpecialChars() && sLine.size() < LastCol)
                text += QChar(LineEndGlyph);
            const int len = static_cast<int>(text.size());
            // Without a highlighter a partly selected line is painted in three pieces: before,
            // after and inside the selection. Here rcToken gets both edges for each piece, so the
            // order does not depend on the edge left by the one before.
            if (bComplexLine) {
                SetDrawingColors(false);
                rcToken.Left = std::max(rcLine.Left, ColumnToXValue(FirstCol));
                rcToken.Right = std::min(rcLine.Right, ColumnToXValue(nLineSelStart));
                PaintToken(text, len, 0, FirstCol, nLineSelStart);
                rcToken.Left = std::max(rcLine.Left, ColumnToXValue(nLineSelEnd));
                rcToken.Right = std::min(rcLine.Right, ColumnToXValue(LastCol));
                PaintToken(text, len, 0, nLineSelEnd, LastCol);
                SetDrawingColors(true);
                rcToken.Left = std::max(rcLine.Left, ColumnToXValue(nLineSelStart));
                rcToken.Right = std::min(rcLine.Right, ColumnToXValue(nLineSelEnd));
                PaintToken(text, len, 0, nLineSelStart, nLineSelEnd - 1);
            } else {
                SetDrawingColors(bLineSelected);
                PaintToken(text, len, 0, FirstCol, LastCol);
            }
        }
        // The right edge comes after the text, whose opaque background would otherwise cover it.
        DrawRightEdge(rcLine.Top, rcLine.Bottom + 1);
        bCurrentLine = false;
    }
}

bool TCodeEditPainter::TokenIsSpaces(const QString &Token)
{
    for (QChar c : Token)
        if (c.unicode() != ' ' && c.unicode() != 9)
            return false;
    return true;
}

void TCodeEditPainter::AddHighlightToken(const QString &Token, int CharsBefore, int TokenLen, TFontStyles Style,
                                         TColor Background, TColor Foreground)
{
    // The active line's colour also replaces the tokens' own backgrounds, so the line shows as one
    // unbroken band.
    if (Background == clNone || (E.ActiveLineColor() != clNone && bCurrentLine))
        Background = ColEditorBG();
    if (Foreground == clNone)
        Foreground = E.FontColor();
    const QString tok = Token.left(std::max(0, TokenLen));
    if (!Accu.Chars.isEmpty()) {
        // Blanks show no text colour and no bold or italic, so they may join a run that differs in
        // these. Underlining is visible under blanks, so then the styles must be equal.
        const bool spaces = TokenIsSpaces(tok);
        const bool styleOk = Style == Accu.Style ||
                             (!Style.Contains(fsUnderline) && !Accu.Style.Contains(fsUnderline) && spaces);
        // On a wholly selected row the tokens' colours are not used, so different ones may share a
        // run. The same holds for a special line unless it keeps the tokens' text colours.
        const bool colourOk = (bSpecialLine && !E.HasOption(eoSpecialLineDefaultFg)) || bLineSelected ||
                              (Background == Accu.BG && (Foreground == Accu.FG || spaces));
        if (styleOk && colourOk) {
            Accu.Chars += tok;
            return;
        }
        // The token does not fit the run: paint what is waiting, then start a new run. CharsBefore
        // is kept from the run's first token, so the joined tokens must follow each other without
        // a gap.
        PaintHighlightToken(false);
    }
    Accu.Chars = tok;
    Accu.CharsBefore = CharsBefore;
    Accu.FG = Foreground;
    Accu.BG = Background;
    Accu.Style = Style;
}

void TCodeEditPainter::PaintHighlightToken(bool FillToEnd)
{
    const int len = static_cast<int>(Accu.Chars.size());
    // c1 is the first visible column of the run and c2 the column after its last. With 4
    // characters before and a length of 6, these are 5 and 11.
    const int c1 = std::max(FirstCol, Accu.CharsBefore + 1);
    const int c2 = std::min(LastCol, Accu.CharsBefore + len + 1);
    bool u1 = false, u2 = false, sel = bLineSelected, split = false;
    if (bComplexLine) {
        // With c1 = 5, c2 = 11 and a selection from 7 to 9, both sides stick out, so the run is
        // painted as 5 to 7 plain, 7 to 9 selected and 9 to 11 plain.
        u1 = c1 < nLineSelStart;
        sel = c1 < nLineSelEnd && c2 >= nLineSelStart;
        u2 = c2 >= nLineSelEnd;
        split = sel && (u1 || u2);
    }
    if (len > 0) {
        // A special line keeps the colours PaintLines gave it; with eoSpecialLineDefaultFg just
        // the text colour comes from the token.
        if (!bSpecialLine) {
            colBG = Accu.BG;
            colFG = Accu.FG;
        } else if (E.HasOption(eoSpecialLineDefaultFg))
            colFG = Accu.FG;
        D.SetStyle(Accu.Style);
        if (split) {
            if (u1) {
                SetDrawingColors(false);
                rcToken.Right = ColumnToXValue(nLineSelStart);
                PaintToken(Accu.Chars, len, Accu.CharsBefore, c1, nLineSelStart);
            }
            SetDrawingColors(true);
            const int s1 = std::max(nLineSelStart, c1), s2 = std::min(nLineSelEnd, c2);
            rcToken.Right = ColumnToXValue(s2);
            PaintToken(Accu.Chars, len, Accu.CharsBefore, s1, s2);
            if (u2) {
                SetDrawingColors(false);
                rcToken.Right = ColumnToXValue(c2);
                PaintToken(Accu.Chars, len, Accu.CharsBefore, nLineSelEnd, c2);
            }
        } else {
            SetDrawingColors(sel);
            rcToken.Right = ColumnToXValue(c2);
            PaintToken(Accu.Chars, len, Accu.CharsBefore, c1, c2);
        }
    }
    if (FillToEnd && rcToken.Left < rcLine.Right) {
        // The last token's background must not run on behind the text, so the rest of the row
        // returns to the editor's.
        if (!bSpecialLine)
            colBG = ColEditorBG();
        auto fill = [&](bool selected, int right) {
            // Parts that the text has already covered lie left of rcToken.Left and are skipped, so
            // the three calls below work wherever the text ends.
            if (rcToken.Left >= right)
                return;
            rcToken.Right = right;
            SetDrawingColors(selected);
            FillRect(rcToken, selected ? colSelBG : colBG);
            rcToken.Left = right;
        };
        if (!bComplexLine)
            fill(bLineSelected, rcLine.Right);
        else {
            fill(false, std::min(rcLine.Right, ColumnToXValue(nLineSelStart)));
            fill(true, std::min(rcLine.Right, ColumnToXValue(nLineSelEnd)));
            fill(false, rcLine.Right);
        }
    }
}

void TCodeEditPainter::SetDrawingColors(bool Selected)
{
    // For plain text this reads colBG and colFG as they are now, so callers must assign them
    // first.
    D.SetBackColor(Selected ? colSelBG : colBG);
    D.SetForeColor(Selected ? colSelFG : colFG);
}

void TCodeEditPainter::PaintToken(const QString &Token, int TokenLen, int CharsBefore, int First, int Last)
{
    const int cw = E.CharWidth();
    QString text = Token;
    bool tabs = false;
    // Token keeps its tabs while the copy shows blanks in their place; the tab signs are drawn
    // over them further down.
    for (QChar &c : text) {
        if (c.unicode() == ' ' && E.ShowSpecialChars())
            c = QChar(SpaceGlyph);
        else if (c.unicode() == 9) {
            c = QChar(' ');
            tabs = true;
        }
    }
    if (Last >= First && !IsEmpty(rcToken)) {
        int x = ColumnToXValue(First);
        // The 1-based index in the token of column First: with 4 characters before the token,
        // column 7 is character 3.
        const int i = First - CharsBefore;
        if (i >= 1 && TokenLen >= i) {
            // A wide glyph cut at the left edge is drawn from its own first
            // cell, so its visible part shows.
            int k = 0, j = i;
            // For a two-cell glyph in columns 5 and 6, starting at 5 finds one filler and moves x
            // by (2 - 1 - 1) = 0 cells. Starting at 6 finds none and moves x one cell left, so the
            // clip shows the right half.
            while (j <= TokenLen && text[j - 1].unicode() == Filler) {
                ++k;
                ++j;
            }
            if (j <= TokenLen) {
                const int cells = std::max(1, TheTextDrawer::CellAdvance(D.TextWidth(QString(text[j - 1])), cw) / cw);
                x -= (cells - k - 1) * cw;
            }
            // The count includes column Last, although the callers end rcToken where that column
            // begins or sooner; the clip cuts off what reaches beyond.
            int n = std::min(Last - First + 1, TokenLen - i + 1);
            const QString glyphs = ShrinkAtWideGlyphs(text, i, n);
            D.ExtTextOut(x, rcToken.Top, tooOpaque | tooClipped, ToQRect(rcToken), glyphs);
        } else
            FillRect(rcToken, D.BackColor());
        if (tabs && E.ShowSpecialChars()) {
            QString t = Token;
            // Tabs left of the visible part are blanked in the search copy so that they get no
            // sign.
            for (int p = 1; p < i && p <= t.size(); ++p)
                if (t[p - 1].unicode() == 9)
                    t[p - 1] = QChar(' ');
            const int tw = std::max(1, E.TabWidth());
            int p = static_cast<int>(t.indexOf(QChar(9), std::max(0, i - 1))) + 1;
            while (p > 0 && p <= Last - CharsBefore) {
                int w = 1;
                // Expansion wrote one tab character per cell, so a tab's extent is found from the
                // tab stops. With width 4 and a tab in column 3, w grows to 2, as 3 + 2 - 1 = 4 is
                // a stop; the next tab character belongs to another tab.
                while ((int64_t(p) + CharsBefore + w - 1) % tw != 0 && p + w - 1 < t.size() &&
                       t[p + w - 1].unicode() == 9)
                    ++w;
                // This centres the sign over the tab's cells: two cells from column 3 give half a
                // cell right of column 3, and three cells give the start of column 4.
                int tx = ColumnToXValue(CharsBefore + p + w / 2 - 1) + ((w % 2) ? cw : cw / 2);
                const TRect cell{tx, rcToken.Top, tx + D.GetCharWidth(), rcToken.Bottom};
                TRect clipped = cell;
                clipped.Left = std::max(clipped.Left, rcToken.Left);
                clipped.Right = std::min(clipped.Right, rcToken.Right);
                if (!IsEmpty(clipped))
                    D.ExtTextOut(tx, rcToken.Top, tooOpaque | tooClipped, ToQRect(clipped), QString(QChar(TabGlyph)));
                // The cells just handled are blanked so that the next search finds the following
                // tab; when there is none, p becomes 0 and the loop ends.
                for (int q = p; q < p + w && q <= t.size(); ++q)
                    t[q - 1] = QChar(' ');
                p = static_cast<int>(t.indexOf(QChar(9), p - 1)) + 1;
            }
        }
    }
    // The next piece starts where this one ended. This happens even if nothing was drawn.
    rcToken.Left = rcToken.Right;
}

// ---------------------------------------------------------------------------
// Gutter

void TCodeEditPainter::PaintGutter(QPainter &Painter, const TRect &Clip, int FirstRow, int LastRow)
{
    P = &Painter;
    TCodeGutter &g = *E.Gutter();
    const int th = E.LineHeight(), gw = E.GutterWidth();
    const int firstLine = FirstRow;
    // An empty buffer still counts as one line here, so the number 1 is shown.
    const int lastLine = std::min(LastRow, std::max(1, E.Lines()->Count()));
    if (g.Gradient()) {
        // At least two steps are needed, because t divides by steps - 1.
        const int steps = std::max(2, g.GradientSteps());
        const QColor a = ColorToQColor(g.GradientStartColor()), b = ColorToQColor(g.GradientEndColor());
        const int h = P->device() ? P->device()->height() : Clip.Bottom;
        for (int i = 0; i < steps; ++i) {
            // Each band ends where the next begins, so rounding leaves no gap: a width of 50 in 8
            // steps gives the edges 0, 6, 12, 18, 25 and so on.
            const int x0 = gw * i / steps, x1 = gw * (i + 1) / steps;
            const double t = double(i) / (steps - 1);
            const QColor c = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                              a.blueF() + (b.blueF() - a.blueF()) * t);
            P->fillRect(QRect(x0, 0, x1 - x0, h), c);
        }
    }
    if (g.ShowLineNumbers()) {
        QFont font = D.BaseFont();
        TColor fg = E.FontColor();
        if (g.UseFontStyle()) {
            font = g.Font()->ToQFont(96);
            fg = g.Font()->Color();
        } else {
            font.setBold(false);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
        }
        const QFontMetrics fm(font);
        // The loop changes font, pen and clip; the matching restore gives the painter back as it
        // came.
        P->save();
        P->setFont(font);
        const TRect numbers{Clip.Left, Clip.Top, std::min(Clip.Right, gw - 2), Clip.Bottom};
        int y = 0;
        for (int line = firstLine; line <= lastLine; ++line) {
            y = (line - E.TopLine()) * th;
            QString text = g.FormatLineNumber(line);
            // The event runs before the width is measured, so the right alignment fits the text
            // that is finally drawn.
            if (E.OnGutterGetText)
                E.OnGutterGetText(&E, line, text);
            const int w = fm.horizontalAdvance(text);
            // With gw = 40, a right offset of 2 and a text 16 pixels wide, the number starts at
            // 20.
            const int x = gw - g.RightOffset() - w - 2;
            const int ty = y + (th - fm.height()) / 2;
            if (!g.Gradient())
                FillRect(TRect{numbers.Left, y, numbers.Right, y + th}, g.Color());
            // The clip stops two pixels before the gutter's edge, which keeps a long text out of
            // the border.
            P->setClipRect(ToQRect(TRect{numbers.Left, y, numbers.Right, y + th}));
            P->setPen(ColorToQColor(fg));
            P->drawText(x, ty + fm.ascent(), text);
            P->setClipping(false);
        }
        if (!g.Gradient()) {
            // If no line lies in the range, the filling starts at the top of the clip.
            const int below = lastLine >= firstLine ? (lastLine - E.TopLine() + 1) * th : Clip.Top;
            FillRect(TRect{numbers.Left, std::max(below, Clip.Top), numbers.Right, Clip.Bottom}, g.Color());
            // The strip right of the numbers, up to the border.
            FillRect(TRect{std::max(Clip.Left, gw - 2), Clip.Top, std::min(Clip.Right, gw), Clip.Bottom}, g.Color());
        }
        P->restore();
    } else if (!g.Gradient())
        FillRect(Clip, g.Color());
    if (g.BorderStyle() != gbsNone && Clip.Right >= gw - 2) {
        // In the middle style the border stands one pixel further in, and a line in the gutter
        // colour separates it from the text.
        if (g.BorderStyle() == gbsMiddle) {
            P->setPen(QPen(ColorToQColor(g.BorderColor()), 1));
            P->drawLine(gw - 2, Clip.Top, gw - 2, Clip.Bottom);
            P->setPen(QPen(ColorToQColor(g.Color()), 1));
            P->drawLine(gw - 1, Clip.Top, gw - 1, Clip.Bottom);
        } else {
            P->setPen(QPen(ColorToQColor(g.BorderColor()), 1));
            P->drawLine(gw - 1, Clip.Top, gw - 1, Clip.Bottom);
        }
    }
    TCodeEditMarkList &marks = *E.Marks();
    if (E.BookMarkOptions()->GlyphsVisible() && marks.Count() > 0 && lastLine >= firstLine) {
        // One running offset per visible line, shared by both passes, so that marks of the second
        // kind continue from the first. The condition above also keeps this size from being
        // negative.
        std::vector<int> offsets(lastLine - firstLine + 1, 0);
        const bool bookmarksFirst = E.BookMarkOptions()->DrawBookmarksFirst();
        bool otherKind = false;
        for (int i = 0; i < marks.Count(); ++i) {
            TCodeEditMark *m = marks.Items(i);
            if (!m->Visible() || m->Line() < firstLine || m->Line() > lastLine)
                continue;
            // The first pass draws the preferred kind and notes whether the other occurs; the
            // second pass runs only in that case.
            if (m->IsBookmark() == bookmarksFirst)
                DrawMark(m, offsets[m->Line() - firstLine], m->Line());
            else
                otherKind = true;
        }
        if (otherKind)
            for (int i = 0; i < marks.Count(); ++i) {
                TCodeEditMark *m = marks.Items(i);
                if (m->Visible() && m->Line() >= firstLine && m->Line() <= lastLine && m->IsBookmark() != bookmarksFirst)
                    DrawMark(m, offsets[m->Line() - firstLine], m->Line());
            }
        // The event comes after the marks and receives the offset they reached, so its drawing can
        // start beside them.
        if (E.OnGutterPaint)
            for (int line = firstLine; line <= lastLine; ++line)
                E.OnGutterPaint(&E, line, offsets[line - firstLine], (line - E.TopLine()) * th);
    } else if (E.OnGutterPaint)
        for (int line = firstLine; line <= lastLine; ++line)
            E.OnGutterPaint(&E, line, 0, (line - E.TopLine()) * th);
}

void TCodeEditPainter::DrawMark(TCodeEditMark *Mark, int &RowOffset, int Row)
{
    const int n = Mark->ImageIndex();
    const TCodeBookMarkOpt::TImages &images = E.BookMarkOptions()->BookmarkImages();
    if (images && !Mark->InternalImage()) {
        // An index without a picture draws nothing and leaves the offset as it was, so the mark
        // takes no room.
        if (n < 0 || n >= static_cast<int>(images->size()))
            return;
        // The kind drawn first starts at the row's left; the other kind
        // starts one step in when nothing was drawn before it.
        if (Mark->IsBookmark() == E.BookMarkOptions()->DrawBookmarksFirst())
            RowOffset = 0;
        else if (RowOffset == 0)
            RowOffset = E.BookMarkOptions()->Xoffset();
        P->drawImage(QPoint(E.BookMarkOptions()->LeftMargin() + RowOffset, (Row - E.TopLine()) * E.LineHeight()),
                     images->at(static_cast<size_t>(n)));
        RowOffset += E.BookMarkOptions()->Xoffset();
        return;
    }
    if (n > 9 || n < 0)
        return;
    // A built-in digit is drawn only while the row's offset is still 0; later marks just advance
    // it. The glyph is centred in the line height.
    if (RowOffset == 0) {
        const int th = E.LineHeight();
        const int y = (Row - E.TopLine()) * th + (th - CodeBookmarkGlyphHeight) / 2;
        P->drawImage(QPoint(E.BookMarkOptions()->LeftMargin() + RowOffset, y), CodeInternalBookmarkImages(),
                     QRect(n * CodeBookmarkGlyphWidth, 0, CodeBookmarkGlyphWidth, CodeBookmarkGlyphHeight));
    }
    RowOffset += E.BookMarkOptions()->Xoffset();
}
