/*
 * Paints the designer's small pictures with QPainter at run time instead of loading image files.
 * The entry functions make a fresh canvas, draw on it through a painter that is ended before the
 * picture is handed out, and keep nothing between calls. Three of them return an icon on a
 * transparent pixmap, while DQFormatGlyph returns an image on a solid key colour. The helpers use
 * fixed coordinates and leave their pen and brush set on the painter, so code that draws after a
 * helper either sets its own or builds on what was left.
 */
#include "report/designerui/DesignerGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(40, 40, 40);
const QColor Paper(255, 255, 255);
const QColor Blue(30, 80, 180);
const QColor Yellow(240, 200, 60);
const QColor Red(190, 40, 40);
const QColor Green(40, 140, 60);

// With a one pixel pen, Qt's drawRect reaches to x + w and y + h, so the default sheet spans
// columns 3 to 13 and rows 1 to 15, the last row of a 16 pixel canvas. The pen stays dark and the
// brush white for whatever is drawn next.
void Sheet(QPainter &p, int x = 3, int y = 1, int w = 10, int h = 14)
{
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(x, y, w, h);
}

// Draws n grey lines as the writing on a page, one on every second row from y: Lines(p, 8, 8, 4,
// 3) gives rows 8, 10 and 12 between columns 8 and 12. An n of zero draws nothing but still leaves
// the pen grey.
void Lines(QPainter &p, int x, int y, int w, int n)
{
    p.setPen(QColor(120, 120, 120));
    for (int i = 0; i < n; ++i)
        p.drawLine(x, y + 2 * i, x + w, y + 2 * i);
}

// The shaft is a stroked curve and the head a filled triangle. The left arrow is the right one
// mirrored about x = 8, so a change to one set of points needs the matching change to the other.
void Arrow(QPainter &p, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(3, 11);
        path.cubicTo(3, 4, 10, 4, 12, 7);
    } else {
        path.moveTo(13, 11);
        path.cubicTo(13, 4, 6, 4, 4, 7);
    }
    p.setPen(QPen(Blue, 2));
    // QPainter fills an open path as if it were closed, so the brush is off while the curve is
    // stroked. For the head it is the other way round: brush on, pen off.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(Blue);
    p.setPen(Qt::NoPen);
    const QPointF tip = right ? QPointF(13, 8) : QPointF(3, 8);
    // d is the direction from the tip back to the shaft. To the right, the tip (13, 8) and d = -1
    // put the other corners at (9, 4) and (9, 10); to the left they are (7, 4) and (7, 10).
    const double d = right ? -1 : 1;
    p.drawPolygon(QPolygonF({tip, tip + QPointF(4 * d, -4), tip + QPointF(4 * d, 2)}));
}

