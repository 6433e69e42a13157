#include "report/model/MemoLayout.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/TextUtils.h"

const TTypeInfo *TypeInfoDQRotationType()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQRotationType"), {QStringLiteral("dqrtNone"), QStringLiteral("dqrt90"),
                                                         QStringLiteral("dqrt180"), QStringLiteral("dqrt270"),
                                                         QStringLiteral("dqrt360")});
    return t;
}

const TTypeInfo *TypeInfoDQScaleFontType()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQScaleFontType"),
                     {QStringLiteral("dqstNone"), QStringLiteral("dqstByWidth"), QStringLiteral("dqstByHeight")});
    return t;
}

namespace {

int R(double v) { return static_cast<int>(Round(v)); }

// Positions of the characters of a string (a surrogate pair is one).
QList<qsizetype> CharStarts(const QString &S)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i].isLowSurrogate() && i > 0 && S[i - 1].isHighSurrogate())
            continue;
        starts.append(i);
    }
    return starts;
}

QStringList Characters(const QString &S)
{
    QStringList chars;
    const QList<qsizetype> starts = CharStarts(S);
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : S.size();
        chars.append(S.mid(starts[k], end - starts[k]));
    }
    return chars;
}

QString StripMark(const QString &S, bool &Marked)
{
    Marked = S.startsWith(DQJustifyMark);
    return Marked ? S.mid(1) : S;
}

bool IsTag(const TDQtmlElement &E) { return !E.H_tag.isEmpty() || !E.H_TagStr.isEmpty(); }

} // namespace

namespace {

void SpreadAdvances(int *Advances, int n, int Difference)
{
    if (n == 0 || Difference == 0)
        return;
    int rest = Difference;
    if (std::abs(Difference) >= n) {
        const int share = Difference / n;
        for (int i = 0; i < n; ++i)
            Advances[i] += share;
        rest = Difference - share * n;
    }
    if (rest == 0)
        return;
    const int sign = rest > 0 ? 1 : -1;
    const int step = n / std::abs(rest);
    for (int k = 0, i = 0; k < std::abs(rest) && i < n; ++k, i += step)
        Advances[i] += sign;
}

bool HasSurrogates(const QString &S)
{
    for (const QChar c : S)
        if (c.isSurrogate())
            return true;
    return false;
}

} // namespace

void DQSpreadAdvances(QList<int> &Advances, int Difference)
{
    SpreadAdvances(Advances.data(), static_cast<int>(Advances.size()), Difference);
}

namespace {

int DrawStretched(TCanvas *Canvas, int X, int Y, unsigned Options, const TRect &Clip, const QString &Text,
                  int Target, const std::span<const int> *Model, double Factor, qint64 Origin)
{
    // The text's width is the sum of its advances: measured once, for the
    // stretching and for the output (the advances carry the character
    // spacing already, so they are drawn with none added).
    // The canvas font is worked out once, for the measuring and the output.
    // The advances go into a list kept by the thread from text to text: the
    // canvas shares it while it draws and lets it go after, so no list is
    // made for each text.
    thread_local QList<int> units;
    const TFontSpec font = Canvas->FontSpec();
    TTextMetric metric;
    Canvas->TextAdvances(font, Text, units, &metric);
    if (Model && qsizetype(Model->size()) == Text.size() && Canvas->TextBreakCount() == 0) {
        // Each character starts where it starts at scale 1, scaled: the
        // device font's own advances at another size round differently, and
        // spreading their shortfall evenly would pull the letters apart.
        qint64 at = Origin;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const int from = R(at * Factor);
            at += (*Model)[size_t(i)];
            units[i] = R(at * Factor) - from;
        }
    }
    int extent = 0;
    for (int a : std::as_const(units))
        extent += a;
    auto drawWith = [&](const QList<int> &Advances) {
        const int extra = Canvas->TextCharacterExtra();
        Canvas->SetTextCharacterExtra(0);
        Canvas->ExtTextOut(X, Y, Options, &Clip, Text, &Advances, &font, &metric);
        Canvas->SetTextCharacterExtra(extra);
    };
    auto drawPlain = [&] {
        // A pending justification spreads over blanks only without advances.
        if (Canvas->TextBreakCount() > 0)
            Canvas->ExtTextOut(X, Y, Options, &Clip, Text, nullptr, &font, &metric);
        else
            drawWith(units);
        return extent;
    };
    if (Target <= 0 || Target == extent)
        return drawPlain();
    if (!HasSurrogates(Text)) {
        // One character a unit: the difference goes to all but the last.
        if (units.size() < 2)
            return drawPlain();
        SpreadAdvances(units.data(), static_cast<int>(units.size() - 1), Target - extent);
        drawWith(units);
        return Target;
    }
    const QList<qsizetype> starts = CharStarts(Text);
    if (starts.size() < 2)
        return drawPlain();
    // Per character, so a surrogate pair moves as one.
    QList<int> perChar;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : Text.size();
        int a = 0;
        for (qsizetype u = starts[k]; u < end; ++u)
            a += units.value(u);
        perChar.append(a);
    }
    SpreadAdvances(perChar.data(), static_cast<int>(perChar.size() - 1), Target - extent);
    QList<int> advances(Text.size(), 0);
    for (qsizetype k = 0; k < starts.size(); ++k)
        advances[starts[k]] = perChar[k];
    drawWith(advances);
    return Target;
}

} // namespace

