// Packed query rows: every kind of value comes back exactly as stored, in
// any row of any block, read in any order, after rows are replaced, and
// through a query walked back and forth and opened again.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/DBQuery.h"
#include "platform/db/DBRows.h"
#include "tests/db/DBTestSupport.h"

namespace {

// The same kind and the same value, bit for bit: doubles by their bits (NaN,
// -0), texts and blobs with their nullness.
bool RowsSameValue(const TDBValue &a, const TDBValue &b)
{
    if (a.Kind() != b.Kind())
        return false;
    switch (a.Kind()) {
    case TDBValueKind::Null: return true;
    case TDBValueKind::Integer: return a.AsInteger() == b.AsInteger();
    case TDBValueKind::Float: {
        const double x = a.AsFloat(), y = b.AsFloat();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case TDBValueKind::Text: return a.AsString() == b.AsString() && a.AsString().isNull() == b.AsString().isNull();
    case TDBValueKind::Blob: return a.AsBytes() == b.AsBytes() && a.AsBytes().isNull() == b.AsBytes().isNull();
    }
    return false;
}

std::string RowsDescribe(const TDBValue &v)
{
    static const char *const kinds[] = {"null", "integer", "float", "text", "blob"};
    std::string text = kinds[int(v.Kind())];
    if (v.Kind() == TDBValueKind::Float)
        text += ' ' + std::to_string(v.AsFloat());
    else if (v.Kind() != TDBValueKind::Null)
        text += " [" + v.AsBytes().left(40).toHex().toStdString() + "] size " + std::to_string(v.AsBytes().size());
    return text;
}

// Values of every kind around the places where their storage changes (the
// numbers a tag holds, whole and other floats, texts of one byte a
// character or two, values kept in place or shared for their length).
std::vector<TDBValue> RowsEveryKind()
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const char16_t nonBmp[] = u"\U0001D11E 😀 谱";
    return {
        TDBValue(),
        TDBValue(0), TDBValue(1), TDBValue(-1), TDBValue(15), TDBValue(-16), TDBValue(16), TDBValue(30), TDBValue(31),
        TDBValue(int64_t(1) << 40), TDBValue(-(int64_t(1) << 40)), TDBValue(hi), TDBValue(lo), TDBValue(lo + 1),
        TDBValue(0.0), TDBValue(-0.0), TDBValue(210.0), TDBValue(-210.0), TDBValue(0.1), TDBValue(49.9),
        TDBValue(std::nan("")), TDBValue(inf), TDBValue(-inf), TDBValue(std::numeric_limits<double>::denorm_min()),
        TDBValue(9.2e18), TDBValue(-9.2e18), TDBValue(9007199254740993.0), TDBValue(1e300),
        TDBValue(QString()), TDBValue(QStringLiteral("")), TDBValue(QStringLiteral("A")),
        TDBValue(QStringLiteral("caf\u00e9 \u00ff")), TDBValue(QStringLiteral("华东区")),
        TDBValue(QString::fromUtf16(nonBmp)), TDBValue(QString::fromUtf16(u"a\0b\0", 4)),
        TDBValue(QString(256, u'x')), TDBValue(QString(257, u'y')), TDBValue(QString(128, u'中')),
        TDBValue(QString(129, u'国')), TDBValue(QString(10000, u'长')),
        TDBValue(QByteArray()), TDBValue(QByteArray("")), TDBValue(QByteArray("\0\xff\x80", 3)),
        TDBValue(QByteArray(256, '\x01')), TDBValue(QByteArray(257, '\x02')), TDBValue(QByteArray(70000, '\0')),
    };
}

TEST(DBRowsTest, EveryKindOfValueReadsBackExactlyInAnyRowAndOrder)
{
    const std::vector<TDBValue> values = RowsEveryKind();
    const size_t columns = 3, count = 2 * TDBRows::BlockRows + 300;
    const auto expected = [&](size_t row, size_t column) -> const TDBValue & {
        return values[(row * columns + column * 7) % values.size()];
    };
    TDBRows rows;
    rows.Reset(columns);
    for (size_t r = 0; r < count; ++r) {
        const TDBValue row[] = {expected(r, 0), expected(r, 1), expected(r, 2)};
        rows.Append(row);
    }
    rows.Squeeze();
    ASSERT_EQ(rows.Count(), count);

    // Forward, backward and jumping between blocks, through two views;
    // each cell read more than once, and columns out of order.
    TDBRowView forward, other;
    int wrong = 0;
    const auto check = [&](TDBRowView &view, size_t r, size_t c) {
        const TDBValue &v = rows.Cell(view, r, c);
        if (!RowsSameValue(v, expected(r, c)) && ++wrong < 8)
            ADD_FAILURE() << "row " << r << " column " << c << ": " << RowsDescribe(v) << ", not "
                          << RowsDescribe(expected(r, c));
    };
    for (size_t r = 0; r < count; ++r)
        for (size_t c : {2, 0, 1, 2})
            check(forward, r, c);
    for (size_t r = count; r-- > 0;)
        for (size_t c = 0; c < columns; ++c)
            check(other, r, c);
    for (size_t r : {size_t(0), TDBRows::BlockRows, TDBRows::BlockRows - 1, count - 1, size_t(1), 2 * TDBRows::BlockRows})
        for (size_t c = 0; c < columns; ++c) {
            check(forward, r, c);
            check(other, count - 1 - r, c);
        }
    EXPECT_EQ(wrong, 0);

    // References to the cells of one row hold while its other cells are read.
    const TDBValue &first = rows.Cell(forward, 5, 0);
    const TDBValue &third = rows.Cell(forward, 5, 2);
    rows.Cell(forward, 5, 1);
    EXPECT_TRUE(RowsSameValue(first, expected(5, 0)));
    EXPECT_TRUE(RowsSameValue(third, expected(5, 2)));
}

// A replaced row reads its new values at once, also in a view that had
// read it before; the rows around it, a row appended after it and rows
// sharing a text with it stay as they were.
TEST(DBRowsTest, ReplacedRowsReadTheirNewValues)
{
    TDBRows rows;
    rows.Reset(2);
    const uint32_t shared = rows.Share(TDBValue(QStringLiteral("组 1")));
    const auto rowValues = [](size_t r) {
        return std::vector<TDBValue>{TDBValue(int64_t(r)), TDBValue(QStringLiteral("组 1"))};
    };
    for (size_t r = 0; r < 3000; ++r) {
        rows.BeginRow();
        rows.PutInteger(int64_t(r));
        rows.PutShared(shared);
        rows.EndRow();
    }
    TDBRowView view;
    EXPECT_EQ(rows.Cell(view, 1500, 0).AsInteger(), 1500);
    const std::vector<TDBValue> changed = {TDBValue(QString(300, u'改')), TDBValue(QByteArray("\0new", 4))};
    for (size_t r : {size_t(1500), size_t(10), size_t(2999), size_t(1500)})
        rows.Replace(r, changed.data());
    EXPECT_TRUE(RowsSameValue(rows.Cell(view, 1500, 0), changed[0]));
    rows.Append(rowValues(3000).data());
    ASSERT_EQ(rows.Count(), 3001u);
    for (size_t r = 0; r < rows.Count(); ++r) {
        const bool isChanged = r == 10 || r == 1500 || r == 2999;
        const std::vector<TDBValue> want = isChanged ? changed : rowValues(r);
        for (size_t c = 0; c < 2; ++c)
            ASSERT_TRUE(RowsSameValue(rows.Cell(view, r, c), want[c])) << r << "," << c;
    }
}

// Rows such as a report's (a key, texts repeating in group columns, an
// amount) take a small part of what a value object a cell took.
TEST(DBRowsTest, ReportRowsFromTheDatabaseStayCompact)
{
    QTemporaryDir dir;
    auto conn = MakeConnection(dir.filePath(QStringLiteral("c.db")), QStringLiteral("k"), true);
    conn->Open();
    TDBQuery q(conn.get());
    const int count = 20000;
    q.SetSQL(QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n WHERE r < %1) "
                            "SELECT r + 1, '华东区 ' || (r / 4000), '客户 ' || (r / 50), '商品 ' || (r % 37), "
                            "((r * 7919) % 1000) / 10.0 FROM n")
                 .arg(count - 1));
    q.Open();
    ASSERT_EQ(q.RowCount(), count);
    EXPECT_LE(q.HeldBytes() / size_t(count), 32u);
    EXPECT_EQ(q.Cell(count - 1, 2).AsString(), QStringLiteral("客户 %1").arg((count - 1) / 50));
    EXPECT_EQ(q.Cell(4001, 4).AsFloat(), double((4001 * 7919) % 1000) / 10.0);
}

class DBRowsQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConn = MakeConnection(FDir.filePath(QStringLiteral("r.db")), QStringLiteral("k"), true);
        FConn->Open();
    }

    QTemporaryDir FDir;
    std::unique_ptr<TDBConnection> FConn;
};

// Values of each SQLite type, bound and selected back over rows spanning
// several blocks: every row reads its own values walking forward, back from
// the end, jumping, and after the query opens again with other values.
TEST_F(DBRowsQueryTest, EverySqliteTypeReadsBackWhileWalkingAndAfterOpeningAgain)
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const char16_t nonBmp[] = u"\U0001F600 表情 \U00020000";
    // What is bound, and what reading it back gives where SQLite changes
    // it: NaN is stored as null and an empty blob reads as a null one.
    struct TRowsSqliteCase
    {
        TDBValue Bound;
        TDBValue Read;
    };
    const TRowsSqliteCase cases[] = {
        {TDBValue(), TDBValue()},
        {TDBValue(lo), TDBValue(lo)},
        {TDBValue(hi), TDBValue(hi)},
        {TDBValue(-1), TDBValue(-1)},
        {TDBValue(0.5), TDBValue(0.5)},
        {TDBValue(-0.0), TDBValue(-0.0)},
        {TDBValue(inf), TDBValue(inf)},
        {TDBValue(-inf), TDBValue(-inf)},
        {TDBValue(std::nan("")), TDBValue()},
        {TDBValue(QStringLiteral("")), TDBValue(QString::fromUtf8(QByteArrayView("", 0)))},
        {TDBValue(QString::fromUtf16(nonBmp)), TDBValue(QString::fromUtf16(nonBmp))},
        {TDBValue(QString::fromUtf16(u"零\0一", 3)), TDBValue(QString::fromUtf16(u"零\0一", 3))},
        {TDBValue(QString(400, u'长')), TDBValue(QString(400, u'长'))},
        {TDBValue(QByteArray("")), TDBValue(QByteArray())},
        {TDBValue(QByteArray("\0\x01\xff", 3)), TDBValue(QByteArray("\0\x01\xff", 3))},
    };
    const int kinds = int(std::size(cases));
    const int count = 2 * int(TDBRows::BlockRows) + 77;
    // Column 1 holds case r, column 2 case r + shift (modulo the cases).
    const auto pick = [&](int shift) {
        QString text = QStringLiteral("CASE (r + %1) % %2").arg(shift).arg(kinds);
        for (int k = 0; k < kinds; ++k)
            text += QStringLiteral(" WHEN %1 THEN ?%2").arg(k).arg(k + 1);
        return text + QStringLiteral(" END");
    };
    const auto sql = [&](int shift) {
        return QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n WHERE r < %1) "
                              "SELECT r, %2, %3 FROM n")
            .arg(count - 1)
            .arg(pick(0), pick(shift));
    };
    std::vector<TDBValue> bound;
    for (const TRowsSqliteCase &c : cases)
        bound.push_back(c.Bound);

    TDBQuery q(FConn.get());
    int wrong = 0;
    // The current row against the values it was selected with.
    const auto checkCurrent = [&](int shift, const char *how) {
        const int r = q.RecNo();
        if (q.Fields(0).AsInteger() != r) {
            ADD_FAILURE() << how << ": row " << r << " reads as row " << q.Fields(0).AsInteger();
            ++wrong;
            return;
        }
        for (int c = 1; c <= 2 && wrong < 8; ++c) {
            const TDBValue &want = cases[(r + (c == 1 ? 0 : shift)) % kinds].Read;
            if (!RowsSameValue(q.Fields(c).Value(), want)) {
                ADD_FAILURE() << how << ": row " << r << " column " << c << ": " << RowsDescribe(q.Fields(c).Value())
                              << ", not " << RowsDescribe(want);
                ++wrong;
            }
        }
    };
    for (int shift : {0, 5}) {
        q.SetSQL(sql(shift));
        q.SetParams(bound);
        q.Open();
        ASSERT_EQ(q.RecordCount(), count);
        int seen = 0;
        for (q.First(); !q.Eof() && wrong < 8; q.Next(), ++seen)
            checkCurrent(shift, "forward");
        EXPECT_EQ(seen, count);
        // Next at the end leaves the last row; Prior from there stays on it.
        q.Prior();
        EXPECT_EQ(q.RecNo(), count - 1);
        for (seen = 0; wrong < 8; ++seen) {
            checkCurrent(shift, "back");
            if (q.RecNo() == 0)
                break;
            q.Prior();
        }
        EXPECT_EQ(seen, count - 1);
        q.Last();
        checkCurrent(shift, "last");
        for (int r : {int(TDBRows::BlockRows), 3, int(TDBRows::BlockRows) - 1, count - 1}) {
            q.MoveTo(r);
            checkCurrent(shift, "moved");
        }
        q.First();
        checkCurrent(shift, "first");
    }
    EXPECT_EQ(wrong, 0);

    // The current row's value holds while other rows are read by index.
    q.MoveTo(4);
    const TDBValue &current = q.Fields(2).Value();
    EXPECT_TRUE(RowsSameValue(q.Cell(2000, 2), cases[(2000 + 5) % kinds].Read));
    EXPECT_TRUE(RowsSameValue(q.Cell(2001, 2), cases[(2001 + 5) % kinds].Read));
    EXPECT_TRUE(RowsSameValue(current, cases[(4 + 5) % kinds].Read));
    EXPECT_TRUE(q.Cell(count, 0).IsNull());
    EXPECT_TRUE(q.Cell(0, 3).IsNull());
    EXPECT_TRUE(q.Cell(-1, 0).IsNull());

    // Closed and opened again with the same text: the rows are read anew.
    q.Close();
    q.SetSQL(QStringLiteral("SELECT ?1 UNION ALL SELECT ?2"));
    q.SetParams({QStringLiteral("一"), QStringLiteral("二")});
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("一"));
    q.SetParams({QStringLiteral("三"), QStringLiteral("四")});
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("三"));
    q.Next();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("四"));
}

} // namespace
