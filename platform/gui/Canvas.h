#pragma once
// The drawing surface every view, the preview and the printer draw on. The
// canvas keeps the state (font, pen, brush, pen position, clip, text
// settings) and turns each call into one primitive that an implementation
// carries out: TQtCanvas on a QPainter, TRecordingCanvas for tests.
//
// Coordinates are device pixels; rectangles exclude their right and bottom
// edge. Text is placed by the top-left of its cell (or as SetTextAlign says)
// and laid out with whole-pixel advances from the canvas's TextMetrics, so
// what is measured is exactly what is drawn.
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Region.h"
#include "platform/gui/TextMetrics.h"
#include "platform/gui/Types.h"

class TGraphic;

// ExtTextOut options.
enum TTextOutOption : unsigned { etoOpaque = 0x2, etoClipped = 0x4, etoRtlReading = 0x80 };

// SetTextAlign flags (the desktop platform's values).
enum TTextAlignFlag : unsigned {
    taLeft = 0,
    taTop = 0,
    taRight = 2,
    taCenter = 6,
    taBottom = 8,
    taBaseline = 24,
    taRtlReading = 256,
};

enum TBkMode { bkTransparent = 1, bkOpaque = 2 };

enum TFillStyle { fsSurface, fsBorder };
enum TFillMode { fmAlternate, fmWinding };
enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
enum TProgressStage { psStarting, psRunning, psEnding };

// Type information of the canvas enumerations, for scripts.
const TTypeInfo *TypeInfoFillStyle();     // "TFillStyle"
const TTypeInfo *TypeInfoFillMode();      // "TFillMode"
const TTypeInfo *TypeInfoCanvasStates();  // "TCanvasStates"
const TTypeInfo *TypeInfoProgressStage(); // "TProgressStage"

// Raster operations for CopyMode. Pictures drawn on images honour AND
// (cmSrcAnd), OR (cmSrcPaint), XOR (cmSrcInvert) and inverted copy
// (cmNotSrcCopy); everything else, and every mode on other devices, copies.
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// Everything one text output call needs, resolved by the canvas.
struct TTextOutput
{
    int X = 0;                // reference point as the caller gave it
    int Y = 0;
    TPoint Origin;            // top-left of the text cell after alignment
    unsigned Options = 0;     // TTextOutOption bits
    TRect ClipRect;           // meaningful with etoClipped or etoOpaque
    QString Text;
    QList<int> Advances;      // one per UTF-16 unit, character spacing included
    int Width = 0;            // sum of Advances
    TFontSpec Font;           // in device pixels; Orientation = escapement
    TColor Color = clBlack;   // text colour
    TTextMetric Metric;       // vertical metrics of Font
    TBkMode BkMode = bkTransparent;
    TColor BkColor = clWhite; // cell background with bkOpaque and etoOpaque fill
};

enum class TArcKind { Arc, Chord, Pie };

class TCanvas : public TPersistent
{
    DQ_CLASS(TCanvas, TPersistent)
public:
    // pixelsPerInch is the device's resolution; the canvas font takes it.
    explicit TCanvas(int pixelsPerInch = 96);
    ~TCanvas() override;

