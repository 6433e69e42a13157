#pragma once
// Token reader of the script interpreter. The interpreter runs straight from
// the source text and moves its read position back to re-read loops and
// bodies, so tokens are cached per source text: a position that was handed
// out by GetPos maps back to its cached token and nothing is scanned twice.
#include <QString>
#include <cstdint>
#include <memory>
#include <deque>
#include <vector>

class TInterpreterVar;
class TInterpreterRecord;
struct TInterpreterIntExpr;
class TInterpreterFunctionDesc;
struct TInterpreterCallShape;

// Token kinds.
enum : int32_t {
    ttUnknown = -1,
    ttEmpty = 0,
    ttIdentifier = 10,
    ttInteger = 11,
    ttFloat = 12,
    ttString = 13,
    ttNot = 21,
    ttMul = 22,
    ttSlash = 23,
    ttDiv = 24,
    ttMod = 25,
    ttAnd = 26,
    ttPlus = 27,
    ttMinus = 28,
    ttOr = 29,
    ttEqual = 30,
    ttGreater = 31,
    ttLess = 32,
    ttNotEqual = 33,
    ttGreaterEqual = 34,
    ttLessEqual = 35,
    ttShl = 36,
    ttShr = 37,
    ttXor = 38,
    ttLBracket = 40,
    ttRBracket = 41,
    ttComma = 42,
    ttPoint = 43,
    ttColon = 44,
    ttSemicolon = 45,
    ttLBrack = 46,
    ttRBrack = 47,
    ttDotDot = 48,
    ttDoubleQuote = 49,
    ttFalse = 63,
    ttTrue = 65,
    ttBegin = 66,
    ttEnd = 67,
    ttIf = 68,
    ttThen = 69,
    ttElse = 70,
    ttWhile = 71,
    ttDo = 72,
    ttRepeat = 73,
    ttUntil = 74,
    ttProcedure = 75,
    ttFunction = 76,
    ttFor = 77,
    ttTo = 78,
    ttBreak = 79,
    ttContinue = 80,
    ttVar = 81,
    ttTry = 82,
    ttFinally = 83,
    ttExcept = 84,
    ttOn = 85,
    ttRaise = 86,
    ttExternal = 87,
    ttUnit = 88,
    ttUses = 89,
    ttConst = 90,
    ttPublic = 91,
    ttPrivate = 92,
    ttProtected = 93,
    ttPublished = 94,
    ttProperty = 95,
    ttClass = 96,
    ttType = 97,
    ttInterface = 98,
    ttImplementation = 99,
    ttExit = 100,
    ttArray = 101,
    ttOf = 102,
    ttCase = 103,
    ttProgram = 104,
    ttIn = 105,
    ttRecord = 106,
    ttDownto = 107,
};

// Kind of a token text.
int32_t TokenTyp(const QString &text);
// Operator priority of a kind; 0 for every non-operator.
inline int32_t Prior(int32_t kind)
{
    // Kinds 21 (not) to 38 (xor).
    static constexpr uint8_t Priors[] = {8, 6, 6, 6, 6, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 6, 6, 3};
    return uint32_t(kind - 21) < 18u ? Priors[kind - 21] : 0;
}
// The text "Result", shared by every token of that spelling and every
// frame's result variable, so that they compare by address.
const QString &ScriptResultName();
// Number of keywords and the keyword text of entry i (for tests and tools).
int KeywordCount();
QString KeywordText(int i, int32_t *kind = nullptr);

// One scanned token with its literal value worked out once. A long unit
// has tens of thousands of them: the members are ordered by size, so that
// none pads.
struct TInterpreterToken
{
    QString Text;  // token text (string literals with their quotes)
    QString Value; // string literal without quotes; identifier text
    int64_t Int64Value = 0; // the value of a literal beyond 32 bits
    double FloatValue = 0;
    // ScriptNameHash of the text, worked out on first use (NameHashed).
    mutable size_t NameHash = 0;
    // The local variable the name found in the list version seen last.
    mutable uint64_t LocalVersion = 0;
    mutable TInterpreterVar *LocalSeen = nullptr;
    // The unit variable the name found, for the unit variable list version
    // and the name generation seen last (nullptr: not a plain unit variable).
    mutable uint64_t GlobalVersion = 0;
    mutable uint64_t GlobalGeneration = 0;
    mutable TInterpreterVar *GlobalSeen = nullptr;
    // The interpreter whose adapters last failed to know this name, and the
    // name generation at that time.
    mutable const void *MissOwner = nullptr;
    mutable uint64_t MissGeneration = 0;
    // Where passing over the statement that starts here ends (the token
    // read last, the kind before it and the nesting it needed: SkipPrevTyp,
    // SkipDepth); kept for tokens of the cache only, which live as long as
    // the cache.
    mutable const TInterpreterToken *SkipEnd = nullptr;
    // The expression that starts here when it is integer arithmetic on
    // literals and plain variables (IntExprState 1; 2: it is not, or its
    // values were other than integers too often, counted in IntExprMisses).
    mutable std::shared_ptr<const TInterpreterIntExpr> IntExpr;
    // The field this name found in a record type last (the type is
    // recognised by identity: the weak reference keeps its place taken;
    // FieldIndex is the field's place).
    mutable std::weak_ptr<TInterpreterRecord> FieldRec;
    mutable const TInterpreterRecord *FieldRecRaw = nullptr;
    // A call of a script routine made here: its arguments' compiled
    // expressions (CallShapeState 1; 2: not of that kind), and the routine
    // the name found for an interpreter, its unit and function list version.
    mutable std::shared_ptr<const TInterpreterCallShape> CallShape;
    mutable const void *CallOwner = nullptr;
    mutable uint64_t CallVersion = 0;
    mutable QString CallUnit;
    mutable TInterpreterFunctionDesc *CallDesc = nullptr;
    // "name[index] := value" starting here: the first tokens of the index
    // and of the value, both compiled expressions (ElemState 1; 2: the
    // statement is of another kind).
    mutable const TInterpreterToken *ElemIndex = nullptr;
    mutable const TInterpreterToken *ElemValue = nullptr;
    // The first token of the right-hand side when this name starts the
    // statement "name := ..." (set once the statement ran that way).
    mutable const TInterpreterToken *AssignExpr = nullptr;
    int32_t Kind = ttEmpty;
    int32_t ScanFrom = 0; // position the scan started at (previous token's end)
    int32_t End = 0;      // position after the token
    int32_t IntValue = 0;
    // Position the name had among the locals of the last frame that had it.
    mutable int32_t LocalHint = -1;
    mutable int32_t SkipPrevTyp = 0;
    mutable int32_t SkipDepth = 0;
    mutable int32_t FieldIndex = -1;
    bool Wide = false;    // an integer literal that needs 64 bits
    bool NumberOk = true; // false for a number literal that has no value
    mutable bool NameHashed = false;
    mutable uint8_t CallShapeState = 0;
    mutable uint8_t ElemState = 0;
    mutable uint8_t IntExprState = 0;
    mutable uint8_t IntExprMisses = 0;
    bool Cached = false;
};

