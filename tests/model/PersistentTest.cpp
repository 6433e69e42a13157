/*
 * Exercises properties reached by name. A probe class registers its fields in a property table,
 * and GetPropValue and SetPropValue move values between those fields and a Variant, walking dotted
 * paths through nested objects. Event bindings take a separate route: they are kept as pairs of
 * property name and procedure name, travel through SaveEventInfo and LoadEventInfo, and become
 * real handlers only when SetObjectEvent is given a compiled script program. The bridge objects
 * made by that last step land in the caller's list and are released through the program.
 */
#include <gtest/gtest.h>

#include "report/interp/ScriptValues.h"
#include "report/model/ObjectStream.h"
#include "report/model/Persistent.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FakeReport.h"

namespace {

// The ordinals 0 to 2 match the order of the names in ProbeKindType, so a new enumerator needs its
// name at the same position there.
enum TProbeKind { pkOne, pkTwo, pkThree };

const TTypeInfo *ProbeKindType()
{
    return EnumTypeInfo(QStringLiteral("TProbeKind"), {QStringLiteral("pkOne"), QStringLiteral("pkTwo"), QStringLiteral("pkThree")});
}

// A report item with one published property of each kind the access rules name.
class TProbe : public TDQPersistent
{
    DQ_CLASS(TProbe, TDQPersistent)
public:
    // Gives the nested font a known size, which the "Font.Size" cases read back as 9.
    TProbe() { FFont.SetSize(9); }
    int FCount = 0;
    bool FVisible = false;
    TProbeKind FKind = pkOne;
    double FRatio = 0;
    QString FCaption;
    TFontStyles FStyles;
    Variant FTag;
    int64_t FBig = 0;
    TFont FFont;
    // Not owned. It starts as null so that a path through "Next" can first be shown to fail.
    TProbe *FNext = nullptr;
    TNotifyEvent FOnBeforePrint;

    TFont *Font() { return &FFont; }
    TProbe *Next() { return FNext; }
    void SetNext(TProbe *v) { FNext = v; }
};

} // namespace

// Where the same member is passed twice, the first is used for reading and the second for writing.
DQ_BEGIN_CLASS(TProbe)
    b.Int("Count", &Self::FCount, &Self::FCount);
    b.Bool("Visible", &Self::FVisible, &Self::FVisible);
    b.Ord("Kind", ProbeKindType(), &Self::FKind, &Self::FKind);
    b.Float("Ratio", &Self::FRatio, &Self::FRatio);
    b.Str("Caption", &Self::FCaption, &Self::FCaption);
    b.Ord("Styles", TypeInfoFontStyles(), &Self::FStyles, &Self::FStyles);
    b.Var("Tag", &Self::FTag, &Self::FTag);
    b.Ord("Big", TypeInfoInt64(), &Self::FBig, &Self::FBig);
    // The null setter leaves the font reachable and its own properties writable, while the object
    // itself cannot be replaced by name.
    b.Obj("Font", TFont::StaticClass(), &Self::Font, nullptr);
    b.Obj("Next", TProbe::StaticClass(), &Self::Next, &Self::SetNext);
    b.Event("OnBeforePrint", TypeInfoNotifyEvent(), &Self::FOnBeforePrint);
DQ_END_CLASS

