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
int32_t Prior(int32_t kind);
// Number of keywords and the keyword text of entry i (for tests and tools).
int KeywordCount();
QString KeywordText(int i, int32_t *kind = nullptr);

// One scanned token with its literal value worked out once.
struct TInterpreterToken
{
    int32_t Kind = ttEmpty;
    int32_t ScanFrom = 0; // position the scan started at (previous token's end)
    int32_t End = 0;      // position after the token
    QString Text;         // token text (string literals with their quotes)
    QString Value;        // string literal without quotes; identifier text
    int32_t IntValue = 0;
    double FloatValue = 0;
    bool FloatOk = true;
    // Position the name had among the locals of the last frame that had it.
    mutable int32_t LocalHint = -1;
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
    int32_t GetPos() const { return FPCPos; }
    void SetPos(int32_t offset);

private:
    const TInterpreterToken &Scan();

    QString FText;  // source without the terminating NUL
    std::shared_ptr<TTokenCache> FCache;
    const std::vector<std::unique_ptr<TInterpreterToken>> *FTokens = nullptr; // FCache's tokens
    std::vector<std::shared_ptr<TTokenCache>> FKeep;
    int32_t FPCPos = 0;
    size_t FIndex = 0; // cache index of the token that starts at FPCPos
    bool FSynced = true;
    // Tokens scanned outside the cache (a position no token started at);
    // kept so that references to them stay valid.
    std::deque<TInterpreterToken> FLoose;
};