int DQDrawStretchedText(TCanvas *Canvas, int X, int Y, unsigned Options, const TRect &Clip, const QString &Text,
                        int Target)
{
    return DrawStretched(Canvas, X, Y, Options, Clip, Text, Target, nullptr, 1, 0);
}

int DQDrawScaledText(TCanvas *Canvas, int X, int Y, unsigned Options, const TRect &Clip, const QString &Text,
                     std::span<const int> Model, double Factor, int Target, qint64 Origin)
{
    return DrawStretched(Canvas, X, Y, Options, Clip, Text, Target, &Model, Factor, Origin);
}

// ---------------------------------------------------------------------------

TDQDrawCanvas *TDQMemoLayout::MeasureCanvas() const { return Measure ? Measure : DQDefaultDrawCanvas(); }

int TDQMemoLayout::PixelHeight() const { return R(Font->Size() * 96.0 / 72); }
int TDQMemoLayout::ScaledPixelHeight(double Factor) const
{
    return Factor != 1 ? static_cast<int>(Trunc(Font->Size() * 96.0 / 72 * Factor)) : PixelHeight();
}
double TDQMemoLayout::AlongFactor() const
{
    // A turned line runs down the page.
    return Rotation == dqrt90 || Rotation == dqrt270 ? FactorY : FactorX;
}
int TDQMemoLayout::Scaled(int Value) const { return R(Value * FactorX); }
int TDQMemoLayout::ScaledY(int Value) const { return R(Value * FactorY); }

void TDQMemoLayout::Wrap(bool MarkJustify)
{
    const QStringList source = Lines;
    auto fits = [&] { return std::abs(Height - 2 * WrapGapY) >= VHeight; };
    bool halved = false;
    for (;;) {
        Lines = source;
        WrapOnce(MarkJustify);
        if (ScaleFontType != dqstByHeight || !ScaleByHeightActive())
            return;
        if (fits() || Font->Size() <= 4)
            return;
        NeedWrapped = true;
        FontShrunk = true;
        // A huge stored size would cost one full wrap per point: halve the
        // range first (the text grows with the size), then step as usual.
        if (!halved && Font->Size() - 4 > 32) {
            halved = true;
            int lo = 4, bad = Font->Size();
            while (bad - lo > 32) {
                const int mid = lo + (bad - lo) / 2;
                Font->SetSize(mid);
                Lines = source;
                WrapOnce(MarkJustify);
                if (fits())
                    lo = mid;
                else
                    bad = mid;
            }
            Font->SetSize(bad);
        }
        Font->SetSize(Font->Size() - 1);
    }
}

bool TDQMemoLayout::WrapKeepsLines() const
{
    // Only the font scaling changes the font, and only wrapping (word wrap,
    // or the tags of unrotated text) changes the lines or adds the marker.
    if (ScaleFontType != dqstNone)
        return false;
    if (!NeedWrapped)
        return true;
    // The designer's expression placeholder is measured to see whether it
    // gets the marker line.
    if (DocMode == dqdmDesigning && Lines.size() == 1 && Lines.at(0).startsWith(u'['))
        return false;
    return !WordWrap && !(Rotation == dqrtNone && AllowHtmlTag);
}

