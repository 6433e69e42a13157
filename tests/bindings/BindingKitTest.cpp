// The kit's generated wrappers through the real interpreter: argument
// conversions and their range errors, var parameters, indexed and default
// properties, constructors and who may free what, not-implemented members.
#include <gtest/gtest.h>

#include "BindingsTestSupport.h"
#include "platform/core/Component.h"
#include "platform/core/Strings.h"

using namespace DQBind;

enum TKitProbeColour : uint8_t { kpcRed, kpcGreen, kpcBlue };

template <>
struct DQBind::TEnumRange<TKitProbeColour>
{
    static constexpr int64_t Low = 0;
    static constexpr int64_t High = 2;
};

class TKitProbe : public TComponent
{
    DQ_CLASS(TKitProbe, TComponent)
public:
    explicit TKitProbe(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    int32_t Twice(int32_t N) const { return 2 * N; }
    void Bump(int32_t &N) { N += Step; }
    bool Split(const QString &Text, QString &Head, int32_t &Rest)
    {
        Head = Text.left(1);
        Rest = int32_t(Text.size()) - 1;
        return !Text.isEmpty();
    }
    int32_t ColourOrd(TKitProbeColour C) const { return int32_t(C); }
    int32_t Mask(TSet<TKitProbeColour> S) const { return int32_t(S.ToOrd()); }
    int32_t Lines(TStringList *L) const { return L ? L->Count() : -1; }
    Byte SmallByte() const { return Byte(200); }
    DateTime Day() const { return DateTime(2.0); }
    int64_t Big() const { return 5000000000LL; }
    int32_t ByteSum(const QByteArray &B) const
    {
        int32_t sum = 0;
        for (char c : B)
            sum += uint8_t(c);
        return sum;
    }
    QByteArray Bytes() const { return QByteArray("\x01\xFF", 2); }
    int32_t Cell(int32_t Row, int32_t Col) const { return Row * 10 + Col + Step; }
    void SetCell(int32_t, int32_t, int32_t V) { Step = V; }
    int32_t Step = 1;
    // Fired from the tests: (Sender, Count, var Answer).
    TEvent<TObject *, int32_t, bool &> FOnAsk;
};

// A probe of a subclass: its own registration of a member comes first.
class TKitProbeChild : public TKitProbe
{
    DQ_CLASS(TKitProbeChild, TKitProbe)
public:
    using TKitProbe::TKitProbe;
};

const TTypeInfo *TypeInfoKitAskEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TKitAskEvent"),
                                               {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")},
                                                {QStringLiteral("Count"), 0, QStringLiteral("Integer")},
                                                {QStringLiteral("Answer"), 1, QStringLiteral("Boolean")}});
    return t;
}

DQ_BEGIN_CLASS(TKitProbe)
    b.Event("OnAsk", TypeInfoKitAskEvent(), &Self::FOnAsk);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TKitProbeChild)

namespace {

QString KitParentWord(TKitProbe *) { return QStringLiteral("parent"); }
QString KitChildWord(TKitProbeChild *) { return QStringLiteral("child"); }
QString KitWrappedName(TKitProbe *) { return QStringLiteral("wrapper"); }
TKitProbeChild *KitMakeChild() { return DQScriptCreated(new TKitProbeChild); }

TStringList *KitHostList()
{
    // An object the host keeps: no script may free it.
    static TStringList list;
    return &list;
}

void RegisterKitProbe()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureBoundUnits();
    static const TUnit unit = [] {
        TUnit u(QStringLiteral("KitProbe"));
        u.Class(TKitProbe::StaticClass())
            .Constructor<TKitProbe, TComponent *>()
            .Method<TKitProbe, &TKitProbe::Twice>(QStringLiteral("Twice"))
            .Method<TKitProbe, &TKitProbe::Bump>(QStringLiteral("Bump"))
            .Method<TKitProbe, &TKitProbe::Split>(QStringLiteral("Split"))
            .Method<TKitProbe, &TKitProbe::ColourOrd>(QStringLiteral("ColourOrd"))
            .Method<TKitProbe, &TKitProbe::Mask>(QStringLiteral("Mask"))
            .Method<TKitProbe, &TKitProbe::Lines>(QStringLiteral("Lines"))
            .Read<TKitProbe, &TKitProbe::SmallByte>(QStringLiteral("SmallByte"))
            .Read<TKitProbe, &TKitProbe::Day>(QStringLiteral("Day"))
            .Read<TKitProbe, &TKitProbe::Big>(QStringLiteral("Big"))
            .Method<TKitProbe, &TKitProbe::ByteSum>(QStringLiteral("ByteSum"))
            .Read<TKitProbe, &TKitProbe::Bytes>(QStringLiteral("Bytes"))
            .DefaultIndexed<TKitProbe, &TKitProbe::Cell, &TKitProbe::SetCell>(QStringLiteral("Cell"))
            .NotImplementedGet(TKitProbe::StaticClass(), QStringLiteral("Sort"), 0)
            .Func<&KitHostList>(QStringLiteral("KitHostList"))
            .Func<&KitMakeChild>(QStringLiteral("KitMakeChild"))
            .Read<TKitProbe, &KitParentWord>(QStringLiteral("Word"))
            .Read<TKitProbe, &KitWrappedName>(QStringLiteral("Name"))
            .Class(TKitProbeChild::StaticClass())
            .Read<TKitProbeChild, &KitChildWord>(QStringLiteral("Word"))
            .Event<TObject *, int32_t, bool &>(QStringLiteral("TKitAskEvent"));
        return u;
    }();
    RegisterUnit(GlobalInterpreterAdapter(), unit);
}

