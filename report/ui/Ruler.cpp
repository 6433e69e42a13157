/*
 * Draws a horizontal or vertical ruler into an image and copies that image to the screen, with the
 * mouse guide inverted on top. A change of unit, orientation, scroll offset or scale marks the
 * image as stale, and the next paint rebuilds it. Moving the guide only repaints from the finished
 * image, so following the mouse stays cheap. Rebuilding also clears the guide, which is why
 * SetGuides does any pending rebuild before it places a new one.
 */
#include "report/ui/Ruler.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <climits>
#include <cmath>

#include "platform/core/Rounding.h"

namespace {
constexpr int PPI = DQScreenPixelsPerInch; // geometry never follows the real screen
}

double TDQDesignerRuler::PixelsPerCentimeter() { return PPI / 2.54; }

TDQDesignerRuler::TDQDesignerRuler(QWidget *parent) : QWidget(parent)
{
    // Without tracking, mouse moves would arrive only while a button is held, and the guide would
    // not follow.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ChangeUnits(dqutScreenPixels);
}

void TDQDesignerRuler::ChangeUnits(TDQUnitType units)
{
    // The increment is 0 until a unit has been set up, so the first call goes through even for the
    // unit FUnits already names.
    if (units == FUnits && FPixelIncrement > 0)
        return;
    FUnits = units;
    switch (units) {
    case dqutScreenPixels: {
        // At least one tick per label, whatever the resolution.
        const int n = std::max<int>(1, int(Round(PPI / 10.0)));
        // At 96 pixels per inch n is 10: ticks stand 10 pixels apart, each adds 10 to the value,
        // and every tenth carries a label, giving 0, 100, 200.
        FTicksPerUnit = n;
        FPixelIncrement = 100.0 / n;
        FTickFactor = 100.0f / n;
        FHalfTicks = true;
        break;
    }
    case dqutInches:
        FTicksPerUnit = 10;
        FPixelIncrement = PPI / 10.0;
        FTickFactor = 0.1f;
        FHalfTicks = true;
        break;
    case dqutMillimeters:
        // Five ticks make a centimetre, so they stand 2 mm apart. With the factor 0.2 tick 5 reads
        // 1 and tick 10 reads 2.
        FTicksPerUnit = 5;
        FPixelIncrement = PixelsPerCentimeter() / 5;
        FTickFactor = 0.2f;
        FHalfTicks = false;
        break;
    case dqutMMThousandths:
        // The same ticks as for millimetres, but each counts 2000 thousandths: tick 5 is 10000,
        // which TickLabel shortens to 10k.
        FTicksPerUnit = 5;
        FPixelIncrement = PixelsPerCentimeter() / 5;
        FTickFactor = 2000;
        FHalfTicks = false;
        break;
    }
    Invalidate();
}

void TDQDesignerRuler::SetUnits(TDQUnitType value)
{
    if (value != FUnits)
        ChangeUnits(value);
}

void TDQDesignerRuler::SetOrientation(TDQRulerOrientationType value)
{
    if (value != FOrientation) {
        FOrientation = value;
        Invalidate();
    }
}

void TDQDesignerRuler::SetScrollOffset(int value)
{
    if (value != FScrollOffset) {
        FScrollOffset = std::max(value, 0);
        Invalidate();
    }
}

void TDQDesignerRuler::Scroll(int delta)
{
    // The sum is made in 64 bits, so a large delta cannot overflow before the result is held
    // between 0 and INT_MAX.
    const int offset = int(std::clamp<qint64>(qint64(FScrollOffset) + delta, 0, INT_MAX));
    if (offset != FScrollOffset) {
        FScrollOffset = offset;
        Invalidate();
    }
}

void TDQDesignerRuler::SetScale(double value)
{
    // A scale of zero or less would put every tick at 0 and never end.
    if (!(value > 0) || !std::isfinite(value) || value == FScale)
        return;
    FScale = value;
    Invalidate();
}

void TDQDesignerRuler::Invalidate()
{
    // Only a repaint is requested here; several changes in a row therefore cost one rebuild, done
    // in paintEvent.
    FDirty = true;
    update();
}

void TDQDesignerRuler::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FDirty = true;
}

void TDQDesignerRuler::InitGuides()
{
    FMargin = 6;
    if (FOrientation == roHorizontal) {
        FGuideWidth = 1;
        // The factor is in inches: at 96 pixels per inch it gives a guide 13 pixels long, and the
        // vertical ruler's 0.1458 gives 14.
        FGuideHeight = int(Round(PPI * 0.1354));
    } else {
        FGuideWidth = int(Round(PPI * 0.1458));
        FGuideHeight = 1;
    }
    FGuide1X = FGuide1Y = FGuide2X = FGuide2Y = -1;
}

QString TDQDesignerRuler::TickLabel(int i) const
{
    // Only each FTicksPerUnit-th tick has a label. Tick 0 passes whatever the unit, and the test
    // for zero or less comes before the remainder to avoid a division by zero.
    if (i != 0 && (FTicksPerUnit <= 0 || i % FTicksPerUnit != 0))
        return {};
    const double value = double(i) * double(FTickFactor);
    if (value >= 10000)
        return QString::number(Round(value / 1000)) + QLatin1Char('k');
    return QString::number(Round(value));
}

