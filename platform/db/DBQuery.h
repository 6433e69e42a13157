#pragma once
// Statements on a connection: TDBQuery runs a SELECT into an in-memory
// dataset that can be walked, read by field name and edited (an edit or an
// appended row is written back with UPDATE or INSERT on Post), or executes
// any other statement; TDBCommand only executes.
//
// Values always travel as bound parameters, never inside the SQL text.
// Parameters are given by position (1-based, in the order they occur in the
// text) or by name (":name" given as "name").
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/db/DBConnection.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBRows.h"

class TDBQuery;
class TObject;

// What a column holds: its declared type says ("INTEGER", "NUMERIC(10,2)",
// "VARCHAR(20)", "DATE", "BOOLEAN" ...), else its values do. It decides the
// class of a script's field over the column and what a null reads as.
enum class TDBColumnKind : uint8_t { Unknown, Integer, Float, Text, Blob, Date, Time, DateTime, Boolean };
// The kind a declared type names; Unknown for none, or for one naming no
// kind this layer knows.
TDBColumnKind DBDeclaredKind(const QString &declared);

// The data set a script holds over a query: whoever walks the query's rows
// for it (a report's band) moves them through here, so that the data set's
// own events fire as the rows are walked.
class IDBCursor
{
public:
    virtual TObject *CursorObject() = 0;
    virtual TDBQuery *CursorQuery() = 0;
    virtual void CursorOpen() = 0;
    virtual void CursorClose() = 0;
    virtual void CursorFirst() = 0;
    virtual void CursorNext() = 0;
    virtual void CursorPrior() = 0;
    virtual void CursorLast() = 0;
    // Makes a visible row (an index as RowAt gives it) current.
    virtual void CursorMoveTo(int row) = 0;

protected:
    ~IDBCursor() = default;
};

enum class TDBDatasetState : uint8_t { Inactive, Browse, Edit, Insert };

// A field of the current row of a query; cheap to copy, valid while the
// query stays open.
class TDBField
{
public:
    TDBField(TDBQuery &query, int index) : FQuery(&query), FIndex(index) {}

    QString FieldName() const;
    int Index() const { return FIndex; }
    // The reference holds until the cursor moves or the row changes.
    const TDBValue &Value() const;
    bool IsNull() const { return Value().IsNull(); }
    QString AsString() const { return Value().AsString(); }
    int64_t AsInteger() const { return Value().AsInteger(); }
    double AsFloat() const { return Value().AsFloat(); }
    QByteArray AsBytes() const { return Value().AsBytes(); }
    Variant AsVariant() const { return Value().AsVariant(); }

    // Only while the query is in Edit or Insert state.
    void SetValue(const TDBValue &value) const;
    void SetAsString(const QString &value) const { SetValue(TDBValue(value)); }
    void SetAsInteger(int64_t value) const { SetValue(TDBValue(value)); }
    void SetAsFloat(double value) const { SetValue(TDBValue(value)); }
    void SetAsBytes(const QByteArray &value) const { SetValue(TDBValue(value)); }
    void Clear() const { SetValue(TDBValue()); }

private:
    TDBQuery *FQuery;
    int FIndex;
};

// A query is used by one thread at a time: reading a cell decodes it into
// the query.
class TDBQuery
{
public:
    explicit TDBQuery(TDBConnection *connection = nullptr) : FConnection(connection) {}
    TDBQuery(const TDBQuery &) = delete;
    TDBQuery &operator=(const TDBQuery &) = delete;

    TDBConnection *Connection() const { return FConnection; }
    void SetConnection(TDBConnection *connection);

    const QString &SQL() const { return FSQL; }
    // Closes the query and forgets the parameter values.
    void SetSQL(const QString &sql);

    void SetParam(int position, const TDBValue &value);
    void SetParam(const QString &name, const TDBValue &value);
    // Positional values 1, 2, ... at once.
    void SetParams(const std::vector<TDBValue> &values);
    void ClearParams();

