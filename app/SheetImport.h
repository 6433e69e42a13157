#pragma once
// Spreadsheet imports read the workbook file directly: .xls (BIFF, through
// FreeXL) and .xlsx (zip and XML, through libzip and QXmlStreamReader).
// Rows follow the import's rule: the first worksheet, row 1 a header, rows
// from 2 on until the first whose column 1 is empty after trimming blanks.
// Widget-free, so the readers can be fuzzed and tested headless.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/AppDatabase.h"
#include "platform/core/Exception.h"

// A workbook that cannot be read: damaged, foreign, encrypted, too large.
class ESheetError : public Exception
{
public:
    using Exception::Exception;
};

struct TSheetRow
{
    int Row = 0;       // 1-based row number as the spreadsheet shows it
    QStringList Cells; // columns 1..n, trimmed text
};

// The rows of the first worksheet by the import's rule, each with exactly
// `columns` cells. The kind is chosen by the file's first bytes, not its
// name. Raises ESheetError naming the file and what is wrong.
std::vector<TSheetRow> ReadSheetRows(const QString &fileName, int columns);
// The same for the bytes of an .xlsx workbook (a zip archive).
std::vector<TSheetRow> ReadXlsxRows(const QByteArray &bytes, int columns, const QString &shownName);
// The same for an .xls workbook file (FreeXL reads files only).
std::vector<TSheetRow> ReadXlsRows(const QString &fileName, int columns);
// FreeXL and libzip are opened when a workbook of their kind is first read;
// without the library the read fails naming it. Tests name files that are
// not there (empty: the libraries' own); the next read loads anew.
void DQSetSheetLibraryFiles(const QByteArray &freexlFile, const QByteArray &libzipFile);

// Imports the rows of a workbook in one transaction: columns 2 to 6 into
// table jsb (FID must be a number), or with `categories` column 2 into
// table placename as a caption. The tables are made when missing. On a bad
// row nothing is imported and the message names the row.
TAppResult ImportSheetFile(const TAppDatabase &database, const QString &fileName, bool categories);
