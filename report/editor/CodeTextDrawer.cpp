/*
 * Draws text on a fixed cell grid and shares the fonts this needs between its users. A drawer owns
 * one font stock, and the stock holds a counted reference and at most one lock on a record kept by
 * the process-wide manager. References keep the record and its measured sizes alive, while locks
 * keep the fonts themselves alive, so a stock has to unlock before it releases. Drawing runs
 * between BeginDrawing and EndDrawing; outside that pair styles and colours are only remembered,
 * and ExtTextOut computes its advances without painting.
 */
#include "report/editor/CodeTextDrawer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <cassert>

int CodeFontStyleNumber(TFontStyles Style)
{
    // Bold with underline gives 1 | 4 = 5, which is the index of that variant in FontsData.
    return (Style.Contains(fsBold) ? 1 : 0) | (Style.Contains(fsItalic) ? 2 : 0) |
           (Style.Contains(fsUnderline) ? 4 : 0) | (Style.Contains(fsStrikeOut) ? 8 : 0);
}

// ---------------------------------------------------------------------------
// Manager

QString TheFontsInfoManager::FontKey(const QFont &Font)
{
    // The weight is left in the key, so a bold and a normal base font get separate records, while
    // an italic one shares the record of its upright form.
    QFont k = Font;
    k.setItalic(false);
    k.setUnderline(false);
    k.setStrikeOut(false);
    return k.toString();
}

// Finds the record by key or creates it, and counts one reference either way. Each call therefore
// needs one matching ReleaseFontsInfo.
TheSharedFontsInfo *TheFontsInfoManager::GetFontsInfo(const QFont &BaseFont)
{
    const QString key = FontKey(BaseFont);
    for (auto &info : FList)
        if (info->BaseLF == key) {
            ++info->RefCount;
            return info.get();
        }
    auto info = std::make_unique<TheSharedFontsInfo>();
    info->BaseFont = BaseFont;
    info->BaseLF = key;
    // Outline fonts scale smoothly; bitmap fonts do not.
    info->IsTrueType = QFontDatabase::isSmoothlyScalable(QFontInfo(BaseFont).family());
    info->RefCount = 1;
    // The records are held by pointer, so the addresses already handed out stay valid when the
    // vector grows or another record is erased.
    FList.push_back(std::move(info));
    return FList.back().get();
}

// Gives back one reference; the last one destroys the record, after which Info must not be used.
// The assertion demands fewer locks than references, because a stock that still holds a lock may
// not let go of its reference.
void TheFontsInfoManager::ReleaseFontsInfo(TheSharedFontsInfo *Info)
{
    assert(Info && Info->LockCount < Info->RefCount);
    if (--Info->RefCount > 0)
        return;
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if (it->get() == Info) {
            FList.erase(it);
            return;
        }
}

void TheFontsInfoManager::LockFontsInfo(TheSharedFontsInfo *Info) { ++Info->LockCount; }

// When the last lock goes, the fonts of the sixteen variants are dropped. TheFontStock::SetStyle
// builds a variant again when it finds its Handle empty.
void TheFontsInfoManager::UnLockFontsInfo(TheSharedFontsInfo *Info)
{
    assert(Info->LockCount > 0);
    if (--Info->LockCount > 0)
        return;
    // Sizes stay measured; only the fonts themselves go.
    for (TheFontData &d : Info->FontsData) {
        d.Handle.reset();
        d.Raw = QRawFont();
    }
}

TheFontsInfoManager &GetFontsInfoManager()
{
    static TheFontsInfoManager manager;
    return manager;
}

// ---------------------------------------------------------------------------
// Font stock

TheFontStock::TheFontStock(const QFont *InitialFont)
{
    SetBaseFont(InitialFont);
}

TheFontStock::~TheFontStock() { ReleaseInfo(); }

// Unlocking comes before releasing: it still needs FInfo, and ReleaseFontsInfo may delete the
// record.
void TheFontStock::ReleaseInfo()
{
    if (!FInfo)
        return;
    ReleaseFontHandles();
    GetFontsInfoManager().ReleaseFontsInfo(FInfo);
    FInfo = nullptr;
    FCurrent = nullptr;
}

