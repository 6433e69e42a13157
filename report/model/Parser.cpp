/*
 * Evaluates a report expression in two passes. Convert reads the written text once, keeping
 * waiting operators in a string used as a stack, and emits operands followed by operator
 * characters; Evaluate then walks that text with a small array of variants. Calc joins the two,
 * while CalcOPZ and CalcConverted start from text already converted. Call arguments and bracketed
 * names pass through conversion as raw text, and a bracket after a name leads back into Calc, so
 * evaluations nest and share a depth counter. Str2OPZ and SingleName keep earlier answers, and
 * positions in the text count from 1 throughout.
 */
#include "report/model/Parser.h"

#include "platform/core/NameCompare.h"
#include "platform/core/SysUtils.h"
#include "report/model/TextUtils.h"

DQ_IMPLEMENT_CLASS(TDQCustomParser)
DQ_IMPLEMENT_CLASS(TDQParser)

namespace {

// Prefix operators written right after another operator bind to the next
// operand alone ("2 * -3"). On the operator stack they wait as these marks,
// which every later operator pops; they leave it as their own codes.
constexpr QChar TightNeg = u'\x11', TightPlus = u'\x12', TightNot = u'\x13';

// Turns a waiting mark back into its operator code. popToR passes each character through here, so
// the marks stay out of the converted text and Evaluate needs no case for them.
QChar Untight(QChar c)
{
    switch (c.unicode()) {
    case 0x11: return TDQParser::opNeg;
    case 0x12: return TDQParser::opPlus;
    case 0x13: return TDQParser::opNot;
    default: return c;
    }
}

// Expects one of the three prefix codes; anything other than opNeg and opPlus becomes the NOT
// mark.
QChar Tight(QChar op)
{
    if (op == TDQParser::opNeg)
        return TightNeg;
    if (op == TDQParser::opPlus)
        return TightPlus;
    return TightNot;
}

// A lower number binds tighter. The tight marks fall to 0, so an operator arriving later pops them
// first. "(" has the highest number, so no operator pops past it. AND and OR share 1 with "*" and
// bind before comparisons: "a = 1 and b = 2" is read as (a = (1 and b)) = 2, so comparisons joined
// by AND need brackets.
int Priority(QChar c)
{
    switch (c.unicode()) {
    case u'*': case u'/': case 4: case 5: case 8: case 9: case 0x0E: return 1;
    case u'+': case u'-': case 6: case 7: return 2;
    case u'<': case u'=': case u'>': case 1: case 2: case 3: return 3;
    case u')': return 4;
    case u'(': return 5;
    default: return 0;
    }
}

// Characters that end a name or number. A comma is absent, so "1,5" stays one token, and "[" is
// present, so a name stops before its bracketed part.
bool IsDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u'\r': case u' ': case u'(': case u')': case u'*': case u'+': case u'-': case u'/':
    case u'<': case u'=': case u'>': case u'[': case u';':
        return true;
    default:
        return false;
    }
}

// A leading point or comma counts too, so ".5" and ",5" are numbers. Signs are excluded: they are
// operators.
bool IsNumberStart(const QString &T)
{
    if (T.isEmpty())
        return false;
    const QChar c = T[0];
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
}

// A number read up to "e" that a sign and a digit follow ("1e-3"): the name
// reading stopped at the sign, which belongs to the exponent.
void ExtendExponent(const QString &S, int &i, QString &T)
{
    // i stands on the character after T, so S[i - 1] is the sign and S[i] the digit after it; the
    // length test keeps S[i] in range. For "1e-3", T is "1e" and i is 3; the loop stops at 5 and
    // "-3" is appended.
    const int len = static_cast<int>(S.size());
    if (T.size() < 2 || (T.back() != u'e' && T.back() != u'E') || i + 1 > len)
        return;
    // What stands before the "e" must be digits, points or commas, otherwise the sign is left to
    // be read as an operator.
    for (qsizetype k = 0; k + 1 < T.size(); ++k)
        if (!T[k].isDigit() && T[k] != u'.' && T[k] != u',')
            return;
    const QChar sign = S[i - 1];
    if ((sign != u'-' && sign != u'+') || !S[i].isDigit())
        return;
    const int start = i;
    ++i;
    while (i <= len && !IsDelimiter(S[i - 1]))
        ++i;
    T += S.mid(start - 1, i - start);
}

