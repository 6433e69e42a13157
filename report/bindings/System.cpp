// Unit "System": the root object classes, the basic ordinal, text and
// arithmetic routines, the value-kind functions, the platform's variant
// arrays and the helpers for the script language's own arrays.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/Rounding.h"
#include "report/bindings/Units.h"
#include "report/interp/InterpreterExpression.h"

namespace DQBind {

namespace {

// --- TObject -------------------------------------------------------------
// The class the members work on: the object's, or the class value's own
// (a class is never read as an object).
TClass ClassOfArgs(const TInterpreterArgs &Args)
{
    // ObjTyp decides how Obj is read: for a class value the pointer itself is the class, so it is
    // cast and must not be dereferenced as an instance.
    if (Args.ObjTyp == varClass())
        return reinterpret_cast<TClass>(Args.Obj);
    // An instance is asked for its run-time class, which may be a descendant of the declared one.
    // A null object fails this test and ends in the error below.
    if (Args.ObjTyp == varObject() && Args.Obj)
        return Args.Obj->ClassType();
    // Nothing is returned after this call, so it has to leave by an exception; callers use the
    // result without a null check.
    InterpreterError(109, -1);
}

void TObject_ClassType(Variant &Value, TInterpreterArgs &Args) { Value = C2V(ClassOfArgs(Args)); }
void TObject_ClassName(Variant &Value, TInterpreterArgs &Args) { Value = Variant(ClassOfArgs(Args)->ClassName()); }
void TObject_ClassNameIs(Variant &Value, TInterpreterArgs &Args)
{
    // Letter case is ignored, so 'tobject' matches TObject. The members that read Values[0] are
    // registered with one parameter in BuildSystemUnit; the two counts must stay in step.
    Value = Variant(ClassOfArgs(Args)->ClassName().compare(VarToStr(Args.Values[0]), Qt::CaseInsensitive) == 0);
}
void TObject_ClassParent(Variant &Value, TInterpreterArgs &Args) { Value = C2V(ClassOfArgs(Args)->ClassParent()); }
void TObject_ClassInfo(Variant &Value, TInterpreterArgs &Args)
{
    // A class value is itself the pointer to its TClassInfo, so the information pointer is that
    // same address with const removed for P2V.
    Value = P2V(const_cast<TClassInfo *>(ClassOfArgs(Args)));
}
void TObject_InstanceSize(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(int32_t(ClassOfArgs(Args)->InstanceSize()));
}
void TObject_InheritsFrom(Variant &Value, TInterpreterArgs &Args)
{
    TClass target = V2C(Args.Values[0]);
    // A nil class argument gives False before ClassOfArgs is called, so in that case the object is
    // not examined at all.
    Value = Variant(target != nullptr && ClassOfArgs(Args)->InheritsFrom(target));
}
// The top bit of FRefCount is masked off, leaving the low 31 bits as the count: 0x80000002 is
// reported as 2.
int32_t TInterfacedObject_RefCount(TInterfacedObject *Obj) { return Obj->FRefCount & 0x7FFFFFFF; }

// --- Move ------------------------------------------------------------------
bool NumericKind(VarType t)
{
    // Interpreter_Move uses this list for both operands and for the kind it puts together.
    // varEmpty is not in it, so callers that accept an Empty value test for that themselves.
    switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return true;
    default: return false;
    }
}

// The 16-byte value record: the kind first, six reserved bytes, then the
// eight data bytes. Only numbers are laid out this way; a text, an object
// or an array is no bytes a script may copy.
void Interpreter_Move(Variant &, TInterpreterArgs &Args)
{
    const Variant &src = Args.Values[0];
    Variant &dest = Args.Values[1];
    const int64_t count = ToInt64(Args.Values[2]);
    // The count is limited to the record size because it becomes an unsigned length for memcpy
    // below; a negative one would turn into a huge copy.
    if (count < 0 || count > 16)
        RangeError(count, 0, 16);
    // An Empty destination is accepted so that a variable not yet assigned can be filled, but the
    // source must already hold a number.
    if (!NumericKind(src.Type()) || !(dest.IsEmpty() || NumericKind(dest.Type())))
        throw EInvalidOp(QStringLiteral("Move copies numeric values only"));
    // The array starts as zeros, so the reserved bytes 2 to 7 are always defined. An Empty value
    // gets zero data instead of having its payload read.
    auto record = [](const Variant &v) {
        std::array<uint8_t, 16> r{};
        const uint16_t kind = v.Type();
        const uint64_t data = v.IsEmpty() ? 0 : v.Payload();
        std::memcpy(r.data(), &kind, 2);
        std::memcpy(r.data() + 8, &data, 8);
        return r;
    };
    // The destination's own bytes are laid out first, so whatever the count does not reach is
    // kept. A count of 8 replaces the kind and the reserved bytes but leaves the old data bits,
    // which are then read as the new kind; 16 replaces everything.
    std::array<uint8_t, 16> to = record(dest);
    const std::array<uint8_t, 16> from = record(src);
    std::memcpy(to.data(), from.data(), size_t(count));
    uint16_t kind;
    uint64_t data;
    std::memcpy(&kind, to.data(), 2);
    std::memcpy(&data, to.data() + 8, 8);
    // This is reached when nothing is copied over an Empty destination: count 0 leaves kind 0,
    // which NumericKind would refuse.
    if (kind == varEmpty) {
        dest = Variant();
        return;
    }
    // The kind has just been reassembled from bytes, so it is tested again before SetRaw pairs it
    // with raw data.
    if (!NumericKind(kind))
        throw EInvalidOp(QStringLiteral("Move copies numeric values only"));
    // The result is built in a separate Variant and assigned whole. Both records were taken
    // earlier, so source and destination may be the same variable.
    Variant out;
    out.SetRaw(kind, data);
    dest = out;
}

// --- command line and random numbers ---------------------------------------
// The command line is the application's.
int32_t Interpreter_ParamCount()
{
    // The application object must exist before its arguments are read, hence this call first. The
    // program name is entry 0 of the list and is not counted: "app a b" gives 2.
    DQNeedGuiApplication();
    return int32_t(QCoreApplication::arguments().size()) - 1;
}
QString Interpreter_ParamStr(int32_t Index)
{
    DQNeedGuiApplication();
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program name and 1 to ParamCount are the parameters; any other index gives an
    // empty text, not an error.
    return Index >= 0 && Index < args.size() ? args[Index] : QString();
}

QRandomGenerator &ScriptRandom()
{
    // A fixed sequence until the script asks for Randomize.
    static QRandomGenerator generator(0);
    // The one generator is shared by Random and Randomize and lives as long as the process, so its
    // sequence carries on from one script run to the next.
    return generator;
}
void Interpreter_Randomize() { ScriptRandom().seed(QRandomGenerator::system()->generate()); }
// The result lies from 0 to Range - 1, so Random(6) gives 0 to 5. A zero or negative range returns
// 0 without drawing a number; cast to unsigned, a negative one would become a very large bound.
int32_t Interpreter_Random(int32_t Range) { return Range <= 0 ? 0 : int32_t(ScriptRandom().bounded(uint32_t(Range))); }

// --- characters and values ---------------------------------------------------
QString Interpreter_UpCase(const QString &Ch)
{
    // Just the first character is used, and longer text is cut to it.
    if (Ch.isEmpty())
        return QString();
    QChar c = Ch[0];
    // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41). The range test is needed because the
    // same step would turn '{' into '['; letters outside a to z stay as they are.
    if (c.unicode() >= u'a' && c.unicode() <= u'z')
        c = QChar(char16_t(c.unicode() & ~0x20));
    return QString(c);
}

Word Interpreter_VarType(const Variant &V) { return Word(uint16_t(V.Type())); }
Variant Interpreter_VarAsType(const Variant &V, int32_t Kind) { return VarAsType(V, VarType(Kind)); }
bool Interpreter_VarIsEmpty(const Variant &V) { return V.IsEmpty(); }
bool Interpreter_VarIsNull(const Variant &V) { return V.IsNull(); }
QString Interpreter_VarToStr(const Variant &V) { return VarToStr(V); }
DateTime Interpreter_VarFromDateTime(double D) { return DateTime(D); }
DateTime Interpreter_VarToDateTime(const Variant &V) { return DateTime(V.AsDate()); }

// The elements of an array argument (a platform array or a script array).
QList<Variant> ArrayElements(TInterpreterArgs &Args, int Index)
{
    // OpenArray has to run before the loop, which reads the entries from Args.OA and their number
    // from Args.OAS.
    Args.OpenArray(Index);
    QList<Variant> out;
    for (int32_t i = 0; i < Args.OAS; ++i) {
        const TOpenArrayEntry &e = (*Args.OA)[size_t(i)];
        // Kind tells which field of the entry holds the value: 0 and 1 both use Int, the latter as
        // a Boolean, and 12 uses Currency. The rest are reached through the Value pointer, with a
        // null pointer giving an Empty element.
        switch (e.Kind) {
        case 0: out << Variant(e.Int); break;
        case 1: out << Variant(e.Int != 0); break;
        case 12: out << Variant::FromCurrency(e.Currency); break;
        default: out << (e.Value ? *e.Value : Variant()); break;
        }
    }
    return out;
}

void Interpreter_VarArrayCreate(Variant &Value, TInterpreterArgs &Args)
{
    const QList<Variant> bounds = ArrayElements(Args, 0);
    // Bounds come in pairs of low and high, one pair per dimension: [0, 4, 1, 3] describes a 5 by
    // 3 array. An odd number would leave a low bound without its high one.
    if (bounds.size() % 2 != 0)
        throw EScriptLibError(QStringLiteral("The size of bounds array must be even!"));
    QList<int32_t> ints;
    for (const Variant &b : bounds)
        ints << ToInt32(b);
    Value = VarArrayCreate(ints, VarType(ToInt32(Args.Values[1])));
}

void Interpreter_VarArrayOf(Variant &Value, TInterpreterArgs &Args) { Value = VarArrayOf(ArrayElements(Args, 0)); }

int32_t Interpreter_VarArrayDimCount(const Variant &A) { return VarArrayDimCount(A); }
int32_t Interpreter_VarArrayLowBound(const Variant &A, int32_t Dim) { return VarArrayLowBound(A, Dim); }
int32_t Interpreter_VarArrayHighBound(const Variant &A, int32_t Dim) { return VarArrayHighBound(A, Dim); }
bool Interpreter_VarIsArray(const Variant &V) { return VarIsArray(V); }

void Interpreter_ord(Variant &Value, TInterpreterArgs &Args)
{
    const Variant &x = Args.Values[0];
    // This kind is tested before the general text case because digits are not read as a number
    // here: '5' gives its code 53, as a Word. An empty text gives 0.
    if (x.Type() == varString) {
        const QString s = VarToStr(x);
        Value = Variant::FromWord(s.isEmpty() ? 0 : s[0].unicode());
        return;
    }
    if (x.IsString()) {
        // A text holding a number gives the number; any other single
        // character gives its code.
        const QString s = VarToStr(x);
        // "5" gives 5 and " 7 " gives 7, while "A" gives 65. A single blank trims to nothing, is
        // no number, and so gives its code 32.
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        if (!ok && s.size() == 1) {
            Value = Variant(int32_t(s[0].unicode()));
            return;
        }
        if (ok) {
            Value = Variant(int32_t(v));
            return;
        }
    }
    // Non-text values arrive here, and also text such as "AB" that is neither a number nor one
    // character; ToInt32 decides what becomes of them.
    Value = Variant(ToInt32(x));
}

// Codes past 255 are the UTF-16 character itself (Chinese text).
QString Interpreter_Chr(int32_t Code)
{
    // The limit keeps the cast to 16 bits from wrapping, which would make 0x10041 come out as 'A'.
    // A character beyond 0xFFFF takes two calls, one for each surrogate.
    if (Code < 0 || Code > 0xFFFF)
        RangeError(Code, 0, 0xFFFF);
    return QString(QChar(char16_t(Code)));
}

Variant Interpreter_Abs(const Variant &X)
{
    if (X.Type() == varInteger) {
        // The sign is changed in 64 bits because -2147483648 has no positive counterpart in 32; it
        // comes back as the Int64 2147483648. Other integers stay Integer.
        const int64_t v = X.AsInteger();
        return v < 0 ? (-v > INT32_MAX ? Variant(int64_t(-v)) : Variant(int32_t(-v))) : Variant(int32_t(v));
    }
    // Every kind other than varInteger is computed as Double and returned as Double.
    return Variant(std::fabs(X.AsDouble()));
}

void CheckOneDimension(const Variant &A)
{
    if (VarArrayDimCount(A) > 1)
        throw EScriptLibError(QStringLiteral("Sorry, for one-dimensional arrays only"));
}

int32_t Interpreter_Length(const Variant &X)
{
    // Platform arrays are counted from their bounds, which need not start at 0: 1 to 5 gives 5.
    // Script arrays come next, and anything left is measured as text, so the number 123 has length
    // 3.
    if (X.IsArray()) {
        CheckOneDimension(X);
        return VarArrayHighBound(X, 1) - VarArrayLowBound(X, 1) + 1;
    }
    if (V2Array(X))
        return InterpreterArrayLength(X);
    return int32_t(VarToStr(X).size());
}

QString Interpreter_Copy(const QString &S, int32_t Index, int32_t Count)
{
    // Index counts from 1, and a smaller one is taken as 1 without shortening Count: Copy('Hello',
    // 0, 2) gives 'He'. A Count running past the end is cut by mid.
    const qsizetype from = std::max<qsizetype>(Index, 1) - 1;
    if (Count <= 0 || from >= S.size())
        return QString();
    return S.mid(from, Count);
}

// Whole numbers past 32 bits stay whole (Int64), never their low bits.
Variant WholeNumber(int64_t V)
{
    // 2147483647 is returned as an Integer and 2147483648 as an Int64, so the kind a script gets
    // from Round or Trunc depends on the size of the result.
    if (V >= INT32_MIN && V <= INT32_MAX)
        return Variant(int32_t(V));
    return Variant(V);
}
Variant Interpreter_Round(double X) { return WholeNumber(Round(X)); }
Variant Interpreter_Trunc(double X) { return WholeNumber(Trunc(X)); }

int32_t Interpreter_Pos(const QString &SubStr, const QString &S)
{
    // indexOf finds an empty text at position 0, which would be reported as 1, so it is answered
    // here. For other texts, adding 1 makes positions start at 1 and turns the "not found" value
    // -1 into 0.
    if (SubStr.isEmpty())
        return 0;
    return int32_t(S.indexOf(SubStr)) + 1;
}

QString Interpreter_Delete(QString &S, int32_t Index, int32_t Count)
{
    // S is changed in place and also returned. An Index outside the text leaves it unchanged, and
    // Count is cut to what remains: for 'Hello', 4 and 10 the limit is 5 - 4 + 1 = 2, leaving
    // 'Hel'.
    if (Index >= 1 && Index <= S.size() && Count > 0)
        S.remove(Index - 1, std::min<qsizetype>(Count, S.size() - Index + 1));
    return S;
}

QString Interpreter_Insert(const QString &SubStr, QString &S, int32_t Index)
{
    // An Index outside the text is moved to the nearest end: 0 inserts at the front, and 10 in
    // 'abc' becomes 4, offset 3, which appends.
    const qsizetype at = std::clamp<qsizetype>(Index, 1, S.size() + 1) - 1;
    // The combined length is checked before S is touched, so a refused insertion leaves the text
    // as it was.
    CheckScriptStringLength(S.size() + SubStr.size(), -1);
    S.insert(at, SubStr);
    return S;
}

double Checked(double V)
{
    // Turns a NaN result into a script error, such as the square root of -1 or the sine of
    // infinity. Infinity itself passes through.
    if (std::isnan(V))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return V;
}
double Interpreter_Sqr(double X) { return X * X; }
double Interpreter_Sqrt(double X) { return Checked(std::sqrt(X)); }
double Interpreter_Exp(double X)
{
    // A result beyond the largest Double is an error, as in compiled code,
    // not an infinity carried on into the script's figures.
    const double r = std::exp(X);
    // Exp(710) is finite input with an infinite result and raises the error; an infinite argument
    // is passed through. Very negative arguments simply give 0.
    if (std::isinf(r) && !std::isinf(X))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return r;
}
double Interpreter_Ln(double X)
{
    // Zero is refused along with the negatives, since std::log would answer it with minus infinity
    // instead of an error.
    if (X <= 0)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return std::log(X);
}
double Interpreter_Sin(double X) { return Checked(std::sin(X)); }
double Interpreter_Cos(double X) { return Checked(std::cos(X)); }
double Interpreter_Tan(double X) { return Checked(std::sin(X) / std::cos(X)); }
double Interpreter_ArcTan(double X) { return std::atan(X); }

// Lengthened text is blank-filled.
void Interpreter_SetLength(Variant &, TInterpreterArgs &Args)
{
    // Registered as a raw handler because the first argument may be a text or a script array, and
    // it is changed in place through Values[0].
    InterpreterSetLength(Args.Values[0], ToInt32(Args.Values[1]));
}

int32_t Interpreter_High(const Variant &A)
{
    // Platform arrays report their own upper bound; all other values go to the script-array
    // routine, with no text case as in Length. Low follows the same split.
    if (A.IsArray()) {
        CheckOneDimension(A);
        return VarArrayHighBound(A, 1);
    }
    return InterpreterArrayHigh(A);
}

int32_t Interpreter_Low(const Variant &A)
{
    if (A.IsArray()) {
        CheckOneDimension(A);
        return VarArrayLowBound(A, 1);
    }
    return InterpreterArrayLow(A);
}

// The Variant is taken as const, so the element is removed from the array it refers to and no new
// value is assigned to the caller's variable.
void Interpreter_DeleteFromArray(const Variant &A, int32_t Index) { InterpreterArrayElementDelete(A, Index); }
void Interpreter_InsertIntoArray(const Variant &A, int32_t Index, const Variant &Value)
{
    InterpreterArrayElementInsert(A, Index, Value);
}

} // namespace

