/*
 * Supplies what the formatting bars show: the entries of the size, frame-width and font lists, and
 * the state of the text and frame controls for the current selection. Font sizes pass through one
 * table of named sizes in both directions, from text to value and from font to text. Font names
 * are gathered from a font configuration's XML and from lists of faces, then merged without regard
 * to case and sorted. The state functions start from a default record and return it early when the
 * page or the selection gives nothing to show.
 */
#include "report/designer/FormatBars.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "platform/gui/Graphics.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/PictureDraw.h"
#include "report/model/Styles.h"
#include "report/model/Units.h"
#include "report/model/View.h"

namespace {

const char16_t *const PointSizes[] = {u"5",  u"6",  u"7",  u"8",  u"9",  u"10", u"11", u"12", u"14", u"16",
                                      u"18", u"20", u"22", u"24", u"26", u"28", u"36", u"48", u"72"};

// Named sizes are offered and shown only under this default font; DQFontSizeOfText understands
// them under any.
bool HasNamedSizes(const QString &DefaultFontName) { return DefaultFontName == QStringLiteral("宋体"); }

} // namespace

QStringList DQFontSizeList(const QString &DefaultFontName)
{
    QStringList list;
    // Named sizes come before the point sizes. The count 13 is repeated in each loop over the two
    // named-size tables, so it must change together with them.
    if (HasNamedSizes(DefaultFontName))
        for (int i = 0; i < 13; ++i)
            list << QString::fromUtf16(DQDefaultFontSizeStr[i]);
    for (const char16_t *s : PointSizes)
        list << QString::fromUtf16(s);
    return list;
}

QStringList DQFontSizeList() { return DQFontSizeList(DQDefaultFontName()); }

QStringList DQFrameWidthList()
{
    return {QStringLiteral("0.1"), QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("1.5"),
            QStringLiteral("2"),   QStringLiteral("3"),   QStringLiteral("4"), QStringLiteral("5"),
            QStringLiteral("6"),   QStringLiteral("7"),   QStringLiteral("8"), QStringLiteral("9"),
            QStringLiteral("10")};
}

// The two kinds of text give different measures: a named size yields its table entry, which
// DQFontSizeText compares with a font's Height, while a number yields points. Size is left as it
// was when the text is refused, as "10.5" is, since only whole numbers are read.
bool DQFontSizeOfText(const QString &Text, int &Size)
{
    const QString t = Text.trimmed();
    for (int i = 0; i < 13; ++i)
        if (t == QString::fromUtf16(DQDefaultFontSizeStr[i])) {
            Size = DQDefaultFontSize[i];
            return true;
        }
    bool ok = false;
    const int points = t.toInt(&ok);
    // A size of 0 or below, or beyond any printable size, is no size.
    if (!ok || points <= 0 || points > 1638)
        return false;
    Size = points;
    return true;
}

QString DQFontSizeText(const TFont &Font, const QString &DefaultFontName)
{
    if (HasNamedSizes(DefaultFontName))
        for (int i = 0; i < 13; ++i)
            if (DQDefaultFontSize[i] == Font.Height())
                return QString::fromUtf16(DQDefaultFontSizeStr[i]);
    // Reached also under the named-size font when the height matches no table entry.
    return QString::number(Font.Size());
}

QString DQFrameWidthText(int32_t Width)
{
    // Two significant digits, without trailing zeros, give the same form as the entries of
    // DQFrameWidthList: 1.46 pixels becomes "1.5" and 1.04 becomes "1".
    return QString::number(DQFromMMThousandths(Width, dqutScreenPixels), 'g', 2);
}