struct TKitCase
{
    const char *Body; // statements run with p a new probe
    const char *Echoed;
    int Code = -100;
    const char *Message = nullptr;
};

} // namespace

TEST(BindingKit, WrappersConvertArgumentsAndResults)
{
    RegisterKitProbe();
    const TKitCase cases[] = {
        {"Echo(p.Twice(21)); Echo(p.Twice('4'));", "42|8"},
        {"Echo(p.Twice(3000000000));", nullptr, 0, "Range check error"},
        {"Echo(p.Twice('x'));", nullptr, 0},
        {"Echo(p.Twice(1, 2));", nullptr, 181},
        {"Echo(p.Twice);", nullptr, 182},
        // Enumerations are range checked; sets come as masks or ordinals.
        {"Echo(p.ColourOrd(2));", "2"},
        {"Echo(p.ColourOrd(3));", nullptr, 0, "Range check error: 3 is outside 0..2"},
        {"Echo(p.Mask([0, 2])); Echo(p.Mask(5)); Echo(p.Mask([33]));", "5|5|2"},
        // Objects are cast to the parameter's class; nil passes.
        {"var l: TObject; begin l := TStringList.Create; l.Add('a'); Echo(p.Lines(l)); Echo(p.Lines(nil)); l.Free;",
         "1|-1"},
        {"Echo(p.Lines(p));", nullptr, 0, "Invalid class typecast"},
        {"Echo(p.Lines(12));", nullptr, 53},
        // Result kinds.
        {"Echo(VarType(p.SmallByte)); Echo(p.SmallByte); Echo(VarType(p.Day)); Echo(VarType(p.Big));",
         "17|200|7|20"},
        // Byte arrays: platform arrays of bytes (a text gives its UTF-8).
        {"Echo(p.ByteSum(VarArrayOf([1, 2, 255]))); Echo(p.ByteSum('AB')); Echo(VarType(p.Bytes)); "
         "Echo(p.ByteSum(p.Bytes));",
         "258|131|8209|256"},
        {"Echo(p.ByteSum(VarArrayOf([256])));", nullptr, 0, "Range check error"},
        // Indexed and default indexed properties.
        {"Echo(p.Cell[2, 3]); Echo(p[2, 3]); p[0, 0] := 5; Echo(p.Cell[0, 0]);", "24|24|5"},
        {"p.Sort;", nullptr, 2, "TKitProbe.Sort"},
    };
    for (const TKitCase &c : cases) {
        SCOPED_TRACE(c.Body);
        QString body = QString::fromUtf8(c.Body);
        // A body with its own var section brings its own begin.
        QString src = body.startsWith(u"var ")
                           ? body.replace(QStringLiteral("var l: TObject; begin"),
                                          QStringLiteral("var p, l: TObject; begin p := TKitProbe.Create(nil);")) +
                                 QStringLiteral(" p.Free; end;")
                           : QStringLiteral("var p: TObject; begin p := TKitProbe.Create(nil); %1 p.Free; end;")
                                 .arg(body);
        CheckBoundRun(RunBound(src), {c.Body, c.Echoed, c.Code, c.Message});
    }
}

TEST(BindingKit, VarParametersComeBackOnlyToVariables)
{
    RegisterKitProbe();
    const TBoundRun r = RunBound(QStringLiteral(
        "var p: TObject; n, rest: Integer; head: string; ok: Boolean; "
        "begin p := TKitProbe.Create(nil); n := 1; p.Bump(n); p.Bump(n); Echo(n); "
        "ok := p.Split('abc', head, rest); Echo(ok); Echo(head); Echo(rest); p.Free; end;"));
    EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(BoundEchoLines(), (QStringList{"3", "True", "a", "2"}));
    // An expression names nothing to come back to: refused, named.
    const TBoundRun e = RunBound(QStringLiteral(
        "var p: TObject; n: Integer; begin p := TKitProbe.Create(nil); n := 1; try p.Bump(n + 0); finally "
        "p.Free; end; end;"));
    EXPECT_EQ(e.Code, 66);
    EXPECT_TRUE(e.Message.contains(QStringLiteral("'n + 0'"))) << e.Message.toStdString();
    // The registered type words carry the var mark where the signature has
    // a non-const reference.
    const TTypeArray words = TypeWords<const QString &, QString &, int32_t &, int32_t>();
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], varVarFlag);
    EXPECT_EQ(words[2], varVarFlag);
    EXPECT_EQ(words[3], 0);
}

