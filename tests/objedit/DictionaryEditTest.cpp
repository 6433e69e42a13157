// The dictionary editor's working state: variables by category, values
// that name a data-set field, aliases and exclusions, styles, and what OK,
// Cancel and Clear do to the report.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Exception.h"
#include "report/engine/Dictionary.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Styles.h"
#include "report/objedit/DictionaryEdit.h"
#include "tests/support/TemplateParts.h"

namespace {

// A data set whose field list cannot be read.
class TDictBrokenDataset : public TDQUserDataset
{
public:
    using TDQUserDataset::TDQUserDataset;
    // Any attempt to read the fields raises an exception, so the tests show that such a data set
    // can still be listed by name and merely has no fields.
    void GetFieldsList(TStrings *) override { throw Exception(QStringLiteral("connection lost")); }
};

// A report with two categories of variables, and the application's data
// module with three data sets (one unreadable).
struct DictEditFixture : ::testing::Test
{
    // Holds the data sets and is registered globally, which is how the editor can reach them
    // without being given them. It is declared before Report and so is destroyed after it.
    TDQComponent Module;
    std::unique_ptr<TDQReport> Report = std::make_unique<TDQReport>();

    // Leaves the report with five entries in this order: the category Sender, SenderName, Total,
    // the category Receiver, City. Tests rely on both the count and the positions.
    void SetUp() override
    {
        Module.SetName(QStringLiteral("DictData"));
        AddDataSet<TDQUserDataset>(QStringLiteral("Customers"), {"Name", "City"});
        AddDataSet<TDQUserDataset>(QStringLiteral("Orders"), {"Amt", "Id"});
        AddDataSet<TDictBrokenDataset>(QStringLiteral("Remote"), {});
        DQRegisterGlobalComponent(&Module);

        TDQVariables *v = Report->Dictionary()->Variables();
        // A variable belongs to the category entry that stands before it in the list, so the order
        // of these calls decides which category each one falls into.
        v->AddCategory(QStringLiteral("Sender"));
        v->SetVariable(QStringLiteral("SenderName"), Variant(QStringLiteral("Customers.\"Name\"")));
        v->SetVariable(QStringLiteral("Total"), Variant(QStringLiteral("Price * 2")));
        v->AddCategory(QStringLiteral("Receiver"));
        v->SetVariable(QStringLiteral("City"), Variant(QStringLiteral("Customers.\"City\"")));
    }
    // The report goes first, while the data sets are still registered. Unregistering is needed
    // because Module is a member of the fixture and ends with each test; the global list would
    // otherwise keep a pointer to it.
    void TearDown() override
    {
        Report.reset();
        DQUnregisterGlobalComponent(&Module);
    }

    template <class T> void AddDataSet(const QString &Alias, std::initializer_list<const char *> Fields)
    {
        auto *ds = new T(&Module);
        // The component name gets the suffix "Set" and so differs from the alias. The tests use
        // the alias, so a lookup by component name would not find Customers.
        ds->SetName(Alias + QStringLiteral("Set"));
        ds->SetAliasName(Alias);
        for (const char *f : Fields)
            ds->FieldList()->Add(QString::fromUtf8(f));
    }

    // Shows the stored list as it is, in order, with the leading blank that marks a category.
    // Tests use it where the position of an entry matters.
    static QString Names(const TDQVariables *List)
    {
        QStringList out;
        for (int i = 0; i < List->Count(); ++i)
            out << List->GetName(i);
        return out.join(u'|');
    }
    // Shows the same state grouped as the editor reports it, such as "Sender:SenderName,Total". A
    // category without variables still appears, with nothing behind its colon.
    static QString Tree(const TDQDictionaryEdit &Edit)
    {
        QStringList out;
        for (const TDQDictCategory &c : Edit.Categories())
            out << c.Caption + u':' + c.Variables.join(u',');
        return out.join(u' ');
    }
};

} // namespace

