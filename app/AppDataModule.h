#pragma once
// The data module's database half: the working queries and the command
// that every window uses, all on the login form's one connection. The
// windows reach them through the data module that owns this object.
#include <QStringList>
#include <vector>

#include "platform/db/DBQuery.h"

class TAppDatabase;

class TAppDataModule
{
public:
    explicit TAppDataModule(TDBConnection &connection)
        : workQuery(&connection), customerQuery(&connection), addressQuery(&connection), printAddressQuery(&connection),
          deleteCommand(&connection)
    {
    }

    // Shared working query of the print window, the template window, the
    // address book and the exports.
    TDBQuery workQuery;
    // Rows of the address book's customer grid.
    TDBQuery customerQuery;
    // Rows of the address book's address grid.
    TDBQuery addressQuery;
    // Rows of the print window's address grid.
    TDBQuery printAddressQuery;
    // The address book's delete statements.
    TDBCommand deleteCommand;
};

// Text with every occurrence of part removed, searching again from the
// start after each removal; an empty part changes nothing.
QString DelStr(const QString &part, const QString &text);

// Writes an open query as comma-separated text: the field names, then one
// line per row, every item followed by a comma, lines ending in CR LF,
// UTF-8. A value with a comma, blank, quote or line break goes between
// double quotes with its quotes doubled. False, and nothing written, when
// the query is not open.
bool Query2CSV(TDBQuery &query, const QString &fileName);

// Inserts the records of such a file into table jsb (made when missing),
// one statement per record after the header, all in one transaction.
// Items are separated by commas only (a blank belongs to its value); a
// double-quoted item may hold commas and line breaks, a doubled quote
// stands for one. Blank lines are skipped. Every record holds five items,
// with or without a comma after the last (a record of five items whose last
// is empty is five values). True when every record went in; otherwise false,
// nothing inserted, and the reason with the file's line number in error.
// Rows: the records inserted.
bool SaveToDB(const TAppDatabase &database, const QString &fileName, QString *error = nullptr, int *rows = nullptr);

// A record of comma-separated text: its items and the line it starts on.
struct TCsvRecord
{
    int Line = 0;
    QStringList Items;
};
// Records as SaveToDB splits them; blank lines give none.
std::vector<TCsvRecord> SplitCsvRecords(const QString &text);
// One line split as SaveToDB splits it.
QStringList SplitCsvLine(const QString &line);