struct TTokenCache;

class TInterpreterParser
{
public:
    TInterpreterParser();
    ~TInterpreterParser();

    void SetSource(const QString &text);
    const QString &Source() const { return FText; }
    void Init();
    // Reads the next token and returns its text.
    void Token(QString &text);
    // Reads the next token; the reference stays valid while the parser lives.
    const TInterpreterToken &NextTok()
    {
        if (FSynced && FIndex < FTokens->size()) {
            const TInterpreterToken &t = *(*FTokens)[FIndex];
            // The end token repeats itself once the position stops moving.
            if (t.Kind != 0 || t.ScanFrom != t.End)
                ++FIndex;
            FPCPos = t.End;
            return t;
        }
        return Scan();
    }
    // The token NextTok would return, without moving.
    const TInterpreterToken &PeekTok()
    {
        const int32_t pos = FPCPos;
        const size_t index = FIndex;
        const bool synced = FSynced;
        const TInterpreterToken &t = NextTok();
        FPCPos = pos;
        FIndex = index;
        FSynced = synced;
        return t;
    }
    // The N-th token from here (1: the one PeekTok returns), without moving.
    const TInterpreterToken &PeekAhead(int N)
    {
        const int32_t pos = FPCPos;
        const size_t index = FIndex;
        const bool synced = FSynced;
        const TInterpreterToken *t = nullptr;
        for (int i = 0; i < N; ++i)
            t = &NextTok();
        FPCPos = pos;
        FIndex = index;
        FSynced = synced;
        return *t;
    }
    // The kind of the token after the ']' that closes the '[' just read
    // (ttEmpty when the text ends first), without moving.
    int32_t KindAfterBrackets()
    {
        const int32_t pos = FPCPos;
        const size_t index = FIndex;
        const bool synced = FSynced;
        int32_t kind = ttEmpty;
        for (int depth = 1;;) {
            const TInterpreterToken &t = NextTok();
            if (t.Kind == ttEmpty)
                break;
            if (t.Kind == ttLBrack) {
                ++depth;
            } else if (t.Kind == ttRBrack && --depth == 0) {
                kind = NextTok().Kind;
                break;
            }
        }
        FPCPos = pos;
        FIndex = index;
        FSynced = synced;
        return kind;
    }
    int32_t GetPos() const { return FPCPos; }
    void SetPos(int32_t offset);
    // The cached token at a cache index, or nullptr past the cache's end.
    const TInterpreterToken *TokenAt(size_t Index) const
    {
        return Index < FTokens->size() ? (*FTokens)[Index] : nullptr;
    }
    // The cache index of the next token, while reading from the cache.
    bool Synced() const { return FSynced; }
    size_t Index() const { return FIndex; }
    // Back to a place Synced and Index described, in the same text.
    void Resume(int32_t Pos, size_t Index)
    {
        FPCPos = Pos;
        FIndex = Index;
        FSynced = true;
    }

private:
    const TInterpreterToken &Scan();

    QString FText;  // source without the terminating NUL
    std::shared_ptr<TTokenCache> FCache;
    const std::vector<TInterpreterToken *> *FTokens = nullptr; // FCache's tokens
    std::vector<std::shared_ptr<TTokenCache>> FKeep;
    int32_t FPCPos = 0;
    size_t FIndex = 0; // cache index of the token that starts at FPCPos
    bool FSynced = true;
    // Tokens scanned outside the cache (a position no token started at);
    // kept so that references to them stay valid.
    std::deque<TInterpreterToken> FLoose;
};