TEST_F(DictEditFixture, NewCategoriesAndVariablesTakeFreeNamesInPlace)
{
    TDQDictionaryEdit edit(Report.get());
    EXPECT_EQ(Tree(edit), "Sender:SenderName,Total Receiver:City");

    // A variable in the first category lands before the next category's
    // entry; in the last one at the end.
    EXPECT_EQ(edit.NewVariable("Sender"), "Variable1");
    // The category is found whatever its letter case, and the numbers run across the whole list:
    // Variable1 is taken in Sender, so Receiver gets Variable2.
    EXPECT_EQ(edit.NewVariable("receiver"), "Variable2");
    EXPECT_EQ(Names(edit.Variables()), " Sender|SenderName|Total|Variable1| Receiver|City|Variable2");
    // An unknown category gives an empty name and adds nothing, as the later lists show.
    EXPECT_EQ(edit.NewVariable("NoSuchCategory"), "");

    // Generated names skip every taken one, whatever its letter case.
    edit.RenameVariable("Variable1", "VARIABLE3");
    // Variable1 has become VARIABLE3, which frees the number 1 and takes 3. With Variable2 in
    // Receiver, the next two free names are therefore Variable1 and Variable4.
    EXPECT_EQ(edit.NewVariable("Sender"), "Variable1");
    EXPECT_EQ(edit.NewVariable("Sender"), "Variable4");
    EXPECT_EQ(edit.NewCategory(), "Category1");
    // Taking "category2" in another case makes the numbering skip 2, so after Category1 the next
    // new category is Category3.
    ASSERT_TRUE(edit.RenameCategory("Category1", "category2"));
    EXPECT_EQ(edit.NewCategory(), "Category1");
    EXPECT_EQ(edit.NewCategory(), "Category3");
    EXPECT_EQ(Tree(edit), "Sender:SenderName,Total,VARIABLE3,Variable1,Variable4 Receiver:City,Variable2 "
                          "category2: Category1: Category3:");
}

// Variables at the head of the list have no category entry before them. The editor puts a new
// category in front of them under the first free name, and does so when it is created, without any
// further call.
TEST_F(DictEditFixture, VariablesBeforeAnyCategoryGetAFreeCategoryOfTheirOwn)
{
    struct Case
    {
        const char *Name;
        QStringList Stored;  // the report's list, categories with a leading blank
        QString Tree;
    };
    const Case cases[] = {
        {"plain", {"A", "B", " Sender", "C"}, "Category1:A,B Sender:C"},
        // An existing "Category1" keeps its place and its variables.
        {"name taken", {"A", " X", "B", " Category1", "C"}, "Category2:A X:B Category1:C"},
        {"only variables", {"A"}, "Category1:A"},
        {"empty", {}, ""},
    };
    for (const Case &c : cases) {
        TDQVariables *v = Report->Dictionary()->Variables();
        // The report is shared by all rows, so what the fixture or the previous row stored has to
        // go first.
        v->Clear();
        // A name with a leading blank is stored as a category entry, so the list can be built in
        // any order, even with variables at its head.
        for (const QString &n : c.Stored)
            v->SetVariable(n, Variant(QString()));
        // The editor reads the report's list when it is constructed, so it has to be created after
        // the list is filled.
        TDQDictionaryEdit edit(Report.get());
        EXPECT_EQ(Tree(edit), c.Tree) << c.Name;
        // Only OK writes the new category back.
        EXPECT_EQ(v->Count(), c.Stored.size()) << c.Name;
    }
}

TEST_F(DictEditFixture, DeletingACategoryTakesItsVariablesAlong)
{
    TDQDictionaryEdit edit(Report.get());
    edit.DeleteVariable("Total");
    EXPECT_EQ(Tree(edit), "Sender:SenderName Receiver:City");
    // Found although the stored caption is "Sender". SenderName goes with it, and the entries of
    // the next category stay.
    edit.DeleteCategory("sender");
    EXPECT_EQ(Names(edit.Variables()), " Receiver|City");
    // Deleting names that are not there (or of the other kind) does nothing.
    edit.DeleteVariable("Receiver");
    edit.DeleteCategory("City");
    EXPECT_EQ(Names(edit.Variables()), " Receiver|City");
    // Removes City along with the last category. The editor can then go on from an empty list, and
    // numbering starts at Category1 again.
    edit.DeleteCategory("Receiver");
    EXPECT_TRUE(edit.Categories().isEmpty());
    EXPECT_EQ(edit.NewCategory(), "Category1");
}

