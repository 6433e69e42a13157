#pragma once
// SQLCipher's entry points, for the files of this layer. The library is
// opened on the first database open rather than linked: it brings the
// crypto library with it, and loading that would cost every process that
// never opens a database (the script runner, the tools) a few milliseconds
// at start. Each entry has the type the header declares.
#include <QString>
#include <sqlcipher/sqlite3.h>

#define DQ_SQLITE_FUNCTIONS(X) \
    X(sqlite3_bind_blob64) X(sqlite3_bind_double) X(sqlite3_bind_int64) \
    X(sqlite3_bind_null) X(sqlite3_bind_parameter_count) X(sqlite3_bind_parameter_name) \
    X(sqlite3_bind_text64) X(sqlite3_busy_timeout) X(sqlite3_changes) \
    X(sqlite3_close) X(sqlite3_close_v2) X(sqlite3_column_blob) \
    X(sqlite3_column_bytes) X(sqlite3_column_count) X(sqlite3_column_double) \
    X(sqlite3_column_int64) X(sqlite3_column_name) X(sqlite3_column_origin_name) \
    X(sqlite3_column_table_name) X(sqlite3_column_text) X(sqlite3_column_type) \
    X(sqlite3_column_value) X(sqlite3_db_mutex) X(sqlite3_errmsg) X(sqlite3_errstr) X(sqlite3_exec) \
    X(sqlite3_extended_result_codes) X(sqlite3_finalize) X(sqlite3_free) \
    X(sqlite3_get_autocommit) X(sqlite3_key_v2) X(sqlite3_last_insert_rowid) \
    X(sqlite3_limit) X(sqlite3_open_v2) X(sqlite3_prepare_v2) X(sqlite3_progress_handler) \
    X(sqlite3_mutex_enter) X(sqlite3_mutex_leave) X(sqlite3_rekey_v2) X(sqlite3_step) \
    X(sqlite3_table_column_metadata) X(sqlite3_value_blob) X(sqlite3_value_bytes) \
    X(sqlite3_value_double) X(sqlite3_value_int64) X(sqlite3_value_text) X(sqlite3_value_type)

struct TSqliteLibrary
{
#define DQ_SQLITE_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_SQLITE_FUNCTIONS(DQ_SQLITE_ENTRY)
#undef DQ_SQLITE_ENTRY
};

// The table, the library loaded on the first call; null when it cannot be
// loaded or lacks a function (DQSqliteLoadError says which). A loaded
// library stays for the life of the process, and so does its table.
const TSqliteLibrary *DQSqliteLoad();
QString DQSqliteLoadError();

// The loaded table; EDatabaseError when the library is not there. Every use
// but opening starts from an open connection, so it is loaded by then.
const TSqliteLibrary &DQSqlite();

// The file the library is loaded from ("libsqlcipher.so.0"); the next use
// loads it anew (TDBConnection::SetLibraryFile).
void DQSetSqliteLibraryFile(const QString &File);