// Codes that take two values from the stack. The prefix codes 6, 7 and 8 are left out because
// Evaluate handles them with one value.
bool IsBinary(QChar c)
{
    switch (c.unicode()) {
    case 1: case 2: case 3: case 4: case 5: case 9: case 0x0E:
    case u'*': case u'+': case u'-': case u'/': case u'<': case u'=': case u'>':
        return true;
    default:
        return false;
    }
}

// The length test keeps a lone quote character from counting as both the opening and the closing
// one.
bool IsQuoted(const QString &S) { return S.size() >= 2 && S.front() == u'"' && S.back() == u'"'; }

// An unassigned value counts as zero, a null does not. Text that cannot be read as a number is not
// zero either, so the division itself gets to deal with it.
bool IsZero(const Variant &V)
{
    if (V.IsNull() || V.IsEmpty())
        return V.IsEmpty();
    try {
        return V.AsDouble() == 0;
    } catch (const Exception &) {
        return false;
    }
}

Variant EmptyOf(const Variant &V)
{
    if (DQVarTypeIsString(V))
        return Variant(QString());
    if (V.Type() == varBoolean)
        return Variant(false);
    return Variant(0);
}

// The reverse-Polish text with its operator codes spelled out, for messages
// about a text whose written form is not at hand.
QString Readable(const QString &S)
{
    QString out;
    for (QChar c : S) {
        switch (c.unicode()) {
        case 1: out += QStringLiteral(">="); break;
        case 2: out += QStringLiteral("<="); break;
        case 3: out += QStringLiteral("<>"); break;
        case 4: out += QStringLiteral(" or "); break;
        case 5: out += QStringLiteral(" and "); break;
        case 6: out += u'-'; break;
        case 7: out += u'+'; break;
        case 8: out += QStringLiteral(" not "); break;
        case 9: out += QStringLiteral(" mod "); break;
        case 0x0E: out += QStringLiteral(" div "); break;
        // Other control characters become spaces so that they don't end up in a message.
        default: out += c.unicode() < 32 ? QChar(u' ') : c;
        }
    }
    return out;
}

// The expression an error message shows: the written text when known,
// otherwise the reverse-Polish one made readable (built only on error).
struct TShown
{
    // Both members refer to strings owned by the caller, so a TShown must not outlive the texts it
    // was built from.
    const QString &Text;
    const QString *Written;
    QString Get() const { return Written ? *Written : Readable(Text); }
};

EDQParserError ParserError(const QString &What, const TShown &Shown)
{
    return EDQParserError(QStringLiteral("%1 in expression: %2").arg(What, Shown.Get()));
}

// Expects i on the opening bracket and leaves it just past the closing one. The check on j must
// come before i is moved, since j is the position of "]" only when one was found.
QString Bracketed(const QString &S, int &i, const TShown &Shown)
{
    int j = 0;
    const QString inner = DQGetBrackedVariable(S, i, j);
    if (j < 1 || j > S.size() || S[j - 1] != u']')
        throw ParserError(QStringLiteral("Missing ']'"), Shown);
    i = j + 1;
    return inner;
}

// Counts one evaluation for as long as the guard lives, so the count also drops when an exception
// leaves Evaluate. Self-referring values end in an error here instead of exhausting the call
// stack.
struct DepthGuard
{
    int &Depth;
    explicit DepthGuard(int &d) : Depth(d)
    {
        if (++Depth > TDQParser::MaxDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand.
            --Depth;
            throw EDQParserError(QStringLiteral("Expression nested too deeply (more than %1 levels of brackets, "
                                                "calls or values that name themselves)")
                                     .arg(TDQParser::MaxDepth));
        }
    }
    ~DepthGuard() { --Depth; }
};

} // namespace

