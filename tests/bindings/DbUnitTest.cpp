// Unit "Db": scripts open, move, search, edit and filter a data set over a
// SQLite query; bookmarks, field classes, definitions and the registered
// vocabulary of the data set.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BindingsTestSupport.h"
#include "platform/db/DBConnection.h"
#include "report/bindings/DbClasses.h"
#include "report/model/LibrarySettings.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// A database of parcels in a temporary folder and the data sets scripts
// reach as DbParcels and DbOther (the same rows, a second data set).
class DbParcelsFixture : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for every test, so the database file, the connection
    // and both data sets start afresh and rows edited in one test don't show up in the next. Both
    // data sets are left closed; the scripts open them.
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once and GoogleTest skips the test body, but
        // TearDown still runs, so it has to cope with data sets that were not made yet. Resetting
        // an empty unique_ptr does nothing.
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("parcels.db"));
        // The table is written through a connection local to DbMakeParcels, which is gone by the
        // time FConnection opens the finished file.
        DbMakeParcels(FFile);
        FConnection.SetParam(QStringLiteral("Database"), FFile);
        FConnection.Open();
        Parcels = std::make_unique<TQueryDataSet>(nullptr, &FConnection);
        // ORDER BY id makes RecNo and id agree on the untouched table: record 3 is id 3, Zhang.
        // Many expected values below count on this, and on the column order, which puts qty at
        // Fields[3].
        Parcels->SetSQL(QStringLiteral("SELECT id, name, city, qty, weight FROM parcels ORDER BY id"));
        Other = std::make_unique<TQueryDataSet>(nullptr, &FConnection);
        // The same SQL gives both data sets equal rows, so when DbOther refuses a bookmark of
        // DbParcels, the reason is the owner of the bookmark and not a missing record.
        Other->SetSQL(Parcels->SQL());
        // The functions registered below find their data sets through this pointer, so it must be
        // set before a script runs.
        Current() = this;
        EnsureBoundUnits();
        // The adapter is global and outlives the fixture, so the two functions are added once per
        // process, by the first test that gets here. Their lambdas capture nothing and ask
        // Current() at each call; a captured `this` would dangle as soon as that first test ended.
        static bool registered = false;
        if (!registered) {
            registered = true;
            // The script receives a plain pointer while the unique_ptr of the fixture keeps
            // ownership, so a script must not free d.
            GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("DbParcels"),
                                                    [](Variant &V, TInterpreterArgs &) { V = O2V(Current()->Parcels.get()); },
                                                    0, TypeArray({}), 0);
            // Works as DbParcels does, for the second data set; scripts use it to offer one data
            // set the bookmarks of another.
            GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("DbOther"),
                                                    [](Variant &V, TInterpreterArgs &) { V = O2V(Current()->Other.get()); },
                                                    0, TypeArray({}), 0);
        }
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, which would take FConnection away
        // before Parcels and Other, declared ahead of it. Both data sets were built on that
        // connection, so they are dropped here while it still exists.
        Parcels.reset();
        Other.reset();
        // Between tests the pointer is null, so DbParcels and DbOther can be called only while a
        // fixture is set up.
        Current() = nullptr;
    }

public:
    // Static and public because the dqtool tests at the end of the file use plain TEST and need
    // the same table without a fixture object.
    static void DbMakeParcels(const QString &File)
    {
        TDBConnection c;
        c.SetParam(QStringLiteral("Database"), File);
        c.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        c.Open();
        // The inserts leave out id, and SQLite numbers an INTEGER PRIMARY KEY itself, so the rows
        // below get the ids 1 to 5 in the order they are listed.
        c.ExecSQL(QStringLiteral("CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT, city TEXT, qty INTEGER, "
                                 "weight REAL)"));
        // The expected values throughout the file rest on how these rows overlap. Li and Liu share
        // the city, the quantity 7 and the start of the name; Wang and Zhang share Beijing but lie
        // on both sides of qty > 5; the fourth row holds text outside ASCII. Changing a value or
        // the order shifts the results of many tests.
        const struct
        {
            const char *Name, *City;
            int Qty;
            double Weight;
        } rows[] = {{"Wang", "Beijing", 3, 1.5},
                    {"Li", "Shanghai", 7, 2.25},
                    {"Zhang", "Beijing", 12, 0.5},
                    {"王小明", "广州", 5, 3.0},
                    {"Liu", "Shanghai", 7, 0}};
        // A weight of 0 in the list stands for NULL: Liu is stored with no weight, and the tests
        // of null keys, IsNull and GetData look for that row. A real zero therefore can't be
        // written through this list.
        for (const auto &r : rows)
            c.ExecSQL(QStringLiteral("INSERT INTO parcels (name, city, qty, weight) VALUES (?, ?, ?, ?)"),
                      {TDBValue(QString::fromUtf8(r.Name)), TDBValue(QString::fromUtf8(r.City)), TDBValue(r.Qty),
                       r.Weight == 0 ? TDBValue() : TDBValue(r.Weight)});
    }
    // Returns a reference to the static pointer, so SetUp and TearDown can assign through the call
    // itself.
    static DbParcelsFixture *&Current()
    {
        static DbParcelsFixture *current = nullptr;
        return current;
    }
    // A value of the table as it is stored now (through a query of its own).
    QString Stored(const QString &Sql)
    {
        // Reads through a separate query on the same connection, so the answer comes from the
        // table and not from the rows the data set under test holds.
        TDBQuery q(&FConnection);
        q.SetSQL(Sql);
        q.Open();
        // Only the first column of the first row is returned. The marker for no row at all keeps a
        // missing record apart from a stored empty text.
        return q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString();
    }

    void Exec(const QString &Sql) { FConnection.ExecSQL(Sql); }

    std::unique_ptr<TQueryDataSet> Parcels, Other;

private:
    // The folder is declared before the connection and so is destroyed after it: the database is
    // closed by the time its file is removed.
    QTemporaryDir FDir;
    QString FFile;
    TDBConnection FConnection;
};

// Prefix opening the parcels: d is the data set.
QString DbScript(const char *Body)
{
    // A case body may use the variables d, b, c and i, and starts on the first record of an open
    // data set; one that needs it closed calls d.Close itself. The body is read as UTF-8 because
    // some cases hold Chinese text, and its last statement needs no semicolon before the closing
    // `end`.
    return QStringLiteral("var d, b, c: Variant; i: Integer;\nbegin\n  d := DbParcels;\n  d.Open;\n") +
           QString::fromUtf8(Body) + QStringLiteral("\nend;");
}