void TDQMemoLayout::KeepLines()
{
    // The block is one line step a line, and the step is the spacing plus
    // the measuring font's pixel height, known without measuring anything.
    const int step = LineSpacing + std::abs(PixelHeight());
    VHeight = step * static_cast<int>(Lines.size()) - LineSpacing;
    LineHeight = step;
    NeedWrapped = false;
}

void TDQMemoLayout::WrapOnce(bool MarkJustify)
{
    const bool mark = MarkJustify && AutoAddBlank;
    if (Rotation != dqrtNone)
        AllowHtmlTag = false;
    if (WrapKeepsLines()) {
        const bool marker = NeedWrapped && (Rotation == dqrtNone || Rotation == dqrt360);
        KeepLines();
        if (marker)
            Lines.append(QString(DQJustifyMark));
        return;
    }
    const QStringList source = Lines;
    QStringList out;

    TDQDrawCanvasLock lock(MeasureCanvas());
    TCanvas *c = lock.Canvas();
    TScopeExit reset([c] { c->SetTextCharacterExtra(0); });
    c->SetFont(Font);
    c->Font()->SetHeight(-PixelHeight());
    c->SetTextCharacterExtra(CharacterSpacing);

    if (ScaleFontType == dqstByWidth && DocMode != dqdmDesigning) {
        const int avail = Width - 2 * WrapGapX - HFrameWidth;
        if (avail > 9) {
            int size = Font->Size();
            auto tooWide = [&] {
                for (const QString &s : source)
                    if (DQWideCanvasTextWidth(c, s) > avail)
                        return true;
                return false;
            };
            auto setSize = [&](int Value) {
                size = Value;
                c->Font()->SetHeight(-R(size * 96.0 / 72));
            };
            // A huge stored size would cost one measure per point: halve the
            // range first (the text widens with the size), then step as usual.
            if (size - 1 > 32 && tooWide()) {
                int lo = 1, bad = size;
                while (bad - lo > 32) {
                    setSize(lo + (bad - lo) / 2);
                    if (tooWide())
                        bad = size;
                    else
                        lo = size;
                }
                setSize(bad);
            }
            // Size 1 is the smallest font there is.
            while (size > 1 && tooWide())
                setSize(size - 1);
            if (size != Font->Size()) {
                Font->SetSize(size);
                FontShrunk = true;
            }
        }
    }

    int total = 0;
    int step = 0;
    auto addUnchanged = [&] {
        for (const QString &s : source) {
            out.append(s);
            total += step;
        }
    };
    const bool designing = DocMode == dqdmDesigning;
    auto designerPlaceholder = [&](int avail) {
        return designing && source.size() == 1 && source[0].startsWith(u'[') &&
               DQWideCanvasTextWidth(c, source[0]) > avail;
    };

    switch (Rotation) {
    case dqrtNone:
    case dqrt360: {
        c->SetFont(&DQScratchAPIFont(c->Font(), 0, FontScaleWidth));
        step = LineSpacing + std::abs(c->FontSpec().Height);
        int avail = Width - 2 * WrapGapX - HFrameWidth;
        if (designing && DesignZoom != 100 && DesignZoom > 0)
            avail = R(avail * 100.0 / DesignZoom);
        if (designerPlaceholder(avail)) {
            addUnchanged();
        } else if (!NeedWrapped) {
            addUnchanged();
        } else if (WordWrap || AllowHtmlTag) {
            total += DQWrapStrings(source, out, c, avail, LineSpacing, WordBreak, CharWrap, AllowHtmlTag, true, mark);
            out.append(QString(DQJustifyMark));
        } else {
            addUnchanged();
            out.append(QString(DQJustifyMark));
        }
        break;
    }
    case dqrt90:
    case dqrt270: {
        c->SetFont(&DQScratchAPIFont(c->Font(), 90, FontScaleWidth));
        step = LineSpacing + std::abs(c->FontSpec().Height);
        const int avail = Height - 2 * WrapGapY - VFrameWidth;
        if (!NeedWrapped || !WordWrap)
            addUnchanged();
        else
            total += DQWrapStrings(source, out, c, avail, LineSpacing, WordBreak, CharWrap, false, true, mark);
        break;
    }
    case dqrt180: {
        step = LineSpacing + std::abs(c->FontSpec().Height);
        const int avail = Height - 2 * WrapGapY - VFrameWidth;
        if (designerPlaceholder(avail) || !NeedWrapped || !WordWrap)
            addUnchanged();
        else
            total += DQWrapStrings(source, out, c, avail, LineSpacing, WordBreak, CharWrap, false, false, mark);
        break;
    }
    }
    Lines = out;
    VHeight = total - LineSpacing;
    LineHeight = step;
    NeedWrapped = false;
}

