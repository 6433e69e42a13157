/*
 * Composes and checks the text of report expressions without touching a widget. The composing
 * functions take an IsScript flag where script and expression syntax differ, and expression text
 * goes through DQExprBracketName. A field reference is first read back with the report's own
 * scanning functions and given up as empty if it does not survive. Validation reduces the text to
 * one trimmed line, looks for an unbalanced column and then lets the parser decide. The function
 * lists walk the libraries through one shared helper.
 */
#include "report/objedit/ExprCompose.h"

#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/FieldLookup.h"
#include "report/model/Bases.h"
#include "report/model/Parser.h"
#include "report/model/TextUtils.h"

QString DQExprBracketName(const QString &Name)
{
    // Upper-casing lets the single range A-Z cover both letter cases: "Page.No_1" stays, "Unit
    // Price" becomes "[Unit Price]". An empty name has no character to object to and comes back
    // empty, without brackets.
    const QString up = Name.toUpper();
    for (QChar c : up) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'_';
        if (!plain)
            return u'[' + Name + u']';
    }
    return Name;
}

QString DQReadableFieldReference(const QString &DataSet, const QString &Field, bool UseTableName)
{
    if (DataSet.isEmpty() || Field.isEmpty())
        return QString();
    const QString quoted = u'"' + Field + u'"';
    const QString text = UseTableName ? DataSet + u'.' + quoted : quoted;
    // Read it back as a text object's line and an expression do: the
    // bracket scan must end at the closing bracket, and splitting the
    // reference must give the data set and the field again.
    const QString bracketed = u'[' + text + u']';
    int i = 1, j = 0;
    // Both conditions are needed: the scan has to return exactly the reference, and j has to equal
    // the length of the whole bracketed text, so that nothing of it is left over.
    if (DQGetBrackedVariable(bracketed, i, j) != text || j != bracketed.size())
        return QString();
    QStringList parts = DQSplitReference(text);
    // takeLast also shortens parts, so what remains for the next test is the data set alone. It is
    // joined with dots again because its name may contain dots; without a table name nothing may
    // remain at all.
    if (DQRemoveQuotes(Trim(parts.takeLast())) != Field)
        return QString();
    if (UseTableName ? parts.join(u'.') != DataSet : !parts.isEmpty())
        return QString();
    return text;
}

QString DQExprFieldText(const QString &DataSet, const QString &Field, bool UseTableName, bool IsScript)
{
    QString text = DQReadableFieldReference(DataSet, Field, UseTableName);
    if (text.isEmpty())
        return QString();
    // Quotes are doubled only after the read-back test, which has to see the plain reference. The
    // field O'Neil becomes GetValue('"O''Neil"').
    if (IsScript)
        return QStringLiteral("GetValue('") + text.replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
    // The reference holds double quotes, which are not plain characters, so brackets are added
    // here in every case: [Orders."Qty"].
    return DQExprBracketName(text);
}

QString DQExprVariableText(const QString &Name, bool IsScript) { return IsScript ? Name : DQExprBracketName(Name); }

const QStringList &DQSystemVariableNames()
{
    // Entry n belongs to the caption with id 47110 + n, and the field chooser turns a row number
    // into a name by this index. The order must therefore match the string table: _DQ_Line is
    // entry 5, caption 47115.
    static const QStringList names{
        QStringLiteral("_DQ_Page"),     QStringLiteral("_DQ_ApplicationPath"), QStringLiteral("_DQ_Date"),
        QStringLiteral("_DQ_Time"),     QStringLiteral("_DQ_DateTime"),        QStringLiteral("_DQ_Line"),
        QStringLiteral("_DQ_LineThough"), QStringLiteral("_DQ_Column"),        QStringLiteral("_DQ_Current"),
        QStringLiteral("_DQ_TotalPages")};
    return names;
}

QStringList DQSystemVariableCaptions()
{
    QStringList captions;
    for (int id = 47110; id <= 47119; ++id)
        captions << DQLoadStr(id);
    return captions;
}

QString DQExprFunctionText(const QString &Text, bool IsScript)
{
    if (IsScript || Text.contains(u'('))
        return Text;
    return DQExprBracketName(Text);
}

QString DQExprArgumentCaption(QChar Letter)
{
    switch (Letter.toUpper().unicode()) {
    case u'B': return DQLoadStr(45718);
    case u'C':
    case u'S': return DQLoadStr(45717);
    case u'D': return DQLoadStr(45716);
    case u'E': return DQLoadStr(45714);
    case u'N': return DQLoadStr(45719);
    case u'T': return DQLoadStr(45715);
    case u'V': return DQLoadStr(45720);
    default: return QString();
    }
}

QString DQExprBandArgument(const QString &Text, int Row)
{
    if (Row <= 0)
        return QString();
    // The first blank with a bracket ends the name, so "Band1 (Title) (2)" contributes "Band1".
    const qsizetype at = Text.indexOf(QStringLiteral(" ("));
    return at < 0 ? QString() : Text.left(at);
}