// Runs the cases in order on the one data set of the current fixture. The view is reset before
// each case, but the table is not: a row posted, added or deleted by one case is there for the
// next. Several tests build on that, so their cases can't be reordered or run singly without new
// expected values.
void RunDbCases(std::initializer_list<TBoundCase> Cases)
{
    for (const TBoundCase &c : Cases) {
        // The cases share one check, so the script's text in the trace is what tells which of them
        // failed.
        SCOPED_TRACE(c.Source);
        TQueryDataSet *d = DbParcelsFixture::Current()->Parcels.get();
        // A case may end with the data set open, filtered or in the middle of an edit. Closing it
        // and clearing the filter, its switch and its options lets the d.Open of the next script
        // begin with the plain query.
        d->Close();
        d->SetFiltered(false);
        d->SetFilter(QString());
        d->SetFilterOptions({});
        CheckBoundRun(RunBound(DbScript(c.Source)), c);
    }
}

} // namespace

// The printed State numbers are 0 for closed, 1 for browsing, 2 for editing and 3 for inserting.
// Last stands on the fifth record with EOF still False; one more Next sets EOF, and Prior from
// there reaches the fourth record, not the fifth.
TEST_F(DbParcelsFixture, StatesNavigationAndFieldValues)
{
    // MoveBy returns the distance really moved: from the first record MoveBy(3) gives 3 and lands
    // on id 4, then MoveBy(-10) can go back only three records, gives -3 and sets BOF. Field names
    // are found in any case, and the array for 'name;qty' counts from 0, so b[1] is the quantity 3
    // and the high bound is 1.
    RunDbCases({
        // Closed, browsing, editing, inserting, and back.
        {"d.Close; Echo(d.State); d.Open; Echo(d.State); d.Edit; Echo(d.State); d.Cancel; d.Append; "
         "Echo(d.State); Echo(d.State = dsInsert); d.Cancel; Echo(d.State)",
         "0|1|2|3|True|1"},
        // FieldValues and the data set indexed directly read the same.
        {"Echo(d.FieldValues['name']); Echo(d['qty']); d.Next; Echo(d['NAME']); Echo(d.RecNo)", "Wang|3|Li|2"},
        {"d.Last; Echo(d.EOF); Echo(d['name']); d.Next; Echo(d.EOF); d.Prior; Echo(d['name']); "
         "Echo(d.RecordCount)",
         "False|Liu|True|王小明|5"},
        {"d.First; Echo(d.BOF); d.Prior; Echo(d.BOF); Echo(d.MoveBy(3)); Echo(d['id']); Echo(d.MoveBy(-10)); "
         "Echo(d.BOF)",
         "True|True|3|4|-3|True"},
        // Several fields at once give an array.
        {"b := d.FieldValues['name;qty']; Echo(b[1]); Echo(VarArrayHighBound(b, 1))", "3|1"},
        {"Echo(d.Fields[3].FieldName); Echo(d.FieldCount); Echo(d.FieldByName('weight').DataType); "
         "Echo(d.FieldByName('qty').DataType); Echo(d.FieldByName('name').ClassName)",
         "qty|5|6|3|TStringField"},
        {"d.RecNo := 3; Echo(d['name']); Echo(d.FindField('nope') = nil)", "Zhang|True"},
        // Errors of the data layer reach the script.
        {"d.FieldByName('nope')", nullptr, 0, "Field 'nope' not found"},
        {"d['qty'] := 1", nullptr, 0, "not in edit or insert mode"},
        {"d.RecNo := 9", nullptr, 0, "Record 9"},
    });
}

// The cases form a chain. The second adds Sun, who gets id 6; the third passes Null for the id, so
// SQLite numbers Zhao itself and the table has seven rows; the fourth deletes Sun and is back at
// six. After a Post the data set is browsing again, hence State 1 in the first case.
TEST_F(DbParcelsFixture, EditsAndInsertsReachTheTable)
{
    RunDbCases({
        {"d.Locate('id', 2, 0); d.Edit; d['qty'] := 70; d.FieldValues['city'] := 'Tianjin'; "
         "Echo(d.Modified); d.Post; Echo(d.State); Echo(d['qty'])",
         "True|1|70"},
        {"d.Append; d['name'] := 'Sun'; d['qty'] := 1; d.Post; Echo(d['id']); Echo(d.RecordCount)", "6|6"},
        {"d.AppendRecord([Null, 'Zhao', 'Xian', 4, 1.25]); Echo(d['name'] + '@' + d['city'])", "Zhao@Xian"},
        {"d.Locate('name', 'Sun', 0); d.Delete; Echo(d.RecordCount); Echo(d.Locate('name', 'Sun', 0))",
         "6|False"},
    });
    // The data set has already shown the new values to the script; this and the next two checks
    // ask the table itself, so an edit kept only in the data set's own rows would fail here.
    EXPECT_EQ(Stored(QStringLiteral("SELECT qty || city FROM parcels WHERE id = 2")), QStringLiteral("70Tianjin"));
    // Five rows at the start, two added and one deleted leave six.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM parcels")), QStringLiteral("6"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT name FROM parcels WHERE name = 'Sun'")), QStringLiteral("<none>"));
}

// Li and Liu both match Shanghai with 7, and Locate stops at the first in row order, Li. A Locate
// that finds nothing leaves the cursor where it was, so the name is still Wang. Lookup returns
// values without moving the cursor at all, and gives Null when no record has the key.
TEST_F(DbParcelsFixture, LocateAndLookupWithSeveralFields)
{
    // The last argument is the set of options, and 0 is the empty set: exact case and whole keys.
    // With two key fields the values must come as an array of two; the single text 'Shanghai' is
    // refused, not applied to the first field alone.
    RunDbCases({
        {"Echo(d.Locate('city;qty', VarArrayOf(['Shanghai', 7]), 0)); Echo(d['name']); Echo(d.Found)",
         "True|Li|True"},
        // The options: case and the start of a key.
        {"Echo(d.Locate('city;qty', VarArrayOf(['shanghai', 7]), 0)); Echo(d['name'])", "False|Wang"},
        {"Echo(d.Locate('city;qty', VarArrayOf(['shanghai', 7]), [loCaseInsensitive])); Echo(d['name'])",
         "True|Li"},
        {"Echo(d.Locate('city', 'Shang', [loPartialKey])); Echo(d.Locate('city', 'Shang', 0))", "True|False"},
        {"Echo(d.Locate('name', '王小明', 0)); Echo(d['city'])", "True|广州"},
        // A null key finds the null value.
        {"Echo(d.Locate('weight', Null, 0)); Echo(d['name'])", "True|Liu"},
        {"b := d.Lookup('city;qty', VarArrayOf(['Shanghai', 7]), 'name;id'); Echo(b[0] + ' ' + VarToStr(b[1])); "
         "Echo(d['name']); Echo(VarIsNull(d.Lookup('id', 99, 'name')))",
         "Li 2|Wang|True"},
        {"d.Locate('city;qty', 'Shanghai', 0)", nullptr, 0, "2 key values are needed"},
    });
}