double TDQMemoLayout::FontFactor() const
{
    // A page scaled more in one direction than in the other (a page
    // printed scaled to another paper) places the characters by FactorX
    // and the lines by FactorY: the font takes the smaller scale, so that
    // its letters neither overlap nor run out of the object.
    return ScaledPixelHeight(FactorX) < ScaledPixelHeight(FactorY) ? FactorX : FactorY;
}

void TDQMemoLayout::AssignFont(TCanvas *Canvas) const { AssignFontAt(Canvas, FontFactor()); }

void TDQMemoLayout::AssignFontAt(TCanvas *Canvas, double Factor) const
{
    Canvas->SetBkMode(bkTransparent);
    Canvas->SetFont(Font);
    if (DocMode == dqdmPrinting)
        return;
    Canvas->Font()->SetHeight(-ScaledPixelHeight(Factor));
}

int TDQMemoLayout::DesiredWidth(const QString &Line, QList<int> *Advances)
{
    if (Rotation == dqrt180)
        return 0;
    // Measured as the measuring canvas measures, through its metrics
    // directly: the canvas itself is neither locked nor changed. Within one
    // output pass the font stays the same, so it is worked out once.
    if (!FLineFont) {
        const int angle = Rotation == dqrt270 ? -90 : (Rotation == dqrtNone ? 0 : 90);
        FLineFont = DQAPIFontSpec(Font, angle, FontScaleWidth > 0 ? R(FontScaleWidth / FactorX) : 0,
                                  DQMeasurePixelsPerInch);
        FLineMetrics = &MeasureCanvas()->MeasureMetrics();
    }
    int extent = 0;
    if (Advances) {
        FLineMetrics->FillCharAdvances(*FLineFont, Line, CharacterSpacing, *Advances);
        for (int a : std::as_const(*Advances))
            extent += a;
    } else {
        extent = FLineMetrics->TextWidth(*FLineFont, Line, CharacterSpacing);
    }
    if (!FInShow)
        FLineFont.reset();
    return R(extent * AlongFactor() / DQScreenPixelsPerInch * 96);
}

int TDQMemoLayout::LineWidthTagged(TCanvas *Measure, const QString &Line, TFont *Carry, TDQHtmlFontStack *Stack,
                                   QList<int> *Widths, int *Height, QList<int> *Advances)
{
    TDQHtmlList elements;
    DQHtmlAnalyseElement(Line, elements);
    const int charWidth = FontScaleWidth > 0 ? R(FontScaleWidth / FactorX) : 0;
    auto select = [&] { Measure->SetFont(&DQScratchAPIFont(Carry, 0, charWidth)); };
    select();
    if (Advances)
        Advances->clear();
    thread_local QList<int> units;
    // Measured at scale 1 and scaled from the line's start, so that a piece
    // ends where the next begins and the whole is as wide as the line
    // scaled.
    qint64 at = 0;
    int tallest = 0;
    for (const TDQtmlElement &e : elements) {
        if (IsTag(e)) {
            DQHtmlSetFont(Carry, e, Stack, dqdmPreviewing, 1, nullptr);
            select();
            continue;
        }
        qint64 w = 0;
        if (Advances) {
            Measure->TextAdvances(Measure->FontSpec(), e.H_str, units);
            for (int a : std::as_const(units))
                w += a;
            Advances->append(units);
        } else {
            w = Measure->TextWidth(e.H_str);
        }
        if (Widths)
            Widths->append(R((at + w) * FactorX) - R(at * FactorX));
        at += w;
        tallest = std::max(tallest, R(std::abs(Measure->FontSpec().Height) * FactorY));
    }
    if (Height)
        *Height = tallest;
    return R(at * FactorX);
}

