/*
 * Turns a kind and variant index into list captions and a format string, and checks typed number
 * settings. Captions come from the string table by id range, so list positions and the variant
 * numbers the composer switches on must stay in step. The number check fills the decimal count and
 * separator of the TDQFormat that the composer reads.
 */
#include "report/objedit/FormatCompose.h"

#include "platform/core/StringTable.h"
#include "report/objedit/ExprCompose.h"

namespace {

// First and last string id of each kind's variants.
struct TVariantRange { int First, Last; };
// Indexed by kind, 0 to 4. The last id of a range is the custom entry: numbers run 47151 to 47155,
// so variant 4 is custom.
constexpr TVariantRange GVariantIds[] = {{47150, 47150}, {47151, 47155}, {47156, 47163}, {47164, 47168}, {47169, 47173}};

} // namespace

QStringList DQFormatKindNames()
{
    QStringList names;
    for (int id = 47130; id <= 47134; ++id)
        names << DQLoadStr(id);
    return names;
}

QStringList DQFormatVariantNames(int Kind)
{
    QStringList names;
    if (Kind < 0 || Kind > 4)
        return names;
    for (int id = GVariantIds[Kind].First; id <= GVariantIds[Kind].Last; ++id)
        names << DQLoadStr(id);
    return names;
}

bool DQFormatIsCustom(int Kind, int Variant)
{
    if (Kind < 0 || Kind > 4)
        return false;
    return Variant == GVariantIds[Kind].Last - GVariantIds[Kind].First;
}

QString DQComposeDisplayFormat(const TDQFormat &Format, const QString &Custom)
{
    const int variant = Format.FormatIndex2;
    const QString hashes(Format.FormatPercent, u'#');
    const QChar sep(Format.FormatdelimiterChar);
    auto pick = [&](const QStringList &table) {
        // An index past the table's end means the custom entry, so each table must hold one
        // pattern fewer than its kind has captions.
        return variant < table.size() ? table[variant] : Custom;
    };
    switch (Format.FormatIndex1) {
    case 1:
        switch (variant) {
        case 0: return QStringLiteral("N##0") + sep + hashes;
        case 1: return QStringLiteral("NF") + QString::number(Format.FormatPercent);
        case 2: return QStringLiteral("N#,##0") + sep + hashes;
        case 3: return QStringLiteral("NN") + QString::number(Format.FormatPercent);
        default: return u'N' + Custom;
        }
    case 2: return u'D' + pick(DQDateFormats());
    case 3: return u'T' + pick(DQTimeFormats());
    case 4: return u'B' + pick(DQFormatBoolStr());
    default: return QString();
    }
}

void DQFormatReadNumberInput(const QString &Decimals, const QString &Separator, TDQFormat &Format)
{
    const QString d = Decimals.trimmed();
    int digits = 0;
    if (!d.isEmpty()) {
        bool ok = false;
        digits = d.toInt(&ok);
        if (!ok || digits < 0 || digits > 18)
            throw EDQObjEditor(QString::fromUtf8("小数位必须是0到18之间的整数，而不是\"%1\"")
                                   .arg(Decimals));
    }
    QChar sep = u'.';
    if (!Separator.isEmpty()) {
        if (Separator.size() > 1)
            throw EDQObjEditor(QString::fromUtf8("小数位分隔符必须是一个字符，而不是\"%1\"").arg(Separator));
        sep = Separator[0];
        // "#" and "," already have a meaning in the composed patterns. The separator is not
        // trimmed, so a lone space is refused here.
        if (sep.isDigit() || sep == u'#' || sep == u',' || sep.isSpace())
            throw EDQObjEditor(
                QString::fromUtf8("小数位分隔符不能是数字、\"#\"、\",\"或空格，而不是\"%1\"")
                    .arg(Separator));
    }
    // Stored only after both checks, so a throw leaves Format as it was.
    Format.FormatPercent = static_cast<uint8_t>(digits);
    Format.FormatdelimiterChar = sep.unicode();
}
