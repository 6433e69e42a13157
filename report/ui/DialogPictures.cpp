/*
 * Paints small dialog images in code instead of loading them from files. Each function that
 * returns an image starts from a transparent one, draws on it and hands it back by value, so
 * nothing is kept between calls. The collate picture is put together from single numbered sheets
 * drawn by one helper.
 */
#include "report/ui/DialogPictures.h"

#include <QPainter>

QImage DQPrinterIcon()
{
    QImage image(18, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(5, 1, 8, 5);          // paper going in
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 6, 16, 6);         // body
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 10, 5);        // paper coming out
    p.fillRect(13, 8, 2, 1, QColor(0, 160, 0));  // lamp
    return image;
}

namespace {

void Page(QPainter &p, int x, int y, int number)
{
    p.setPen(QColor(96, 96, 96));
    p.setBrush(Qt::white);
    p.drawRect(x, y, 20, 26);
    p.setPen(Qt::black);
    p.drawText(QRect(x, y, 20, 26), Qt::AlignCenter, QString::number(number));
}

} // namespace

QImage DQCollatePicture(bool Collated)
{
    QImage image(102, 53, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    // Two sets, each a fanned stack of three sheets; uncollated stacks
    // hold one page number each.
    for (int set = 0; set < (Collated ? 2 : 3); ++set) {
        // Collated stacks start at x 4 and 56, uncollated ones at 2, 36 and 70.
        const int left = Collated ? 4 + set * 52 : 2 + set * 34;
        // Goes from the rear sheet to the front one, so the sheet with the smallest offset is
        // painted last and its number stays uncovered.
        for (int sheet = Collated ? 2 : 1; sheet >= 0; --sheet) {
            const int number = Collated ? sheet + 1 : set + 1;
            // The rear sheet of the second collated set lands at x 56 + 20 = 76, y 20, still
            // inside the image.
            Page(p, left + sheet * (Collated ? 10 : 6), 4 + sheet * 8, number);
        }
    }
    return image;
}

QImage DQOrientationPicture(bool Landscape)
{
    QImage image(36, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRect sheet = Landscape ? QRect(2, 8, 32, 24) : QRect(6, 2, 24, 34);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(sheet, Qt::AlignCenter, QStringLiteral("A"));
    return image;
}
