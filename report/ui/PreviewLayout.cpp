/*
 * Computes the preview's page rectangles and reads zoom values, without touching a widget.
 * DQLayoutPages first settles the scale, then the column count, then places the pages row by row,
 * each step relying on the one before. Zooms are percentages in the text and range functions but
 * factors in the layout, where 1.0 means 100 %.
 */
#include "report/ui/PreviewLayout.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/core/Rounding.h"

namespace {

double InRange(double Factor)
{
    return std::clamp(Factor, DQPreviewMinZoom / 100, DQPreviewMaxZoom / 100);
}

// An infinite or non-positive Factor is passed over rather than clamped: a 15 pixel panel gives
// (15 - 20) / w0, below zero, so Fallback is used.
double Usable(double Factor, double Fallback)
{
    if (std::isfinite(Factor) && Factor > 0.0)
        return InRange(Factor);
    if (std::isfinite(Fallback) && Fallback > 0.0)
        return InRange(Fallback);
    return 1.0;
}

int Scaled(int Value, double Scale)
{
    return static_cast<int>(Round(std::max(0, Value) * Scale));
}

} // namespace

TDQPreviewLayout DQLayoutPages(const QList<QSize> &Pages, int CurPage, TDQScaleMode Mode, double Scale,
                               double PrinterFactor, int PanelWidth, int PanelHeight, int ScrollBarWidth)
{
    TDQPreviewLayout out;
    const double fallback = Usable(Scale, 1.0);
    out.Scale = fallback;
    if (Pages.isEmpty())
        return out;
    const QSize cur = Pages[std::clamp(CurPage, 0, int(Pages.size()) - 1)];
    const double w0 = cur.width(), h0 = cur.height();
    const double W = PanelWidth, H = PanelHeight;
    switch (Mode) {
    case dqmdPageWidth:
        // 20 is the border on both sides: a panel of 1020 and a page of 800 give 1.25. Two pages
        // need 30, for the gap between them.
        out.Scale = w0 > 0 ? Usable((W - 20) / w0, fallback) : fallback;
        break;
    case dqmdOnePage:
        out.Scale = h0 > 0 ? Usable((H - 20) / h0, fallback) : fallback;
        break;
    case dqmdTwoPages:
        out.Scale = w0 > 0 ? Usable((W - 30) / (2 * w0), fallback) : fallback;
        break;
    case dqmdPrinterZoom:
        out.Scale = Usable(PrinterFactor, fallback);
        break;
    case dqmdNone:
        break;
    }
    const double s = out.Scale;

    // Columns: as many pages as fit side by side in the widest row.
    int columns = 0, counter = 0, x = 10;
    for (int i = 0; i < Pages.size(); ++i) {
        const int next = Scaled(Pages[i].width(), s) + x + 10;
        // Pages 300 wide in a panel of 1000 reach 320, 630 and 940; a fourth would reach 1250, so
        // three columns fit.
        if (next > PanelWidth) {
            columns = std::max(columns, counter);
            x = 10;
            counter = 0;
        } else {
            x = next;
            ++counter;
            // The last row is not closed by a page that overflows, so its count is taken here.
            if (i == Pages.size() - 1)
                columns = std::max(columns, counter);
        }
    }
    // With zero columns the inner loop of place would not advance i and the outer one would never
    // end.
    if (columns <= 0)
        columns = 1;
    if (Mode == dqmdOnePage)
        columns = 1;
    else if (Mode == dqmdTwoPages)
        columns = 2;
    out.Columns = columns;

    auto place = [&](int centring) {
        out.Rects.clear();
        int right = 0, bottom = 0, y = 10, i = 0;
        while (i < Pages.size()) {
            int px = 10, rowHeight = 0;
            for (int c = 0; c < columns && i < Pages.size(); ++c, ++i) {
                const int w = Scaled(Pages[i].width(), s), h = Scaled(Pages[i].height(), s);
                // Only a single column is centred: width 400 in 1000 starts at 300.
                const int left = (columns == 1 && w < centring) ? (centring - w) / 2 : px;
                out.Rects.append(TRect{left, y, left + w, y + h});
                right = std::max(right, left + w);
                bottom = std::max(bottom, y + h);
                rowHeight = std::max(rowHeight, h);
                px += w + 10;
            }
            y += rowHeight + 10;
        }
        out.Width = right + 10;
        out.Height = bottom + 10;
    };
    place(PanelWidth);
    // A document taller than the panel brings the vertical bar: centre in
    // what is left beside it.
    if (out.Height > PanelHeight && ScrollBarWidth > 0)
        place(std::max(0, PanelWidth - ScrollBarWidth));
    return out;
}

double DQParseZoomText(const QString &Text)
{
    QString t = Text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t = t.left(t.size() - 1).trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    // Too large a number gives 100, not the maximum: "1001" is 100, while DQPreviewZoomInRange
    // clamps 1001 to 1000.
    return ok && v > 0 && v <= DQPreviewMaxZoom ? v : 100;
}

double DQPreviewZoomInRange(double Value)
{
    // Clamping would let a NaN through, since its comparisons are false.
    if (std::isnan(Value))
        return 100;
    return std::clamp(Value, DQPreviewMinZoom, DQPreviewMaxZoom);
}
