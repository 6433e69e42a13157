/*
 * Turns one source picture, a strip of its own or an entry of an image list, into ready-made
 * pictures per button state and paints them with caption and arrow. Draw asks CalcButtonLayout for
 * positions, then paints; the glyph goes through StateImage to CreateButtonGlyph, which builds a
 * picture on first request and remembers its slot in FIndexs. The pixels live in lists that glyphs
 * of equal size share through one file-level cache. Changing the source calls Invalidate, which
 * hands the slots back so that the next draw rebuilds them. The cache appears with the first glyph
 * and goes when a dying glyph leaves it without lists.
 */
#include "platform/widgets/ButtonGlyph.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"

namespace {

// Null before the first glyph is constructed and again once a glyph's destructor finds no lists
// left, so code that can run then tests the pointer first.
std::unique_ptr<TGlyphCache> glyphCache;

TGlyphCache &Cache()
{
    if (!glyphCache)
        glyphCache = std::make_unique<TGlyphCache>();
    return *glyphCache;
}

// Forces full alpha so that the value can be written straight into an ARGB image as an opaque
// pixel.
QRgb Rgb(TColor c) { return ColorToQColor(c).rgb() | 0xFF000000u; }
TColor PixelColor(const QImage &image, int x, int y) { return QColorToColor(QColor::fromRgb(image.pixel(x, y))); }
// Alpha is ignored, so a transparent pixel stored as 0 equals black. Where that matters, callers
// test qAlpha as well.
bool SameRgb(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// A picture of exactly w x h (cut or padded with transparency), ARGB.
QImage Fit(const QImage &image, int w, int h)
{
    QImage out(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the copy below covers just the overlap with the
    // source. A null source therefore gives a fully transparent picture.
    out.fill(Qt::transparent);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(h, src.height()); ++y)
        for (int x = 0; x < std::min(w, src.width()); ++x)
            out.setPixel(x, y, src.pixel(x, y));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

TDQImageList::TDQImageList(int width, int height, QObject *parent)
    : QObject(parent), FWidth(std::max(1, width)), FHeight(std::max(1, height))
{
}

// Runs the handlers while the members still exist, so a glyph showing this list gives up its built
// pictures before the list is gone.
TDQImageList::~TDQImageList() { Changed(); }

int TDQImageList::Add(const QImage &image)
{
    FImages.append(Fit(image, FWidth, FHeight));
    Changed();
    return Count() - 1;
}

int TDQImageList::AddMasked(const QImage &image, TColor maskColor)
{
    QImage fitted = Fit(image, FWidth, FHeight);
    const QRgb key = Rgb(maskColor);
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if (qAlpha(fitted.pixel(x, y)) && SameRgb(fitted.pixel(x, y), key))
                fitted.setPixel(x, y, 0);
    FImages.append(fitted);
    Changed();
    return Count() - 1;
}

// An index out of range gives a null image rather than an error.
QImage TDQImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? FImages[index] : QImage();
}

void TDQImageList::Clear()
{
    FImages.clear();
    Changed();
}

// Ids start at 1 and are not reused, which lets TButtonGlyph keep 0 for "no handler registered".
int TDQImageList::AddChangeHandler(std::function<void()> handler)
{
    FHandlers.append({FNextHandler, std::move(handler)});
    return FNextHandler++;
}

void TDQImageList::RemoveChangeHandler(int id)
{
    FHandlers.removeIf([id](const auto &h) { return h.first == id; });
}

void TDQImageList::Changed()
{
    // Because the loop walks a copy, a handler removed by an earlier one is still called in this
    // pass, and one added meanwhile waits for the next change.
    const auto handlers = FHandlers; // a handler may unregister itself
    for (const auto &h : handlers)
        h.second();
}

// ---------------------------------------------------------------------------

TGlyphList::TGlyphList(int width, int height) : FWidth(width), FHeight(height) {}

// Takes the lowest free slot, or appends one when none is free: with slots used, free, used it
// returns 1, with three used it returns 3. FCount is left to Add and AddMasked, which raise it
// after storing the picture.
int TGlyphList::AllocateIndex()
{
    int index = int(FUsed.indexOf(false));
    if (index < 0) {
        index = int(FUsed.size());
        FUsed.append(false);
    }
    // Keeps FImages as long as FUsed, so the index returned can be assigned to directly.
    while (FImages.size() <= index) {
        QImage empty(FWidth, FHeight, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        FImages.append(empty);
    }
    FUsed[index] = true;
    return index;
}

// Unlike AddMasked, accepts a picture smaller than the list and pads it. Pixels beyond the mask's
// edges keep the alpha they had.
int TGlyphList::Add(const QImage &image, const QImage &mask)
{
    QImage fitted = Fit(image, FWidth, FHeight);
    if (!mask.isNull()) {
        // Conversion to RGB32 makes a 1-bit or palette mask comparable by colour with white.
        const QImage m = mask.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < std::min(FHeight, m.height()); ++y)
            for (int x = 0; x < std::min(FWidth, m.width()); ++x)
                if (SameRgb(m.pixel(x, y), 0xFFFFFF))
                    fitted.setPixel(x, y, 0);
    }
    const int index = AllocateIndex();
    FImages[index] = fitted;
    ++FCount;
    return index;
}

// The size test comes before a slot is taken, so the exception leaves the list unchanged. A larger
// picture is cut. The colour test ignores alpha.
int TGlyphList::AddMasked(const QImage &image, TColor maskColor)
{
    if (image.width() < FWidth || image.height() < FHeight)
        throw EInvalidOperation(QStringLiteral("nvalidImageSize"));
    QImage fitted = Fit(image, FWidth, FHeight);
    const QRgb key = Rgb(maskColor);
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if (SameRgb(fitted.pixel(x, y), key))
                fitted.setPixel(x, y, 0);
    const int index = AllocateIndex();
    FImages[index] = fitted;
    ++FCount;
    return index;
}

// Ignoring a free or invalid index keeps FCount from being lowered twice for one slot. The arrays
// do not shrink, since other glyphs hold indexes into the same list.
void TGlyphList::Delete(int index)
{
    if (!IsUsed(index))
        return;
    FUsed[index] = false;
    --FCount;
}

// Checks the range but not whether the slot is in use: a released slot still returns its old
// picture until it is filled again.
QImage TGlyphList::Image(int index) const
{
    return index >= 0 && index < FImages.size() ? FImages[index] : QImage();
}

// ---------------------------------------------------------------------------

TGlyphCache::~TGlyphCache() = default;

// Sizes must match exactly. The lists are held by unique_ptr, so the raw pointers that glyphs keep
// stay valid when the vector grows.
TGlyphList *TGlyphCache::GetList(int width, int height)
{
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height)
            return it->get();
    FLists.push_back(std::make_unique<TGlyphList>(width, height));
    return FLists.back().get();
}

// A list with occupied slots stays, because other glyphs of that size still point to it. Callers
// must release their own slots first.
void TGlyphCache::ReturnList(TGlyphList *list)
{
    if (!list || list->Count() != 0)
        return;
    std::erase_if(FLists, [list](const auto &l) { return l.get() == list; });
}

// Does not create the cache, in contrast to Cache().
TGlyphCache *DQGlyphCache() { return glyphCache.get(); }

// ---------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph()
{
    // -1 means "not built yet". The array has no initializer in the class, so it must be filled
    // before the first lookup.
    for (auto &row : FIndexs)
        std::fill(std::begin(row), std::end(row), -1);
    Cache();
}

TButtonGlyph::~TButtonGlyph()
{
    // The order matters: first unregister the handler, which captures this and would otherwise be
    // called on a dead object, then release the slots, then see whether the cache has become
    // empty.
    SetImageList(nullptr);
    Invalidate();
    if (glyphCache && glyphCache->Empty())
        glyphCache.reset();
}

// Frees the slots before ReturnList, which drops a list only at a count of zero. Clearing the
// pointer afterwards makes the next build ask for a list again, possibly of another size. OnChange
// is not called here.
void TButtonGlyph::Invalidate()
{
    for (int sel = 0; sel < 2; ++sel) {
        for (int &index : FIndexs[sel]) {
            if (index != -1 && FGlyphList[sel])
                FGlyphList[sel]->Delete(index);
            index = -1;
        }
        if (glyphCache)
            glyphCache->ReturnList(FGlyphList[sel]);
        FGlyphList[sel] = nullptr;
    }
}

// A new glyph takes its transparent colour from the bottom-left pixel, (0, 15) in a 64 x 16 strip.
// Mask and count changes pass false and keep the colour.
void TButtonGlyph::GlyphChanged(bool fromGlyph)
{
    if (fromGlyph && FOriginal.width() > 0 && FOriginal.height() > 0)
        FTransparentColor = PixelColor(FOriginal, 0, FOriginal.height() - 1);
    Invalidate();
    if (OnChange)
        OnChange();
}

// 64 x 16 gives 4; 96 x 16 would be 6 and so gives 1, as does 16 x 32, where the width is no
// multiple of the height. Testing for zero first avoids dividing by an empty height.
void TButtonGlyph::UpdateNumGlyphs()
{
    const int w = FOriginal.width(), h = FOriginal.height();
    if (w > 0 && h > 0 && w % h == 0 && w / h <= 5)
        FNumGlyphs = w / h;
    else
        FNumGlyphs = 1;
}

void TButtonGlyph::SetGlyph(const QImage &value)
{
    Invalidate();
    FOriginal = value;
    UpdateNumGlyphs();
    GlyphChanged(true);
}

void TButtonGlyph::SetGlyphMask(const QImage &value)
{
    Invalidate();
    FOriginalMask = value;
    GlyphChanged(false);
}

// A count outside 1 to 5 becomes 1, and so does any count while an image list is set, since a list
// entry is one picture and not a strip.
void TButtonGlyph::SetNumGlyphs(int value)
{
    Invalidate();
    FNumGlyphs = (FImageList || value <= 0 || value > 5) ? 1 : value;
    GlyphChanged(false);
}

// The old list must lose its handler before the pointer is replaced. Going back to the strip
// derives the count from its shape again, which replaces a count given through SetNumGlyphs.
// OnChange is not called.
void TButtonGlyph::SetImageList(TDQImageList *value)
{
    if (FImageList == value)
        return;
    if (FImageList && FImageChangeId)
        FImageList->RemoveChangeHandler(FImageChangeId);
    FImageChangeId = 0;
    FImageList = value;
    if (value)
        FImageChangeId = value->AddChangeHandler([this] { Invalidate(); });
    Invalidate();
    if (value)
        FNumGlyphs = 1;
    else
        UpdateNumGlyphs();
}

// The index is stored even without a list, but then the built pictures do not depend on it and
// stay.
void TButtonGlyph::SetImageIndex(int value)
{
    if (FImageIndex == value)
        return;
    FImageIndex = value;
    if (FImageList)
        Invalidate();
}

void TButtonGlyph::SetOldDisabledStyle(bool value)
{
    if (FOldDisabledStyle == value)
        return;
    FOldDisabledStyle = value;
    Invalidate();
}

// Size of one state's picture. The division rounds down, so a 50 pixel wide strip of 3 gives 16
// and leaves two columns unused.
QSize TButtonGlyph::ImageSize() const
{
    if (FImageList)
        return {FImageList->Width(), FImageList->Height()};
    if (FOriginal.isNull())
        return {0, 0};
    return {FOriginal.width() / std::max(1, FNumGlyphs), FOriginal.height()};
}

int TButtonGlyph::CreateButtonGlyph(TDQButtonState97 state, bool *selectorOut)
{
    // A state without a picture of its own shares the up slot: with 2 pictures dqbsDown (2)
    // becomes dqbsUp. Disabled keeps its slot, because its picture can be made from the up one.
    TDQButtonState97 slot = state;
    if (state != dqbsDisabled && int(state) >= FNumGlyphs)
        slot = dqbsUp;
    // Row 0 holds the disabled picture and row 1 the other states, so the row with the hit also
    // gives the selector.
    for (int sel : {1, 0}) {
        if (FIndexs[sel][slot] != -1) {
            if (selectorOut)
                *selectorOut = sel == 1;
            return FIndexs[sel][slot];
        }
    }
    // These exits come before a shared list is fetched, so a glyph with nothing to show occupies
    // no slot. They leave selectorOut untouched.
    TDQImageList *list = FImageList;
    if (list) {
        if (FImageIndex < 0 || FImageIndex >= list->Count())
            return -1;
    } else if (FOriginal.width() == 0 || FOriginal.height() == 0) {
        return -1;
    }
    const QSize size = ImageSize();
    const int w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return -1;
    const bool hasMask = !list && FOriginalMask.width() > 0 && FOriginalMask.height() > 0;
    const bool selector = slot != dqbsDisabled;
    const int sel = selector ? 1 : 0;
    // Disabled pictures need one more pixel each way for the shifted highlight: a 16 x 16 glyph
    // uses the 17 x 17 list.
    if (!FGlyphList[sel])
        FGlyphList[sel] = Cache().GetList(selector ? w : w + 1, selector ? h : h + 1);
    TGlyphList *target = FGlyphList[sel];

    // The source picture of this state, ARGB; transparent pixels have alpha 0.
    const int number = int(state) < FNumGlyphs ? int(state) : 0;
    QImage source;
    QImage transparentMap; // white where transparent (bitmap with mask)
    TColor keyColor = FTransparentColor;
    if (list) {
        source = list->Image(FImageIndex).convertToFormat(QImage::Format_ARGB32);
    } else {
        // With 16 pixel wide pictures, state 2 is cut out at x = 32. A state beyond the strip uses
        // picture 0, so the silhouette of a single-picture glyph comes from its up picture.
        source = FOriginal.copy(number * w, 0, w, h).convertToFormat(QImage::Format_ARGB32);
        if (hasMask)
            transparentMap = FOriginalMask.copy(number * w, 0, w, h).convertToFormat(QImage::Format_RGB32);
    }
    // One source of transparency applies: alpha for a list entry, else the mask if there is one,
    // else the key colour. useKey matters in the last case alone; without it, each pixel there
    // counts as opaque.
    auto isTransparent = [&](int x, int y, bool useKey) {
        if (list)
            return qAlpha(source.pixel(x, y)) == 0;
        if (hasMask)
            return x < transparentMap.width() && y < transparentMap.height() &&
                   SameRgb(transparentMap.pixel(x, y), 0xFFFFFF);
        return useKey && SameRgb(source.pixel(x, y), Rgb(keyColor));
    };

    int index = -1;
    // These colours are baked into the disabled pictures and stay until the next Invalidate.
    const QRgb face = Rgb(clBtnFace), hi = Rgb(clBtnHighlight), shadow = Rgb(clBtnShadow);
    if (slot == dqbsDisabled && FNumGlyphs < 2) {
        // Embossed silhouette: the ink in the highlight colour one pixel down
        // and right, then in the shadow colour on top.
        QList<bool> ink(w * h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = source.pixel(x, y);
                bool isInk;
                // The old style takes pure black alone as ink. The other takes whatever is not
                // transparent, white or 0xC0C0C0, so coloured glyphs keep their shape too.
                if (FOldDisabledStyle)
                    isInk = !isTransparent(x, y, false) && qAlpha(p) && SameRgb(p, 0x000000);
                else
                    isInk = !isTransparent(x, y, true) && !SameRgb(p, 0xFFFFFF) && !SameRgb(p, 0xC0C0C0);
                ink[y * w + x] = isInk;
            }
        QImage image(w + 1, h + 1, QImage::Format_ARGB32);
        // The face colour is a placeholder for the background; AddMasked below turns it
        // transparent.
        image.fill(face);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink[y * w + x])
                    image.setPixel(x + 1, y + 1, hi);
        // Needs its own pass after the highlight. Ink at (3, 3) puts highlight on (4, 4); if (4,
        // 4) is ink as well, the shadow must replace it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink[y * w + x])
                    image.setPixel(x, y, shadow);
        index = target->AddMasked(image, clBtnFace);
    } else if (slot == dqbsDisabled) {
        // The strip's own disabled picture in the desktop's 3-D colours.
        QImage image(w + 1, h + 1, QImage::Format_ARGB32);
        image.fill(face);
        QImage mask(w + 1, h + 1, QImage::Format_RGB32);
        // Starting white leaves the extra row and column transparent, since the loop covers just w
        // x h.
        mask.fill(0xFFFFFFFF);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha is made opaque here because the mask alone decides transparency for this
                // picture.
                QRgb p = source.pixel(x, y) | 0xFF000000u;
                mask.setPixel(x, y, isTransparent(x, y, true) ? 0xFFFFFFFF : 0xFF000000);
                if (SameRgb(p, 0xFFFFFF))
                    p = hi;
                else if (SameRgb(p, 0x808080))
                    p = shadow;
                image.setPixel(x, y, p);
            }
        index = target->Add(image, mask);
    } else if (list) {
        // List entries bring their own alpha, so no mask is passed.
        index = target->Add(source, QImage());
    } else if (hasMask) {
        index = target->Add(source, transparentMap);
    } else {
        // Uses the bottom-left pixel of this state's own picture, so the pictures of a strip may
        // differ in background. The disabled branches compare with FTransparentColor from the
        // first picture instead.
        index = target->AddMasked(source, PixelColor(source, 0, h - 1));
    }
    // Stored under slot, not state, so that states falling back to the up picture find it on their
    // next call.
    FIndexs[sel][slot] = index;
    if (selectorOut)
        *selectorOut = selector;
    return index;
}

