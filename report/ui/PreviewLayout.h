#pragma once
// Where every prepared page sits in the preview's document: one rectangle
// per page in document pixels at the current zoom, pages in rows of
// `Columns`, 10 pixels apart and around the document. Kept apart from the
// widgets so the arithmetic can be checked on its own.
#include <QList>
#include <QSize>

#include "platform/gui/Types.h"

enum TDQScaleMode { dqmdNone, dqmdPageWidth, dqmdOnePage, dqmdTwoPages, dqmdPrinterZoom };

// The zoom range in percent. At the largest zoom every page and object
// (their geometry is 32-bit thousandths of a millimetre) still lies inside
// 32-bit pixels; explicit and fitted zooms are kept within it.
inline constexpr double DQPreviewMinZoom = 1;
inline constexpr double DQPreviewMaxZoom = 1000;
// Percent Value brought into the range; a value that is not a number gives
// 100.
double DQPreviewZoomInRange(double Value);

struct TDQPreviewLayout
{
    double Scale = 1.0;
    int Columns = 1;
    QList<TRect> Rects;
    // Document extent: largest right and bottom plus the 10-pixel border.
    int Width = 0;
    int Height = 0;
};

// Pages: unscaled page sizes (screen pixels at 100 %). CurPage: 0-based
// page whose size the fitting modes use. Scale: the explicit zoom factor
// (dqmdNone) and the fallback when a fitting mode has nothing to fit.
// PrinterFactor: the zoom of dqmdPrinterZoom. PanelWidth/PanelHeight: the
// drawing area; ScrollBarWidth is taken off the centring width when the
// document is taller than the panel.
// A fitting mode never yields a zero, negative or non-finite factor: an
// empty page or a panel narrower than the borders keeps the given Scale
// (or 1.0 when that is unusable too); every factor stays within the zoom
// range.
TDQPreviewLayout DQLayoutPages(const QList<QSize> &Pages, int CurPage, TDQScaleMode Mode, double Scale,
                               double PrinterFactor, int PanelWidth, int PanelHeight, int ScrollBarWidth);

// Zoom text of the combo box: "150", "150%" and " 150 % " all mean 150;
// anything else (empty, letters, zero or less, above the zoom range) gives
// 100.
double DQParseZoomText(const QString &Text);