TEST_F(DictEditFixture, RenamesRefuseTakenAndEmptyNamesButTakeCaseChanges)
{
    struct Case
    {
        bool Category;
        const char *From, *To;
        // The result the rename call must return. Where it is false, After is the unchanged list.
        bool Taken;
        const char *After;  // the whole list afterwards
    };
    // An entry's own name does not count as taken, so a change of letter case goes through.
    // Variable names must be free across all categories: "city" is refused for Total in Sender
    // because City exists in Receiver. Blanks at both ends are cut off before the check, so a name
    // of blanks counts as empty.
    const Case cases[] = {
        {false, "Total", "total", true, " Sender|SenderName|total| Receiver|City"},
        {false, "Total", "Sum", true, " Sender|SenderName|Sum| Receiver|City"},
        {false, "Total", "  Sum  ", true, " Sender|SenderName|Sum| Receiver|City"},
        {false, "Total", "city", false, " Sender|SenderName|Total| Receiver|City"},
        {false, "Total", "   ", false, " Sender|SenderName|Total| Receiver|City"},
        {false, "Total", "", false, " Sender|SenderName|Total| Receiver|City"},
        // A variable may share a category's caption: they are stored apart.
        {false, "Total", "Sender", true, " Sender|SenderName|Sender| Receiver|City"},
        {true, "Sender", "SENDER", true, " SENDER|SenderName|Total| Receiver|City"},
        {true, "Sender", " From ", true, " From|SenderName|Total| Receiver|City"},
        {true, "Sender", "receiver", false, " Sender|SenderName|Total| Receiver|City"},
        {true, "Sender", "", false, " Sender|SenderName|Total| Receiver|City"},
        {true, "Sender", "City", true, " City|SenderName|Total| Receiver|City"},
        {true, "Nowhere", "X", false, " Sender|SenderName|Total| Receiver|City"},
    };
    for (const Case &c : cases) {
        // A new editor for each row, and none is applied, so each row starts from the fixture's
        // list.
        TDQDictionaryEdit edit(Report.get());
        const bool done = c.Category ? edit.RenameCategory(c.From, c.To) : edit.RenameVariable(c.From, c.To);
        EXPECT_EQ(done, c.Taken) << c.From << " -> " << c.To;
        EXPECT_EQ(Names(edit.Variables()), c.After) << c.From << " -> " << c.To;
    }
}

TEST_F(DictEditFixture, ValuesNamingADataSetFieldChooseThemElseShowAsExpressions)
{
    struct Case
    {
        const char *Value;
        // The three parts of the choice that the editor must report. Expression is empty when both
        // data set and field were found, and holds the whole value when either is missing.
        const char *DataSet, *Field, *Expression;
    };
    // Names are matched without regard to case and come back in the data set's own spelling, so
    // customers."CITY" chooses Customers and City. A full stop alone does not make a reference: in
    // "3.5 * Rate" the part before it is no data set.
    const Case cases[] = {
        {"Customers.\"Name\"", "Customers", "Name", ""},
        {"customers.\"CITY\"", "Customers", "City", ""},
        {"Customers.Name", "Customers", "Name", ""},
        {"Price * 2", "", "", "Price * 2"},
        {"", "", "", ""},
        // The data set is chosen even when the field is not one of it.
        {"Customers.\"Phone\"", "Customers", "", "Customers.\"Phone\""},
        {"Nowhere.\"Name\"", "", "", "Nowhere.\"Name\""},
        // A full stop inside the quotes does not split the reference.
        {"Orders.\"A.b\"", "Orders", "", "Orders.\"A.b\""},
        {"3.5 * Rate", "", "", "3.5 * Rate"},
    };
    TDQDictionaryEdit edit(Report.get());
    // With no data set listed yet, all three are offered, also the one whose fields cannot be
    // read.
    EXPECT_EQ(edit.OfferedDataSets(), QStringList({"Customers", "Orders", "Remote"}));
    for (const Case &c : cases) {
        // The same variable is overwritten for each row, so the choice is always worked out from
        // the value just set.
        edit.SetValue("Total", QString::fromUtf8(c.Value));
        const TDQDictValueChoice choice = edit.ValueChoice("Total");
        EXPECT_EQ(choice.DataSet, c.DataSet) << c.Value;
        EXPECT_EQ(choice.Field, c.Field) << c.Value;
        EXPECT_EQ(choice.Expression, c.Expression) << c.Value;
    }

    // Choosing a field writes the reference; the list's "none" entry empties it.
    edit.ChooseField("Total", "Orders", "Amt");
    EXPECT_EQ(edit.Value("Total"), "Orders.\"Amt\"");
    edit.ChooseField("Total", "Orders", "");
    EXPECT_EQ(edit.Value("Total"), "");
    edit.SetIsConstString("Total", true);
    EXPECT_TRUE(edit.IsConstString("Total"));
    // Entry 2 of the report's list is Total, counting the category Sender as entry 0. The flag was
    // set in the editor, and without Apply the report does not see it.
    EXPECT_FALSE(Report->Dictionary()->Variables()->GetItem(2)->IsConstString());
}

