#pragma once
// Layout of a text object's lines: wrapping and measuring at scale 1 on the
// shared measuring canvas, and the output of the wrapped lines on a device,
// where every line is stretched to the width it has on screen so that
// printed lines are as wide as previewed ones. The text object fills a
// TDQMemoLayout from its fields; tests fill one directly.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Types.h"
#include "report/model/HtmlMarkup.h"
#include "report/model/Styles.h"

class TDQDrawCanvas;

enum TDQRotationType { dqrtNone, dqrt90, dqrt180, dqrt270, dqrt360 };
enum TDQScaleFontType { dqstNone, dqstByWidth, dqstByHeight };
const TTypeInfo *TypeInfoDQRotationType();
const TTypeInfo *TypeInfoDQScaleFontType();

// The font turned by Angle degrees, with the character width Width when
// above 0 (the caller owns it).
std::unique_ptr<TFont> DQCreateAPIFont(TFont *Font, int Angle, int Width);
// The same font in a font of the calling thread, rewritten by the next
// call: for a caller that copies it at once (a canvas's SetFont, a Spec),
// without making and freeing a font per text.
TFont &DQScratchAPIFont(TFont *Font, int Angle, int Width);
// The measures of that font on a device of DeviceDpi pixels per inch
// (DQScratchAPIFont(...).Spec(DeviceDpi)), mostly without copying it.
TFontSpec DQAPIFontSpec(TFont *Font, int Angle, int Width, int DeviceDpi);
// Selects the turned canvas font into the canvas, as
// Canvas->SetFont(&DQScratchAPIFont(Canvas->Font(), Angle, Width)) does,
// changing only what differs.
void DQTurnCanvasFont(TCanvas *Canvas, int Angle, int Width);

// Marks a wrapped line that is drawn stretched to the full inner width; a
// last line made of it alone says the lines are wrapped already.
inline constexpr QChar DQJustifyMark = QChar(1);

// Spreads Difference over the advances: an equal share to each, then the
// remainder one pixel at a time to every (count div |remainder|)-th, from
// the first.
void DQSpreadAdvances(QList<int> &Advances, int Difference);

// One output call: with a target width above 0 that differs from the
// string's extent and more than one character, the characters are spread
// so the string is exactly Target wide (drawn without character spacing,
// the spacing is restored after). Returns the width taken.
int DQDrawStretchedText(TCanvas *Canvas, int X, int Y, unsigned Options, const TRect &Clip, const QString &Text,
                        int Target);
// The same with the characters placed where the line measured at scale 1
// puts them, scaled by Factor (Model: its advances, one a UTF-16 unit,
// character spacing included), so that a line looks the same at every
// scale; a Target other than the scaled width is spread as above. Origin:
// where the string starts in its line at scale 1 (a piece of a line with
// tags), X being that place scaled; the characters are placed as the
// whole line is.
int DQDrawScaledText(TCanvas *Canvas, int X, int Y, unsigned Options, const TRect &Clip, const QString &Text,
                     std::span<const int> Model, double Factor, int Target, qint64 Origin = 0);

class TDQMemoLayout
{
public:
    // Text and options.
    QStringList Lines;             // working lines in, wrapped lines out of Wrap
    TFont *Font = nullptr;         // the object's font (Wrap may shrink it)
    TDQRotationType Rotation = dqrtNone;
    TDQScaleFontType ScaleFontType = dqstNone;
    TDQHAlign HAlign = dqhLeft;
    TDQVAlign VAlign = dqvTop;
    int LineSpacing = 2;           // screen pixels at scale 1
    int CharacterSpacing = 0;      // screen pixels at scale 1
    int FontScaleWidth = 0;        // character width on the device (scaled)
    bool WordWrap = false;
    bool WordBreak = false;
    bool CharWrap = false;
    bool AllowHtmlTag = false;
    bool AutoAddBlank = true;
    bool RtlReading = false;
    int DisplayBeginLine = -1;
    int DisplayEndLine = -1;
    TDQDocMode DocMode = dqdmNone;
    int DesignZoom = 100;          // designer zoom in percent

