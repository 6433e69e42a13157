/*
 * Paints the preview's 16 x 16 tool button pictures with QPainter instead of loading them.
 * DQMakePreviewImages asks DQPreviewGlyph for one index after another; that clears a new image and
 * hands a painter on it to Draw, whose switch builds the picture from small helpers and direct
 * calls. Shapes cover what was painted before them, so the order of calls within a case decides
 * what stays visible. The helpers leave their pen and brush set, but nothing carries over to the
 * next glyph because each gets its own painter.
 */
#include "report/ui/PreviewGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "platform/widgets/ButtonGlyph.h"

namespace previewglyphs {
namespace {

// Fixed colours, not taken from the widget palette, so the glyphs do not follow the desktop theme.
const QColor Ink(0x20, 0x20, 0x20);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Navy(0x00, 0x00, 0x80);
const QColor Blue(0x20, 0x60, 0xC0);
const QColor Green(0x10, 0x80, 0x30);
const QColor Folder(0xE8, 0xC0, 0x40);
const QColor Grey(0x80, 0x80, 0x80);
const QColor Red(0xC0, 0x20, 0x20);

// A sheet of paper with a folded corner.
void Sheet(QPainter &p, const QRect &r)
{
    p.setPen(Ink);
    p.setBrush(Paper);
    const int f = 3;
    // right() and bottom() of a QRect are its last pixels inside, so QRect(3, 1, 10, 14) gives an
    // outline over x 3 to 12 and y 1 to 14.
    p.drawPolygon(QPolygon({r.topLeft(), QPoint(r.right() - f, r.top()), QPoint(r.right(), r.top() + f),
                            r.bottomRight(), r.bottomLeft()}));
    p.drawLine(r.right() - f, r.top(), r.right() - f, r.top() + f);
    p.drawLine(r.right() - f, r.top() + f, r.right(), r.top() + f);
}

// A solid triangle pointing left (Left) or right, between x0 and x1.
void Arrow(QPainter &p, int x0, int x1, bool Left)
{
    p.setPen(Navy);
    p.setBrush(Navy);
    // Half the height equals the width, which gives 45 degree edges: x0 6 and x1 11 span y 3 to
    // 13, the same rows as Bar.
    const int mid = 8, half = (x1 - x0);
    if (Left)
        p.drawPolygon(QPolygon({QPoint(x0, mid), QPoint(x1, mid - half), QPoint(x1, mid + half)}));
    else
        p.drawPolygon(QPolygon({QPoint(x1, mid), QPoint(x0, mid - half), QPoint(x0, mid + half)}));
}

// With a one-pixel pen drawRect covers one pixel more than the size given: here columns x and x +
// 1, rows 3 to 13.
void Bar(QPainter &p, int x)
{
    p.setPen(Navy);
    p.setBrush(Navy);
    p.drawRect(x, 3, 1, 10);
}

// Step must be positive or the loop would not end. From 5 to 12 by 2 the lines fall on y 5, 7, 9
// and 11.
void Lines(QPainter &p, int x0, int x1, int y0, int y1, int step)
{
    p.setPen(Grey);
    for (int y = y0; y <= y1; y += step)
        p.drawLine(x0, y, x1, y);
}

void Draw(QPainter &p, int Index)
{
    switch (Index) {
    case 1: // the whole page
        Sheet(p, QRect(3, 1, 10, 14));
        Lines(p, 5, 10, 5, 12, 2);
        break;
    case 2: { // 100 %
        Sheet(p, QRect(1, 1, 14, 14));
        QFont f = p.font();
        // A size in pixels rather than points keeps the text fitting the sheet whatever the
        // screen's resolution.
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Navy);
        p.drawText(QRect(1, 4, 14, 9), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case 3: // page width: the page between two arrows
        Sheet(p, QRect(4, 1, 8, 14));
        p.setPen(Navy);
        p.drawLine(0, 8, 15, 8);
        p.drawLine(0, 8, 2, 6);
        p.drawLine(0, 8, 2, 10);
        p.drawLine(15, 8, 13, 6);
        p.drawLine(15, 8, 13, 10);
        break;
    case 4: // first page
        Bar(p, 4);
        Arrow(p, 6, 11, true);
        break;
    case 5: // previous page
        Arrow(p, 5, 10, true);
        break;
    case 6: // next page
        Arrow(p, 6, 11, false);
        break;
    case 7: // last page
        Arrow(p, 4, 9, false);
        Bar(p, 11);
        break;
    case 8: // find: a magnifying glass
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(0xD0, 0xE8, 0xFF));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        break;
    case 9: // open: a folder
        p.setPen(Ink);
        p.setBrush(Folder);
        p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13),
                                QPoint(1, 13)}));
        // The lighter front flap goes on last, so it hides the lower part of the folder's back.
        p.setBrush(Folder.lighter(120));
        p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(4, 7), QPoint(15, 7), QPoint(14, 13)}));
        break;
    case 10: // save: a diskette
        p.setPen(Ink);
        p.setBrush(Blue);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Paper);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(Grey.lighter(150));
        p.drawRect(4, 9, 7, 5);
        break;
    case 11: // print: a printer with a sheet
        p.setPen(Ink);
        p.setBrush(Paper);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(Grey.lighter(140));
        p.drawRect(1, 6, 13, 6);
        // Painted after the body, so the printed sheet seems to come out in front of it.
        p.setBrush(Paper);
        p.drawRect(4, 10, 7, 4);
        p.setPen(Green);
        p.drawPoint(12, 8);
        break;
    case 12: // page setup: a sheet with its margins
        Sheet(p, QRect(2, 1, 11, 14));
        p.setPen(QPen(Blue, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(4, 4, 6, 8);
        break;
    case 13: // design: a pencil over a sheet
        Sheet(p, QRect(1, 1, 10, 13));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xD0, 0x90, 0x20), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14, 3), QPointF(6, 11));
        // The flat cap ends the thick stroke squarely at (6, 11); this thin line continues from
        // there as the pencil's point.
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(6, 11), QPointF(4.5, 13.5));
        break;
    case 14: // close: a door left open
        p.setPen(Ink);
        p.setBrush(QColor(0xA0, 0x60, 0x30));
        p.drawRect(3, 1, 9, 14);
        p.setBrush(QColor(0x50, 0x30, 0x10));
        p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(8, 3), QPoint(8, 15), QPoint(3, 15)}));
        p.setPen(Red);
        p.drawLine(10, 8, 15, 8);
        p.drawLine(15, 8, 13, 6);
        p.drawLine(15, 8, 13, 10);
        break;
    case 15: // spreadsheet: a green grid
        p.setPen(Green);
        p.setBrush(Paper);
        p.drawRect(1, 1, 13, 13);
        // Column lines at x 5, 9 and 13 and row lines at y 4, 7, 10 and 13, inside a frame that
        // runs from 1 to 14.
        for (int x = 5; x < 14; x += 4)
            p.drawLine(x, 1, x, 14);
        for (int y = 4; y < 14; y += 3)
            p.drawLine(1, y, 14, y);
        break;
    case 16: { // margin outline: a sheet with a dashed inner frame
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Paper);
        p.drawRect(1, 0, 13, 15);
        QPen dashed(QColor(0x00, 0x00, 0xC0));
        // Dash lengths count in pen widths; at width 1 this is two pixels drawn and one left out.
        dashed.setDashPattern({2, 1});
        p.setPen(dashed);
        // Sheet colour is still the current brush here; without this the inner frame would be
        // filled too.
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 2, 9, 11);
        break;
    }
    case 18: // outline: a small tree
        p.setPen(Grey);
        p.drawLine(3, 3, 3, 13);
        p.drawLine(3, 8, 7, 8);
        p.drawLine(3, 13, 7, 13);
        p.setPen(Ink);
        p.setBrush(Blue);
        p.drawRect(1, 1, 4, 3);
        p.drawRect(8, 6, 6, 3);
        p.drawRect(8, 11, 6, 3);
        break;
    default: // 0 and 17: a blank sheet
        Sheet(p, QRect(3, 1, 10, 14));
        break;
    }
}

} // namespace
} // namespace previewglyphs

QImage DQPreviewGlyph(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn or
    // returned.
    image.fill(Qt::transparent);
    // Without this check an index out of range would reach Draw's default case and come back as a
    // blank sheet.
    if (Index < 0 || Index >= DQPreviewGlyphCount)
        return image;
    QPainter p(&image);
    previewglyphs::Draw(p, Index);
    return image;
}

TDQImageList *DQMakePreviewImages(QObject *Parent)
{
    auto *list = new TDQImageList(16, 16, Parent);
    // Adding in index order, unused glyphs included, keeps a picture's place in the list equal to
    // its glyph index.
    for (int i = 0; i < DQPreviewGlyphCount; ++i)
        list->Add(DQPreviewGlyph(i));
    return list;
}