// The returned QImage shares its pixels by reference count, so it remains usable after Invalidate
// releases the slot.
QImage TButtonGlyph::StateImage(TDQButtonState97 state)
{
    bool selector = true;
    const int index = CreateButtonGlyph(state, &selector);
    if (index < 0)
        return {};
    return FGlyphList[selector ? 1 : 0]->Image(index);
}

void TButtonGlyph::DrawButtonGlyph(QPainter &painter, QPoint pos, TDQButtonState97 state)
{
    const QImage image = StateImage(state);
    if (!image.isNull())
        painter.drawImage(pos, image);
}

void TButtonGlyph::DrawButtonText(QPainter &painter, const QString &caption, const QRect &bounds, bool wordWrap,
                                  TAlignment alignment, TDQButtonState97 state)
{
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    flags |= alignment == TAlignment::taLeftJustify ? Qt::AlignLeft : alignment == TAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    painter.save();
    // The highlight copy, one pixel down and right, goes first so that the shadow text covers it.
    // Other states use the painter's current pen.
    if (state == dqbsDisabled) {
        painter.setPen(ColorToQColor(clBtnHighlight));
        painter.drawText(bounds.translated(1, 1), flags, caption);
        painter.setPen(ColorToQColor(clBtnShadow));
    }
    painter.drawText(bounds, flags, caption);
    painter.restore();
}