// Two forms are tested. The Bookmark property gives an array of 8 bytes that can be assigned back;
// GetBookmark gives a handle that lasts until FreeBookmark. Two handles taken on the same record
// compare as 0, and otherwise the sign follows the order of the records, -1 when the first
// argument comes earlier.
TEST_F(DbParcelsFixture, BookmarksAreHandlesOfTheirDataSet)
{
    // In the last case b is the buffer of Liu, whose weight is null, so GetData answers False.
    // After d.First the current record is Wang with a weight of 1.5, and the answer through b is
    // still False, which shows that the field reads the buffer it is given and not the current
    // record.
    RunDbCases({
        // The byte form goes back to its record.
        {"d.Next; d.Next; b := d.Bookmark; d.First; d.Bookmark := b; Echo(d['name']); "
         "Echo(VarArrayHighBound(b, 1) + 1)",
         "Zhang|8"},
        // The handle form: compare, go to, free.
        {"d.Next; b := d.GetBookmark; c := d.GetBookmark; d.Last; Echo(d.CompareBookmarks(b, b)); "
         "Echo(d.CompareBookmarks(b, c)); Echo(d.BookmarkValid(b)); d.GotoBookmark(b); Echo(d['name']); "
         "d.FreeBookmark(b); Echo(d.BookmarkValid(b)); d.FreeBookmark(c)",
         "0|0|True|Li|False"},
        {"b := d.GetBookmark; d.Last; c := d.GetBookmark; Echo(d.CompareBookmarks(b, c)); "
         "Echo(d.CompareBookmarks(c, b))",
         "-1|1"},
        // A freed bookmark, one of another data set, and made-up bytes are
        // refused by the data set.
        {"b := d.GetBookmark; d.FreeBookmark(b); d.GotoBookmark(b)", nullptr, 0, "Invalid bookmark"},
        {"b := d.GetBookmark; d.FreeBookmark(b); d.FreeBookmark(b)", nullptr, 0, "Invalid bookmark"},
        {"c := DbOther; c.Open; b := d.GetBookmark; c.GotoBookmark(b)", nullptr, 0, "Invalid bookmark"},
        {"c := DbOther; c.Open; c.Bookmark := d.Bookmark", nullptr, 0, "Invalid bookmark"},
        {"d.Bookmark := VarArrayOf([1, 2, 3])", nullptr, 0, "Invalid bookmark"},
        // A record buffer is a handle too: a field reads through it.
        {"d.Last; b := d.ActiveBuffer; Echo(d.FieldByName('weight').GetData(b)); d.First; "
         "Echo(d.FieldByName('weight').GetData(b))",
         "False|False"},
    });
}

// A filter text takes effect only with Filtered set: assigning it alone still counts 5 records,
// and switching it on leaves Zhang, the one Beijing row above 5. FindFirst and FindNext use the
// text even while Filtered is off, so they step from Li to Liu, the two rows with qty 7, without
// hiding the others.
TEST_F(DbParcelsFixture, FiltersShowOnlyTheMatchingRecords)
{
    // In 'Li*' the star asks for the start of a text and matches Li and Liu; with
    // foNoPartialCompare it is an ordinary character and matches nothing. With qty <> 7 the rows
    // Wang, Zhang and 王小明 remain, so Last stops on the fourth row of the table and the bookmark of
    // the hidden Liu is no longer valid.
    RunDbCases({
        {"d.Filter := '(city = ''Beijing'') AND (qty > 5)'; Echo(d.RecordCount); d.Filtered := True; "
         "Echo(d.RecordCount); Echo(d['name']); d.Next; Echo(d.EOF); d.Filtered := False; Echo(d.RecordCount)",
         "5|1|Zhang|True|5"},
        {"d.Filter := 'city = ''beijing'''; d.Filtered := True; Echo(d.RecordCount); "
         "d.FilterOptions := [foCaseInsensitive]; Echo(d.RecordCount); Echo(d.FilterOptions = [foCaseInsensitive])",
         "0|2|True"},
        // The start of a text, unless partial compare is off.
        {"d.Filter := 'name = ''Li*'''; d.Filtered := True; Echo(d.RecordCount); "
         "d.FilterOptions := [foNoPartialCompare]; Echo(d.RecordCount)",
         "2|0"},
        // Locate and moves stay inside the filter; a bookmark of a hidden
        // record does not lead there.
        {"d.Last; b := d.GetBookmark; d.Filter := 'qty <> 7'; d.Filtered := True; "
         "Echo(d.Locate('name', 'Li', 0)); Echo(d.BookmarkValid(b)); d.Last; Echo(d['name'])",
         "False|False|王小明"},
        {"d.Filter := 'qty = 7'; Echo(d.FindFirst); Echo(d['name']); Echo(d.FindNext); Echo(d['name']); "
         "Echo(d.FindNext); Echo(d.Filtered)",
         "True|Li|True|Liu|False|False"},
        // A text the evaluator cannot read, or a field the rows lack, is an
        // error and the filter stays as it was.
        {"d.Filtered := True; d.Filter := '(qty > '", nullptr, 0, "Filter"},
        {"d.Filtered := True; try d.Filter := 'colour = 1'; except end; Echo(d.Filter); Echo(d.RecordCount)",
         "|5"},
    });
}