int TDQMemoLayout::AutoWidth(const QStringList &TemplateLines)
{
    TDQDrawCanvasLock lock(MeasureCanvas());
    TCanvas *c = lock.Canvas();
    c->SetFont(Font);
    c->Font()->SetHeight(-PixelHeight());
    c->SetTextCharacterExtra(CharacterSpacing);
    TFont carry;
    carry.Assign(c->Font());
    TDQHtmlFontStack stack;
    const double fx = FactorX, fy = FactorY;
    FactorX = FactorY = 1;
    // The widest line decides; lines are not laid end to end.
    int widest = 0;
    for (const QString &line : TemplateLines) {
        int w;
        if (AllowHtmlTag) {
            w = LineWidthTagged(c, line, &carry, &stack, nullptr, nullptr);
        } else {
            c->SetFont(Font);
            c->Font()->SetHeight(-PixelHeight());
            w = c->TextWidth(line);
        }
        widest = std::max(widest, w);
    }
    FactorX = fx;
    FactorY = fy;
    c->SetTextCharacterExtra(0);
    return widest + 2 * WrapGapX + HFrameWidth - CharacterSpacing;
}

// ---------------------------------------------------------------------------

void TDQMemoLayout::Show(TCanvas *Canvas)
{
    FInShow = true;
    FLineFont.reset();
    TScopeExit pass([this] {
        FInShow = false;
        FLineFont.reset();
    });
    if (Rotation != dqrtNone)
        AllowHtmlTag = false;
    AssignFont(Canvas);
    Canvas->SetTextAlign(taLeft | taTop);
    Canvas->SetTextCharacterExtra(Scaled(CharacterSpacing));
    VHeight = ScaledY(VHeight);
    CurStrNo = 0;

    int first = 0;
    int last = static_cast<int>(Lines.size()) - 1;
    if (DisplayBeginLine >= 0 && DisplayEndLine >= 0) {
        first = DisplayBeginLine;
        last = std::min(DisplayEndLine, last);
    }

    const TRect &r = RealRect;
    const int W = r.Width(), H = r.Height(), VH = VHeight;
    switch (Rotation) {
    case dqrtNone: {
        int y = r.Top + GapY;
        if (VAlign == dqvCenter)
            y = r.Top + (H - VH - 1) / 2;
        else if (VAlign == dqvBottom)
            y = r.Bottom - GapY - VH - 1;
        ShowUnrotated(Canvas, y, first, last);
        break;
    }
    case dqrt90: {
        int x = r.Left + GapX;
        if (VAlign == dqvCenter)
            x = r.Left + (W - VH) / 2;
        else if (VAlign == dqvBottom)
            x = r.Right - VH - GapX;
        ShowRotated(Canvas, x, first, last);
        break;
    }
    case dqrt270: {
        int x = r.Right - GapX;
        if (VAlign == dqvCenter)
            x = r.Right - (W - VH) / 2;
        else if (VAlign == dqvBottom)
            x = r.Left + GapX + VH;
        ShowRotated(Canvas, x, first, last);
        break;
    }
    case dqrt180: {
        int c = 0;
        for (int i = first; i <= last; ++i) {
            bool m;
            c += ColumnWidth(Canvas, StripMark(Lines.at(i), m));
            if (i > first)
                c += Scaled(LineSpacing);
        }
        int x = r.Right - GapX;
        if (VAlign == dqvCenter)
            x = r.Left + (c + W) / 2;
        else if (VAlign == dqvBottom)
            x = r.Left + GapX + c;
        ShowVertical(Canvas, x, first, last);
        break;
    }
    case dqrt360: {
        int y = r.Top + GapY;
        if (VAlign == dqvCenter)
            y = r.Top + (H - VH) / 2;
        else if (VAlign == dqvBottom)
            y = r.Bottom - GapY - VH;
        ShowVertical(Canvas, y, first, last);
        break;
    }
    }
    Canvas->SetTextCharacterExtra(0);
}

