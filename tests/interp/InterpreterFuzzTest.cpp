// Random and mutated script sources through compile and run: whatever the
// text, the interpreter ends with one of its own errors (or the statement
// budget) and never crashes, hangs or leaks a foreign exception.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ScriptTestSupport.h"

namespace {

// Draws up to 1500 generated sources from one random stream and runs each twice on a fresh
// interpreter program, counting a failure when an exception of an unexpected type escapes.
// MakeCase picks how a text is built, RunCase judges how it ends, and the test loop joins the two.
// Two limits end long runs: this exception, thrown from the statement hook, stops scripts that
// execute too many statements, while a watchdog thread covers time spent where no statement runs.
// The generator state is shared by all cases, so a change in the number of draws anywhere alters
// every case after it.
DQ_DECLARE_EXCEPTION(EFuzzBudget, Exception)

// Small deterministic generator (the same cases on every platform).
struct TRandom
{
    // Must start nonzero: shifts and xors of zero give zero, so the stream would stay at 0.
    uint64_t State;
    explicit TRandom(uint64_t seed) : State(seed) {}
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        // Drops the low 11 bits and keeps the next 32.
        return uint32_t(State >> 11);
    }
    // Result lies in 0..n-1. For n of zero or less it returns 0 without advancing State, so
    // callers may pass an empty range.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
};

// Order matters for index 2: the test takes Seeds[2] as the text of unit Other, whose Y and Twice
// the program at index 1 uses. The last two entries are not whole units, so mutation also starts
// from bare fragments.
const char *const Seeds[] = {
    "unit Report;\n"
    "type TPoint = record X, Y: Integer; Name: string; end;\n"
    "var g: Integer; p, q: TPoint; a: array [1..3] of string; d: array of Integer;\n"
    "function Fib(n: Integer): Integer;\n"
    "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
    "procedure Swap(var x, y: Integer); var t: Integer; begin t := x; x := y; y := t; end;\n"
    "function main: Integer;\n"
    "var i, j: Integer; s: string; b: Boolean;\n"
    "begin\n"
    "  s := 'it''s'; b := not (1 > 2) and True;\n"
    "  for i := 1 to 5 do begin g := g + i; if g > 7 then Continue; end;\n"
    "  for j := 3 downto 1 do a[j] := s + #65;\n"
    "  i := 0; while i < 10 do begin i := i + 1; if i = 4 then Break; end;\n"
    "  repeat i := i - 1 until i <= 0;\n"
    "  case g of 1..3: i := 1; 4, 5: i := 2; else i := 3; end;\n"
    "  p.X := 1; p.Name := 'n'; q := p; Swap(i, j);\n"
    "  SetLength(d, 3); d[2] := Fib(7); InsertIntoArray(d, 0, 5); DeleteFromArray(d, 1);\n"
    "  try i := 1 div 0; except on E: Exception do s := E.Message; end;\n"
    "  try raise Exception.Create('x'); finally g := $1F shl 2 xor 3 mod 2; end;\n"
    "  Result := Length(d) + High(d) - Low(d) + [1, 2] * 0;\n"
    "end;\n"
    "end.",

    "program P;\n"
    "uses Other;\n"
    "const K = 3; T = 'text';\n"
    "var x: Integer; f: Double; s: string;\n"
    "procedure Inc2(var v: Integer); begin v := v + 2; end;\n"
    "begin\n"
    "  x := K; Inc2(x); f := x / 4 + 1.5; s := T + 'y';\n"
    "  Other.Y := Other.Twice(x);\n"
    "  if (x >= 5) or (s <> '') then x := -x else exit;\n"
    "  try try x := x * 2; except raise; end; except end;\n"
    "end.",

    "unit Other;\n"
    "interface\n"
    "var Y: Integer;\n"
    "function Twice(n: Integer): Integer;\n"
    "implementation\n"
    "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
    "end.",

    ("unit U; type C = class(TObject) public F: Integer; procedure M; end; procedure main; var o: TObject;\n"
     "begin o := nil; if o = nil then o := Exception.Create('m'); Echo(o.ClassName); o.Free; end; end."),

    "begin Echo(1 + 2 * (3 - 4) div 5); end",

    "(1 + 2.5) * 'a' = not [1, 2, 3]",
};

