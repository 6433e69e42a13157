// Speed of the script interpreter on small programs: the scripts of
// bench/scripts (compare_lua.sh runs them beside their Lua twins as whole
// processes) and a native method called from a loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include "bench/BenchMain.h"
#include "platform/core/Component.h"
#include "report/interp/InterpreterUnit.h"

namespace {

// The native object the script sees as Obj; its one script member, Len, is added in Setup.
class TBenchObject : public TComponent
{
    DQ_CLASS(TBenchObject, TComponent)
public:
    using TComponent::TComponent;
    // Three characters: 100,000 reads of Len add up to the 300000 that BM_NativeMethodCall
    // expects. Change both together.
    QString FText = QStringLiteral("abc");
};

} // namespace

DQ_IMPLEMENT_CLASS(TBenchObject)

namespace {

// The getter behind Obj.Len. The cast is unchecked and relies on Len being registered for
// TBenchObject; the size is narrowed to 32 bits to match the varInteger given there.
void BenchLen(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(int32_t(static_cast<TBenchObject *>(Args.Obj)->FText.size()));
}

// Obj is declared nowhere in the script; the OnGetValue handler in RunProgram supplies it.
const char *NativeMethod = R"(unit B;
function main: Integer;
var i, n: Integer;
begin
  n := 0;
  for i := 1 to 100000 do n := n + Obj.Len;
  Result := n;
end;
end.)";

// The adapter is global and the benchmark functions are entered many times, so the registration is
// done once for the process.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TInterpreterAdapter *g = GlobalInterpreterAdapter();
    RegisterInterpreterSystem(g);
    g->AddGet(TBenchObject::StaticClass(), QStringLiteral("Len"), BenchLen, 0, TypeArray({}), varInteger);
}

// Sets the source once and runs the same program object in every iteration, checking the result of
// main each time. A wrong result turns the benchmark into an error instead of a speed.
void RunProgram(benchmark::State &state, const QString &source, int32_t expected)
{
    Setup();
    TBenchObject obj;
    TInterpreterProgram program;
    // Answers only the bare name Obj, with no object before it, and sets done to say so; for other
    // names done stays as it was. The handler holds obj by reference, which works because obj is
    // declared before the program and outlives it.
    program.OnGetValue = [&obj](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
        if (!args.Obj && name == QLatin1String("Obj")) {
            value = O2V(&obj);
            done = true;
        }
    };
    program.SetSource(source);
    for (auto _ : state) {
        program.Run();
        if (program.VResult().AsInteger() != expected)
            state.SkipWithError("wrong result");
    }
}

void BM_NativeMethodCall(benchmark::State &state) { RunProgram(state, QString::fromUtf8(NativeMethod), 300000); }

// DQ_BENCH_SCRIPTS must be a string literal, as it is joined to the file name pattern at compile
// time. A script that cannot be opened fails its own benchmark, and the others still run.
void RunScriptFile(benchmark::State &state, const char *name, int32_t expected)
{
    QFile f(QStringLiteral(DQ_BENCH_SCRIPTS "/%1.pas").arg(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("script missing");
        return;
    }
    RunProgram(state, QString::fromUtf8(f.readAll()), expected);
}

// A unit of about 5,000 lines: routines with locals, arithmetic, string
// appends, case, for, while and repeat loops, and a main that calls each
// routine once.
QString BigUnitSource()
{
    QString text = QStringLiteral("unit Big;\n");
    // Each routine takes 33 lines with its blank one, so 156 of them and main come to 5,312 lines.
    const int routines = 156;
    // The second argument varies the multiplier from 1 to 13 so that the routines differ: k = 12
    // gives 13, k = 13 gives 1.
    for (int k = 1; k <= routines; ++k)
        text += QStringLiteral("function F%1(a, b: Integer): Integer;\n"
                               "var i, j, t: Integer;\n"
                               "    s: String;\n"
                               "    x: Double;\n"
                               "begin\n"
                               "  t := a * %2 + b;\n"
                               "  s := '';\n"
                               "  x := 0.5;\n"
                               "  for i := 1 to 3 do\n"
                               "  begin\n"
                               "    j := i * 2 + t mod 7;\n"
                               "    case j mod 4 of\n"
                               "      0: t := t + j;\n"
                               "      1: t := t - j div 2;\n"
                               "      2: begin t := t * 2; s := s + 'a'; end;\n"
                               "    else\n"
                               "      t := t + 1;\n"
                               "    end;\n"
                               "    if (t > 1000) and (j <> 3) then\n"
                               "      t := t mod 1000\n"
                               "    else if t < -1000 then\n"
                               "      t := -t;\n"
                               "  end;\n"
                               "  while t > 500 do\n"
                               "    t := t - 97;\n"
                               "  repeat\n"
                               "    x := x * 1.5 + 1;\n"
                               "  until x > 10;\n"
                               "  if Length(s) > 2 then\n"
                               "    t := t + Length(s);\n"
                               "  Result := t;\n"
                               "end;\n\n")
                    .arg(k)
                    .arg(k % 13 + 1);
    text += QStringLiteral("function main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n");
    // Each call takes the running n, so the final number depends on the whole chain. The first is
    // F1(0, 1): t starts at 0 * 2 + 1 = 1, the for loop makes it 2, 4 and 8, and n becomes 8.
    for (int k = 1; k <= routines; ++k)
        text += QStringLiteral("  n := (n + F%1(n mod 100, %1)) mod 100000;\n").arg(k);
    text += QStringLiteral("  Result := n;\nend;\nend.\n");
    return text;
}

// Reading the unit's declarations (every routine made known, the text
// tokenised) from a text no parser has read before.
void BM_CompileUnit5000Lines(benchmark::State &state)
{
    Setup();
    const QString source = BigUnitSource();
    state.counters["lines"] = double(source.count(u'\n'));
    for (auto _ : state) {
        // A new program each time, so that nothing read in the last iteration is reused; making
        // and destroying it is timed as well.
        TInterpreterProgram program;
        program.SetSource(QString(source.constData(), source.size())); // a fresh copy: no shared token cache
        program.Compile();
    }
}

// The same unit run: read, and each routine compiled on its one call.
void BM_RunUnit5000Lines(benchmark::State &state)
{
    Setup();
    const QString source = BigUnitSource();
    for (auto _ : state) {
        TInterpreterProgram program;
        // Copied as in BM_CompileUnit5000Lines, so this time includes the reading, and the
        // difference between the two is roughly the compiling and running of the bodies.
        program.SetSource(QString(source.constData(), source.size()));
        program.Run();
        // The value main returns for exactly this generated text; any change to BigUnitSource that
        // alters the arithmetic needs a new number here.
        if (program.VResult().AsInteger() != 55880)
            state.SkipWithError("wrong result");
    }
}

} // namespace

BENCHMARK(BM_CompileUnit5000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunUnit5000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeMethodCall)->Unit(benchmark::kMillisecond);
// The arguments after the label go to RunScriptFile: the script's name without .pas, and the value
// its main must return, which is not an iteration count.
BENCHMARK_CAPTURE(RunScriptFile, fib, "fib", 196418)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, loop, "loop", 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, loop_global, "loop_global", 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, calls, "calls", 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, array, "array", 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, record, "record", 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, append, "append", 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScriptFile, append_global, "append_global", 100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // No widgets are made here, so the core application is enough and no offscreen platform is
    // chosen.
    QCoreApplication app(argc, argv);
    return DQRunBenchmarks(argc, argv);
}
