// The insert-fields window's lists and the text a drag carries, and the
// report data dialog's ticks, without widgets.
#include <gtest/gtest.h>

#include "platform/core/StringTable.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/ResourceManager.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/InsertFields.h"
#include "report/objedit/ReportDataChoice.h"

namespace {

// A report with two data sets in a module of the program ("Orders" with a
// field whose name holds a blank and one with a quote, "Cust"), a
// dictionary category "Sales" with two variables and one global report
// variable.
class InsFieldsModelBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last chosen entry is kept outside the model and outlives it. Clearing it before and
        // after each test stops one test's choice from preselecting an entry in the next.
        DQInsFieldsLastDataset().clear();
        // The module's name becomes the first part of each data set's name, as in Db.Orders.
        Module.SetName(QStringLiteral("Db"));
        // The module is the owner of both data sets; the Orders and Cust members are plain
        // pointers for the tests to use.
        Orders = new TDQUserDataset(&Module);
        Orders->SetName(QStringLiteral("Orders"));
        for (const char *f : {"Id", "Ship To", "It's"})
            Orders->FieldList()->Add(QString::fromUtf8(f));
        Cust = new TDQUserDataset(&Module);
        Cust->SetName(QStringLiteral("Cust"));
        Cust->FieldList()->Add(QStringLiteral("Name"));
        // Registration is what lets the dictionary find the module's data sets. Tests that
        // unregister it see them disappear at the next reload.
        DQRegisterGlobalComponent(&Module);
        GlobalsBefore = DQVariables()->Count();
        // The global variables are shared by the whole program, not by this report, so TearDown
        // has to take this one out again.
        DQVariables()->Insert(0, QStringLiteral("AppTitle"), Variant(QStringLiteral("x")));
    }
    void TearDown() override
    {
        // The variable is looked up by name because its position may have changed since SetUp, and
        // the check avoids a delete at -1.
        const int i = DQVariables()->IndexOfName(QStringLiteral("AppTitle"));
        if (i >= 0)
            DQVariables()->Delete(i);
        // TearDown runs before the fixture's members are destroyed, so the module leaves the
        // global list while it still exists. Two tests have already unregistered it by now, so
        // this call can be the second one for the same module.
        DQUnregisterGlobalComponent(&Module);
        DQInsFieldsLastDataset().clear();
    }
    void AddCategory()
    {
        TDQVariables *v = Report.Dictionary()->Variables();
        // The leading blank makes this entry a category, which is listed as "Sales" without the
        // blank. Total and Tax belong to it because they are added after it.
        v->Add(QStringLiteral(" Sales"), Variant(QString()));
        v->Add(QStringLiteral("Total"), Variant(1));
        v->Add(QStringLiteral("Tax"), Variant(2));
    }
    // Builds the expected lower list of the system entry: the built-in captions first, then the
    // global names as the dictionary gives them. Positions taken from it can be used directly as
    // lower indexes.
    QStringList SystemEntries() const
    {
        QStringList l = DQSystemVariableCaptions();
        TStringList globals;
        Report.Dictionary()->GetDQVariablsList(&globals);
        for (int i = 0; i < globals.Count(); ++i)
            l << globals.Strings(i);
        return l;
    }
    // An entry that is not listed gives -1, which ChooseUpper takes as no choice, so a misspelt
    // name leads to an empty lower list.
    int Upper(const TDQInsFieldsModel &M, const QString &Entry) const { return int(M.Upper().indexOf(Entry)); }

    // Members are destroyed in reverse order, so the report goes before the module that owns the
    // data sets.
    TComponent Module;
    TDQUserDataset *Orders = nullptr, *Cust = nullptr;
    TDQReport Report;
    int GlobalsBefore = 0;
};

