/*
 * Wraps text into lines measured on a canvas and supplies small helpers for strings and numbers.
 * DQWrapStrings hands each source line to one TWrapper, which cuts it into words, fits them
 * against the width and appends finished lines to the destination list. The wrapper carries the
 * unfinished line, its width and the height total from step to step, so its methods must run in
 * that order. HTML tags change the canvas font during measuring, so the font is saved around the
 * whole run. The remaining functions keep no state of their own, and those with an in-out position
 * count from 1.
 */
#include "report/model/TextUtils.h"

#include <cstdlib>
#include <memory>

#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "report/model/HtmlMarkup.h"

const TDQCharSet &DQBreakChars()
{
    static const TDQCharSet set = [] {
        TDQCharSet s;
        s.set(' ');
        s.set('\r');
        s.set('-');
        return s;
    }();
    return set;
}

const QStringList &DQChineseBreakChars()
{
    // The marks are separated by single spaces, so each list entry is one mark and contains()
    // compares a whole character with it.
    static const QStringList list = QString::fromUtf8(
        "。 . ， , 、 ； ; ： : ？ ? ！ ! … — · ˉ ’ ” ～ ∶ ＂ ＇ ｀ ｜ 〕 〉 》 」 』 ． 〗 】 ） ］ ｝")
                                        .split(u' ');
    return list;
}

namespace {

// Length of the character at i in UTF-16 units (a surrogate pair is one).
qsizetype CharLen(QStringView S, qsizetype i)
{
    // A high surrogate without its partner counts as one unit, so loops that step by this length
    // still move forward and stay inside the text.
    if (S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate())
        return 2;
    return 1;
}

// The state of one wrapping run. Text gathers in FLine until Flush appends it to FDst; FLineWidth
// must match the measured text in it, while tags are added without width.
class TWrapper
{
public:
    TWrapper(QStringList &Dst, TCanvas *Canvas, int Width, int LineSpacing, bool ChineseRule, bool CharWrap,
             bool HtmlTags, bool Horizontal, bool MarkWrapped)
        : FDst(Dst), FCanvas(Canvas), FWidth(Width), FLineSpacing(LineSpacing), FChineseRule(ChineseRule),
          FCharWrap(CharWrap), FHtmlTags(HtmlTags), FHorizontal(Horizontal), FMarkWrapped(MarkWrapped)
    {
    }

    // Wraps one source line. Carriage returns split it into parts that are wrapped one by one; the
    // parts hold none themselves, so the recursion goes one level deep.
    void SourceLine(QString S)
    {
        FLineHeight = FLineSpacing + FontHeight();
        S.remove(u'\n');
        if (S.contains(u'\r')) {
            const QStringList parts = S.split(u'\r');
            for (const QString &p : parts)
                SourceLine(p);
            return;
        }
        FLine.clear();
        FLineWidth = 0;
        // Cleared even for an empty source line, so the final Flush still puts out one blank line
        // for it.
        FFlushed = false;
        FMark = S.startsWith(u'\x01');
        if (FMark)
            S.remove(0, 1); // the mark is put back when the line is flushed
        if (!FHtmlTags) {
            CutWords(S);
        } else {
            TDQHtmlList elements;
            DQHtmlAnalyseElement(S, elements);
            // Tags wait here until the next text element, then enter the line without being
            // measured; those after the last text are added at the end.
            QString tags;
            for (const TDQtmlElement &e : elements) {
                if (!e.H_tag.isEmpty() || !e.H_TagStr.isEmpty()) {
                    DQHtmlSetFont(FCanvas->Font(), e, &FStack, dqdmPrinting, 1, nullptr);
                    tags += u'<' + e.H_TagStr + u'>';
                } else {
                    FLine += tags;
                    tags.clear();
                    // The tallest font met so far sets the height, and Flush does not reset it, so
                    // later lines cut from the same source line keep it.
                    FLineHeight = std::max(FLineHeight, FLineSpacing + FontHeight());
                    CutWords(e.H_str);
                }
            }
            FLine += tags;
            AddWord(QString());
        }
        if (!FFlushed)
            Flush();
    }