// Skips leading blanks and control characters, then reads to the next delimiter, leaving aIndex on
// it. An odd number of double quotes means the delimiter lies inside a quoted part: Table."Unit
// Price" is one name despite its space. On a delimiter other than a blank the result is empty and
// aIndex stays put, which Evaluate relies on to detect a character it cannot use.
QString TDQParser::GetIdentify(const QString &aStr, int &aIndex)
{
    const int len = static_cast<int>(aStr.size());
    while (aIndex <= len && aStr[aIndex - 1].unicode() <= 32)
        ++aIndex;
    const int start = aIndex;
    int quotes = 0;
    for (;;) {
        while (aIndex <= len && !IsDelimiter(aStr[aIndex - 1])) {
            if (aStr[aIndex - 1] == u'"')
                ++quotes;
            ++aIndex;
        }
        if (quotes % 2 == 1 && aIndex <= len) {
            ++aIndex; // a delimiter inside a double-quoted part
            continue;
        }
        break;
    }
    return aStr.mid(start - 1, aIndex - start);
}

namespace {

// Expects aIndex on the opening quote and leaves it past the closing one. The result keeps the
// outer quotes and any doubled quotes, so the literal can be copied into the converted text and
// read again by Evaluate, which strips them.
QString ReadString(const QString &aStr, int &aIndex, const TShown &Shown)
{
    const int len = static_cast<int>(aStr.size());
    int k = aIndex + 1;
    for (;;) {
        while (k <= len && aStr[k - 1] != u'\'')
            ++k;
        if (k > len)
            throw ParserError(QStringLiteral("Missing closing quote"), Shown);
        // Two quotes in a row stand for one inside the literal, so both are skipped and the search
        // goes on.
        if (k + 1 <= len && aStr[k] == u'\'') {
            k += 2;
            continue;
        }
        break;
    }
    const QString result = aStr.mid(aIndex - 1, k - aIndex + 1);
    aIndex = k + 1;
    return result;
}

// Splits a call's arguments without evaluating them: each is handed over as its written text.
// aIndex goes from "(" to just past the matching ")". The list has ParamCount entries whatever the
// call passes, with unused ones null.
void ReadParameters(const QString &aStr, int &aIndex, QList<Variant> &aParams, const TShown &Shown)
{
    constexpr int ParamCount = TDQParser::ParamCount;
    aParams = QList<Variant>(ParamCount, Variant::Null());
    const int len = static_cast<int>(aStr.size());
    int depth = 1;
    bool inQuote = false;
    int argStart = aIndex + 1;
    int n = 0;
    int k = aIndex;
    auto put = [&](const Variant &v) {
        if (n >= ParamCount)
            throw ParserError(QStringLiteral("Too many arguments (more than %1)").arg(ParamCount), Shown);
        aParams[n++] = v;
    };
    while (depth > 0 && k < len) {
        ++k;
        const QChar c = aStr[k - 1];
        if (c == u'\'') {
            // A doubled quote flips this twice and so leaves it unchanged. Inside a literal,
            // commas and brackets don't count: F('a,b', G(1,2)) has two arguments.
            inQuote = !inQuote;
        } else if (!inQuote) {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (c == u',' && depth == 1) {
                put(Variant(aStr.mid(argStart - 1, k - argStart)));
                argStart = k + 1;
            }
        }
    }
    if (depth != 0)
        throw ParserError(QStringLiteral("Missing ')'"), Shown);
    const QString last = aStr.mid(argStart - 1, k - argStart);
    // An empty last argument becomes null, so F() gives only nulls, while an empty one before a
    // comma is passed as an empty string.
    put(last.isEmpty() ? Variant::Null() : Variant(last));
    aIndex = k + 1;
}

} // namespace

QString TDQParser::GetString(const QString &aStr, int &aIndex) { return ReadString(aStr, aIndex, {aStr, &aStr}); }

void TDQParser::GetParameters(const QString &aStr, int &aIndex, QList<Variant> &aParams)
{
    ReadParameters(aStr, aIndex, aParams, {aStr, &aStr});
}

