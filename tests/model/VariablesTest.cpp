/*
 * Covers the named variables of a report, the bindings between object events and procedure names,
 * and the object stream that stores both lists and components. Variables are looked up by name or
 * index, announce changes through FOnChange and travel through streams and files. Event bindings
 * are kept in a central list and on the bound object as well, so the tests look at both sides
 * after a removal. Two small classes registered here supply an event to bind and a component root
 * to stream.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "report/model/ObjectStream.h"
#include "report/model/Persistent.h"
#include "tests/support/ByteWriter.h"

namespace {

class TBindable : public TDQPersistent
{
    DQ_CLASS(TBindable, TDQPersistent)
public:
    TNotifyEvent FOnBeforePrint;
};

} // namespace

// Registers the event under its name. SetEventPropVar is given that name as text, not the field.
DQ_BEGIN_CLASS(TBindable)
    b.Event("OnBeforePrint", TypeInfoNotifyEvent(), &Self::FOnBeforePrint);
DQ_END_CLASS

TEST(Variables, AddFindAndValues)
{
    TDQVariables v;
    // A name of blanks only is refused with -1 and nothing is added.
    EXPECT_EQ(v.Add(QStringLiteral("   "), Variant(1)), -1);
    EXPECT_EQ(v.Count(), 0);
    EXPECT_TRUE(v.GetVariable(QStringLiteral("x")).IsNull());
    // The two failed lookups differ: an unknown name gives Null, an index out of range gives a
    // smallint 0.
    EXPECT_EQ(v.GetValue(-1).Type(), varSmallint);
    EXPECT_EQ(v.GetValue(-1).AsInteger(), 0);

    v.SetVariable(QStringLiteral("abc"), Variant(1));
    // Names match without regard to case, so this changes the value of the existing entry, which
    // keeps its first spelling.
    v.SetVariable(QStringLiteral("ABC"), Variant(2));
    ASSERT_EQ(v.Count(), 1);
    EXPECT_EQ(v.GetName(0), QStringLiteral("abc"));
    EXPECT_EQ(v.GetVariable(QStringLiteral("Abc")).AsInteger(), 2);

    // ASCII rule only: other characters compare exactly.
    v.SetVariable(QString::fromUtf8("名称"), Variant(3));
    EXPECT_EQ(v.IndexOfName(QString::fromUtf8("名称")), 1);
    // Ä and ä differ only in case, but folding stops at ASCII, so the lookup below must miss.
    v.SetVariable(QString::fromUtf8("Ä"), Variant(4));
    EXPECT_EQ(v.IndexOfName(QString::fromUtf8("ä")), -1);

    v.AddCategory(QStringLiteral("Totals"));
    // A category is an ordinary entry with an empty value, told apart by the space put in front of
    // its name.
    const int cat = v.IndexOfName(QStringLiteral(" Totals"));
    ASSERT_GE(cat, 0);
    EXPECT_EQ(v.GetValue(cat).AsString(), QString());

    v.Insert(0, QStringLiteral("x"), Variant(9));
    EXPECT_EQ(v.GetName(0), QStringLiteral("x"));
    EXPECT_EQ(v.GetName(1), QStringLiteral("abc"));

    // The number 12 is stored as text, and the item is flagged as a constant string.
    v.SetStringVariable(QStringLiteral("s"), Variant(12));
    const int s = v.IndexOfName(QStringLiteral("s"));
    EXPECT_TRUE(v.GetItem(s)->IsConstString());
    EXPECT_TRUE(v.GetValue(s).IsString());

    // Index 99 does not exist. Setting, deleting and reading the name pass over that quietly; only
    // Items() throws.
    v.SetValue(99, Variant(1));
    v.Delete(99);
    v.DeleteByName(QStringLiteral("X"));
    EXPECT_EQ(v.IndexOfName(QStringLiteral("x")), -1);
    EXPECT_EQ(v.GetName(99), QString());
    EXPECT_THROW(v.Items(99), EListError);
}

TEST(Variables, ChangeNotifications)
{
    TDQVariables v;
    struct Counter : TObject
    {
        int Changes = 0;
        void Hit(TObject *) { ++Changes; }
    } counter;
    v.FOnChange = MakeMethod<&Counter::Hit>(&counter);
    v.SetVariable(QStringLiteral("a"), Variant(1));
    const int after = counter.Changes;
    // Only growth is checked, so one change may notify more than once.
    EXPECT_GT(after, 0);
    v.SetValue(0, Variant(2));
    EXPECT_GT(counter.Changes, after);
}

TEST(Variables, StreamRoundTrip)
{
    TDQVariables v;
    // 300000 does not fit into 16 bits, so the stream needs a wider integer here than for a small
    // value.
    v.SetVariable(QStringLiteral("Int"), Variant(300000));
    v.SetVariable(QStringLiteral("Text"), Variant(QString::fromUtf8("中文")));
    v.SetVariable(QStringLiteral("Float"), Variant(1.25));
    v.SetVariable(QStringLiteral("Null"), Variant::Null());
    v.SetVariable(QStringLiteral("Bool"), Variant(true));
    // The flag belongs to the item and not to its value, so it has to be stored separately; the
    // loop below compares it for each item.
    v.GetItem(0)->SetIsExpression(true);
    TMemoryStream s;
    v.SaveToStream(&s);
    // The explicit length is needed because the prefix contains a zero byte. It counts 4 bytes of
    // signature, the length 17 with the 17 letters of the class name, an empty component name, and
    // the property name P with its length: 4 + 1 + 17 + 1 + 2 = 25.
    EXPECT_TRUE(s.Bytes().startsWith(QByteArray("TPF0\x11TWrapperComponent\x00\x01P\x0E\x01", 25)));

    TDQVariables back;
    // Loading replaces the contents, so "old" must not make the count 6.
    back.SetVariable(QStringLiteral("old"), Variant(1));
    s.SetPosition(0);
    back.LoadFromStream(&s);
    ASSERT_EQ(back.Count(), 5);
    // The reader stops exactly at the end, so data stored behind the list would stay readable.
    EXPECT_EQ(s.Position(), s.Size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.GetName(i), v.GetName(i));
        EXPECT_EQ(back.GetValue(i).Type(), v.GetValue(i).Type()) << i;
        // Null is let through by its own test instead of relying on ==; the line above has already
        // matched the types.
        EXPECT_TRUE(back.GetValue(i) == v.GetValue(i) || back.GetValue(i).IsNull()) << i;
        EXPECT_EQ(back.GetItem(i)->IsExpression(), v.GetItem(i)->IsExpression());
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vars.bin"));
    v.SaveToFile(file);
    TDQVariables fromFile;
    fromFile.LoadFromFile(file);
    EXPECT_EQ(fromFile.Count(), 5);
}

TEST(Variables, DamagedStreamsAreRefused)
{
    TDQVariables v;
    v.SetVariable(QStringLiteral("a"), Variant(QStringLiteral("text")));
    TMemoryStream s;
    v.SaveToStream(&s);
    const QByteArray good = s.Bytes();
    // Cuts the stream after 1, 4, 7 and so on bytes, so the end falls into the signature, names
    // and values in turn. Each cut needs a fresh stream and list.
    for (int cut = 1; cut < good.size(); cut += 3) {
        TMemoryStream t;
        LoadBytes(t, good.left(cut));
        TDQVariables w;
        EXPECT_THROW(w.LoadFromStream(&t), EReadError) << cut;
    }
    TMemoryStream bad;
    // The first letter of the signature is wrong, so the data is refused before any variable is
    // read.
    LoadBytes(bad, QByteArray("XPF0"));
    EXPECT_THROW(v.LoadFromStream(&bad), EReadError);
}

TEST(EventPropVars, BindingsFollowTheItems)
{
    TDQEventPropVars events;
    TBindable memo;
    memo.SetName(QStringLiteral("Memo1"));
    // Binds the procedure name to the event of memo; the item created in the list records the name
    // of the object.
    events.SetEventPropVar(&memo, QStringLiteral("OnBeforePrint"), QStringLiteral("Memo1Print"));
    ASSERT_EQ(events.Count(), 1);
    EXPECT_EQ(events.IndexOfEvent(&memo, QStringLiteral("onbeforeprint")), 0);
    // A null object is accepted and simply finds nothing.
    EXPECT_EQ(events.IndexOfEvent(nullptr, QStringLiteral("OnBeforePrint")), -1);
    EXPECT_EQ(events.Event(0)->ObjectName(), QStringLiteral("Memo1"));
    EXPECT_EQ(events.GetEventPropVar(&memo, QStringLiteral("OnBeforePrint")), QStringLiteral("Memo1Print"));

    // A second call for the same object and event changes the existing binding, so the count stays
    // 1.
    events.SetEventPropVar(&memo, QStringLiteral("OnBeforePrint"), QStringLiteral("Other"));
    EXPECT_EQ(events.Count(), 1);
    EXPECT_EQ(events.Event(0)->EventValueName(), QStringLiteral("Other"));

    // The old and new names differ only in case, which counts as no change, so the first spelling
    // remains.
    events.RenameEventProc(QStringLiteral("OTHER"), QStringLiteral("other"));
    EXPECT_EQ(events.Event(0)->EventValueName(), QStringLiteral("Other")) << "same name in other case";
    events.RenameEventProc(QStringLiteral("Other"), QStringLiteral("Renamed"));
    EXPECT_EQ(events.GetEventPropVar(&memo, QStringLiteral("OnBeforePrint")), QStringLiteral("Renamed"));

    TComponent plain;
    // A plain component is not a TDQPersistent with bindings of its own, so the call is ignored
    // and the count stays 1.
    events.SetEventPropVar(&plain, QStringLiteral("OnX"), QStringLiteral("P"));
    EXPECT_EQ(events.Count(), 1);
    EXPECT_EQ(events.GetEventPropVar(&plain, QStringLiteral("OnX")), QString());

    EXPECT_TRUE(events.DeleteEventProp(&memo, QStringLiteral("OnBeforePrint")));
    // The result tells whether something was removed, so repeating the call returns false.
    EXPECT_FALSE(events.DeleteEventProp(&memo, QStringLiteral("OnBeforePrint")));
    EXPECT_EQ(memo.GetEventPropVars()->Count(), 0);

    events.SetEventPropVar(&memo, QStringLiteral("OnBeforePrint"), QStringLiteral("P1"));
    // Setting an empty procedure name removes the binding, both from the list and from the object.
    events.SetEventPropVar(&memo, QStringLiteral("OnBeforePrint"), QString());
    EXPECT_EQ(events.Count(), 0);
    EXPECT_EQ(memo.GetEventPropVars()->Count(), 0);

    events.SetEventPropVar(&memo, QStringLiteral("OnBeforePrint"), QStringLiteral("P1"));
    // An empty object name matches nothing, so it cannot clear the list by accident; a real name
    // matches without regard to case.
    EXPECT_FALSE(events.DeleteAllEventByObjName(QString()));
    EXPECT_TRUE(events.DeleteAllEventByObjName(QStringLiteral("memo1")));
    EXPECT_EQ(events.Count(), 0);
}

namespace {

// A root with a float, a string and a nested list, one property for each kind of value pinned
// below. The list is a member created with the root as its constructor argument.
class TStreamRoot : public TComponent
{
    DQ_CLASS(TStreamRoot, TComponent)
public:
    using TComponent::TComponent;
    double FRatio = 0;
    QString FText;
    TDQVariables *Items() { return &FItems; }
    TDQVariables FItems{this};
};

} // namespace

// The order of registration is the order in the stream: Ratio, Text, Items.
DQ_BEGIN_CLASS(TStreamRoot)
    b.Float("Ratio", &Self::FRatio, &Self::FRatio);
    b.Str("Text", &Self::FText, &Self::FText);
    // There is no setter, so loading fills the list the root already has.
    b.Obj("Items", TDQVariables::StaticClass(), &Self::Items, nullptr);
DQ_END_CLASS

TEST(ObjectStream, ComponentRootWithPinnedValues)
{
    TStreamRoot root;
    root.SetName(QStringLiteral("Root1"));
    root.FRatio = 1.25;
    root.FText = QStringLiteral("ab");
    TMemoryStream s;
    DQWriteObjToStream(&s, &root);
    // Names carry a length byte in front, and each value starts with a type byte. Type 5 is a
    // ten-byte extended float, low byte first: exponent 0x3FFF means a factor of 1 and the top
    // mantissa byte 0xA0 is binary 1.01, together 1.25. Type 6 is a short string and type 14 a
    // collection, whose zero ends the empty list. The last two zeros end the properties and the
    // child components.
    const QByteArray expected = ByteWriter()
                                    .Raw("TPF0").U8(11).Raw("TStreamRoot").U8(5).Raw("Root1")
                                    .U8(5).Raw("Ratio").U8(5).Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0xFF, 0x3F})
                                    .U8(4).Raw("Text").U8(6).U8(2).Raw("ab")
                                    .U8(5).Raw("Items").U8(14).U8(0)
                                    .U8(0).U8(0)
                                    .B;
    EXPECT_EQ(s.Bytes(), expected);

    root.Items()->SetVariable(QStringLiteral("v"), Variant(-0.5));
    TMemoryStream t;
    DQWriteObjToStream(&t, &root);
    TStreamRoot back;
    t.SetPosition(0);
    DQReadObjFromStream(&t, &back);
    EXPECT_EQ(back.FRatio, 1.25);
    EXPECT_EQ(back.FText, QStringLiteral("ab"));
    EXPECT_EQ(back.Items()->GetVariable(QStringLiteral("v")).AsDouble(), -0.5);
    // The loading state must be gone once the read has returned.
    EXPECT_FALSE(back.ComponentState().Contains(csLoading));

    // An unknown property is refused by name.
    TMemoryStream u;
    // The stream is well formed apart from the name: Nope holds the one-byte integer 1, so only
    // the property lookup can fail.
    LoadBytes(u, ByteWriter().Raw("TPF0").U8(11).Raw("TStreamRoot").U8(0).U8(4).Raw("Nope").U8(2).U8(1).U8(0).U8(0).B);
    try {
        DQReadObjFromStream(&u, &back);
        // Reached only when nothing was thrown; it ends the test as failed.
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Nope")));
    }
}
