#include "platform/db/DBConnection.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/db/DBQuery.h"
#include "platform/db/SqliteLibrary.h"

namespace {

// Pictures of a few megabytes are the largest values we store; a damaged
// length in a hostile file must not make a cell read allocate more.
constexpr int MaxValueLength = 64 * 1024 * 1024;

bool IsName(const QString &line, const QString &name)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

TDBConnection::TDBConnection() = default;

TDBConnection::~TDBConnection()
{
    Close();
}

QString TDBConnection::Param(const QString &name) const
{
    for (const QString &line : FParams)
        if (IsName(line, name))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return {};
}

void TDBConnection::SetParam(const QString &name, const QString &value)
{
    for (QString &line : FParams)
        if (IsName(line, name)) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    FParams.append(name + QLatin1Char('=') + value);
}

namespace {

std::atomic<int> DatabaseTimeLimit{0};
// The steady clock's nanoseconds when statements must stop.
std::atomic<int64_t> DatabaseDeadline{0};

bool PastDatabaseDeadline()
{
    const int64_t deadline = DatabaseDeadline.load(std::memory_order_relaxed);
    return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= deadline;
}

// The library asks now and then while a statement runs; non-zero stops it.
int StopPastDeadline(void *) { return PastDatabaseDeadline() ? 1 : 0; }

} // namespace

namespace {
std::atomic<int64_t> DatabaseMemoryBudget{DatabaseDefaultMemoryBudget};
} // namespace

void DQSetDatabaseMemoryBudget(int64_t Bytes) { DatabaseMemoryBudget.store(std::max<int64_t>(0, Bytes), std::memory_order_relaxed); }

int64_t DQDatabaseMemoryBudget() { return DatabaseMemoryBudget.load(std::memory_order_relaxed); }

void DQSetDatabaseTimeLimit(int Seconds)
{
    DatabaseTimeLimit.store(std::max(0, Seconds), std::memory_order_relaxed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, Seconds));
    DatabaseDeadline.store(Seconds > 0 ? int64_t(deadline.time_since_epoch().count()) : 0, std::memory_order_relaxed);
}

void TDBConnection::RaiseError(int resultCode, const QString &what) const
{
    const int primary = resultCode & 0xFF;
    if (primary == SQLITE_INTERRUPT && PastDatabaseDeadline())
        throw EDatabaseError(QStringLiteral("Time limit of %1 seconds spent: the database was stopped (%2 in \"%3\")")
                                 .arg(DatabaseTimeLimit.load(std::memory_order_relaxed))
                                 .arg(what, DatabaseFile()),
                             primary);
    const QString detail = FHandle ? QString::fromUtf8(DQSqlite().sqlite3_errmsg(FHandle))
                                   : QString::fromUtf8(DQSqlite().sqlite3_errstr(resultCode));
    const QString message = QStringLiteral("%1 in \"%2\": %3").arg(what, DatabaseFile(), detail);
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw EDBLocked(message, primary);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY: throw EDBIOError(message, primary);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: throw EDBNotADatabase(message, primary);
    default: throw EDatabaseError(message, primary);
    }
}

sqlite3 *TDBConnection::RequireHandle() const
{
    if (!FHandle)
        throw EDatabaseError(QStringLiteral("The connection to \"%1\" is not open").arg(DatabaseFile()));
    return FHandle;
}

void TDBConnection::Open()
{
    std::lock_guard guard(FLock);
    Close();
    const QString driver = Param(QStringLiteral("DriverID"));
    if (!driver.isEmpty() && driver.trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Unknown database driver \"%1\"").arg(driver));
    const QString file = DatabaseFile();
    if (file.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No database file is named"));
    const bool create = Param(QStringLiteral("OpenMode")).trimmed().compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0;
    const QFileInfo info(file);
    if (!create) {
        // SQLite would quietly make a new database of a missing or empty
        // file; a login must never do that.
        if (!info.exists())
            throw EDBFileNotFound(QStringLiteral("The database file \"%1\" does not exist").arg(file), SQLITE_CANTOPEN);
        if (info.isFile() && info.size() == 0)
            throw EDBNotADatabase(QStringLiteral("The database file \"%1\" is empty").arg(file), SQLITE_NOTADB);
    }
    // A database is whole pages of at least 512 bytes; anything else was cut
    // short or is something else, even when its first page still reads.
    if (info.isFile() && info.size() > 0 && (info.size() < 512 || info.size() % 512 != 0))
        throw EDBNotADatabase(QStringLiteral("The file \"%1\" is not a database or is damaged (%2 bytes)")
                                  .arg(file).arg(info.size()), SQLITE_NOTADB);
    try {
        OpenHandle();
        VerifyKey();
        const QString newPassword = Param(QStringLiteral("NewPassword"));
        if (!newPassword.isEmpty())
            Rekey(newPassword);
    } catch (...) {
        Close();
        throw;
    }
}

