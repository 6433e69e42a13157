/*
 * Moves rows between queries or table jsb and comma-separated files. Query2CSV turns an open query
 * into text through CsvItem and writes it in one go. In the other direction SaveToDB decodes the
 * file, has SplitCsvRecords cut it into records with their line numbers, checks each record's item
 * count, and only then inserts them in one transaction. The writer's quoting and its closing comma
 * have to stay in step with what the splitter and SaveToDB accept.
 */
#include "app/AppDataModule.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "app/AppDatabase.h"
#include "platform/core/Stream.h"
#include "platform/core/Codecs.h"

// Searching from the start also catches matches that a removal creates: with part "ab", the text
// "aabb" becomes "ab" and then empty. An empty part has to return early, since it is found at
// position 0 forever.
QString DelStr(const QString &part, const QString &text)
{
    if (part.isEmpty())
        return text;
    QString result = text;
    for (qsizetype at = result.indexOf(part); at >= 0; at = result.indexOf(part))
        result.remove(at, part.size());
    return result;
}

namespace {

// A value goes between double quotes when a reader would otherwise split
// it or lose part of it: commas, blanks, quotes, line breaks.
QString CsvItem(const QString &value)
{
    static const QString special = QStringLiteral(",\" \t\r\n");
    bool quote = false;
    for (const QChar ch : value)
        quote = quote || special.contains(ch);
    if (!quote)
        return value;
    // Example: the value a"b becomes "a""b", which SplitCsvRecords reads back as a"b.
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool Query2CSV(TDBQuery &query, const QString &fileName)
{
    if (!query.Active())
        return false;
    const QString comma = QStringLiteral(",");
    // The text is built completely before the file is touched, so an error while reading the query
    // leaves an existing file alone.
    QString text;
    for (int i = 0; i < query.FieldCount(); ++i)
        text += CsvItem(query.Fields(i).FieldName()) + comma;
    text += QStringLiteral("\r\n");
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i)
            text += CsvItem(query.Fields(i).AsString()) + comma;
        text += QStringLiteral("\r\n");
    }
    query.First();
    SaveFileAtomically(fileName, text.toUtf8());
    return true;
}

std::vector<TCsvRecord> SplitCsvRecords(const QString &text)
{
    std::vector<TCsvRecord> records;
    TCsvRecord record;
    QString item;
    bool quoted = false;
    bool started = false; // the record has a character, so it is not blank
    int line = 1;
    record.Line = 1;
    // The last item is added even when empty, so "a," gives two items. A line without a character
    // gives no record.
    auto endRecord = [&] {
        if (started || !item.isEmpty()) {
            record.Items << item;
            records.push_back(record);
        }
        record = TCsvRecord{};
        item.clear();
        started = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool lineBreak = ch == QLatin1Char('\n') || ch == QLatin1Char('\r');
        // CR LF is one break; so is a lone CR or LF.
        if (lineBreak && ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Inside quotes the CR is kept and the LF follows in the next pass. Outside, the CR is
            // dropped and the LF ends the record, so the pair counts as one line.
            if (quoted)
                item += ch;
            continue;
        }
        // Breaks inside quotes count too, which keeps the line numbers in error messages right
        // after a value of several lines.
        if (lineBreak)
            ++line;
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    item += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += ch;
            }
            continue;
        }
        if (lineBreak) {
            endRecord();
            record.Line = line;
            continue;
        }
        if (!started) {
            started = true;
            record.Line = line;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            record.Items << item;
            item.clear();
        } else {
            item += ch;
        }
    }
    // The last record may lack a line break.
    endRecord();
    return records;
}

// Only the first record counts; an empty line gives one empty item, so the list is not empty.
QStringList SplitCsvLine(const QString &line)
{
    const std::vector<TCsvRecord> records = SplitCsvRecords(line);
    return records.empty() ? QStringList(QString()) : records.front().Items;
}

bool SaveToDB(const TAppDatabase &database, const QString &fileName, QString *error, int *rows)
{
    if (rows)
        *rows = 0;
    const QString shown = QFileInfo(fileName).fileName();
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件“%1”无法读取：%2").arg(shown, file.errorString()));
    const QString text = DecodeText(file.readAll());
    std::vector<TCsvRecord> records = SplitCsvRecords(text);
    // The first record is the header.
    if (!records.empty())
        records.erase(records.begin());
    // All records are checked before the database is touched. "1,a,b,c,d," has six items and loses
    // the empty sixth; "1,a,b,c," has five and keeps its empty fifth.
    for (TCsvRecord &record : records) {
        // A whole line of blanks is no record.
        if (record.Items.size() == 1 && record.Items.front().trimmed().isEmpty())
            record.Items.clear();
        if (record.Items.isEmpty())
            continue;
        // Our export ends every record with a comma; other programs write
        // none. Five items are the five values (the last may be empty); an
        // empty item after them is that final comma.
        if (record.Items.size() != 5 && record.Items.last().isEmpty())
            record.Items.removeLast();
        if (record.Items.size() != 5)
            return fail(QStringLiteral("文件“%1”第 %2 行有 %3 项，应为 5 项，没有导入任何数据")
                            .arg(shown)
                            .arg(record.Line)
                            .arg(record.Items.size()));
    }
    TDBConnection &connection = database.Connection();
    try {
        // Runs ahead of the transaction, so the tables stay even when no row goes in.
        database.EnsureTransferTables();
        std::lock_guard guard(connection.Lock());
        TDBTransaction transaction(connection);
        for (const TCsvRecord &record : records) {
            if (record.Items.isEmpty())
                continue;
            // Caught per record so that the message can name the line. Returning here leaves the
            // transaction without its Commit, so the rows inserted before do not stay.
            try {
                database.InsertTransferRow(record.Items);
            } catch (const Exception &e) {
                return fail(QStringLiteral("文件“%1”第 %2 行没有导入：%3，没有导入任何数据")
                                .arg(shown)
                                .arg(record.Line)
                                .arg(database.ErrorMessage(e)));
            }
        }
        transaction.Commit();
    } catch (const Exception &e) {
        return fail(QStringLiteral("文件“%1”没有导入：%2").arg(shown, database.ErrorMessage(e)));
    }
    if (rows)
        *rows = int(std::count_if(records.begin(), records.end(), [](const TCsvRecord &r) { return !r.Items.isEmpty(); }));
    return true;
}