void TheFontStock::SetBaseFont(const QFont *Value)
{
    if (!Value)
        throw EheFontStockException(QStringLiteral("SetBaseFont: 'Value' must be specified."));
    // The new record is fetched before the old one is released. If both are the same, the extra
    // reference goes straight back and the stock keeps its current style, even when Value differs
    // in italic, underline or strike-out.
    TheSharedFontsInfo *info = GetFontsInfoManager().GetFontsInfo(*Value);
    if (info == FInfo) {
        GetFontsInfoManager().ReleaseFontsInfo(info);
        return;
    }
    ReleaseInfo();
    FInfo = info;
    // The base comes from the shared record, not from Value, so the three flags of whichever font
    // created the record are cleared here.
    FBaseLF = info->BaseFont;
    FBaseLF.setItalic(false);
    FBaseLF.setUnderline(false);
    FBaseLF.setStrikeOut(false);
    int style = (Value->bold() ? 1 : 0) | (Value->italic() ? 2 : 0) | (Value->underline() ? 4 : 0) |
                (Value->strikeOut() ? 8 : 0);
    SetStyle(style);
}

QFont TheFontStock::InternalCreateFont(int Style) const
{
    QFont f = FBaseLF;
    // The weight is always set from the style bit, so style 0 gives a normal weight even when the
    // base font is bold.
    f.setWeight((Style & 1) ? QFont::Bold : QFont::Normal);
    f.setItalic((Style & 2) != 0);
    f.setUnderline((Style & 4) != 0);
    f.setStrikeOut((Style & 8) != 0);
    // Kerning would shift glyphs against their neighbours and off the cell grid.
    f.setKerning(false);
    return f;
}

int TheFontStock::CalcFontAdvance(const QFont &Font, int &Height) const
{
    const QFontMetrics fm(Font);
    Height = std::abs(fm.height());
    // The width of a capital M stands for the cell; a font that reports no width for it falls back
    // to its average character width.
    const int m = fm.horizontalAdvance(QChar('M'));
    return m > 0 ? m : fm.averageCharWidth();
}

// Selects a variant and creates and measures it on first use. Since the record is shared, another
// stock may already have built it.
void TheFontStock::SetStyle(int Style)
{
    assert(Style >= 0 && Style < 16);
    // One lock per stock is enough however many styles it selects; ReleaseFontHandles gives it
    // back.
    if (!FUsingFontHandles) {
        GetFontsInfoManager().LockFontsInfo(FInfo);
        FUsingFontHandles = true;
    }
    TheFontData *d = &FInfo->FontsData[Style];
    // The same variant may have lost its font since it was selected, when the last lock went, so
    // the pointer alone does not prove that it is usable.
    if (d == FCurrent && d->Handle)
        return;
    if (!d->Handle) {
        d->Handle = InternalCreateFont(Style);
        d->Raw = QRawFont::fromFont(*d->Handle);
        d->CharAdv = CalcFontAdvance(*d->Handle, d->CharHeight);
    }
    FCurrent = d;
}

// Returns the slot without building it: Handle is empty and the sizes are 0 for a style that was
// never selected.
TheFontData *TheFontStock::GetFontData(int Style)
{
    assert(Style >= 0 && Style < 16);
    return &FInfo->FontsData[Style];
}

// FCurrent stays set, so the character sizes can still be read. The stock takes its lock again at
// the next SetStyle.
void TheFontStock::ReleaseFontHandles()
{
    if (FUsingFontHandles) {
        FUsingFontHandles = false;
        GetFontsInfoManager().UnLockFontsInfo(FInfo);
    }
}

const QFont &TheFontStock::FontHandle() const
{
    // Never destroyed: a font must not be released after the application.
    static const QFont *none = new QFont;
    // Without a live variant this gives a default font, so the returned reference can be used at
    // any time.
    return FCurrent && FCurrent->Handle ? *FCurrent->Handle : *none;
}

const QRawFont &TheFontStock::RawFont() const
{
    static const QRawFont *none = new QRawFont;
    return FCurrent ? FCurrent->Raw : *none;
}

// ---------------------------------------------------------------------------
// Text drawer

TheTextDrawer::TheTextDrawer(TFontStyles CalcExtentBaseStyle, const QFont *BaseFont)
    : FCalcExtentBaseStyle(CalcExtentBaseStyle)
{
    if (!BaseFont)
        throw EheTextDrawerException(QStringLiteral("SetBaseFont: 'Value' must be specified."));
    FFontStock = std::make_unique<TheFontStock>(BaseFont);
    // The stock already has this font, so its own SetBaseFont only returns the extra reference;
    // the call is needed for the measuring font, the cell size and the style.
    SetBaseFont(BaseFont);
}