TEST(Persistent, ReadsByKind)
{
    TProbe p;
    p.FCount = 7;
    p.FVisible = true;
    p.FKind = pkThree;
    p.FRatio = 1.5;
    p.FCaption = QStringLiteral("cap");
    p.FStyles = {fsBold, fsUnderline};
    p.FTag = Variant(QStringLiteral("t"));
    // Needs more than 32 bits, so a getter that narrowed the value would return 0.
    p.FBig = int64_t(1) << 40;
    Variant v;
    struct Case { const char *name; Variant expected; };
    // Booleans, enumerations and sets are read as integers. A set becomes a bit mask by ordinal:
    // fsBold is bit 0 and fsUnderline is bit 2, which gives 1 | 4 = 5. An event yields the name of
    // its type. Mixed-case names show that lookup ignores case at both levels of a path.
    const Case cases[] = {
        {"Count", Variant(7)},
        {"visible", Variant(1)},
        {"KIND", Variant(2)},
        {"Ratio", Variant(1.5)},
        {"Caption", Variant(QStringLiteral("cap"))},
        {"Styles", Variant(1 | 4)},
        {"Tag", Variant(QStringLiteral("t"))},
        {"Big", Variant(int64_t(1) << 40)},
        {"OnBeforePrint", Variant(QStringLiteral("TNotifyEvent"))},
        {"Font.Size", Variant(9)},
        {"font.size", Variant(9)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(p.GetPropValue(&p, QString::fromUtf8(c.name), v)) << c.name;
        EXPECT_EQ(v.Type(), c.expected.Type()) << c.name;
        EXPECT_TRUE(v == c.expected) << c.name;
    }
    // Unknown names and broken paths are reported by the return value, without an exception.
    EXPECT_FALSE(p.GetPropValue(&p, QStringLiteral("Nothing"), v));
    EXPECT_FALSE(p.GetPropValue(&p, QStringLiteral("Caption.Size"), v)) << "not an object";
    EXPECT_FALSE(p.GetPropValue(&p, QStringLiteral("Next.Count"), v)) << "a nil step is not found";

    // A class property reads as an object value, not a truncated address.
    ASSERT_TRUE(p.GetPropValue(&p, QStringLiteral("Font"), v));
    EXPECT_EQ(v.Type(), varObject());
    EXPECT_EQ(V2O(v), &p.FFont);

    TProbe q;
    q.FCount = 3;
    // The path that failed above resolves once the link is set.
    p.FNext = &q;
    ASSERT_TRUE(p.GetPropValue(&p, QStringLiteral("Next.Count"), v));
    EXPECT_EQ(v.AsInteger(), 3);
}

TEST(Persistent, WritesByKind)
{
    TProbe p;
    // Fractions are cut towards zero: rounding would give 4, and flooring the negative value would
    // give -4.
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Count"), Variant(3.9)));
    EXPECT_EQ(p.FCount, 3);
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Count"), Variant(-3.9)));
    EXPECT_EQ(p.FCount, -3);
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Count"), Variant(QStringLiteral("12"))));
    EXPECT_EQ(p.FCount, 12);
    // False means that the property was not found or cannot be written; a value that does not
    // convert raises an exception instead.
    EXPECT_THROW(p.SetPropValue(&p, QStringLiteral("Count"), Variant(QStringLiteral("x"))), EVariantError);

    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Kind"), Variant::FromString(QStringLiteral("pkTwo"), varString)));
    EXPECT_EQ(p.FKind, pkTwo);
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Kind"), Variant(2)));
    EXPECT_EQ(p.FKind, pkThree);
    // The range check comes before the store, so the field still holds pkThree after the
    // exception.
    EXPECT_THROW(p.SetPropValue(&p, QStringLiteral("Kind"), Variant(7)), ERangeError);
    EXPECT_EQ(p.FKind, pkThree);
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Visible"), Variant(true)));
    EXPECT_TRUE(p.FVisible);

    // As a mask, 2 has only bit 1 set, which is fsItalic. The bracketed text form below reaches
    // the same setter by names.
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Styles"), Variant(2)));
    EXPECT_EQ(p.FStyles, TFontStyles{fsItalic});
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Styles"), Variant(QStringLiteral("[fsBold,fsStrikeOut]"))));
    EXPECT_EQ(p.FStyles, (TFontStyles{fsBold, fsStrikeOut}));

    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Ratio"), Variant(2)));
    EXPECT_EQ(p.FRatio, 2.0);
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Caption"), Variant(5)));
    EXPECT_EQ(p.FCaption, QStringLiteral("5"));
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("Tag"), Variant::Null()));
    EXPECT_TRUE(p.FTag.IsNull());
    EXPECT_TRUE(p.SetPropValue(&p, QStringLiteral("font.Size"), Variant(12)));
    EXPECT_EQ(p.FFont.Size(), 12);

    EXPECT_FALSE(p.SetPropValue(&p, QStringLiteral("Font"), Variant(1))) << "class properties are not written";
    EXPECT_FALSE(p.SetPropValue(&p, QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("x"))));
    EXPECT_FALSE(p.SetPropValue(&p, QStringLiteral("Missing"), Variant(1)));
    EXPECT_FALSE(p.SetPropValue(&p, QStringLiteral("Next.Count"), Variant(1)));
    EXPECT_TRUE(DQHavePropertyName(&p, QStringLiteral("caption")));
    // This check looks for one published name and does not walk a path, although GetPropValue
    // accepts the same string.
    EXPECT_FALSE(DQHavePropertyName(&p, QStringLiteral("Font.Size")));
}