// Pieces that mutations insert: keywords, punctuation, literals of every
// kind, broken literals and comments, odd characters.
const char16_t *const Pieces[] = {
    u"begin", u"end", u"if", u"then", u"else", u"while", u"do", u"repeat", u"until", u"for", u"to", u"downto",
    u"case", u"of", u"try", u"except", u"finally", u"on", u"raise", u"exit", u"break", u"continue", u"var",
    u"const", u"type", u"record", u"class", u"array", u"function", u"procedure", u"unit", u"uses", u"program",
    u"interface", u"implementation", u"in", u"external", u"not", u"and", u"or", u"xor", u"div", u"mod", u"shl",
    u"shr", u"nil", u"Null", u"Result", u"Self", u"Free", u"Create", u"Length", u"SetLength", u"High", u"Low",
    u"DeleteFromArray", u"InsertIntoArray", u"Exception", u"Echo", u"main", u"Other", u"x", u"i",
    u"(", u")", u"[", u"]", u".", u"..", u",", u";", u":", u":=", u"=", u"<>", u"<", u">", u"<=", u">=", u"+",
    u"-", u"*", u"/", u"\"", u"'", u"''", u"'abc", u"{", u"}", u"(*", u"*)", u"//", u"#", u"#0", u"#65536",
    u"#99999999999", u"$", u"$FFFFFFFFFFFFFFFFFFFF", u"99999999999999999999", u"1.2.3", u"1..", u"0.",
    u"2147483648", u"-2147483648", u"$FFFFFFFF", u"repeat until False", u"while True do", u"1e308",
    u"\u00e4", u"\u4e2d\u6587", u"\uff21", u"\u0301", u"\u200f",
    u"\u2028", u"\ufeff", u"\U0001F600", u"\t", u"\r", u"\n", u"\r\n", u" ",
};

QString Piece(TRandom &r)
{
    // Reads up to the terminating zero, so a piece cannot contain a NUL character; RandomChars can
    // produce one.
    return QString::fromUtf16(Pieces[r.Below(int(std::size(Pieces)))]);
}

// Splits a source into rough tokens (words, numbers, quoted strings,
// single characters) keeping the blanks as tokens of their own.
QStringList TokenTexts(const QString &src)
{
    // Each character lands in exactly one token, so joining the list without a separator gives the
    // source back. For example, "x := 10" becomes "x", " ", ":", "=", " ", "10".
    QStringList out;
    int i = 0;
    const int n = int(src.size());
    while (i < n) {
        // Starting one past i guarantees progress even when no branch below extends the token.
        int j = i + 1;
        const QChar c = src[i];
        if (c.isLetterOrNumber() || c == u'_') {
            while (j < n && (src[j].isLetterOrNumber() || src[j] == u'_'))
                ++j;
        } else if (c == u'\'') {
            while (j < n && src[j] != u'\'')
                ++j;
            // Takes in the closing quote; the clamp covers a quote left open at the end of the
            // text. A doubled quote splits the literal: 'it''s' gives the two tokens 'it' and 's'.
            j = std::min(j + 1, n);
        } else if (c.isSpace()) {
            while (j < n && src[j].isSpace())
                ++j;
        }
        out << src.mid(i, j - i);
        i = j;
    }
    return out;
}

QString RandomChars(TRandom &r, int count)
{
    QString s;
    // Decided once per string: either all characters are below 128, control characters included,
    // or they are arbitrary 16-bit units, which may be unpaired surrogates.
    const bool ascii = r.Chance(50);
    for (int i = 0; i < count; ++i)
        s += ascii ? QChar(char16_t(r.Below(128))) : QChar(char16_t(r.Below(0x10000)));
    return s;
}