void TDQDesignerRuler::PaintRuler()
{
    InitGuides();
    FBuffer = QImage(size(), QImage::Format_RGB32);
    FBuffer.fill(ColorToQColor(FColor));
    const bool horizontal = FOrientation == roHorizontal;
    // The margin is taken off both long sides; a ruler thinner than two margins gets an empty
    // band, not a negative one.
    FDrawRect = horizontal ? QRect(0, FMargin, width(), std::max(0, height() - 2 * FMargin))
                           : QRect(FMargin, 0, std::max(0, width() - 2 * FMargin), height());
    QPainter p(&FBuffer);
    p.fillRect(FDrawRect, ColorToQColor(clWindow));
    const int thickness = horizontal ? FDrawRect.height() : FDrawRect.width();
    const int length = horizontal ? FDrawRect.width() : FDrawRect.height();

    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(8); // 6 points at 96 pixels per inch
    p.setFont(font);
    const QFontMetrics fm(font);
    const int th = fm.height(), tw = fm.horizontalAdvance(QLatin1Char('0'));
    const QColor fontColor = ColorToQColor(FFontColor), red = ColorToQColor(clRed);
    const double step = FPixelIncrement * FScale;
    // Written as a negation so that a step that is not a number is turned away along with zero.
    if (!(step > 0))
        return;
    const int half = FTicksPerUnit / 2;
    const double end = double(FScrollOffset) + length;
    // Start just before the first visible tick; a scale so small that the
    // band would hold millions of ticks draws none rather than hang.
    const double first = std::max(0.0, std::floor(FScrollOffset / step) - 1);
    if (end / step - first > 1e6)
        return;
    for (int i = int(first);; ++i) {
        // The distance is computed afresh from the tick's number. Adding up a fractional step,
        // such as 7.56 pixels for 2 mm at 96 pixels per inch, would let rounding errors grow along
        // the ruler.
        const double distance = i * step;
        const int pos = distance < INT_MAX ? int(Round(distance)) : INT_MAX;
        if (pos >= end || pos == INT_MAX)
            break;
        const int x = pos - FScrollOffset;
        const bool major = i == 0 || i % FTicksPerUnit == 0;
        // In a band 20 pixels thick a plain tick is 5 long, a half tick 10 and a labelled one 20.
        int tickLength = thickness / 4;
        if (major)
            tickLength = thickness;
        else if (FHalfTicks && half > 0 && i % half == 0)
            tickLength = thickness / 2;
        if (major) {
            const QString label = TickLabel(i);
            p.setPen(fontColor);
            if (horizontal) {
                p.drawText(QPoint(x + 2, height() - FMargin - th + fm.ascent()), label);
            } else {
                // Text is not rotated on the vertical ruler: the digits stand one below the other,
                // set 2 pixels closer than the font's height.
                int y = x + 2;
                for (QChar ch : label) {
                    p.drawText(QRect(width() - FMargin - tw - 2, y, tw, th), Qt::AlignLeft | Qt::AlignTop, QString(ch));
                    y += th - 2;
                }
            }
        }
        // A label is drawn even when its tick lies before the visible edge, since its text may
        // still reach into view; the line needs a visible position. Tick 0 gets a label but no
        // line.
        if (x >= 0 && i > 0 && tickLength > 0) {
            p.setPen(major ? red : fontColor);
            if (horizontal)
                p.drawLine(x, FMargin, x, FMargin + tickLength - 1);
            else
                p.drawLine(FMargin, x, FMargin + tickLength - 1, x);
        }
    }
}

void TDQDesignerRuler::paintEvent(QPaintEvent *)
{
    if (!isVisible() || !isEnabled())
        return;
    // The size is compared as well, so an image made for another size is never shown.
    if (FDirty || FBuffer.size() != size()) {
        PaintRuler();
        FDirty = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, FBuffer);
    // The guide inverts what is beneath it.
    if (FShowGuide) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        if (FOrientation == roHorizontal && FGuide1X != -1)
            p.drawLine(FGuide1X, FMargin, FGuide1X, FMargin + FGuideHeight - 1);
        else if (FOrientation == roVertical && FGuide1Y != -1)
            p.drawLine(FMargin, FGuide1Y, FMargin + FGuideWidth - 1, FGuide1Y);
    }
}

void TDQDesignerRuler::UpdateGuidePosition(int position)
{
    // A horizontal guide is held at the band's left edge or to its right, a vertical one at the
    // widget's height or above.
    if (FOrientation == roHorizontal) {
        if (position == FGuide1X)
            return;
        FGuide1X = std::max(position, FDrawRect.left());
    } else {
        if (position == FGuide1Y)
            return;
        FGuide1Y = std::min(position, height());
    }
}

void TDQDesignerRuler::SetGuides(int position1, int /*position2*/)
{
    if (!isVisible() || !isEnabled())
        return;
    if (FDirty) {
        // The pending repaint wipes any guide; start from it.
        PaintRuler();
        FDirty = false;
    }
    // Comparing the guide after it was limited saves the repaint when the mouse moves on past the
    // edge and the guide stays put.
    const int before = Guide();
    UpdateGuidePosition(position1);
    if (Guide() != before)
        update();
}

void TDQDesignerRuler::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    SetGuides(FOrientation == roVertical ? pos.y() : pos.x(), 0);
    QWidget::mouseMoveEvent(event);
}