TEST(BindingKit, ScriptsFreeOnlyWhatTheyMade)
{
    RegisterKitProbe();
    // A made object goes with Free; one owned by a made component goes with
    // its owner when the script leaves it; the host's list stays.
    TBoundRun r = RunBound(QStringLiteral("var a, b: TObject; begin a := TKitProbe.Create(nil); "
                                          "b := TKitProbe.Create(a); a.Free; Echo('ok'); end;"));
    EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
    const int before = KitHostList()->Count();
    KitHostList()->Add(QStringLiteral("kept"));
    r = RunBound(QStringLiteral("begin KitHostList.Free; end;"));
    EXPECT_EQ(r.Code, 59) << r.Message.toStdString();
    EXPECT_EQ(KitHostList()->Count(), before + 1);
    // What the script left is its program's until the program goes.
    {
        TInterpreterProgram program;
        TBoundRun run = RunBound(QStringLiteral("var a: TObject; begin a := TKitProbe.Create(nil); end;"), &program);
        ASSERT_EQ(run.Code, -100) << run.Message.toStdString();
        EXPECT_EQ(program.ScriptObjects().Count(), 1);
    }
}

TEST(BindingKit, LookupRules)
{
    RegisterKitProbe();
    const TBoundRun r = RunBound(QStringLiteral(
        "var p, c: TObject; begin p := TKitProbe.Create(nil); c := KitMakeChild; "
        "Echo(p.Word); Echo(c.Word); p.Name := 'Real'; Echo(p.Name); p.Free; c.Free; end;"));
    // Descendant first; a published property before a registered member.
    EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(BoundEchoLines(), (QStringList{"parent", "child", "Real"}));
    // A class value reaches only what its own class registered.
    EXPECT_NE(RunBound(QStringLiteral("begin TKitProbeChild.Create(nil); end;")).Code, -100);
    // A member registered without an implementation names the class it was
    // registered on, whatever the object's class.
    const TBoundRun sorted = RunBound(QStringLiteral("var c: TObject; begin c := KitMakeChild; c.Sort; end;"));
    EXPECT_EQ(sorted.Code, 2);
    EXPECT_TRUE(sorted.Message.contains(u"TKitProbe.Sort not implemented")) << sorted.Message.toStdString();
    EXPECT_FALSE(sorted.Message.contains(u"TKitProbeChild")) << sorted.Message.toStdString();
}

TEST(BindingKit, GeneratedEventBridgesWriteBackOnlyVarParameters)
{
    RegisterKitProbe();
    TInterpreterProgram program;
    const TBoundRun r = RunBound(
        QStringLiteral("program KitEvents; var p, q: TObject; "
                       "procedure Ask(Sender: TObject; Count: Integer; var Answer: Boolean); "
                       "begin Count := 99; Answer := not Answer; end; "
                       "procedure Refuse(Sender: TObject; Count: Integer; var Answer: Boolean); "
                       "begin Answer := True; raise Exception.Create('refused'); end; "
                       "begin p := TKitProbe.Create(nil); p.OnAsk := Ask; "
                       "q := TKitProbe.Create(nil); q.OnAsk := Refuse; end."),
        &program);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    auto probeOf = [&program](const char *Name) {
        TInterpreterVar *v = program.Adapter()->SrcVarList().FindVar(QString(), QString::fromLatin1(Name));
        return v ? dynamic_cast<TKitProbe *>(V2O(v->Value)) : nullptr;
    };
    TKitProbe *p = probeOf("p");
    TKitProbe *q = probeOf("q");
    ASSERT_TRUE(p && q);
    ASSERT_TRUE(bool(p->FOnAsk) && bool(q->FOnAsk));
    int count = 5;
    bool answer = false;
    p->FOnAsk(p, count, answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(count, 5); // not a var parameter: the script's change stays there
    p->FOnAsk(p, count, answer);
    EXPECT_FALSE(answer);
    // The script raised: its exception comes out and the answer is as it was.
    EXPECT_ANY_THROW(q->FOnAsk(q, count, answer));
    EXPECT_FALSE(answer);
}