QString DQExprCallText(const QString &Name, const QStringList &Arguments)
{
    // Finds the last filled argument. "A", "", "" leaves last at 0 and gives "Name(A)"; with all
    // of them blank it ends at -1 and the call is "Name()". For "A", "", "C" it stays at 2, and
    // the loop below raises for argument 2.
    int last = static_cast<int>(Arguments.size()) - 1;
    while (last >= 0 && Arguments[last].trimmed().isEmpty())
        --last;
    QString joined;
    for (int i = 0; i <= last; ++i) {
        // The number is filled in before the name, so a "%1" inside the name is not taken for a
        // placeholder.
        if (Arguments[i].trimmed().isEmpty())
            throw EDQObjEditor(QString::fromUtf8("函数%2的第%1个参数为空，而后面的参数不为空")
                                   .arg(i + 1)
                                   .arg(Name));
        if (i > 0)
            joined += u',';
        joined += Arguments[i];
    }
    return Name + u'(' + joined + u')';
}

QString DQExprOneLine(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // Skipping the LF of a CR LF pair keeps it at one blank: "A\r\nB" gives "A B".
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

QString DQExprWrapProperty(const QString &Text)
{
    if (Text.isEmpty())
        return Text;
    // One bracketed expression already when the bracket that opens the text
    // is the one that closes it; wrapping that again would add a pair at
    // every edit.
    if (Text.startsWith(u'[') && Text.endsWith(u']')) {
        int depth = 0;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            // "[A] + [B]" returns to depth 0 at index 2, before its end, and is wrapped; "[[A] +
            // [B]]" does so only at its last index, 10, and stays. Text that never returns to 0,
            // such as "[[A]", leaves the loop and is wrapped too.
            if (Text[i] == u'[')
                ++depth;
            else if (Text[i] == u']' && --depth == 0)
                return i == Text.size() - 1 ? Text : u'[' + Text + u']';
        }
    }
    return u'[' + Text + u']';
}

int DQExprUnbalancedColumn(const QString &Text)
{
    struct TOpen { QChar C; int Column; };
    // A stack of the brackets still open, each with its 1-based column.
    QList<TOpen> open;
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\'' || c == u'"') {
            // Jumps to the next quote of the same kind, so brackets inside a literal do not count.
            // A doubled quote, as in 'it''s', passes as two literals side by side.
            const qsizetype close = Text.indexOf(c, i + 1);
            if (close < 0)
                return i + 1;
            i = static_cast<int>(close);
        } else if (c == u'[' || c == u'(') {
            open.append({c, i + 1});
        } else if (c == u']' || c == u')') {
            const QChar want = c == u']' ? u'[' : u'(';
            // A closing bracket must match the innermost open one: "(A]" reports column 3.
            if (open.isEmpty() || open.last().C != want)
                return i + 1;
            open.removeLast();
        }
    }
    // Of several brackets left open the outermost is reported: "(A + [B" gives 1, not 6.
    return open.isEmpty() ? 0 : open.first().Column;
}

TDQExprCheck DQExprValidate(TDQParser &Parser, const QString &Text)
{
    TDQExprCheck check;
    const QString text = DQExprOneLine(Text).trimmed();
    if (text.isEmpty()) {
        check.Message = QString::fromUtf8("表达式为空");
        return check;
    }
    // Taken before the parser runs, so that a parser error also carries the column. It counts in
    // the trimmed one-line text, not in the text as typed: "  (A" gives 1.
    check.Column = DQExprUnbalancedColumn(text);
    try {
        // Only whether this raises matters here. Text the parser accepts is still refused below
        // when a bracket or quote is unbalanced.
        Parser.Str2OPZ(text);
    } catch (const Exception &e) {
        check.Message = e.Message();
        return check;
    }
    if (check.Column > 0) {
        check.Message = QString::fromUtf8("第%1列的括号或引号不配对").arg(check.Column);
        return check;
    }
    check.Ok = true;
    return check;
}

namespace {

template <class F> void ForEachDesc(const QList<TDQCustomFunctionLibrary *> &Libraries, F f)
{
    for (TDQCustomFunctionLibrary *lib : Libraries)
        if (lib)
            for (const TDQFunctionDesc &d : lib->FFunctionList)
                f(d);
}

QStringList SortedUnique(QStringList list)
{
    // std::unique drops only neighbouring duplicates, hence the sort first. The comparison
    // respects letter case, so "Sum" and "SUM" both remain.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

QStringList DQFunctionCategories(const QList<TDQCustomFunctionLibrary *> &Libraries)
{
    QStringList list;
    ForEachDesc(Libraries, [&](const TDQFunctionDesc &d) {
        // Functions without a category add no entry here; DQFunctionsOf still returns them when
        // asked for the empty category.
        if (!d.Category.isEmpty())
            list << d.Category;
    });
    return SortedUnique(list);
}

QStringList DQFunctionsOf(const QList<TDQCustomFunctionLibrary *> &Libraries, const QString &Category)
{
    QStringList list;
    ForEachDesc(Libraries, [&](const TDQFunctionDesc &d) {
        if (Category.isEmpty() || d.Category == Category)
            list << d.FuncName;
    });
    return SortedUnique(list);
}
