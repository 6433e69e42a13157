// The script interpreter: compile and run any text as a program or unit,
// with a statement budget and a heap budget, external functions off. Any
// error must be one of the system's exceptions. The script sees objects of
// its host as a report's script does: "Host" and its component "Child",
// which it may not free, objects it makes with NewObject(Owner) and a
// holder that takes an object over with Hold(Obj).
#include <QString>
#include <atomic>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Component.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"
#include "report/interp/ScriptObjects.h"

// The heap budgets read the sanitizer's allocator, which only a sanitizer
// build has (clang has the header in every build).
#if defined(__SANITIZE_ADDRESS__)
#define DQ_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DQ_FUZZ_ASAN 1
#endif
#endif
#if defined(DQ_FUZZ_ASAN) && defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define DQ_FUZZ_HEAP 1
#endif
#endif

namespace {

DQ_DECLARE_EXCEPTION(EFuzzBudget, Exception)

#ifdef DQ_FUZZ_HEAP
// Bytes asked of the allocator since the process began. Big texts cost
// seconds under the sanitizers (each one fresh memory, filled), so a run
// may ask for a bounded sum in all: a script making a big text again and
// again stops as one that holds too much does, not as a hang.
std::atomic<uint64_t> Allocated{0};
void CountMalloc(const volatile void *, size_t Size) { Allocated.fetch_add(Size, std::memory_order_relaxed); }
void CountFree(const volatile void *) {}
// Before main, while the process has one thread.
const int MallocHooks = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
#endif

// The unit a script's uses clause gets.
const char *const OtherUnit =
    "unit Other;\ninterface\nvar Y: Integer;\nfunction Twice(n: Integer): Integer;\nimplementation\n"
    "function Twice(n: Integer): Integer; begin Result := n * 2; end;\nend.";

void Echo(Variant &, TInterpreterArgs &) {}

// The host of one run: its own objects and the ones it holds for the script.
struct THost
{
    TComponent Host;
    std::vector<TObjectRef<TObject>> Held;
    bool Holds(const TObject *Obj) const
    {
        for (const TObjectRef<TObject> &h : Held)
            if (h.Get() == Obj)
                return true;
        return false;
    }
    ~THost()
    {
        // A holder frees what it took over (those with an owner go with it).
        for (TObjectRef<TObject> &h : Held)
            if (TObject *o = h.Get()) {
                auto *c = dynamic_cast<TComponent *>(o);
                if (!c || !c->Owner())
                    delete o;
            }
    }
};
THost *CurrentHost = nullptr;

void NewObject(Variant &Value, TInterpreterArgs &Args)
{
    auto *owner = dynamic_cast<TComponent *>(V2O(Args.Values[0]));
    Value = O2V(DQScriptCreated(new TComponent(owner)));
}

// Takes over an object the script made, as a page takes a report object.
void Hold(Variant &, TInterpreterArgs &Args)
{
    TObject *o = V2O(Args.Values[0]);
    TScriptObjectOwner *owner = TScriptObjectOwner::Current();
    if (o && CurrentHost && owner && owner->Owns(o) && !CurrentHost->Holds(o))
        CurrentHost->Held.emplace_back(o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    static const bool registered = [] {
        TInterpreterAdapter *a = GlobalInterpreterAdapter();
        RegisterInterpreterSystem(a);
        a->AddFunction("System", "Echo", Echo, 1, TypeArray({0}), 0);
        a->AddFunction("System", "NewObject", NewObject, 1, TypeArray({0}), varObject());
        a->AddFunction("System", "Hold", Hold, 1, TypeArray({0}), 0);
        return true;
    }();
    (void)registered;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    // Declared before the program: the program lets go of its objects first.
    THost host;
    auto *child = new TComponent(&host.Host);
    const TObjectRef<TComponent> childAlive(child);
    CurrentHost = &host;
    struct Reset
    {
        ~Reset() { CurrentHost = nullptr; }
    } reset;
    TInterpreterProgram program;
    program.SetDisableExternalFunctions(true);
    program.ScriptObjects().OnHeld = [&host](const TObject *Obj) { return host.Holds(Obj); };
    int budget = 5000;
#ifdef DQ_FUZZ_HEAP
    const size_t heapAtStart = __sanitizer_get_current_allocated_bytes();
    const uint64_t allocatedAtStart = Allocated.load(std::memory_order_relaxed);
    (void)MallocHooks;
#endif
    program.OnStatement = [&](TObject *) {
        // Stays exhausted, so that an except part cannot go on.
        if (--budget < 0)
            throw EFuzzBudget(QStringLiteral("statement budget"));
#ifdef DQ_FUZZ_HEAP
        // Scripts may build big values on purpose (a string doubled in a
        // loop): stop them before the fuzzer's memory limit does.
        if (__sanitizer_get_current_allocated_bytes() > heapAtStart + (size_t(256) << 20) ||
            Allocated.load(std::memory_order_relaxed) - allocatedAtStart > (uint64_t(512) << 20)) {
            budget = -1;
            throw EFuzzBudget(QStringLiteral("heap budget"));
        }
#endif
    };
    program.OnGetValue = [&host, child](TObject *, const QString &Name, Variant &Value, TInterpreterArgs &Args,
                                        bool &Done) {
        if (Args.Obj)
            return;
        if (Cmp(Name, u"Host")) {
            Value = O2V(&host.Host);
            Done = true;
        } else if (Cmp(Name, u"Child")) {
            Value = O2V(child);
            Done = true;
        }
    };
    program.OnGetUnitSource = [](const QString &, QString &text, bool &done) {
        text = QString::fromUtf8(OtherUnit);
        done = true;
    };
    DQFuzzSurvive([&] {
        program.SetSource(source);
        program.Run();
    });
    // The host's objects outlive any script.
    DQFuzzCheck(childAlive.Get() == child, "the host's component was freed by a script");
    return 0;
}