    int Total() const { return FTotal; }

private:
    int FontHeight() const { return std::abs(FCanvas->FontSpec().Height); }

    // Length of the text along the writing direction. Vertical text is summed character by
    // character: three characters 16 high measure 48, and FWidth is then the limit downwards.
    int Measure(const QString &T) const
    {
        if (FHorizontal)
            return DQWideCanvasTextWidth(FCanvas, T);
        int h = 0;
        for (qsizetype i = 0; i < T.size(); i += CharLen(T, i))
            h += DQWideCanvasTextHeight(FCanvas, T.mid(i, CharLen(T, i)));
        return h;
    }

    static bool IsWordEnd(const QString &S, qsizetype i)
    {
        // Any character above 127 ends a word, so such text can break after each character. The
        // test also comes first to keep the index within the 256 bits of the set.
        const char16_t c = S[i].unicode();
        return c > 127 || DQBreakChars().test(c);
    }

    // Cuts the text into words and adds them in turn. The character that ends a word stays with
    // it: "ab cd-ef" gives "ab ", "cd-" and "ef".
    void CutWords(const QString &S)
    {
        qsizetype pos = 0;
        while (pos < S.size()) {
            qsizetype end = pos;
            while (end < S.size()) {
                const bool stop = IsWordEnd(S, end);
                end += CharLen(S, end);
                if (stop)
                    break;
            }
            const QString word = S.mid(pos, end - pos);
            // When the word fits but the punctuation mark after it would not, the line is ended
            // early so that the mark does not start the next one. With width 100, a line at 80 and
            // word and mark 16 wide each, 112 exceeds 100, so the word moves down too.
            if (FChineseRule && end < S.size() && word.back().unicode() > 127 && !FLine.isEmpty()) {
                const QString next = S.mid(end, CharLen(S, end));
                if (FLineWidth + Measure(word + next) > FWidth && DQChineseBreakChars().contains(next)) {
                    if (FMarkWrapped && !FCharWrap)
                        FMark = true;
                    Flush();
                }
            }
            AddWord(word);
            pos = end;
        }
    }

    void Append(const QString &Part, int W)
    {
        FLine += Part;
        FLineWidth += W;
        // An empty part leaves the flag alone, so it cannot cause an extra blank line after a
        // flush.
        if (!Part.isEmpty())
            FFlushed = false;
    }

    // Width of Word when it fits in Avail, else -1. Long words are first
    // tried by growing prefixes, so cutting one over many lines does not
    // measure its whole rest again for every line.
    int FitWidth(QStringView Word, int Avail) const
    {
        // Prefixes of 256, 1024, 4096 and so on are tried before the whole; the first one too wide
        // settles the answer.
        for (qsizetype k = 256; k < Word.size(); k *= 4) {
            qsizetype cut = k;
            // Takes in the second half of a surrogate pair, so that the prefix does not end inside
            // a character.
            if (Word[cut - 1].isHighSurrogate())
                ++cut;
            if (Measure(Word.left(cut).toString()) > Avail)
                return -1;
        }
        const int w = Measure(Word.toString());
        return w <= Avail ? w : -1;
    }