// Repeats an opener around a small core to test deep nesting. Depth 3 with the first shape gives
// "(((1)))"; depth 0 leaves just the core.
QString Nested(TRandom &r)
{
    struct TShape { const char *Open; const char *Middle; const char *Close; };
    const TShape shapes[] = {
        {"(", "1", ")"},
        {"-", "1", ""},
        {"not ", "True", ""},
        {"[", "1", "]"},
        {"Length(", "'a'", ")"},
        {"begin ", "x := 1", " end"},
        {"if True then ", "x := 1", ""},
        {"if False then ", "x := 1", ""},
        {"while False do ", "x := 1", ""},
        {"try ", "x := 1", " finally end"},
        {"case 1 of 1: ", "x := 1", " end"},
        {"repeat ", "x := 1", " until True"},
        {"x.", "y", ""},
    };
    const TShape &s = shapes[r.Below(int(std::size(shapes)))];
    // Half the cases stay below 50 levels, which a parser may well accept; the others reach up to
    // 4999.
    const int depth = r.Chance(50) ? r.Below(50) : r.Below(5000);
    QString open = QString::fromLatin1(s.Open).repeated(depth);
    // One time in five the closer count is drawn from 0..depth, so closers may be missing, as in
    // "(((1)" for depth 3 with one closer.
    QString close = QString::fromLatin1(s.Close).repeated(r.Chance(80) ? depth : r.Below(depth + 1));
    QString body = open + QString::fromLatin1(s.Middle) + close;
    if (r.Chance(50))
        return body;
    if (r.Chance(50))
        return "unit U; var x: Integer; procedure main; begin " + body + "; end; end.";
    return "program P; var x: Integer; begin " + body + " end.";
}

// Yields one oversized or degenerate literal or word. Several counts can be 0, which leaves a bare
// "1.", "$" or "#".
QString Huge(TRandom &r)
{
    switch (r.Below(6)) {
    case 0: return QString(20 + r.Below(400), u'9');
    case 1: return "1." + QString(r.Below(2000), u'7');
    case 2: return "'" + QString(r.Below(200000), u'x') + (r.Chance(50) ? "'" : "");
    case 3: return "$" + QString(r.Below(100), u'F');
    case 4: return "#" + QString(r.Below(100), u'9');
    default: return QString::fromUtf16(u"\u4e2d").repeated(r.Below(5000));
    }
}

// Applies 1 to 6 edits to the token list. Blanks are tokens too, so removing one can fuse words:
// "var x" becomes "varx".
QString Mutate(TRandom &r, const QString &seed)
{
    QStringList toks = TokenTexts(seed);
    const int rounds = 1 + r.Below(6);
    // Removals can empty the list, and then there is no valid index left to edit.
    for (int k = 0; k < rounds && !toks.isEmpty(); ++k) {
        const int at = r.Below(int(toks.size()));
        switch (r.Below(7)) {
        case 0: toks.swapItemsAt(at, r.Below(int(toks.size()))); break;
        case 1: toks.removeAt(at); break;
        case 2: toks.insert(at, Piece(r)); break;
        case 3: toks.insert(at, toks[r.Below(int(toks.size()))]); break;
        case 4: toks[at] = Piece(r); break;
        // The blanks keep the literal from merging with neighbouring words or digits.
        case 5: toks.insert(at, " " + Huge(r) + " "); break;
        default: toks.insert(at, RandomChars(r, 1 + r.Below(8))); break;
        }
    }
    QString out = toks.join(QString());
    if (r.Chance(25))
        out.truncate(r.Below(int(out.size()) + 1));
    return out;
}

QString MakeCase(TRandom &r)
{
    // Shares out of 100: 55 mutated seeds, 10 shuffled seeds, 10 piece sequences, 10 nested texts,
    // 5 huge literals in a valid frame, 10 random characters. The thresholds are cumulative, so
    // their order matters.
    const int kind = r.Below(100);
    if (kind < 55)
        return Mutate(r, QString::fromUtf8(Seeds[r.Below(int(std::size(Seeds)))]));
    if (kind < 65) {
        QStringList toks = TokenTexts(QString::fromUtf8(Seeds[r.Below(int(std::size(Seeds)))]));
        // Fisher-Yates shuffle: position i swaps with one in 0..i, itself included, so the tokens
        // stay the same and only their order changes.
        for (int i = int(toks.size()) - 1; i > 0; --i)
            toks.swapItemsAt(i, r.Below(i + 1));
        return toks.join(QString());
    }
    if (kind < 75) {
        QString s;
        const int n = r.Below(40);
        for (int i = 0; i < n; ++i)
            s += Piece(r) + (r.Chance(70) ? " " : "");
        return s;
    }
    if (kind < 85)
        return Nested(r);
    if (kind < 90)
        return "unit U; procedure main; var s: string; begin s := " + Huge(r) + "; end; end.";
    return RandomChars(r, r.Below(300));
}

