/*
 * Splits a line into text runs and tags and carries a font through them. The elements from
 * DQHtmlAnalyseElement go in order to DQHtmlSetFont with one font and one stack, so that after
 * each tag the font is the one for the text that follows. The font, sup and sub tags save the font
 * on the stack and their closing tags bring it back, while b, i, u and strike change the style in
 * place. A style set inside a font tag therefore ends with it.
 */
#include "report/model/HtmlMarkup.h"

#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"

DQ_IMPLEMENT_CLASS(TDQHtmlFontStack)

TDQHtmlFontStack::~TDQHtmlFontStack() = default;

void TDQHtmlFontStack::Push(TFont *Font)
{
    auto copy = std::make_unique<TFont>();
    copy->Assign(Font);
    FFontList.push_back(std::move(copy));
}

std::unique_ptr<TFont> TDQHtmlFontStack::Pop()
{
    if (FFontList.empty())
        return nullptr;
    std::unique_ptr<TFont> top = std::move(FFontList.back());
    FFontList.pop_back();
    return top;
}

namespace {

// A name ends at an equals sign followed directly by a double quote. An unquoted value is not
// recognised: size=8 color="red" yields one attribute named "size=8 color", which DQHtmlSetFont
// ignores. Names and values are appended together, so one index fits both lists.
void ReadAttributes(const QString &Text, TDQtmlElement &E)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype eq = Text.indexOf(QStringLiteral("=\""), from);
        if (eq < 0)
            return;
        TDQHtmlParaValue pv;
        pv.ParaName = Trim(Text.mid(from, eq - from)).toLower();
        const qsizetype close = Text.indexOf(u'"', eq + 2);
        // Without a closing quote the rest of the tag becomes the value and the scan ends.
        pv.ParaValue = close < 0 ? Text.mid(eq + 2) : Text.mid(eq + 2, close - eq - 2);
        E.H_paras.append(pv.ParaName);
        E.H_values.append(pv.ParaValue);
        if (close < 0)
            return;
        from = close + 1;
    }
}

void AddOpen(QStringList *TagList, const QString &Tag)
{
    if (TagList)
        TagList->append(Tag);
}

void AddClose(QStringList *TagList, const QString &Tag)
{
    if (!TagList)
        return;
    // For "</b>" this builds "<b>". If that is the last entry the pair cancels out, otherwise the
    // closing tag is added to the list.
    const QString open = QStringLiteral("<") + Tag.mid(2);
    if (!TagList->isEmpty() && TagList->last().startsWith(open))
        TagList->removeLast();
    else
        TagList->append(Tag);
}

// "clRed" is written as "Red", which DQHtmlGetFontColor reads back by putting "cl" in front again.
QString ColorName(TColor c)
{
    QString s = ColorToString(c);
    if (s.startsWith(QStringLiteral("cl")))
        s.remove(0, 2);
    return s;
}

// Spells out four attributes of the font as it now is, even when the source tag set only one, so
// the recorded tag does not depend on the fonts around it.
QString FontTag(TFont *F)
{
    return QStringLiteral("<font face=\"%1\" size=\"%2\" charset=\"%3\" color=\"%4\">")
        .arg(F->Name())
        .arg(F->Size())
        .arg(F->Charset())
        .arg(ColorName(F->Color()));
}

} // namespace

void DQHtmlAnalyseElement(const QString &Text, TDQHtmlList &List)
{
    List.clear();
    QString rest = Text;
    // Each pass takes one element off the front: "a<b>c" gives the text "a", the tag "b" and the
    // text "c".
    while (!rest.isEmpty()) {
        TDQtmlElement e;
        const qsizetype lt = rest.indexOf(u'<');
        if (lt < 0) {
            e.H_str = rest;
            rest.clear();
        } else if (lt > 0) {
            e.H_str = rest.left(lt);
            rest.remove(0, lt);
        } else {
            const qsizetype gt = rest.indexOf(u'>');
            if (gt < 0) {
                // An unclosed "<" ends the scan. The text from there on is dropped, and an element
                // with neither tag nor text is added.
                rest.clear();
            } else {
                e.H_TagStr = rest.mid(1, gt - 1);
                rest.remove(0, gt + 1);
                const QString raw = Trim(e.H_TagStr);
                const qsizetype sp = raw.indexOf(u' ');
                e.H_tag = (sp < 0 ? raw : raw.left(sp)).toLower();
                if (sp >= 0)
                    ReadAttributes(Trim(raw.mid(sp + 1)), e);
            }
        }
        List.append(e);
    }
}