namespace {
void Triangle(QPainter &painter, const QColor &color, QPoint a, QPoint b, QPoint c)
{
    // Pixel-exact small triangles: fill each row between the edges.
    painter.save();
    painter.setPen(color);
    painter.setBrush(color);
    const QPoint pts[3] = {a, b, c};
    // Smoothing would blur a shape just three rows high.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPolygon(pts, 3);
    painter.restore();
}
} // namespace

void TButtonGlyph::DrawButtonDropArrow(QPainter &painter, int x, int y, int width, TDQButtonState97 state)
{
    // With x = 10 and width 9 the centre is 14, so the top edge runs from 12 to 16 and the tip is
    // at (14, y + 2).
    const int c = x + width / 2;
    QColor color = painter.pen().color();
    if (state == dqbsDisabled) {
        // The same triangle moved by (1, 1), drawn first so that the shadow one lies over it.
        Triangle(painter, ColorToQColor(clBtnHighlight), {c - 1, y + 1}, {c + 3, y + 1}, {c + 1, y + 3});
        color = ColorToQColor(clBtnShadow);
    }
    Triangle(painter, color, {c - 2, y}, {c + 2, y}, {c, y + 2});
}

// Measures glyph and text, centres them across the layout direction, then shares out the space
// along it. A margin or spacing of -1 means "work it out". Nothing is clamped: contents wider than
// the client give a negative margin.
TDQButtonLayout TButtonGlyph::CalcButtonLayout(const QRect &client, QPoint offset, bool drawGlyph, bool drawCaption,
                                               const QString &caption, const QFont &font, bool wordWrap,
                                               TButtonLayout layout, int margin, int spacing, bool dropArrow,
                                               int arrowWidth) const
{
    const int cw = client.width(), ch = client.height();
    int gw = 0, gh = 0;
    if (drawGlyph) {
        if (FImageList) {
            gw = FImageList->Width();
            gh = FImageList->Height();
        } else if (!FOriginal.isNull()) {
            gw = FOriginal.width() / std::max(1, FNumGlyphs);
            gh = FOriginal.height();
        }
    }
    const bool hasGlyph = gw != 0 && gh != 0;
    // 3 is the height of the arrow drawn by DrawButtonDropArrow, rows y to y + 2.
    const int aw = dropArrow ? arrowWidth : 0, ah = dropArrow ? 3 : 0;
    bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // Text alone above or below nothing is laid out as a row, which puts the arrow beside it.
    if (!horizontal && !hasGlyph) {
        layout = blGlyphLeft;
        horizontal = true;
    }
    int tw = 0, th = 0;
    if (drawCaption && !caption.isEmpty()) {
        int right = cw;
        if (horizontal)
            right -= aw;
        QFontMetrics fm(font);
        if (wordWrap) {
            bool reduced = false;
            if (horizontal && hasGlyph) {
                right -= gw + (spacing == -1 ? 4 : spacing);
                reduced = true;
            }
            // Wrapping needs a width before the margins are settled, so they are estimated. For cw
            // = 100, a 16 pixel glyph, no arrow and both values -1: 100 - 20 - 8 = 72.
            const int m = !reduced ? 4 : margin != -1 ? margin : spacing != -1 ? spacing : 4;
            right -= 2 * m;
            const QRect r = fm.boundingRect(QRect(0, 0, std::max(0, right), 0), Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
            tw = r.width();
            th = r.height();
        } else {
            const QRect r = fm.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
            tw = r.width();
            // The font's height, not the text's own box, keeps captions at one level whatever
            // letters they contain.
            th = fm.height();
        }
    }
    int gx = 0, gy = 0, tx = 0, ty = 0, ax = 0;
    if (horizontal) {
        // Adding 1 puts an odd spare pixel above: a height of 23 with a 16 pixel glyph gives 4
        // above and 3 below.
        gy = (ch - gh + 1) / 2;
        ty = (ch - th + 1) / 2;
    } else {
        gx = (cw - gw - aw + 1) / 2;
        tx = (cw - tw + 1) / 2;
        ax = hasGlyph ? gx + gw : tx + tw;
    }
    // With a single item there is no gap to fill. This also replaces -1, so the automatic spacing
    // below is skipped.
    if (tw == 0 || th == 0 || !hasGlyph)
        spacing = 0;
    if (margin == -1) {
        if (spacing == -1) {
            // Equal thirds before, between and after: 100 wide with glyph 16 and text 45 leaves
            // 39, so margin and spacing are 13.
            const int totalW = gw + tw + aw, totalH = gh + th;
            margin = horizontal ? (cw - totalW) / 3 : (ch - totalH) / 3;
            spacing = margin;
        } else {
            // Known spacing, centred group: the same sizes with spacing 4 leave 35, so the margin
            // is 18 and 17 remain on the right.
            const int totalW = gw + spacing + tw + aw, totalH = gh + spacing + th;
            margin = horizontal ? (cw - totalW + 1) / 2 : (ch - totalH + 1) / 2;
        }
    } else if (spacing == -1) {
        // Centres the text in what the glyph leaves over: with margin 4 the spacing is (80 - 45) /
        // 2 = 17.
        spacing = horizontal ? ((cw - (margin + gw + aw)) - tw) / 2 : ((ch - (margin + gh)) - th) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        gx = margin;
        tx = gx + gw + spacing;
        ax = tx + tw;
        break;
    case blGlyphRight:
        // Works leftwards from the right edge: arrow, glyph, then text.
        ax = cw - margin - aw;
        gx = ax - gw;
        tx = gx - spacing - tw;
        break;
    // Top and bottom set just the vertical positions; the horizontal ones were centred above.
    case blGlyphTop:
        gy = margin;
        ty = gy + gh + spacing;
        break;
    case blGlyphBottom:
        gy = ch - margin - gh;
        ty = gy - spacing - th;
        break;
    }
    ax += 1;
    // Centred on the glyph, or on the text without one: a 16 pixel glyph puts the arrow 6 rows
    // below its top.
    const int ay = hasGlyph ? gy + (gh - ah) / 2 : ty + (th - ah) / 2;
    TDQButtonLayout out;
    const QPoint origin = client.topLeft() + offset;
    out.GlyphPos = QPoint(gx, gy) + origin;
    out.ArrowPos = QPoint(ax, ay) + origin;
    out.TextBounds = QRect(tx + origin.x(), ty + origin.y(), tw, th);
    out.Margin = margin;
    out.Spacing = spacing;
    return out;
}

QRect TButtonGlyph::Draw(QPainter &painter, const QRect &client, QPoint offset, bool drawGlyph, bool drawCaption,
                         const QString &caption, bool wordWrap, TAlignment alignment, TButtonLayout layout,
                         int margin, int spacing, bool dropArrow, int arrowWidth, TDQButtonState97 state)
{
    // Measuring with the painter's own font keeps the bounds in step with the text drawn. An image
    // index out of range still reserves the glyph's space, although nothing is painted there.
    const TDQButtonLayout l = CalcButtonLayout(client, offset, drawGlyph, drawCaption, caption, painter.font(),
                                               wordWrap, layout, margin, spacing, dropArrow, arrowWidth);
    if (drawGlyph)
        DrawButtonGlyph(painter, l.GlyphPos, state);
    if (drawCaption)
        DrawButtonText(painter, caption, l.TextBounds, wordWrap, alignment, state);
    if (dropArrow)
        DrawButtonDropArrow(painter, l.ArrowPos.x(), l.ArrowPos.y(), arrowWidth, state);
    return l.TextBounds;
}

TColor BlendColors(TColor color1, TColor color2, double weight)
{
    const TColor a = ColorToRGB(color1) & 0xFFFFFF, b = ColorToRGB(color2) & 0xFFFFFF;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int c1 = (a >> (8 * i)) & 0xFF, c2 = (b >> (8 * i)) & 0xFF;
        const int64_t v = Round((1 - weight) * c1 + weight * c2);
        // Matters for weights outside 0 to 1: channels 0 and 200 at weight 1.5 give 300, stored as
        // 255.
        channels[i] = int(std::clamp<int64_t>(v, 0, 255));
    }
    return RGB(channels[0], channels[1], channels[2]);
}
