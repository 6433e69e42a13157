/*
 * Turns the pages of a report and the objects on them into a flat list of text lines: a page's
 * line comes first, then its objects in the order the page holds them. Bands and text objects get
 * extra fields appended to the common ones, and DQDumpJoin packs a memo's lines into one field so
 * that an object stays on one line.
 */
#include "report/engine/TemplateDump.h"

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/MemoView.h"

QString DQDumpJoin(const QStringList &Lines)
{
    QStringList escaped;
    // Each line is a copy because replace changes the string in place. Doubling backslashes before
    // the join keeps a separator distinct from text: the lines a\b and c become a\\b\nc, while a
    // single line holding a\n becomes a\\n.
    for (QString l : Lines)
        escaped << l.replace(u'\\', QStringLiteral("\\\\"));
    return escaped.join(QStringLiteral("\\n"));
}

QStringList DQDumpPages(TDQReport &Report, bool TextStyle)
{
    QStringList out;
    TDQPages *pages = Report.Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        TDQCustomPage *page = pages->Pages(i);
        out << QStringLiteral("Page=%1 Class=%2 Name=%3").arg(i).arg(page->ClassName(), page->Name());
        for (TDQView *v : page->Objects()) {
            QString line = QStringLiteral("Object=%1 Class=%2 Name=%3 Left=%4 Top=%5 Width=%6 Height=%7")
                               .arg(v->Typ)
                               .arg(v->ClassName(), v->Name())
                               .arg(v->FmmLeft)
                               .arg(v->FmmTop)
                               .arg(v->FmmWidth)
                               .arg(v->FmmHeight);
            if (auto *band = dynamic_cast<TDQCustomBandView *>(v))
                line += QStringLiteral(" BandType=%1").arg(int(band->BandType()));
            if (dynamic_cast<TDQCustomMemoView *>(v)) {
                QStringList lines;
                for (int k = 0; k < v->Memo()->Count(); ++k)
                    lines << v->Memo()->Strings(k);
                // The text is appended rather than passed through arg, so a percent sign in a memo
                // stays as it is. A memo without lines still gives an empty Text field.
                line += QStringLiteral(" Text=") + DQDumpJoin(lines);
                if (TextStyle) {
                    // The static cast relies on the dynamic_cast above having succeeded for this
                    // object.
                    const TFont *font = static_cast<TDQCustomMemoView *>(v)->Font();
                    // Not every text class publishes its alignments (the
                    // calculated text does not): those show "-".
                    const auto alignment = [v](const QString &Name) {
                        return GetPropInfo(v, Name) ? GetEnumProp(v, Name) : QStringLiteral("-");
                    };
                    line += QStringLiteral(" HAlign=%1 VAlign=%2 Font=%3,%4,%5")
                                .arg(alignment(QStringLiteral("HAlign")), alignment(QStringLiteral("VAlign")),
                                     font->Name())
                                .arg(font->Size())
                                .arg(SetToString(TypeInfoFontStyles(), font->Style().ToOrd(), true));
                }
            }
            out << line;
        }
    }
    return out;
}