TEST_F(DictEditFixture, AliasedDataSetsAndFieldsAreOfferedUnderTheirAliases)
{
    TDQDictionaryEdit edit(Report.get());
    // Available are the data sets that have not been listed yet, so a data set leaves this list
    // once it is added.
    EXPECT_EQ(edit.AvailableDataSets(), QStringList({"Customers", "Orders", "Remote"}));
    // Added in the opposite order to the one expected below, which shows that the order of the
    // argument does not decide the order of the offered list.
    edit.AddDataSets({"Orders", "Customers"});
    EXPECT_EQ(edit.AvailableDataSets(), QStringList({"Remote"}));
    // Once any data set is listed, only the listed ones are offered.
    EXPECT_EQ(edit.OfferedDataSets(), QStringList({"Customers", "Orders"}));

    // The blanks at both ends are cut off, so the data set is offered and found under the bare
    // alias.
    edit.SetDataSetAlias("Orders", QString::fromUtf8(" 订单 "));
    edit.SetFieldAlias("Orders", "Amt", QString::fromUtf8("金额"));
    EXPECT_EQ(edit.OfferedDataSets(), QStringList({"Customers", QString::fromUtf8("订单")}));
    // The fields are asked for through the data set's alias. The order follows the names shown:
    // Amt stood before Id, but under its alias it comes after it.
    EXPECT_EQ(edit.OfferedFields(QString::fromUtf8("订单")), QStringList({"Id", QString::fromUtf8("金额")}));

    // A value through both aliases still finds its data set and field.
    edit.ChooseField("Total", QString::fromUtf8("订单"), QString::fromUtf8("金额"));
    const TDQDictValueChoice choice = edit.ValueChoice("Total");
    EXPECT_EQ(choice.DataSet, QString::fromUtf8("订单"));
    EXPECT_EQ(choice.Field, QString::fromUtf8("金额"));

    // Clearing a data set's alias keeps the data set offered.
    edit.SetDataSetAlias("Orders", "");
    EXPECT_EQ(edit.OfferedDataSets(), QStringList({"Customers", "Orders"}));
    // Asserted before the entries are read by index.
    ASSERT_EQ(edit.OfferedDataSetAliases().size(), 2);
    // Name keeps the data set's real name whether or not it has an alias; an empty Alias means
    // that the real name is the one shown.
    EXPECT_EQ(edit.OfferedDataSetAliases()[1].Name, "Orders");
    EXPECT_EQ(edit.OfferedDataSetAliases()[1].Alias, "");
}