TEST_F(InsFieldsModelBench, WithoutDataSetsOrCategoriesOnlyTheSystemEntryShowsAndIsChosen)
{
    // This must come before the reload, since the model reads the data sets at that moment.
    DQUnregisterGlobalComponent(&Module);
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    EXPECT_EQ(m.Upper(), QStringList{DQLoadStr(47075)});
    EXPECT_EQ(m.Upper().first(), QString::fromUtf8("系统变量"));
    EXPECT_EQ(m.DataSetCount(), 0);
    EXPECT_EQ(m.UpperIndex(), 0);
    EXPECT_TRUE(m.SystemChosen());
    // The ten built-in entries, then the global variables.
    ASSERT_GE(m.Lower().size(), 11);
    // The captions fill rows 0 to 9, so the global variables start at row 10.
    EXPECT_EQ(m.Lower().mid(0, 10), DQSystemVariableCaptions());
    EXPECT_EQ(m.Lower()[2], QString::fromUtf8("日期"));
    EXPECT_EQ(m.Lower(), SystemEntries());
    EXPECT_TRUE(m.Lower().contains(QStringLiteral("AppTitle")));

    // No dictionary at all: the same entry, the built-in names only.
    TDQInsFieldsModel bare;
    // AppTitle is still registered at this point, but the globals are reached through the
    // dictionary, so a null one leaves them out.
    bare.Reload(nullptr);
    EXPECT_EQ(bare.Upper(), QStringList{DQLoadStr(47075)});
    EXPECT_EQ(bare.Lower(), DQSystemVariableCaptions());
}

TEST_F(InsFieldsModelBench, DataSetsThenCategoriesThenTheSystemEntry)
{
    AddCategory();
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    // Orders was created first, yet Cust comes first: data sets are listed sorted by name. The
    // system entry stays last.
    EXPECT_EQ(m.Upper(), QStringList({QStringLiteral("Db.Cust"), QStringLiteral("Db.Orders"), QStringLiteral("Sales"),
                                      DQLoadStr(47075)}));
    EXPECT_EQ(m.DataSetCount(), 2);
    // With no remembered entry a reload chooses the first one and fills the lower list from it
    // straight away.
    EXPECT_EQ(m.UpperIndex(), 0);
    EXPECT_EQ(m.Lower(), QStringList{QStringLiteral("Name")});

    m.ChooseUpper(Upper(m, QStringLiteral("Db.Orders")));
    EXPECT_TRUE(m.DataSetChosen());
    // The dictionary lists the fields sorted.
    EXPECT_EQ(m.Lower(), QStringList({QStringLiteral("Id"), QStringLiteral("It's"), QStringLiteral("Ship To")}));
    // A new upper choice fills the lower list but chooses nothing in it.
    EXPECT_EQ(m.LowerIndex(), -1);
    m.ChooseUpper(Upper(m, QStringLiteral("Sales")));
    EXPECT_FALSE(m.DataSetChosen());
    EXPECT_FALSE(m.SystemChosen());
    // Unlike fields, a category's variables keep the order in which they were added, so Total
    // stays ahead of Tax.
    EXPECT_EQ(m.Lower(), QStringList({QStringLiteral("Total"), QStringLiteral("Tax")}));
    m.ChooseUpper(-1);
    EXPECT_TRUE(m.Lower().isEmpty());
}

TEST_F(InsFieldsModelBench, WhatADragCarries)
{
    AddCategory();
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    // The row of the global variable depends on how many others exist, so it is worked out rather
    // than written as a number.
    const int globalAt = int(SystemEntries().indexOf(QStringLiteral("AppTitle")));
    // The lower numbers count in the sorted list: the fields of Db.Orders are Id, It's, Ship To,
    // so 2 is Ship To and gives Db.Orders."Ship To". Field names are quoted in each case, even a
    // plain one such as Name, while variables are carried bare.
    const struct
    {
        const char *upper;
        int lower;
        const char *expected;
    } cases[] = {
        {"Db.Orders", 2, "Db.Orders.\"Ship To\""},
        {"Db.Orders", 1, "Db.Orders.\"It's\""},
        {"Db.Cust", 0, "Db.Cust.\"Name\""},
        {"系统变量", 0, "_DQ_Page"},
        {"系统变量", 2, "_DQ_Date"},
        {"系统变量", 6, "_DQ_LineThough"},
        {"系统变量", 9, "_DQ_TotalPages"},
        {"系统变量", globalAt, "AppTitle"},
        {"Sales", 1, "Tax"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromUtf8(c.upper)).arg(c.lower).toStdString());
        m.ChooseUpper(Upper(m, QString::fromUtf8(c.upper)));
        m.ChooseLower(c.lower);
        EXPECT_EQ(m.StartDrag(), QString::fromUtf8(c.expected));
        // StartDrag both returns the text and keeps it in DBField, so the two must agree after
        // each drag.
        EXPECT_EQ(m.DBField(), QString::fromUtf8(c.expected));
        // The entry dragged from is chosen again after a reload.
        EXPECT_EQ(DQInsFieldsLastDataset(), QString::fromUtf8(c.upper));
    }
}

