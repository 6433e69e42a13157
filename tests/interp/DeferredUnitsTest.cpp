// Units an adapter registers on the first lookup that may reach them: each
// way of looking a name up registers them before it answers, and answers as
// if they had been there from the start; a lookup of any other name, or of a
// member's name without owner object, leaves them waiting; a registration
// that fails is tried again by the next lookup.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/NameCompare.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterEvent.h"

namespace {

int DeferredRegistrations = 0;
int DeferredFailuresLeft = 0;

void DeferredTwiceFn(Variant &Value, TInterpreterArgs &Args) { Value = Variant(Args.Values[0].AsInteger() * 2); }
void DeferredKindGet(Variant &Value, TInterpreterArgs &) { Value = Variant("deferred"); }
void DeferredKindSet(const Variant &, TInterpreterArgs &) {}
void DeferredElementGet(Variant &Value, TInterpreterArgs &) { Value = Variant("element"); }
void DeferredEventCode() {}
TInterpreterEvent *DeferredNoBridge(TInterpreterExpression *, TObject *, const QString &, const QString &,
                                    const QString &)
{
    return nullptr;
}

bool DeferredTestNames(QStringView Identifier)
{
    for (const char16_t *name : {u"DeferredAnswer", u"DeferredTwice", u"DeferredKind", u"TDeferredRec",
                                 u"TDeferredEvent", u"DeferredUnit", u"OnDeferred"})
        if (Cmp(Identifier, QStringView(name)))
            return true;
    return false;
}

void DeferredTestRegister(TInterpreterAdapter *A)
{
    if (DeferredFailuresLeft > 0) {
        --DeferredFailuresLeft;
        throw Exception(QStringLiteral("module missing"));
    }
    ++DeferredRegistrations;
    A->AddExtUnit("DeferredUnit");
    A->AddConst("DeferredUnit", "DeferredAnswer", Variant(int32_t(42)));
    A->AddFunction("DeferredUnit", "DeferredTwice", DeferredTwiceFn, 1, TypeArray({varInteger}), varInteger);
    A->AddGet(TComponent::StaticClass(), "DeferredKind", DeferredKindGet, 0, TypeArray({}), varString);
    A->AddSet(TComponent::StaticClass(), "DeferredKind", DeferredKindSet, 0, TypeArray({}));
    A->AddIDGet(TComponent::StaticClass(), DeferredElementGet, 1, TypeArray({varInteger}), varString);
    A->AddRec("DeferredUnit", "TDeferredRec", 8, {RFD("X", 0, varInteger)}, nullptr, nullptr, nullptr);
    A->AddHandler("DeferredUnit", "TDeferredEvent", DeferredNoBridge, DeferredEventCode);
    A->AddEvent("DeferredUnit", TComponent::StaticClass(), "OnDeferred");
}

// The plain ones: the constant and the function.
bool DeferredTestPlainNames(QStringView Identifier)
{
    return Cmp(Identifier, u"DeferredAnswer") || Cmp(Identifier, u"DeferredTwice");
}

const TInterpreterDeferredUnits DeferredTestUnits{&DeferredTestNames, &DeferredTestPlainNames,
                                                  &DeferredTestRegister};

struct TDeferredLookup
{
    const char *Way;
    // The lookup; true when it answered what the deferred units register.
    std::function<bool(TInterpreterAdapter &, TComponent &)> Run;
};

} // namespace