    TFont *Font() const { return FFont.get(); }
    // Takes over every attribute of Value (TFont::Assign).
    void SetFont(TFont *Value);
    TPen *Pen() const { return FPen.get(); }
    void SetPen(TPen *Value) { FPen->Assign(Value); }
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *Value) { FBrush->Assign(Value); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint &Value) { FPenPos = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }

    // Measuring; DefaultTextMetrics() unless set (not owned).
    TextMetrics &Metrics() const { return *FMetrics; }
    void SetMetrics(TextMetrics *Value);

    // Text settings of the device context.
    int TextCharacterExtra() const { return FCharExtra; }
    void SetTextCharacterExtra(int Value) { FCharExtra = Value; }
    // Spreads breakExtra pixels over the next output's breakCount blanks;
    // (0, 0) resets.
    void SetTextJustification(int BreakExtra, int BreakCount);
    // Blanks the next output without given advances still spreads over.
    int TextBreakCount() const { return FBreakCount; }
    unsigned TextAlign() const { return FTextAlign; }
    void SetTextAlign(unsigned Value) { FTextAlign = Value; }
    // Cell background of text: follows the brush (opaque for a solid brush)
    // until set explicitly; the next brush change resets it.
    TBkMode BkMode() const { return FBkMode; }
    void SetBkMode(TBkMode Value) { FBkMode = Value; }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value) { FBkColor = Value; }

    // Lines and shapes with the pen; shapes filled with the brush.
    void MoveTo(int X, int Y) { FPenPos = TPoint{X, Y}; }
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect &R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect &R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    void Polygon(const QList<TPoint> &Points);
    void Polyline(const QList<TPoint> &Points);
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    // With the brush only.
    void FillRect(const TRect &Rect);
    // A one-pixel frame in the brush's colour.
    void FrameRect(const TRect &Rect);
    // Dotted focus frame.
    void DrawFocusRect(const TRect &Rect);
    // Fills the area around (X, Y): fsSurface while pixels have Color,
    // fsBorder up to pixels of Color. Only image-backed canvases fill.
    void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);
    // Copies pixels of another canvas (image-backed canvases only).
    void CopyRect(const TRect &Dest, TCanvas *Canvas, const TRect &Source);
    // Copies part of a bitmap, with Color replaced by the brush colour.
    void BrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color);

    // Text in the canvas font.
    void TextOut(int X, int Y, const QString &Text);
    // Clipped to Rect; the rectangle is filled first unless the brush is clear.
    void TextRect(const TRect &Rect, int X, int Y, const QString &Text);
    // Clip is used with etoClipped/etoOpaque (may be null). Advances, when
    // given, replace the font's (one per UTF-16 unit; missing entries use
    // the font's); the character extra spacing is added either way.
    // Font, when given, is FontSpec() as the caller has it already, and
    // Metric its metric (GetTextMetric()).
    void ExtTextOut(int X, int Y, unsigned Options, const TRect *Clip, const QString &Text,
                    const QList<int> *Advances = nullptr, const TFontSpec *Font = nullptr,
                    const TTextMetric *Metric = nullptr);
    int TextWidth(const QString &Text) const;
    int TextHeight(const QString &Text) const;
    TSize TextExtent(const QString &Text) const;
    // Per-UTF-16-unit advances including the character extra spacing.
    QList<int> TextAdvances(const QString &Text) const;
    // The same in a font given as FontSpec() gives it.
    QList<int> TextAdvances(const TFontSpec &Font, const QString &Text) const;
    // The same into Out, and the font's metric into Metric when given
    // (TextMetrics::FillCharAdvances).
    void TextAdvances(const TFontSpec &Font, const QString &Text, QList<int> &Out, TTextMetric *Metric = nullptr) const;
    TTextMetric GetTextMetric() const;
    // The canvas font on this device.
    TFontSpec FontSpec() const { return FFont->Spec(FPixelsPerInch); }

    // Pictures.
    void Draw(int X, int Y, TGraphic *Graphic);
    void StretchDraw(const TRect &Rect, TGraphic *Graphic);

    // Clip. No clip means the whole device.
    bool HasClip() const { return FClip.has_value(); }
    // Null selects no clip; the region is copied.
    void SelectClipRgn(const TRegion *Region);
    // Intersects the current clip with Rect (or the whole device).
    void IntersectClipRect(const TRect &Rect);
    void ExcludeClipRect(const TRect &Rect);
    // The current clip; false (and region unchanged) when there is none.
    bool GetClipRgn(TRegion &Region) const;
    // Bounding box of the clip, or of the device when there is none.
    TRect ClipRect() const;
    // Size of the drawing surface in pixels (empty when unknown).
    virtual TRect DeviceRect() const { return TRect{}; }

    // State stack: font, pen, brush, pen position, clip and text settings.
    // SaveState returns the new depth; RestoreState(-1) pops one level,
    // RestoreState(n) returns to the state saved as level n. False when
    // there is no such level.
    int SaveState();
    bool RestoreState(int Level = -1);

    // Exclusive use across threads (recursive).
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount.load(); }
    virtual void Refresh() {}
    // An identifier of the device, 0 when the canvas has none.
    virtual intptr_t Handle() const { return 0; }

protected:
    // Primitives. Pen, brush and clip are read from the canvas.
    virtual void DoPolyline(const QList<TPoint> &Points) = 0;
    virtual void DoPolygon(const QList<TPoint> &Points) = 0;
    virtual void DoRectangle(const TRect &Rect) = 0;
    virtual void DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight) = 0;
    virtual void DoEllipse(const TRect &Rect) = 0;
    virtual void DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End) = 0;
    virtual void DoFillRect(const TRect &Rect) = 0;
    virtual void DoFrameRect(const TRect &Rect) = 0;
    virtual void DoFocusRect(const TRect &Rect) = 0;
    virtual void DoFloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) = 0;
    virtual void DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect) = 0;
    virtual void DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color) = 0;
    virtual void DoTextOut(const TTextOutput &Output) = 0;
    virtual void DoStretchDraw(const TRect &Rect, TGraphic *Graphic) = 0;
    // The clip (FClip) changed.
    virtual void ClipChanged() {}

    const std::optional<TRegion> &Clip() const { return FClip; }
    // A device whose resolution changes after construction (a printer
    // switching context): the font keeps its point size at the new one.
    void SetPixelsPerInch(int Value);

private:
    struct State;
    void BrushChanged(TObject *);

    int FPixelsPerInch;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TCopyMode FCopyMode = cmSrcCopy;
    TPoint FPenPos;
    TextMetrics *FMetrics;
    int FCharExtra = 0;
    int FBreakExtra = 0;
    int FBreakCount = 0;
    unsigned FTextAlign = 0;
    TBkMode FBkMode = bkOpaque;
    TColor FBkColor = clWhite;
    std::optional<TRegion> FClip;
    std::vector<State> FStates;
    std::recursive_mutex FLock;
    std::atomic<int> FLockCount{0};
};