// Later shapes cover earlier ones, so the order of the calls within a case is part of the picture.
// There is no default case: a value outside the enumeration leaves the canvas transparent, and a
// new enumerator needs its own case here.
void Draw(QPainter &p, TDQGlyph c)
{
    switch (c) {
    case dqglNew:
        Sheet(p);
        p.setPen(Yellow);
        p.drawLine(11, 0, 15, 4);
        p.drawLine(15, 0, 11, 4);
        break;
    case dqglOpen:
        p.setPen(Ink);
        p.setBrush(Yellow);
        p.drawRect(1, 5, 13, 9);
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(13, 14), QPoint(1, 14)}));
        break;
    case dqglSave:
        p.setPen(Ink);
        p.setBrush(Blue);
        p.drawRect(1, 1, 14, 14);
        p.setBrush(Paper);
        p.drawRect(4, 1, 8, 6);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 10, 8, 5);
        break;
    case dqglPrint:
        p.setPen(Ink);
        p.setBrush(Paper);
        p.drawRect(4, 1, 8, 6);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Paper);
        p.drawRect(4, 10, 8, 5);
        break;
    case dqglPreview:
        Sheet(p, 1, 1, 10, 13);
        p.setPen(QPen(Ink, 2));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(6, 6, 6, 6);
        p.drawLine(12, 12, 15, 15);
        break;
    case dqglCut:
        p.setPen(QPen(Ink, 1));
        p.drawLine(5, 1, 10, 10);
        p.drawLine(11, 1, 6, 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Red, 1.5));
        p.drawEllipse(2, 10, 4, 4);
        p.drawEllipse(10, 10, 4, 4);
        break;
    case dqglCopy:
        Sheet(p, 1, 1, 8, 10);
        // The second sheet must follow the first, as it hides the first one's lower right part and
        // so seems to lie in front. The lines then fall on the front sheet.
        Sheet(p, 6, 5, 8, 10);
        Lines(p, 8, 8, 4, 3);
        break;
    case dqglPaste:
        p.setPen(Ink);
        p.setBrush(QColor(180, 130, 60));
        p.drawRect(1, 2, 10, 13);
        Sheet(p, 6, 6, 8, 9);
        Lines(p, 8, 9, 4, 3);
        break;
    case dqglUndo:
        Arrow(p, false);
        break;
    case dqglRedo:
        Arrow(p, true);
        break;
    case dqglBringToFront:
    case dqglSendToBack: {
        // Both commands show the same two overlapping squares with the colours swapped. The lower
        // right square is drawn second and lies on top, so blue there reads as brought to front,
        // and blue in the partly covered upper left one as sent to back.
        const bool front = c == dqglBringToFront;
        p.setPen(Ink);
        p.setBrush(front ? QColor(200, 200, 200) : Blue);
        p.drawRect(1, 1, 9, 9);
        p.setBrush(front ? Blue : QColor(200, 200, 200));
        p.drawRect(6, 6, 9, 9);
        break;
    }
    case dqglSelectAll:
        p.setPen(QPen(Ink, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, 14, 14);
        p.setPen(Ink);
        p.setBrush(Blue);
        p.drawRect(4, 4, 3, 3);
        p.drawRect(9, 8, 3, 4);
        break;
    case dqglAddReportPage:
        Sheet(p, 1, 1, 10, 14);
        p.setPen(QPen(Green, 2));
        p.drawLine(12, 6, 12, 14);
        p.drawLine(8, 10, 15, 10);
        break;
    case dqglAddDialogPage:
        p.setPen(Ink);
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(1, 2, 12, 11);
        p.setBrush(Blue);
        p.drawRect(1, 2, 12, 3);
        p.setPen(QPen(Green, 2));
        p.drawLine(12, 8, 12, 15);
        p.drawLine(9, 12, 15, 12);
        break;
    case dqglDeletePage:
        Sheet(p, 1, 1, 10, 14);
        p.setPen(QPen(Red, 2));
        p.drawLine(8, 8, 14, 14);
        p.drawLine(14, 8, 8, 14);
        break;
    case dqglPageOptions:
        Sheet(p, 2, 1, 11, 14);
        p.setPen(QPen(Blue, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(4, 3, 7, 10);
        break;
    case dqglShowGrid:
        p.setPen(Ink);
        // The dots stand at 1, 5, 9 and 13 in both directions. The next two pictures repeat these
        // positions, and the box of dqglAlignToGrid relies on them: it runs from (5, 5) to (13,
        // 9), so its corners sit on dots.
        for (int y = 1; y < 16; y += 4)
            for (int x = 1; x < 16; x += 4)
                p.drawPoint(x, y);
        break;
    case dqglAlignToGrid:
        p.setPen(QColor(120, 120, 120));
        for (int y = 1; y < 16; y += 4)
            for (int x = 1; x < 16; x += 4)
                p.drawPoint(x, y);
        p.setPen(Ink);
        p.setBrush(Blue);
        p.drawRect(5, 5, 8, 4);
        break;
    case dqglFitToGrid:
        p.setPen(QColor(120, 120, 120));
        for (int y = 1; y < 16; y += 4)
            for (int x = 1; x < 16; x += 4)
                p.drawPoint(x, y);
        p.setPen(QPen(Blue, 2));
        p.drawLine(3, 13, 13, 3);
        p.drawLine(13, 3, 13, 7);
        p.drawLine(13, 3, 9, 3);
        break;
    case dqglExit:
        p.setPen(Ink);
        p.setBrush(QColor(170, 120, 60));
        p.drawRect(3, 1, 9, 14);
        p.setBrush(Yellow);
        p.drawEllipse(9, 8, 2, 2);
        break;
    case dqglHelp:
        p.setPen(QPen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(2, 2, 12, 12);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case dqglSheet:
        Sheet(p);
        Lines(p, 5, 4, 6, 5);
        break;
    }
}

} // namespace

QIcon DQDesignerGlyph(TDQGlyph Glyph)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it has to be filled before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so ends painting, before the icon copies the
        // pixmap.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        Draw(p, Glyph);
    }
    return QIcon(pixmap);
}

