// Painting of the editor on an image: every pixel covered, the selection in
// its three modes, hidden selection, caret-line and special-line colours,
// the right margin, special characters, wide glyphs, the gutter's numbers,
// border and bookmark glyphs.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "EditorTestSupport.h"
#include "report/editor/CodeEditPaint.h"
#include "report/editor/CodeHighlighterPas.h"

namespace {
// Cells as the drawer measures them, as the widget does.
class DrawerMetrics : public ICodeEditMetrics
{
public:
    explicit DrawerMetrics(const TheTextDrawer &D) : FD(D) {}
    int CharWidth() const override { return FD.GetCharWidth(); }
    int TextHeight() const override { return FD.GetCharHeight(); }
    int CharCells(QChar C) const override { return C.unicode() < 0x80 ? 1 : std::max(1, FD.CharCells(C)); }

private:
    const TheTextDrawer &FD;
};

const QRgb Unpainted = qRgb(255, 0, 255);

struct PaintFixture
{
    QFont font = MonoFont();
    TheTextDrawer drawer{TFontStyles{fsBold}, &font};
    DrawerMetrics metrics{drawer};
    FakeHost host;
    TCustomCodeEdit edit{&host, &metrics, nullptr};
    TCodePasHighlighter hl;

    PaintFixture()
    {
        host.Width = 400;
        host.Height = 200;
        edit.SizeOrFontChanged(true);
    }
    ~PaintFixture() { edit.SetHighlighter(nullptr); }
    void setLines(const QStringList &l) { edit.Lines()->SetText(l.join(QStringLiteral("\r\n"))); }
    QImage paint(bool focused = true, QRect clip = QRect())
    {
        QImage img(host.Width, host.Height, QImage::Format_RGB32);
        img.fill(Unpainted);
        QPainter p(&img);
        TCodeEditPainter(edit, drawer, focused).Paint(p, clip.isNull() ? img.rect() : clip);
        return img;
    }
    // The top pixel row of a cell, where glyphs leave the background.
    QRgb cell(const QImage &img, int col, int row) const
    {
        const TPoint p = edit.RowColumnToPixels(DisplayCoord(col, row));
        return img.pixel(p.X + edit.CharWidth() / 2, p.Y);
    }
    int ink(const QImage &img, int col, int row, QRgb bg) const
    {
        const TPoint p = edit.RowColumnToPixels(DisplayCoord(col, row));
        int n = 0;
        for (int x = p.X; x < p.X + edit.CharWidth(); ++x)
            for (int y = p.Y; y < p.Y + edit.LineHeight(); ++y)
                n += img.pixel(x, y) != bg;
        return n;
    }
};

QRgb Rgb(TColor c) { return ColorToQColor(c).rgb(); }
} // namespace

TEST(EditorPaint, EveryPixelIsPainted)
{
    for (bool highlighter : {false, true})
        for (bool special : {false, true}) {
            SCOPED_TRACE(highlighter * 2 + special);
            PaintFixture f;
            if (highlighter)
                f.edit.SetHighlighter(&f.hl);
            f.edit.SetOption(eoShowSpecialChars, special);
            f.edit.Gutter()->SetShowLineNumbers(true);
            f.setLines({"unit A; { note }", "\tx := 'a b';", QString::fromUtf8("中文 end;")});
            f.edit.SetBookMark(2, 1, 2);
            f.edit.SetCaretXY({3, 2});
            f.edit.SetBlockBegin({2, 1});
            f.edit.SetBlockEnd({4, 3});
            const QImage img = f.paint();
            int holes = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    holes += img.pixel(x, y) == Unpainted;
            EXPECT_EQ(holes, 0);
        }
}

