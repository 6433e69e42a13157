#pragma once
// The program's string table: every text the report library shows is looked
// up by a numeric identifier. The table ships as resources/strings/strings.tsv
// (UTF-8, one "id<TAB>text<TAB>flag" line per identifier, "#" comment lines,
// \t \n \r \\ escapes in the text).
#include <QList>
#include <QString>
#include <QStringList>

// The text with identifier `id`; empty when the table has no such text.
// Loads the shipped table on first use; safe to call from any thread.
QString DQLoadStr(int id);

class DQStringTable
{
public:
    // Identifiers are 16-bit, as in the tables the library reads.
    static constexpr int MaxId = 65535;
    // Larger files are refused rather than read into memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    static QString Text(int id);
    static bool Contains(int id);
    // Number of texts in the current table.
    static int Count();
    // Identifiers of the current table, ascending.
    static QList<int> Ids();

    // Replaces the process-wide table by the contents of `fileName`.
    // Malformed lines are skipped with a warning (also appended to
    // `warnings` when given). Returns false and keeps the current table when
    // the file cannot be read at all.
    static bool LoadFromFile(const QString &fileName, QStringList *warnings = nullptr);

    // Drops the current table; the next lookup loads the shipped one again.
    static void Reset();

    // Where the shipped table lives.
    static QString DefaultFileName();
};
