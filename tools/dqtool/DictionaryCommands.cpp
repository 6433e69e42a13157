/*
 * Loads a stored report dictionary and prints its version, variables, aliases and enabled datasets
 * as plain lines. DQToolDumpDqd checks the argument and reads the file, then PrintList writes
 * variables and aliases in one shared format, with Escaped keeping every entry on a single line.
 * Printing starts after the whole stream has been read, so a file that fails gives just its ERROR
 * line.
 */
#include "tools/dqtool/DictionaryCommands.h"

#include <QFileInfo>
#include <cstdio>

#include "report/engine/Dictionary.h"
#include "tools/dqtool/ToolOutput.h"

namespace {

// One line per field: a backslash is written \\, line breaks \n (CR LF and
// LF) and \r (a lone CR).
QString Escaped(const QString &S)
{
    QString out;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\r') {
            // The pair counts as one break and its LF is skipped: CR LF and a lone LF both come
            // out as \n.
            if (i + 1 < S.size() && S[i + 1] == u'\n') {
                ++i;
                out += QStringLiteral("\\n");
            } else {
                out += QStringLiteral("\\r");
            }
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

void PrintList(const QString &Kind, TDQVariables *List)
{
    for (int i = 0; i < List->Count(); ++i) {
        TDQVariableItem *item = List->GetItem(i);
        const Variant &v = item->Value();
        // Strings of whatever variant kind print the one code 258; other values print their own
        // type code.
        const int type = v.IsString() ? 258 : v.Type();
        QString text;
        // A date is printed as its raw number, such as 45000.5. Seventeen significant digits are
        // enough to read back the same double, and no regional date format gets in.
        if (v.Type() == varDate)
            text = QString::number(v.AsDouble(), 'g', 17);
        else
            text = VarToStr(v);
        Print(QStringLiteral("%1=%2 Type=%3 Value=%4 Const=%5")
                  .arg(Kind, Escaped(item->Name()))
                  .arg(type)
                  .arg(Escaped(text))
                  .arg(item->IsConstString() ? 1 : 0));
    }
}

} // namespace

int DQToolDumpDqd(const QStringList &Args)
{
    if (Args.size() != 1) {
        Print(QStringLiteral("usage: dqtool dump-dqd FILE"));
        return 2;
    }
    TDQDictionary dict;
    // A missing path or a directory is answered here, before a stream is opened on it.
    if (!QFileInfo(Args[0]).isFile()) {
        Print(QStringLiteral("ERROR: cannot open %1").arg(Args[0]));
        return 1;
    }
    try {
        TMemoryStream stream;
        stream.LoadFromFile(Args[0]);
        dict.ReadStream(&stream, false);
    } catch (const Exception &e) {
        Print(QStringLiteral("ERROR: ") + e.Message());
        return 1;
    }
    Print(QStringLiteral("Version=%1").arg(dict.StoredVersion()));
    PrintList(QStringLiteral("Variable"), dict.Variables());
    PrintList(QStringLiteral("Alias"), dict.FieldAliases());
    for (int i = 0; i < dict.EnabledDatasets()->Count(); ++i)
        Print(QStringLiteral("Enabled=") + Escaped(dict.EnabledDatasets()->Strings(i)));
    return 0;
}
