/*
 * Runs small Pascal-like scripts against native test classes and checks what the interpreter
 * adapter resolves, converts, refuses and cleans up. Most tests go through a fixture: a script
 * body is wrapped into a unit, host objects are supplied by name through a hook, and the result
 * code, echoed lines and native fields are then compared. Native handlers are registered once in
 * the global adapter and shared by those tests, while each test has its own components and
 * program. Other tests call adapter methods directly, on local adapters where they change
 * registrations.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "platform/core/Component.h"

namespace {

// Carries one field for each kind of access under test: published values, an event, and a list
// that scripts reach through native handlers. The fields are public so that a test can compare the
// native state with what the script echoed.
class TTestBase : public TComponent
{
    DQ_CLASS(TTestBase, TComponent)
public:
    using TComponent::TComponent;
    QString FCaption;
    bool FFlag = false;
    int FCount = 0;
    TNotifyEvent FOnClick;
    QStringList FItems{"a", "b", "c"};
};

// Adds no members, so whatever differs from TTestBase in a script comes from registration or class
// identity.
class TTestDerived : public TTestBase
{
    DQ_CLASS(TTestDerived, TTestBase)
public:
    using TTestBase::TTestBase;
};

// Shares just the TComponent ancestry with TTestBase, which makes it the object that a cast to
// TTestBase must refuse and that has no OnClick event.
class TTestOther : public TComponent
{
    DQ_CLASS(TTestOther, TComponent)
public:
    using TComponent::TComponent;
};

} // namespace

// Caption, Flag and Count are read and written straight through these member pointers, with no
// adapter handler. FItems is not published, so scripts get at it through the handlers registered
// in the fixture.
DQ_BEGIN_CLASS(TTestBase)
    b.Str("Caption", &TTestBase::FCaption, &TTestBase::FCaption);
    b.Bool("Flag", &TTestBase::FFlag, &TTestBase::FFlag);
    b.Int("Count", &TTestBase::FCount, &TTestBase::FCount);
    b.Event("OnClick", TypeInfoNotifyEvent(), &TTestBase::FOnClick);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TTestDerived)
DQ_IMPLEMENT_CLASS(TTestOther)

namespace {

// The cast is unchecked: a handler using it must be registered for TTestBase or a descendant, so
// that Args.Obj really is one.
TTestBase *AsBase(TInterpreterArgs &Args)
{
    return static_cast<TTestBase *>(Args.Obj);
}

// Neither Kind handler touches Args.Obj, so they also work when the script names a class instead
// of an object, as in TTestDerived.Kind.
void KindBase(Variant &Value, TInterpreterArgs &) { Value = Variant("base"); }
void KindDerived(Variant &Value, TInterpreterArgs &) { Value = Variant("derived"); }
// The added "!" tells this handler apart from DefaultGet: Items[1] gives "b!", while the default
// property gives the bare element.
void ItemsIndexed(Variant &Value, TInterpreterArgs &Args)
{
    // QStringList::value returns an empty string for an index outside the list, so such a read
    // yields "!" instead of failing.
    Value = Variant(AsBase(Args)->FItems.value(Args.Values[0].AsInteger()) + "!");
}
void ItemsPlain(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(AsBase(Args)->FItems.join(""));
}
// Unlike the getters, this uses operator[], which needs an index already inside the list; it
// replaces an element and cannot append one.
void ItemsSet(const Variant &Value, TInterpreterArgs &Args)
{
    AsBase(Args)->FItems[Args.Values[0].AsInteger()] = VarToStr(Value);
}
void DefaultGet(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(AsBase(Args)->FItems.value(Args.Values[0].AsInteger()));
}
// Constructors: the script owns what they make.
void NewBase(Variant &Value, TInterpreterArgs &) { Value = O2V(DQScriptCreated(new TTestBase(nullptr))); }
// The new object's owner is the object the script read MakeChild from, so it joins that object's
// components and can outlive the program that made it.
void NewChild(Variant &Value, TInterpreterArgs &Args)
{
    Value = O2V(DQScriptCreated(new TTestBase(AsBase(Args))));
}
// The record name is not registered anywhere in this fixture, so a script calling this ends with
// code 31.
void BadRecord(Variant &Value, TInterpreterArgs &) { Value = R2V("TNoSuchRecord", nullptr); }

struct TAdapterFixture : ::testing::Test
{
    // The adapter is global and keeps its registrations, while the test framework may call this
    // again when tests are repeated. The static flag keeps the handlers from being added twice.
    static void SetUpTestSuite()
    {
        EnsureScriptSystem();
        static bool done = false;
        if (done)
            return;
        done = true;
        TInterpreterAdapter *g = GlobalInterpreterAdapter();
        g->AddClass("Test", TTestBase::StaticClass(), "TTestBase");
        g->AddClass("Test", TTestDerived::StaticClass(), "TTestDerived");
        // Registered base after derived: the order must not matter.
        g->AddGet(TTestDerived::StaticClass(), "Kind", KindDerived, 0, TypeArray({}), varString);
        g->AddGet(TTestBase::StaticClass(), "Kind", KindBase, 0, TypeArray({}), varString);
        g->AddGet(TTestBase::StaticClass(), "Make", NewBase, 0, TypeArray({}), varObject());
        g->AddGet(TTestBase::StaticClass(), "MakeChild", NewChild, 0, TypeArray({}), varObject());
        g->AddIGet(TTestBase::StaticClass(), "Items", ItemsIndexed, 1, TypeArray({varInteger}), varString);
        g->AddISet(TTestBase::StaticClass(), "Items", ItemsSet, 1, TypeArray({varInteger}));
        // Registered with no parameters, so an index written after Joined applies to the returned
        // string and is not passed to the handler.
        g->AddGet(TTestBase::StaticClass(), "Joined", ItemsPlain, 0, TypeArray({}), varString);
        g->AddIDGet(TTestBase::StaticClass(), DefaultGet, 1, TypeArray({varInteger}), varString);
        g->AddFunction("Test", "BadRecord", BadRecord, 0, TypeArray({}), 0);
        g->AddEvent("Test", TTestBase::StaticClass(), "OnClick");
    }

    // The body must bring its own begin and end; decls are placed before main, at unit level. Each
    // call loads a new unit into the same P, so a second Run in a test also exercises the cleanup
    // of what the first one left.
    TRunResult Run(const QString &body, const QString &decls = QString())
    {
        P.OnGetValue = [this](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
            // With an object set, the name is being looked up as a member. Leaving done untouched
            // passes it on, so that Base.Kind reaches the adapter.
            if (args.Obj)
                return;
            if (Cmp(name, u"Base")) {
                value = O2V(&Base);
                done = true;
            } else if (Cmp(name, u"Derived")) {
                value = O2V(&Derived);
                done = true;
            } else if (Child && Cmp(name, u"Child")) {
                value = O2V(Child);
                done = true;
            } else if (Cmp(name, u"Other")) {
                value = O2V(&Other);
                done = true;
            }
        };
        return RunScript("unit T;\n" + decls + "\nprocedure main;\n" + body + "\nend.", &P);
    }

    // Declared first and therefore destroyed last: the components below are already gone when P
    // cleans up its bridges and script-made objects.
    TInterpreterProgram P;
    // The host objects are plain members, not made by a script, so a script's Free on them must be
    // refused.
    TTestBase Base;
    TTestDerived Derived;
    TTestOther Other;
    TTestBase *Child = nullptr; // a component of Base, when a test makes one
};

} // namespace

TEST_F(TAdapterFixture, DescendantRegistrationWinsAndClassesMatchExactly)
{
    // Kind is registered for both classes. Derived must get its own handler although the base one
    // fits it too, and the class reference must give the same answer as the object.
    TRunResult r = Run("begin Echo(Base.Kind); Echo(Derived.Kind); Echo(TTestDerived.Kind); end;");
    // A code of -100 is what these tests expect from a script that ran through without an error.
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"base", "derived", "derived"}));
    // A class reference only matches registrations for exactly its class.
    EXPECT_EQ(Run("begin Echo(TTestDerived.Joined); end;").Code, 104);
}

TEST_F(TAdapterFixture, IndexedAndDefaultProperties)
{
    // A plain getter followed by an index: the result is indexed.
    TRunResult r = Run("begin Echo(Base.Items[1]); Echo(Base.Joined); Echo(Base.Joined[2]); Echo(Base[2]); "
                       "Base.Items[0] := 'z'; Echo(Base[0]); end;");
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // Handler indexes count from 0 and string indexes from 1: Items[1] is "b!", Joined[2] is the
    // second character of "abc", "b", and Base[2] is the third element, "c". The write through
    // Items[0] then shows in the default property as "z".
    EXPECT_EQ(EchoLines(), QStringList({"b!", "abc", "b", "c", "z"}));
    // An Integer has no members, so the access ends with 109, the same code as a member access on
    // nil.
    EXPECT_EQ(Run("var n: Integer; begin n := 1; Echo(n.Caption); end;").Code, 109);
}

TEST_F(TAdapterFixture, PublishedProperties)
{
    // Assigning True to the Integer property checks conversion on write: Count stores 1 and echoes
    // "1", while Flag stays Boolean and echoes "True".
    TRunResult r = Run("begin Base.Caption := 'cap'; Base.Count := True; Base.Flag := True; Echo(Base.Caption); "
                       "Echo(Base.Count); Echo(Base.Flag); end;");
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"cap", "1", "True"}));
    EXPECT_EQ(Base.FCount, 1);
    EXPECT_TRUE(Base.FFlag);
}

TEST_F(TAdapterFixture, CastsCheckTheirTarget)
{
    // The expected output is compared just for cases ending with -100; for the others the code
    // alone decides.
    struct Case { const char *body; int code; const char *out; };
    // Upcasts and nil pass; an object of the wrong class or a plain number gives 183. Casts to
    // simple types convert, so Integer('12') + 1 is 13. Integer('x') ends with 0, which is a
    // failure here, not success.
    const Case cases[] = {
        {"begin Echo(TTestBase(Derived).Caption = ''); end;", -100, "True"},
        {"begin Echo(TTestDerived(Base).Caption); end;", 183, ""},
        {"begin Echo(TTestBase(Other).Caption); end;", 183, ""},
        {"begin Echo(TTestBase(5).Caption); end;", 183, ""},
        {"begin Echo(TTestBase(nil) = nil); end;", -100, "True"},
        {"begin Echo(Integer('12') + 1); end;", -100, "13"},
        {"begin Echo(string(5) + 'x'); end;", -100, "5x"},
        {"begin Echo(Integer('x')); end;", 0, ""},
    };
    for (const Case &c : cases) {
        TRunResult r = Run(c.body);
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        if (c.code == -100) {
            EXPECT_EQ(EchoLines(), QStringList({c.out})) << c.body;
        }
    }
}

TEST_F(TAdapterFixture, FreedObjectsReadAsNil)
{
    // After Free the variable compares equal to nil, which gives the one echoed line. Reading
    // Caption then stops the script with 109 before the last Echo can print.
    TRunResult r = Run("begin o := Base.Make; o.Caption := 'x'; o.Free; Echo(o = nil); Echo(o.Caption); end;",
                       "var o: TObject;");
    EXPECT_EQ(r.Code, 109) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"True"}));

    auto *owner = new TComponent(nullptr);
    auto *child = new TTestBase(owner);
    // The variant is taken while the child is alive. Once the owner has deleted it, the variant
    // must yield a null pointer, not the old address, and still report that its object was
    // destroyed.
    Variant held = O2V(child);
    delete owner; // frees the child with it
    EXPECT_EQ(V2O(held), nullptr);
    EXPECT_TRUE(VarObjectDestroyed(held));
}

TEST_F(TAdapterFixture, NilNullAndUnknownRecords)
{
    TRunResult r = Run("begin Echo(nil = nil); Echo(VarIsNullTest); end;");
    // VarIsNullTest is not a known name, and an unknown name ends the script with 104.
    EXPECT_EQ(r.Code, 104);
    EXPECT_EQ(Run("begin BadRecord; end;").Code, 31);
    Variant v;
    TInterpreterArgs args;
    // With no owner object in args, nil and Null are looked up as plain names. They differ: nil is
    // a pointer-typed value, Null a null variant.
    ASSERT_TRUE(GlobalInterpreterAdapter()->GetValue(nullptr, "nil", v, args));
    EXPECT_EQ(v.Type(), varPointer());
    ASSERT_TRUE(GlobalInterpreterAdapter()->GetValue(nullptr, "Null", v, args));
    EXPECT_TRUE(v.IsNull());
}

TEST_F(TAdapterFixture, EventBindingThroughBridges)
{
    const char *decls = "var clicks: Integer;\n"
                        "procedure Clicked(Sender: TObject); begin clicks := clicks + 1; Echo(Sender = Base); end;\n"
                        "function Five: Integer; begin Result := 5; end;";
    // A routine's name assigned to an event property binds the routine and does not call it; P
    // then holds one bridge for it.
    TRunResult r = Run("begin Base.OnClick := Clicked; end;", decls);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    ASSERT_TRUE(bool(Base.FOnClick));
    EXPECT_EQ(P.EventCount(), 1);
    // The event is fired from native code after main has returned, so P must still hold the loaded
    // unit and its variables. The handler raises clicks from unset to 1 and sees Base as Sender.
    Base.FOnClick(&Base);
    EXPECT_EQ(UnitVar(P, "clicks").AsInteger(), 1);
    EXPECT_EQ(EchoLines(), QStringList({"True"}));

    // Binding again replaces the bridge; nil removes it.
    P.CallFunction("main", nullptr, {});
    // Calling main again repeats the assignment without reloading the unit; the count stays at 1
    // because the old bridge goes when the new one comes.
    EXPECT_EQ(P.EventCount(), 1);
    TRunResult n = Run("begin Base.OnClick := nil; end;", decls);
    ASSERT_EQ(n.Code, -100) << n.Message.toStdString();
    EXPECT_FALSE(bool(Base.FOnClick));
    EXPECT_EQ(P.EventCount(), 0);

    // A plain variable gets the function's value, not a binding.
    TRunResult plain = Run("begin x := Five; Echo(x); end;", "var x: Variant;" + QString(decls));
    EXPECT_EQ(plain.Code, -100) << plain.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"5"}));
    EXPECT_EQ(P.EventCount(), 0);
}

TEST_F(TAdapterFixture, DestroyedBridgeClearsItsProperty)
{
    {
        // This program lives in an inner scope so that it is destroyed before Base. Its bridge
        // must clear OnClick on the way out, or Base would keep an event pointing into a program
        // that is gone.
        TInterpreterProgram p;
        p.OnGetValue = [this](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
            if (!args.Obj && Cmp(name, u"Base")) {
                value = O2V(&Base);
                done = true;
            }
        };
        TRunResult r = RunScript("unit T; procedure H(Sender: TObject); begin end; procedure main; "
                                 "begin Base.OnClick := H; end; end.",
                                 &p);
        ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
        ASSERT_TRUE(bool(Base.FOnClick));
    }
    EXPECT_FALSE(bool(Base.FOnClick));
    // The event was registered for TTestBase, and a descendant's object counts as having it.
    EXPECT_TRUE(GlobalInterpreterAdapter()->IsEvent(&Derived, "OnClick"));
    EXPECT_FALSE(GlobalInterpreterAdapter()->IsEvent(&Other, "OnClick"));
}

TEST(InterpreterAdapter, RegistrationRules)
{
    TInterpreterAdapter a;
    // Adding a unit name twice keeps the first entry and ignores the second source. The uses text
    // is split at commas and trimmed, "A, B ,C" giving A, B and C, with an empty entry marking the
    // end.
    a.AddSrcUnit("U", "first", "A, B ,C");
    a.AddSrcUnit("U", "second", "D");
    ASSERT_EQ(a.FSrcUnitList.Count(), 1);
    auto *u = static_cast<TInterpreterSrcUnit *>(a.FSrcUnitList.Items(0));
    EXPECT_EQ(u->FSource, "first");
    EXPECT_EQ(u->FUsesList[0], "A");
    EXPECT_EQ(u->FUsesList[1], "B");
    EXPECT_EQ(u->FUsesList[2], "C");
    EXPECT_TRUE(u->FUsesList[3].isEmpty());
    // A leading comma leaves an empty entry at index 0; A is not moved up to fill it.
    a.AddSrcUnit("V", "x", ",A");
    EXPECT_TRUE(static_cast<TInterpreterSrcUnit *>(a.FSrcUnitList.Items(1))->FUsesList[0].isEmpty());

    // A registration after a lookup is found by the next lookup.
    TInterpreterArgs args;
    Variant v;
    EXPECT_FALSE(a.GetValue(nullptr, "Answer", v, args));
    a.AddConst("U", "Answer", Variant(int32_t(42)));
    // Adding after a lookup resets the sorted flag, so the next lookup has to take the new entry
    // into account. That lookup also ignores case: "answer" finds "Answer".
    EXPECT_FALSE(a.FSorted);
    ASSERT_TRUE(a.GetValue(nullptr, "answer", v, args));
    EXPECT_EQ(v.AsInteger(), 42);

    a.AddSrcVar("U", "X", "Integer", 3, Variant(int32_t(1)), nullptr);
    // Source variables are stricter than source units: a repeated name in the same unit throws,
    // and "x" counts as a repeat of "X".
    EXPECT_THROW(a.AddSrcVar("U", "x", "Integer", 3, Variant(int32_t(1)), nullptr), EInterpreterError);
    // Assigning an adapter to itself must neither empty its lists nor double them.
    a.Assign(&a);
    EXPECT_EQ(a.FConstList.Count(), 1);
    TInterpreterAdapter b;
    b.Assign(&a);
    EXPECT_EQ(b.FConstList.Count(), 1);
    EXPECT_EQ(b.FSrcUnitList.Count(), 2);
    // Constants go, while source units and source variables stay.
    a.ClearNonSource();
    EXPECT_EQ(a.FConstList.Count(), 0);
    EXPECT_EQ(a.FSrcUnitList.Count(), 2);
    EXPECT_EQ(a.SrcVarList().Count(), 1);
}

TEST(InterpreterAdapter, CheckArgsMarksVarArguments)
{
    TInterpreterArgs args;
    args.Count = 2;
    // A name marks an argument that came from a variable. The first has one and the second has
    // none, so the flag is set just when the by-reference parameter is the first: false for the
    // first call below, true for the second.
    args.FVarNames[0] = "x";
    args.FVarNames[1] = "";
    TInterpreterAdapter::CheckArgs(args, 2, TypeArray({varInteger, VarType(varInteger | varVarFlag)}));
    EXPECT_FALSE(args.FHasVars);
    TInterpreterAdapter::CheckArgs(args, 2, TypeArray({VarType(varInteger | varVarFlag), varInteger}));
    EXPECT_TRUE(args.FHasVars);
    EXPECT_THROW(TInterpreterAdapter::CheckArgs(args, 1, TypeArray({})), EInterpreterError);
    // An expected count of -1 switches the count check off, so two arguments pass where an
    // expected count of 1 has just thrown.
    TInterpreterAdapter::CheckArgs(args, -1, TypeArray({}));
}

// Free destroys only what the script made and no holder keeps; the host's
// objects stay whole whatever the script names.
TEST_F(TAdapterFixture, ScriptFreesOnlyWhatItMade)
{
    // Owned by Base, which deletes it; the test must not. It is also the single component Base
    // should be left with after each case.
    auto *child = new TTestBase(&Base);
    Child = child;
    // The host's holder of this test: an object captioned "held".
    P.ScriptObjects().OnHeld = [](const TObject *o) {
        auto *b = dynamic_cast<const TTestBase *>(o);
        return b && b->FCaption == u"held";
    };
    // The children field is the number of components Base must own afterwards. An object from
    // MakeChild raises it to 2 for a while, and freeing it must bring it back to 1.
    struct Case { const char *body; int code; QStringList out; int children; };
    const Case cases[] = {
        {"begin Base.Free; end;", 59, {}, 1},
        {"begin Derived.Free; end;", 59, {}, 1},
        {"begin Child.Free; end;", 59, {}, 1},
        {"begin o := Base; o.Free; end;", 59, {}, 1},
        {"begin o := Base.Make; o.Free; Echo(o = nil); end;", -100, {"True"}, 1},
        // Made with an owner: it leaves its owner as it goes.
        {"begin o := Base.MakeChild; o.Free; Echo(o = nil); end;", -100, {"True"}, 1},
        // A holder keeps it while it holds it.
        {"begin o := Base.Make; o.Caption := 'held'; try o.Free; except Echo('kept'); end; "
         "o.Caption := ''; o.Free; Echo(o = nil); end;",
         -100, {"kept", "True"}, 1},
        // Twice: the second time it is nil.
        {"begin o := Base.Make; o.Free; o.Free; end;", 109, {}, 1},
    };
    for (const Case &c : cases) {
        TRunResult r = Run(c.body, "var o: TObject;");
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.body;
        if (c.code == 59) {
            // The prefix fits both TTestBase and TTestDerived, the two classes whose Free is
            // refused in these cases.
            EXPECT_TRUE(r.Message.contains("Cannot free 'TTest")) << r.Message.toStdString();
        }
        EXPECT_EQ(Base.ComponentCount(), c.children) << c.body;
        EXPECT_EQ(Base.ComponentCount() ? Base.Components(0) : nullptr, child) << c.body;
    }
    EXPECT_EQ(Derived.ClassName(), "TTestDerived");

    TRunResult raised = Run("begin raise Base; end;");
    EXPECT_EQ(raised.Code, 106);
}

// What a script made and left is freed when its program runs again or goes,
// except what an owner took over.
TEST_F(TAdapterFixture, LeftoverObjectsGoWithTheProgram)
{
    // Three fates in one run: a has no owner, b belongs to Base, and c is freed by the script
    // itself. The count of 2 below is therefore a and b.
    TRunResult r = Run("begin a := Base.Make; b := Base.MakeChild; c := Base.Make; c.Free; end;",
                       "var a, b, c: TObject;");
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // These references turn false when their object is destroyed, so they can be tested after the
    // cleanup without touching freed memory.
    TObjectRef<TObject> loose(V2O(UnitVar(P, "a")));
    TObjectRef<TObject> owned(V2O(UnitVar(P, "b")));
    ASSERT_TRUE(loose);
    ASSERT_TRUE(owned);
    // Still there for the host and later calls.
    EXPECT_EQ(P.ScriptObjects().Count(), 2);
    // Running even an empty script clears the previous run's leftovers: a is destroyed, b survives
    // with Base, and the program's list ends up empty because it no longer tracks b either.
    ASSERT_EQ(Run("begin end;").Code, -100);
    EXPECT_FALSE(loose);
    EXPECT_TRUE(owned);
    EXPECT_EQ(Base.ComponentCount(), 1);
    EXPECT_EQ(P.ScriptObjects().Count(), 0);

    {
        TInterpreterProgram program;
        program.OnGetValue = [this](TObject *, const QString &name, Variant &value, TInterpreterArgs &args,
                                    bool &done) {
            if (!args.Obj && Cmp(name, u"Base")) {
                value = O2V(&Base);
                done = true;
            }
        };
        TRunResult made = RunScript("unit T; var a: TObject; procedure main; begin a := Base.Make; end; end.",
                                    &program);
        ASSERT_EQ(made.Code, -100) << made.Message.toStdString();
        // The reference has to be taken inside the scope, while the program and its variable still
        // exist; leaving the scope must then destroy the object.
        loose = V2O(UnitVar(program, "a"));
        ASSERT_TRUE(loose);
    }
    EXPECT_FALSE(loose);
}

TEST_F(TAdapterFixture, BridgesBelongToTheirInterpreter)
{
    const char *bind = "unit T; procedure H(Sender: TObject); begin end; procedure main; begin Base.OnClick := H; end; end.";
    const char *unbind = "unit T; procedure main; begin Base.OnClick := nil; end; end.";
    auto expose = [this](TInterpreterProgram &p) {
        p.OnGetValue = [this](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
            if (!args.Obj && Cmp(name, u"Base")) {
                value = O2V(&Base);
                done = true;
            }
        };
    };
    // Held by pointer so that this program can be destroyed in mid-test while b and Base live on.
    auto a = std::make_unique<TInterpreterProgram>();
    TInterpreterProgram b;
    expose(*a);
    expose(b);
    ASSERT_EQ(RunScript(bind, a.get()).Code, -100);
    ASSERT_EQ(a->EventCount(), 1);
    // The second program clears the property, but the bridge belongs to the first and stays in its
    // count. When the first binds again the count is still 1, not 2, and destroying it clears the
    // property.
    ASSERT_EQ(RunScript(unbind, &b).Code, -100);
    EXPECT_FALSE(bool(Base.FOnClick));
    EXPECT_EQ(a->EventCount(), 1); // not freed by the other interpreter
    ASSERT_EQ(RunScript(bind, a.get()).Code, -100);
    EXPECT_EQ(a->EventCount(), 1);
    a.reset();
    EXPECT_FALSE(bool(Base.FOnClick));
}