// Returns the stored form when the text is known, first from the recent names, then from the full
// table. The branches that convert or look up also record the pair in FLastWritten and FLastOPZ,
// which Evaluate uses for its messages.
QString TDQParser::Str2OPZ(const QString &aStr)
{
    if (IsQuoted(aStr))
        return aStr;
    // The conversion depends on the text alone: a text converted before
    // (a total in a footer, a name that is an expression, row after row)
    // is not read again.
    if (const QString *known = FRecentConversions.Find(aStr)) {
        FLastWritten = aStr;
        FLastOPZ = *known;
        return *known;
    }
    const auto it = FConversions.constFind(aStr);
    if (it != FConversions.constEnd()) {
        FRecentConversions.Remember(aStr, *it);
        FLastWritten = aStr;
        FLastOPZ = *it;
        return *it;
    }
    // Convert may throw; nothing is stored before it returns, so a malformed text raises its error
    // on each use.
    const QString R = Convert(aStr);
    // Emptying the table costs only repeated work. The recent entries may stay, because a
    // conversion depends on nothing but its text.
    if (FConversions.size() >= MaxConversions)
        FConversions.clear();
    FConversions.insert(aStr, R);
    FRecentConversions.Remember(aStr, R);
    FLastWritten = aStr;
    FLastOPZ = R;
    return R;
}

// Copies operands to R as they come and holds operators in S until one that binds no tighter
// arrives. "2 + 3 * 4" becomes "2 3 4 *+": "*" binds tighter than the waiting "+", so it goes on
// top and leaves first. Names, numbers and literals get a trailing space, which Evaluate steps
// over; calls end at their ")".
QString TDQParser::Convert(const QString &aStr)
{
    const int len = static_cast<int>(aStr.size());
    const TShown shown{aStr, &aStr};
    QString R;
    QString S; // operator stack, top first
    // True when a value has just been read, which makes a following "-" or "+" a two-operand
    // operator rather than a sign. A ")" leaves it as it is, so in "(a) - b" the minus subtracts.
    bool operand = false;

    auto popToR = [&](qsizetype n) {
        for (qsizetype k = 0; k < n; ++k)
            R += Untight(S[k]);
        S.remove(0, n);
    };
    auto pushOperator = [&](QChar op) {
        operand = false;
        if (S.isEmpty() || Priority(op) < Priority(S[0])) {
            S.prepend(op);
            return;
        }
        // Popping on equal priority makes operators group from the left: in "8 - 3 - 2" the second
        // minus sends out the first, giving (8 - 3) - 2 = 3.
        while (!S.isEmpty() && Priority(op) >= Priority(S[0]))
            popToR(1);
        S.prepend(op);
    };
    // A prefix operator where a two-operand one would have to give way to it
    // (right after "*", "-", "mod", another prefix ...) has no left operand
    // to wait for: it applies to the next operand alone.
    auto pushPrefix = [&](QChar op) {
        // Nothing is popped here, as the waiting operator still lacks its right operand. In "2 *
        // -3" the mark goes on top of "*", giving 2, 3, negate, multiply. With no such operator
        // waiting, as in "-2 * 3", the sign keeps its normal priority and negates the product.
        if (!S.isEmpty() && Priority(op) >= Priority(S[0])) {
            operand = false;
            S.prepend(Tight(op));
        } else {
            pushOperator(op);
        }
    };

    int i = 1;
    while (i <= len) {
        const QChar c = aStr[i - 1];
        const QChar next = i < len ? aStr[i] : QChar();
        if (c == u'\r' || c == u' ') {
            ++i;
        } else if (c == u'(') {
            S.prepend(c);
            operand = false;
            ++i;
        } else if (c == u')') {
            // The first "(" found is the innermost one, since the top of the stack comes first.
            // Operators above it go out, then the bracket itself is dropped; brackets never reach
            // R as grouping.
            const qsizetype open = S.indexOf(u'(');
            if (open < 0)
                throw ParserError(QStringLiteral("')' without '('"), shown);
            popToR(open);
            S.remove(0, 1);
            ++i;
        } else if (c == u';') {
            // The rest of the text after a semicolon is ignored.
            break;
        } else if (QStringView(u"+-*/<=>").contains(c)) {
            QChar op = c;
            if (c == u'<' && next == u'>') {
                op = opNE;
                ++i;
            } else if (c == u'>' && next == u'=') {
                op = opGE;
                ++i;
            } else if (c == u'<' && next == u'=') {
                op = opLE;
                ++i;
            } else if (!operand && c == u'-') {
                op = opNeg;
            } else if (!operand && c == u'+') {
                op = opPlus;
            }
            ++i;
            if (op == opNeg || op == opPlus)
                pushPrefix(op);
            else
                pushOperator(op);
        } else {
            const int start = i;
            QString T;
            // A percent sign and the character after it are taken as the start of the token, even
            // if that character is a delimiter.
            if (aStr[i - 1] == u'%') {
                T = aStr.mid(i - 1, 2);
                i += 2;
            }
            if (i <= len && aStr[i - 1] == u'\'') {
                T += GetString(aStr, i);
            } else if (i <= len && aStr[i - 1] == u'[') {
                T += u'[' + Bracketed(aStr, i, shown) + u']';
            } else {
                T += GetIdentify(aStr, i);
                if (i <= len && aStr[i - 1] == u'[')
                    T += u'[' + Bracketed(aStr, i, shown) + u']';
            }
            // Happens when control characters such as a line feed were skipped and a delimiter or
            // the end follows. i has already moved past them, so the loop still advances.
            if (T.isEmpty())
                continue;
            const QString upper = UpperCase(T);
            if (IsNumberStart(T)) {
                ExtendExponent(aStr, i, T);
                R += T + u' ';
                operand = true;
            } else if (upper == u"OR") {
                pushOperator(opOr);
            } else if (upper == u"AND") {
                pushOperator(opAnd);
            } else if (upper == u"NOT") {
                if (operand)
                    pushOperator(opNot);
                else
                    pushPrefix(opNot);
            } else if (upper == u"MOD") {
                pushOperator(opMod);
            } else if (upper == u"DIV" && operand) {
                // Only after an operand: elsewhere DIV is the library's
                // function, as in DIV(7, 2).
                pushOperator(opDiv);
            } else if (i <= len && aStr[i - 1] == u'(') {
                // The arguments are read here only to find the closing bracket and check the
                // count. The call goes into R as written, so "F(a+b) * 2" becomes "F(a+b)2 *" and
                // its arguments are split again during evaluation.
                QList<Variant> params;
                GetParameters(aStr, i, params);
                R += aStr.mid(start - 1, i - start);
                operand = true;
            } else {
                R += T + u' ';
                operand = true;
            }
        }
    }
    if (S.contains(u'('))
        throw ParserError(QStringLiteral("Missing ')'"), shown);
    popToR(S.size());
    return R;
}

