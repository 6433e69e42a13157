#pragma once
// The ruler along the page in the preview and the designer: ticks and
// labels in one of four units, following the view's scroll offset, with a
// guide line at the mouse position.
#include <QImage>
#include <QWidget>

#include "platform/gui/Colors.h"
#include "report/model/Units.h"

enum TDQRulerOrientationType { roHorizontal, roVertical };

class TDQDesignerRuler : public QWidget
{
public:
    explicit TDQDesignerRuler(QWidget *parent = nullptr);

    TDQUnitType Units() const { return FUnits; }
    void SetUnits(TDQUnitType value);
    TDQRulerOrientationType Orientation() const { return FOrientation; }
    void SetOrientation(TDQRulerOrientationType value);
    int ScrollOffset() const { return FScrollOffset; }
    void SetScrollOffset(int value);
    void Scroll(int delta);
    // Factor on the tick distance (the zoom of the view).
    double Scale() const { return FScale; }
    void SetScale(double value);
    bool ShowGuide() const { return FShowGuide; }
    void SetShowGuide(bool value) { FShowGuide = value; }
    TColor Color() const { return FColor; }
    TColor FontColor() const { return FFontColor; }

    void SetGuides(int position1, int position2);
    // The guide position (-1: none).
    int Guide() const { return FOrientation == roHorizontal ? FGuide1X : FGuide1Y; }

    // Tick parameters of the current unit.
    int TicksPerUnit() const { return FTicksPerUnit; }
    double PixelIncrement() const { return FPixelIncrement; }
    float TickFactor() const { return FTickFactor; }
    bool HalfTicks() const { return FHalfTicks; }

    static double PixelsPerCentimeter();
    // The label of tick i (empty for a tick without one).
    QString TickLabel(int i) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ChangeUnits(TDQUnitType units);
    void PaintRuler();
    void InitGuides();
    void UpdateGuidePosition(int position);
    void Invalidate();

    QRect FDrawRect;
    int FGuide1X = -1, FGuide1Y = -1, FGuide2X = -1, FGuide2Y = -1;
    int FGuideHeight = 0, FGuideWidth = 0;
    bool FHalfTicks = true;
    int FMargin = 6;
    TDQRulerOrientationType FOrientation = roHorizontal;
    double FPixelIncrement = 0;
    int FScrollOffset = 0;
    int FTicksPerUnit = 1;
    float FTickFactor = 1;
    TDQUnitType FUnits = dqutInches;
    double FScale = 1;
    bool FShowGuide = true;
    TColor FColor = clBtnFace;
    TColor FFontColor = clBtnText;
    QImage FBuffer;      // the ruler as last painted
    bool FDirty = true;  // the ruler must be painted again (wipes the guide)
};