TEST_F(InsFieldsModelBench, AFieldTheReportCannotReadBackIsNotDragged)
{
    // The module is already registered, so a data set added to it now appears at the next reload
    // without registering again.
    auto *quotes = new TDQUserDataset(&Module);
    quotes->SetName(QStringLiteral("Quotes"));
    for (const char *f : {"a\"\"b", "Say \"hi"})
        quotes->FieldList()->Add(QString::fromUtf8(f));
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    m.ChooseUpper(Upper(m, QStringLiteral("Db.Quotes")));
    // The row is looked up by name, which keeps the test independent of how names with quotes are
    // sorted.
    m.ChooseLower(int(m.Lower().indexOf(QStringLiteral("a\"\"b"))));
    EXPECT_EQ(m.StartDrag(), QStringLiteral("Db.Quotes.\"a\"\"b\""));
    m.ChooseLower(int(m.Lower().indexOf(QStringLiteral("Say \"hi"))));
    EXPECT_EQ(m.StartDrag(), QString());
    // The earlier drag left a text in DBField. A refused field must clear it, or the drop would
    // insert the previous field.
    EXPECT_EQ(m.DBField(), QString());
}

TEST_F(InsFieldsModelBench, ADragWithNothingChosenCarriesNothingNotTheLastField)
{
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    m.ChooseUpper(Upper(m, QStringLiteral("Db.Orders")));
    m.ChooseLower(0);
    // This drag has to succeed first, so that DBField holds a text that the following empty drags
    // could wrongly repeat.
    ASSERT_EQ(m.StartDrag(), QStringLiteral("Db.Orders.\"Id\""));
    // Choosing another upper entry leaves the lower list without a choice.
    m.ChooseUpper(Upper(m, QStringLiteral("Db.Cust")));
    EXPECT_EQ(m.StartDrag(), QString());
    EXPECT_EQ(m.DBField(), QString());
    m.ChooseLower(5); // past the end: no choice either
    EXPECT_EQ(m.StartDrag(), QString());
    // With no upper entry the lower list is empty, so even row 0 is no choice.
    m.ChooseUpper(-1);
    m.ChooseLower(0);
    EXPECT_EQ(m.StartDrag(), QString());
}

TEST_F(InsFieldsModelBench, RefreshKeepsTheChosenEntryWhileItExistsAndOnlyWhileShown)
{
    AddCategory();
    TDQInsFieldsModel m;
    m.Reload(Report.Dictionary());
    m.ChooseUpper(Upper(m, QStringLiteral("Sales")));
    // The second argument tells whether the window is shown. The entry is found again by its name,
    // and its lower list is filled anew.
    m.RefreshData(Report.Dictionary(), true);
    EXPECT_EQ(m.Upper().value(m.UpperIndex()), QStringLiteral("Sales"));
    EXPECT_EQ(m.Lower(), QStringList({QStringLiteral("Total"), QStringLiteral("Tax")}));

    // Hidden: nothing changes, not even after the data sets went.
    m.ChooseUpper(Upper(m, QStringLiteral("Db.Orders")));
    DQUnregisterGlobalComponent(&Module);
    // A copy is taken before the refresh, so the comparison shows that the hidden model kept its
    // old list.
    const QStringList upper = m.Upper();
    m.RefreshData(Report.Dictionary(), false);
    EXPECT_EQ(m.Upper(), upper);
    EXPECT_EQ(m.Upper().value(m.UpperIndex()), QStringLiteral("Db.Orders"));

    // Shown: the vanished data set gives way to the first entry.
    m.RefreshData(Report.Dictionary(), true);
    EXPECT_EQ(m.Upper(), QStringList({QStringLiteral("Sales"), DQLoadStr(47075)}));
    EXPECT_EQ(m.UpperIndex(), 0);
}

