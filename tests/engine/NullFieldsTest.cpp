// Null fields of a database data set in a built report: with the page
// setup's box "convert nulls" (the report's ConvertNulls) a null reads as
// the empty value of its column's kind; without it, as Null, which an
// expression's operator then takes as the other operand's empty value.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

// Columns of every kind, declared and not, over one row of nulls and one
// of values; a master band prints each column's value and one sum.
struct NullFieldsWorld : TextWorld
{
    NullFieldsWorld()
    {
        Db.SetParam(QStringLiteral("Database"), Dir.filePath(QStringLiteral("nulls.sqlite")));
        Db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        Db.Open();
        TDBQuery make(&Db);
        for (const char *sql :
             {"CREATE TABLE n(id INTEGER, t VARCHAR(10), i INTEGER, r REAL, b BOOLEAN, u, v)",
              "INSERT INTO n VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL)",
              "INSERT INTO n VALUES (2, 'a', 5, 2.5, 1, 'word', 7)"}) {
            make.SetSQL(QString::fromUtf8(sql));
            make.ExecSQL();
        }
        Query.SetSQL(QStringLiteral("SELECT t, i, r, b, u, v, i + 0 AS e FROM n ORDER BY id"));
        Data = new TDQDBDataset(&Owner, &Query);
        Data->SetName(QStringLiteral("QData"));
        Data->SetAliasName(QStringLiteral("Q"));
        auto *band = Band<TDQBandMasterData>(QStringLiteral("M"), 0, 10);
        band->SetDataSetName(QStringLiteral("Q"));
        double left = 0;
        for (const char *column : {"t", "i", "r", "b", "u", "v", "e"}) {
            // Zeros shown: a null read as 0 differs from one read as Null.
            // (A text of one bracketed field shows the field's display text,
            // empty for a null either way.)
            Memo(band, QString::fromUtf8(column), QStringLiteral("<[Q.\"%1\"]>").arg(QString::fromUtf8(column)), left)
                ->SetHideZeros(false);
            left += 10;
        }
        Memo(band, QStringLiteral("plus"), QStringLiteral("[[Q.\"i\"] + 1]"), left);
    }

    QTemporaryDir Dir;
    TDBConnection Db;
    TDBQuery Query{&Db};
    TDQComponent Owner;
    TDQDBDataset *Data = nullptr;
};

struct NullFieldsEnder : TObject
{
    void Check(TObject *aSender, bool &aEof)
    {
        if (static_cast<TDQDataset *>(aSender)->RecordNo() >= 1)
            aEof = true;
    }
};

} // namespace

using NullFields = EngineTest;

TEST_F(NullFields, TheReportsBoxConvertsNullsToTheEmptyValueOfTheColumnsKind)
{
    struct Case
    {
        const char *Column;
        const char *On;  // row of nulls, then row of values
        const char *Off;
    };
    const Case cases[] = {
        {"t", "<>,<a>", "<>,<a>"},
        {"i", "<0>,<5>", "<>,<5>"},
        {"r", "<0>,<2.5>", "<>,<2.5>"},
        {"b", "<False>,<1>", "<>,<1>"},
        // Declared without a type: the values' own kind tells.
        {"u", "<>,<word>", "<>,<word>"},
        {"v", "<0>,<7>", "<>,<7>"},
        // An expression's column has no declared type and no values.
        {"e", "<0>,<5>", "<>,<5>"},
        // A null taken by an operator is 0 either way.
        {"plus", "1,6", "1,6"},
    };
    for (const bool on : {true, false}) {
        NullFieldsWorld w;
        w.Report.FConvertNulls = on;
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Column) + (on ? " on" : " off"));
            EXPECT_EQ(w.Texts(QString::fromUtf8(c.Column)).toStdString(), on ? c.On : c.Off);
        }
    }
}

TEST_F(NullFields, TheDataSetPublishesItsEndAndValueEvents)
{
    for (const char *name : {"OnCheckEOF", "OnGetFieldValue", "ConvertNulls", "OnFirst", "OnNext"})
        EXPECT_NE(GetPropInfo(TDQDBDataset::StaticClass(), QString::fromUtf8(name)), nullptr) << name;
    // OnCheckEOF may end the rows early: only the first prints.
    NullFieldsWorld w;
    NullFieldsEnder ender;
    w.Data->FOnCheckEOF = MakeMethod<&NullFieldsEnder::Check>(&ender);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts(QStringLiteral("v")).toStdString(), "<>");
    EXPECT_EQ(w.Texts(QStringLiteral("plus")).toStdString(), "1");
}
