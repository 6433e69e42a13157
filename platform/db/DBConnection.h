#pragma once
// A connection to one SQLite database file, page-encrypted with the key
// derived from its password (AES with a 256-bit key). It is configured the
// way the application's forms configure it, by a parameter list of
// "Name=Value" lines:
//
//   DriverID=SQLite        the only driver there is (optional)
//   Database=FILE          the database file
//   Password=TEXT          the key; empty opens an unencrypted file
//   NewPassword=TEXT       re-key to this password right after opening
//   OpenMode=Create        create the file when missing; without it a
//                          missing or empty file is refused, never made
//
// Opening checks the key at once by reading the schema, so a wrong password
// fails in Open and not in a later statement. Every statement runs under
// the connection's lock, so a worker thread and the user-interface thread
// can share one connection, one statement at a time.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/db/DBErrors.h"
#include "platform/db/DBValue.h"

struct sqlite3;

// Seconds from now that statements may run on connections opened from now
// on, 0 for no limit (the default). The headless tools set it so that a
// database that never ends a statement (a recursive view without end)
// cannot hold them: a statement past the time stops with EDatabaseError
// naming the limit.
void DQSetDatabaseTimeLimit(int Seconds);

// What the rows one query reads may hold, in bytes (0: no limit); 1 GB
// unless set, the report library's memory budget (the programs set it
// from the setting MemoryBudgetMB). A query past it stops reading with
// EDatabaseError naming the budget.
constexpr int64_t DatabaseDefaultMemoryBudget = int64_t(1) << 30;
void DQSetDatabaseMemoryBudget(int64_t Bytes);
int64_t DQDatabaseMemoryBudget();

class TDBConnection
{
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection &) = delete;
    TDBConnection &operator=(const TDBConnection &) = delete;

    QStringList &Params() { return FParams; }
    const QStringList &Params() const { return FParams; }
    // The value of a parameter line, names without regard to case; empty
    // when there is no such line.
    QString Param(const QString &name) const;
    // Replaces (or adds) one parameter line.
    void SetParam(const QString &name, const QString &value);

    // Opens with the current parameters (closing first). Raises
    // EDBFileNotFound, EDBNotADatabase, EDBWrongPassword, EDBLocked,
    // EDBIOError or EDatabaseError; the connection is then closed.
    void Open();
    // Rolls back an open transaction and closes; no failure.
    void Close();
    bool Connected() const { return FHandle != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    // The file the connection opens (the Database parameter).
    QString DatabaseFile() const { return Param(QStringLiteral("Database")); }

    // How long a statement waits for another connection's lock before
    // EDBLocked; applies from the next Open.
    void SetBusyTimeout(int milliseconds) { FBusyTimeout = milliseconds; }

    // Runs one statement (a trailing ";" allowed, a second statement is
    // refused) with positional parameter values for "?", ":1", ":name" ... in
    // the order they occur. Returns the number of rows changed.
    int64_t ExecSQL(const QString &sql, const std::vector<TDBValue> &params = {});

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Encrypts the whole file anew under the new password. Refuses an empty
    // password and a connection without a key. On success the Password
    // parameter becomes the new one, so reopening keeps working. When the
    // file could not be written (EDBLocked) it keeps the old password and
    // the connection is open with it again.
    void Rekey(const QString &newPassword);

    int64_t LastInsertRowId() const;

    // The SQLCipher library is loaded on the first Open, from this file
    // ("libsqlcipher.so.0"); without it Open raises EDatabaseError saying
    // so. Tests name a file that does not exist to see that; the next Open
    // loads anew.
    static void SetLibraryFile(const QString &File);
    // Loads the library now rather than on the first Open (it stays for
    // the life of the process); false when it cannot be loaded.
    static bool LoadLibrary();

    // For statements of this layer, used only while Lock() is held: the
    // handle is opened without SQLite's own lock around each call.
    sqlite3 *Handle() const { return FHandle; }
    std::recursive_mutex &Lock() const { return FLock; }
    // Raises the exception class that fits SQLite's result code, with what
    // was being done and the database's own text.
    [[noreturn]] void RaiseError(int resultCode, const QString &what) const;
    // The handle, or EDatabaseError when the connection is closed.
    sqlite3 *RequireHandle() const;

private:
    void OpenHandle();
    void VerifyKey();

    QStringList FParams;
    sqlite3 *FHandle = nullptr;
    int FBusyTimeout = 2000;
    mutable std::recursive_mutex FLock;
};

// Rolls back unless committed: keeps a group of statements all-or-nothing
// when one of them raises.
class TDBTransaction
{
public:
    explicit TDBTransaction(TDBConnection &connection) : FConnection(connection)
    {
        FConnection.StartTransaction();
    }
    ~TDBTransaction()
    {
        if (!FDone)
            FConnection.Rollback();
    }
    TDBTransaction(const TDBTransaction &) = delete;
    TDBTransaction &operator=(const TDBTransaction &) = delete;
    void Commit()
    {
        FConnection.Commit();
        FDone = true;
    }

private:
    TDBConnection &FConnection;
    bool FDone = false;
};
