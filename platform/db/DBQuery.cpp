/*
 * Runs SQL through SQLite and serves the result as an editable in-memory dataset. Open prepares
 * the text, binds the parameters, reads the whole result into FRows and drops the statement, so
 * moving and reading afterwards touch only memory. Edits collect in FEditRow, and Post writes them
 * to the table by primary key first and to FRows second; Delete runs its statement and then only
 * marks the row. A row keeps its index in FRows while the dataset is open: FVisible and FDeleted
 * hide rows, FOrder places inserted ones, and each of these stays empty until needed. Statements
 * run under the connection's lock.
 */
#include "platform/db/DBQuery.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/db/SqliteLibrary.h"

namespace {

// The texts of one column of the rows read, each different text kept once
// among the rows' shared values: a report's rows repeat a few values in
// their group columns, and a shared text is decoded once and costs a byte
// or two a row. A column whose texts rarely repeat is soon kept in place
// again, except a text the row before had too.
class TTextColumn
{
public:
    // Tries the cheapest form first: the same text as the row before, then a text in the table,
    // then a new entry, and last a copy in place. Each path must put exactly one cell into rows,
    // as ReadRow counts on one per column.
    void Put(TDBRows &rows, QByteArrayView utf8)
    {
        // So long a text is neither compared nor remembered. Forgetting the last text also keeps a
        // later row from matching one that is no longer the row before's.
        if (utf8.size() > MaxRepeated) {
            FHaveLast = false;
            rows.PutText(QString::fromUtf8(utf8));
            return;
        }
        if (FHaveLast && utf8.size() == qsizetype(FLastUtf8.size()) &&
            std::memcmp(utf8.data(), FLastUtf8.data(), size_t(utf8.size())) == 0) {
            // The row before kept this text in place, so there is no index yet. The second
            // occurrence shares it, and a third takes the index straight away: for equal texts of
            // 100 bytes, row 1 is in place and rows 2 and 3 use one shared value.
            if (FLastIndex < 0)
                FLastIndex = rows.Share(TDBValue(QString::fromUtf8(utf8)));
            rows.PutShared(uint32_t(FLastIndex));
            return;
        }
        // The bytes are copied because utf8 points into memory of the statement, which the next
        // step may overwrite or free.
        FLastUtf8.assign(utf8.data(), size_t(utf8.size()));
        FHaveLast = true;
        if (!FPlain && utf8.size() <= MaxKept) {
            const std::string_view key(utf8.data(), size_t(utf8.size()));
            if (const auto it = FKept.find(key); it != FKept.end()) {
                FLastIndex = it->second;
                rows.PutShared(it->second);
                return;
            }
            // Mostly different texts: the table costs more than it saves.
            if (++FMisses > MaxMisses) {
                // Reached at the 1025th text not found. The table is freed and never filled again
                // for this column, but indexes already handed out stay good, since the shared
                // values belong to rows.
                FPlain = true;
                FKept = {};
            } else {
                const uint32_t index = rows.Share(TDBValue(QString::fromUtf8(utf8)));
                FKept.emplace(key, index);
                FLastIndex = index;
                rows.PutShared(index);
                return;
            }
        }
        // Pure ASCII bytes are the same in UTF-8 and Latin-1, so such a text can be stored without
        // first building a QString. An empty text counts as ASCII.
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
        // The result is kept as the last index, so a negative one makes the next equal text go
        // through Share.
        FLastIndex = ascii ? rows.PutAsciiText(utf8) : rows.PutText(QString::fromUtf8(utf8));
    }

private:
    // Only texts up to this long are looked up among those seen; up to
    // MaxRepeated one is compared with the row before's.
    static constexpr qsizetype MaxKept = 64;
    static constexpr qsizetype MaxRepeated = 4096;
    static constexpr int MaxMisses = 1024;
    // The transparent hash, together with std::equal_to<>, lets find take a string_view, so a
    // lookup does not build a std::string for every cell read.
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // The key is the UTF-8 text and the value its index among the shared values of the rows being
    // read. One TTextColumn must therefore serve one column of one TDBRows only.
    std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> FKept;
    std::string FLastUtf8;
    int64_t FLastIndex = -1; // the last text's shared index, -1 when in place
    bool FHaveLast = false;
    int FMisses = 0;
    // Once true it stays true: the table is skipped, while the comparison with the row before goes
    // on.
    bool FPlain = false;
};

// Owns one prepared statement for the length of a call: statements never
// stay open between calls, so closing or re-keying the connection is never
// held up by a forgotten cursor.
class TStatement
{
public:
    // Prepares the text and refuses anything after the first statement. The caller should hold the
    // connection's lock from here until the destructor, as Open, ExecSQL, Post and Delete do.
    TStatement(TDBConnection &connection, const QString &sql) : FConnection(connection)
    {
        sqlite3 *handle = connection.RequireHandle();
        FApi = &DQSqlite();
        const QByteArray utf8 = sql.toUtf8();
        // SQLite points tail just behind the first statement. "SELECT 1; " leaves only a blank and
        // passes, while "SELECT 1; SELECT 2" stops at the second S. A comment after the semicolon
        // is refused as well, because its first dash is not a separator.
        const char *tail = nullptr;
        const int rc = FApi->sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &FStmt, &tail);
        // A failed prepare leaves FStmt null, so there is nothing to finalize when this raises.
        if (rc != SQLITE_OK)
            connection.RaiseError(rc, QStringLiteral("Cannot prepare \"%1\"").arg(sql.trimmed().left(200)));
        if (!FStmt)
            throw EDatabaseError(QStringLiteral("The statement is empty"));
        // One statement per call: a value that smuggles in "; DROP ..." can
        // not get here as values are bound, and the text may not chain either.
        for (const char *p = tail; p && *p; ++p)
            if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                // The destructor does not run for a constructor that throws.
                FApi->sqlite3_finalize(FStmt);
                FStmt = nullptr;
                throw EDatabaseError(QStringLiteral("Only one statement can run at a time: \"%1\"").arg(sql.trimmed().left(200)));
            }
    }
    ~TStatement() { FApi->sqlite3_finalize(FStmt); }
    // A copy would finalize the same statement twice.
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    sqlite3_stmt *Handle() const { return FStmt; }

    // The index counts from 1, as SQLite numbers its parameters. The value's own kind picks the
    // call, so a number held as text is bound as text.
    void Bind(int index, const TDBValue &value)
    {
        int rc = SQLITE_OK;
        switch (value.Kind()) {
        case TDBValueKind::Null: rc = FApi->sqlite3_bind_null(FStmt, index); break;
        case TDBValueKind::Integer: rc = FApi->sqlite3_bind_int64(FStmt, index, value.AsInteger()); break;
        case TDBValueKind::Float: rc = FApi->sqlite3_bind_double(FStmt, index, value.AsFloat()); break;
        case TDBValueKind::Text: {
            const QByteArray utf8 = value.AsString().toUtf8();
            // SQLITE_TRANSIENT makes the library take its own copy. It is needed because utf8 is
            // gone at the end of this case, before the statement is stepped. The length is passed,
            // so a zero character inside the text does not end it.
            rc = FApi->sqlite3_bind_text64(FStmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case TDBValueKind::Blob: {
            const QByteArray bytes = value.AsBytes();
            // A null pointer would bind NULL instead of an empty blob.
            static const char empty = 0;
            rc = FApi->sqlite3_bind_blob64(FStmt, index, bytes.isEmpty() ? &empty : bytes.constData(),
                                     sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            FConnection.RaiseError(rc, QStringLiteral("Cannot bind parameter %1").arg(index));
    }

    // SQLITE_ROW or SQLITE_DONE; anything else raises.
    int Step(const QString &what)
    {
        const int rc = FApi->sqlite3_step(FStmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            FConnection.RaiseError(rc, what);
        return rc;
    }

    // The cells of the current row as a new last row of rows, texts a
    // column gave before shared through its entry of texts. The caller
    // holds the connection's lock; the library takes none of its own for
    // a connection (see TDBConnection::OpenHandle).
    // Returns about the bytes read: the texts' and blobs' bytes, and a few
    // for every cell.
    size_t ReadRow(TDBRows &rows, TTextColumn *texts, int count) const
    {
        const TSqliteLibrary &api = *FApi;
        size_t read = 0;
        rows.BeginRow();
        for (int i = 0; i < count; ++i) {
            sqlite3_value *value = api.sqlite3_column_value(FStmt, i);
            switch (api.sqlite3_value_type(value)) {
            case SQLITE_INTEGER: rows.PutInteger(int64_t(api.sqlite3_value_int64(value))); break;
            case SQLITE_FLOAT: rows.PutFloat(api.sqlite3_value_double(value)); break;
            case SQLITE_TEXT: {
                // The text first, then its length, as the library asks.
                const auto *text = reinterpret_cast<const char *>(api.sqlite3_value_text(value));
                const int bytes = api.sqlite3_value_bytes(value);
                read += size_t(bytes);
                texts[i].Put(rows, QByteArrayView(text, bytes));
                break;
            }
            case SQLITE_BLOB: {
                // SQLite gives a null pointer for an empty blob, so data may be null here when
                // bytes is 0.
                const auto *data = static_cast<const char *>(api.sqlite3_value_blob(value));
                const int bytes = api.sqlite3_value_bytes(value);
                read += size_t(bytes);
                rows.PutBlob(data, size_t(bytes));
                break;
            }
            // A null still takes a cell; skipping it would shift the row's later values one column
            // to the left.
            default: rows.PutNull(); break;
            }
        }
        rows.EndRow();
        // The 8 bytes for each cell make rows of plain numbers count too. A row of three columns
        // with one text of 10 bytes gives 10 + 3 * 8 = 34.
        return read + 8 * size_t(count);
    }

private:
    TDBConnection &FConnection;
    const TSqliteLibrary *FApi = nullptr;
    sqlite3_stmt *FStmt = nullptr;
};

// Table and column names cannot be bound as parameters, so they go into the SQL text quoted. Inner
// quotes are doubled: a"b becomes "a""b".
QString QuoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// What a cell outside the rows or columns reads as.
const TDBValue NullCell;

// SQLite returns null for a nameless parameter and for the table and origin of a computed column.
// Both become an empty string, which the code below tests for.
QString FromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// TDBField

QString TDBField::FieldName() const
{
    // A field holds only its query and an index, so it follows the cursor and any reopening. With
    // at, a field kept past Close raises std::out_of_range here, whereas its Value reads null.
    return FQuery->FColumns.at(size_t(FIndex)).Name;
}

const TDBValue &TDBField::Value() const
{
    return FQuery->CellValue(FIndex);
}

void TDBField::SetValue(const TDBValue &value) const
{
    FQuery->SetCellValue(FIndex, value);
}

// ---------------------------------------------------------------------------
// TDBQuery

void TDBQuery::SetConnection(TDBConnection *connection)
{
    // The rows came from the old connection, and Post and Delete would otherwise write to the new
    // one. SQL and parameters are kept.
    Close();
    FConnection = connection;
}

void TDBQuery::SetSQL(const QString &sql)
{
    Close();
    FSQL = sql;
    // The values belonged to the old text, so parameters must be set after the SQL, not before.
    ClearParams();
}

void TDBQuery::SetParam(int position, const TDBValue &value)
{
    if (position < 1)
        throw EDatabaseError(QStringLiteral("Parameter position %1 is out of range").arg(position));
    FPositional[position] = value;
}

void TDBQuery::SetParam(const QString &name, const TDBValue &value)
{
    // BindAll looks names up without prefix and in lower case, so the key is stored that way: "
    // :City" and "@CITY" both become "city". Only one prefix character is taken off.
    QString key = name.trimmed().toLower();
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')) || key.startsWith(QLatin1Char('$')))
        key.remove(0, 1);
    FNamed[key] = value;
}

void TDBQuery::SetParams(const std::vector<TDBValue> &values)
{
    // The list replaces all positional values, and values[0] becomes position 1. Named values stay
    // as they are.
    FPositional.clear();
    for (size_t i = 0; i < values.size(); ++i)
        FPositional[int(i) + 1] = values[i];
}

void TDBQuery::ClearParams()
{
    FPositional.clear();
    FNamed.clear();
}

TDBConnection &TDBQuery::RequireConnection() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("The query has no connection"));
    return *FConnection;
}

namespace {

// Gives every parameter of the statement a value or raises; a forgotten one would otherwise
// quietly be null. Values the statement has no parameter for are ignored.
void BindAll(TStatement &stmt, const std::map<int, TDBValue> &positional, const std::map<QString, TDBValue> &named)
{
    const int count = DQSqlite().sqlite3_bind_parameter_count(stmt.Handle());
    for (int i = 1; i <= count; ++i) {
        const QString name = FromUtf8(DQSqlite().sqlite3_bind_parameter_name(stmt.Handle(), i));
        if (!name.isEmpty()) {
            // The name comes with its prefix, which mid(1) takes off. In "a=:x AND b=?" the
            // parameter :x has index 1 and the bare one index 2.
            const auto it = named.find(name.mid(1).toLower());
            if (it != named.end()) {
                stmt.Bind(i, it->second);
                continue;
            }
        }
        // A named parameter without a named value falls back to its position, so SetParams can
        // fill ":x" too. A numbered one such as "?2" also lands here, with index 2.
        const auto it = positional.find(i);
        if (it == positional.end())
            throw EDatabaseError(QStringLiteral("No value for parameter %1").arg(name.isEmpty() ? QString::number(i) : name));
        stmt.Bind(i, it->second);
    }
}

} // namespace

void TDBQuery::Open()
{
    TDBConnection &connection = RequireConnection();
    // Close leaves the SQL, parameters and filter alone, so they are still there for the new read.
    // From here on a failure leaves the query closed, not showing its old rows.
    Close();
    std::lock_guard guard(connection.Lock());
    TStatement stmt(connection, FSQL);
    BindAll(stmt, FPositional, FNamed);
    sqlite3_stmt *h = stmt.Handle();
    const int count = DQSqlite().sqlite3_column_count(h);
    std::vector<Column> columns;
    columns.reserve(size_t(count));
    // The table and origin names are the real ones behind any alias, and editing relies on them:
    // for "SELECT name AS n FROM people" Name is "n", Table "people" and Origin "name".
    for (int i = 0; i < count; ++i)
        columns.push_back({FromUtf8(DQSqlite().sqlite3_column_name(h, i)), FromUtf8(DQSqlite().sqlite3_column_table_name(h, i)),
                           FromUtf8(DQSqlite().sqlite3_column_origin_name(h, i))});
    // The rows are gathered in a local, so an error halfway discards them and leaves the members
    // as Close set them.
    TDBRows rows;
    rows.Reset(size_t(count));
    {
        // One entry per column, in a scope of its own: the lookup tables are freed before Squeeze
        // runs.
        std::vector<TTextColumn> texts{size_t(count)};
        // What the rows hold is counted against the budget as they are
        // read, every few MB: a hostile view of endless large rows stops
        // with the budget named, not with the machine's memory spent.
        const int64_t budget = DQDatabaseMemoryBudget();
        size_t readSinceCheck = 0;
        while (stmt.Step(QStringLiteral("Cannot read the rows")) == SQLITE_ROW) {
            readSinceCheck += stmt.ReadRow(rows, texts.data(), count);
            // A budget of zero or less means no limit. Otherwise the rows' size is asked for only
            // after another 4 MB read, so they can pass the budget by about that much, or by one
            // large row, before the check sees it.
            if (budget <= 0 || readSinceCheck < (size_t(4) << 20))
                continue;
            readSinceCheck = 0;
            if (int64_t(rows.HeldBytes()) > budget)
                throw EDatabaseError(QStringLiteral("Memory budget of %1 MB spent: the query was stopped after "
                                                    "reading %2 rows in \"%3\"")
                                         .arg(budget >> 20)
                                         .arg(rows.Count())
                                         .arg(connection.DatabaseFile()));
        }
    }
    rows.Squeeze();
    FColumns = std::move(columns);
    ColumnsChanged();
    FRows = std::move(rows);
    // The state must be Browse before the filter runs: the acceptor reads through fields, which an
    // inactive query refuses, and First refuses one too.
    FState = TDBDatasetState::Browse;
    ApplyFilter();
    First();
}

void TDBQuery::ColumnsChanged()
{
    // The counter is shared by all queries, so a version is never given twice, not even to two
    // queries. Equal versions therefore mean the same columns of the same opening.
    static std::atomic<uint64_t> versions{0};
    FColumnsVersion = ++versions;
}

// Also the way to a clean start, so it can be called on a query that is already closed. A pending
// edit is dropped, not posted.
void TDBQuery::Close()
{
    FColumns.clear();
    ColumnsChanged();
    FRows.Clear();
    FCursorView.Reset();
    FOtherView.Reset();
    FEditRow.clear();
    FChanged.clear();
    FVisible.clear();
    FDeleted.clear();
    FOrder.clear();
    FPositionOf.clear();
    FInsertBefore = -1;
    FCurrent = 0;
    FEof = true;
    FState = TDBDatasetState::Inactive;
}

int64_t TDBQuery::ExecSQL()
{
    TDBConnection &connection = RequireConnection();
    Close();
    std::lock_guard guard(connection.Lock());
    TStatement stmt(connection, FSQL);
    BindAll(stmt, FPositional, FNamed);
    // Rows the statement returns are stepped over, since it has finished its work only at
    // SQLITE_DONE.
    while (stmt.Step(QStringLiteral("Cannot execute the statement")) == SQLITE_ROW) {
    }
    // The count belongs to the connection, not to the statement, so it is read while the lock
    // still keeps other threads' changes out.
    return DQSqlite().sqlite3_changes(connection.RequireHandle());
}

void TDBQuery::RequireActive(const char *what) const
{
    if (FState == TDBDatasetState::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot %1: the query is not open").arg(QLatin1StringView(what)));
}

// Tests the text filter alone; the acceptor is asked by ApplyFilter and RowPasses. It reads
// through FOtherView, as Cell does, and leaves FCursorView to the current row's fields. An unknown
// field name raises instead of reading null.
bool TDBQuery::Accepts(size_t row) const
{
    if (!FFilter || FFilter->IsEmpty())
        return true;
    return FFilter->Accepts([&](const QString &name) -> TDBValue {
        const int i = FindField(name);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field \"%1\" not found").arg(name));
        return FRows.Cell(FOtherView, row, size_t(i));
    });
}

// Lends the cursor to the acceptor. The destructor puts the position and the end flag back even
// when the acceptor throws. FAsking meanwhile lets CellValue read a row that the masks hide.
struct TDBQuery::TAsking
{
    TDBQuery &Q;
    const int Current;
    const bool Eof;
    explicit TAsking(TDBQuery &Query) : Q(Query), Current(Query.FCurrent), Eof(Query.FEof) { Q.FAsking = true; }
    TAsking(const TAsking &) = delete;
    TAsking &operator=(const TAsking &) = delete;
    ~TAsking()
    {
        Q.FCurrent = Current;
        Q.FEof = Eof;
        Q.FAsking = false;
    }
};

void TDBQuery::ApplyFilter()
{
    // An empty mask means that every row passes, so without a filter or acceptor nothing is
    // stored.
    FVisible.clear();
    const bool byText = FFilter && !FFilter->IsEmpty();
    if (!byText && !FAcceptor)
        return;
    // Built aside and moved in at the end: the acceptor may read through the query while it runs
    // and must not meet a half-filled mask.
    std::vector<bool> visible;
    visible.reserve(FRows.Count());
    for (size_t i = 0; i < FRows.Count(); ++i)
        visible.push_back(Accepts(i));
    if (FAcceptor) {
        // The acceptor reads the row through the fields: it is made current
        // for the question, and the current row comes back afterwards.
        const TAsking asking(*this);
        for (size_t i = 0; i < FRows.Count(); ++i) {
            // The acceptor is asked only about rows the text filter let through; both must accept
            // a row.
            if (!visible[i])
                continue;
            FCurrent = int(i);
            FEof = false;
            visible[i] = FAcceptor();
        }
    }
    FVisible = std::move(visible);
}

bool TDBQuery::FilteredRowVisible(int row) const
{
    if (row < 0 || row >= int(FRows.Count()))
        return false;
    // A deleted row stays hidden whatever the filter says.
    if (!FDeleted.empty() && FDeleted[size_t(row)])
        return false;
    return FVisible.empty() || FVisible[size_t(row)];
}

const TDBValue &TDBQuery::Cell(int row, int index) const
{
    if (row < 0 || row >= int(FRows.Count()) || index < 0 || index >= FieldCount())
        return NullCell;
    return FRows.Cell(FOtherView, size_t(row), size_t(index));
}

// Takes a position in the shown order but returns a row index, or -1 when none is left. With
// FOrder {0, 3, 1, 2}, from 1 and step 1 give row 3 if it is visible. Callers turn a row into a
// position with PositionOf first.
int TDBQuery::NextVisible(int from, int step) const
{
    for (int i = from; i >= 0 && i < int(FRows.Count()); i += step)
        if (RowVisible(RowAt(i)))
            return RowAt(i);
    return -1;
}

int TDBQuery::RecordCount() const
{
    if (FVisible.empty() && FDeleted.empty())
        return int(FRows.Count());
    int n = 0;
    for (int i = 0; i < int(FRows.Count()); ++i)
        n += RowVisible(i) ? 1 : 0;
    return n;
}

void TDBQuery::SetFilter(std::shared_ptr<const TDBFilter> filter)
{
    // Posting first is also needed for the acceptor: during an edit CellValue answers from
    // FEditRow, so every row would look like the edited one.
    if (FState == TDBDatasetState::Edit || FState == TDBDatasetState::Insert)
        Post();
    // Kept for the case that the new filter fails, for example on an unknown field. The old one is
    // then applied again and the cursor stays where it was.
    auto saved = std::move(FFilter);
    FFilter = std::move(filter);
    // A closed query only stores the filter; Open applies it.
    if (FState == TDBDatasetState::Inactive) {
        FVisible.clear();
        return;
    }
    try {
        ApplyFilter();
    } catch (...) {
        FFilter = std::move(saved);
        ApplyFilter();
        throw;
    }
    First();
}

void TDBQuery::First()
{
    RequireActive("move to the first row");
    // Moving on posts a pending edit, as the windows' datasets expect.
    if (FState != TDBDatasetState::Browse)
        Post();
    const int first = NextVisible(0, 1);
    // With nothing visible the cursor rests on row 0 and only FEof tells that there is no row.
    FCurrent = first < 0 ? 0 : first;
    FEof = first < 0;
}

void TDBQuery::Next()
{
    RequireActive("move to the next row");
    if (FState != TDBDatasetState::Browse)
        Post();
    const int next = NextVisible(PositionOf(FCurrent) + 1, 1);
    if (next >= 0)
        FCurrent = next;
    else
        FEof = true;
}

void TDBQuery::Prior()
{
    RequireActive("move to the previous row");
    if (FState != TDBDatasetState::Browse)
        Post();
    if (RecordCount() == 0)
        return;
    // Next leaves the last row current when it reaches the end.
    if (FEof && RowVisible(FCurrent)) {
        FEof = false;
        return;
    }
    const int prior = NextVisible(PositionOf(FCurrent) - 1, -1);
    if (prior >= 0)
        FCurrent = prior;
    FEof = false;
}

void TDBQuery::Last()
{
    RequireActive("move to the last row");
    if (FState != TDBDatasetState::Browse)
        Post();
    const int last = NextVisible(int(FRows.Count()) - 1, -1);
    FCurrent = last < 0 ? 0 : last;
    FEof = last < 0;
}

// Takes a row index as in Cell, not a position in the shown order.
void TDBQuery::MoveTo(int row)
{
    RequireActive("move to a row");
    if (!RowVisible(row))
        throw EDatabaseError(QStringLiteral("Row %1 is not in the dataset").arg(row));
    if (FState != TDBDatasetState::Browse)
        Post();
    FCurrent = row;
    FEof = false;
}

// Names are compared without case and the first match wins, so of two columns named "id" the
// second can be reached only by index.
int TDBQuery::FindField(const QString &name) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TDBField TDBQuery::FieldByName(const QString &name)
{
    RequireActive("read a field");
    const int index = FindField(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field \"%1\" not found").arg(name));
    return TDBField(*this, index);
}

TDBField TDBQuery::Fields(int index)
{
    RequireActive("read a field");
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 is out of range (0..%2)").arg(index).arg(FieldCount() - 1));
    return TDBField(*this, index);
}

const TDBValue &TDBQuery::CellValue(int index) const
{
    if (index < 0 || index >= FieldCount())
        return NullCell;
    // While editing, the fields show the values typed so far; the stored row changes only in Post.
    if (FState == TDBDatasetState::Edit || FState == TDBDatasetState::Insert)
        return FEditRow[size_t(index)];
    // A row out of range, or hidden by the filter or deleted (while the
    // acceptor is not being asked), reads null.
    if (FCurrent < 0 || FCurrent >= int(FRows.Count()))
        return NullCell;
    if (!FAsking && !(FVisible.empty() && FDeleted.empty()) && !FilteredRowVisible(FCurrent))
        return NullCell;
    return FRows.Cell(FCursorView, size_t(FCurrent), size_t(index));
}

void TDBQuery::SetCellValue(int index, const TDBValue &value)
{
    if (FState != TDBDatasetState::Edit && FState != TDBDatasetState::Insert)
        throw EDatabaseError(QStringLiteral("Cannot set field \"%1\": the query is not being edited").arg(FColumns.at(size_t(index)).Name));
    // A computed column has no table behind it, so Post would have nothing to write it to.
    if (FColumns[size_t(index)].Table.isEmpty())
        throw EDatabaseError(QStringLiteral("Field \"%1\" is not a table column and cannot be set").arg(FColumns[size_t(index)].Name));
    FEditRow[size_t(index)] = value;
    // Marked even when the value equals the old one, so Post writes it all the same.
    FChanged[size_t(index)] = true;
}

QStringList TDBQuery::Tables() const
{
    QStringList tables;
    for (const Column &c : FColumns)
        if (!c.Table.isEmpty() && !tables.contains(c.Table, Qt::CaseInsensitive))
            tables << c.Table;
    return tables;
}

// Finds the one table the rows can be written to. Computed columns are passed over, so "SELECT id,
// a+b FROM t" can be edited, while a join that shows columns of two tables raises.
QString TDBQuery::UpdateTable() const
{
    QString table;
    for (const Column &c : FColumns) {
        if (c.Table.isEmpty())
            continue;
        if (table.isEmpty())
            table = c.Table;
        else if (table.compare(c.Table, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Rows of more than one table (%1, %2) cannot be edited").arg(table, c.Table));
    }
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("The query selects no table columns and cannot be edited"));
    return table;
}

QString TDBQuery::DeclaredType(int index) const
{
    // An empty result means that no type is known: a computed column, a closed connection or a
    // failed lookup. ColumnKind then goes by the values.
    if (index < 0 || size_t(index) >= FColumns.size() || FColumns[size_t(index)].Table.isEmpty() || !FConnection)
        return QString();
    std::lock_guard guard(FConnection->Lock());
    sqlite3 *handle = FConnection->Handle();
    if (!handle)
        return QString();
    const QByteArray table = FColumns[size_t(index)].Table.toUtf8(), origin = FColumns[size_t(index)].Origin.toUtf8();
    const char *type = nullptr;
    if (DQSqlite().sqlite3_table_column_metadata(handle, nullptr, table.constData(), origin.constData(), &type, nullptr,
                                                 nullptr, nullptr, nullptr) != SQLITE_OK || !type)
        return QString();
    return QString::fromUtf8(type);
}

// Returns the index of the result column that holds the table's row id, or -1. The key must be
// among the selected columns, since its value picks the row to change. Post and Delete call it
// with the lock held.
int TDBQuery::KeyColumn(const QString &table) const
{
    sqlite3 *handle = RequireConnection().RequireHandle();
    const QByteArray tableName = table.toUtf8();
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (FColumns[i].Table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const char *type = nullptr;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        const QByteArray origin = FColumns[i].Origin.toUtf8();
        if (DQSqlite().sqlite3_table_column_metadata(handle, nullptr, tableName.constData(), origin.constData(), &type, nullptr,
                                          &notNull, &primaryKey, &autoIncrement) != SQLITE_OK)
            continue;
        // Only "INTEGER PRIMARY KEY" is the row id itself.
        if (primaryKey && type && QString::fromUtf8(type).compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TDBQuery::Edit()
{
    RequireActive("edit");
    if (FState == TDBDatasetState::Edit || FState == TDBDatasetState::Insert)
        return;
    if (!RowVisible(FCurrent))
        throw EDatabaseError(QStringLiteral("There is no row to edit"));
    FEditRow.clear();
    FEditRow.reserve(FColumns.size());
    // The whole row is copied, since Post hands all of FEditRow to FRows, not only the changed
    // cells.
    for (size_t i = 0; i < FColumns.size(); ++i)
        FEditRow.push_back(FRows.Cell(FCursorView, size_t(FCurrent), i));
    FChanged.assign(FColumns.size(), false);
    FState = TDBDatasetState::Edit;
}

void TDBQuery::Append()
{
    RequireActive("append");
    if (FState != TDBDatasetState::Browse)
        Post();
    // The new row starts as nulls and lives only in FEditRow until Post. FCurrent does not move,
    // so Cancel returns to the row that was current.
    FEditRow.assign(FColumns.size(), TDBValue());
    FChanged.assign(FColumns.size(), false);
    FState = TDBDatasetState::Insert;
    FInsertBefore = -1;
}

void TDBQuery::Insert()
{
    Append();
    // Must follow Append, which posts a pending edit and sets FInsertBefore to -1. At the end, or
    // without a visible row, the insert becomes an append.
    FInsertBefore = !FEof && RowVisible(FCurrent) ? FCurrent : -1;
}

void TDBQuery::Cancel()
{
    if (FState == TDBDatasetState::Edit || FState == TDBDatasetState::Insert) {
        FEditRow.clear();
        FChanged.clear();
        FState = TDBDatasetState::Browse;
        FInsertBefore = -1;
    }
}

void TDBQuery::Post()
{
    if (FState != TDBDatasetState::Edit && FState != TDBDatasetState::Insert)
        throw EDatabaseError(QStringLiteral("Cannot post: the query is not being edited"));
    TDBConnection &connection = RequireConnection();
    std::lock_guard guard(connection.Lock());
    const QString table = UpdateTable();
    const int key = KeyColumn(table);
    std::vector<int> changed;
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FChanged[i])
            changed.push_back(int(i));

    // Until the statement has succeeded, neither FRows nor the state is touched. A refused change
    // thus leaves the edit open, to be corrected or cancelled.
    if (FState == TDBDatasetState::Edit) {
        if (key < 0)
            throw EDatabaseError(QStringLiteral("Rows of \"%1\" cannot be changed: the query selects no integer primary key").arg(table));
        if (!changed.empty()) {
            QStringList sets;
            for (int i : changed)
                sets << QuoteName(FColumns[size_t(i)].Origin) + QStringLiteral("=?");
            TStatement stmt(connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                            .arg(QuoteName(table), sets.join(QLatin1Char(',')), QuoteName(FColumns[size_t(key)].Origin)));
            int n = 1;
            for (int i : changed)
                stmt.Bind(n++, FEditRow[size_t(i)]);
            // The key comes from the stored row, not from FEditRow, because the key itself may
            // have been edited. Changing id 5 to 9 runs "SET id=9 WHERE id=5".
            stmt.Bind(n, FRows.Cell(FOtherView, size_t(FCurrent), size_t(key)));
            stmt.Step(QStringLiteral("Cannot change the row"));
        }
        FRows.Replace(size_t(FCurrent), FEditRow.data());
    } else {
        QStringList names, marks;
        // Only columns that were set are named, so the table's own defaults fill the others. With
        // none set there is no column list to write, hence DEFAULT VALUES.
        for (int i : changed) {
            names << QuoteName(FColumns[size_t(i)].Origin);
            marks << QStringLiteral("?");
        }
        const QString sql = changed.empty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        TStatement stmt(connection, sql);
        int n = 1;
        for (int i : changed)
            stmt.Bind(n++, FEditRow[size_t(i)]);
        stmt.Step(QStringLiteral("Cannot add the row"));
        // The row id SQLite chose is put into the new row, so that a later Edit or Delete can find
        // it. The lock keeps another thread's insert from changing the last id in between.
        if (key >= 0 && !FChanged[size_t(key)])
            FEditRow[size_t(key)] = TDBValue(int64_t(DQSqlite().sqlite3_last_insert_rowid(connection.RequireHandle())));
        // The row goes to the end of FRows even when inserted in the middle, which keeps the other
        // rows' indexes valid; FOrder holds the place where it is shown.
        FRows.Append(FEditRow.data());
        const int row = int(FRows.Count()) - 1;
        if (FInsertBefore >= 0 || !FOrder.empty()) {
            if (FOrder.empty())
                for (int i = 0; i < row; ++i)
                    FOrder.push_back(i);
            // With rows 0 to 2 and an insert before row 1, row is 3 and at is 1: FOrder becomes
            // {0, 3, 1, 2} and FPositionOf its inverse {0, 2, 3, 1}. An append into an existing
            // order has at equal to the old count, which is its end.
            const int at = FInsertBefore >= 0 ? PositionOf(FInsertBefore) : row;
            FOrder.insert(FOrder.begin() + at, row);
            FPositionOf.assign(FOrder.size(), 0);
            for (size_t i = 0; i < FOrder.size(); ++i)
                FPositionOf[size_t(FOrder[i])] = int(i);
        }
        FInsertBefore = -1;
        FCurrent = row;
        FEof = false;
        // A mask that is in use must be as long as FRows, as it is indexed by row. The new row
        // counts as visible until RefilterRow has asked.
        if (!FVisible.empty())
            FVisible.push_back(true);
        if (!FDeleted.empty())
            FDeleted.push_back(false);
    }
    FEditRow.clear();
    FChanged.clear();
    // Set before RefilterRow, because the acceptor must read the stored row and FEditRow is empty
    // by now.
    FState = TDBDatasetState::Browse;
    RefilterRow(FCurrent);
}

// Asks the text filter and then the acceptor about one row. The cursor is moved for the question
// and is back when this returns.
bool TDBQuery::RowPasses(int row)
{
    if (!Accepts(size_t(row)))
        return false;
    if (!FAcceptor)
        return true;
    const TAsking asking(*this);
    FCurrent = row;
    FEof = false;
    return FAcceptor();
}

void TDBQuery::RefilterRow(int row)
{
    if ((!FFilter || FFilter->IsEmpty()) && !FAcceptor)
        return;
    // The mask can be empty even with a filter set, when the dataset was opened without rows. It
    // is brought to full length before it is indexed.
    FVisible.resize(FRows.Count(), true);
    if (RowPasses(row))
        return;
    FVisible[size_t(row)] = false;
    // The posted row no longer passes, so the cursor goes to the next visible row, or else to the
    // one before. With neither, FEof is set.
    int next = NextVisible(PositionOf(row) + 1, 1);
    if (next < 0)
        next = NextVisible(PositionOf(row) - 1, -1);
    FEof = next < 0;
    if (next >= 0)
        FCurrent = next;
}

void TDBQuery::Delete()
{
    RequireActive("delete");
    // A row being added is not in the table yet, so dropping it is all there is to do.
    if (FState == TDBDatasetState::Insert) {
        Cancel();
        return;
    }
    // Pending changes to the current row are thrown away; posting them first could fail or move
    // the cursor to another row.
    Cancel();
    if (!RowVisible(FCurrent))
        throw EDatabaseError(QStringLiteral("There is no row to delete"));
    TDBConnection &connection = RequireConnection();
    std::lock_guard guard(connection.Lock());
    const QString table = UpdateTable();
    const int key = KeyColumn(table);
    if (key < 0)
        throw EDatabaseError(QStringLiteral("Rows of \"%1\" cannot be deleted: the query selects no integer primary key").arg(table));
    TStatement stmt(connection, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(QuoteName(table), QuoteName(FColumns[size_t(key)].Origin)));
    stmt.Bind(1, FRows.Cell(FOtherView, size_t(FCurrent), size_t(key)));
    stmt.Step(QStringLiteral("Cannot delete the row"));
    // The row stays in FRows and is only marked, so indexes, FOrder and the other mask still fit.
    // The marks come after the statement, so a failed delete hides nothing.
    FDeleted.resize(FRows.Count(), false);
    FDeleted[size_t(FCurrent)] = true;
    int next = NextVisible(PositionOf(FCurrent) + 1, 1);
    if (next < 0)
        next = NextVisible(PositionOf(FCurrent) - 1, -1);
    FEof = next < 0;
    if (next >= 0)
        FCurrent = next;
}

// Looks for parts of the declared type in upper case, and the first hit decides. "varchar(20)"
// gives Text and "DECIMAL(10,2)" Float. An empty type gives Unknown.
TDBColumnKind DBDeclaredKind(const QString &declared)
{
    const QString t = declared.toUpper();
    const auto has = [&t](const char *part) { return t.contains(QLatin1String(part)); };
    // Names first that hold another's letters ("DATETIME" holds "TIME").
    if (has("BOOL"))
        return TDBColumnKind::Boolean;
    // Must come before DATE and TIME: "DATETIME" holds both and "TIMESTAMP" holds TIME.
    if (has("DATETIME") || has("TIMESTAMP"))
        return TDBColumnKind::DateTime;
    if (has("DATE"))
        return TDBColumnKind::Date;
    if (has("TIME"))
        return TDBColumnKind::Time;
    // Then SQLite's own order of affinities.
    if (has("INT"))
        return TDBColumnKind::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return TDBColumnKind::Text;
    if (has("BLOB"))
        return TDBColumnKind::Blob;
    for (const char *number : {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL", "NUMBER", "MONEY", "CURRENCY"})
        if (has(number))
            return TDBColumnKind::Float;
    return TDBColumnKind::Unknown;
}

TDBColumnKind TDBQuery::ColumnKind(int index) const
{
    if (index < 0 || index >= FieldCount())
        return TDBColumnKind::Unknown;
    // The declared type wins over what the cells hold, as SQLite lets a column hold values of
    // other kinds. Only an undeclared or unrecognized type leads to the scan.
    if (const TDBColumnKind declared = DBDeclaredKind(DeclaredType(index)); declared != TDBColumnKind::Unknown)
        return declared;
    bool integer = false, real = false, text = false;
    for (int row = 0; row < RowCount(); ++row) {
        switch (Cell(row, index).Kind()) {
        // One blob settles the kind at once. Otherwise the widest kind found wins: 1 and 2.5 give
        // Float, and a text among them gives Text.
        case TDBValueKind::Blob: return TDBColumnKind::Blob;
        case TDBValueKind::Text: text = true; break;
        case TDBValueKind::Float: real = true; break;
        case TDBValueKind::Integer: integer = true; break;
        case TDBValueKind::Null: break;
        }
    }
    if (text)
        return TDBColumnKind::Text;
    if (real)
        return TDBColumnKind::Float;
    // Only nulls, or no rows at all, say nothing about the column.
    return integer ? TDBColumnKind::Integer : TDBColumnKind::Unknown;
}