void TDQMemoLayout::ShowUnrotated(TCanvas *Canvas, int Y, int First, int Last)
{
    const TRect &r = RealRect;
    const int W = r.Width();
    const int sc = Scaled(CharacterSpacing);
    const unsigned options = etoClipped | (RtlReading ? etoRtlReading : 0u);
    const int step = ScaledY(LineSpacing);
    const bool tags = AllowHtmlTag;
    bool wordWrap = WordWrap;

    DQTurnCanvasFont(Canvas, 0, FontScaleWidth);
    if (DocMode == dqdmDesigning && Lines.size() == 1 && Lines.at(0).startsWith(u'[') &&
        Canvas->TextWidth(Lines.at(0)) > W)
        wordWrap = false;

    // Tag state carried from line to line: the measuring font and stack,
    // and the drawing stack (the canvas font carries the drawing state).
    // Made only for tagged text.
    struct TagCarry {
        TFont Font;
        TDQHtmlFontStack Measure, Draw;
    };
    std::unique_ptr<TagCarry> carry;
    if (tags) {
        carry = std::make_unique<TagCarry>();
        carry->Font.Assign(Font);
    }

    // The object's font stays as it is through the pass (tags change the
    // canvas font only).
    const int plainLineHeight = R(PixelHeight() * FactorY);
    // A line's advances at scale 1, kept from line to line.
    thread_local QList<int> model;
    int y = Y;
    for (int i = First; i <= Last && i < Lines.size(); ++i) {
        // A line without the mark is used as it is, not copied.
        const QString &line = Lines.at(i);
        const bool marked = line.startsWith(DQJustifyMark);
        const QString stripped = marked ? line.mid(1) : QString();
        const QString &s = marked ? stripped : line;
        const bool justified = marked && (wordWrap || tags);
        int lineHeight = plainLineHeight;
        int desired;
        QList<int> widths;
        TDQHtmlList elements;
        if (tags) {
            int h = 0;
            {
                TDQDrawCanvasLock lock(MeasureCanvas());
                lock->SetTextCharacterExtra(CharacterSpacing);
                desired = LineWidthTagged(lock.Canvas(), s, &carry->Font, &carry->Measure, &widths, &h, &model);
                lock->SetTextCharacterExtra(0);
            }
            if (h > 0)
                lineHeight = h;
            DQHtmlAnalyseElement(s, elements);
        } else {
            desired = DesiredWidth(s, &model);
        }
        if (PlaceOnEndPage && y + lineHeight > r.Bottom)
            break;

        int x;
        int target = desired;
        if (justified) {
            x = r.Left + GapX;
            if (!tags)
                target = W - 2 * GapX;
        } else if (HAlign == dqhRight) {
            x = r.Right - GapX - desired + sc;
        } else if (HAlign == dqhCenter) {
            x = r.Left + (W - desired) / 2 + R(CharacterSpacing / 2.0 * FactorX);
        } else {
            x = r.Left + GapX;
        }

        if (!tags) {
            // The canvas still has the line font selected above.
            DQDrawScaledText(Canvas, x, y, options, r, s, {model.constData(), size_t(model.size())}, FactorX, target);
        } else {
            QStringList *openTags = PlaceOnEndPage && PartMode ? OpenTags : nullptr;
            int k = 0;
            int ex = x;
            // Where the piece starts in the line, at scale 1, and its
            // characters' advances there.
            qint64 origin = 0;
            qsizetype first = 0;
            int prevY = y;
            bool raised = false;
            for (const TDQtmlElement &e : elements) {
                if (IsTag(e)) {
                    DQHtmlSetFont(Canvas->Font(), e, &carry->Draw, DocMode, FontFactor(), openTags);
                    if (e.H_tag == u"sup")
                        raised = true;
                    else if (e.H_tag == u"/sup")
                        raised = false;
                    continue;
                }
                const int ey = raised ? prevY : y + lineHeight - std::abs(Canvas->FontSpec().Height);
                const qsizetype n = e.H_str.size();
                if (first + n <= model.size()) {
                    const std::span<const int> piece(model.constData() + first, size_t(n));
                    ex += DQDrawScaledText(Canvas, ex, ey, options, r, e.H_str, piece, FactorX, widths.value(k++), origin);
                    for (int a : piece)
                        origin += a;
                    first += n;
                } else {
                    ex += DQDrawStretchedText(Canvas, ex, ey, options, r, e.H_str, widths.value(k++));
                }
                prevY = ey;
            }
        }
        if (ExportLine)
            ExportLine(x, y, s);
        Canvas->SetTextJustification(0, 0);
        ++CurStrNo;
        y += lineHeight + step;
    }
}