void TDBConnection::OpenHandle()
{
    const QString file = DatabaseFile();
    const bool create = Param(QStringLiteral("OpenMode")).trimmed().compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0;
    // Every use of the handle and of its statements holds the connection's
    // lock (FLock), so the library's own lock around each call (several
    // calls for every row read) is not taken.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const TSqliteLibrary *lib = DQSqliteLoad();
    if (!lib)
        throw EDatabaseError(QStringLiteral("Cannot open the database file \"%1\": %2").arg(file, DQSqliteLoadError()));
    sqlite3 *handle = nullptr;
    const int rc = lib->sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = handle ? QString::fromUtf8(DQSqlite().sqlite3_errmsg(handle)) : QString::fromUtf8(DQSqlite().sqlite3_errstr(rc));
        DQSqlite().sqlite3_close(handle);
        const QString message = QStringLiteral("Cannot open the database file \"%1\": %2").arg(file, detail);
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            throw EDBLocked(message, rc & 0xFF);
        throw EDBIOError(message, rc & 0xFF);
    }
    FHandle = handle;
    DQSqlite().sqlite3_extended_result_codes(FHandle, 0);
    DQSqlite().sqlite3_busy_timeout(FHandle, FBusyTimeout);
    DQSqlite().sqlite3_limit(FHandle, SQLITE_LIMIT_LENGTH, MaxValueLength);
    if (DatabaseDeadline.load(std::memory_order_relaxed) != 0)
        DQSqlite().sqlite3_progress_handler(FHandle, 10000, &StopPastDeadline, nullptr);
    const QByteArray password = Param(QStringLiteral("Password")).toUtf8();
    if (!password.isEmpty()) {
        const int krc = DQSqlite().sqlite3_key_v2(FHandle, "main", password.constData(), int(password.size()));
        if (krc != SQLITE_OK)
            RaiseError(krc, QStringLiteral("Cannot set the key"));
    }
    // Refuse impossible cell sizes before they are used, so that a damaged
    // page gives an error rather than reading past a cell.
    DQSqlite().sqlite3_exec(FHandle, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

void TDBConnection::VerifyKey()
{
    // The first read decrypts page 1: this is where a wrong key shows.
    char *error = nullptr;
    const int rc = DQSqlite().sqlite3_exec(FHandle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
    DQSqlite().sqlite3_free(error);
    if (rc == SQLITE_OK)
        return;
    if ((rc & 0xFF) != SQLITE_NOTADB)
        RaiseError(rc, QStringLiteral("Cannot read the database"));
    const QString file = DatabaseFile();
    const bool keyed = !Param(QStringLiteral("Password")).isEmpty();
    QFile f(file);
    QByteArray head;
    qint64 size = -1;
    if (f.open(QIODevice::ReadOnly)) {
        size = f.size();
        head = f.read(16);
    }
    if (head == QByteArray("SQLite format 3\0", 16))
        throw EDBNotADatabase(QStringLiteral("The database file \"%1\" is not encrypted or is damaged").arg(file), SQLITE_NOTADB);
    // Pages are at least 512 bytes and the file is whole pages.
    if (size >= 0 && (size < 512 || size % 512 != 0))
        throw EDBNotADatabase(QStringLiteral("The file \"%1\" is not a database or is damaged (%2 bytes)").arg(file).arg(size), SQLITE_NOTADB);
    if (keyed)
        throw EDBWrongPassword(QStringLiteral("The password does not open \"%1\"").arg(file), SQLITE_NOTADB);
    throw EDBWrongPassword(QStringLiteral("The database file \"%1\" is encrypted and needs a password").arg(file), SQLITE_NOTADB);
}

void TDBConnection::Close()
{
    std::lock_guard guard(FLock);
    if (!FHandle)
        return;
    if (!DQSqlite().sqlite3_get_autocommit(FHandle))
        DQSqlite().sqlite3_exec(FHandle, "ROLLBACK", nullptr, nullptr, nullptr);
    // Every statement of this layer is finalized after its step, so close
    // cannot be kept busy; close_v2 would still release the file later.
    DQSqlite().sqlite3_close_v2(FHandle);
    FHandle = nullptr;
}

int64_t TDBConnection::ExecSQL(const QString &sql, const std::vector<TDBValue> &params)
{
    TDBQuery query(this);
    query.SetSQL(sql);
    query.SetParams(params);
    return query.ExecSQL();
}

void TDBConnection::StartTransaction()
{
    std::lock_guard guard(FLock);
    const int rc = DQSqlite().sqlite3_exec(RequireHandle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        RaiseError(rc, QStringLiteral("Cannot start a transaction"));
}

void TDBConnection::Commit()
{
    std::lock_guard guard(FLock);
    const int rc = DQSqlite().sqlite3_exec(RequireHandle(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        RaiseError(rc, QStringLiteral("Cannot commit"));
}

void TDBConnection::Rollback()
{
    std::lock_guard guard(FLock);
    if (FHandle && !DQSqlite().sqlite3_get_autocommit(FHandle))
        DQSqlite().sqlite3_exec(FHandle, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TDBConnection::InTransaction() const
{
    std::lock_guard guard(FLock);
    return FHandle && !DQSqlite().sqlite3_get_autocommit(FHandle);
}

void TDBConnection::Rekey(const QString &newPassword)
{
    std::lock_guard guard(FLock);
    sqlite3 *handle = RequireHandle();
    if (newPassword.isEmpty())
        throw EDatabaseError(QStringLiteral("The new password of \"%1\" is empty").arg(DatabaseFile()));
    if (Param(QStringLiteral("Password")).isEmpty())
        throw EDatabaseError(QStringLiteral("\"%1\" is not encrypted and cannot be re-keyed").arg(DatabaseFile()));
    if (!DQSqlite().sqlite3_get_autocommit(handle))
        throw EDatabaseError(QStringLiteral("Cannot re-key \"%1\" inside a transaction").arg(DatabaseFile()));
    const QByteArray key = newPassword.toUtf8();
    const int rc = DQSqlite().sqlite3_rekey_v2(handle, "main", key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        RaiseError(rc, QStringLiteral("Cannot re-key"));
    // Re-keying is a single step; the NewPassword line has done its work.
    FParams.removeIf([](const QString &line) { return IsName(line, QStringLiteral("NewPassword")); });
    // The codec reports success even when its transaction could not commit
    // (another connection reading the file): the file then keeps the old
    // key. Reopen with the new key to know, and fall back to the old one.
    const QString oldPassword = Param(QStringLiteral("Password"));
    Close();
    SetParam(QStringLiteral("Password"), newPassword);
    try {
        OpenHandle();
        VerifyKey();
        return;
    } catch (const EDatabaseError &) {
        Close();
    }
    SetParam(QStringLiteral("Password"), oldPassword);
    try {
        OpenHandle();
        VerifyKey();
    } catch (const EDatabaseError &) {
        Close();
    }
    throw EDBLocked(QStringLiteral("The password of \"%1\" was not changed: the file is in use").arg(DatabaseFile()),
                    SQLITE_BUSY);
}

void TDBConnection::SetLibraryFile(const QString &File)
{
    DQSetSqliteLibraryFile(File);
}

bool TDBConnection::LoadLibrary() { return DQSqliteLoad() != nullptr; }

int64_t TDBConnection::LastInsertRowId() const
{
    std::lock_guard guard(FLock);
    return DQSqlite().sqlite3_last_insert_rowid(RequireHandle());
}
