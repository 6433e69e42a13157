#pragma once
// What the text and frame tool bars offer and show, without widgets: the
// font-size and frame-width lists, the font names of the font table, the
// conversion of a size entry into the size the formatting command applies,
// and the bars' state for the current selection (whether they are usable
// and the values their controls show).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/gui/Colors.h"

class TFont;
class TDQReportPageEditor;
class TDQView;

// The size box's entries: the 13 Chinese named sizes and the 19 point sizes
// ("5" to "72") when the library's default font is "宋体", else the point
// sizes only.
QStringList DQFontSizeList();
QStringList DQFontSizeList(const QString &DefaultFontName);
// The frame-width box's entries, in screen pixels.
QStringList DQFrameWidthList();

// A size box text as the formatting command takes it: a named size as its
// (negative) font height, a number as points. False for anything else.
bool DQFontSizeOfText(const QString &Text, int &Size);
// What the size box shows for a font: the name of a named size's height
// (while the list has names), else its points.
QString DQFontSizeText(const TFont &Font, const QString &DefaultFontName);
// A frame width in thousandths of a millimetre as screen pixels with two
// significant digits ("1", "1.9").
QString DQFrameWidthText(int32_t Width);

// The Windows font names the font table maps ("宋体", "SimSun", "Arial"...),
// each once, in the order of the table; nothing from text that is no table.
QStringList DQFontTableNames(const QByteArray &FontsConf);
// Each of those names with the family its rule maps it to (empty where the
// rule names none).
QList<QPair<QString, QString>> DQFontTableFamilies(const QByteArray &FontsConf);
// The font box's list: the font table's names and the installed families,
// each once (letter case ignored), sorted.
QStringList DQFontNameList(const QStringList &TableNames, const QStringList &Families);

// One font family as the font box lists it. FontType holds the font type
// bits (dqftRaster, dqftDevice, dqftTrueType); Charset the character set
// code (0 ANSI, 2 symbol, 134 GB2312, 255 OEM, 1 anything else).
constexpr int dqftRaster = 1;
constexpr int dqftDevice = 2;
constexpr int dqftTrueType = 4;
// Added to an item's type bits when its font is not a symbol font.
constexpr int dqftNotSymbol = 0x100;
struct TDQFontFace
{
    QString Name;
    int FontType = dqftTrueType;
    int Charset = 0;
    bool FixedPitch = false;
};
// Which fonts the box lists: the screen's, the report printer's, or both.
enum TDQFontDevice { dqfdScreen, dqfdPrinter, dqfdBoth };
enum TDQFontListOption {
    dqfoAnsiOnly,
    dqfoTrueTypeOnly,
    dqfoFixedPitchOnly,
    dqfoNoOEMFonts,
    dqfoOEMFontsOnly,
    dqfoScalableOnly,
    dqfoNoSymbolFonts
};
using TDQFontListOptions = TSet<TDQFontListOption>;
// Whether a font passes every option that is set.
bool DQFontPassesOptions(const TDQFontFace &Face, TDQFontListOptions Options);
// The font box's entries: the screen's fonts (device screen or both), then
// the printer's (printer or both), each name once (letter case ignored)
// when it passes the options, with dqftNotSymbol added to the type of a
// font that is not a symbol font; sorted by name.
QList<TDQFontFace> DQFontBoxFaces(const QList<TDQFontFace> &Screen, const QList<TDQFontFace> &Printer,
                                  TDQFontDevice Device, TDQFontListOptions Options);

struct TDQTextBarState
{
    // Exactly one text object or several objects selected, not on a dialog page.
    bool Enabled = false;
    // A text object among the selection gave the values below.
    bool HasValues = false;
    QString FontName, SizeText;
    bool Bold = false, Italic = false, Underline = false;
    TColor FontColor = 0;
    int HAlign = 0;  // 0 left, 1 centre, 2 right, 3 justified
    int VAlign = 0;  // 0 top, 1 centre, 2 bottom
};

struct TDQFrameBarState
{
    // Any selection but a single band, not on a dialog page.
    bool Enabled = false;
    // Whether the values below replace what the bar shows (one object that
    // is no band, or several); otherwise the bar stays as it was.
    bool Apply = false;
    bool Top = false, Left = false, Bottom = false, Right = false;
    TColor FillColor = 0, FrameColor = 0;
    QString WidthText;
};

TDQTextBarState DQTextBarState(TDQReportPageEditor &Editor);
TDQFrameBarState DQFrameBarState(TDQReportPageEditor &Editor);
// The text object the highlight button edits: the top selected object when
// it is a text object, else null.
TDQView *DQHighlightTarget(TDQReportPageEditor &Editor);
