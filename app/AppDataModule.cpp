#include "app/AppDataModule.h"

#include <QFileInfo>

#include "app/AppDatabase.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"

QString DelStr(const QString &part, const QString &text)
{
    if (part.isEmpty())
        return text;
    QString result = text;
    for (qsizetype at = result.indexOf(part); at >= 0; at = result.indexOf(part))
        result.remove(at, part.size());
    return result;
}

bool Query2CSV(TDBQuery &query, const QString &fileName)
{
    if (!query.Active())
        return false;
    const QString comma = QStringLiteral(",");
    QString text;
    for (int i = 0; i < query.FieldCount(); ++i)
        text += query.Fields(i).FieldName() + comma;
    text += QStringLiteral("\r\n");
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i)
            text += DelStr(comma, query.Fields(i).AsString()) + comma;
        text += QStringLiteral("\r\n");
    }
    query.First();
    SaveFileAtomically(fileName, text.toUtf8());
    return true;
}

QStringList SplitCsvLine(const QString &line)
{
    QStringList items;
    QString item;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    item += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            items << item;
            item.clear();
        } else {
            item += ch;
        }
    }
    items << item;
    return items;
}

bool SaveToDB(const TAppDatabase &database, const QString &fileName, QString *error)
{
    const QString shown = QFileInfo(fileName).fileName();
    TStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const Exception &e) {
        if (error)
            *error = QStringLiteral("文件“%1”无法读取：%2").arg(shown, e.Message());
        return false;
    }
    for (int i = 1; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i);
        if (line.trimmed().isEmpty())
            continue;
        QStringList values = SplitCsvLine(line);
        // The item after the final comma is empty and not a value.
        values.removeLast();
        if (values.size() != 5) {
            if (error)
                *error = QStringLiteral("文件“%1”第 %2 行有 %3 项，应为 5 项").arg(shown).arg(i + 1).arg(values.size());
            return false;
        }
        try {
            database.InsertTransferRow(values);
        } catch (const Exception &e) {
            if (error)
                *error = QStringLiteral("文件“%1”第 %2 行没有导入：%3").arg(shown).arg(i + 1).arg(e.Message());
            return false;
        }
    }
    return true;
}