    // A word that does not fit is cut over as many lines as it needs; a
    // loop, not recursion, so a very long word cannot exhaust the stack.
    void AddWord(const QString &Whole)
    {
        // A lone #1 is the line mark, not text, and takes no room.
        if (Whole == u"\x01")
            return;
        qsizetype from = 0;
        while (from < Whole.size()) {
            const QStringView Word = QStringView(Whole).mid(from);
            if (const int w = FitWidth(Word, FWidth - FLineWidth); w >= 0) {
                Append(Word.toString(), w);
                return;
            }
            qsizetype used = 0;
            if (FLine.isEmpty()) {
                // At least one character per line, then as many as stay below the width.
                used = CharLen(Word, 0);
                int width = Measure(Word.left(used).toString());
                while (used < Word.size()) {
                    const qsizetype n = CharLen(Word, used);
                    const int cw = Measure(Word.mid(used, n).toString());
                    // Stops at the width as well as above it: with width 100 and characters 20
                    // wide, a longer word is cut after four, as 80 + 20 reaches 100.
                    if (width + cw >= FWidth)
                        break;
                    width += cw;
                    used += n;
                }
                Append(Word.left(used).toString(), width);
            } else if (FCharWrap) {
                // Fills what is left of the line with the start of the word. With width 100, a
                // line at 70 and characters 12 wide, two fit (94) and a third would make 106.
                int width = 0;
                qsizetype i = 0;
                while (i < Word.size()) {
                    const qsizetype n = CharLen(Word, i);
                    if (i + n >= Word.size())
                        break; // leave at least the last character
                    const int cw = Measure(Word.mid(i, n).toString());
                    if (FLineWidth + width + cw > FWidth)
                        break;
                    width += cw;
                    i += n;
                }
                used = i;
                Append(Word.left(used).toString(), width);
            } else if (FMarkWrapped) {
                // Marks the line being ended as broken by the width; the word itself goes whole to
                // the next line.
                FMark = true;
            }
            // Nothing of the word may have been used yet. The flush empties the line, so the next
            // pass either fits the rest or takes at least one character, and the loop ends.
            Flush();
            from += used;
            if (from + 1 == Whole.size() && Whole[from] == u'\x01')
                return;
        }
    }

    // Puts out the current line, with #1 in front when marked, and adds its height to the total.
    // The mark is cleared, so it applies to one line.
    void Flush()
    {
        FDst.append(FMark ? u'\x01' + FLine : FLine);
        FTotal += FLineHeight;
        FLine.clear();
        FLineWidth = 0;
        FMark = false;
        FFlushed = true;
    }

    QStringList &FDst;
    TCanvas *FCanvas;
    int FWidth, FLineSpacing;
    bool FChineseRule, FCharWrap, FHtmlTags, FHorizontal, FMarkWrapped;
    TDQHtmlFontStack FStack;
    QString FLine;
    int FLineWidth = 0;
    int FLineHeight = 0;
    int FTotal = 0;
    bool FFlushed = false;
    bool FMark = false;
};

} // namespace

int DQWrapStrings(const QStringList &aSrc, QStringList &aDst, TCanvas *aCanvas, int aWidth, int aLineSpacing,
                  bool aChineseRule, bool aCharWrap, bool aHtmlTags, bool aHorizontal, bool aMarkWrapped)
{
    TFont saved;
    saved.Assign(aCanvas->Font());
    TWrapper w(aDst, aCanvas, aWidth, aLineSpacing, aChineseRule, aCharWrap, aHtmlTags, aHorizontal, aMarkWrapped);
    // The font is put back on both ways out, also when measuring throws.
    try {
        for (const QString &line : aSrc)
            w.SourceLine(line);
    } catch (...) {
        aCanvas->Font()->Assign(&saved);
        throw;
    }
    aCanvas->Font()->Assign(&saved);
    return w.Total();
}

TSize DQWideCanvasTextExtent(TCanvas *Canvas, const QString &Text) { return Canvas->TextExtent(Text); }
int DQWideCanvasTextWidth(TCanvas *Canvas, const QString &Text) { return Canvas->TextWidth(Text); }
int DQWideCanvasTextHeight(TCanvas *Canvas, const QString &Text) { return Canvas->TextHeight(Text); }

// The range test comes first because the set has 256 bits; characters beyond that belong to no
// set.
bool DQWideCharIn(QChar C, const TDQCharSet &Set) { return C.unicode() <= 255 && Set.test(C.unicode()); }

// Counts bracket depth from i until it is back at 0. For "a+[b[1]]" with i = 3 the depth runs 1,
// 1, 2, 2, 1, 0, j becomes 8 and the result is "b[1]".
QString DQGetBrackedVariable(const QString &S, int &i, int &j)
{
    const int len = static_cast<int>(S.size());
    if (len == 0 || i < 1 || i >= len)
        return QString();
    int depth = 0;
    bool inSingle = false, inDouble = false, first = true;
    int k = i;
    do {
        const QChar c = S[k - 1];
        // Each kind of quote is ignored inside the other, so the apostrophe in "it's" does not
        // open a quoted part.
        if (c == u'"' && !inSingle)
            inDouble = !inDouble;
        else if (c == u'\'' && !inDouble)
            inSingle = !inSingle;
        else if (!inSingle && !inDouble) {
            if (c == u'[') {
                if (first) {
                    i = k;
                    first = false;
                }
                ++depth;
            } else if (c == u']') {
                --depth;
            }
        }
        ++k;
    } while (depth != 0 && k <= len);
    j = k - 1;
    if (depth != 0 || S[i - 1] != u'[')
        return QString();
    return S.mid(i, j - i - 1);
}