TEST(InsFieldsSplitter, OnlyHeightsStrictlyBetweenTenAndFiftyAboveTheBottomAreTaken)
{
    // Both limits are excluded. With a client height of 300 the lower limit is 10 and the upper
    // one 300 - 50 = 250, so 11 and 249 are taken while 10 and 250 are not. With 60 the limits
    // meet at 10, so no height fits and 30 is refused.
    const struct
    {
        int height, client;
        bool taken;
    } cases[] = {{10, 300, false}, {11, 300, true}, {249, 300, true}, {250, 300, false}, {0, 300, false},
                 {-5, 300, false}, {30, 60, false}};
    for (const auto &c : cases)
        EXPECT_EQ(DQInsFieldsSplitterAccepted(c.height, c.client), c.taken) << c.height << " of " << c.client;
}

// --- the report data dialog's model ----------------------------------------------

TEST_F(InsFieldsModelBench, ReportDataTicksTheEnabledSetsAndChoosesTheLastOne)
{
    // This is the dictionary's own list, so adding to it changes what the report has enabled.
    TStringList *enabled = Report.Dictionary()->EnabledDatasets();
    enabled->Add(QStringLiteral("db.orders")); // another letter case
    TDQReportDataChoice c = DQLoadReportData(&Report, QStringLiteral("Db.Orders"));
    ASSERT_EQ(c.Entries.size(), 2);
    EXPECT_EQ(c.Entries[0].Name, QStringLiteral("Db.Cust"));
    EXPECT_FALSE(c.Entries[0].Checked);
    EXPECT_EQ(c.Entries[1].Name, QStringLiteral("Db.Orders"));
    EXPECT_TRUE(c.Entries[1].Checked);
    // The second argument names the set to start on. Db.Orders is entry 1; a name that is not
    // found gives 0.
    EXPECT_EQ(c.Current, 1);
    // The enabled list does not hide the others here.
    EXPECT_EQ(DQLoadReportData(&Report, QStringLiteral("Gone")).Current, 0);
    // Without a report there is nothing to choose from, so the current index is -1 rather than 0.
    EXPECT_EQ(DQLoadReportData(nullptr, QString()).Current, -1);
}

TEST_F(InsFieldsModelBench, ReportDataOkWritesTheTicksInListOrder)
{
    TStringList *enabled = Report.Dictionary()->EnabledDatasets();
    // The lambda keeps the pointer and not a copy of the list, so each call reads the names as
    // they stand at that moment.
    auto names = [enabled] {
        QStringList l;
        for (int i = 0; i < enabled->Count(); ++i)
            l << enabled->Strings(i);
        return l;
    };
    // A name enabled before that is no data set any more is dropped; the
    // others come in the order the list shows them.
    enabled->Add(QStringLiteral("Db.Orders"));
    enabled->Add(QStringLiteral("Renamed"));
    enabled->Add(QStringLiteral("Db.Cust"));
    TDQReportDataChoice c = DQLoadReportData(&Report, QString());
    // The list is rebuilt from the ticked entries. "Renamed" matched no data set when the choice
    // was loaded, so it has no entry and falls out, and Db.Cust now precedes Db.Orders.
    DQApplyReportData(&Report, c);
    EXPECT_EQ(names(), QStringList({QStringLiteral("Db.Cust"), QStringLiteral("Db.Orders")}));
    // Again without changes: the same list.
    DQApplyReportData(&Report, DQLoadReportData(&Report, QString()));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Db.Cust"), QStringLiteral("Db.Orders")}));
    // Nothing ticked: empty, which restricts nothing.
    c = DQLoadReportData(&Report, QString());
    // The loop needs a reference; with a copy the ticks in c would stay set.
    for (TDQReportDataEntry &e : c.Entries)
        e.Checked = false;
    DQApplyReportData(&Report, c);
    EXPECT_EQ(enabled->Count(), 0);
    TStringList offered;
    Report.Dictionary()->GetDataSets(&offered, false);
    EXPECT_EQ(offered.Count(), 2);
}

} // namespace