    // Runs the statement and keeps all its rows; the first row is current.
    void Open();
    void Close();
    bool Active() const { return FState != TDBDatasetState::Inactive; }
    TDBDatasetState State() const { return FState; }
    // Runs a statement that returns no rows; the number of rows changed.
    int64_t ExecSQL();

    // Rows the filter lets through (all rows without one).
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Eof() const { return FEof; }
    // 0-based index of the current row; -1 when there is none.
    int RecNo() const { return FRows.Count() == 0 ? -1 : FCurrent; }
    // Navigation passes over the rows the filter hides.
    void First();
    void Next();
    // Back one row; from the end, back onto the last row.
    void Prior();
    void Last();
    // Every row read, hidden or not; a row keeps its index while the query
    // stays open, so the index can mark a row to come back to.
    int RowCount() const { return int(FRows.Count()); }
    // The rows in the order the cursor walks them: the row at a position
    // (0 .. RowCount() - 1) and a row's position. They differ only once a
    // row was inserted before another.
    int RowAt(int position) const { return FOrder.empty() ? position : FOrder[size_t(position)]; }
    int PositionOf(int row) const
    {
        return row >= 0 && size_t(row) < FPositionOf.size() ? FPositionOf[size_t(row)] : row;
    }
    bool RowVisible(int row) const
    {
        // Without a filter or deleted rows, every row read is in view.
        if (FVisible.empty() && FDeleted.empty())
            return row >= 0 && size_t(row) < FRows.Count();
        return FilteredRowVisible(row);
    }
    // Bytes the rows read take in memory.
    size_t HeldBytes() const { return FRows.HeldBytes(); }
    // A cell of any row as read (null outside the rows or columns); the
    // reference holds until a cell of another row is read this way.
    const TDBValue &Cell(int row, int index) const;
    // Makes a visible row current (posting a pending edit); EDatabaseError
    // for an index out of range or a hidden row.
    void MoveTo(int row);

    // Only the rows the filter accepts are visited; null or an empty filter
    // shows every row. On an open query the first visible row becomes
    // current; a filter naming a field the rows lack raises EDatabaseError
    // and leaves the filter unset.
    void SetFilter(std::shared_ptr<const TDBFilter> filter);
    const std::shared_ptr<const TDBFilter> &Filter() const { return FFilter; }
    // Asked, with the row current, about each row the filter lets through
    // when the filter is applied; false hides the row. Set before the
    // filter (SetFilter applies both).
    void SetRowAcceptor(std::function<bool()> acceptor) { FAcceptor = std::move(acceptor); }

    int FieldCount() const { return int(FColumns.size()); }
    // Changes whenever the columns may have changed (the query opened,
    // closed or filled from a file) and is never the same for two openings
    // of any two queries: what was found out about the columns holds while
    // it stays the same.
    uint64_t ColumnsVersion() const { return FColumnsVersion; }
    // The tables the columns come from, each once, in column order.
    QStringList Tables() const;
    // The type a table column was declared with ("VARCHAR(20)"); empty for
    // a column declared without one and for an expression.
    QString DeclaredType(int index) const;
    // The declared type's kind, else the values': a column of whole
    // numbers with a fraction among them is Float, one with a text among
    // its numbers Text; Unknown when it holds only nulls.
    TDBColumnKind ColumnKind(int index) const;
    // The data set over this query, if one took it (null: none).
    IDBCursor *Cursor() const { return FCursor; }
    void SetCursor(IDBCursor *cursor) { FCursor = cursor; }
    // Index of a field by name without regard to case; -1 when missing.
    int FindField(const QString &name) const;
    // EDatabaseError naming the field when there is none.
    TDBField FieldByName(const QString &name);
    TDBField Fields(int index);
    // The current row's value of a field by index, as Fields(index).Value()
    // reads it but without its checks: null for an index out of range or a
    // closed query. The reference holds until the cursor moves or the row
    // changes.
    const TDBValue &FieldValue(int index) const { return CellValue(index); }