// Reading converts: a weight of 1.5 gives 2 through AsInteger, so it is rounded and not cut off. A
// null weight reads as 0 through AsFloat while IsNull and the Variant still tell it from a zero.
// Writing Null to the Value of a string field stores an empty text, so IsNull is False afterwards.
TEST_F(DbParcelsFixture, FieldClassesAndTheirValues)
{
    // The value 262 is 256 + 6, and 6 is ftFloat, so a conversion that kept only the low byte
    // would quietly accept it. A field created with d as owner is left to d, while one created
    // with nil is freed by the script. SetFields([1, 'Qian']) enters edit mode, State 2, and fills
    // fields from the left; qty lies beyond the array and keeps its 3.
    RunDbCases({
        // A string field's Value keeps the whole text, outside any code page.
        {"d.Locate('id', 4, 0); Echo(d.FieldByName('name').Value); d.Edit; "
         "d.FieldByName('name').Value := '张' + Chr(20255) + 'Ω'; d.Post; Echo(d.FieldByName('name').AsString)",
         "王小明|张伟Ω"},
        {"d.Edit; d.FieldByName('city').Value := Null; Echo(d.FieldByName('city').IsNull); "
         "Echo(d.FieldByName('city').AsString = '')",
         "False|True"},
        {"Echo(d.FieldByName('qty').Value + 1); Echo(d.FieldByName('weight').Value * 2); "
         "Echo(d.FieldByName('weight').AsInteger); Echo(d.FieldByName('qty').AsString + '!')",
         "4|3|2|3!"},
        {"d.Last; Echo(d.FieldByName('weight').IsNull); Echo(d.FieldByName('weight').AsFloat); "
         "Echo(VarIsNull(d['weight']))",
         "True|0|True"},
        {"Echo(d.FieldByName('qty').IsValidChar('5x')); Echo(d.FieldByName('qty').IsValidChar('x5')); "
         "Echo(d.FieldByName('name').IsValidChar('x'))",
         "True|False|True"},
        {"Echo(d.FieldByName('qty').FieldKind); Echo(d.FieldByName('qty').Calculated); "
         "d.FieldByName('qty').FieldKind := fkLookup; Echo(d.FieldByName('qty').Lookup); "
         "Echo(d.FieldByName('qty').Calculated)",
         "0|False|True|False"},
        // Ordinal writes are checked against their range.
        {"d.FieldByName('qty').FieldKind := 260", nullptr, -1},
        {"d.FieldByName('qty').SetFieldType(262)", nullptr, -1},
        {"d.FieldByName('qty').ReadOnly := True; d.Edit; d['qty'] := 1", nullptr, 0, "cannot be modified"},
        {"b := TIntegerField.Create(d); Echo(b.Owner = d); Echo(b.DataType); c := TIntegerField.Create(nil); "
         "Echo(c.DataSet = nil); c.Free",
         "True|3|True"},
        {"b := TIntegerField.Create(nil); Echo(b.Value); b.Free", nullptr, 0, "has no dataset"},
        // Base classes with a constructor make objects of their own; the
        // data set and the check constraint have none.
        {"b := TNumericField.Create(d); Echo(b.ClassName); Echo(TField.Create(d).ClassName)", "TNumericField|TField"},
        {"b := TDataSet.Create(nil)", nullptr, -1},
        {"b := TCheckConstraint.Create(nil)", nullptr, -1},
        // A blob stream holds the field's bytes and belongs to the script.
        {"b := d.CreateBlobStream(d.FieldByName('name'), bmRead); Echo(b.Size); b.Free", "4"},
        {"d.CreateBlobStream(d.FieldByName('name'), 3)", nullptr, -1},
        {"d.SetFields([1, 'Qian']); Echo(d.State); d.Post; Echo(d['name'] + VarToStr(d['qty']))", "2|Qian3"},
    });
}

// Definitions are found by name in any case, 'amount' for 'Amount'. Items counts from 0 but
// FieldNo from 1, so Items[0] has FieldNo 1. A definition with a refused type must not stay behind
// in the list, which is why those cases print the count after the error.
TEST_F(DbParcelsFixture, DefinitionsAndConstraints)
{
    // An index serves a search by its leading fields: 'city' finds byCity, declared over city;qty,
    // while 'qty' alone finds no index because it comes second there.
    RunDbCases({
        {"b := TFieldDefs.Create(d); b.Add('Amount', ftFloat, 0, False); Echo(b.Count); Echo(b.IndexOf('amount')); "
         "Echo(b.Items[0].DataType); Echo(b.Find('Amount').Name); b.Free",
         "1|0|6|Amount"},
        // A field type outside the enumeration is an error, not its low bits.
        {"b := TFieldDefs.Create(d); try b.Add('Amount', 262, 0, False); except Echo(b.Count); end; b.Free", "0"},
        {"b := TFieldDefs.Create(d); try TFieldDef.Create(b, 'Amount', 262, 0, False, 1); except Echo(b.Count); end; "
         "b.Free",
         "0"},
        {"b := TFieldDefs.Create(d); c := TFieldDef.Create(b, 'Id', ftInteger, 0, True, 1); "
         "Echo(c.Required); Echo(b.Count); Echo(c.FieldClass = TIntegerField); b.Free",
         "True|1|True"},
        {"Echo(d.FieldDefs.Count); Echo(d.FieldDefs.Items[1].Name); Echo(d.FieldDefs.Items[0].FieldNo)",
         "5|name|1"},
        {"b := TIndexDefs.Create(d); TIndexDef.Create(b, 'pk', 'id', [ixPrimary, ixUnique]); "
         "b.Add('byCity', 'city;qty', [ixCaseInsensitive]); Echo(b[0].Options = [ixPrimary, ixUnique]); Echo(b[0] = b.Items[0]); "
         "Echo(b.FindIndexForFields('city').Name); Echo(b.GetIndexForFields('qty', False) = nil); b.Free",
         "True|True|byCity|True"},
        {"b := TCheckConstraints.Create(nil); c := b.Add; c.CustomConstraint := 'qty > 0'; "
         "Echo(c.GetDisplayName); Echo(b.Items[0] = c); b.Items[0] := d", nullptr, 0, "Invalid class typecast"},
    });
}

// A posted record the filter hides leaves the view at once; Insert puts
// the new record before the current one; the index definitions read the
// table's indexes. The cases build on each other's rows.
TEST_F(DbParcelsFixture, PostsAreFilteredInsertsGoBeforeAndIndexesAreRead)
{
    // The indexes are made on the connection before a case opens the data set. This one is unique
    // over name, so the cases below can't post a name that is already taken, not even in other
    // letter case; NOCASE is what later reads back as ixCaseInsensitive.
    Exec(QStringLiteral("CREATE UNIQUE INDEX byName ON parcels (name COLLATE NOCASE)"));
    // The descending qty is meant to be read too: the definition still lists the fields as
    // city;qty, with an empty set of options.
    Exec(QStringLiteral("CREATE INDEX byCityQty ON parcels (city, qty DESC)"));
    // With qty > 4 four rows show. Posting 1 for Li hides it, the cursor passes to Zhang and 3
    // remain; Zhang with 13 stays and is now record 1. Later Xu, inserted at record 3, compares as
    // earlier than Zhang although its id is higher, so bookmarks follow the place in the view.
    // SQLite keeps no separate index for an INTEGER PRIMARY KEY, yet it is listed as PRIMARY,
    // which makes the count 3.
    RunDbCases({
        {"d.Filter := 'qty > 4'; d.Filtered := True; Echo(d.RecordCount); d.Edit; d['qty'] := 1; d.Post; "
         "Echo(d['name']); Echo(d.RecordCount); d.Edit; d['qty'] := 13; d.Post; Echo(d['name']); Echo(d.RecNo)",
         "4|Zhang|3|Zhang|1"},
        {"d.Filter := 'qty > 4'; d.Filtered := True; d.Last; d.Append; d['name'] := 'Sun'; d['qty'] := 1; d.Post; "
         "Echo(d['name']); Echo(d.RecordCount); d.Filtered := False; Echo(d.RecordCount)",
         "Liu|3|6"},
        {"d.RecNo := 3; d.Insert; d['name'] := 'Xu'; d.Post; Echo(d.RecNo); b := d.GetBookmark; d.Next; "
         "Echo(d['name']); c := d.GetBookmark; Echo(d.CompareBookmarks(b, c)); d.GotoBookmark(b); Echo(d['name']); "
         "b := ''; d.First; while not d.EOF do begin b := b + d['name'] + ','; d.Next; end; Echo(b); "
         "Echo(d.Locate('name', 'Xu', 0)); Echo(d.RecNo)",
         "3|Zhang|-1|Xu|Wang,Li,Xu,Zhang,王小明,Liu,Sun,|True|3"},
        {"b := TIndexDefs.Create(d); b.Update; Echo(b.Count); c := b.Items[b.IndexOf('byName')]; Echo(c.Fields); "
         "Echo(c.Options = [ixUnique, ixCaseInsensitive]); c := b.Items[b.IndexOf('byCityQty')]; Echo(c.Fields); "
         "Echo(c.Options = []); c := b.Items[b.IndexOf('PRIMARY')]; Echo(c.Fields); "
         "Echo(c.Options = [ixPrimary, ixUnique]); Echo(b.FindIndexForFields('city').Name); b.Free",
         "3|name|True|city;qty|True|id|True|byCityQty"},
        // A closed data set has nothing to read: the definitions stay.
        {"d.Close; b := TIndexDefs.Create(d); b.Add('mine', 'qty', []); b.Update; Echo(b.Count); Echo(b.Updated); "
         "b.Free",
         "1|True"},
    });
    // Sun left the filtered view on posting and Xu was placed among older rows, but both are
    // ordinary stored records; the view decides what shows, not what is saved.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM parcels WHERE name IN ('Sun', 'Xu')")), QStringLiteral("2"));
}