bool DQHtmlGetFontColor(const QString &Text, TColor &Color)
{
    const QString t = Trim(Text);
    if (t.startsWith(u'#')) {
        bool ok = false;
        const uint rgb = t.mid(1).toUInt(&ok, 16);
        // Seven characters are the "#" and six digits: "#FF8000" splits into red 255, green 128
        // and blue 0. A short form such as "#F80" is refused and leaves Color alone.
        if (!ok || t.size() != 7)
            return false;
        Color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        return true;
    }
    if (IdentToColor(t, Color))
        return true;
    return IdentToColor(QStringLiteral("cl") + t, Color);
}

void DQHtmlGetFontSize(TFont *Font, const QString &Text, TDQDocMode aDocMode, double aScale)
{
    QString t = Text;
    t.remove(u'"');
    t.remove(u'\'');
    int size = 0;
    if (!TryStrToInt(t, size) || size <= 0)
        return;
    Font->SetSize(size);
    if (aDocMode == dqdmPrinting)
        return;
    // The height is in pixels at 96 per inch and replaces the one SetSize gave, so it must be set
    // last. Ten points are 13.33 pixels, rounded to -13; at a scale of 1.25 they are 16.67, cut to
    // -16.
    if (aScale != 1)
        Font->SetHeight(-static_cast<int>(Trunc(aScale * size * 96 / 72)));
    else
        Font->SetHeight(-static_cast<int>(Round(size * 96.0 / 72)));
}

QString DQHtmlGetFontFace(const QString &Text) { return Text; }

int HtmlGetFontCharset(const QString &Text)
{
    int v = 0;
    return TryStrToInt(Text, v) ? v : -1;
}

// A text run has an empty tag and changes nothing, nor does an unknown tag. aFontStack must not be
// null, as the font, sup and sub tags use it unchecked.
void DQHtmlSetFont(TFont *aFont, const TDQtmlElement &aElement, TDQHtmlFontStack *aFontStack, TDQDocMode aDocMode,
                   double aScale, QStringList *aTagList)
{
    const QString &tag = aElement.H_tag;
    if (tag == u"font") {
        // Pushed before the attributes are read, and even if none of them is valid, so that the
        // matching "</font>" has a copy to return to.
        aFontStack->Push(aFont);
        for (qsizetype i = 0; i < aElement.H_paras.size(); ++i) {
            const QString &name = aElement.H_paras[i];
            const QString value = aElement.H_values.value(i);
            if (name == u"face") {
                aFont->SetName(DQHtmlGetFontFace(value));
            } else if (name == u"size") {
                DQHtmlGetFontSize(aFont, value, aDocMode, aScale);
            } else if (name == u"color") {
                TColor c;
                if (DQHtmlGetFontColor(value, c))
                    aFont->SetColor(c);
            } else if (name == u"charset") {
                const int cs = HtmlGetFontCharset(value);
                // Keeps out the -1 of a text that is no number, and numbers too large for a
                // charset, which the cast would turn into another one.
                if (cs >= 0 && cs <= 255)
                    aFont->SetCharset(static_cast<TFontCharset>(cs));
            }
        }
        AddOpen(aTagList, FontTag(aFont));
        return;
    }
    struct StyleTag { const char16_t *Name; TFontStyle Style; };
    static const StyleTag styles[] = {{u"b", fsBold}, {u"i", fsItalic}, {u"u", fsUnderline}, {u"strike", fsStrikeOut}};
    for (const StyleTag &s : styles) {
        const QString name = QString::fromUtf16(s.Name);
        if (tag == name) {
            // Styles are a set and are not counted: in "<b><b>x</b>y" the y is no longer bold.
            aFont->SetStyle(aFont->Style() + TFontStyles{s.Style});
            AddOpen(aTagList, QStringLiteral("<") + name + u'>');
            return;
        }
        if (tag == u'/' + name) {
            aFont->SetStyle(aFont->Style() - TFontStyles{s.Style});
            AddClose(aTagList, QStringLiteral("</") + name + u'>');
            return;
        }
    }
    if (tag == u"sup" || tag == u"sub") {
        aFontStack->Push(aFont);
        // Two thirds in whole numbers, multiplied first: 10 points give 6. Working out 2 / 3 first
        // would give 0.
        aFont->SetSize(aFont->Size() * 2 / 3);
        AddOpen(aTagList, QStringLiteral("<sup>"));
        return;
    }
    if (tag == u"/font" || tag == u"/sup" || tag == u"/sub") {
        // Takes the copy on top without checking which tag pushed it. A stray closing tag on an
        // empty stack leaves the font as it is.
        if (std::unique_ptr<TFont> f = aFontStack->Pop())
            aFont->Assign(f.get());
        AddClose(aTagList, QStringLiteral("<") + tag + u'>');
    }
}
