// The unit's two event types: a script function bound to a notify or a
// help event of a native object runs when the object fires it.
#include <gtest/gtest.h>

#include "BindingsTestSupport.h"

namespace {

// Checks that events of a native object reach functions written in script. A probe component
// carries two event fields, and the binding block publishes them to scripts as OnPing and OnHelp.
// A script creates two probes and assigns its own functions to them; after that run has returned,
// the test finds the probes through the program's variables and fires the fields from C++. The
// program object is therefore declared outside the run and stays alive until the last event has
// been fired.
class TClassesEventProbe : public TComponent
{
    DQ_CLASS(TClassesEventProbe, TComponent)
public:
    explicit TClassesEventProbe(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    TNotifyEvent FOnPing;
    TEvent<uint16_t, int32_t, bool &> FOnHelp; // fired through its real signature below
    bool FireHelp(uint16_t Command, int32_t Data, bool &CallHelp)
    {
        // The field's type names the parameters but no result, so the call goes through a cast
        // pointer that returns bool and takes the method's Data as its leading object argument.
        // The event must be bound first, because Code is called without a check.
        const TMethod &m = FOnHelp.Method();
        using THelpCode = bool (*)(TObject *, uint16_t, int32_t, bool &);
        return reinterpret_cast<THelpCode>(m.Code)(m.Data, Command, Data, CallHelp);
    }
};

const TTypeInfo *TypeInfoClassesHelpEvent()
{
    // This description must agree with the pointer type in FireHelp: Word for uint16_t, Integer
    // for int32_t, pfVar for the reference, and a Boolean result.
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("THelpEvent"),
                                               {{QStringLiteral("Command"), 0, QStringLiteral("Word")},
                                                {QStringLiteral("Data"), 0, QStringLiteral("Integer")},
                                                {QStringLiteral("CallHelp"), pfVar, QStringLiteral("Boolean")}},
                                               QStringLiteral("Boolean"));
    return t;
}

} // namespace

DQ_BEGIN_CLASS(TClassesEventProbe)
    b.Event("OnPing", TypeInfoNotifyEvent(), &Self::FOnPing);
    b.Event("OnHelp", TypeInfoClassesHelpEvent(), &Self::FOnHelp);
DQ_END_CLASS

TEST(ClassesUnit, NotifyAndHelpEventsCallTheBoundScriptFunctions)
{
    EnsureBoundUnits();
    static const DQBind::TUnit unit = [] {
        DQBind::TUnit u(QStringLiteral("ClassesEventProbe"));
        u.Class(TClassesEventProbe::StaticClass()).Constructor<TClassesEventProbe, TComponent *>();
        return u;
    }();
    // The adapter is global, so the flag keeps a repeated run of this test in one process from
    // registering the unit again.
    static bool registered = false;
    if (!registered) {
        DQBind::RegisterUnit(GlobalInterpreterAdapter(), unit);
        registered = true;
    }
    TInterpreterProgram program;
    const TBoundRun r = RunBound(
        QStringLiteral("program ClassesEvents; var p, q: TObject; "
                       "procedure Ping(Sender: TObject); begin Echo(Sender = p); end; "
                       "function AskVar(Command: Integer; Data: Integer; var CallHelp: Boolean): Boolean; "
                       "begin Echo(Command + Data); CallHelp := False; Result := True; end; "
                       "function AskPlain(Command: Integer; Data: Integer; CallHelp: Boolean): Boolean; "
                       "begin CallHelp := False; Result := Data > 0; end; "
                       "begin p := TClassesEventProbe.Create(nil); p.OnPing := Ping; p.OnHelp := AskVar; "
                       "q := TClassesEventProbe.Create(nil); q.OnHelp := AskPlain; end."),
        &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // Gives null for an unknown variable or an object of another class, which the assertion below
    // catches before either pointer is used.
    auto probeOf = [&program](const char *Name) {
        TInterpreterVar *v = program.Adapter()->SrcVarList().FindVar(QString(), QString::fromLatin1(Name));
        return v ? dynamic_cast<TClassesEventProbe *>(V2O(v->Value)) : nullptr;
    };
    TClassesEventProbe *p = probeOf("p");
    TClassesEventProbe *q = probeOf("q");
    ASSERT_TRUE(p && q);
    BoundEchoLines().clear();
    p->FOnPing(p);
    EXPECT_EQ(BoundEchoLines(), QStringList{QStringLiteral("True")});
    // A var third parameter gives its final value back; a plain one does not.
    bool callHelp = true;
    // 60000 does not fit a signed 16-bit number: read as one, it would be -5536 and the echo -5529
    // instead of 60007.
    EXPECT_TRUE(p->FireHelp(60000, 7, callHelp));
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(BoundEchoLines().last(), QStringLiteral("60007"));
    // Set to true again because AskVar left it false; only then does a true value afterwards show
    // that AskPlain changed just its own copy.
    callHelp = true;
    EXPECT_FALSE(q->FireHelp(1, 0, callHelp));
    EXPECT_TRUE(callHelp);
    EXPECT_TRUE(q->FireHelp(1, 5, callHelp));
}
