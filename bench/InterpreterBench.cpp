// Speed of the script interpreter on small programs; compare_lua.sh runs
// the same programs in Lua beside these.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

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

const char *IntegerLoop = R"(unit B;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 1000000 do s := s xor i;
  Result := s;
end;
end.)";

const char *Fib25 = R"(unit B;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
function main: Integer;
begin
  Result := Fib(25);
end;
end.)";

const char *StringConcat = R"(unit B;
function main: Integer;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  Result := Length(s);
end;
end.)";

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

void RunProgram(benchmark::State &state, const char *source, int32_t expected)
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
    program.SetSource(QString::fromUtf8(source));
    for (auto _ : state) {
        program.Run();
        if (program.VResult().AsInteger() != expected)
            state.SkipWithError("wrong result");
    }
}

void BM_IntegerLoop(benchmark::State &state) { RunProgram(state, IntegerLoop, 1000000); }
void BM_Fib25(benchmark::State &state) { RunProgram(state, Fib25, 75025); }
void BM_StringConcat(benchmark::State &state) { RunProgram(state, StringConcat, 100000); }
void BM_NativeMethodCall(benchmark::State &state) { RunProgram(state, NativeMethod, 300000); }

} // namespace

BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeMethodCall)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