// Compares the whole name for the components, but finds the numbered shapes by their prefix. The
// dark pen and empty brush set before the chain hold in each branch until it sets its own.
QIcon DQPaletteGlyph(const QString &Name)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Qt::NoBrush);
    const QString n = Name;
    if (n == QStringLiteral("DQ_ComponentNoSelect")) {
        // An arrow pointer.
        p.setBrush(Paper);
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(7, 19), QPointF(11, 15), QPointF(14, 21), QPointF(16, 20),
                                 QPointF(13, 14), QPointF(18, 14)}));
    } else if (n == QStringLiteral("DQ_ComponentBand")) {
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(2.5, 7.5, 19, 9));
        p.setPen(QPen(Blue, 1));
        p.drawLine(4, 12, 19, 12);
    } else if (n == QStringLiteral("DQ_ComponentMemo") || n == QStringLiteral("DQ_ComponentCalcMemo")) {
        p.setBrush(Paper);
        p.drawRect(QRectF(3.5, 4.5, 17, 15));
        QFont f = p.font();
        // A size in pixels rather than points keeps the letter inside its box whatever the
        // screen's resolution.
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Blue);
        // Both memo names share this branch, and the ending alone tells them apart:
        // DQ_ComponentCalcMemo gets the sum sign, DQ_ComponentMemo the A.
        p.drawText(QRect(3, 4, 18, 16), Qt::AlignCenter, n.endsWith(QStringLiteral("CalcMemo")) ? QStringLiteral("Σ")
                                                                                              : QStringLiteral("A"));
    } else if (n == QStringLiteral("DQ_ComponentPicture")) {
        p.setBrush(Paper);
        p.drawRect(QRectF(3.5, 4.5, 17, 15));
        p.setBrush(Yellow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(15, 9), 2.5, 2.5);
        p.setBrush(Green);
        p.drawPolygon(QPolygonF({QPointF(5, 18), QPointF(10, 10), QPointF(14, 18)}));
    } else if (n == QStringLiteral("DQ_ComponentShape")) {
        p.setBrush(QColor(170, 200, 240));
        p.drawRect(QRectF(3.5, 9.5, 10, 10));
        p.setBrush(Yellow);
        p.drawEllipse(QRectF(10.5, 3.5, 10, 10));
    } else if (n == QStringLiteral("DQ_ComponentSubReport")) {
        p.setBrush(Paper);
        // The rear sheet comes first, so that the one three pixels further left and down covers it
        // and carries the writing.
        p.drawRect(QRectF(6.5, 2.5, 13, 16));
        p.drawRect(QRectF(3.5, 5.5, 13, 16));
        Lines(p, 6, 9, 8, 5);
    } else if (n.startsWith(QStringLiteral("DQ_Shape"))) {
        // The prefix has eight characters, so what follows is the number: DQ_Shape10 gives 10, the
        // diamond. An empty or non-numeric rest makes toInt return 0, which goes to the default
        // case like a number above 10.
        const int k = n.mid(8).toInt();
        p.setPen(QPen(Ink, 1.5));
        switch (k) {
        case 1: p.drawLine(3, 12, 21, 12); break;
        case 2: p.drawLine(12, 3, 12, 21); break;
        case 3: p.drawLine(3, 3, 21, 21); break;
        case 4: p.drawLine(3, 21, 21, 3); break;
        case 5:
            p.drawLine(3, 3, 21, 21);
            p.drawLine(3, 21, 21, 3);
            break;
        case 6: p.drawRect(QRectF(3.5, 5.5, 17, 13)); break;
        case 7: p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 4, 4); break;
        case 8: p.drawEllipse(QRectF(3.5, 5.5, 17, 13)); break;
        case 9: p.drawPolygon(QPolygonF({QPointF(12, 4), QPointF(21, 20), QPointF(3, 20)})); break;
        case 10: p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 12), QPointF(12, 21), QPointF(3, 12)})); break;
        default: p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("?")); break;
        }
    } else {
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
    }
    // The painter lives until the function returns, so it is ended by hand here before the pixmap
    // is copied into the icon.
    p.end();
    return QIcon(pm);
}