// The steps run one after the other on the same editor, so each row starts from the state the row
// before it left. Excluding a field drops its alias, giving it an alias includes it again, and an
// empty alias brings back the field's own name.
TEST_F(DictEditFixture, FieldAliasesAndExclusions)
{
    struct Step
    {
        const char *Action;  // "alias TEXT", "exclude", "include"
        const char *Alias;
        bool Excluded;
        QStringList Offered;
    };
    const Step steps[] = {
        {"alias Total", "Total", false, {"Id", "Total"}},
        {"exclude", "", true, {"Id"}},
        // An empty alias keeps an excluded field excluded.
        {"alias ", "", true, {"Id"}},
        {"alias Sum", "Sum", false, {"Id", "Sum"}},
        {"alias ", "", false, {"Amt", "Id"}},
        {"exclude", "", true, {"Id"}},
        {"include", "", false, {"Amt", "Id"}},
    };
    TDQDictionaryEdit edit(Report.get());
    edit.AddDataSets({"Orders"});
    for (const Step &s : steps) {
        const QString action = QString::fromUtf8(s.Action);
        // The prefix "alias " has six characters, so mid(6) is the alias itself, which is empty
        // for the rows that clear it.
        if (action.startsWith("alias "))
            edit.SetFieldAlias("Orders", "Amt", action.mid(6));
        else
            edit.SetFieldExcluded("Orders", "Amt", action == "exclude");
        const QList<TDQDictAliasField> fields = edit.AliasFields("Orders");
        // Both fields stay listed here even when one is excluded; exclusion takes a field out of
        // OfferedFields alone.
        ASSERT_EQ(fields.size(), 2) << s.Action;
        EXPECT_EQ(fields[0].Name, "Amt");
        EXPECT_EQ(fields[0].Alias, s.Alias) << s.Action;
        EXPECT_EQ(fields[0].Excluded, s.Excluded) << s.Action;
        // The other field, Id, must stay untouched by the steps taken on Amt.
        EXPECT_FALSE(fields[1].Excluded);
        EXPECT_EQ(edit.OfferedFields("Orders"), s.Offered) << s.Action;
    }
    // An unreadable or unknown data set has no fields.
    EXPECT_TRUE(edit.AliasFields("Remote").isEmpty());
    EXPECT_TRUE(edit.AliasFields("Nowhere").isEmpty());
}

TEST_F(DictEditFixture, RemovingDataSetsTakesTheirFieldEntriesAlong)
{
    // The entries are written straight into the report before the editor is created. A key is
    // either a data set name or a data set name, a full stop and the quoted field.
    TDQVariables *aliases = Report->Dictionary()->FieldAliases();
    aliases->SetVariable("Orders", Variant(QString::fromUtf8("订单")));
    aliases->SetVariable("Orders.\"Amt\"", Variant(QString()));
    // An entry for a field the data set no longer has.
    aliases->SetVariable("Orders.\"Gone\"", Variant(QStringLiteral("Old")));
    aliases->SetVariable("Customers", Variant(QString()));
    aliases->SetVariable("Customers.\"Name\"", Variant(QStringLiteral("Who")));
    aliases->SetVariable("Vanished", Variant(QString()));
    aliases->SetVariable("Vanished.\"X\"", Variant(QStringLiteral("Y")));

    {
        TDQDictionaryEdit edit(Report.get());
        // Takes all three Orders entries, including the one for "Gone", which the data set does
        // not have; so the removal cannot go by the data set's current fields alone.
        edit.RemoveDataSet("Orders");
        EXPECT_EQ(Names(edit.Aliases()), "Customers|Customers.\"Name\"|Vanished|Vanished.\"X\"");
        // Orders can be chosen again after its removal. Vanished does not appear, as there is no
        // such data set.
        EXPECT_EQ(edit.AvailableDataSets(), QStringList({"Orders", "Remote"}));
        // Pack drops the entries of data sets and fields that are gone.
        edit.Pack();
        EXPECT_EQ(Names(edit.Aliases()), "Customers|Customers.\"Name\"");
        edit.RemoveAllDataSets();
        EXPECT_EQ(edit.Aliases()->Count(), 0);
        EXPECT_EQ(edit.AvailableDataSets(), QStringList({"Customers", "Orders", "Remote"}));
    }
    // Cancel: the report keeps every entry.
    EXPECT_EQ(aliases->Count(), 7);
}

