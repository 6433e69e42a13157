#pragma once
// Simple HTML-like font tags inside memo text: a line is split into text
// runs and tags, a tag is applied to a font, and fonts to return to are kept
// on a stack. Bad colour names and sizes in a tag are ignored: the tags are
// applied while drawing, where an error would lose the page.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/gui/Graphics.h"

enum TDQDocMode { dqdmDesigning, dqdmPrinting, dqdmPreviewing, dqdmNone };

struct TDQtmlElement
{
    QString H_tag; // lower case; empty for a text run
    QString H_str;
    QStringList H_paras;  // attribute names, lower case
    QStringList H_values; // attribute values
    QString H_TagStr;     // raw text between "<" and ">"
};

struct TDQHtmlParaValue
{
    QString ParaName;
    QString ParaValue;
};

using TDQHtmlList = QList<TDQtmlElement>;

class TDQHtmlFontStack : public TObject
{
    DQ_CLASS(TDQHtmlFontStack, TObject)
public:
    TDQHtmlFontStack() = default;
    ~TDQHtmlFontStack() override;
    // Keeps a copy.
    void Push(TFont *Font);
    // A copy of the last font pushed (removed from the stack), or null.
    std::unique_ptr<TFont> Pop();
    int Count() const { return static_cast<int>(FFontList.size()); }

private:
    std::vector<std::unique_ptr<TFont>> FFontList;
};

void DQHtmlAnalyseElement(const QString &Text, TDQHtmlList &List);
// Applies one tag element to Font. TagList (optional) records the tags
// still open.
void DQHtmlSetFont(TFont *aFont, const TDQtmlElement &aElement, TDQHtmlFontStack *aFontStack, TDQDocMode aDocMode,
                   double aScale, QStringList *aTagList);
// "#RRGGBB" or a colour name with or without "cl"; false when unknown.
bool DQHtmlGetFontColor(const QString &Text, TColor &Color);
// Sets the font's size from a points text (quotes removed); a text that is
// no positive number is ignored.
void DQHtmlGetFontSize(TFont *Font, const QString &Text, TDQDocMode aDocMode, double aScale);
QString DQHtmlGetFontFace(const QString &Text);
// The text as an integer; -1 when it is none.
int HtmlGetFontCharset(const QString &Text);