// Aborts the process with the case text when one case runs too long.
class TWatchdog
{
public:
    TWatchdog() : FThread([this] { Watch(); }) {}
    ~TWatchdog()
    {
        {
            // FDone changes under the mutex so that the watcher cannot miss it between its check
            // and its wait. The lock is released before the join, because Watch needs the mutex to
            // wake up and leave.
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    // Marks the start of a case and so restarts the time limit; call it just before the case runs.
    void Start(const QString &source)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FSource = source;
        ++FCase;
        FWake.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        while (!FDone) {
            const uint64_t seen = FCase;
            // Returns false only if 20 seconds pass with neither a new case nor shutdown. The
            // limit covers both passes of RunCase, and also the time before the first Start.
            if (!FWake.wait_for(lock, std::chrono::seconds(20), [&] { return FDone || FCase != seen; })) {
                std::fprintf(stderr, "script hangs:\n%s\n", FSource.toUtf8().constData());
                std::fflush(stderr);
                // Ends the process at once, without destructors or exit handlers, since the test
                // thread is stuck and could not be joined.
                std::_Exit(3);
            }
        }
    }
    std::mutex FMutex;
    std::condition_variable FWake;
    QString FSource;
    uint64_t FCase = 0;
    bool FDone = false;
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // all the others as soon as it starts.
    std::thread FThread;
};

// Runs one source; returns an empty text, or what went wrong.
QString RunCase(const QString &source, const QString &otherUnit)
{
    TInterpreterProgram p;
    p.SetDisableExternalFunctions(true);
    int budget = 3000;
    // The 3001st statement of a pass is the first to throw. The counter is captured by reference,
    // so resetting the local variable refills it for the hook.
    p.OnStatement = [&budget](TObject *) {
        // Stays exhausted, so that a script's except part cannot go on.
        if (--budget < 0)
            throw EFuzzBudget(QStringLiteral("statement budget"));
    };
    // Answers every unit name with the same text, so a mutated uses clause still receives a
    // source.
    p.OnGetUnitSource = [&otherUnit](const QString &, QString &src, bool &done) {
        src = otherUnit;
        done = true;
    };
    // Keeps echoed lines from piling up across cases.
    EchoLines().clear();
    // Twice on the same program: a failed run must leave it usable.
    for (int pass = 0; pass < 2; ++pass) {
        // Handlers are tried in order, so the accepted types must stay ahead of std::exception, or
        // it would also take those derived from it.
        try {
            p.SetSource(source);
            p.Run();
        } catch (const EInterpreterError &) {
        } catch (const EScriptRaised &) {
        } catch (const EScriptLibError &) {
        } catch (const EFuzzBudget &) {
        } catch (const EIntError &) {
            // Run-time errors of the values a script computes (range checks,
            // division by zero, conversions): scripts catch them by class.
        } catch (const EMathError &) {
        } catch (const EVariantError &) {
        } catch (const EConvertError &) {
        } catch (const std::exception &e) {
            return QStringLiteral("foreign exception ") + QString::fromUtf8(typeid(e).name()) + ": " +
                   QString::fromUtf8(e.what());
        } catch (...) {
            // Reached by thrown types outside std::exception, which offer no message to report.
            return QStringLiteral("unknown exception");
        }
        // Without the refill, a second pass after an exhausted first one would stop at its first
        // statement.
        budget = 3000;
    }
    return QString();
}

} // namespace

TEST(InterpreterFuzz, RandomAndMutatedSourcesFailCleanly)
{
    EnsureScriptSystem();
    TWatchdog watchdog;
    TRandom r(0x5eed1234abcdULL);
    const QString other = QString::fromUtf8(Seeds[2]);
    int failures = 0;
    // Stops after three failures, so one widespread fault does not flood the log.
    for (int i = 0; i < 1500 && failures < 3; ++i) {
        const QString src = MakeCase(r);
        // One case in five also damages the used unit, so errors arise in a unit other than the
        // main source.
        const QString unit = r.Chance(80) ? other : Mutate(r, other);
        watchdog.Start(src);
        const QString problem = RunCase(src, unit);
        if (!problem.isEmpty()) {
            ++failures;
            // The text is cut to 2000 characters because a huge literal can approach 200000. The
            // index identifies a case only when the stream is replayed from the same seed.
            ADD_FAILURE() << "case " << i << ": " << problem.toStdString() << "\n" << src.left(2000).toStdString();
        }
    }
}