static void BuildSystemUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("System"));
    const TClass obj = TObject::StaticClass();
    // The last argument of Get is the number of parameters the member takes: 1 for the two
    // handlers that read Values[0], 0 for the others.
    u.Class(obj)
        .Get(obj, QStringLiteral("ClassType"), &TObject_ClassType, 0)
        .Get(obj, QStringLiteral("ClassName"), &TObject_ClassName, 0)
        .Get(obj, QStringLiteral("ClassNameIs"), &TObject_ClassNameIs, 1)
        .Get(obj, QStringLiteral("ClassParent"), &TObject_ClassParent, 0)
        .Get(obj, QStringLiteral("ClassInfo"), &TObject_ClassInfo, 0)
        .Get(obj, QStringLiteral("InstanceSize"), &TObject_InstanceSize, 0)
        .Get(obj, QStringLiteral("InheritsFrom"), &TObject_InheritsFrom, 1);
    u.Class(TInterfacedObject::StaticClass())
        .Read<TInterfacedObject, &TInterfacedObject_RefCount>(QStringLiteral("RefCount"));

    // Func wraps a typed C++ function, while Function takes a handler working on Args directly,
    // with its parameter count and, where needed, their types. varVarFlag marks Move's second
    // parameter as passed by reference, which is how its assignment to dest reaches the script's
    // variable.
    u.Function(QStringLiteral("Move"), &Interpreter_Move, 3, TypeArray({0, varVarFlag, 0}))
        .Func<&Interpreter_ParamCount>(QStringLiteral("ParamCount"))
        .Func<&Interpreter_ParamStr>(QStringLiteral("ParamStr"))
        .Func<&Interpreter_Randomize>(QStringLiteral("Randomize"))
        .Function(QStringLiteral("Random"), &FunctionWrapper<&Interpreter_Random>, 1, TypeArray({varInteger}))
        .Func<&Interpreter_UpCase>(QStringLiteral("UpCase"))
        .Func<&Interpreter_VarType>(QStringLiteral("VarType"))
        .Func<&Interpreter_VarAsType>(QStringLiteral("VarAsType"))
        .Func<&Interpreter_VarIsEmpty>(QStringLiteral("VarIsEmpty"))
        .Func<&Interpreter_VarIsNull>(QStringLiteral("VarIsNull"))
        .Func<&Interpreter_VarToStr>(QStringLiteral("VarToStr"))
        .Func<&Interpreter_VarFromDateTime>(QStringLiteral("VarFromDateTime"))
        .Func<&Interpreter_VarToDateTime>(QStringLiteral("VarToDateTime"))
        .Function(QStringLiteral("VarArrayCreate"), &Interpreter_VarArrayCreate, 2)
        .Function(QStringLiteral("VarArrayOf"), &Interpreter_VarArrayOf, 1)
        .Func<&Interpreter_VarArrayDimCount>(QStringLiteral("VarArrayDimCount"))
        .Func<&Interpreter_VarArrayLowBound>(QStringLiteral("VarArrayLowBound"))
        .Func<&Interpreter_VarArrayHighBound>(QStringLiteral("VarArrayHighBound"))
        .Func<&Interpreter_VarIsArray>(QStringLiteral("VarIsArray"))
        .Function(QStringLiteral("ord"), &Interpreter_ord, 1)
        .Func<&Interpreter_Chr>(QStringLiteral("Chr"))
        .Func<&Interpreter_Abs>(QStringLiteral("Abs"))
        .Func<&Interpreter_Length>(QStringLiteral("Length"))
        .Func<&Interpreter_Copy>(QStringLiteral("Copy"))
        .Func<&Interpreter_Round>(QStringLiteral("Round"))
        .Func<&Interpreter_Trunc>(QStringLiteral("Trunc"))
        .Func<&Interpreter_Pos>(QStringLiteral("Pos"))
        .Func<&Interpreter_Delete>(QStringLiteral("Delete"))
        .Func<&Interpreter_Insert>(QStringLiteral("Insert"))
        .Func<&Interpreter_Sqr>(QStringLiteral("Sqr"))
        .Func<&Interpreter_Sqrt>(QStringLiteral("Sqrt"))
        .Func<&Interpreter_Exp>(QStringLiteral("Exp"))
        .Func<&Interpreter_Ln>(QStringLiteral("Ln"))
        .Func<&Interpreter_Sin>(QStringLiteral("Sin"))
        .Func<&Interpreter_Cos>(QStringLiteral("Cos"))
        .Func<&Interpreter_Tan>(QStringLiteral("Tan"))
        .Func<&Interpreter_ArcTan>(QStringLiteral("ArcTan"))
        .Function(QStringLiteral("SetLength"), &Interpreter_SetLength, 2,
                  TypeArray({VarType(varVarFlag + varString + varArray()), varInteger}))
        .Func<&Interpreter_High>(QStringLiteral("High"))
        .Func<&Interpreter_Low>(QStringLiteral("Low"))
        .Func<&Interpreter_DeleteFromArray>(QStringLiteral("DeleteFromArray"))
        .Func<&Interpreter_InsertIntoArray>(QStringLiteral("InsertIntoArray"));

    // Scripts compare these with what VarType returns, and that is the Variant's kind unchanged,
    // so the numbers must agree with the kinds used by the Variant class.
    AddConsts(u, {{u"varEmpty", 0},       {u"varSmallint", 2},  {u"varInteger", 3},    {u"varSingle", 4},
                  {u"varCurrency", 6},    {u"varDouble", 5},    {u"varDate", 7},       {u"varOleStr", 8},
                  {u"varDispatch", 9},    {u"varError", 10},    {u"varBoolean", 11},   {u"varVariant", 12},
                  {u"varUnknown", 13},    {u"varByte", 17},     {u"varStrArg", 0x48},  {u"varSrting", 0x100},
                  {u"varAny", 0x101},     {u"varTypeMask", 0xFFF}});
    // Added on its own because its value comes from a function call and not from a fixed number
    // like those in the lists.
    u.Const(QStringLiteral("varArray"), Variant(int32_t(varArray())));
    AddConsts(u, {{u"varByRef", 0x4000}, {u"varShortInt", 16}, {u"varWord", 18}, {u"varLongWord", 19}, {u"varInt64", 20}});
}

const TUnitSource SystemSource{u"System", &BuildSystemUnit};

const TUnit &SystemUnit()
{
    // The unit is built on the first call and kept until the program ends, so all callers share
    // one instance. C++ guarantees that this initialisation runs once even when threads arrive
    // together.
    static const TUnit unit(SystemSource);
    return unit;
}

} // namespace DQBind