// Compares the names registered for TDataSet with one fixed text, so a member that is added,
// removed, renamed or merely registered at another place fails the test and needs the list below
// changed with it.
TEST(DbUnitNames, TheDataSetMembersInTheirOrder)
{
    QStringList names;
    for (const DQBind::TEntry &e : DQBind::DbUnit().Entries()) {
        // The unit registers entries for many classes in one list; those of other classes are
        // passed over, descendants of TDataSet included, since the class must match exactly.
        if (e.Class != TDataSet::StaticClass())
            continue;
        // Only entries that read or call are collected. A property that can also be written would
        // otherwise be able to appear a second time through its setter.
        if (e.Kind == DQBind::TEntryKind::Get || e.Kind == DQBind::TEntryKind::IGet)
            names << e.Name;
        else if (e.Kind == DQBind::TEntryKind::IDGet)
            names << QStringLiteral("[]");
    }
    // Joined into one text so that the order is compared as well as the names.
    EXPECT_EQ(names.join(u' '),
              QStringLiteral(
                  "ActiveBuffer Append AppendRecord BookmarkValid Cancel CheckBrowseMode ClearFields Close "
                  "ControlsDisabled CompareBookmarks CreateBlobStream CursorPosChanged Delete DisableControls Edit "
                  "EnableControls FieldByName FindField FindFirst FindLast FindNext FindPrior First FreeBookmark "
                  "GetBookmark GetCurrentRecord GetFieldList GetFieldNames GotoBookmark Insert InsertRecord IsEmpty "
                  "IsLinkedTo IsSequenced Last Locate Lookup MoveBy Next Open Post Prior Refresh Resync SetFields "
                  "Translate UpdateCursorPos UpdateRecord BOF Bookmark CanModify DataSource DefaultFields Designer EOF "
                  "FieldCount FieldDefs Fields FieldValues [] Found Modified RecordCount RecNo RecordSize State "
                  "Filter Filtered FilterOptions Active AutoCalcFields"));
    // The 22 classes components read from streams find by name.
    for (const char *name : {"TStringField", "TBCDField", "TGraphicField", "TDataSource", "TCheckConstraints"})
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
    // TDataSet can be used by scripts but is not found by name among the streamed classes, in
    // keeping with the case above where TDataSet.Create is refused.
    EXPECT_EQ(GetClass(QStringLiteral("TDataSet")), nullptr);
}

