#pragma once
// The data module's database half: the working queries and the command
// that every window uses, all on the login form's one connection. The
// windows reach them through the data module that owns this object.
#include "platform/db/DBQuery.h"

class TAppDatabase;

class TAppDataModule
{
public:
    explicit TAppDataModule(TDBConnection &connection)
        : FDQuery1(&connection), FDQuery2(&connection), FDQuery3(&connection), FDQuery4(&connection),
          FDCommand1(&connection)
    {
    }

    // Shared working query of the print window, the template window, the
    // address book and the exports.
    TDBQuery FDQuery1;
    // Rows of the address book's customer grid.
    TDBQuery FDQuery2;
    // Rows of the address book's address grid.
    TDBQuery FDQuery3;
    // Rows of the print window's address grid.
    TDBQuery FDQuery4;
    // The address book's delete statements.
    TDBCommand FDCommand1;
};

// Text with every occurrence of part removed, searching again from the
// start after each removal; an empty part changes nothing.
QString DelStr(const QString &part, const QString &text);

// Writes an open query as comma-separated text: the field names, then one
// line per row, every item followed by a comma, commas inside values
// removed, nothing quoted, lines ending in CR LF, UTF-8. False, and nothing
// written, when the query is not open.
bool Query2CSV(TDBQuery &query, const QString &fileName);

// Inserts the rows of such a file into table jsb, one statement per line
// after the header. Items are separated by commas only (a blank belongs to
// its value); a double-quoted item may hold commas, a doubled quote stands
// for one. Blank lines are skipped. True when every line went in; on the
// first line that does not, false with the reason in error (lines before it
// stay inserted).
bool SaveToDB(const TAppDatabase &database, const QString &fileName, QString *error = nullptr);

// One line split as SaveToDB splits it.
QStringList SplitCsvLine(const QString &line);
