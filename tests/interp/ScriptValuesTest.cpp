/*
 * Checks how the script interpreter's values behave without running a script: objects, pointers,
 * sets, records and arrays inside a Variant, then argument blocks, variable lists and text
 * helpers. NewArray supplies arrays, and ErrorCode turns whatever a call throws into a number, so
 * a refusal is compared by its code. Steps inside a test often build on the value left by the step
 * before, so their order matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Strings.h"
#include "report/interp/InterpreterArgs.h"
#include "report/interp/InterpreterVars.h"
#include "report/interp/ScriptUtils.h"
#include "report/interp/ScriptValues.h"

namespace {

// -100 means that nothing was thrown, which keeps it apart from 0, the result for an exception
// without an interpreter code. Handlers are tried in order, so the specific one stands first.
int ErrorCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EInterpreterError &e) {
        return e.FErrCode;
    } catch (const std::exception &) {
        return 0;
    }
    return -100;
}

// Each pair is the low and high bound of one dimension: {{1, 3}, {1, 2}} is 3 by 2 and {{0, -1}}
// is empty. The buffers have ten places, so a caller may pass at most ten pairs.
Variant NewArray(std::initializer_list<std::pair<int, int>> bounds, int itemType,
                 const TDataTypeRef &dt = nullptr)
{
    int32_t lo[10], hi[10];
    int d = 0;
    for (auto &b : bounds) {
        lo[d] = b.first;
        hi[d] = b.second;
        ++d;
    }
    return Array2V(InterpreterArrayInit(d, lo, hi, itemType, dt));
}

} // namespace

TEST(ScriptValues, KindsAreDistinctAndStable)
{
    std::set<VarType> codes = {varRecord(), varObject(), varClass(), varPointer(), varSet(), varArray()};
    EXPECT_EQ(codes.size(), 6u);
    for (VarType c : codes) {
        EXPECT_GE(c, varFirstCustomType);
        EXPECT_NE(c, varString);
        EXPECT_NE(c, varUString);
    }
    EXPECT_EQ(varArray(), varArray());
}

TEST(ScriptValues, ConversionsCheckKinds)
{
    // A nil object keeps the object type, and an empty variant reads as nil too. Other types are
    // refused: 53 for objects, classes and pointers, 109 for records.
    Variant nilObj = O2V(nullptr);
    EXPECT_EQ(nilObj.Type(), varObject());
    EXPECT_EQ(V2O(nilObj), nullptr);
    EXPECT_EQ(V2O(Variant()), nullptr);
    EXPECT_EQ(ErrorCode([] { V2O(Variant(int32_t(5))); }), 53);
    EXPECT_EQ(ErrorCode([] { V2C(Variant("x")); }), 53);
    EXPECT_EQ(ErrorCode([] { V2P(Variant(1.5)); }), 53);
    EXPECT_EQ(ErrorCode([] { V2R(Variant(int32_t(1))); }), 109);
    EXPECT_EQ(ErrorCode([] { NotImplemented("Thing "); }), 2);
    try {
        NotImplemented("Ole automation call");
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.Message(), "Internal interpreter error: Ole automation callnot implemented");
    }
    // The variants do not own the object. After reset the copy still exists but reads as nil
    // instead of giving a dangling address.
    auto obj = std::make_unique<TObject>();
    Variant held = O2V(obj.get());
    Variant copy = held;
    EXPECT_EQ(V2O(copy), obj.get());
    obj.reset();
    EXPECT_EQ(V2O(copy), nullptr);
    EXPECT_EQ(V2C(C2V(TObject::StaticClass())), TObject::StaticClass());
    // Elements 0 and 3 give the bits 1 + 8 = 9; element 35 lies past 32 bits and leaves the result
    // unchanged.
    EXPECT_EQ(V2S(VarArrayOf({Variant(int32_t(0)), Variant(int32_t(3)), Variant(int32_t(35))})), 9);
    EXPECT_EQ(V2S(S2V(6)), 6);
}

TEST(ScriptValues, PointersOfObjectsLeadBackOnlyWhileTheyLive)
{
    auto remembered = std::make_unique<TStringList>();
    auto never = std::make_unique<TStringList>();
    // An object value turned into a pointer is remembered; O2P does the same
    // for native code.
    void *p = V2P(O2V(remembered.get()));
    EXPECT_EQ(p, static_cast<void *>(remembered.get()));
    EXPECT_EQ(P2O(p), remembered.get());
    auto direct = std::make_unique<TStringList>();
    EXPECT_EQ(P2O(O2P(direct.get())), direct.get());
    // Addresses that never were pointer values of objects, and nil.
    EXPECT_EQ(P2O(never.get()), nullptr);
    int32_t plain = 7;
    EXPECT_EQ(P2O(&plain), nullptr);
    EXPECT_EQ(P2O(nullptr), nullptr);
    EXPECT_EQ(O2P(nullptr), nullptr);
    // Once the object is gone its address leads nowhere.
    remembered.reset();
    EXPECT_EQ(P2O(p), nullptr);
    // Many short-lived objects: the dead ones are dropped, the live stay.
    std::vector<std::unique_ptr<TObject>> many;
    // Each odd round destroys its object at once, leaving 1000 of 2000. A later object may get a
    // freed address again, so an entry for a dead one must not hide it.
    for (int i = 0; i < 2000; ++i) {
        many.push_back(std::make_unique<TObject>());
        O2P(many.back().get());
        if (i % 2)
            many.pop_back();
    }
    for (const auto &o : many)
        EXPECT_EQ(P2O(o.get()), o.get());
    EXPECT_EQ(P2O(direct.get()), direct.get());
}

TEST(ScriptValues, TypeNamesAndSizes)
{
    // Names match without regard to case. Extended has no code of its own here and gives 0, as the
    // empty name does.
    struct Case { const char *name; int code; };
    const Case cases[] = {{"STRING", 256}, {"Integer", 3}, {"Extended", 0}, {"", 0}, {"byte", 17},
                          {"smallint", 2}, {"WordBool", 11}, {"TDateTime", 7}, {"double", 5}, {"char", 256}};
    for (const Case &c : cases)
        EXPECT_EQ(TypeName2VarTyp(c.name), c.code) << c.name;
    EXPECT_EQ(TypeName2VarTyp("tobject"), varObject());
    EXPECT_EQ(Typ2Size(2), 2);
    EXPECT_EQ(Typ2Size(3), 4);
    EXPECT_EQ(Typ2Size(5), 8);
    EXPECT_EQ(Typ2Size(17), 1);
    EXPECT_EQ(Typ2Size(256), 0);
    EXPECT_EQ(Typ2Size(0), int(sizeof(Variant)));
}

TEST(ScriptValues, TypedConversions)
{
    // Converting an empty variant to code 5 gives a Currency, whereas Init with the same code
    // below gives a Double, so the two paths are not interchangeable.
    EXPECT_EQ(InterpreterVarAsType(Variant(), 5).Type(), varCurrency);
    EXPECT_EQ(InterpreterVarAsType(Variant(), 3).Type(), varInteger);
    EXPECT_EQ(InterpreterVarAsType(Variant(), 256).AsString(), "");
    EXPECT_EQ(InterpreterVarAsType(Variant("12"), 3).AsInteger(), 12);
    EXPECT_EQ(InterpreterVarAsType(Variant("x"), 0).AsString(), "x");
    EXPECT_EQ(Var2Type(Variant(true), 3).AsInteger(), 1);
    Variant init;
    TInterpreterSimpleDataType(3).Init(init);
    EXPECT_EQ(init.Type(), varInteger);
    TInterpreterSimpleDataType(5).Init(init);
    EXPECT_EQ(init.Type(), varDouble);
    TInterpreterSimpleDataType(varObject()).Init(init);
    EXPECT_TRUE(init.IsEmpty());
}

TEST(ScriptValues, ArraysLayoutAndBounds)
{
    Variant m = NewArray({{1, 3}, {1, 2}}, 3);
    TInterpreterArrayRec *a = V2Array(m);
    EXPECT_EQ(a->Size, 6);
    // The first index runs fastest: offset = (i1 - 1) + 3 * (i2 - 1), so {2, 1} gives 1 and {1, 2}
    // gives 3. In bad, 0 lies below the low bound 1.
    int32_t lo[] = {1, 1}, hi[] = {3, 2};
    int32_t i21[] = {2, 1}, i12[] = {1, 2}, bad[] = {0, 1};
    EXPECT_EQ(GetArrayOffset(2, lo, hi, i21), 1);
    EXPECT_EQ(GetArrayOffset(2, lo, hi, i12), 3);
    EXPECT_EQ(ErrorCode([&] { GetArrayOffset(2, lo, hi, bad); }), 171);
    EXPECT_EQ(ErrorCode([] { NewArray({{3, 1}, {0, 1}}, 3); }), 175);
    int32_t many[11] = {};
    EXPECT_EQ(ErrorCode([&] { InterpreterArrayInit(11, many, many, 3, nullptr); }), 174);
    // Length needs a single dimension. The refusal for this 3 by 2 array is not an interpreter
    // error, hence 0 and not -100.
    EXPECT_EQ(ErrorCode([&] { InterpreterArrayLength(m); }), 0);

    // Bounds 0..-1 mean length 0 and high -1; setting the length to 5 moves high to 4.
    Variant d = NewArray({{0, -1}}, 3);
    EXPECT_EQ(InterpreterArrayLength(d), 0);
    EXPECT_EQ(InterpreterArrayHigh(d), -1);
    InterpreterArraySetLength(d, 5);
    EXPECT_EQ(InterpreterArrayHigh(d), 4);
    int32_t i0 = 0;
    EXPECT_EQ(InterpreterArrayGetElement(&i0, V2Array(d)).AsInteger(), 0);
    InterpreterArraySetElement(&i0, Variant(int32_t(9)), V2Array(d));
    InterpreterArrayElementInsert(d, 0, Variant(int32_t(1)));
    EXPECT_EQ(InterpreterArrayGetElement(&i0, V2Array(d)).AsInteger(), 1);
    int32_t i1 = 1;
    EXPECT_EQ(InterpreterArrayGetElement(&i1, V2Array(d)).AsInteger(), 9);
    // The insertion above moved 9 from index 0 to 1 and made six elements. The last index is 5, so
    // 6 is out of range: this call cannot append.
    EXPECT_EQ(ErrorCode([&] { InterpreterArrayElementInsert(d, 6, Variant(int32_t(1))); }), 171);
    InterpreterArrayElementDelete(d, 0);
    EXPECT_EQ(InterpreterArrayLength(d), 5);
}

TEST(ScriptValues, ArraysStoreEveryElementKind)
{
    int32_t i = 1;
    Variant b = NewArray({{1, 2}}, 11);
    InterpreterArraySetElement(&i, Variant(int32_t(1)), V2Array(b));
    EXPECT_EQ(InterpreterArrayGetElement(&i, V2Array(b)).Type(), varBoolean);
    EXPECT_TRUE(InterpreterArrayGetElement(&i, V2Array(b)).AsBoolean());

    Variant s = NewArray({{1, 2}}, 256);
    InterpreterArraySetElement(&i, Variant(QString::fromUtf8("宋体")), V2Array(s));
    EXPECT_EQ(InterpreterArrayGetElement(&i, V2Array(s)).AsString(), QString::fromUtf8("宋体"));

    auto obj = std::make_unique<TObject>();
    Variant o = NewArray({{1, 1}}, varObject());
    InterpreterArraySetElement(&i, O2V(obj.get()), V2Array(o));
    EXPECT_EQ(V2O(InterpreterArrayGetElement(&i, V2Array(o))), obj.get());
    // The kind is checked on storing, so a wrong value never gets into the array; the code is the
    // one V2O raises.
    EXPECT_EQ(ErrorCode([&] { InterpreterArraySetElement(&i, Variant(int32_t(3)), V2Array(o)); }), 53);
}

TEST(ScriptValues, WholeArrayAndRecordAssignment)
{
    // c also holds two integers but starts at 0, and that difference in bounds is enough for error
    // 183.
    Variant a = NewArray({{1, 2}}, 3), b = NewArray({{1, 2}}, 3), c = NewArray({{0, 1}}, 3);
    int32_t i = 2;
    InterpreterArraySetElement(&i, Variant(int32_t(7)), V2Array(a));
    InterpreterVarAssignment(b, a);
    EXPECT_EQ(InterpreterArrayGetElement(&i, V2Array(b)).AsInteger(), 7);
    EXPECT_NE(V2Array(b), V2Array(a));
    EXPECT_EQ(ErrorCode([&] { InterpreterVarAssignment(c, a); }), 183);

    auto rec = std::make_shared<TInterpreterRecord>("", "R");
    rec->AddField("", "a", std::make_shared<TInterpreterSimpleDataType>(3), Variant(), 3, "Integer");
    rec->AddField("", "b", std::make_shared<TInterpreterSimpleDataType>(256), Variant(), 256, "string");
    // Each field takes one Variant whatever its type, which is why the pointer from V2R can be
    // indexed as a Variant array in the order of the AddField calls.
    EXPECT_EQ(rec->RecordSize, int(2 * sizeof(Variant)));
    Variant x, y;
    rec->NewRecord(x);
    rec->NewRecord(y);
    auto *fx = static_cast<Variant *>(V2R(x));
    fx[0] = Variant(int32_t(4));
    fx[1] = Variant("four");
    InterpreterVarAssignment(y, x);
    auto *fy = static_cast<Variant *>(V2R(y));
    EXPECT_EQ(fy[0].AsInteger(), 4);
    EXPECT_EQ(fy[1].AsString(), "four");
    Variant z(int32_t(1));
    InterpreterVarAssignment(z, x); // a deep copy, not a shared record
    EXPECT_NE(V2R(z), V2R(x));
    EXPECT_EQ(static_cast<Variant *>(V2R(z))[1].AsString(), "four");
}

TEST(ScriptArgs, ClearDeleteAndOpenArrays)
{
    TInterpreterArgs args;
    args.Count = 3;
    for (int i = 0; i < 3; ++i) {
        args.Values[size_t(i)] = Variant(int32_t(i * 10));
        args.Names[size_t(i)] = QString::number(i);
    }
    args.Delete(0);
    EXPECT_EQ(args.Count, 2);
    EXPECT_EQ(args.Values[0].AsInteger(), 10);
    EXPECT_EQ(args.Names[1], "2");
    // Clear resets the count and leaves the old values in place, so Count and not the content
    // tells which entries are valid.
    args.Clear();
    EXPECT_EQ(args.Count, 0);
    EXPECT_EQ(args.Values[0].AsInteger(), 10);

    args.Values[0] = VarArrayOf({Variant("s"), Variant(int32_t(2)), Variant(true), Variant(3.14159265358979)});
    args.OpenArray(0);
    EXPECT_EQ(args.OAS, 4);
    EXPECT_EQ((*args.OA)[0].Kind, 13);
    EXPECT_EQ((*args.OA)[1].Kind, 0);
    EXPECT_EQ((*args.OA)[2].Kind, 1);
    EXPECT_EQ((*args.OA)[3].Kind, 13);
    // Doubles keep every digit on their way to Format.
    args.Values[0] = VarArrayOf({Variant(3.14159265358979)});
    EXPECT_EQ(Format("%.6f", args.VarRecs(0)), "3.141593");

    Variant multi = NewArray({{0, 1}, {0, 1}}, 3);
    TOpenArray oa;
    TValueArray holders;
    int32_t size = 0;
    EXPECT_THROW(V2OA(multi, oa, holders, size), EScriptLibError);
}

TEST(ScriptVars, ListsAndDescriptors)
{
    TInterpreterVarList list;
    // The same name may stand in two units. Without a unit the later entry, B, is found; a repeat
    // within one unit raises 111 even in another letter case.
    list.AddVar("A", "v", "Integer", 3, Variant(int32_t(1)));
    list.AddVar("B", "v", "", 0, Variant(int32_t(2)));
    EXPECT_EQ(list.FindVar("", "V")->UnitName, "B");
    EXPECT_EQ(list.FindVar("A", "v")->Value.AsInteger(), 1);
    EXPECT_EQ(ErrorCode([&] { list.AddVar("A", "V", "", 0, Variant()); }), 111);

    TInterpreterArgs args;
    // SetValue converts to the declared type: n turns the text 12 into an integer, while u has
    // code 0 and keeps the string.
    list.AddVar("A", "n", "Integer", 3, Variant(int32_t(0)));
    list.AddVar("A", "u", "", 0, Variant());
    ASSERT_TRUE(list.SetValue("n", Variant("12"), args));
    EXPECT_EQ(list.FindVar("", "n")->Value.Type(), varInteger);
    EXPECT_EQ(list.FindVar("", "n")->Value.AsInteger(), 12);
    ASSERT_TRUE(list.SetValue("u", Variant("12"), args));
    EXPECT_TRUE(list.FindVar("", "u")->Value.IsString());

    // The temporary bound arrays live until the end of this statement, so their pointers are good
    // for this call and no longer.
    Variant arr = Array2V(InterpreterArrayInit(1, std::array<int32_t, 1>{1}.data(), std::array<int32_t, 1>{2}.data(),
                                               3, nullptr));
    list.AddVar("A", "arr", "", varArray(), arr);
    Variant got;
    ASSERT_TRUE(list.GetValue("arr", got, args));
    int32_t i = 1;
    // GetValue hands out the same array, not a copy: the 8 written through got shows in the
    // variable. InterpreterVarAssignment, in contrast, copies the elements.
    InterpreterArraySetElement(&i, Variant(int32_t(8)), V2Array(got));
    EXPECT_EQ(InterpreterArrayGetElement(&i, V2Array(list.FindVar("", "arr")->Value)).AsInteger(), 8);

    TInterpreterFunctionDesc d;
    d.FIdentifier = "Foo";
    d.FResTyp = 3;
    d.FResTypName = "Integer";
    d.FParamCount = 2;
    d.FParamNames = {"A", "B"};
    d.FParamTypeNames = {"Integer", "string"};
    d.FParamTypes = {VarType(3 | varVarFlag), 256};
    EXPECT_EQ(d.GetDefine(), "function Foo(Var A: Integer; B: string): Integer;");
    TInterpreterFunctionDesc p;
    p.FIdentifier = "P";
    EXPECT_EQ(p.GetDefine(), "procedure P();");

    TInterpreterIdentifierList ids;
    int index = -1;
    EXPECT_FALSE(ids.Find("Add", index));
    EXPECT_EQ(index, 0);
    // The three spellings of Add count as equal. After sorting they stand before Bee and Zed, and
    // Find gives the first of them.
    ids.FDuplicates = true;
    for (const char *n : {"Zed", "Add", "add", "ADD", "Bee"})
        ids.Add(std::make_shared<TInterpreterIdentifier>("", n));
    ids.Sort();
    ASSERT_TRUE(ids.Find("add", index));
    EXPECT_EQ(index, 0);
}

TEST(ScriptUtils, TextHelpersByTable)
{
    // Positions count from 1, and 0 means not found. In xabab the search from 3 passes over the
    // match at 2 and finds 4; a start of -5 acts like the beginning.
    EXPECT_EQ(PosIdx("ab", "xabab", 3), 4);
    EXPECT_EQ(PosIdx("", "x"), 0);
    EXPECT_EQ(PosIdx("abc", "ab"), 0);
    EXPECT_EQ(PosIdx("b", "abc", -5), 2);
    struct Case { const char *s; int index; const char *expected; };
    // Parts count from 0, and an index past the last part gives the same empty text as an empty
    // part.
    const Case cases[] = {{"A,B,C", 1, "B"}, {"A,B,C", 3, ""}, {",B", 0, ""}, {"A,B,C", 0, "A"}, {"A,B,C", 2, "C"}};
    for (const Case &c : cases)
        EXPECT_EQ(SubStrBySeparator(c.s, c.index, ","), c.expected) << c.s << " " << c.index;
    EXPECT_EQ(GetLineByPos("a\r\nb\r\nc", 7), 2);
    EXPECT_EQ(GetLineByPos("abc", 9), -1);
    // Reading stops at the closing quote and a doubled quote becomes one; text that does not begin
    // with a quote gives nothing.
    EXPECT_EQ(DequotedStr("'it''s' rest"), "it's");
    EXPECT_EQ(DequotedStr("abc"), "");
    TStringList lines;
    for (const char *l : {"a", "  ", "", "b"})
        lines.Add(l);
    DeleteEmptyLines(&lines);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(1), "b");
    // An event property reads as its method; any other published property
    // and a name that is none are refused, each with its own message.
    TStringList owner;
    EXPECT_FALSE(GetPropMethod(&owner, "OnChange"));
    const struct { const char *prop; const char *message; } refused[] = {
        {"Text", "Property \"Text\" has invalid type"},
        {"Nope", "Property \"Nope\" does not exist"},
    };
    for (const auto &c : refused) {
        try {
            GetPropMethod(&owner, c.prop);
            // Reached when the call returns normally; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << c.prop;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