// One handler serves both kinds of change: a nil Field means the record changed, otherwise the
// named field did. GetText adds its brackets only when asked for display text, so DisplayText and
// Text of the same field must differ.
TEST_F(DbParcelsFixture, DataSourcesAndFieldEventsCallScriptFunctions)
{
    TInterpreterProgram program;
    const TBoundRun r = RunBound(
        QStringLiteral("program DbEvents; var d, s: Variant; "
                       "procedure Changed(Sender: TObject; Field: TObject); "
                       "begin if Field = nil then Echo('scroll ' + VarToStr(d['id'])) else Echo('field ' + Field.FieldName); end; "
                       "procedure GetText(Sender: TObject; var Text: string; DisplayText: Boolean); "
                       "begin if DisplayText then Text := '<' + Text + '>'; end; "
                       "begin d := DbParcels; s := TDataSource.Create(nil); s.DataSet := d; s.OnDataChange := Changed; "
                       "d.Open; d.FieldByName('name').OnGetText := GetText; d.Next; d.Edit; d['qty'] := 5; Echo(d.FieldByName('name').DisplayText); "
                       "Echo(d.FieldByName('name').Text); d.Cancel; Echo(s.State); s.Free; d.Next; end."),
        &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // In order: Open reports record 1 and Next record 2; the write to qty reports that field;
    // DisplayText gives <Li> and Text the bare Li; Cancel reports record 2 again; State is 1,
    // browsing. The last d.Next adds no line, because the data source was freed before it and is
    // no longer told of moves.
    EXPECT_EQ(BoundEchoLines().join(u'|'),
              QStringLiteral("scroll 1|scroll 2|field qty|<Li>|Li|scroll 2|1"));
}

// Opening, closing and each move fire the data set's events in order:
// Next from the last record moves past it (both scroll events), Next at
// the end moves nothing (BeforeScroll alone); closing twice closes once.
TEST_F(DbParcelsFixture, OpenCloseAndScrollEventsFireInOrder)
{
    TInterpreterProgram program;
    // L gathers a mark per event and is emptied after each Echo, so the three printed parts cover
    // opening, moving and closing separately. AfterScroll also adds RecNo, which shows where the
    // data set stood when the event fired.
    const TBoundRun r = RunBound(
        QStringLiteral("program DbOpenClose; var d: Variant; L: string; "
                       "procedure BO(DataSet: TDataSet); begin L := L + 'BO '; end; "
                       "procedure AO(DataSet: TDataSet); begin L := L + 'AO '; end; "
                       "procedure BC(DataSet: TDataSet); begin L := L + 'BC '; end; "
                       "procedure AC(DataSet: TDataSet); begin L := L + 'AC '; end; "
                       "procedure BS(DataSet: TDataSet); begin L := L + 'BS '; end; "
                       "procedure AS(DataSet: TDataSet); begin L := L + 'AS' + VarToStr(DataSet.RecNo) + ' '; end; "
                       "begin d := DbParcels; d.BeforeOpen := BO; d.AfterOpen := AO; d.BeforeClose := BC; "
                       "d.AfterClose := AC; d.BeforeScroll := BS; d.AfterScroll := AS; "
                       "d.Open; Echo(L); L := ''; d.Last; d.Next; d.Next; Echo(L); L := ''; d.Close; d.Close; Echo(L); end."),
        &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // Opening fires AfterScroll on record 1 with no BeforeScroll ahead of it. Last gives BS AS5;
    // the first Next passes the end and gives BS AS5 again, since RecNo stays at 5; the second
    // gives only BS. The trailing spaces come from the marks and belong to the expected text.
    EXPECT_EQ(BoundEchoLines().join(u'|'), QStringLiteral("BO AO AS1 |BS AS5 BS AS5 BS |BC AC "));
}

// The handler and the filter text work together: a row shows only if both accept it. Beijing with
// qty > 5 leaves Zhang; once the text is cleared the handler alone lets Wang and Zhang through,
// which makes 2.
TEST_F(DbParcelsFixture, FilterRecordAndPostErrorHandlers)
{
    TInterpreterProgram program;
    const TBoundRun r = RunBound(
        QStringLiteral("program DbHandlers; var d: Variant; "
                       "procedure OnlyBeijing(DataSet: TObject; var Accept: Boolean); "
                       "begin Accept := DataSet['city'] = 'Beijing'; end; "
                       "procedure NotVar(DataSet: TObject; Accept: Boolean); begin Accept := False; end; "
                       "procedure Abort(DataSet: TObject; E: TObject; var Action: Integer); "
                       "begin Echo(E.Message); Action := daAbort; end; "
                       "procedure Wrap(DataSet: TObject; E: TObject; var Action: Integer); begin Action := 257; end; "
                       "begin d := DbParcels; d.OnFilterRecord := OnlyBeijing; d.Filter := 'qty > 5'; "
                       "d.Filtered := True; d.Open; Echo(d.RecordCount); Echo(d['name']); d.Filter := ''; "
                       "Echo(d.RecordCount); d.OnFilterRecord := NotVar; d.Filtered := False; d.Filtered := True; "
                       "Echo(d.RecordCount); d.Filtered := False; "
                       "d.OnPostError := Abort; d.Edit; d.FieldByName('id').AsString := 'x'; "
                       "try d.Post; except Echo(ExceptObject.ClassName); end; d.Cancel; "
                       "d.OnPostError := Wrap; d.Edit; d.FieldByName('id').AsString := 'x'; "
                       "try d.Post; except Echo(ExceptObject.Message); end; end."),
        &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    const QStringList lines = BoundEchoLines();
    // Checked with ASSERT because the lines are read by index below; with fewer of them those
    // reads would run past the end of the list.
    ASSERT_EQ(lines.size(), 7) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.mid(0, 3).join(u'|'), QStringLiteral("1|Zhang|2"));
    // NotVar declares Accept without var, so it sets its own copy to False and the data set never
    // sees it: all 5 rows stay.
    EXPECT_EQ(lines[3], QStringLiteral("5"));
    // SQLite reports this mismatch for a text written to an INTEGER PRIMARY KEY. An ordinary
    // INTEGER column such as qty would store 'x' as text, so the script has to use id to make Post
    // fail.
    EXPECT_TRUE(lines[4].contains(QStringLiteral("datatype mismatch"))) << lines[4].toStdString();
    // The handler chose daAbort, so what reaches the script is EAbort and not the error of the
    // database; that message was seen only inside the handler.
    EXPECT_EQ(lines[5], QStringLiteral("EAbort"));
    // An action outside the enumeration is an error, not its low bits.
    EXPECT_TRUE(lines[6].contains(QStringLiteral("Range check error"))) << lines[6].toStdString();
}

namespace {

// The template of the tool test: a master data band over the query Q
// printing each record's name and quantity, and a script that filters Q
// and moves it before the bands print. DQ_UPDATE_FIXTURES=1 writes it.
void DbWriteFilterTemplate(const QString &Path)
{
    TDQReport r;
    TDQReportPage *page = templateparts::AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Data"), 0, 6);
    // The band finds its rows by this name, which must be the same as the one before the equals
    // sign in the --query argument and the one the script uses.
    band->SetDataSetName(QStringLiteral("Q"));
    templateparts::AddMemo(page, band, QStringLiteral("Name"), QStringLiteral("[Q.\"name\"]"), 1);
    templateparts::AddMemo(page, band, QStringLiteral("Qty"), QStringLiteral("[Q.\"qty\"]"), 40);
    // The filter keeps Li, Zhang and Liu. Locate then finds Zhang, so First is not called and the
    // script ends with the cursor on the second of the three rows; the band is expected to print
    // from Li all the same. The doubled quotes are Pascal's way to write a quote inside a text.
    r.Script()->SetText(QStringLiteral("begin\n"
                                       "  Q.Open;\n"
                                       "  Q.Filter := '(city = ''Shanghai'') OR (qty > 10)';\n"
                                       "  Q.Filtered := True;\n"
                                       "  Q.Last;\n"
                                       "  if not Q.Locate('name', 'Zhang', 0) then Q.First;\n"
                                       "end.\n"));
    r.SaveToFile(Path);
}

} // namespace

TEST(DbUnitTool, ATemplateWhoseScriptFiltersItsDataSetPrintsTheMatchingRows)
{
    // A missing dqtool fails the test instead of skipping it, so it must be built before this test
    // runs.
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // The test reads a stored template, so a change to DbWriteFilterTemplate has no effect here
    // until the test is run once with DQ_UPDATE_FIXTURES=1. The time limit test below uses the
    // same file.
    const QString path = DQFixturePath(QStringLiteral("bindings/db-filter.dqf"));
    // The template is rewritten before the tool runs, so an updating run already checks the new
    // file.
    if (qEnvironmentVariableIntValue("DQ_UPDATE_FIXTURES") == 1)
        DbWriteFilterTemplate(path);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("parcels.db"));
    DbParcelsFixture::DbMakeParcels(db);
    // The query must select city, qty and name, since the script filters and searches by them;
    // weight is not used and is left out.
    const ToolRun run = RunTool({QStringLiteral("build"), QStringLiteral("--db"), db, QStringLiteral("--query"),
                                 QStringLiteral("Q=SELECT id, name, city, qty FROM parcels ORDER BY id"), path,
                                 QStringLiteral("--dump")});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    QStringList texts;
    // Of the whole dump only the lines of printed objects count here; the rest, such as other page
    // data, is not compared.
    for (const QString &line : run.Out.split(u'\n'))
        if (line.startsWith(u"Object="))
            texts << templateparts::NameOf(line) + u'=' + templateparts::TextOf(line);
    // Two texts for each row that passes the filter: Li and Liu through their city, Zhang through
    // 12 > 10. Wang with 3 and the fourth row with 5 fail both conditions.
    EXPECT_EQ(texts, (QStringList{"Name=Li", "Qty=7", "Name=Zhang", "Qty=12", "Name=Liu", "Qty=7"}));
}

// The data set dqtool hands the script for --query Q1 publishes the
// query class's events: the filter-record handler decides the rows the
// band prints, the scroll handler counts the moves the script made.
TEST(DbUnitTool, ATemplatesScriptBindsItsDataSetsEvents)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("parcels.db"));
    DbParcelsFixture::DbMakeParcels(db);
    // Unlike the template of the test before, this one is built on every run and goes away with
    // the temporary folder, so there is no stored file to update.
    const QString path = dir.filePath(QStringLiteral("events.dqf"));
    {
        // The report lives only in this block and is destroyed before dqtool opens the saved file.
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        page->SetName(QStringLiteral("Page1"));
        auto *title = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 0, 6);
        // The text is a placeholder that the script replaces; if the script did not run, the dump
        // would show Moves=none.
        templateparts::AddMemo(page, title, QStringLiteral("Moves"), QStringLiteral("none"), 1);
        auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Data"), 10, 6);
        band->SetDataSetName(QStringLiteral("Q1"));
        templateparts::AddMemo(page, band, QStringLiteral("Name"), QStringLiteral("[Q1.\"name\"]"), 1);
        // Scrolls is set to 0 after opening and filtering, so scroll events from those steps don't
        // count. Three rows have qty above 5, and the loop makes three moves: Li to Zhang, Zhang
        // to Liu, and Liu past the end. First scrolls once more, but by then the text has been
        // written.
        r.Script()->SetText(QStringLiteral("var Scrolls: Integer;\n"
                                           "procedure FR(DataSet: TDataSet; var Accept: Boolean);\n"
                                           "begin\n  Accept := DataSet.FieldByName('qty').AsInteger > 5;\nend;\n"
                                           "procedure Moved(DataSet: TDataSet);\n"
                                           "begin\n  Scrolls := Scrolls + 1;\nend;\n"
                                           "begin\n"
                                           "  Q1.OnFilterRecord := FR;\n"
                                           "  Q1.AfterScroll := Moved;\n"
                                           "  Q1.Open;\n"
                                           "  Q1.Filtered := True;\n"
                                           "  Scrolls := 0;\n"
                                           "  while not Q1.Eof do Q1.Next;\n"
                                           "  Moves.Memo.Text := IntToStr(Scrolls) + ' moves';\n"
                                           "  Q1.First;\n"
                                           "end.\n"));
        r.SaveToFile(path);
    }
    const ToolRun run = RunTool({QStringLiteral("build"), QStringLiteral("--db"), db, QStringLiteral("--query"),
                                 QStringLiteral("Q1=SELECT id, name, city, qty FROM parcels ORDER BY id"), path,
                                 QStringLiteral("--dump")});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    QStringList texts;
    for (const QString &line : run.Out.split(u'\n'))
        if (line.startsWith(u"Object="))
            texts << templateparts::NameOf(line) + u'=' + templateparts::TextOf(line);
    // The title comes first and holds the count from the script; the rows after it show that the
    // handler set in the script also decides what the band prints.
    EXPECT_EQ(texts, (QStringList{"Moves=3 moves", "Name=Li", "Name=Zhang", "Name=Liu"}));
}