TheTextDrawer::~TheTextDrawer()
{
    assert(FDrawingCount == 0);
}

void TheTextDrawer::SetBaseFont(const QFont *Value)
{
    if (!Value)
        throw EheTextDrawerException(QStringLiteral("SetBaseFont: 'Value' must be specified."));
    FETODist.clear();
    // Widths are measured without any style, so a character takes the same number of cells whether
    // it is drawn bold or not.
    FMeasureFont = *Value;
    FMeasureFont.setBold(false);
    FMeasureFont.setItalic(false);
    FMeasureFont.setUnderline(false);
    FMeasureFont.setStrikeOut(false);
    FMeasureFont.setKerning(false);
    FFontStock->SetBaseFont(Value);
    FFontStock->SetStyle(FCalcExtentBaseStyle);
    // The cell is measured in the extent style, not in the font's own style, which is selected
    // again at the end. At least 1 is kept because the width serves as a divisor.
    FBaseCharWidth = std::max(1, FFontStock->GetCharAdvance());
    FBaseCharHeight = std::max(1, FFontStock->GetCharHeight());
    TFontStyles own;
    if (Value->bold())
        own.Include(fsBold);
    if (Value->italic())
        own.Include(fsItalic);
    if (Value->underline())
        own.Include(fsUnderline);
    if (Value->strikeOut())
        own.Include(fsStrikeOut);
    SetStyle(own);
}

void TheTextDrawer::SetBaseStyle(TFontStyles Value)
{
    if (Value == FCalcExtentBaseStyle)
        return;
    FCalcExtentBaseStyle = Value;
    FETODist.clear();
    // The stock measures only its selected variant, so the current style is put aside, the new
    // base style selected for measuring, and the old one restored.
    const TFontStyles cur = FCurStyle;
    FFontStock->SetStyle(Value);
    FBaseCharWidth = std::max(1, FFontStock->GetCharAdvance());
    FBaseCharHeight = std::max(1, FFontStock->GetCharHeight());
    FFontStock->SetStyle(cur);
}

void TheTextDrawer::SetStyle(TFontStyles Value)
{
    FCurStyle = Value;
    FFontStock->SetStyle(Value);
    if (FDC)
        ApplyStyleToPainter();
}

void TheTextDrawer::ApplyStyleToPainter() { FDC->setFont(FFontStock->FontHandle()); }

void TheTextDrawer::SetForeColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    if (FDC)
        FDC->setPen(ColorToQColor(Value));
}

void TheTextDrawer::SetBackColor(TColor Value)
{
    if (FBkColor == Value)
        return;
    FBkColor = Value;
    if (FDC)
        FDC->setBackground(ColorToQColor(Value));
}

void TheTextDrawer::SetCharExtra(int Value)
{
    // The extra pixels count through GetCharWidth, so they widen the cell that advances are
    // rounded to and not just the gap between characters.
    FCharExtra = Value;
}

// Nested calls with the same painter only raise the count. Another painter may not be passed until
// the outermost EndDrawing.
void TheTextDrawer::BeginDrawing(QPainter *DC)
{
    if (DC == FDC && FDC) {
        ++FDrawingCount;
        return;
    }
    assert(!FDC && FDrawingCount == 0 && DC);
    FDC = DC;
    FDC->save();
    ApplyStyleToPainter();
    FDC->setPen(ColorToQColor(FColor));
    FDC->setBackground(ColorToQColor(FBkColor));
    FDrawingCount = 1;
}

void TheTextDrawer::EndDrawing()
{
    assert(FDrawingCount > 0);
    if (--FDrawingCount > 0)
        return;
    // Gives the painter back with the font, pen and background it had before the outermost
    // BeginDrawing.
    if (FDC)
        FDC->restore();
    FDC = nullptr;
}

QSize TheTextDrawer::TextExtent(const QString &Text) const
{
    const QFontMetrics fm(FMeasureFont);
    return QSize(fm.horizontalAdvance(Text), fm.height());
}

int TheTextDrawer::TextWidth(const QString &Text) const { return QFontMetrics(FMeasureFont).horizontalAdvance(Text); }

int TheTextDrawer::CellAdvance(int Width, int CellWidth)
{
    if (Width <= 0 || CellWidth <= 0)
        return 0;
    // Rounds up: a width of 9 in cells of 8 gives (9 + 7) / 8 * 8 = 16, and a width of 8 stays 8.
    // The sum is formed in 64 bits so that it cannot overflow.
    return static_cast<int>((int64_t(Width) + CellWidth - 1) / CellWidth * CellWidth);
}