TEST(Persistent, EventBindingBlock)
{
    TProbe p;
    TMemoryStream s;
    p.SaveEventInfo(&s);
    // With no bindings a 16-bit zero count is still written, and saving must not create the list
    // as a side effect.
    EXPECT_EQ(s.Bytes(), QByteArray::fromHex("0000"));
    EXPECT_FALSE(p.HasEventPropVars());

    p.GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Memo1OnBeforePrint")));
    TMemoryStream t;
    p.SaveEventInfo(&t);
    EXPECT_EQ(t.Bytes(),
              ByteWriter().U16(1).Str(QStringLiteral("OnBeforePrint")).Str(QStringLiteral("Memo1OnBeforePrint")).B);

    TProbe q;
    // Loading merges into an existing list. The stored name replaces this entry despite the
    // different case, and "OnOther" survives, so the count ends at 2, not 3.
    q.GetEventPropVars()->SetVariable(QStringLiteral("onbeforeprint"), Variant(QStringLiteral("Old")));
    q.GetEventPropVars()->SetVariable(QStringLiteral("OnOther"), Variant(QStringLiteral("Keep")));
    // Saving left the position at the end, so the stream has to be rewound before it is read.
    t.SetPosition(0);
    q.LoadEventInfo(&t);
    EXPECT_EQ(q.GetEventPropVars()->Count(), 2);
    EXPECT_EQ(VarToStr(q.GetEventPropVars()->GetVariable(QStringLiteral("OnBeforePrint"))), QStringLiteral("Memo1OnBeforePrint"));

    TProbe r;
    TMemoryStream zero;
    LoadBytes(zero, QByteArray::fromHex("0000"));
    r.LoadEventInfo(&zero);
    EXPECT_FALSE(r.HasEventPropVars());

    TMemoryStream cut;
    // The count promises three pairs but the data stops after the first name, so the reader runs
    // out of bytes.
    LoadBytes(cut, ByteWriter().U16(3).Str(QStringLiteral("OnX")).B);
    EXPECT_THROW(r.LoadEventInfo(&cut), EReadError);
}

TEST(Persistent, BasesAndTables)
{
    TDQCustomView view;
    EXPECT_TRUE(view.CanPlaceOnGridView());
    EXPECT_EQ(view.DefaultSize(), (TSize{96, 18}));
    TDQComponent c;
    Variant v;
    EXPECT_FALSE(c.GetPropValue(&c, QStringLiteral("Name"), v));
    EXPECT_EQ(DQPenStyles[5], psClear);
    EXPECT_EQ(DQPenStyles[6], psInsideFrame);
    TFakeReport report;
    // Messages accumulate, joined by a line break, so a later error does not hide the first one.
    report.DoError(QStringLiteral("a"));
    report.DoError(QStringLiteral("b"));
    EXPECT_TRUE(report.FErrorFlag);
    EXPECT_EQ(report.FErrorMsg, QStringLiteral("a\r\nb"));
}

#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"

TEST(Persistent, BindsScriptProceduresToEvents)
{
    // The adapter is global, so the static initializer limits registration to one run per process,
    // even if the test is repeated.
    static const bool registered = [] {
        RegisterInterpreterSystem(GlobalInterpreterAdapter());
        return true;
    }();
    (void)registered;
    // Declared before the probe and so destroyed after it, which keeps the program alive as long
    // as handlers may lead into it.
    TInterpreterProgram program;
    program.SetSource(QStringLiteral("unit Report; var N: Integer; "
                                     "procedure Memo1Print(Sender: TObject); begin N := N + 1; end; end."));
    program.Compile();

    TProbe p;
    struct Old : TObject
    {
        int Hits = 0;
        void Hit(TObject *) { ++Hits; }
    } old;
    p.FOnBeforePrint = MakeMethod<&Old::Hit>(&old);
    QList<TObject *> bridges;
    p.SetObjectEvent(bridges, &program);
    EXPECT_TRUE(bridges.isEmpty()) << "no binding list: nothing happens";

    // Neither binding can be honoured: the first names a procedure the script lacks, the second a
    // property that is not an event.
    p.GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("NotInScript")));
    p.GetEventPropVars()->SetVariable(QStringLiteral("Count"), Variant(QStringLiteral("Memo1Print"))); // no event
    p.SetObjectEvent(bridges, &program);
    EXPECT_TRUE(bridges.isEmpty());
    p.FOnBeforePrint(&p);
    EXPECT_EQ(old.Hits, 1) << "the handler stays when the procedure is missing";

    p.GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("memo1print")));
    p.SetObjectEvent(bridges, &program);
    // Only one bridge is made, because the "Count" binding is still in the list and is skipped
    // again. The lower-case procedure name does match Memo1Print.
    ASSERT_EQ(bridges.size(), 1);
    p.FOnBeforePrint(&p);
    p.FOnBeforePrint(&p);
    // The script handler replaces the old one instead of chaining to it: two calls raise N to 2
    // while Hits stays at 1.
    EXPECT_EQ(old.Hits, 1);
    TInterpreterVar *n = program.Adapter()->SrcVarList().FindVar(QString(), QStringLiteral("N"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Value.AsInteger(), 2);
    for (TObject *bridge : bridges)
        EXPECT_TRUE(program.FreeEvent(bridge));
}