// A statement that never ends (a count over rows made without end) stops at
// the tool's time limit in every headless command, the preview's window
// included, with the limit named.
TEST(DbUnitTool, AStatementWithoutEndStopsAtTheTimeLimit)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("parcels.db"));
    DbParcelsFixture::DbMakeParcels(db);
    // The recursion has no end condition and count(*) needs all of its rows, so not even the first
    // result row arrives and the limit has to interrupt a statement that is still running. The
    // columns carry the names that the stored template and its script use, so the query fits that
    // template.
    const QStringList data = {
        QStringLiteral("--db"), db, QStringLiteral("--query"),
        QStringLiteral("Q=WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                       "SELECT count(*) AS id, 'a' AS name, 'b' AS city, 1 AS qty FROM r"),
        DQFixturePath(QStringLiteral("bindings/db-filter.dqf")), QStringLiteral("--time-limit"), QStringLiteral("1")};
    const QString png = dir.filePath(QStringLiteral("p.png"));
    // The shared arguments stand between the command and its own output option: build prints a
    // dump, preview saves a picture.
    for (const QStringList &command : {QStringList{QStringLiteral("build")} + data + QStringList{QStringLiteral("--dump")},
                                       QStringList{QStringLiteral("preview")} + data +
                                           QStringList{QStringLiteral("--grab"), png}}) {
        // Names the command in a failure, since both run through the same checks.
        SCOPED_TRACE(command.first().toStdString());
        const ToolRun run = RunTool(command);
        EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
        // The message is expected on standard output, together with exit code 1; a tool that ended
        // for another reason would fail here.
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Time limit of 1 seconds spent: the database was stopped")))
            << run.Out.toStdString();
    }
    // Checked after both commands: the stopped preview must not leave a picture behind.
    EXPECT_FALSE(QFile::exists(png));
}

// Every name the native classes publish answers through the type
// information, so a script's published path finds it.
TEST(DbUnitPublished, EachClassPublishesItsNames)
{
    // The lists are checked one way only: each name written here must be found, but a further
    // published name that is absent from the list does not fail the test.
    const struct
    {
        TClass Class;
        const char *Names;
    } classes[] = {
        {TField::StaticClass(),
         "Alignment AutoGenerateValue CustomConstraint ConstraintErrorMessage DefaultExpression DisplayLabel "
         "DisplayWidth FieldKind FieldName HasConstraints Index ImportedConstraint LookupDataSet LookupKeyFields "
         "LookupResultField KeyFields LookupCache Origin ProviderFlags ReadOnly Required Visible OnChange OnGetText "
         "OnSetText OnValidate Name Tag"},
        {TStringField::StaticClass(), "EditMask FixedChar Size Transliterate"},
        {TNumericField::StaticClass(), "Alignment DisplayFormat EditFormat"},
        {TIntegerField::StaticClass(), "MaxValue MinValue DisplayFormat"},
        {TFloatField::StaticClass(), "Currency MaxValue MinValue Precision EditFormat"},
        {TBooleanField::StaticClass(), "DisplayValues"},
        {TDateTimeField::StaticClass(), "DisplayFormat EditMask"},
        {TBCDField::StaticClass(), "Currency MaxValue MinValue Precision Size"},
        {TBlobField::StaticClass(), "BlobType GraphicHeader Size"},
        {TMemoField::StaticClass(), "Transliterate GraphicHeader"},
        {TBinaryField::StaticClass(), "Size"},
        {TFieldDef::StaticClass(), "Attributes ChildDefs DataType Precision Size Name"},
        {TIndexDef::StaticClass(), "CaseInsFields DescFields Expression Fields Options Source GroupingLevel Name"},
        {TCheckConstraint::StaticClass(), "CustomConstraint ErrorMessage FromDictionary ImportedConstraint"},
        {TDataSource::StaticClass(), "AutoEdit DataSet Enabled OnStateChange OnDataChange OnUpdateData"},
    };
    // The names are split at single spaces, so a doubled space in a list would produce an empty
    // name and look that up as well.
    for (const auto &c : classes)
        for (const QString &name : QString::fromUtf8(c.Names).split(u' '))
            EXPECT_NE(GetPropInfo(c.Class, name), nullptr) << c.Class->ClassName().toStdString() << "." << name.toStdString();
    // The collections publish nothing of their own.
    for (TClass c : {TFieldDefs::StaticClass(), TIndexDefs::StaticClass(), TCheckConstraints::StaticClass()})
        EXPECT_TRUE(c->OwnProps().empty()) << c->ClassName().toStdString();
}