void TDQMemoLayout::ShowRotated(TCanvas *Canvas, int Pos, int First, int Last)
{
    const TRect &r = RealRect;
    const int H = r.Height();
    const int sc = Scaled(CharacterSpacing);
    const unsigned options = etoClipped | (RtlReading ? etoRtlReading : 0u);
    const bool up = Rotation == dqrt90;
    DQTurnCanvasFont(Canvas, up ? 90 : -90, FontScaleWidth);
    const int lineStep = Scaled(LineSpacing) + std::abs(Canvas->FontSpec().Height);

    int x = Pos;
    for (int i = First; i <= Last && i < Lines.size(); ++i) {
        bool marked;
        const QString s = StripMark(Lines.at(i), marked);
        const int tw = Canvas->TextWidth(s);
        if (HAlign == dqhEuqal) {
            const QStringList chars = Characters(s);
            const int n = static_cast<int>(chars.size());
            const int gap = n > 1 ? (up ? (H + sc - tw - 2 * GapY) : (H - tw - 2 * GapY + sc)) / (n - 1) : 0;
            int y = up ? r.Bottom - GapY : r.Top + GapY;
            for (const QString &ch : chars) {
                Canvas->ExtTextOut(x, y, options, &r, ch);
                const int cw = Canvas->TextWidth(ch);
                y += up ? -(cw + gap) : cw + gap;
            }
        } else {
            thread_local QList<int> model;
            const int desired = DesiredWidth(s, &model);
            int y;
            if (up) {
                if (HAlign == dqhRight)
                    y = r.Top + GapY + (CharacterSpacing != 0 ? tw - sc : desired);
                else if (HAlign == dqhCenter)
                    y = r.Bottom - (H - (CharacterSpacing != 0 ? tw : desired)) / 2;
                else
                    y = r.Bottom - GapY;
            } else {
                if (HAlign == dqhRight)
                    y = r.Bottom - tw - GapY + sc;
                else if (HAlign == dqhCenter)
                    y = r.Top + (H + sc - tw) / 2;
                else
                    y = r.Top + GapY;
            }
            DQDrawScaledText(Canvas, x, y, options, r, s, {model.constData(), size_t(model.size())}, AlongFactor(), desired);
        }
        ++CurStrNo;
        x += up ? lineStep : -lineStep;
    }
}

int TDQMemoLayout::StackedLength(TCanvas *Canvas, const QString &Line) const
{
    const QStringList chars = Characters(Line);
    int l = 0;
    for (const QString &ch : chars)
        l += Canvas->TextHeight(ch);
    if (chars.size() > 1)
        l += Scaled(CharacterSpacing) * static_cast<int>(chars.size() - 1);
    return l;
}

int TDQMemoLayout::ColumnWidth(TCanvas *Canvas, const QString &Line) const
{
    const int sc = Scaled(CharacterSpacing);
    int widest = 0;
    for (const QString &ch : Characters(Line))
        widest = std::max(widest, Canvas->TextWidth(ch) - sc);
    return widest;
}

void TDQMemoLayout::ShowVertical(TCanvas *Canvas, int Pos, int First, int Last)
{
    const TRect &r = RealRect;
    const int W = r.Width(), H = r.Height();
    const int sc = Scaled(CharacterSpacing);
    const int ls = Scaled(LineSpacing);
    const unsigned options = etoClipped | (RtlReading ? etoRtlReading : 0u);
    const bool columns = Rotation == dqrt180;
    std::unique_ptr<TFont> turned;
    if (!columns) {
        turned = DQCreateAPIFont(Canvas->Font(), 90, FontScaleWidth);
        Canvas->SetFont(turned.get());
    }
    const int lineStep = ScaledY(LineSpacing) + std::abs(Canvas->FontSpec().Height);

    int x = columns ? Pos + sc : 0;
    int y = columns ? 0 : Pos - sc;
    for (int i = First; i <= Last && i < Lines.size(); ++i) {
        bool marked;
        const QString s = StripMark(Lines.at(i), marked);
        const QStringList chars = Characters(s);
        const int n = static_cast<int>(chars.size());
        const int l = StackedLength(Canvas, s);
        if (columns) {
            int cy = r.Top + GapY;
            if (HAlign == dqhRight)
                cy = r.Bottom - l - GapY;
            else if (HAlign == dqhCenter)
                cy = r.Top + (H - l - 2 * GapY) / 2;
            const int gap = HAlign == dqhEuqal && n > 1 ? (H - l - 2 * GapY) / (n - 1) : 0;
            int column = 0;
            for (const QString &ch : chars) {
                const int cw = Canvas->TextWidth(ch);
                Canvas->ExtTextOut(x - cw, cy, options, &r, ch);
                cy += gap + Canvas->TextHeight(ch) + sc;
                column = std::max(column, cw + ls - sc);
            }
            x -= column;
        } else {
            int cx = r.Left + GapX;
            if (HAlign == dqhRight)
                cx = r.Right - l - GapX;
            else if (HAlign == dqhCenter)
                cx = r.Left + (W - l) / 2;
            const int gap = HAlign == dqhEuqal && n > 1 ? (W - l) / (n - 1) : 0;
            for (const QString &ch : chars) {
                const int cw = Canvas->TextWidth(ch);
                Canvas->ExtTextOut(cx, y + cw, options, &r, ch);
                cx += gap + Canvas->TextHeight(ch) + sc;
            }
            y += lineStep;
        }
        ++CurStrNo;
    }
}

