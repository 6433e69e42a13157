/*
 * Loads the SQLite function table on first use through one shared loader, and offers it either as
 * a pointer that may be null or as a reference that throws with the load error.
 */
#include "platform/db/SqliteLibrary.h"

#include <QFile>

#include "platform/core/LazyLibrary.h"
#include "platform/db/DBErrors.h"

namespace {

const char *ResolveSqlite(void *Handle, TSqliteLibrary &Lib)
{
// Stops at the first symbol that is missing and returns its name; a null result means that the
// whole table is filled.
#define DQ_SQLITE_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_SQLITE_FUNCTIONS(DQ_SQLITE_RESOLVE)
#undef DQ_SQLITE_RESOLVE
    return nullptr;
}

// Never destroyed: connections closed by other objects' destructors at exit
// still find their table.
TDQLazyLibrary<TSqliteLibrary> &SqliteLoader()
{
    static auto *loader = new TDQLazyLibrary<TSqliteLibrary>("libsqlcipher.so.0", "database", &ResolveSqlite);
    return *loader;
}

} // namespace

const TSqliteLibrary *DQSqliteLoad() { return SqliteLoader().Load(); }

QString DQSqliteLoadError() { return SqliteLoader().Error(); }

const TSqliteLibrary &DQSqlite()
{
    if (const TSqliteLibrary *lib = DQSqliteLoad())
        return *lib;
    throw EDatabaseError(QStringLiteral("No database can be opened: %1").arg(DQSqliteLoadError()));
}

void DQSetSqliteLibraryFile(const QString &File) { SqliteLoader().SetFile(QFile::encodeName(File)); }