namespace {

// Fills the background of DQFormatGlyph's image and marks what is to be left out. A picture must
// not use this colour itself, or those pixels would disappear with the background.
const QColor GlyphBack(255, 0, 255);

// Four text lines of the given widths at the given alignment.
void TextLines(QPainter &p, int Align, int Top = 3, int Step = 3)
{
    // The widths differ so that the alignment can be seen: equal lines would look the same on the
    // left and on the right.
    const int widths[] = {12, 8, 12, 6};
    p.setPen(Ink);
    for (int i = 0; i < 4; ++i) {
        const int w = Align == 3 ? 12 : widths[i];
        const int x = Align == 0 || Align == 3 ? 2 : Align == 1 ? 8 - w / 2 : 14 - w;
        p.drawLine(x, Top + Step * i, x + w - 1, Top + Step * i);
    }
}

// A box with the named sides drawn thick.
void FrameBox(QPainter &p, bool T, bool L, bool B, bool R)
{
    // The dotted outline is drawn whatever the flags are, so FrameNone still has a picture. The
    // thick sides come later and cover it.
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(2, 2, 11, 11);
    p.setPen(QPen(Ink, 2));
    if (T)
        p.drawLine(2, 2, 13, 2);
    if (L)
        p.drawLine(2, 2, 2, 13);
    if (B)
        p.drawLine(2, 13, 13, 13);
    if (R)
        p.drawLine(13, 2, 13, 13);
}

// Two boxes and a guide line for the alignment commands.
void AlignBoxes(QPainter &p, const QRect &A, const QRect &B, const QLine &Guide)
{
    // On return the pen is red and the brush light blue, and the spread pictures draw their third
    // box with these.
    p.setPen(Ink);
    p.setBrush(QColor(150, 180, 230));
    p.drawRect(A);
    p.drawRect(B);
    p.setPen(Red);
    p.drawLine(Guide);
}

// The order of this chain matters, because some tests accept a whole prefix: a name gets as far as
// the first test that fits it. A name that fits none is drawn as a framed question mark.
void DrawFormat(QPainter &p, const QString &n)
{
    QFont f = p.font();
    f.setPixelSize(12);
    if (n == QLatin1String("Bold") || n == QLatin1String("Italic") || n == QLatin1String("Underline")) {
        f.setBold(n == QLatin1String("Bold"));
        f.setItalic(n == QLatin1String("Italic"));
        f.setUnderline(n == QLatin1String("Underline"));
        p.setFont(f);
        p.setPen(Ink);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, n.left(1));
    } else if (n == QLatin1String("Highlight")) {
        // Highlight also begins with H, so its test has to stand before the branch for the
        // horizontal alignments.
        p.fillRect(2, 9, 12, 5, Yellow);
        p.setPen(Ink);
        p.drawLine(4, 8, 11, 1);
        p.drawLine(6, 8, 13, 1);
    } else if (n.startsWith(QLatin1String("H"))) {
        const QStringList h = {QStringLiteral("HLeft"), QStringLiteral("HCenter"), QStringLiteral("HRight"),
                               QStringLiteral("HJustify")};
        // The position in the list is the number TextLines expects, so the names must keep their
        // order: HCenter is 1 and HJustify is 3.
        TextLines(p, int(h.indexOf(n)));
    } else if (n.startsWith(QLatin1String("V"))) {
        // The box spans rows 1 to 14. Its three lines lie on rows 2, 4 and 6 for VTop, on 5, 7 and
        // 9 for VCenter, and on 8, 10 and 12 for other names beginning with V.
        const int top = n == QLatin1String("VTop") ? 2 : n == QLatin1String("VCenter") ? 5 : 8;
        p.setPen(QColor(160, 160, 160));
        p.drawRect(1, 1, 13, 13);
        p.setPen(Ink);
        for (int i = 0; i < 3; ++i)
            p.drawLine(4, top + 2 * i, 11, top + 2 * i);
    } else if (n == QLatin1String("FrameTop")) {
        FrameBox(p, true, false, false, false);
    } else if (n == QLatin1String("FrameLeft")) {
        FrameBox(p, false, true, false, false);
    } else if (n == QLatin1String("FrameBottom")) {
        FrameBox(p, false, false, true, false);
    } else if (n == QLatin1String("FrameRight")) {
        FrameBox(p, false, false, false, true);
    } else if (n == QLatin1String("FrameAll")) {
        FrameBox(p, true, true, true, true);
    } else if (n == QLatin1String("FrameNone")) {
        FrameBox(p, false, false, false, false);
    } else if (n == QLatin1String("AlignLeft")) {
        // The first two lists are rectangles as x, y, width and height, but the third is a line
        // given by its two end points. Here both boxes start at x = 3, beside an upright guide at
        // x = 2.
        AlignBoxes(p, {3, 2, 8, 4}, {3, 9, 11, 4}, {2, 0, 2, 15});
    } else if (n == QLatin1String("AlignHCenter")) {
        AlignBoxes(p, {4, 2, 8, 4}, {2, 9, 12, 4}, {8, 0, 8, 15});
    } else if (n == QLatin1String("AlignRight")) {
        AlignBoxes(p, {5, 2, 8, 4}, {2, 9, 11, 4}, {14, 0, 14, 15});
    } else if (n == QLatin1String("AlignTop")) {
        AlignBoxes(p, {2, 3, 4, 8}, {9, 3, 4, 11}, {0, 2, 15, 2});
    } else if (n == QLatin1String("AlignVCenter")) {
        AlignBoxes(p, {2, 4, 4, 8}, {9, 2, 4, 12}, {0, 8, 15, 8});
    } else if (n == QLatin1String("AlignBottom")) {
        AlignBoxes(p, {2, 5, 4, 8}, {9, 2, 4, 11}, {0, 14, 15, 14});
    } else if (n == QLatin1String("SpreadH")) {
        AlignBoxes(p, {1, 5, 3, 6}, {12, 5, 3, 6}, {6, 8, 9, 8});
        // Drawn after AlignBoxes, so the middle box has the red outline and lies over the guide.
        p.drawRect(6, 5, 3, 6);
    } else if (n == QLatin1String("SpreadV")) {
        AlignBoxes(p, {5, 1, 6, 3}, {5, 12, 6, 3}, {8, 6, 8, 9});
        p.drawRect(5, 6, 6, 3);
    } else if (n == QLatin1String("CentreH") || n == QLatin1String("CentreV")) {
        p.setPen(QColor(160, 160, 160));
        p.drawRect(0, 0, 15, 15);
        const bool h = n == QLatin1String("CentreH");
        // The same box is passed twice and so appears once. It spans 5 to 11 in the centred
        // direction, which puts its middle on the guide at 8.
        const QRect box = h ? QRect(5, 4, 6, 8) : QRect(4, 5, 8, 6);
        AlignBoxes(p, box, box, h ? QLine(8, 0, 8, 15) : QLine(0, 8, 15, 8));
    } else if (n == QLatin1String("ChainH")) {
        // The first box ends at 1 + 5 = 6, where the second begins, so the two share an edge. The
        // red line carries on from the second box's far edge at 11.
        AlignBoxes(p, {1, 5, 5, 6}, {6, 5, 5, 6}, {11, 8, 14, 8});
    } else if (n == QLatin1String("ChainV")) {
        AlignBoxes(p, {5, 1, 6, 5}, {5, 6, 6, 5}, {8, 11, 8, 14});
    } else if (n.startsWith(QLatin1String("Width")) || n.startsWith(QLatin1String("Height"))) {
        const bool w = n.startsWith(QLatin1String("Width"));
        const bool toMin = n.endsWith(QLatin1String("Min"));
        p.setPen(Ink);
        p.setBrush(QColor(150, 180, 230));
        if (w) {
            p.drawRect(2, 2, toMin ? 6 : 12, 4);
            p.drawRect(2, 9, toMin ? 6 : 12, 4);
        } else {
            p.drawRect(2, 2, 4, toMin ? 6 : 12);
            p.drawRect(9, 2, 4, toMin ? 6 : 12);
        }
    } else {
        p.setPen(Ink);
        p.drawRect(1, 1, 13, 13);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    }
}

} // namespace

