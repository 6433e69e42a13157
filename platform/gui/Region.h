#pragma once
// Clip regions: sets of pixels made of rectangles, combined like the desktop
// platform's regions and selected into a canvas as its clip.
#include <QList>
#include <QRegion>

#include "platform/gui/Types.h"

enum TRegionCombineMode { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

class TRegion
{
public:
    TRegion() = default;
    explicit TRegion(const TRect &rect);
    explicit TRegion(const QRegion &region) : FRegion(region) {}

    static TRegion FromRects(const QList<TRect> &rects);

    bool IsEmpty() const { return FRegion.isEmpty(); }
    // Smallest rectangle holding the region; all zeros when empty.
    TRect BoundingRect() const;
    // Non-overlapping rectangles that make up the region, top to bottom.
    QList<TRect> Rects() const;
    bool Contains(int x, int y) const { return FRegion.contains(QPoint(x, y)); }

    TRegion Intersected(const TRegion &other) const { return TRegion(FRegion.intersected(other.FRegion)); }
    TRegion United(const TRegion &other) const { return TRegion(FRegion.united(other.FRegion)); }
    TRegion Subtracted(const TRegion &other) const { return TRegion(FRegion.subtracted(other.FRegion)); }
    TRegion Xored(const TRegion &other) const { return TRegion(FRegion.xored(other.FRegion)); }
    // This region becomes a combined with b (b is ignored for RGN_COPY).
    void Combine(const TRegion &a, const TRegion &b, TRegionCombineMode mode);
    void Offset(int dx, int dy) { FRegion.translate(dx, dy); }

    const QRegion &ToQRegion() const { return FRegion; }
    friend bool operator==(const TRegion &a, const TRegion &b) { return a.FRegion == b.FRegion; }

private:
    QRegion FRegion;
};