    // Geometry at scale 1, for wrapping: the object's size in screen
    // pixels, its gaps and the space its frame lines take.
    int Width = 0;
    int Height = 0;
    int WrapGapX = 2;
    int WrapGapY = 2;
    int HFrameWidth = 0;
    int VFrameWidth = 0;
    bool NeedWrapped = true;       // false: the lines are wrapped already

    // Geometry on the target device, for output.
    TRect RealRect;
    int GapX = 2;
    int GapY = 2;
    double FactorX = 1.0;
    double FactorY = 1.0;
    TColor UnderlineColor = clBlack;

    // Measuring pass for a prepared page: stop at the first line that does
    // not fit. PartMode records the tags passed into OpenTags.
    bool PlaceOnEndPage = false;
    bool PartMode = false;
    QStringList *OpenTags = nullptr;
    // Called for every unrotated line output (x, y, text) when set.
    std::function<void(int, int, const QString &)> ExportLine;

    TDQDrawCanvas *Measure = nullptr; // null: the process-wide one

    // Results.
    int VHeight = 0;               // block height (scale 1 after Wrap, device after Show)
    int LineHeight = 0;            // line step of the last wrapping pass
    int CurStrNo = 0;              // lines output by the last Show
    bool FontShrunk = false;       // Wrap changed the font size

    // Whether the font is shrunk by height: only while printing or previewing.
    bool ScaleByHeightActive() const { return DocMode == dqdmPrinting || DocMode == dqdmPreviewing; }

    // Wraps Lines (repeating with a smaller font for dqstByHeight until the
    // block fits or the size is 4 or less).
    void Wrap(bool MarkJustify);
    // One wrapping pass.
    void WrapOnce(bool MarkJustify);
    // The canvas font of a device output (AssignFont).
    void AssignFont(TCanvas *Canvas) const;
    // Outputs Lines on the canvas.
    void Show(TCanvas *Canvas);
    // Ruled lines under the text lines.
    void ShowUnderLines(TCanvas *Canvas) const;
    // Screen-consistent width of one line on the device (0 for dqrt180);
    // Advances, when given, gets the line's advances at scale 1.
    int DesiredWidth(const QString &Line, QList<int> *Advances = nullptr);
    // Width in screen pixels an object needs for these lines: the widest
    // line, gaps and frames (AutoWidth).
    int AutoWidth(const QStringList &TemplateLines);

    // Wrapping would leave the lines as they are and the font unchanged.
    bool WrapKeepsLines() const;
    // The results of a wrapping pass that keeps the lines (WrapKeepsLines),
    // without the marker line such a pass adds to unrotated text.
    void KeepLines();

private:
    // The measuring font of DesiredWidth, kept for one output pass.
    std::optional<TFontSpec> FLineFont;
    TextMetrics *FLineMetrics = nullptr;
    bool FInShow = false;

    struct TagState;
    TDQDrawCanvas *MeasureCanvas() const;
    int PixelHeight() const;
    // The font's pixel height at this scale (truncated; rounded at 1).
    int ScaledPixelHeight(double Factor) const;
    void AssignFontAt(TCanvas *Canvas, double Factor) const;
    // The scale along a line: down the page for turned lines.
    double AlongFactor() const;
    int Scaled(int Value) const;
    int ScaledY(int Value) const;
    // The scale the font takes (see AssignFont).
    double FontFactor() const;
    // The width of a line with tags on the device; Widths gets its text
    // pieces' widths, Advances their characters' advances at scale 1, one
    // piece after the other.
    int LineWidthTagged(TCanvas *Measure, const QString &Line, TFont *Carry, TDQHtmlFontStack *Stack,
                        QList<int> *Widths, int *Height, QList<int> *Advances = nullptr);
    void ShowUnrotated(TCanvas *Canvas, int Y, int First, int Last);
    void ShowRotated(TCanvas *Canvas, int Pos, int First, int Last);
    void ShowVertical(TCanvas *Canvas, int Pos, int First, int Last);
    int StackedLength(TCanvas *Canvas, const QString &Line) const;
    int ColumnWidth(TCanvas *Canvas, const QString &Line) const;
};