TEST_F(DictEditFixture, StylesTakeFreeNamesAndRefuseTakenOnes)
{
    TDQTextStyles *report = Report->TextStyles();
    report->Add()->SetStyleName("Style2");
    TDQDictionaryEdit edit(Report.get());
    // AddStyle returns the index of the new style. The name Style1 is free but is not used: with
    // Style2 present the first new style is Style3.
    const int a = edit.AddStyle();
    EXPECT_EQ(edit.Styles()->GetColumn(a)->StyleName(), "Style3");
    const int b = edit.AddStyle();
    EXPECT_EQ(edit.Styles()->GetColumn(b)->StyleName(), "Style4");
    // Refused because the name differs from Style2 in letter case alone, while the same kind of
    // change to the style's own name is accepted two lines below.
    EXPECT_FALSE(edit.RenameStyle(b, "style2"));
    EXPECT_FALSE(edit.RenameStyle(b, "  "));
    EXPECT_TRUE(edit.RenameStyle(b, "STYLE4"));
    EXPECT_TRUE(edit.RenameStyle(a, QString::fromUtf8(" 标题 ")));
    EXPECT_EQ(edit.Styles()->GetColumn(a)->StyleName(), QString::fromUtf8("标题"));
    edit.DeleteStyle(0);
    // There is no style 7, and the call leaves the list as it is.
    edit.DeleteStyle(7);
    ASSERT_EQ(edit.Styles()->Count(), 2);
    // Deleting style 0 moved the others down by one, so the index held in b no longer fits and the
    // style is now at 1.
    EXPECT_EQ(edit.Styles()->GetColumn(1)->StyleName(), "STYLE4");
    // The report still has just the style it started with; adding, renaming and deleting took
    // place in the editor's own copy.
    EXPECT_EQ(report->Count(), 1);
}

TEST_F(DictEditFixture, TextObjectsFollowTheirRenamedStylesOnOkOnly)
{
    TDQReportPage *page = templateparts::AddPage(*Report);
    TDQTextStyles *styles = Report->TextStyles();
    for (const char *name : {"Heading", "Body", "Note"}) {
        TDQTextStyle *style = styles->Add();
        style->SetStyleName(QString::fromLatin1(name));
    }
    // Gives the style something visible, so that the end of the test can tell whether a memo still
    // gets its look from it after the rename.
    styles->GetColumn(0)->Font()->SetSize(14);
    struct StyledMemo
    {
        // Style is the name the memo starts with. AfterCancel repeats it, AfterOk is the name its
        // style ends up with.
        const char *Name, *Style, *AfterCancel, *AfterOk;
    };
    // Heading is renamed, Body and Note swap names through a third name, a
    // memo without a style keeps none.
    const StyledMemo memos[] = {
        {"Title", "Heading", "Heading", "Caption"},
        {"Title2", "heading", "heading", "Caption"},
        {"Text", "Body", "Body", "Note"},
        {"Remark", "Note", "Note", "Body"},
        {"Plain", "", "", ""},
    };
    // Filled in the same order as memos, because the checks below pair the two by index.
    std::vector<TDQMemoView *> views;
    for (const StyledMemo &m : memos) {
        views.push_back(templateparts::Add<TDQMemoView>(page, QString::fromLatin1(m.Name), 10, 10, 40, 8));
        views.back()->SetStyleName(QString::fromLatin1(m.Style));
    }
    // Cancel has to come first: it leaves the report as it was, so the second round starts from
    // the same names. After OK the styles and memos are renamed for good.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TDQDictionaryEdit edit(Report.get());
        ASSERT_TRUE(edit.RenameStyle(0, "Caption"));
        // Body cannot become Note while Note is taken, so it waits under a third name. Style 1
        // goes from Body to Swap to Note and style 2 from Note to Body, so the memo that used Body
        // must end with Note and the one that used Note with Body.
        ASSERT_TRUE(edit.RenameStyle(1, "Swap"));
        ASSERT_TRUE(edit.RenameStyle(2, "Body"));
        ASSERT_TRUE(edit.RenameStyle(1, "Note"));
        if (ok)
            edit.Apply();
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->StyleName(), QString::fromLatin1(ok ? memos[i].AfterOk : memos[i].AfterCancel))
                << memos[i].Name;
    }
    // The renamed style still shapes its objects.
    EXPECT_EQ(views[0]->Font()->Size(), 14);
    EXPECT_EQ(styles->GetColumn(0)->StyleName(), "Caption");
}