void TDQMemoLayout::ShowUnderLines(TCanvas *Canvas) const
{
    // The rules follow the text lines, which step by FactorY.
    AssignFontAt(Canvas, FactorY);
    const int fh = std::abs(Canvas->FontSpec().Height);
    const int step = ScaledY(LineSpacing) + fh;
    // A step of 0 or less would never leave the first line.
    if (step <= 0)
        return;
    Canvas->Pen()->SetColor(UnderlineColor);
    Canvas->Pen()->SetWidth(R(FactorY));
    Canvas->Pen()->SetStyle(psSolid);
    const TRect &r = RealRect;
    const int count = r.Height() / step;
    const int top = r.Top + GapY + R(2 * FactorY) + fh;
    for (int i = 0; i < count; ++i) {
        const int y = top + step * i;
        Canvas->MoveTo(r.Left, y);
        Canvas->LineTo(r.Right - 1, y);
    }
}

namespace {

void MakeAPIFont(TFont &Out, TFont *Font, int Angle, int Width)
{
    Out.Assign(Font);
    Out.SetOrientation(Angle * 10);
    if (Width > 0)
        Out.SetCharWidth(Width);
}

} // namespace

std::unique_ptr<TFont> DQCreateAPIFont(TFont *Font, int Angle, int Width)
{
    auto f = std::make_unique<TFont>();
    MakeAPIFont(*f, Font, Angle, Width);
    return f;
}

TFont &DQScratchAPIFont(TFont *Font, int Angle, int Width)
{
    // Assign and the two setters rewrite every field a fresh font would take
    // over, and nothing changes this font's own resolution: it reads as a
    // font just made.
    thread_local TFont scratch;
    MakeAPIFont(scratch, Font, Angle, Width);
    return scratch;
}

namespace {

// The resolution of the fonts DQScratchAPIFont hands out (a font as made).
int ScratchPixelsPerInch()
{
    static const int ppi = TFont().PixelsPerInch();
    return ppi;
}

} // namespace

TFontSpec DQAPIFontSpec(TFont *Font, int Angle, int Width, int DeviceDpi)
{
    // The turned copy has the font's height at its own resolution, which
    // at the device's is the font's own height there when the two agree.
    if (DeviceDpi != ScratchPixelsPerInch())
        return DQScratchAPIFont(Font, Angle, Width).Spec(DeviceDpi);
    TFontSpec s = Font->Spec(DeviceDpi);
    s.Orientation = Angle * 10;
    if (Width > 0)
        s.CharWidth = Width;
    return s;
}

void DQTurnCanvasFont(TCanvas *Canvas, int Angle, int Width)
{
    // What selecting the turned copy of the canvas font leaves in the canvas
    // font, without the two copies: the height goes to the copy's
    // resolution and back, the angle and the width are set.
    TFont *f = Canvas->Font();
    int height = f->Height();
    if (f->PixelsPerInch() != ScratchPixelsPerInch()) {
        // The round trip depends on the height and the resolution only; a
        // run of texts in one font asks for the same one again and again.
        struct Trip
        {
            bool Known = false;
            int Height = 0;
            int PixelsPerInch = 0;
            int Result = 0;
        };
        thread_local Trip last;
        if (!last.Known || last.PixelsPerInch != f->PixelsPerInch() || last.Height != height) {
            thread_local TFont probe;
            probe.SetPixelsPerInch(ScratchPixelsPerInch());
            probe.SetHeight(f->HeightAt(ScratchPixelsPerInch()));
            last = Trip{true, height, f->PixelsPerInch(), probe.HeightAt(f->PixelsPerInch())};
        }
        height = last.Result;
    }
    f->SetHeight(height);
    f->SetOrientation(Angle * 10);
    if (Width > 0)
        f->SetCharWidth(Width);
}