// An assigned event has the final word: the report is not asked after it, and a value it leaves
// untouched stays unassigned. For an unknown name a parser with no report throws, while one with a
// report passes on the message through DoError with the value set to null.
void TDQParser::GetValue(const QString &Name, Variant &Value)
{
    Value = Variant();
    if (FOnGetValue) {
        FOnGetValue(Name, Value);
        return;
    }
    if (FParentReport && FParentReport->GetValue(Name, Value))
        return;
    const QString msg = QStringLiteral("Unknown variable \"%1\"").arg(Name);
    if (!FParentReport)
        throw EDQParserError(msg);
    Value = Variant::Null();
    FParentReport->DoError(msg);
}

// Looks in the stored answers first and parses only a text not seen before. aName is meaningful
// only when the result is true, as a failed check may also write to it.
bool TDQParser::SingleName(const QString &aOPZ, QString &aName)
{
    if (const QString *recent = FRecentSingleNames.Find(aOPZ)) {
        aName = *recent;
        return true;
    }
    const auto it = FSingleNames.constFind(aOPZ);
    if (it != FSingleNames.constEnd()) {
        FRecentSingleNames.Remember(aOPZ, *it);
        aName = *it;
        return true;
    }
    if (aOPZ.isEmpty() || aOPZ[0] != u'[' || FNotSingleNames.contains(aOPZ))
        return false;
    // At most this many texts are kept; past it texts are read each time.
    constexpr qsizetype Kept = 1024;
    bool single = false;
    int i = 1, j = 0;
    const QString inner = DQGetBrackedVariable(aOPZ, i, j);
    if (j >= 1 && j <= aOPZ.size() && aOPZ[j - 1] == u']') {
        single = true;
        // Convert puts a space after a name, so trailing spaces are allowed; anything else, as in
        // "[a] [b] +", means there is more to evaluate.
        for (qsizetype k = j; k < aOPZ.size() && single; ++k)
            single = aOPZ[k] == u' ';
    }
    if (single && FSingleNames.size() < Kept)
        FSingleNames.insert(aOPZ, inner);
    else if (!single && FNotSingleNames.size() < Kept)
        FNotSingleNames.insert(aOPZ);
    aName = inner;
    return single;
}