    // The dataset's field names and rows as an XML file (replaced
    // atomically); values keep their kind, blobs and text that XML cannot
    // hold go as base64.
    void SaveToXML(const QString &fileName) const;
    // Replaces the query's rows with those of such a file; the result can be
    // read and walked but not edited. A damaged or foreign file raises
    // EDatabaseError naming the file and the place.
    void LoadFromXML(const QString &fileName);

    // Editing the rows of one table selected with its integer primary key
    // (for Edit) or of any one table (for Append). Post writes only the
    // fields that were set; an appended row learns its new key. Moving to
    // another row or appending posts a pending edit; closing cancels it.
    // A posted row the filter does not accept leaves the view at once: the
    // next row in view becomes current (the one before at the end).
    void Edit();
    void Append();
    // As Append, but the posted row takes its place before the row that was
    // current (at the end when there was none).
    void Insert();
    void Post();
    void Cancel();
    // Deletes the current row from its table (selected with its integer
    // primary key) and moves to the next row, or the one before when it was
    // the last. The row keeps its index, hidden, until the query closes.
    void Delete();

private:
    friend class TDBField;
    struct Column
    {
        QString Name;        // as the statement names it
        QString Table;       // table it comes from, empty for expressions
        QString Origin;      // column name in that table
    };

    TDBConnection &RequireConnection() const;
    void RequireActive(const char *what) const;
    const TDBValue &CellValue(int index) const;
    void SetCellValue(int index, const TDBValue &value);
    // The one table every table column comes from; EDatabaseError otherwise.
    QString UpdateTable() const;
    // Index of the selected column that is the table's integer primary key.
    int KeyColumn(const QString &table) const;

    // A new ColumnsVersion.
    void ColumnsChanged();

    TDBConnection *FConnection;
    QString FSQL;
    std::map<int, TDBValue> FPositional;
    std::map<QString, TDBValue> FNamed; // names in lower case, without ':'
    std::vector<Column> FColumns;
    uint64_t FColumnsVersion = 0;
    TDBRows FRows;
    // The current row's cells as read, and any other row's (Cell, the
    // filter, saving): a reference to a value holds until the cursor, or
    // the row read through Cell, moves on.
    mutable TDBRowView FCursorView;
    mutable TDBRowView FOtherView;
    int FCurrent = 0;
    bool FEof = true;
    TDBDatasetState FState = TDBDatasetState::Inactive;
    std::vector<TDBValue> FEditRow;
    std::vector<bool> FChanged;
    std::shared_ptr<const TDBFilter> FFilter;
    std::vector<bool> FVisible; // per row, while a filter is set
    std::vector<bool> FDeleted; // per row, once one is deleted
    std::function<bool()> FAcceptor;
    IDBCursor *FCursor = nullptr;
    bool FAsking = false; // the acceptor is being asked: every row reads
    // While alive, the acceptor is being asked; the current row and the end
    // flag come back afterwards.
    struct TAsking;
    // Positions to rows and back once a row was inserted; empty: the same.
    std::vector<int> FOrder;
    std::vector<int> FPositionOf;
    int FInsertBefore = -1; // row a pending insert goes before; -1: the end
    // Whether the filter accepts a row's values.
    bool Accepts(size_t row) const;
    bool FilteredRowVisible(int row) const;
    void ApplyFilter();
    // The first row in view from position `from` on, walking by `step`.
    int NextVisible(int from, int step) const;
    // Whether the filter and the acceptor let the row through.
    bool RowPasses(int row);
    // After a post: the row leaves the view when it does not pass.
    void RefilterRow(int row);
};

// Executes statements with parameters; the command form of a query.
class TDBCommand
{
public:
    explicit TDBCommand(TDBConnection *connection = nullptr) : FQuery(connection) {}
    void SetConnection(TDBConnection *connection) { FQuery.SetConnection(connection); }
    TDBConnection *Connection() const { return FQuery.Connection(); }
    // Runs the statement with positional values; the number of rows changed.
    int64_t Execute(const QString &sql, const std::vector<TDBValue> &params = {})
    {
        FQuery.SetSQL(sql);
        FQuery.SetParams(params);
        return FQuery.ExecSQL();
    }

private:
    TDBQuery FQuery;
};