TEST(EditorPaint, SelectionModes)
{
    const QRgb sel = Rgb(clHighlight), bg = Rgb(clWindow);
    struct Probe
    {
        int col, row;
        bool selected;
    };
    struct Case
    {
        TCodeSelectionMode mode;
        QStringList lines;
        TBufferCoord b, e;
        std::vector<Probe> probes;
    } cases[] = {
        // From the middle of one row to the middle of another: the first row
        // to its end and beyond, the last from its left.
        {smNormal, {"abcdef", "ghijkl", "mnopqr"}, {3, 1}, {3, 3},
         {{2, 1, false}, {4, 1, true}, {12, 1, true}, {1, 2, true}, {12, 2, true}, {1, 3, true}, {3, 3, false},
          {12, 3, false}}},
        // The same columns on every row, beyond short lines too.
        {smColumn, {"ab", "ghijkl", "m"}, {2, 1}, {4, 3},
         {{1, 1, false}, {2, 1, true}, {3, 1, true}, {4, 1, false}, {3, 2, true}, {5, 2, false}, {2, 3, true},
          {3, 3, true}, {4, 3, false}}},
        {smLine, {"abcdef", "ghijkl", "mnopqr"}, {3, 1}, {3, 2},
         {{1, 1, true}, {12, 1, true}, {1, 2, true}, {12, 2, true}, {1, 3, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        PaintFixture f;
        f.setLines(c.lines);
        f.edit.SetSelectionMode(c.mode);
        f.edit.SetCaretXY(c.e);
        f.edit.SetBlockBegin(c.b);
        f.edit.SetBlockEnd(c.e);
        const QImage img = f.paint();
        for (const Probe &p : c.probes)
            EXPECT_EQ(f.cell(img, p.col, p.row), p.selected ? sel : bg) << p.col << "," << p.row;
    }
}

TEST(EditorPaint, HiddenSelectionWhileUnfocused)
{
    PaintFixture f;
    f.setLines({"abcdef"});
    f.edit.SelectAll();
    EXPECT_EQ(f.cell(f.paint(false), 2, 1), Rgb(clHighlight));
    f.edit.SetHideSelection(true);
    EXPECT_EQ(f.cell(f.paint(false), 2, 1), Rgb(clWindow));
    EXPECT_EQ(f.cell(f.paint(true), 2, 1), Rgb(clHighlight));
}

TEST(EditorPaint, CaretLineAndSpecialLineColours)
{
    PaintFixture f;
    f.edit.SetHighlighter(&f.hl);
    f.setLines({"begin x := 1; end;", "begin y := 2; end;"});
    const TColor active = 0xE0FFFF;
    f.edit.SetActiveLineColor(active);
    f.edit.SetCaretXY({1, 1});
    f.edit.OnSpecialLineColors = [](TCustomCodeEdit *, int line, bool &special, TColor &fg, TColor &bg) {
        if (line == 2) {
            special = true;
            fg = clRed;
            bg = clYellow;
        }
    };
    f.edit.SetBlockBegin({7, 2});
    f.edit.SetBlockEnd({9, 2});
    const QImage img = f.paint();
    // The whole caret row, tokens without a background and beyond the text.
    for (int col : {1, 6, 7, 30})
        EXPECT_EQ(f.cell(img, col, 1), Rgb(active)) << col;
    // A special line shows its selection in its own colours swapped.
    EXPECT_EQ(f.cell(img, 1, 2), Rgb(clYellow));
    EXPECT_EQ(f.cell(img, 7, 2), Rgb(clRed));
    EXPECT_EQ(f.cell(img, 30, 2), Rgb(clYellow));
}

TEST(EditorPaint, RightMarginOnRowsAndBelowTheText)
{
    PaintFixture f;
    f.setLines({"abc", "def"});
    f.edit.SetRightEdge(10);
    f.edit.SetRightEdgeColor(clRed);
    const QImage img = f.paint();
    const int x = 10 * f.edit.CharWidth() + f.edit.TextOffset();
    EXPECT_EQ(img.pixel(x, 2), Rgb(clRed));
    EXPECT_EQ(img.pixel(x, f.edit.LineHeight() * 5), Rgb(clRed));
    EXPECT_EQ(img.pixel(x + 1, 2), Rgb(clWindow));
    f.edit.SetRightEdge(0);
    EXPECT_EQ(f.paint().pixel(x, 2), Rgb(clWindow));
}

TEST(EditorPaint, SpecialCharacters)
{
    PaintFixture f;
    f.edit.SetTabWidth(4);
    f.setLines({"a b", "\tc"});
    const QRgb bg = Rgb(clWindow);
    const QImage plain = f.paint();
    f.edit.SetOption(eoShowSpecialChars, true);
    const QImage shown = f.paint();
    // A blank becomes a dot, the line end a pilcrow, the tab an arrow in
    // its span; without the option those cells stay empty.
    struct Probe
    {
        int col, row;
    } probes[] = {{2, 1}, {4, 1}, {2, 2}, {6, 2}};
    for (const Probe &p : probes) {
        EXPECT_EQ(f.ink(plain, p.col, p.row, bg), 0) << p.col << "," << p.row;
        EXPECT_GT(f.ink(shown, p.col, p.row, bg), 0) << p.col << "," << p.row;
    }
    EXPECT_EQ(f.ink(shown, 4, 2, bg), 0); // the arrow sits in the middle of the span
}

TEST(EditorPaint, WideGlyphsTakeTwoCells)
{
    PaintFixture f;
    f.setLines({QString::fromUtf8("中文x")});
    const QString display = TCodeEditPainter::ExpandAtWideGlyphs(f.edit, f.edit.Lines()->Strings(0));
    EXPECT_EQ(display, QString::fromUtf8("\uE000中\uE000文x"));
    EXPECT_EQ(f.edit.BufferToDisplayPos({3, 1}).Column, 5);
    // A real private-use U+E000 is a character, never a filler.
    f.setLines({QString::fromUtf8("a\uE000b")});
    EXPECT_FALSE(TCodeEditPainter::ExpandAtWideGlyphs(f.edit, f.edit.Lines()->Strings(0)).contains(QChar(0xE000)));

    struct Shrink
    {
        int start, count;
        const char *glyphs;
        int taken;
    } shrinks[] = {{1, 4, "中文", 2}, {2, 2, "中文", 2}, {1, 1, "中", 1}, {5, 1, "x", 1}, {6, 3, "", 0}};
    for (const Shrink &s : shrinks) {
        int n = s.count;
        EXPECT_EQ(TCodeEditPainter::ShrinkAtWideGlyphs(display, s.start, n), QString::fromUtf8(s.glyphs)) << s.start;
        EXPECT_EQ(n, s.taken);
    }

    // Painting from the second cell of a glyph still draws its right half.
    f.setLines({QString::fromUtf8("中文x")});
    const QRgb bg = Rgb(clWindow);
    const QImage full = f.paint();
    EXPECT_GT(f.ink(full, 1, 1, bg), 0);
    EXPECT_GT(f.ink(full, 2, 1, bg), 0);
    const TPoint p = f.edit.RowColumnToPixels(DisplayCoord(2, 1));
    const QImage part = f.paint(true, QRect(p.X, 0, f.edit.CharWidth() * 3, f.edit.LineHeight()));
    EXPECT_EQ(f.ink(part, 2, 1, bg), f.ink(full, 2, 1, bg));
}

TEST(EditorPaint, BookmarksFromAnImageListOfOnesOwn)
{
    PaintFixture f;
    f.setLines({"a", "b", "c"});
    f.edit.Gutter()->SetWidth(60);
    // Solid pictures: red for index 0, blue for index 1.
    auto images = std::make_shared<std::vector<QImage>>();
    for (QColor c : {QColor(Qt::red), QColor(Qt::blue)}) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(c);
        images->push_back(img);
    }
    f.edit.BookMarkOptions()->SetBookmarkImages(images);
    f.edit.SetBookMark(0, 1, 1);
    // A mark of another kind on the line is drawn after the bookmarks, one
    // step right.
    auto mark = std::make_unique<TCodeEditMark>(&f.edit);
    mark->SetLine(1);
    mark->SetImage(1);
    mark->SetVisible(true);
    f.edit.Marks()->Add(std::move(mark));
    f.edit.SetBookMark(5, 1, 2); // no picture of that number: nothing shows
    ASSERT_FALSE(f.edit.Marks()->Items(0)->InternalImage());
    const QImage img = f.paint();
    const int left = f.edit.BookMarkOptions()->LeftMargin(), step = f.edit.BookMarkOptions()->Xoffset();
    EXPECT_EQ(img.pixel(left + 3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(left + step + 3, 3), qRgb(0, 0, 255));
    const QRgb gutter = Rgb(f.edit.Gutter()->Color());
    const int row2 = f.edit.LineHeight();
    for (int x = 0; x < f.edit.GutterWidth() - 2; ++x)
        for (int y = row2; y < row2 + f.edit.LineHeight(); ++y)
            ASSERT_EQ(img.pixel(x, y), gutter) << x << "," << y;
    // Without the list the built-in glyphs are back for new bookmarks.
    f.edit.BookMarkOptions()->SetBookmarkImages(nullptr);
    f.edit.SetBookMark(3, 1, 3);
    EXPECT_TRUE(f.edit.Marks()->Last()->InternalImage());
}

TEST(EditorPaint, GutterNumbersBorderAndBookmarks)
{
    PaintFixture f;
    f.setLines({"a", "b", "c"});
    TCodeGutter &g = *f.edit.Gutter();
    g.SetShowLineNumbers(true);
    g.SetUseFontStyle(false);
    g.SetBorderColor(clRed);
    const int gw = f.edit.GutterWidth();
    const QRgb gutter = Rgb(g.Color());
    QImage img = f.paint();
    // Numbers end 2 pixels plus the right offset left of the gutter's edge.
    int right = -1;
    for (int x = 0; x < gw - 2; ++x) // left of the border
        for (int y = 0; y < f.edit.LineHeight(); ++y)
            if (qGray(img.pixel(x, y)) < 100)
                right = std::max(right, x);
    EXPECT_LE(right, gw - g.RightOffset() - 3);
    EXPECT_GE(right, gw - g.RightOffset() - 6);
    struct Border
    {
        TCodeGutterBorderStyle style;
        QRgb at2, at1;
    } borders[] = {{gbsMiddle, Rgb(clRed), gutter}, {gbsRight, gutter, Rgb(clRed)}, {gbsNone, gutter, gutter}};
    for (const Border &b : borders) {
        g.SetBorderStyle(b.style);
        img = f.paint();
        EXPECT_EQ(img.pixel(gw - 2, 60), b.at2) << int(b.style);
        EXPECT_EQ(img.pixel(gw - 1, 60), b.at1) << int(b.style);
    }
    // Two bookmarks on one line show one glyph, the first drawn.
    g.SetShowLineNumbers(false);
    f.edit.SetBookMark(1, 1, 2);
    f.edit.SetBookMark(2, 1, 2);
    img = f.paint();
    const int left = f.edit.BookMarkOptions()->LeftMargin();
    const int top = f.edit.LineHeight() + (f.edit.LineHeight() - CodeBookmarkGlyphHeight) / 2;
    const QImage &strip = CodeInternalBookmarkImages();
    int same = 0, second = 0;
    for (int x = 0; x < CodeBookmarkGlyphWidth; ++x)
        for (int y = 0; y < CodeBookmarkGlyphHeight; ++y) {
            if (qAlpha(strip.pixel(CodeBookmarkGlyphWidth + x, y)) == 255 &&
                img.pixel(left + x, top + y) == strip.pixel(CodeBookmarkGlyphWidth + x, y))
                ++same;
            const int x2 = left + f.edit.BookMarkOptions()->Xoffset() + x;
            if (x2 < f.edit.GutterWidth() - 2 && img.pixel(x2, top + y) != gutter)
                ++second;
        }
    EXPECT_GT(same, 40);
    EXPECT_EQ(second, 0);
}
