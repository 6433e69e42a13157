#pragma once
// Painting of the editor on its cell grid: the gutter (line numbers,
// border, mark glyphs) and the text area line by line, token by token, in
// the highlighter's colours, with the selection in its three modes, the
// caret-line colour, the right margin and visible special characters.
// A glyph wider than one cell is preceded in every display string by
// filler characters U+E000, one per extra cell, which painting removes
// again before drawing.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "report/editor/CodeEdit.h"
#include "report/editor/CodeTextDrawer.h"

// The built-in bookmark glyphs: ten pictures 11 by 14 pixels side by side,
// one per bookmark number, made once per process.
const QImage &CodeInternalBookmarkImages();
constexpr int CodeBookmarkGlyphWidth = 11;
constexpr int CodeBookmarkGlyphHeight = 14;

class TCodeEditPainter
{
public:
    TCodeEditPainter(TCustomCodeEdit &Edit, TheTextDrawer &Drawer, bool Focused);

    // Paints the part of the client area inside Clip.
    void Paint(QPainter &P, const QRect &Clip);
    void PaintGutter(QPainter &P, const TRect &Clip, int FirstRow, int LastRow);
    void PaintTextLines(QPainter &P, TRect Clip, int FirstRow, int LastRow, int FirstCol, int LastCol);

    // Fillers before every character wider than one cell.
    static QString ExpandAtWideGlyphs(const TCustomCodeEdit &Edit, const QString &S);
    // The glyphs of Count cells from Start (1-based) without their
    // fillers; Count becomes the number of glyphs taken.
    static QString ShrinkAtWideGlyphs(const QString &S, int Start, int &Count);

    static constexpr char16_t Filler = 0xE000;
    static constexpr char16_t TabGlyph = 0x2192;   // →
    static constexpr char16_t SpaceGlyph = 0x2219; // ∙
    static constexpr char16_t LineEndGlyph = 0x00B6; // ¶

private:
    struct TokenAccu
    {
        QString Chars;
        int CharsBefore = 0;
        TColor FG = clNone, BG = clNone;
        TFontStyles Style;
    };

    TColor ColEditorBG() const;
    int ColumnToXValue(int Col) const;
    void ComputeSelectionInfo(int FirstLine, int LastLine);
    void PaintLines(int FirstLine, int LastLine);
    void AddHighlightToken(const QString &Token, int CharsBefore, int TokenLen, TFontStyles Style, TColor Background,
                           TColor Foreground);
    void PaintHighlightToken(bool FillToEnd);
    void PaintToken(const QString &Token, int TokenLen, int CharsBefore, int First, int Last);
    void SetDrawingColors(bool Selected);
    void FillRect(const TRect &R, TColor Color);
    void DrawRightEdge(int Top, int Bottom);
    static bool TokenIsSpaces(const QString &Token);
    void DrawMark(TCodeEditMark *Mark, int &RowOffset, int Row);

    TCustomCodeEdit &E;
    TheTextDrawer &D;
    bool FFocused;
    QPainter *P = nullptr;
    TCodeCustomHighlighter *HL = nullptr;

    int FirstCol = 1, LastCol = 1;
    TRect rcLine{0, 0, 0, 0}, rcToken{0, 0, 0, 0};
    TColor colFG = clNone, colBG = clNone, colSelFG = clNone, colSelBG = clNone;
    bool bCurrentLine = false, bSpecialLine = false, bAnySelection = false, bComplexLine = false,
         bLineSelected = false;
    TDisplayCoord vSelStart{1, 1}, vSelEnd{1, 1};
    int nLineSelStart = 0, nLineSelEnd = 0;
    bool bRightEdge = false;
    int nRightEdge = 0;
    TokenAccu Accu;
};
