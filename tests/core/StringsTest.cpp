/*
 * Tests TStringList and the TStrings base it builds on: text forms, names and values, sorting,
 * change events, owned objects, files and storage. Most tests fill a list through the helpers
 * below and compare its lines as a QStringList. Small helper classes count events, record calls to
 * virtual methods, or add lines in the middle of another operation. The last tests use a reference
 * instead of fixed results: bulk fills must match adding line by line, and capacities must match
 * those of a std::vector taken through the same steps.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "tests/support/TestFiles.h"

namespace {

// Reads line by line through the index, so the checks do not depend on the text and comma forms
// that are themselves under test.
QStringList Lines(const TStrings &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

// Adds one line at a time outside any update, so a list with handlers fires for each added line,
// and a sorted list puts each one in its place.
void Fill(TStrings &list, const QStringList &lines)
{
    list.Clear();
    for (const QString &s : lines)
        list.Add(s);
}

// An empty list and a list of one empty line both show as "[]", so compare the lines themselves
// where that matters.
QString Show(const QStringList &lines)
{
    return QLatin1Char('[') + lines.join(QLatin1String("|")) + QLatin1Char(']');
}

// Counts change events.
class TCounter : public TObject
{
public:
    // Tells the events after a change from the events before it, so that a test can check that
    // they come in pairs.
    int Changes = 0;
    int Changings = 0;
    void Changed(TObject *) { ++Changes; }
    void Changing(TObject *) { ++Changings; }
};

} // namespace

TEST(StringList, TextSplitsAtEveryBreakKind)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // CR LF counts as one break, but LF CR as two, which gives an empty line between them;
    // "a\r\r\nb" splits as CR and then CR LF. A break at the very end closes its line and does not
    // start another.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {QString::fromUtf8("中文\n运单"), {QString::fromUtf8("中文"), QString::fromUtf8("运单")}},
        // A NUL character is text like any other, not an end.
        {QString::fromLatin1("a\0b", 3), {QString::fromLatin1("a\0b", 3)}},
    };
    TStringList list;
    for (const Case &c : cases) {
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << Show(c.lines).toStdString();
        // Reading puts CR LF after every line.
        QString expected;
        for (const QString &l : c.lines)
            expected += l + QLatin1String("\r\n");
        // The last line gets a break too, so the text form does not keep the input exactly: "a"
        // comes back as "a\r\n".
        EXPECT_EQ(list.Text(), expected);
    }
}

TEST(StringList, CommaTextWritesQuotesOnlyWhereNeeded)
{
    struct Case
    {
        QStringList lines;
        QString text;
    };
    // A single empty line has to be written as a pair of quotes, because an empty text already
    // stands for an empty list. With two or more lines the commas show the empty ones, as in "a,".
    // A quote inside a quoted line is doubled.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a", ""}, "a,"},
        {{"", ""}, ","},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"x\ty"}, "\"x\ty\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{QString::fromUtf8("收件人"), "1"}, QString::fromUtf8("收件人,1")},
    };
    TStringList list;
    for (const Case &c : cases) {
        Fill(list, c.lines);
        EXPECT_EQ(list.CommaText(), c.text) << Show(c.lines).toStdString();
    }
}

TEST(StringList, CommaTextParsingSplitsAtCommasAndBlanks)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // Blanks separate just as commas do. A comma at the end announces one more, empty line, but
    // "a, " gives only "a". A closing quote ends its line, so the c straight after "a b" starts a
    // new one, while a quote in the middle of a plain line is an ordinary character.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"a, ", {"a"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"\"a b\"c", {"a b", "c"}},
        {"a\"b", {"a\"b"}},
        // An unclosed quote keeps the rest of the text.
        {"x,\"unclosed", {"x", "unclosed"}},
        // NUL separates like a blank and cannot stall the parser.
        {QString::fromLatin1("a\0b", 3), {"a", "b"}},
        {QString::fromLatin1("\0", 1), {}},
    };
    TStringList list;
    for (const Case &c : cases) {
        list.SetCommaText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << c.text.toStdString() << " -> " << Show(Lines(list)).toStdString();
    }

    // Anything written reads back the same.
    const QStringList tricky{"", "plain", "two words", "comma,inside", "\"quoted\"", " lead", "trail ", "a\r\nb"};
    // These lines need the quoting: empty, with blanks at either end, with the delimiter, the
    // quote or a line break inside. Reading what was written must give the same eight lines.
    Fill(list, tricky);
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(Lines(back), tricky);
}

TEST(StringList, DelimitedTextUsesItsDelimiterAndQuote)
{
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    // Only the delimiter and quote that are set count: "a;b" is quoted, "c,d" is not, and the
    // apostrophe of "it's" is doubled.
    Fill(list, {"a;b", "c,d", "it's"});
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("'a;b';c,d;'it''s'"));
    // A blank still separates although the delimiter is a semicolon, so "a b,c" becomes two lines.
    // The comma is plain text here.
    list.SetDelimitedText(QStringLiteral("x; 'y z' ;a b,c"));
    EXPECT_EQ(Lines(list), QStringList({"x", "y z", "a", "b,c"}));
    // CommaText uses its own delimiter and quote and leaves these alone.
    EXPECT_EQ(list.CommaText(), QStringLiteral("x,\"y z\",a,\"b,c\""));
    EXPECT_EQ(list.Delimiter(), QChar(u';'));
    EXPECT_EQ(list.QuoteChar(), QChar(u'\''));
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    // The first separator divides a line, so "a=b=c" has the name a and the value "b=c". A line
    // without one has no name.
    Fill(list, {"Name=张三", "city=上海", "noseparator", "empty=", "a=b=c"});
    EXPECT_EQ(list.Names(0), QStringLiteral("Name"));
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.Values(QStringLiteral("NAME")), QString::fromUtf8("张三"));
    EXPECT_EQ(list.Values(QStringLiteral("a")), QStringLiteral("b=c"));
    EXPECT_EQ(list.Values(QStringLiteral("missing")), QString());
    // "empty=" has a name and is found, although its value is as empty as that of a name that is
    // missing. IndexOfName is the way to tell them apart.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("EMPTY")), 3);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("noseparator")), -1);
    EXPECT_EQ(list.ValueFromIndex(2), QString());
    EXPECT_EQ(list.ValueFromIndex(4), QStringLiteral("b=c"));
    // An index outside the list gives an empty value here, while Names raises an error for one.
    EXPECT_EQ(list.ValueFromIndex(-1), QString());

    // The name is found without regard to case, but the line is rewritten with the name as it was
    // passed, so "city" becomes "CITY".
    list.SetValues(QStringLiteral("CITY"), QStringLiteral("北京"));
    EXPECT_EQ(list.Strings(1), QString::fromUtf8("CITY=北京"));
    // An unknown name appends a line: five lines so far, so the new one has index 5.
    list.SetValues(QStringLiteral("zip"), QStringLiteral("100000"));
    EXPECT_EQ(list.Strings(5), QStringLiteral("zip=100000"));
    list.SetValues(QStringLiteral("name"), QString()); // empty value deletes the line
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Name")), -1);
    EXPECT_EQ(list.Count(), 5);
    // Deleting a name that is not there changes nothing and, above all, adds no line with an empty
    // value.
    list.SetValues(QStringLiteral("nothere"), QString());
    EXPECT_EQ(list.Count(), 5);
    // Index 0 is the city line now, because the line before it was deleted above. Only the part
    // after the separator changes.
    list.SetValueFromIndex(0, QStringLiteral("广州"));
    EXPECT_EQ(list.Strings(0), QString::fromUtf8("CITY=广州"));

    list.SetNameValueSeparator(u':');
    list.SetText(QStringLiteral("k:v\r\n"));
    EXPECT_EQ(list.Values(QStringLiteral("K")), QStringLiteral("v"));
}

TEST(StringList, ValuesOnASortedListKeepItSorted)
{
    TStringList list;
    // Putting a line at a given index is refused on a sorted list, so SetValues needs another way
    // here: new pairs go where the order wants them, not at the end.
    list.SetSorted(true);
    list.SetValues(QStringLiteral("c"), QStringLiteral("3"));
    list.SetValues(QStringLiteral("a"), QStringLiteral("1"));
    list.SetValues(QStringLiteral("b"), QStringLiteral("2"));
    // A name that is already there is replaced: three lines remain, with a=9 in the place of a=1.
    list.SetValues(QStringLiteral("a"), QStringLiteral("9"));
    EXPECT_EQ(Lines(list), QStringList({"a=9", "b=2", "c=3"}));
}

TEST(StringList, SortedListsAndDuplicates)
{
    struct Case
    {
        // The expected lines are compared in order only where case is ignored; for the
        // case-sensitive row only the contents are checked.
        TDuplicates dup;
        bool caseSensitive;
        QStringList expected;
        bool raises;
    };
    // Each list holds a, b and c when "B" is added. Without case it equals b, so it is dropped,
    // put before b, or refused; with case it is a fourth line.
    const Case cases[] = {
        {dupIgnore, false, {"a", "b", "c"}, false},
        {dupAccept, false, {"a", "B", "b", "c"}, false}, // before the first equal line
        {dupError, false, {"a", "b", "c"}, true},
        {dupIgnore, true, {"a", "b", "B", "c"}, false},
    };
    for (const Case &c : cases) {
        TStringList list;
        // Case and duplicate rules are set before the first Add, because each Add on a sorted list
        // uses them to find its place and to judge equal lines.
        list.SetCaseSensitive(c.caseSensitive);
        list.SetDuplicates(c.dup);
        list.SetSorted(true);
        for (const char *s : {"c", "a", "b"})
            list.Add(QString::fromLatin1(s));
        if (c.raises) {
            try {
                list.Add(QStringLiteral("B"));
                ADD_FAILURE();
            } catch (const EStringListError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("String list does not allow duplicates"));
            }
        } else {
            // A dropped duplicate still returns an index, that of the line already there, so the
            // caller can go on using it.
            const int at = list.Add(QStringLiteral("B"));
            if (c.dup == dupIgnore && !c.caseSensitive) {
                EXPECT_EQ(at, 1); // the existing line
            }
        }
        QStringList got = Lines(list);
        // Case-sensitive order of b and B depends on the comparison; only
        // the contents matter there.
        if (c.caseSensitive) {
            EXPECT_EQ(got.size(), 4);
            EXPECT_TRUE(got.contains("B") && got.contains("b"));
        } else {
            EXPECT_EQ(got, c.expected) << Show(got).toStdString();
        }
    }

    TStringList list;
    Fill(list, {"pear", "Apple", "fig", "apple"});
    int index = -1;
    EXPECT_TRUE(list.Find(QStringLiteral("FIG"), index)); // unsorted: searched line by line
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find(QStringLiteral("kiwi"), index));
    // A search that fails in an unsorted list gives the count, the place where the line would be
    // appended.
    EXPECT_EQ(index, 4);

    list.SetDuplicates(dupAccept);
    list.SetSorted(true); // sorts what is there, stably
    // "Apple" stood before "apple" and equal lines keep their order, so it stays first.
    EXPECT_EQ(Lines(list), QStringList({"Apple", "apple", "fig", "pear"}));
    EXPECT_TRUE(list.Find(QStringLiteral("APPLE"), index));
    EXPECT_EQ(index, 0); // the first of equal lines
    EXPECT_FALSE(list.Find(QStringLiteral("grape"), index));
    // In a sorted list a failed search gives the place for inserting: "grape" belongs between fig
    // at 2 and pear at 3.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("PEAR")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("kiwi")), -1);

    // Changing places on a sorted list is refused before anything changes.
    EXPECT_THROW(list.Insert(0, QStringLiteral("z")), EStringListError);
    EXPECT_THROW(list.SetStrings(0, QStringLiteral("z")), EStringListError);
    EXPECT_THROW(list.Move(0, 3), EStringListError);
    EXPECT_EQ(Lines(list), QStringList({"Apple", "apple", "fig", "pear"}));
}

TEST(StringList, CaseSensitivityOfSearches)
{
    TStringList list;
    Fill(list, {"Alpha", "beta"});
    EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("alpha")), 0);
    // Applies to the lines already there from now on, so the same search that found index 0 now
    // finds nothing.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Alpha")), 0);
}

TEST(StringList, UpdatesFireChangeOnceAtTheOutermostEnd)
{
    TStringList list;
    TCounter counter;
    list.OnChange = MakeMethod<&TCounter::Changed>(&counter);
    list.OnChanging = MakeMethod<&TCounter::Changing>(&counter);

    list.Add(QStringLiteral("a"));
    EXPECT_EQ(counter.Changes, 1);
    EXPECT_EQ(counter.Changings, 1);

    // Updates nest. The three changes inside must wait for the second EndUpdate, since the first
    // one closes only the inner level.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(QStringLiteral("b"));
    list.Delete(0);
    list.SetStrings(0, QStringLiteral("c"));
    list.EndUpdate();
    EXPECT_EQ(counter.Changes, 1);
    list.EndUpdate();
    EXPECT_EQ(counter.Changes, 2);
    // The event before the change is also fired once for the whole update, not once for each
    // change in it.
    EXPECT_EQ(counter.Changings, 2);

    // Whole-list setters are one change each.
    list.SetText(QStringLiteral("x\ny\nz"));
    EXPECT_EQ(counter.Changes, 3);
    list.SetCommaText(QStringLiteral("p,q"));
    EXPECT_EQ(counter.Changes, 4);

    // A stray EndUpdate does not silence later changes.
    list.EndUpdate();
    // If the extra EndUpdate took the nesting count below zero, this Add might stay silent. The
    // count of 5 also shows that the extra call itself fired nothing.
    list.Add(QStringLiteral("r"));
    EXPECT_EQ(counter.Changes, 5);

    // Clearing an empty list is no change.
    TStringList empty;
    // Uses the same counter, so any event from clearing the empty list would raise the 5 reached
    // above.
    empty.OnChange = MakeMethod<&TCounter::Changed>(&counter);
    empty.Clear();
    EXPECT_EQ(counter.Changes, 5);
}

namespace {

// A subclass that sees every line put.
class TPutWatchingList : public TStringList
{
public:
    QStringList Puts;

protected:
    // Records the line and then passes it on, so the list still changes as it would without the
    // override.
    void Put(int Index, const QString &S) override
    {
        Puts << S;
        TStringList::Put(Index, S);
    }
};

} // namespace

TEST(StringList, AMovedLineIsPutLikeAnyOther)
{
    TStringList list;
    TCounter counter;
    list.OnChange = MakeMethod<&TCounter::Changed>(&counter);
    list.OnChanging = MakeMethod<&TCounter::Changing>(&counter);
    Fill(list, {QStringLiteral("a"), QStringLiteral("b")});
    QString text = QStringLiteral("moved");
    // Passed as an rvalue, so the list may take the string's storage. The empty text below shows
    // that it did and made no copy.
    list.SetStringMoved(1, std::move(text));
    EXPECT_EQ(Show(Lines(list)), QStringLiteral("[a|moved]"));
    EXPECT_TRUE(text.isEmpty());
    // Two from the lines added by Fill, whose Clear on an empty list fires nothing, and one from
    // the moved line.
    EXPECT_EQ(counter.Changes, 3);
    EXPECT_EQ(counter.Changings, 3);
    // The same refusals as putting a line.
    EXPECT_THROW(list.SetStringMoved(2, QStringLiteral("x")), EStringListError);
    list.SetSorted(true);
    EXPECT_THROW(list.SetStringMoved(0, QStringLiteral("x")), EStringListError);
    // A subclass's Put still sees the line.
    TPutWatchingList watching;
    watching.Add(QStringLiteral("a"));
    // A shortcut that moved the text straight into the storage would bypass the override, and the
    // record of puts would stay empty.
    watching.SetStringMoved(0, QStringLiteral("b"));
    EXPECT_EQ(watching.Puts, QStringList{QStringLiteral("b")});
    EXPECT_EQ(Show(Lines(watching)), QStringLiteral("[b]"));
}

TEST(StringList, IndexErrorsNameTheIndex)
{
    TStringList list;
    Fill(list, {"a", "b"});
    struct Case
    {
        const char *what;
        std::function<void()> call;
        int index;
    };
    // The list has two lines. Insert may use 2, the place behind the last, so 3 is its first bad
    // index, while Move and Exchange need an existing line at both ends. The message has to name
    // whichever of the two indexes is wrong.
    const Case cases[] = {
        {"Strings(-1)", [&] { list.Strings(-1); }, -1},
        {"Strings(2)", [&] { list.Strings(2); }, 2},
        {"SetStrings", [&] { list.SetStrings(2, QString()); }, 2},
        {"Objects", [&] { list.Objects(5); }, 5},
        {"SetObjects", [&] { list.SetObjects(-3, nullptr); }, -3},
        {"Delete", [&] { list.Delete(2); }, 2},
        {"Insert", [&] { list.Insert(3, QString()); }, 3},
        {"Exchange", [&] { list.Exchange(0, 2); }, 2},
        {"Move to", [&] { list.Move(0, 2); }, 2},
        {"Move from", [&] { list.Move(-1, 0); }, -1},
        {"Names", [&] { list.Names(2); }, 2},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const EStringListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(c.index)) << c.what;
        }
    }
    // Checked after all the refused calls: an error must come before any change, so not even a
    // call with one good index leaves a trace.
    EXPECT_EQ(Lines(list), QStringList({"a", "b"}));
    list.Insert(2, QStringLiteral("c")); // at the end is fine
    // Three lines are in the list by now, and a capacity below the count is an error; it does not
    // cut lines off.
    EXPECT_THROW(list.SetCapacity(1), EStringListError);
}

TEST(StringList, ReorderingCopyingAndComparing)
{
    TStringList list;
    Fill(list, {"one", "two", "three", "four"});
    TObject marker;
    // The marker belongs to the line "one" and has to travel with it: from 0 to 3 by the exchange,
    // then to 1 by the move.
    list.SetObjects(0, &marker);
    list.Exchange(0, 3);
    EXPECT_EQ(Lines(list), QStringList({"four", "two", "three", "one"}));
    EXPECT_EQ(list.Objects(3), &marker);
    // Takes the line out and puts it in again at 1, so "two" and "three" each go down by one
    // place.
    list.Move(3, 1);
    EXPECT_EQ(Lines(list), QStringList({"four", "one", "two", "three"}));
    EXPECT_EQ(list.IndexOfObject(&marker), 1);

    // Orders by length. "one" and "two" are equal here and keep the order they had.
    list.CustomSort([](TStringList *l, int a, int b) {
        return int(l->Strings(a).size()) - int(l->Strings(b).size());
    });
    EXPECT_EQ(Lines(list), QStringList({"one", "two", "four", "three"}));
    EXPECT_EQ(list.Objects(0), &marker);
    // A comparison that contradicts itself gives some order, never a fault.
    list.CustomSort([](TStringList *, int, int) { return -1; });
    // With such a comparison no order can be expected, so the check is only that no line is lost
    // or doubled.
    EXPECT_EQ(list.Count(), 4);
    list.Sort();
    EXPECT_EQ(Lines(list), QStringList({"four", "one", "three", "two"}));

    TStringList copy;
    copy.Add(QStringLiteral("old"));
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(&list));
    EXPECT_EQ(copy.Objects(1), &marker);
    // The source grows while it is read. The loop has to stop at the four lines there were at the
    // start, or it would never reach the end.
    copy.AddStrings(&copy); // from itself
    EXPECT_EQ(copy.Count(), 8);
    EXPECT_FALSE(copy.Equals(&list));
    // Differs from the list only in the case of its first line. Equals is strict about that,
    // although searches in the same list are not.
    copy.SetText(QStringLiteral("FOUR\none\nthree\ntwo"));
    EXPECT_FALSE(copy.Equals(&list)); // exact comparison

    TComponent notStrings;
    // A source of an unsuitable class must be refused before the old lines are cleared; the count
    // of 4 below shows that they are still there.
    EXPECT_THROW(copy.Assign(&notStrings), EConvertError);
    EXPECT_EQ(copy.Count(), 4);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirLines)
{
    // These references turn null when their object is freed, so the test can ask about an object
    // without touching dead memory.
    TObjectRef<TObject> deleted, moved, cleared, atEnd;
    TPersistent notOwned;
    {
        // The argument makes the list the owner of its objects: it frees them with their lines and
        // when it goes itself.
        TStringList list(true);
        auto add = [&](const char *s, TObjectRef<TObject> &ref) {
            auto *obj = new TPersistent;
            ref = obj;
            list.AddObject(QString::fromLatin1(s), obj);
        };
        add("a", deleted);
        add("b", moved);
        list.Delete(0);
        EXPECT_EQ(deleted.Get(), nullptr);
        // A line without an object is allowed in an owning list too. It also gives the line b a
        // neighbour to change places with.
        list.AddObject(QStringLiteral("c"), nullptr);
        list.Move(0, 1); // moving is not deleting
        EXPECT_EQ(list.Objects(1), moved.Get());
        EXPECT_NE(moved.Get(), nullptr);
        add("d", cleared);
        list.Clear();
        EXPECT_EQ(moved.Get(), nullptr);
        EXPECT_EQ(cleared.Get(), nullptr);
        add("e=0", atEnd);
        // Replacing an owned line's value in a sorted list keeps its object.
        list.SetSorted(true);
        // The line has to leave its place and be inserted again with the new value. Its object
        // must not be freed on the way.
        list.SetValues(QStringLiteral("e"), QStringLiteral("1"));
        EXPECT_EQ(list.Objects(list.IndexOfName(QStringLiteral("e"))), atEnd.Get());
        EXPECT_NE(atEnd.Get(), nullptr);
    }
    EXPECT_EQ(atEnd.Get(), nullptr); // freed with the list

    // A list that does not own its objects leaves them alone.
    TObjectRef<TObject> ref(&notOwned);
    {
        TStringList list;
        list.AddObject(QStringLiteral("p"), &notOwned);
        list.Delete(0);
        // The list goes out of scope with this line still in it. The object lives on the stack, so
        // a list that freed it here would break the program.
        list.AddObject(QStringLiteral("p"), &notOwned);
    }
    EXPECT_EQ(ref.Get(), &notOwned);
}

TEST(StringList, FilesAndStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    TStringList list;

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QStringList lines;
    };
    // D6 D0 is not valid UTF-8, so the third file has to be recognised as GBK. The byte-order mark
    // is a literal of its own because the "a" after it would otherwise be read as one more hex
    // digit.
    const Case cases[] = {
        {"utf8", QByteArray("\xE4\xB8\xAD\xE6\x96\x87\r\nx"), {QString::fromUtf8("中文"), "x"}},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF" "a\nb\n"), {"a", "b"}},
        {"gbk", QByteArray("\xD6\xD0\xCE\xC4\r\n"), {QString::fromUtf8("中文")}},
        {"empty", QByteArray(), {}},
    };
    for (const Case &c : cases) {
        DQWriteFile(path, c.bytes);
        // The same list is loaded each time, so every load has to replace the lines of the case
        // before; the empty file must leave none.
        list.LoadFromFile(path);
        EXPECT_EQ(Lines(list), c.lines) << c.what;
    }

    Fill(list, {QString::fromUtf8("运单"), "b"});
    list.SaveToFile(path);
    // Saved as UTF-8 without a byte-order mark and with CR LF after each line, also for a list
    // that was last loaded from other bytes.
    EXPECT_EQ(DQReadFile(path), QByteArray("\xE8\xBF\x90\xE5\x8D\x95\r\nb\r\n"));

    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EStreamError);
    EXPECT_EQ(list.Count(), 2); // a failed load keeps the lines

    // Streams: read from the position to the end, write at the position.
    TMemoryStream stream;
    stream.WriteBuffer("skip", 4);
    list.SaveToStream(&stream);
    // Loading starts wherever the stream stands. From position 0 the four bytes "skip" would run
    // into the first line.
    stream.SetPosition(4);
    TStringList back;
    back.LoadFromStream(&stream);
    EXPECT_EQ(Lines(back), Lines(list));
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(StringList, PublishedProperties)
{
    TStringList list;
    // Property names are found without regard to case, and setting this one runs the comma parser.
    SetPropValue(&list, QStringLiteral("commatext"), Variant(QStringLiteral("a,\"b c\"")));
    EXPECT_EQ(Lines(list), QStringList({"a", "b c"}));
    EXPECT_EQ(GetPropValue(&list, QStringLiteral("Text")).AsString(), QStringLiteral("a\r\nb c\r\n"));
    EXPECT_EQ(GetOrdProp(&list, QStringLiteral("Count")), 2);
    // Count can be read as a property but not set, and the attempt raises an error instead of
    // being ignored.
    EXPECT_THROW(SetOrdProp(&list, QStringLiteral("Count"), 0), EPropertyError);
    SetPropValue(&list, QStringLiteral("Sorted"), Variant(true));
    EXPECT_TRUE(list.Sorted());
    SetEnumProp(&list, QStringLiteral("Duplicates"), QStringLiteral("dupError"));
    EXPECT_EQ(list.Duplicates(), dupError);
    EXPECT_EQ(GetPropInfo(&list, QStringLiteral("Text"))->DeclaringClass, TStrings::StaticClass());
}

namespace {

// An object that adds a line to a list when it is freed.
class TStrListAddingOnFree : public TObject
{
public:
    explicit TStrListAddingOnFree(TStringList *AList) : FList(AList) {}
    // Runs while the list is freeing its objects, so the list is changed in the middle of its own
    // Clear. The list has to outlive the object.
    ~TStrListAddingOnFree() override { FList->Add(QStringLiteral("from destructor")); }

private:
    TStringList *FList;
};

// Adds a line from a change event the first time it is heard.
class TStrListAddingHandler : public TObject
{
public:
    TStringList *List = nullptr;
    QString Line;
    void Add(TObject *)
    {
        // Line is emptied before Add is called. Add fires the same event again, and with the text
        // still set the handler would call itself without end.
        if (!Line.isEmpty())
            List->Add(std::exchange(Line, QString()));
    }
};

// A subclass that sees every line inserted.
class TStrListInsertWatching : public TStringList
{
public:
    QStringList Inserted;

protected:
    // Notes the line and hands it on, so the record shows whether a bulk method still goes through
    // this virtual call.
    void InsertItem(int Index, const QString &S, TObject *AObject) override
    {
        Inserted << S;
        TStringList::InsertItem(Index, S, AObject);
    }
};

} // namespace

TEST(StringList, ClearKeepsTheStorageOfASmallList)
{
    TStringList list;
    TCounter counter;
    list.OnChange = MakeMethod<&TCounter::Changed>(&counter);
    list.OnChanging = MakeMethod<&TCounter::Changing>(&counter);
    list.SetCapacity(16);
    Fill(list, {"a", "b", "c"});
    // Filling the list has fired events already, so the counters start again and the checks below
    // see Clear alone.
    counter.Changes = counter.Changings = 0;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear drops the lines but keeps the space for 16, so refilling a small list needs no new
    // storage.
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(counter.Changings, 1);
    EXPECT_EQ(counter.Changes, 1);
    list.Add(QStringLiteral("d"));
    EXPECT_EQ(Show(Lines(list)), QStringLiteral("[d]"));

    // A list of thousands of lines gives its storage back.
    TStringList big;
    for (int i = 0; i < 5000; ++i)
        big.Add(QString::number(i));
    big.Clear();
    EXPECT_EQ(big.Count(), 0);
    // Only an upper bound, since the test does not depend on how much storage is left, just that
    // it is less than the 5000 lines needed.
    EXPECT_LT(big.Capacity(), 5000);

    // Sorting and duplicates work on the kept storage as before.
    TStringList sorted;
    sorted.SetSorted(true);
    Fill(sorted, {"b", "a", "c"});
    sorted.Clear();
    // The second x is dropped as a duplicate of the first, and the lines are sorted again, so
    // nothing of the earlier b, a, c takes part in the comparisons.
    Fill(sorted, {"y", "x", "x"});
    EXPECT_EQ(Show(Lines(sorted)), QStringLiteral("[x|y]"));
    sorted.SetDuplicates(dupError);
    sorted.Clear();
    // The x from before the Clear must not count as a duplicate; only the second Add after it
    // does.
    sorted.Add(QStringLiteral("x"));
    EXPECT_THROW(sorted.Add(QStringLiteral("x")), EStringListError);
    EXPECT_EQ(Show(Lines(sorted)), QStringLiteral("[x]"));
}

TEST(StringList, ClearFreesOwnedObjectsAndLetsHandlersAdd)
{
    // Owned objects are freed, also from a list that keeps its storage;
    // one that adds to the list while it is freed finds the list cleared,
    // and its line stays.
    {
        TStringList list(true);
        list.SetCapacity(8);
        TObjectRef<TObject> plain(new TPersistent);
        list.AddObject(QStringLiteral("plain"), plain.Get());
        list.Clear();
        EXPECT_EQ(plain.Get(), nullptr);
        EXPECT_EQ(list.Capacity(), 8);

        // Freed by the Clear below, this object adds a line at that moment. Clear therefore has to
        // empty the list before it frees objects, or the new line would be lost or mixed with the
        // old ones.
        TObjectRef<TObject> adding(new TStrListAddingOnFree(&list));
        list.AddObject(QStringLiteral("adding"), adding.Get());
        list.Add(QStringLiteral("more"));
        list.Clear();
        EXPECT_EQ(adding.Get(), nullptr);
        EXPECT_EQ(Show(Lines(list)), QStringLiteral("[from destructor]"));
        EXPECT_EQ(list.Objects(0), nullptr);
    }

    // A line added while the list is about to be cleared goes with the
    // rest; one added once it is cleared stays.
    struct Case
    {
        bool OnChanging;
        const char *Expected;
    };
    // OnChanging runs before the lines go, so the added line is cleared with them. OnChange runs
    // afterwards, so its line stays.
    for (const Case &c : {Case{true, "[]"}, Case{false, "[added]"}}) {
        TStringList list;
        TStrListAddingHandler handler;
        handler.List = &list;
        Fill(list, {"a", "b"});
        // Set only after Fill, and the handler is connected later still, so the first event it
        // hears comes from Clear.
        handler.Line = QStringLiteral("added");
        if (c.OnChanging)
            list.OnChanging = MakeMethod<&TStrListAddingHandler::Add>(&handler);
        else
            list.OnChange = MakeMethod<&TStrListAddingHandler::Add>(&handler);
        list.Clear();
        EXPECT_EQ(Show(Lines(list)), QString::fromLatin1(c.Expected)) << c.OnChanging;
    }
}

TEST(StringList, BulkFillsEqualAddingOneByOne)
{
    TObject marker;
    struct Setup
    {
        const char *Name;
        bool Sorted;
        TDuplicates Duplicates;
        bool Handlers;
        bool Subclass;
        bool Owns;
    };
    // Each setup is a condition under which a bulk method might go wrong by taking a short cut:
    // objects to free, handlers that count, a subclass watching inserts, or an order to keep.
    const Setup setups[] = {
        {"plain", false, dupIgnore, false, false, false},
        {"owning", false, dupIgnore, false, false, true},
        {"handlers", false, dupIgnore, true, false, false},
        {"subclass", false, dupIgnore, false, true, false},
        {"sorted", true, dupIgnore, false, false, false},
        {"sorted, duplicates kept", true, dupAccept, true, false, false},
        {"sorted, duplicates refused", true, dupError, false, false, false},
    };
    // The b occurs twice, so the sorted setups have to drop it, keep it, or raise an error half
    // way through the fill.
    const QStringList lines = {"b", "a", "b", "c"};
    TStringList source;
    Fill(source, lines);
    source.SetObjects(1, &marker);
    TStrListInsertWatching subSource;
    Fill(subSource, lines);
    subSource.SetObjects(1, &marker);

    struct Outcome
    {
        QStringList Lines;
        // Each line's object by what it is: the source's marker, none, or
        // the list's own old object (made anew in each run, so its address
        // says nothing).
        QStringList Objects;
        QStringList Inserted;
        int Changes = 0, Changings = 0;
        bool Threw = false;
        // Compares every field, including the objects, which the printed form below leaves out.
        bool operator==(const Outcome &) const = default;
    };
    // Runs Fill on a list prepared as the setup says, holding one old line.
    auto run = [&](const Setup &s, const std::function<void(TStringList &)> &fill) {
        std::unique_ptr<TStringList> list =
            s.Subclass ? std::make_unique<TStrListInsertWatching>() : std::make_unique<TStringList>(s.Owns);
        // Added before sorting, duplicate rules and handlers are set, so preparing the list fires
        // no counted event. The fill then has an old line to replace or to add to.
        list->Add(QStringLiteral("old"));
        if (s.Owns)
            list->SetObjects(0, new TPersistent);
        list->SetSorted(s.Sorted);
        list->SetDuplicates(s.Duplicates);
        TCounter counter;
        if (s.Handlers) {
            list->OnChange = MakeMethod<&TCounter::Changed>(&counter);
            list->OnChanging = MakeMethod<&TCounter::Changing>(&counter);
        }
        Outcome out;
        // A refused duplicate stops the fill in the middle. The lines present at that moment are
        // part of the outcome and must be the same both ways.
        try {
            fill(*list);
        } catch (const EStringListError &) {
            out.Threw = true;
        }
        out.Lines = Lines(*list);
        for (int i = 0; i < list->Count(); ++i)
            out.Objects << (list->Objects(i) == &marker ? QStringLiteral("marker")
                            : list->Objects(i)          ? QStringLiteral("own")
                                                        : QStringLiteral("none"));
        if (s.Subclass)
            out.Inserted = static_cast<TStrListInsertWatching &>(*list).Inserted;
        out.Changes = counter.Changes;
        out.Changings = counter.Changings;
        // The marker lives on the stack and may now be in this list, which would free it on its
        // way out if it still owned its objects.
        if (s.Owns)
            list->SetOwnsObjects(false); // the shared marker is not the list's
        for (int i = 0; i < list->Count(); ++i)
            if (list->Objects(i) && list->Objects(i) != &marker)
                delete list->Objects(i);
        return out;
    };
    const auto show = [](const Outcome &o) {
        return Show(o.Lines) + QStringLiteral(" ins ") + Show(o.Inserted) +
               QStringLiteral(" events %1/%2 threw %3").arg(o.Changings).arg(o.Changes).arg(o.Threw);
    };

    for (const Setup &s : setups) {
        SCOPED_TRACE(s.Name);
        // The qualified call bypasses the override and runs the base class version, which serves
        // as the reference for the list's own method.
        const Outcome oneByOne = run(s, [&](TStringList &l) { l.TStrings::SetLines(lines); });
        const Outcome bulk = run(s, [&](TStringList &l) { l.SetLines(lines); });
        // The printed form is compared first because it makes a failure readable; the full
        // comparison then adds the objects.
        EXPECT_EQ(show(bulk), show(oneByOne));
        EXPECT_TRUE(bulk == oneByOne);

        // The source is tried as a plain list and as a subclass, in case a method treats the two
        // differently when it reads from them.
        for (TStringList *from : {&source, static_cast<TStringList *>(&subSource)}) {
            const Outcome addOneByOne = run(s, [&](TStringList &l) { l.TStrings::AddStrings(from); });
            const Outcome add = run(s, [&](TStringList &l) { l.AddStrings(from); });
            EXPECT_EQ(show(add), show(addOneByOne));
            EXPECT_TRUE(add == addOneByOne);
            const Outcome assign = run(s, [&](TStringList &l) { l.Assign(from); });
            // Spells out what Assign has to equal: clear and add inside one update, so that the
            // events are fired once for both together.
            const Outcome assignOneByOne = run(s, [&](TStringList &l) {
                l.BeginUpdate();
                l.Clear();
                l.TStrings::AddStrings(from);
                l.EndUpdate();
            });
            EXPECT_EQ(show(assign), show(assignOneByOne));
            EXPECT_TRUE(assign == assignOneByOne);
        }
        for (bool noLine : {false, true}) {
            // Stands for clearing and adding at most one line in one update. With the flag set no
            // line is added and the list ends up empty.
            const Outcome oneLine = run(s, [&](TStringList &l) { l.ReplaceWithLine(QStringLiteral("b"), noLine); });
            const Outcome oneLineOneByOne = run(s, [&](TStringList &l) {
                l.BeginUpdate();
                l.Clear();
                if (!noLine)
                    l.Add(QStringLiteral("b"));
                l.EndUpdate();
            });
            EXPECT_EQ(show(oneLine), show(oneLineOneByOne)) << "no line " << noLine;
            EXPECT_TRUE(oneLine == oneLineOneByOne);
        }
        const Outcome selfOneByOne = run(s, [&](TStringList &l) { l.TStrings::AddStrings(&l); });
        // The list is source and target at once, so a bulk version must not read from storage that
        // its own growth has moved.
        const Outcome self = run(s, [&](TStringList &l) { l.AddStrings(&l); });
        EXPECT_TRUE(self == selfOneByOne) << qPrintable(show(self)) << " / " << qPrintable(show(selfOneByOne));
    }

    // The plain fills keep the lines' order and objects.
    TStringList plain;
    plain.SetLines(lines);
    EXPECT_EQ(Lines(plain), lines);
    plain.Clear();
    plain.AddStrings(&source);
    plain.AddStrings(&plain);
    EXPECT_EQ(Lines(plain), lines + lines);
    EXPECT_EQ(plain.Objects(5), &marker);
}

TEST(StringList, StorageGrowsAsAVectorsAndKeepsLinesAndObjectsWhenItMoves)
{
    // A list keeps its first single line inside itself. Whatever storage a
    // line is in, the lines, their objects and the capacities are what
    // a plain array of them would hold, step by step, with the first
    // line at either end of the change from one line to two.
    TObject first, second, third;
    TStringList list;
    std::vector<int> model; // capacities of the same steps in a vector
    std::vector<int> capacities;
    // Makes the same change in the list and in the vector and notes both capacities, so a
    // difference can be traced to a single step. The growth is thus tied to that of the standard
    // library in use.
    auto step = [&](const std::function<void()> &change, const std::function<void()> &modelChange) {
        change();
        modelChange();
        capacities.push_back(list.Capacity());
    };
    std::vector<std::pair<QString, TObject *>> vec;
    auto vecCapacity = [&]() { return int(vec.capacity()); };
    auto add = [&](const char *s, TObject *o) {
        step([&]() { list.AddObject(QString::fromLatin1(s), o); }, [&]() { vec.emplace_back(QString::fromLatin1(s), o); model.push_back(vecCapacity()); });
    };
    auto insertAt = [&](int at, const char *s, TObject *o) {
        step([&]() { list.InsertObject(at, QString::fromLatin1(s), o); },
             [&]() { vec.insert(vec.begin() + at, {QString::fromLatin1(s), o}); model.push_back(vecCapacity()); });
    };
    auto remove = [&](int at) {
        step([&]() { list.Delete(at); }, [&]() { vec.erase(vec.begin() + at); model.push_back(vecCapacity()); });
    };
    // Clearing a vector keeps its capacity, so the list has to keep its own here as well.
    auto clear = [&]() {
        step([&]() { list.Clear(); }, [&]() { vec.clear(); model.push_back(vecCapacity()); });
    };
    auto same = [&](const char *when) {
        // The ASSERT leaves only this lambda, not the test, but it keeps the loop from reading
        // past the end of the vector.
        ASSERT_EQ(list.Count(), int(vec.size())) << when;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Strings(i), vec[size_t(i)].first) << when << " line " << i;
            EXPECT_EQ(list.Objects(i), vec[size_t(i)].second) << when << " line " << i;
        }
    };

    EXPECT_EQ(list.Capacity(), 0);
    add("one", &first);
    same("one line");
    insertAt(0, "zero", &second); // the inline line moves to the front of new storage
    same("inserted before the first");
    // Goes from two lines to one and then to none. The capacity must not shrink on the way, as it
    // does not in the vector.
    remove(0);
    remove(0);
    same("all deleted");
    add("a", &first);
    add("b", &second);
    add("c", &third);
    insertAt(1, "between", nullptr);
    same("four lines");
    clear();
    same("cleared");
    add("again", &third);
    same("after clearing");
    // Compared as whole sequences after the last step, so a list that grew at another moment than
    // the vector fails even if it ends at the same size.
    EXPECT_EQ(capacities, model);

    // A fresh list of one line and one moved from inline storage into a
    // larger one; a line inserted at the end and a move and an exchange
    // across the two.
    TStringList one;
    one.Add(QStringLiteral("x"));
    one.Insert(1, QStringLiteral("y"));
    one.Move(0, 1);
    EXPECT_EQ(Lines(one), QStringList({"y", "x"}));
    one.Exchange(0, 1);
    one.Delete(1);
    EXPECT_EQ(Lines(one), QStringList({"x"}));
    one.SetCapacity(1);
    // The storage for two lines stays after the delete, and asking for 1 does not shrink it,
    // although one line would fit inside the list itself.
    EXPECT_EQ(one.Capacity(), 2);
    // Sorting a single line must work wherever that line is stored; the second sort then has two
    // to put in order.
    one.Sort();
    one.Add(QStringLiteral("a"));
    one.Sort();
    EXPECT_EQ(Lines(one), QStringList({"a", "x"}));

    // An empty list reserving one line and a list freeing a single owned
    // object when it goes.
    TStringList reserved;
    reserved.SetCapacity(1);
    EXPECT_EQ(reserved.Capacity(), 1);
    reserved.Add(QStringLiteral("only"));
    // The line uses the one place that was reserved, so adding it must not make the storage grow.
    EXPECT_EQ(reserved.Capacity(), 1);
    TObjectRef<TObject> owned;
    {
        TStringList owning(true);
        auto *object = new TPersistent;
        owned = object;
        // A single line with its object is the smallest case for the destructor: the object must
        // be freed even when its line is the list's first and only one.
        owning.AddObject(QStringLiteral("owned"), object);
    }
    EXPECT_EQ(owned.Get(), nullptr);
}