// Runs the converted text over a stack of values. For "2 3 4 *+" the stack holds 2, 3, 4, then 2,
// 12, then 14. A text wholly in double quotes is returned unchanged, quotes included.
Variant TDQParser::Evaluate(const QString &aStr, const QString *aWritten)
{
    if (IsQuoted(aStr))
        return Variant(aStr);
    DepthGuard guard(FDepth);
    QString single;
    if (SingleName(aStr, single)) {
        // What the loop below does with "[name]": the name's value.
        Variant v;
        GetValue(single, v);
        return v;
    }
    QString last;
    if (!aWritten && aStr == FLastOPZ) {
        // Copied rather than pointed to, because a nested Calc during this evaluation can
        // overwrite FLastWritten.
        last = FLastWritten;
        aWritten = &last;
    }
    const TShown shown{aStr, aWritten};
    const int len = static_cast<int>(aStr.size());
    Variant vals[StackSize + 1];
    // Slot 0 is unused and sp is the next free slot, so the first value lands in slot 1. The zero
    // placed there is the result of an empty text.
    vals[1] = Variant(0);
    int sp = 1;

    auto fail = [&](const QString &what) { return ParserError(what, shown); };
    auto push = [&](Variant &&v) {
        if (sp > StackSize)
            throw fail(QStringLiteral("Expression too complex"));
        vals[sp++] = std::move(v);
    };
    const bool nullRule = FParentReport && !FParentReport->ConvertNulls();

    int i = 1;
    while (i <= len) {
        const QChar c = aStr[i - 1];
        if (c == u' ') {
            ++i;
        } else if (IsBinary(c)) {
            // With sp at 3 or more, slots 1 and 2 at least are filled, so left and right both
            // exist.
            if (sp < 3)
                throw fail(QStringLiteral("Missing operand"));
            Variant &left = vals[sp - 2];
            Variant &right = vals[sp - 1];
            // Applies only with a report whose ConvertNulls is off; otherwise nulls go to the
            // variant operators as they are.
            if (nullRule) {
                if (left.IsNull())
                    left = EmptyOf(right);
                else if (right.IsNull())
                    right = EmptyOf(left);
            }
            Variant r;
            switch (c.unicode()) {
            // Truth values are numbers, so OR of two true comparisons gives 2 and AND gives 1;
            // what counts is whether the result is zero.
            case u'+': case 4: r = VarBinaryOp(left, right, opAdd); break;
            case u'-': r = VarBinaryOp(left, right, opSubtract); break;
            case u'*': case 5: r = VarBinaryOp(left, right, opMultiply); break;
            case u'/': r = IsZero(right) ? Variant(0) : VarBinaryOp(left, right, opDivide); break;
            case 9: case 0x0E:
                // A zero divisor gives 0, as "/" does; the divisor counts as
                // zero when it does as an integer (0.4 does).
                try {
                    r = VarBinaryOp(left, right, c == opMod ? opModulus : opIntDivide);
                } catch (const EDivByZero &) {
                    r = Variant(0);
                }
                break;
            default: {
                TVarOp op = opCmpEQ;
                switch (c.unicode()) {
                case u'<': op = opCmpLT; break;
                case u'>': op = opCmpGT; break;
                case 1: op = opCmpGE; break;
                case 2: op = opCmpLE; break;
                case 3: op = opCmpNE; break;
                default: break;
                }
                r = Variant::FromSmallint(VarCompareOp(left, right, op) ? 1 : 0);
            }
            }
            left = std::move(r);
            // Clears the right operand's slot and makes it the next free one; the result has
            // replaced the left operand.
            vals[--sp] = Variant();
            ++i;
        } else if (c == opPlus) {
            if (sp < 2)
                throw fail(QStringLiteral("Missing operand"));
            ++i;
        } else if (c == opNeg) {
            if (sp < 2)
                throw fail(QStringLiteral("Missing operand"));
            // A null is negated as 0, whatever ConvertNulls says; NOT below likewise treats null
            // as false and so gives 1.
            if (vals[sp - 1].IsNull())
                vals[sp - 1] = Variant(0);
            vals[sp - 1] = VarUnaryOp(vals[sp - 1], opNegate);
            ++i;
        } else if (c == opNot) {
            if (sp < 2)
                throw fail(QStringLiteral("Missing operand"));
            if (vals[sp - 1].IsNull())
                vals[sp - 1] = Variant(false);
            vals[sp - 1] = Variant(vals[sp - 1] == Variant(0) ? 1 : 0);
            ++i;
        } else if (c == u'[') {
            // The name is passed on as written between the brackets, while a bare name further
            // down is put in upper case first.
            const QString name = Bracketed(aStr, i, shown);
            Variant v;
            GetValue(name, v);
            push(std::move(v));
        } else if (c == u'\'') {
            QString lit = ReadString(aStr, i, shown);
            lit = lit.mid(1, lit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            push(Variant(lit));
            // Steps over the space that Convert wrote after the literal; the number, TRUE, FALSE
            // and bare name branches do the same.
            ++i;
        } else {
            const int before = i;
            QString T = GetIdentify(aStr, i);
            if (IsNumberStart(T)) {
                ExtendExponent(aStr, i, T);
                QString num = T;
                num.replace(u',', u'.');
                // A comma was turned into a point above and the separator is fixed to match, so
                // "1,5" and "1.5" both read as 1.5 under any regional settings.
                TFormatSettings fs = DQFormatSettings();
                fs.DecimalSeparator = u'.';
                double d = 0;
                if (!TryStrToFloat(num, d, fs))
                    throw EConvertError(QStringLiteral("'%1' is not a valid number in expression: %2").arg(T, shown.Get()));
                push(Variant(d));
                ++i;
            } else if (!T.isEmpty() && DQCmp(T, u"TRUE")) {
                push(Variant::FromSmallint(1));
                ++i;
            } else if (!T.isEmpty() && DQCmp(T, u"FALSE")) {
                push(Variant::FromSmallint(0));
                ++i;
            } else if (i <= len && aStr[i - 1] == u'[') {
                const QString inner = Bracketed(aStr, i, shown);
                // The bracketed part is evaluated as an expression of its own and its text is
                // added to the name: Item[2+3] gives the string "Item5", which is not looked up as
                // a variable.
                push(Variant(T + VarToStr(Calc(Variant(inner)))));
            } else if (i <= len && aStr[i - 1] == u'(') {
                QList<Variant> params;
                ReadParameters(aStr, i, params, shown);
                Variant v;
                bool found = false;
                const QString name = UpperCase(T);
                if (FOnFunction) {
                    FOnFunction(name, params, v, found);
                } else if (FParentReport) {
                    found = FParentReport->CallFunction(name, params, v);
                }
                // A call no one takes (a script function called with too
                // few arguments) stays unresolved, as an unknown name
                // does; a parser alone has no one to ask.
                if (!found && !FOnFunction && !FParentReport)
                    throw EDQParserError(QStringLiteral("Unknown function \"%1\"").arg(name));
                push(std::move(v));
            } else if (!T.isEmpty()) {
                Variant v;
                GetValue(UpperCase(T), v);
                push(std::move(v));
                ++i;
            } else if (i == before) {
                throw fail(QStringLiteral("Unexpected character '%1'").arg(Readable(QString(c))));
            }
        }
    }
    return vals[1];
}

Variant TDQParser::CalcOPZ(const QString &aStr) { return Evaluate(aStr, nullptr); }

// Only a null result is replaced; an unassigned value, zero or empty string is returned as it is.
Variant TDQParser::CalcOPZ(const QString &aStr, const Variant &aDefaultValueWhenNull)
{
    Variant v = CalcOPZ(aStr);
    return v.IsNull() ? aDefaultValueWhenNull : v;
}

// While FInScript is set the text comes back unevaluated, and that also holds for the nested call
// made for a bracketed part.
Variant TDQParser::Calc(const Variant &aStr)
{
    if (FInScript)
        return aStr;
    const QString written = VarToStr(aStr);
    return Evaluate(Str2OPZ(written), &written);
}

Variant TDQParser::CalcConverted(const QString &aWritten, const QString &aOPZ)
{
    if (FInScript)
        return Variant(aWritten);
    return Evaluate(aOPZ, &aWritten);
}
