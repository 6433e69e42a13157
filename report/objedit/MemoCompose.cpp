/*
 * Text rules of the memo editor, as functions that keep no state: each takes the text and
 * positions and returns a new value. The font tag gets its colour from DQMarkupColorText; the
 * others work independently. Positions count QString characters from 0, while the reported line
 * and column start at 1.
 */
#include "report/objedit/MemoCompose.h"

#include "platform/core/StringTable.h"

QString DQWrapMarkupTag(TDQMarkupTag Tag, const QString &Selected)
{
    // Indexed by TDQMarkupTag, so the order must match the enum and a new tag needs its entry
    // here.
    static const char *const names[] = {"b", "i", "u", "strike", "sup", "sub"};
    const QString n = QString::fromLatin1(names[Tag]);
    return u'<' + n + u'>' + Selected + QStringLiteral("</") + n + u'>';
}

QString DQMarkupColorText(TColor Color)
{
    QString ident;
    if (ColorToIdent(Color, ident)) {
        if (ident.startsWith(QStringLiteral("cl"), Qt::CaseInsensitive))
            ident.remove(0, 2);
        return ident;
    }
    const TColor rgb = ColorToRGB(Color);
    // The lowest byte is red, so 0x00FF80 gives "#80FF00".
    return QStringLiteral("#%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString DQFontMarkup(const QString &Face, int Size, int Charset, TColor Color, const QString &Selected)
{
    // Selected is joined on rather than passed to arg, so a "%1" in the user's text stays as
    // typed.
    return QStringLiteral("<font face=\"%1\" size=\"%2\" charset=\"%3\" color=\"%4\">")
               .arg(Face)
               .arg(Size)
               .arg(Charset)
               .arg(DQMarkupColorText(Color)) +
           Selected + QStringLiteral("</font>");
}

QString DQInsertFormatText(const QString &Text, int SelStart, int SelLength, const QString &Format, int &Caret)
{
    SelStart = std::clamp(SelStart, 0, static_cast<int>(Text.size()));
    SelLength = std::clamp(SelLength, 0, static_cast<int>(Text.size()) - SelStart);
    Caret = SelStart + SelLength;
    if (Format.isEmpty())
        return Text;
    // Only a bare caret steps back over the bracket: in "[Price]" with the caret at 7, "N##0.##"
    // gives "[Price #N##0.##]" and Caret 6 + 9 = 15.
    if (SelLength == 0 && SelStart > 0 && Text[SelStart - 1] == u']')
        --SelStart;
    const QString insert = QStringLiteral(" #") + Format;
    Caret = SelStart + static_cast<int>(insert.size());
    return Text.left(SelStart) + insert + Text.mid(SelStart + SelLength);
}

QStringList DQMemoLinesForEdit(const QStringList &Lines, bool WordWrap)
{
    QStringList out = Lines;
    if (!WordWrap)
        return out;
    // Only one mark is removed per line. The test for the trailing mark reads Lines, not out,
    // since an empty last line of the user's would look the same by then.
    for (QString &l : out)
        if (l.startsWith(QChar(1)))
            l.remove(0, 1);
    // The trailing #1 line became empty above; it is the wrapping mark of
    // the stored text, not a line of the user's.
    if (out.size() > 1 && Lines.last() == QString(QChar(1)))
        out.removeLast();
    return out;
}

TDQCaretPos DQCaretPosOf(const QString &Text, int Position)
{
    TDQCaretPos pos;
    Position = std::clamp(Position, 0, static_cast<int>(Text.size()));
    int lineStart = 0;
    for (int i = 0; i < Position; ++i)
        if (Text[i] == u'\n') {
            ++pos.Line;
            lineStart = i + 1;
        }
    pos.Column = Position - lineStart + 1;
    return pos;
}

QString DQCaretStatusText(const TDQCaretPos &Pos)
{
    return DQLoadStr(45578) + QString::number(Pos.Line) + DQLoadStr(45579) + QString::number(Pos.Column);
}