// Pairs each tested family name with the family its rule assigns, in document order. A rule with
// tests A and B and then an edit C first adds both names with an empty family, then fills in C for
// both. A rule without a family edit leaves the second part empty. Malformed XML ends the loop,
// and the pairs read so far are returned.
QList<QPair<QString, QString>> DQFontTableFamilies(const QByteArray &FontsConf)
{
    QList<QPair<QString, QString>> table;
    QXmlStreamReader xml(FontsConf);
    // The names are the strings of the family tests; the family a name is
    // mapped to is the first string of its rule's family edit.
    int inFamilyTest = 0, inFamilyEdit = 0;
    // Index of the current rule's first pair; a later edit fills in the pairs from here on and
    // leaves those of earlier rules alone.
    qsizetype ruleStart = 0;
    QString assigned;
    // Looks through the whole table, so a name tested in several rules keeps the pair from the
    // first.
    const auto known = [&table](const QString &Name) {
        for (const auto &e : table)
            if (e.first.compare(Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("match")) {
                ruleStart = table.size();
                assigned.clear();
            } else if (xml.name() == QLatin1String("test")) {
                inFamilyTest = xml.attributes().value(QLatin1String("name")) == QLatin1String("family") ? 1 : 0;
            } else if (xml.name() == QLatin1String("edit")) {
                inFamilyEdit = xml.attributes().value(QLatin1String("name")) == QLatin1String("family") ? 1 : 0;
            } else if ((inFamilyTest || inFamilyEdit) && xml.name() == QLatin1String("string")) {
                // This reads past the string's own end tag, so the loop next sees its sibling or
                // the end of the test or edit.
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (inFamilyTest && !text.isEmpty() && !known(text)) {
                    // The family is already known here if the edit came before the test; otherwise
                    // it is empty until the edit is read.
                    table.append({text, assigned});
                } else if (inFamilyEdit && assigned.isEmpty() && !text.isEmpty()) {
                    // Only the first non-empty string counts; the later ones are fallbacks and are
                    // passed over.
                    assigned = text;
                    for (qsizetype k = ruleStart; k < table.size(); ++k)
                        table[k].second = assigned;
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("test"))
                inFamilyTest = 0;
            else if (xml.name() == QLatin1String("edit"))
                inFamilyEdit = 0;
            else if (xml.name() == QLatin1String("match"))
                ruleStart = table.size();
        }
    }
    return table;
}

QStringList DQFontTableNames(const QByteArray &FontsConf)
{
    QStringList names;
    for (const auto &e : DQFontTableFamilies(FontsConf))
        names << e.first;
    return names;
}

QStringList DQFontNameList(const QStringList &TableNames, const QStringList &Families)
{
    QStringList out;
    // Table names go first, so their spelling is kept when a family differs from one only in case.
    for (const QStringList *list : {&TableNames, &Families})
        for (const QString &n : *list) {
            const QString name = n.trimmed();
            if (name.isEmpty())
                continue;
            bool known = false;
            for (const QString &o : out)
                known = known || o.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                out << name;
        }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// Each option set can only exclude, so a face must satisfy all of them and passes when none is
// set. Setting both dqfoNoOEMFonts and dqfoOEMFontsOnly leaves no face at all.
bool DQFontPassesOptions(const TDQFontFace &Face, TDQFontListOptions Options)
{
    if (Options.Contains(dqfoAnsiOnly) && Face.Charset != 0)
        return false;
    if (Options.Contains(dqfoTrueTypeOnly) && !(Face.FontType & dqftTrueType))
        return false;
    if (Options.Contains(dqfoFixedPitchOnly) && !Face.FixedPitch)
        return false;
    if (Options.Contains(dqfoNoOEMFonts) && Face.Charset == 255)
        return false;
    if (Options.Contains(dqfoOEMFontsOnly) && Face.Charset != 255)
        return false;
    if (Options.Contains(dqfoNoSymbolFonts) && Face.Charset == 2)
        return false;
    // This refuses only faces marked as raster: one with neither flag passes here but fails
    // dqfoTrueTypeOnly.
    if (Options.Contains(dqfoScalableOnly) && (Face.FontType & dqftRaster))
        return false;
    return true;
}

QList<TDQFontFace> DQFontBoxFaces(const QList<TDQFontFace> &Screen, const QList<TDQFontFace> &Printer,
                                  TDQFontDevice Device, TDQFontListOptions Options)
{
    QList<TDQFontFace> out;
    auto take = [&](const QList<TDQFontFace> &Faces) {
        for (TDQFontFace f : Faces) {
            f.Name = f.Name.trimmed();
            // Options are tested before duplicates, so a screen face they refuse does not keep out
            // a printer face of the same name.
            if (f.Name.isEmpty() || !DQFontPassesOptions(f, Options))
                continue;
            bool known = false;
            for (const TDQFontFace &o : out)
                known = known || o.Name.compare(f.Name, Qt::CaseInsensitive) == 0;
            if (known)
                continue;
            if (f.Charset != 2)
                f.FontType |= dqftNotSymbol;
            out << f;
        }
    };
    // The screen comes first: for a name on both devices its face is kept, with its charset and
    // type, and the printer's is dropped.
    if (Device == dqfdScreen || Device == dqfdBoth)
        take(Screen);
    if (Device == dqfdPrinter || Device == dqfdBoth)
        take(Printer);
    std::stable_sort(out.begin(), out.end(), [](const TDQFontFace &a, const TDQFontFace &b) {
        const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return out;
}

TDQTextBarState DQTextBarState(TDQReportPageEditor &Editor)
{
    TDQTextBarState s;
    TDQDesignSession *d = Editor.Session();
    if (!d || !d->CurrentPage() || DQDesignPageKind(d->CurrentPage()) == dqdpkDialog)
        return s;
    const TDQSelectionType sel = Editor.GetSelectionStatus();
    // A multiple selection enables the bar even without a text object in it; HasValues then stays
    // false.
    s.Enabled = sel.Contains(dqssMemo) || sel.Contains(dqssMultiple);
    if (!s.Enabled)
        return s;
    TDQCustomMemoView *memo = dynamic_cast<TDQCustomMemoView *>(Editor.TopSelectedView());
    // When the top selected view is no text object, the first selected one in page order supplies
    // the values.
    if (!memo)
        for (TDQView *v : d->CurrentPage()->PageObjects())
            if (v && Editor.IsSelected(v) && !memo)
                memo = dynamic_cast<TDQCustomMemoView *>(v);
    if (!memo || !memo->Font())
        return s;
    const TFont &f = *memo->Font();
    s.HasValues = true;
    s.FontName = f.Name();
    // Uses the same default font as DQFontSizeList without arguments, so a named size shown here
    // is also an entry of that list.
    s.SizeText = DQFontSizeText(f, DQDefaultFontName());
    s.Bold = f.Style().Contains(fsBold);
    s.Italic = f.Style().Contains(fsItalic);
    s.Underline = f.Style().Contains(fsUnderline);
    s.FontColor = f.Color();
    s.HAlign = int(memo->HAlign());
    s.VAlign = int(memo->VAlign());
    return s;
}

TDQFrameBarState DQFrameBarState(TDQReportPageEditor &Editor)
{
    TDQFrameBarState s;
    TDQDesignSession *d = Editor.Session();
    if (!d || !d->CurrentPage() || DQDesignPageKind(d->CurrentPage()) == dqdpkDialog)
        return s;
    const TDQSelectionType sel = Editor.GetSelectionStatus();
    s.Enabled = Editor.SelectedCount() > 0 && !sel.Contains(dqssBand);
    // Several objects may differ, so none is read: the sides and colours keep their defaults and
    // the width shows "1".
    if (Editor.SelectedCount() > 1) {
        s.Apply = true;
        s.WidthText = QStringLiteral("1");
        return s;
    }
    TDQView *v = Editor.SelectedCount() == 1 ? Editor.TopSelectedView() : nullptr;
    if (!v || v->FIsBand)
        return s;
    s.Apply = true;
    s.Top = v->FTopFrame->Visible();
    s.Left = v->FLeftFrame->Visible();
    s.Bottom = v->FBottomFrame->Visible();
    s.Right = v->FRightFrame->Visible();
    s.FillColor = v->FillColor();
    // Colour and width are read from the top side alone, even when the other sides differ or the
    // top one is hidden.
    s.FrameColor = v->FTopFrame->Color();
    s.WidthText = DQFrameWidthText(v->FTopFrame->FmmWidth);
    return s;
}

// Considers the top selected view only and gives null if that is no text object; unlike
// DQTextBarState it does not search the rest of the selection.
TDQView *DQHighlightTarget(TDQReportPageEditor &Editor)
{
    TDQView *v = Editor.TopSelectedView();
    return dynamic_cast<TDQCustomMemoView *>(v) ? v : nullptr;
}