TEST_F(DictEditFixture, OkWritesEverythingBackAndCancelNothing)
{
    TDQReportPage *page = templateparts::AddPage(*Report);
    auto *memo = templateparts::Add<TDQMemoView>(page, "Title", 10, 10, 40, 8);
    TDQTextStyle *style = Report->TextStyles()->Add();
    style->SetStyleName("Heading");
    memo->SetStyleName("Heading");
    // An entry the editor is not asked to change. It is checked again at the end, because OK must
    // not lose it.
    Report->Dictionary()->DisabledDatasets()->Add("Rem*");
    const QString before = Names(Report->Dictionary()->Variables());

    // Makes the same changes in both runs, with Apply as the sole difference. The editor ends with
    // the call, so without Apply its changes are dropped.
    auto edit = [this](bool Ok) {
        TDQDictionaryEdit e(Report.get());
        // A new editor must not report a change merely because it has loaded the report.
        EXPECT_FALSE(e.Changed());
        e.RenameVariable("Total", "Sum");
        e.SetValue("Sum", "Price * 3");
        e.AddDataSets({"Orders"});
        e.SetDataSetAlias("Orders", "Ord");
        // Changes the editor's copy of the style, not the report's. The report's style and the
        // memo take the new alignment after Apply.
        e.Styles()->GetColumn(0)->SetHAlign(dqhRight);
        EXPECT_TRUE(e.Changed());
        if (Ok)
            e.Apply();
    };
    edit(false);
    EXPECT_EQ(Names(Report->Dictionary()->Variables()), before);
    EXPECT_EQ(Report->Dictionary()->FieldAliases()->Count(), 0);
    // Read from the memo itself, so an alignment that slipped through to the text object would be
    // seen here even if the report's style were untouched.
    EXPECT_EQ(memo->FHAlign, dqhLeft);

    // Runs on the same report as the cancelled round, so this round's rename of Total also depends
    // on that round having left the list alone.
    edit(true);
    TDQDictionary *d = Report->Dictionary();
    EXPECT_EQ(Names(d->Variables()), " Sender|SenderName|Sum| Receiver|City");
    EXPECT_EQ(VarToStr(d->Variables()->GetVariable("Sum")), "Price * 3");
    EXPECT_EQ(VarToStr(d->FieldAliases()->GetVariable("Orders")), "Ord");
    EXPECT_EQ(d->DisabledDatasets()->Count(), 1);
    // The report's text objects take the changed style.
    EXPECT_EQ(Report->TextStyles()->GetColumn(0)->HAlign(), dqhRight);
    // Apply has to pass the changed style on to the text objects that use it; a new value in the
    // style list alone would leave the memo aligned to the left.
    EXPECT_EQ(memo->FHAlign, dqhRight);
}

// Puts an entry into each of the lists that Clear is to empty, and one style that must survive it.
TEST_F(DictEditFixture, ClearIsUndoneByCancelAndEmptiesOnOk)
{
    TDQDictionary *d = Report->Dictionary();
    d->FieldAliases()->SetVariable("Orders", Variant(QString()));
    d->DisabledDatasets()->Add("Remote");
    d->EnabledDatasets()->Add("Orders");
    Report->TextStyles()->Add()->SetStyleName("Kept");
    {
        TDQDictionaryEdit edit(Report.get());
        edit.Clear();
        EXPECT_TRUE(edit.Categories().isEmpty());
        // Clearing also empties the list of chosen data sets, so all of them are offered again,
        // including Remote, which the report had disabled.
        EXPECT_EQ(edit.OfferedDataSets(), QStringList({"Customers", "Orders", "Remote"}));
    }
    // Two categories and three variables from the fixture. The first editor was cleared but not
    // applied, so the report still has them.
    EXPECT_EQ(d->Variables()->Count(), 5);
    EXPECT_EQ(d->FieldAliases()->Count(), 1);
    EXPECT_EQ(d->DisabledDatasets()->Count(), 1);

    // A second editor starts from the report's unchanged lists, so the zeros below come from this
    // Clear and Apply.
    TDQDictionaryEdit edit(Report.get());
    edit.Clear();
    edit.Apply();
    EXPECT_EQ(d->Variables()->Count(), 0);
    EXPECT_EQ(d->FieldAliases()->Count(), 0);
    EXPECT_EQ(d->DisabledDatasets()->Count(), 0);
    EXPECT_EQ(d->EnabledDatasets()->Count(), 0);
    // Styles are outside what Clear removes, so the one added above is still there after OK.
    EXPECT_EQ(Report->TextStyles()->Count(), 1);
}
