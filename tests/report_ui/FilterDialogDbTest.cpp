// The filter the dataset filter dialog writes is read by the data layer's
// filter evaluator, the one a script's data set filters with: the rows the
// dialog's conditions describe are the rows a query then visits.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/ui/FilterDialog.h"

namespace {

// The brackets come last here, though TDQFilterRow takes the left one first, so that a row without
// brackets can leave both out. The literals hold Chinese captions and are read as UTF-8.
TDQFilterRow DbDialogRow(const char *Logic, const char *Field, const char *Relation, const char *Value,
                         const char *Left = "", const char *Right = "")
{
    return TDQFilterRow{QString::fromUtf8(Left),     QString::fromUtf8(Logic), QString::fromUtf8(Field),
                        QString::fromUtf8(Relation), QString::fromUtf8(Value), QString::fromUtf8(Right)};
}

} // namespace

TEST(FilterDialogDb, TheDialogsFilterSelectsTheRowsItDescribes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDBConnection c;
    c.SetParam(QStringLiteral("Database"), dir.filePath(QStringLiteral("f.db")));
    c.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
    c.Open();
    c.ExecSQL(QStringLiteral("CREATE TABLE parcel (id integer PRIMARY KEY, name text, qty integer, note text)"));
    // The insert below gives no id, so the integer primary key numbers the rows 1 to 5 in this
    // order. The expected id lists depend on it: moving a row changes them.
    const char *rows[][3] = {{"O'Brien", "3", "快递"}, {"Wang", "7", "urgent"}, {"Wangli", "12", ""},
                             {"Li", "5", "快递 urgent"}, {"1) OR (1=1", "1", ""}};
    // The texts are bound as parameters, so the quote in O'Brien and the brackets of the fifth
    // name are stored as they stand. The quantity is bound as a number, which lets 12 compare as
    // greater than 5.
    for (const auto &r : rows)
        c.ExecSQL(QStringLiteral("INSERT INTO parcel (name, qty, note) VALUES (?, ?, ?)"),
                  {TDBValue(QString::fromUtf8(r[0])), TDBValue(QString::fromUtf8(r[1]).toLongLong()),
                   TDBValue(QString::fromUtf8(r[2]))});
    const QList<TDQFilterField> fields = {{QStringLiteral("姓名"), QStringLiteral("name"), 0},
                                          {QStringLiteral("数量"), QStringLiteral("qty"), 1},
                                          {QStringLiteral("备注"), QStringLiteral("note"), 0}};
    // The bracketed case needs its brackets: the note picks rows 1 and 4, whose quantities 3 and 5
    // are below 9. Without them the closing "quantity equals 12" would stand alone and let in row
    // 3, which has no note.
    const struct
    {
        QList<TDQFilterRow> Rows;
        const char *Ids;
    } cases[] = {
        {{DbDialogRow("", "姓名", "等于", "O'Brien")}, "1"},
        {{DbDialogRow("", "数量", "大于", "5"), DbDialogRow("或者", "姓名", "等于", "Li")}, "2 3 4"},
        {{DbDialogRow("", "数量", "大于等于", "5"), DbDialogRow("并且", "备注", "包含", "urgent")}, "2 4"},
        {{DbDialogRow("", "备注", "包含", "快递"), DbDialogRow("并且", "数量", "小于", "9", "(", ""),
          DbDialogRow("或者", "数量", "等于", "12", "", ")")},
         "1 4"},
        {{DbDialogRow("", "数量", "不等于", "7"), DbDialogRow("并且", "姓名", "包含", "Wang")}, "3"},
        // A typed value that looks like more conditions stays one value.
        {{DbDialogRow("", "数量", "等于", "1) OR (1=1")}, ""},
        {{DbDialogRow("", "姓名", "等于", "1) OR (1=1")}, "5"},
        // No condition with a value: every row.
        {{DbDialogRow("", "姓名", "等于", "")}, "1 2 3 4 5"},
    };
    TDBQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT id, name, qty, note FROM parcel ORDER BY id"));
    q.Open();
    for (const auto &cs : cases) {
        const QString filter = DQGenFilter(cs.Rows, fields, true);
        SCOPED_TRACE(filter.toStdString());
        // The query stays open and only its filter changes, so First has to start the visit again
        // from where the last case ended. The ORDER BY keeps the ids in the order the expected
        // text lists them.
        q.SetFilter(std::make_shared<TDBFilter>(filter));
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.FieldByName(QStringLiteral("id")).AsString();
        EXPECT_EQ(ids.join(u' '), QString::fromLatin1(cs.Ids));
    }
}
