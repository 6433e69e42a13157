/*
 * Text helpers that search, split and unquote strings by 1-based positions, property lookups that
 * raise an exception for a bad name or type, and line removal on string lists. Splitting builds on
 * the position search, and both line removers share one trimmed comparison.
 */
#include "report/interp/ScriptUtils.h"

#include "platform/core/Strings.h"

int PosIdx(const QString &SubStr, const QString &S, int Index)
{
    if (SubStr.isEmpty() || S.isEmpty())
        return 0;
    if (Index < 1)
        Index = 1;
    // The last start at which SubStr still fits: "ab" in "cab" gives 3 - 2 + 1 = 2, which is also
    // where it is found.
    const int last = int(S.size()) - int(SubStr.size()) + 1;
    for (int p = Index; p <= last; ++p) {
        if (S[p - 1] != SubStr[0])
            continue;
        if (QStringView(S).mid(p - 1, SubStr.size()) == SubStr)
            return p;
    }
    return 0;
}

QString SubStrBySeparator(const QString &S, int Index, const QString &Separator, int StartIndex)
{
    if (StartIndex < 1)
        StartIndex = 1;
    if (S.isEmpty() || Separator.isEmpty() || S.size() < StartIndex || Index < 0)
        return QString();
    if (Index == 0 && S[StartIndex - 1] == Separator[0])
        return QString();
    int p = StartIndex;
    // Skips Index separators. For part 1 of "a;b;c", p moves from 1 to 3, the next separator is at
    // 4, and the part is the one character "b".
    for (int i = 0; i < Index; ++i) {
        p = PosIdx(Separator, S, p);
        if (p == 0)
            return QString();
        p += int(Separator.size());
        if (p > S.size())
            return QString();
    }
    int next = PosIdx(Separator, S, p + 1);
    QString part = next ? S.mid(p - 1, next - p) : S.mid(p - 1);
    if (part.compare(Separator, Qt::CaseInsensitive) == 0)
        return QString();
    return part;
}

int GetLineByPos(const QString &S, int Pos)
{
    // Positions past the end answer -1; otherwise the result counts the carriage returns among the
    // first Pos characters, so the first line is 0.
    if (S.size() < Pos)
        return -1;
    int lines = 0;
    for (int i = 0; i < Pos; ++i)
        if (S[i] == u'\r')
            ++lines;
    return lines;
}

TTypeKind GetPropTypeKind(const TPropInfo *PropInfo)
{
    return PropInfo ? PropInfo->Kind() : tkUnknown;
}

TMethod GetPropMethod(TObject *Instance, const QString &PropName)
{
    const TPropInfo *p = Instance ? GetPropInfo(Instance, PropName) : nullptr;
    if (!p)
        throw Exception(QStringLiteral("Property \"%1\" does not exist").arg(PropName));
    if (p->Kind() != tkMethod || !p->GetMethod)
        throw Exception(QStringLiteral("Property \"%1\" has invalid type").arg(PropName));
    return p->GetMethod(Instance);
}

QString DequotedStr(const QString &S, QChar Quote)
{
    if (S.isEmpty() || S[0] != Quote)
        return QString();
    QString out;
    // A doubled quote stands for one, so 'it''s' gives it's. A single quote ends the text and what
    // follows is ignored; without a closing quote the rest is taken.
    for (int i = 1; i < S.size(); ++i) {
        if (S[i] == Quote) {
            if (i + 1 < S.size() && S[i + 1] == Quote) {
                out += Quote;
                ++i;
                continue;
            }
            break;
        }
        out += S[i];
    }
    return out;
}

QString ExtractQuotedString(const QString &S, QChar Quote)
{
    return DequotedStr(S, Quote);
}

QString TrimBlanks(const QString &S)
{
    int b = 0, e = int(S.size());
    while (b < e && S[b].unicode() <= u' ')
        ++b;
    while (e > b && S[e - 1].unicode() <= u' ')
        --e;
    return S.mid(b, e - b);
}

void DeleteOfLines(TStrings *Lines, const QStringList &Names)
{
    Lines->BeginUpdate();
    try {
        for (const QString &name : Names) {
            const QString key = TrimBlanks(name);
            // Runs downwards, so a deletion does not shift lines still to be compared.
            for (int i = Lines->Count() - 1; i >= 0; --i)
                if (TrimBlanks(Lines->Strings(i)) == key)
                    Lines->Delete(i);
        }
    } catch (...) {
        Lines->EndUpdate();
        throw;
    }
    Lines->EndUpdate();
}

void DeleteEmptyLines(TStrings *Lines)
{
    // An empty name matches lines that are blank after trimming, not just those of zero length.
    DeleteOfLines(Lines, QStringList{QString()});
}