QString DQRemoveQuotes(const QString &S)
{
    // Takes off one outer pair; a bare pair of quotes with nothing between them is returned as it
    // is.
    if (S.size() >= 3 && S.front() == u'"' && S.back() == u'"')
        return S.mid(1, S.size() - 2);
    return S;
}

QString DQTrim(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S[n - 1] == u' ')
        --n;
    return S.left(n);
}

// A one-character separator is matched exactly, a longer one without regard to case and with a
// space on both sides. For "a and b" with "and" and Pos 1 the token is "a" and Pos becomes 7, on
// the "b".
QString DQStrGetToken(const QString &S, const QString &Sep, int &Pos)
{
    if (Pos <= 0)
        return QString();
    // Reached after a separator at the very end: "a," gives "a", then one empty token with Pos -1.
    if (Pos > S.size()) {
        Pos = -1;
        return QString();
    }
    const QString rest = S.mid(Pos - 1);
    QString searched = Sep;
    qsizetype p;
    if (Sep.size() == 1) {
        p = rest.indexOf(Sep);
    } else {
        searched = u' ' + AnsiUpperCase(Sep) + u' ';
        p = AnsiUpperCase(rest).indexOf(searched);
    }
    if (p < 0 || Sep.isEmpty()) {
        Pos = -1;
        return rest;
    }
    Pos += static_cast<int>(p + searched.size());
    return rest.left(p);
}

// Text after the last #1 is no field, and a missing field gives an empty string.
QString DQExtractField(const QString &S, int N)
{
    if (N < 1)
        return QString();
    qsizetype start = 0;
    for (int k = 1;; ++k) {
        const qsizetype end = S.indexOf(u'\x01', start);
        if (end < 0)
            return QString();
        if (k == N)
            return S.mid(start, end - start);
        start = end + 1;
    }
}

// Cuts away what surrounds the number, then the thousand separators: "Price 1,234.50 USD" becomes
// "1234.50" when the separator is a comma. Text without digits ends up empty.
QString DQDeleteNoNumberChar(const QString &S, const TFormatSettings &Settings)
{
    QString s = Trim(S);
    qsizetype i = 0;
    while (i < s.size() && s[i] != u'-' && !(s[i] >= u'0' && s[i] <= u'9'))
        ++i;
    s = s.mid(i, 255);
    while (!s.isEmpty() && !(s.back() >= u'0' && s.back() <= u'9'))
        s.chop(1);
    s.remove(Settings.ThousandSeparator);
    return s;
}

bool DQisNumeric(const QString &S)
{
    TFormatSettings fs = DQFormatSettings();
    fs.DecimalSeparator = u'.';
    double v;
    return TryStrToFloat(S, v, fs);
}

double DQRound(double X, int N)
{
    if (N == 0)
        return static_cast<double>(Round(X));
    // The value is rounded by printing and reading it back, so both steps must share fixed
    // separators, whatever the user's settings are. A negative N rounds to whole numbers, not to
    // tens.
    TFormatSettings fs = DQFormatSettings();
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    const QString text = FormatFloat(QStringLiteral("#.") + QString(std::max(N, 0), u'0'), X, fs);
    double v = 0;
    // "#." prints nothing for values that round to zero.
    if (!TryStrToFloat(text, v, fs) && !TryStrToFloat(QStringLiteral("0") + text, v, fs))
        v = 0;
    return v;
}

bool DQVarTypeIsString(const Variant &V)
{
    return V.Type() == varOleStr || V.Type() == varString || V.Type() == varUString;
}
