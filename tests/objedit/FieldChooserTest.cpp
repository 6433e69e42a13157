// The field chooser's lists and the text a choice gives back: data sets
// of the report (their fields), dictionary categories (their variables)
// and the system variables.
#include <gtest/gtest.h>

#include "platform/core/StringTable.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/objedit/FieldChooser.h"

namespace {

// The name doubles as the alias, so the tests see one text both in the left list and in front of a
// field. The object is created with new and handed the report as its owner; the fixture keeps no
// pointer to it.
class TFieldChooserSet : public TDQUserDataset
{
public:
    TFieldChooserSet(TComponent *Owner, const QString &Name, const QStringList &Fields) : TDQUserDataset(Owner)
    {
        SetName(Name);
        SetAliasName(Name);
        for (const QString &f : Fields)
            FieldList()->Add(f);
    }
};

class FieldChooserModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Name is added before City, but the model lists fields sorted, so City is right entry 0
        // and Name is right entry 1. The index pairs in the tests below rely on that.
        new TFieldChooserSet(&Report, QStringLiteral("Customers"), {QStringLiteral("Name"), QStringLiteral("City")});
        new TFieldChooserSet(&Report, QStringLiteral("Orders"), {QStringLiteral("No")});
        TDQVariables *vars = Report.Dictionary()->Variables();
        // The category must be added first: both variables that follow are expected under Sender.
        // They come back in the order of these calls.
        vars->AddCategory(QStringLiteral("Sender"));
        vars->Add(QStringLiteral("SenderName"), Variant(QStringLiteral("'Li'")));
        vars->Add(QStringLiteral("SenderPhone"), Variant(QString()));
    }
    TDQReport Report;
};

} // namespace

TEST_F(FieldChooserModel, ListsDataSetsThenCategoriesThenSystemVariables)
{
    // The model is a local built from the fixture's dictionary, so it goes out of scope before the
    // report does.
    TDQFieldChooserModel m(Report.Dictionary());
    const QStringList left = m.LeftEntries();
    // Two data sets, one category and the system entry make at least four. The assertion stops the
    // test before the entries are read by position.
    ASSERT_GE(left.size(), 4);
    EXPECT_EQ(m.DataSetCount(), 2);
    EXPECT_EQ(left.mid(0, 2), (QStringList{"Customers", "Orders"}));
    EXPECT_TRUE(left.contains(QStringLiteral("Sender")));
    EXPECT_EQ(left.last(), QStringLiteral("系统变量"));
    EXPECT_EQ(m.RightEntries(0), (QStringList{"City", "Name"}));
    EXPECT_EQ(m.RightEntries(int(left.indexOf(QStringLiteral("Sender")))),
              (QStringList{"SenderName", "SenderPhone"}));
    const QStringList system = m.RightEntries(int(left.size()) - 1);
    ASSERT_GE(system.size(), 10);
    EXPECT_EQ(system.first(), QStringLiteral("页#"));
    EXPECT_EQ(system[9], QStringLiteral("总页数(需要选择'两遍报表')"));
    // Both ends out of range, -1 and one past the last entry, give an empty list rather than an
    // error.
    EXPECT_TRUE(m.RightEntries(-1).isEmpty());
    EXPECT_TRUE(m.RightEntries(int(left.size())).isEmpty());

    // The stored name is matched without regard to case, so "orders" finds Orders at index 1. An
    // unknown or empty name falls back to entry 0.
    EXPECT_EQ(m.InitialLeft(QStringLiteral("orders")), 1);
    EXPECT_EQ(m.InitialLeft(QStringLiteral("Gone")), 0);
    EXPECT_EQ(m.InitialLeft(QString()), 0);
}

TEST_F(FieldChooserModel, ChoiceGivesQuotedFieldsAndKnownSystemNames)
{
    TDQFieldChooserModel m(Report.Dictionary());
    const int system = int(m.LeftEntries().size()) - 1;
    const int sender = int(m.LeftEntries().indexOf(QStringLiteral("Sender")));
    // Left 0 with right 1 is Customers and Name, giving Customers."Name" with the table name and
    // "Name" without. Variables come back bare whatever UseTableName says. In the last row left 1
    // is Orders, which has one field, so right 5 lies past its list.
    const struct
    {
        const char *Name;
        int Left, Right;
        bool UseTableName;
        QString Text;
        // The flag follows the left entry, not the text: it is true for a data set even when no
        // field was chosen, and false for categories and system variables.
        bool FieldOnly;
    } cases[] = {
        {"field with table name", 0, 1, true, QStringLiteral("Customers.\"Name\""), true},
        {"field alone", 0, 1, false, QStringLiteral("\"Name\""), true},
        {"first system variable", system, 0, true, QStringLiteral("_DQ_Page"), false},
        {"last built-in one", system, 9, false, QStringLiteral("_DQ_TotalPages"), false},
        {"a category's variable", sender, 1, true, QStringLiteral("SenderPhone"), false},
        {"no field chosen", 0, -1, true, QString(), true},
        {"past the list", 1, 5, true, QString(), true},
    };
    for (const auto &c : cases) {
        // Starting from true, the rows that expect false prove that Selected writes the flag.
        bool fieldOnly = true;
        EXPECT_EQ(m.Selected(c.Left, c.Right, c.UseTableName, fieldOnly), c.Text) << c.Name;
        EXPECT_EQ(fieldOnly, c.FieldOnly) << c.Name;
    }
}

TEST_F(FieldChooserModel, AFieldTheReportCannotReadBackGivesNothing)
{
    // The first name holds a doubled quote, the second a single unpaired one. Only the first can
    // stand between quotes and be read back as the same name.
    new TFieldChooserSet(&Report, QStringLiteral("Quotes"), {QStringLiteral("a\"\"b"), QStringLiteral("Say \"hi")});
    TDQFieldChooserModel m(Report.Dictionary());
    const int left = int(m.LeftEntries().indexOf(QStringLiteral("Quotes")));
    ASSERT_GE(left, 0);
    const QStringList right = m.RightEntries(left);
    for (bool useTableName : {true, false}) {
        bool fieldOnly = false;
        // The name is wrapped as it is, without doubling its quotes again: a""b becomes "a""b".
        // The unpaired quote gives an empty text with or without the table name.
        EXPECT_EQ(m.Selected(left, int(right.indexOf(QStringLiteral("a\"\"b"))), useTableName, fieldOnly),
                  useTableName ? QStringLiteral("Quotes.\"a\"\"b\"") : QStringLiteral("\"a\"\"b\""));
        EXPECT_EQ(m.Selected(left, int(right.indexOf(QStringLiteral("Say \"hi"))), useTableName, fieldOnly), QString());
    }
}

TEST(FieldChooserModelBare, WithoutDictionaryOnlySystemVariables)
{
    // With a null dictionary the system entry is the only one, so it sits at index 0 and offers
    // just the ten built-in names.
    TDQFieldChooserModel m(nullptr);
    EXPECT_EQ(m.LeftEntries(), QStringList{QStringLiteral("系统变量")});
    EXPECT_EQ(m.DataSetCount(), 0);
    EXPECT_EQ(m.RightEntries(0).size(), 10);
}
