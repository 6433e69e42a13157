// The script interpreter: compile and run any text as a program or unit,
// with a statement budget and a heap budget, external functions off. Any
// error must be one of the system's exceptions.
#include <QString>

#include "fuzz/FuzzSupport.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define DQ_FUZZ_HEAP 1
#endif
#endif

namespace {

DQ_DECLARE_EXCEPTION(EFuzzBudget, Exception)

// The unit a script's uses clause gets.
const char *const OtherUnit =
    "unit Other;\ninterface\nvar Y: Integer;\nfunction Twice(n: Integer): Integer;\nimplementation\n"
    "function Twice(n: Integer): Integer; begin Result := n * 2; end;\nend.";

void Echo(Variant &, TInterpreterArgs &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    static const bool registered = [] {
        RegisterInterpreterSystem(GlobalInterpreterAdapter());
        GlobalInterpreterAdapter()->AddFunction("System", "Echo", Echo, 1, TypeArray({0}), 0);
        return true;
    }();
    (void)registered;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TInterpreterProgram program;
    program.SetDisableExternalFunctions(true);
    int budget = 5000;
#ifdef DQ_FUZZ_HEAP
    const size_t heapAtStart = __sanitizer_get_current_allocated_bytes();
#endif
    program.OnStatement = [&](TObject *) {
        // Stays exhausted, so that an except part cannot go on.
        if (--budget < 0)
            throw EFuzzBudget(QStringLiteral("statement budget"));
#ifdef DQ_FUZZ_HEAP
        // Scripts may build big values on purpose (a string doubled in a
        // loop): stop them before the fuzzer's memory limit does.
        if (__sanitizer_get_current_allocated_bytes() > heapAtStart + (size_t(256) << 20)) {
            budget = -1;
            throw EFuzzBudget(QStringLiteral("heap budget"));
        }
#endif
    };
    program.OnGetUnitSource = [](const QString &, QString &text, bool &done) {
        text = QString::fromUtf8(OtherUnit);
        done = true;
    };
    DQFuzzSurvive([&] {
        program.SetSource(source);
        program.Run();
    });
    return 0;
}