TEST(InterpreterDeferredUnits, EveryWayOfLookingUpRegistersThemFirst)
{
    const TDeferredLookup lookups[] = {
        {"plain name known", [](TInterpreterAdapter &a, TComponent &) { return a.MayKnowPlainName("deferredANSWER"); }},
        {"constant",
         [](TInterpreterAdapter &a, TComponent &) {
             TInterpreterArgs args;
             Variant v;
             return a.GetValue(nullptr, "DeferredAnswer", v, args) && v.AsInteger() == 42;
         }},
        {"function",
         [](TInterpreterAdapter &a, TComponent &) {
             TInterpreterArgs args;
             args.Count = 1;
             args.Values[0] = Variant(int32_t(5));
             Variant v;
             return a.GetValue(nullptr, "DeferredTwice", v, args) && v.AsInteger() == 10;
         }},
        {"member read",
         [](TInterpreterAdapter &a, TComponent &o) {
             TInterpreterArgs args;
             args.Obj = &o;
             args.ObjTyp = varObject();
             Variant v;
             return a.GetValue(nullptr, "DeferredKind", v, args) && VarToStr(v) == "deferred";
         }},
        {"member write",
         [](TInterpreterAdapter &a, TComponent &o) {
             TInterpreterArgs args;
             args.Obj = &o;
             args.ObjTyp = varObject();
             return a.SetValue(nullptr, "DeferredKind", Variant(int32_t(1)), args);
         }},
        {"default element",
         [](TInterpreterAdapter &a, TComponent &o) {
             TInterpreterArgs args;
             args.Count = 1;
             args.Values[0] = Variant(int32_t(0));
             Variant v;
             return a.GetElement(nullptr, O2V(&o), v, args) && VarToStr(v) == "element";
         }},
        {"record type", [](TInterpreterAdapter &a, TComponent &) { return a.GetRec("TDeferredRec") != nullptr; }},
        {"unit", [](TInterpreterAdapter &a, TComponent &) { return a.UnitExists("DeferredUnit"); }},
        {"event property", [](TInterpreterAdapter &a, TComponent &o) { return a.IsEvent(&o, "OnDeferred"); }},
        {"event type",
         [](TInterpreterAdapter &a, TComponent &o) {
             return a.NewEvent("U", "F", "TDeferredEvent", nullptr, &o, "OnDeferred").Code ==
                    reinterpret_cast<void *>(&DeferredEventCode);
         }},
    };
    for (const TDeferredLookup &l : lookups) {
        SCOPED_TRACE(l.Way);
        DeferredRegistrations = 0;
        TInterpreterAdapter a;
        TComponent o(nullptr);
        a.SetDeferredUnits(&DeferredTestUnits);
        EXPECT_TRUE(l.Run(a, o));
        EXPECT_FALSE(a.HasDeferredUnits());
        EXPECT_EQ(DeferredRegistrations, 1);
        // Once registered they stay: the same lookup again registers nothing.
        EXPECT_TRUE(l.Run(a, o));
        EXPECT_EQ(DeferredRegistrations, 1);
    }
}

TEST(InterpreterDeferredUnits, OtherLookupsLeaveThemWaitingAndFailuresAreRetried)
{
    DeferredRegistrations = 0;
    TInterpreterAdapter a;
    a.AddConst("Here", "HereAnswer", Variant(int32_t(7)));
    a.AddIDGet(TComponent::StaticClass(), DeferredKindGet, 1, TypeArray({varInteger}), varString);
    a.SetDeferredUnits(&DeferredTestUnits);
    TComponent o(nullptr);
    TInterpreterArgs args;
    Variant v;
    // Names of their own, unknown names and an element the registered
    // default member answers: nothing of the deferred units is needed.
    EXPECT_TRUE(a.GetValue(nullptr, "HereAnswer", v, args));
    EXPECT_FALSE(a.GetValue(nullptr, "Nowhere", v, args));
    EXPECT_FALSE(a.MayKnowPlainName("Nowhere"));
    // A member's name without owner object: no plain name has it, so such a
    // lookup finds nothing with the deferred units there either.
    EXPECT_FALSE(a.MayKnowPlainName("DeferredKind"));
    EXPECT_FALSE(a.GetValue(nullptr, "DeferredKind", v, args));
    args.Count = 1;
    args.Values[0] = Variant(int32_t(0));
    EXPECT_TRUE(a.GetElement(nullptr, O2V(&o), v, args));
    EXPECT_EQ(VarToStr(v), "deferred");
    EXPECT_TRUE(a.HasDeferredUnits());
    EXPECT_EQ(DeferredRegistrations, 0);

    // A registration that fails reaches the lookup and stays to be tried.
    DeferredFailuresLeft = 1;
    EXPECT_THROW(a.MayKnowPlainName("DeferredAnswer"), Exception);
    EXPECT_TRUE(a.HasDeferredUnits());
    EXPECT_TRUE(a.MayKnowPlainName("DeferredAnswer"));
    EXPECT_EQ(DeferredRegistrations, 1);

    // A copy of an adapter holds what it still deferred.
    DeferredRegistrations = 0;
    TInterpreterAdapter source;
    source.SetDeferredUnits(&DeferredTestUnits);
    TInterpreterAdapter copy;
    copy.Assign(&source);
    EXPECT_EQ(DeferredRegistrations, 1);
    EXPECT_TRUE(copy.UnitExists("DeferredUnit"));
    // Clearing the native registrations drops what was deferred too.
    TInterpreterAdapter cleared;
    cleared.SetDeferredUnits(&DeferredTestUnits);
    cleared.ClearNonSource();
    EXPECT_FALSE(cleared.HasDeferredUnits());
    EXPECT_FALSE(cleared.UnitExists("DeferredUnit"));
}
