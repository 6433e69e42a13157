#pragma once
// Tool-button pictures: one glyph picture gives the five state images of a
// button (up, disabled, down, held down, hot). The images are built on first
// use and kept in image lists shared by every glyph of the same size; the
// glyph also lays out and draws the caption and the drop-down arrow.
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "platform/gui/Colors.h"

class QPainter;

enum TDQButtonState97 { dqbsUp, dqbsDisabled, dqbsDown, dqbsExclusive, dqbsMouseIn };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// Scoped: the canvas's text-align flags have a taCenter of their own.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A plain list of equally sized pictures (the `Images` of tool buttons).
// Pictures keep their alpha; change handlers run after every change.
class TDQImageList : public QObject
{
public:
    TDQImageList(int width, int height, QObject *parent = nullptr);
    // Users drop the pictures they built from the list.
    ~TDQImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // Appends the picture, cut or padded to the list's size; its index.
    int Add(const QImage &image);
    // Appends the picture with every pixel of `maskColor` transparent.
    int AddMasked(const QImage &image, TColor maskColor);
    QImage Image(int index) const;
    void Clear();

    int AddChangeHandler(std::function<void()> handler);
    void RemoveChangeHandler(int id);

private:
    void Changed();

    int FWidth;
    int FHeight;
    QList<QImage> FImages;
    QList<std::pair<int, std::function<void()>>> FHandlers;
    int FNextHandler = 1;
};

// The shared image list of the glyph cache: slots of released images are
// reused rather than removed.
class TGlyphList
{
public:
    TGlyphList(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Number of occupied slots.
    int Count() const { return FCount; }
    // Number of slots, occupied or not.
    int Capacity() const { return int(FImages.size()); }
    bool IsUsed(int index) const { return index >= 0 && index < FUsed.size() && FUsed[index]; }

    int AllocateIndex();
    // `mask`: white pixels are transparent (any image format; null = none).
    int Add(const QImage &image, const QImage &mask);
    // Pixels of `maskColor` become transparent. An image smaller than the
    // list's size raises EInvalidOperation ("nvalidImageSize").
    int AddMasked(const QImage &image, TColor maskColor);
    void Delete(int index);
    // The picture of a slot (ARGB, transparent where masked).
    QImage Image(int index) const;

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
    QList<bool> FUsed;
    int FCount = 0;
};

// Process-wide registry of the shared lists, one per image size.
class TGlyphCache
{
public:
    ~TGlyphCache();
    TGlyphList *GetList(int width, int height);
    // Frees the list when no slot of it is occupied.
    void ReturnList(TGlyphList *list);
    bool Empty() const { return FLists.empty(); }
    int ListCount() const { return int(FLists.size()); }

private:
    std::vector<std::unique_ptr<TGlyphList>> FLists;
};

// The cache while any glyph exists (or a list is still in use); else null.
TGlyphCache *DQGlyphCache();

// Where CalcButtonLayout puts things, in the button's coordinates.
struct TDQButtonLayout
{
    QPoint GlyphPos;
    QPoint ArrowPos;
    QRect TextBounds;
    // The margin and spacing the layout ended up with.
    int Margin = 0;
    int Spacing = 0;
};

class TButtonGlyph
{
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph &) = delete;
    TButtonGlyph &operator=(const TButtonGlyph &) = delete;

    // The strip of 1 to 5 images (up, disabled, down, held down, hot).
    const QImage &Glyph() const { return FOriginal; }
    void SetGlyph(const QImage &value);
    // Same layout as the glyph; white = transparent.
    const QImage &GlyphMask() const { return FOriginalMask; }
    void SetGlyphMask(const QImage &value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    TDQImageList *ImageList() const { return FImageList; }
    void SetImageList(TDQImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool OldDisabledStyle() const { return FOldDisabledStyle; }
    void SetOldDisabledStyle(bool value);
    // Kept for the callers that set it; our pictures hold no device handle.
    bool CallDormant() const { return FCallDormant; }
    void SetCallDormant(bool value) { FCallDormant = value; }
    TColor TransparentColor() const { return FTransparentColor; }

    std::function<void()> OnChange;

    // Drops every built image (they are made again when needed).
    void Invalidate();
    // The image count from the glyph's shape: width a multiple of the height
    // and at most five squares, else 1.
    void UpdateNumGlyphs();

    // Builds the state's image when needed; -1 when there is nothing to
    // draw. `selector` tells which shared list holds it (false: disabled).
    int CreateButtonGlyph(TDQButtonState97 state, bool *selector = nullptr);
    // The built image of a state (null when there is none).
    QImage StateImage(TDQButtonState97 state);
    // The shared list holding the images of one selector (may be null).
    TGlyphList *GlyphList(bool selector) const { return FGlyphList[selector ? 1 : 0]; }

    void DrawButtonGlyph(QPainter &painter, QPoint pos, TDQButtonState97 state);
    void DrawButtonText(QPainter &painter, const QString &caption, const QRect &bounds, bool wordWrap,
                        TAlignment alignment, TDQButtonState97 state);
    void DrawButtonDropArrow(QPainter &painter, int x, int y, int width, TDQButtonState97 state);

    TDQButtonLayout CalcButtonLayout(const QRect &client, QPoint offset, bool drawGlyph, bool drawCaption,
                                     const QString &caption, const QFont &font, bool wordWrap, TButtonLayout layout,
                                     int margin, int spacing, bool dropArrow, int arrowWidth) const;
    // Lays out, then draws glyph, caption and inner arrow; the text bounds.
    QRect Draw(QPainter &painter, const QRect &client, QPoint offset, bool drawGlyph, bool drawCaption,
               const QString &caption, bool wordWrap, TAlignment alignment, TButtonLayout layout, int margin,
               int spacing, bool dropArrow, int arrowWidth, TDQButtonState97 state);

private:
    void GlyphChanged(bool fromGlyph);
    QSize ImageSize() const;

    QImage FOriginal;
    QImage FOriginalMask;
    bool FCallDormant = true;
    TGlyphList *FGlyphList[2] = {nullptr, nullptr};
    int FImageIndex = -1;
    QPointer<TDQImageList> FImageList;
    int FImageChangeId = 0;
    int FIndexs[2][5];
    TColor FTransparentColor = clNone;
    int FNumGlyphs = 1;
    bool FOldDisabledStyle = false;
};

// The colour between two colours: each RGB channel is
// (1 - weight) x channel1 + weight x channel2, rounded half to even.
TColor BlendColors(TColor color1, TColor color2, double weight);
