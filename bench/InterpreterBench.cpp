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

class TBenchObject : public TComponent
{
    DQ_CLASS(TBenchObject, TComponent)
public:
    using TComponent::TComponent;
    QString FText = QStringLiteral("abc");
};

} // namespace

DQ_IMPLEMENT_CLASS(TBenchObject)

namespace {

void BenchLen(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(int32_t(static_cast<TBenchObject *>(Args.Obj)->FText.size()));
}

const char *NativeMethod = R"(unit B;
function main: Integer;
var i, n: Integer;
begin
  n := 0;
  for i := 1 to 100000 do n := n + Obj.Len;
  Result := n;
end;
end.)";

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

void RunProgram(benchmark::State &state, const QString &source, int32_t expected)
{
    Setup();
    TBenchObject obj;
    TInterpreterProgram program;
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

void RunScriptFile(benchmark::State &state, const char *name, int32_t expected)
{
    QFile f(QStringLiteral(DQ_BENCH_SCRIPTS "/%1.pas").arg(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("script missing");
        return;
    }
    RunProgram(state, QString::fromUtf8(f.readAll()), expected);
}

} // namespace

BENCHMARK(BM_NativeMethodCall)->Unit(benchmark::kMillisecond);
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
    QCoreApplication app(argc, argv);
    return DQRunBenchmarks(argc, argv);
}