// The corner pixel is set again after drawing because a picture may cover it: the grey outline of
// CentreH runs through (0, 15), and without the reset grey would be taken as the colour to leave
// out.
QImage DQFormatGlyph(const QString &Name)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(GlyphBack);
    {
        QPainter p(&image);
        // Antialiasing stays off here, unlike in the icons: shape edges blended with the
        // background would no longer equal the key colour and would show as a coloured fringe.
        DrawFormat(p, Name);
    }
    // The bottom-left pixel names the colour left out.
    image.setPixelColor(0, 15, GlyphBack);
    return image;
}

QIcon DQPreparedPageGlyph(int Index)
{
    if (Index < 0 || Index > 3)
        return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Ink, 1));
        p.setBrush(Blue);
        // A triangle pointing the way the button steps, a bar at the end
        // for the first and the last page.
        const bool back = Index < 2;
        const bool end = Index == 0 || Index == 3;
        // With a bar the tip moves one pixel inwards to make room. The first page has its tip at
        // 5.5, its base at 11.5 and the bar from 2.5 to 4.5; the next page has its tip at 11.5 and
        // its base at 5.5. Half coordinates centre the one pixel pen on a pixel, which keeps
        // upright edges sharp under antialiasing.
        const double tip = back ? (end ? 5.5 : 4.5) : (end ? 10.5 : 11.5);
        const double base = back ? tip + 6 : tip - 6;
        p.drawPolygon(QPolygonF({QPointF(tip, 8), QPointF(base, 2.5), QPointF(base, 13.5)}));
        if (end)
            p.drawRect(QRectF(back ? 2.5 : 11.5, 2.5, 2, 11));
    }
    return QIcon(pixmap);
}
