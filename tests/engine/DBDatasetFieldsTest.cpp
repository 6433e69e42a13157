// A database dataset reads its fields by name or alias without regard to
// case. It keeps what it found per name, so the answers must follow every
// change of the query's columns (reopened, closed, other SQL, rows loaded
// from a file, another query) and of the alias lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "platform/core/Strings.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"

namespace {

class DBDatasetFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FDb.SetParam(QStringLiteral("Database"), FDir.filePath(QStringLiteral("fields.sqlite")));
        FDb.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        FDb.Open();
    }

    // Opens q on sql (a query over constants: one row).
    static void Reopen(TDBQuery &q, const char *sql)
    {
        q.SetSQL(QString::fromUtf8(sql));
        q.Open();
    }

    // Each name's display text, "-" for a null field, joined by
    // "|": every name is asked twice so a kept answer is used as well.
    static std::string Shown(TDQDBDataset &d, const QStringList &names)
    {
        QStringList texts;
        for (const QString &name : names) {
            QString first = d.FieldIsNull(name) ? QStringLiteral("-") : d.GetFieldDisplayText(name);
            const QString again = d.FieldIsNull(name) ? QStringLiteral("-") : VarToStr(d.GetFieldValue(name));
            if (again != first)
                first += QStringLiteral("!=") + again;
            texts << first;
        }
        return texts.join(u'|').toStdString();
    }

    QTemporaryDir FDir;
    TDBConnection FDb;
};

TEST_F(DBDatasetFields, NamesAndAliasesAreFoundWithoutRegardToCase)
{
    TDBQuery q(&FDb);
    Reopen(q, "SELECT 'Li' AS name, 10 AS amount, NULL AS note, 'second' AS Name, 2.5 AS 金额");
    TDQDBDataset d(nullptr, &q);
    d.FieldAlias()->Add(QString::fromUtf8("amount=总额"));
    d.FieldAlias()->Add(QString::fromUtf8("gone=丢失"));   // the query has no such field
    d.FieldAlias()->Add(QString::fromUtf8("name=Amount")); // an alias before a field of that name
    d.Init();
    struct Case
    {
        const char *Name;
        const char *Shown;
    };
    const Case cases[] = {
        {"name", "Li"},   {"NAME", "Li"},  // the first of two fields that differ in case only
        {"总额", "10"},   {"AMOUNT", "Li"}, // the alias wins over the field
        {"金额", "2.5"},  {"note", "-"},   {"丢失", ""}, // a name that is no field is not null
        {"nothing", ""}, {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Shown(d, {QString::fromUtf8(c.Name)}), c.Shown);
        // The same name in another string, in another case where the name
        // has letters, gives the same.
        EXPECT_EQ(Shown(d, {QString::fromUtf8(c.Name).toLower()}), Shown(d, {QString::fromUtf8(c.Name)}));
    }
}

// Each step changes what names mean after the names were read once.
TEST_F(DBDatasetFields, KeptAnswersFollowTheColumnsAndTheAliases)
{
    TDBQuery q(&FDb);
    Reopen(q, "SELECT 'Li' AS name, 10 AS amount");
    TDQDBDataset d(nullptr, &q);
    d.FieldAlias()->Add(QStringLiteral("amount=sum"));
    d.Init();
    const QStringList names = {QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("sum"),
                               QStringLiteral("later")};
    ASSERT_EQ(Shown(d, names), "Li|10|10|");

    // Other columns in another order; a name missing before is there now.
    Reopen(q, "SELECT 7 AS later, 20 AS amount, 'Wang' AS name");
    EXPECT_EQ(Shown(d, names), "Wang|20|20|7");

    // The same SQL opened again after the alias lines changed in place,
    // were inserted before and removed.
    d.FieldAlias()->SetStrings(0, QStringLiteral("name=sum"));
    EXPECT_EQ(Shown(d, names), "Wang|20|Wang|7");
    d.FieldAlias()->Insert(0, QStringLiteral("later=sum"));
    EXPECT_EQ(Shown(d, names), "Wang|20|7|7");
    d.FieldAlias()->Delete(0);
    d.FieldAlias()->Delete(0);
    EXPECT_EQ(Shown(d, names), "Wang|20||7");
    TStringList aliases;
    aliases.Add(QStringLiteral("amount=sum"));
    d.SetFieldAlias(&aliases);
    EXPECT_EQ(Shown(d, names), "Wang|20|20|7");

    // Closed: a display text opens it again, with the columns as before.
    q.Close();
    EXPECT_FALSE(d.FieldIsNull(QStringLiteral("name")));
    EXPECT_TRUE(d.GetFieldValue(QStringLiteral("name")).IsNull());
    EXPECT_EQ(Shown(d, names), "Wang|20|20|7");
    EXPECT_TRUE(q.Active());

    // Rows of a file with other columns replace the query's.
    TDBQuery other(&FDb);
    Reopen(other, "SELECT 30 AS amount, 'Zhao' AS name");
    const QString file = FDir.filePath(QStringLiteral("rows.xml"));
    other.SaveToXML(file);
    q.LoadFromXML(file);
    EXPECT_EQ(Shown(d, names), "Zhao|30|30|");

    // Another query, opened before the dataset read this one.
    TDBQuery third(&FDb);
    Reopen(third, "SELECT 'Sun' AS later, 'Qian' AS name, 40 AS amount");
    Reopen(q, "SELECT 'Li' AS name, 10 AS amount");
    EXPECT_EQ(Shown(d, names), "Li|10|10|");
    d.SetQuery(&third);
    EXPECT_EQ(Shown(d, names), "Qian|40|40|Sun");
}

} // namespace
