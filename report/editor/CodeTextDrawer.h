#pragma once
// Text on the editor's fixed cell grid. A process-wide manager shares the
// fonts of one base font between all editors (TheFontsInfoManager); a font
// stock hands out the 16 bold/italic/underline/strike-out variants of its
// base font and measures the cell (TheFontStock); the drawer selects fonts
// and colours into a painter and writes text with an explicit advance per
// character, so that a wide glyph takes a whole number of cells
// (TheTextDrawer).
#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"

class QPainter;

DQ_DECLARE_EXCEPTION(EheFontStockException, Exception)
DQ_DECLARE_EXCEPTION(EheTextDrawerException, Exception)

// Style numbers 0..15: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
int CodeFontStyleNumber(TFontStyles Style);

struct TheFontData
{
    std::optional<QFont> Handle; // created while some stock holds a lock
    QRawFont Raw;                // the same font for positioned glyph runs
    int CharAdv = 0;             // cell width measured for this variant
    int CharHeight = 0;
};

struct TheSharedFontsInfo
{
    int RefCount = 0;
    int LockCount = 0;
    QFont BaseFont;
    // The base font with italic, underline and strike-out cleared (weight
    // stays): two fonts with the same key share one record.
    QString BaseLF;
    bool IsTrueType = false;
    std::array<TheFontData, 16> FontsData;
};

class TheFontsInfoManager
{
public:
    TheSharedFontsInfo *GetFontsInfo(const QFont &BaseFont);
    void ReleaseFontsInfo(TheSharedFontsInfo *Info);
    void LockFontsInfo(TheSharedFontsInfo *Info);
    void UnLockFontsInfo(TheSharedFontsInfo *Info);
    int Count() const { return static_cast<int>(FList.size()); }
    static QString FontKey(const QFont &Font);

private:
    std::vector<std::unique_ptr<TheSharedFontsInfo>> FList;
};

// The one manager of the process, created on first use.
TheFontsInfoManager &GetFontsInfoManager();

class TheFontStock
{
public:
    explicit TheFontStock(const QFont *InitialFont);
    virtual ~TheFontStock();
    TheFontStock(const TheFontStock &) = delete;
    TheFontStock &operator=(const TheFontStock &) = delete;

    virtual void SetBaseFont(const QFont *Value);
    virtual void SetStyle(int Style);
    void SetStyle(TFontStyles Style) { SetStyle(CodeFontStyleNumber(Style)); }
    virtual int GetCharAdvance() const { return FCurrent ? FCurrent->CharAdv : 0; }
    virtual int GetCharHeight() const { return FCurrent ? FCurrent->CharHeight : 0; }
    virtual TheFontData *GetFontData(int Style);
    virtual void ReleaseFontHandles();
    const QFont &BaseFont() const { return FInfo->BaseFont; }
    bool IsTrueType() const { return FInfo->IsTrueType; }
    const QFont &FontHandle() const;
    const QRawFont &RawFont() const;
    TheSharedFontsInfo *FontsInfo() const { return FInfo; }
    bool Locked() const { return FUsingFontHandles; }

protected:
    virtual QFont InternalCreateFont(int Style) const;
    // Cell width of a font variant and its height.
    virtual int CalcFontAdvance(const QFont &Font, int &Height) const;

private:
    void ReleaseInfo();

    TheSharedFontsInfo *FInfo = nullptr;
    bool FUsingFontHandles = false;
    TheFontData *FCurrent = nullptr;
    QFont FBaseLF;
};

enum TheTextOutOption : uint8_t { tooOpaque = 1, tooClipped = 2 };
using TheTextOutOptions = uint8_t;

class TheTextDrawer
{
public:
    TheTextDrawer(TFontStyles CalcExtentBaseStyle, const QFont *BaseFont);
    virtual ~TheTextDrawer();
    TheTextDrawer(const TheTextDrawer &) = delete;
    TheTextDrawer &operator=(const TheTextDrawer &) = delete;

    int GetCharWidth() const { return FBaseCharWidth + FCharExtra; }
    int GetCharHeight() const { return FBaseCharHeight; }
    void BeginDrawing(QPainter *DC);
    void EndDrawing();
    int DrawingDepth() const { return FDrawingCount; }
    void TextOut(int X, int Y, const QString &Text);
    // Writes Text from (X, Y) (the top of the cell row), each character
    // advancing a whole number of cells; Rect bounds the fill and the clip.
    void ExtTextOut(int X, int Y, TheTextOutOptions Options, QRect Rect, const QString &Text);
    void SetBaseFont(const QFont *Value);
    void SetBaseStyle(TFontStyles Value);
    void SetStyle(TFontStyles Value);
    void SetForeColor(TColor Value);
    void SetBackColor(TColor Value);
    void SetCharExtra(int Value);
    void ReleaseTemporaryResources() { FFontStock->ReleaseFontHandles(); }
    TColor ForeColor() const { return FColor; }
    TColor BackColor() const { return FBkColor; }
    const QFont &BaseFont() const { return FFontStock->BaseFont(); }
    TheFontStock *FontStock() const { return FFontStock.get(); }

    // Measured with the base font and no style.
    QSize TextExtent(const QString &Text) const;
    int TextWidth(const QString &Text) const;
    // Cells one character takes at the base font: its width rounded up to
    // whole cells (0 for a character that draws nothing).
    int CharCells(QChar C) const;
    // Width rounded up to whole cells of CellWidth pixels.
    static int CellAdvance(int Width, int CellWidth);
    // The advances of the last ExtTextOut and its right edge after growing
    // for an overhanging last glyph.
    const std::vector<int> &LastAdvances() const { return FETODist; }
    int LastRectRight() const { return FLastRectRight; }

private:
    void ApplyStyleToPainter();

    QPainter *FDC = nullptr;
    int FDrawingCount = 0;
    std::unique_ptr<TheFontStock> FFontStock;
    QFont FMeasureFont;
    TFontStyles FCalcExtentBaseStyle;
    int FBaseCharWidth = 0, FBaseCharHeight = 0;
    TFontStyles FCurStyle;
    std::vector<int> FETODist;
    int FLastRectRight = 0;
    TColor FColor = clWindowText, FBkColor = clWindow;
    int FCharExtra = 0;
};