int TheTextDrawer::CharCells(QChar C) const
{
    const int cw = GetCharWidth();
    return CellAdvance(TextWidth(QString(C)), cw) / cw;
}

void TheTextDrawer::TextOut(int X, int Y, const QString &Text)
{
    if (!FDC)
        return;
    // The painter expects the baseline, while Y is the top of the row.
    FDC->drawText(X, Y + QFontMetrics(FFontStock->FontHandle()).ascent(), Text);
}

// First computes an advance for each code unit, then widens the rectangle for an overhanging last
// glyph, and finally paints if a painter is set.
void TheTextDrawer::ExtTextOut(int X, int Y, TheTextOutOptions Options, QRect Rect, const QString &Text)
{
    const int cw = GetCharWidth();
    const QFontMetrics measure(FMeasureFont);
    const int n = static_cast<int>(Text.size());
    // The low half of a surrogate pair keeps this 0, so the advances still add up to the width of
    // the text.
    FETODist.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c.isHighSurrogate() && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            // A character outside the basic plane is one glyph.
            FETODist[i] = CellAdvance(measure.horizontalAdvance(Text.mid(i, 2)), cw);
            ++i;
            continue;
        }
        FETODist[i] = CellAdvance(measure.horizontalAdvance(c), cw);
    }
    // An overhanging last glyph (italic) widens the output so it is not cut.
    if (n > 0) {
        const QFontMetrics fm(FFontStock->FontHandle());
        int last = n - 1;
        if (last > 0 && Text[last].isLowSurrogate() && Text[last - 1].isHighSurrogate())
            --last;
        const QString glyph = Text.mid(last, Text[last].isHighSurrogate() ? 2 : 1);
        // A negative right bearing means ink beyond the advance. With an advance of 8 and a
        // bearing of -2 the glyph needs 10 pixels, so in a cell of 8 the rectangle and the last
        // advance grow by 2.
        int real = fm.horizontalAdvance(glyph);
        const int rb = fm.rightBearing(glyph[0]);
        if (rb < 0)
            real -= rb;
        if (real > FETODist[last]) {
            Rect.setRight(Rect.right() + real - FETODist[last]);
            FETODist[last] = real;
        }
    }
    // Stored before the painter is tested, so the measurements can be read without drawing.
    FLastRectRight = Rect.right();
    if (!FDC)
        return;
    // The clip set below must not outlast this call.
    FDC->save();
    if (Options & tooClipped)
        FDC->setClipRect(Rect, Qt::IntersectClip);
    if (Options & tooOpaque)
        FDC->fillRect(Rect, ColorToQColor(FBkColor));
    const QFont &font = FFontStock->FontHandle();
    const QRawFont &raw = FFontStock->RawFont();
    const int baseline = Y + QFontMetrics(font).ascent();
    // Glyphs the font has go out as one positioned run; others (fallback
    // fonts for ideographs) one by one at their cells.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    // Positions are relative to the baseline, hence the 0 for y, while x is already absolute. The
    // lists are emptied so that the next run starts afresh.
    auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(font.underline());
        run.setStrikeOut(font.strikeOut());
        FDC->drawGlyphRun(QPointF(0, baseline), run);
        glyphs.clear();
        positions.clear();
    };
    int x = X;
    for (int i = 0; i < n; ++i) {
        const QChar c = Text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < n && Text[i + 1].isLowSurrogate();
        const int adv = FETODist[i];
        // The positioned run takes only characters that map to exactly one real glyph; glyph 0 is
        // the font's mark for a missing character.
        if (!pair && raw.isValid() && c.unicode() >= 32 && raw.supportsCharacter(c)) {
            const QVector<quint32> g = raw.glyphIndexesForString(QString(c));
            if (g.size() == 1 && g[0] != 0) {
                glyphs.append(g[0]);
                positions.append(QPointF(x, 0));
                x += adv;
                continue;
            }
        }
        // What has been collected so far is drawn first, which keeps the painting order from left
        // to right.
        flush();
        if (c.unicode() >= 32 || pair)
            FDC->drawText(x, baseline, pair ? Text.mid(i, 2) : QString(c));
        // Control characters draw nothing but still move on by their advance, so the text after
        // them stays on its cells.
        x += adv;
        if (pair)
            ++i;
    }
    flush();
    FDC->restore();
}