// Null is treated differently by each path: AsString and Text raise the conversion error and leave
// Wang in place, Value stores an empty text, and a published text such as DisplayLabel becomes
// empty.
TEST_F(DbParcelsFixture, PublishedPropertiesThroughScripts)
{
    // ProviderFlags starts as 3, bits 0 and 1, which equals [ixPrimary, ixUnique]; writing 4 sets
    // bit 2 alone, the value of ixDescending. Setting Index from 3 to 0 puts qty first in
    // d.Fields, and 9 is refused because the five fields allow only 0 to 4.
    RunDbCases({
        // Names that only the published path reaches, with their defaults.
        // Sets compare by their bits: the index option constants stand for
        // bits 0, 1 and 2 (pfInUpdate, pfInWhere, pfInKey; faRequired).
        {"b := d.FieldByName('qty'); Echo(b.AutoGenerateValue); Echo(b.ProviderFlags = [ixPrimary, ixUnique]); "
         "b.AutoGenerateValue := 2; b.ProviderFlags := 4; Echo(b.AutoGenerateValue); Echo(b.ProviderFlags = [ixDescending])",
         "0|True|2|True"},
        {"b := TStringField.Create(d); Echo(b.FixedChar); b.FixedChar := True; Echo(b.FixedChar); "
         "c := TGraphicField.Create(d); Echo(c.GraphicHeader); c.GraphicHeader := False; Echo(c.GraphicHeader); "
         "Echo(c.BlobType)",
         "False|True|True|False|17"},
        // A null is no text for AsString and Text (the conversion error);
        // a string field's Value stores the empty text for it.
        {"b := d.FieldByName('name'); d.Edit; try b.AsString := Null; except on E: Exception do Echo(E.Message); end; "
         "try b.Text := Null; except on E: Exception do Echo(E.Message); end; Echo(b.AsString); b.Value := Null; "
         "Echo(b.AsString = ''); d.Cancel",
         "Could not convert variant of type (Null) into type (UnicodeString)|"
         "Could not convert variant of type (Null) into type (UnicodeString)|Wang|True"},
        // A null written to a published text gives the empty text.
        {"b := d.FieldByName('qty'); b.DisplayLabel := 'Q'; b.DisplayLabel := Null; Echo(b.DisplayLabel = ''); "
         "c := TCheckConstraints.Create(nil).Add; c.ErrorMessage := Null; Echo(c.ErrorMessage = '')",
         "True|True"},
        // The float field's flag is published in lower case and found in any.
        {"b := TFloatField.Create(d); b.Currency := True; Echo(b.CURRENCY); b.MaxValue := 2.5; Echo(b.MaxValue); "
         "c := TBCDField.Create(d); c.MaxValue := 1.25; Echo(c.MaxValue); Echo(c.Precision)",
         "True|2.5|1.25|15"},
        // Index moves the field in the data set's list.
        {"b := d.FieldByName('qty'); Echo(b.Index); b.Index := 0; Echo(d.Fields[0].FieldName); Echo(b.Index)",
         "3|qty|0"},
        {"d.FieldByName('qty').Index := 9", nullptr, 0, "out of bounds"},
        {"d.FieldByName('qty').HasConstraints := True", nullptr, -1},
        // Object properties take only objects of their class.
        {"d.FieldByName('qty').LookupDataSet := TDataSource.Create(d)", nullptr, 0, "Invalid class typecast"},
        {"b := TDataSource.Create(d); b.DataSet := d; Echo(b.State); b.DataSet := b", nullptr, 0,
         "Invalid class typecast"},
    });
}

// Required is read from Attributes, so writing 0 there turns it off, and FieldClass follows
// DataType, so ftMemo gives TMemoField. A renamed definition is found under its new name at its
// old place.
TEST_F(DbParcelsFixture, PublishedDefinitionProperties)
{
    // Options := 3 is 1 + 2, the set [ixPrimary, ixUnique]. Assigning a list to itself must keep
    // its one definition, which a copy that cleared the target first would lose. Assign to another
    // list takes the child definitions along, so Street is found in the copy.
    RunDbCases({
        // Registered read-only, written through the published path
        // (faRequired is bit 2, ixDescending's value).
        {"b := TFieldDefs.Create(d); c := TFieldDef.Create(b, 'Addr', ftString, 20, True, 1); "
         "Echo(c.Attributes = [ixDescending]); c.Name := 'Address'; c.Size := 40; c.DataType := ftMemo; Echo(b.IndexOf('Address')); "
         "Echo(c.Size); Echo(c.FieldClass = TMemoField); c.Attributes := 0; Echo(c.Required); b.Free",
         "True|0|40|True|False"},
        // Child definitions, copied with their parent.
        {"b := TFieldDefs.Create(d); c := TFieldDef.Create(b, 'Addr', ftString, 0, False, 1); "
         "c.ChildDefs.Add('Street', ftString, 30, False); Echo(c.ChildDefs.Count); "
         "c := TFieldDefs.Create(d); c.Assign(b); Echo(c.Items[0].ChildDefs.Items[0].Name); "
         "b.Assign(b); Echo(b.Count); b.Free; c.Free",
         "1|Street|1"},
        {"b := TIndexDefs.Create(d); c := TIndexDef.Create(b, 'pk', 'id', [ixPrimary]); c.Options := 3; "
         "Echo(c.Options = [ixPrimary, ixUnique]); c.Fields := 'id;qty'; c.Expression := 'qty*2'; "
         "c.DescFields := 'qty'; c.GroupingLevel := 1; c.Name := 'pk2'; Echo(c.Fields + ' ' + c.Expression + ' ' + "
         "c.DescFields); Echo(c.GroupingLevel); Echo(b.IndexOf('pk2')); b.Assign(b); Echo(b.Count); b.Free",
         "True|id;qty qty*2 qty|1|0|1"},
    });
}
