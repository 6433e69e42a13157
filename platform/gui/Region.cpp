/*
 * Wraps QRegion for TRect callers, dropping empty rectangles on the way in and converting back on
 * the way out.
 */
#include "platform/gui/Region.h"

TRegion::TRegion(const TRect &rect)
{
    if (!rect.IsEmpty())
        FRegion = QRegion(rect.ToQRect());
}

TRegion TRegion::FromRects(const QList<TRect> &rects)
{
    QRegion r;
    for (const TRect &rect : rects)
        if (!rect.IsEmpty())
            r += rect.ToQRect();
    return TRegion(r);
}

TRect TRegion::BoundingRect() const
{
    // Qt's empty rectangle has its right edge at -1, so an empty region returns zeros explicitly.
    if (FRegion.isEmpty())
        return TRect{};
    return TRect::FromQRect(FRegion.boundingRect());
}

QList<TRect> TRegion::Rects() const
{
    QList<TRect> list;
    for (const QRect &r : FRegion)
        list.append(TRect::FromQRect(r));
    return list;
}

// Each result is complete before it is assigned, so a or b may be this region. With x spans 0-10
// and 5-15, RGN_DIFF leaves 0-5.
void TRegion::Combine(const TRegion &a, const TRegion &b, TRegionCombineMode mode)
{
    switch (mode) {
    case RGN_AND:
        FRegion = a.FRegion.intersected(b.FRegion);
        break;
    case RGN_OR:
        FRegion = a.FRegion.united(b.FRegion);
        break;
    case RGN_XOR:
        FRegion = a.FRegion.xored(b.FRegion);
        break;
    case RGN_DIFF:
        FRegion = a.FRegion.subtracted(b.FRegion);
        break;
    case RGN_COPY:
        FRegion = a.FRegion;
        break;
    }
}
