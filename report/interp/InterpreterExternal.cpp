// Calls of functions exported by dynamic libraries, declared in scripts or
// registered by bindings.
#include <QFile>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <ffi.h>
#include <vector>

#include "platform/core/LazyLibrary.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterErrors.h"

namespace {
std::atomic<TInterpreterExternalsPolicy> ExternalsPolicy{nullptr};

// libffi is opened at the first call rather than linked: few scripts call
// shared libraries, and every process would pay for loading it at start.
// Each entry has the type the header declares; the ffi_type_* entries are
// the addresses of its type descriptions.
#define DQ_FFI_ENTRIES(X) \
    X(ffi_prep_cif) X(ffi_call) X(ffi_type_pointer) X(ffi_type_sint32) X(ffi_type_void) \
    X(ffi_type_uint16) X(ffi_type_uint8)

struct FfiLibrary
{
#define DQ_FFI_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_FFI_ENTRIES(DQ_FFI_ENTRY)
#undef DQ_FFI_ENTRY
};

const char *ResolveFfi(void *Handle, FfiLibrary &Lib)
{
#define DQ_FFI_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_FFI_ENTRIES(DQ_FFI_RESOLVE)
#undef DQ_FFI_RESOLVE
    return nullptr;
}

// Never destroyed, like the tables it hands out.
TDQLazyLibrary<FfiLibrary> &FfiLoader()
{
    static auto *loader = new TDQLazyLibrary<FfiLibrary>("libffi.so.8", "external function call", &ResolveFfi);
    return *loader;
}

} // namespace

void SetInterpreterCallLibraryFile(const QString &File)
{
    FfiLoader().SetFile(QFile::encodeName(File));
}

void SetInterpreterExternalsPolicy(TInterpreterExternalsPolicy Policy)
{
    ExternalsPolicy.store(Policy, std::memory_order_release);
}

bool InterpreterExternalsAllowed()
{
    const TInterpreterExternalsPolicy policy = ExternalsPolicy.load(std::memory_order_acquire);
    return policy && policy();
}


Variant TInterpreterExtFunction::CallDll(TInterpreterArgs &Args) const
{
    const TInterpreterFunctionDesc *d = FFunctionDesc.get();
    if (!InterpreterExternalsAllowed())
        InterpreterErrorN(62, -1, Identifier);
    if (DllInstance)
        return CallDllIns(DllInstance, FunctionName, Args, d->FParamTypes, d->FParamCount, d->FResTyp);
    return ::CallDll(DllName, FunctionName, Args, d->FParamTypes, d->FParamCount, d->FResTyp);
}

Variant CallDll(const QString &DllName, const QString &FuncName, TInterpreterArgs &Args, const TTypeArray &ParamDesc,
                int32_t ParamCount, VarType ResTyp)
{
    void *module = dlopen(DllName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        InterpreterErrorN(184, -1, DllName);
    Variant result;
    int lastError = 0;
    try {
        result = CallDllIns(module, FuncName, Args, ParamDesc, ParamCount, ResTyp);
        lastError = errno;
    } catch (...) {
        lastError = errno;
        dlclose(module);
        errno = lastError;
        throw;
    }
    dlclose(module);
    // The function's error code stays readable after the library is gone.
    errno = lastError;
    return result;
}

namespace {

// A Word passes as the 16-bit code does, a DWord as the 32-bit one.
VarType ExternalBase(VarType code)
{
    const VarType base = VarType(code & ~(varVarFlag | varConstFlag));
    return base == varWord ? VarType(2) : base == varLongWord ? VarType(3) : base;
}

} // namespace

Variant CallDllIns(void *Instance, const QString &FuncName, TInterpreterArgs &Args, const TTypeArray &ParamDesc,
                   int32_t, VarType ResTyp)
{
    void *entry = dlsym(Instance, FuncName.toUtf8().constData());
    if (!entry)
        InterpreterErrorN(187, -1, FuncName);
    // Without libffi no call can be made: a script error, as for a library
    // or function that is missing.
    const FfiLibrary *ffi = FfiLoader().Load();
    if (!ffi)
        InterpreterErrorN2(201, -1, FuncName, FfiLoader().Error());
    const int n = std::min<int>(Args.Count, MaxInterpreterArgs);
    try {
        std::vector<ffi_type *> types(static_cast<size_t>(n));
        std::vector<void *> values(static_cast<size_t>(n));
        std::vector<int32_t> ints(static_cast<size_t>(n));
        std::vector<void *> ptrs(static_cast<size_t>(n));
        std::vector<std::u16string> texts(static_cast<size_t>(n));
        std::vector<bool> byRef(static_cast<size_t>(n));
        for (int i = n - 1; i >= 0; --i) {
            const VarType code = ParamDesc[size_t(i)];
            const VarType base = ExternalBase(code);
            const bool isVar = code & varVarFlag;
            const Variant &v = Args.Values[size_t(i)];
            if (base == 2 || base == 3 || base == 11) {
                int32_t x = base == 11 ? (v.AsBoolean() ? 1 : 0) : v.AsInteger();
                if (base == 2 && !isVar)
                    x &= 0xFFFF;
                ints[size_t(i)] = x;
                if (isVar) {
                    ptrs[size_t(i)] = &ints[size_t(i)];
                    types[size_t(i)] = ffi->ffi_type_pointer;
                    values[size_t(i)] = &ptrs[size_t(i)];
                    byRef[size_t(i)] = true;
                } else {
                    types[size_t(i)] = ffi->ffi_type_sint32;
                    values[size_t(i)] = &ints[size_t(i)];
                }
            } else if (base == 256 && !isVar) {
                texts[size_t(i)] = VarToStr(v).toStdU16String();
                ptrs[size_t(i)] = texts[size_t(i)].data();
                types[size_t(i)] = ffi->ffi_type_pointer;
                values[size_t(i)] = &ptrs[size_t(i)];
            } else {
                InterpreterErrorN(185, -1, FuncName);
            }
        }
        // Arguments are prepared first: a bad argument is reported before a
        // bad result; neither calls the function.
        ffi_type *resType = nullptr;
        switch (ExternalBase(ResTyp)) {
        case 0: resType = ffi->ffi_type_void; break;
        case 2: resType = ffi->ffi_type_uint16; break;
        case 3: resType = ffi->ffi_type_sint32; break;
        case 11: resType = ffi->ffi_type_uint8; break;
        default: InterpreterErrorN(186, -1, FuncName);
        }
        ffi_cif cif;
        if (ffi->ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(n), resType, types.data()) != FFI_OK)
            InterpreterErrorN(185, -1, FuncName);
        ffi_arg ret = 0;
        ffi->ffi_call(&cif, FFI_FN(entry), &ret, values.data());
        // var arguments keep their code; the evaluator writes them back.
        for (int i = 0; i < n; ++i)
            if (byRef[size_t(i)]) {
                const VarType declared = VarType(ParamDesc[size_t(i)] & ~(varVarFlag | varConstFlag));
                int32_t x = ints[size_t(i)];
                Args.Values[size_t(i)] = declared == 11            ? Variant(x != 0)
                                         : declared == varWord     ? Variant::FromWord(uint16_t(x))
                                         : declared == varLongWord ? Variant(uint32_t(x))
                                         : declared == 2           ? Variant::FromSmallint(int16_t(x))
                                                                   : Variant(x);
            }
        switch (ResTyp) {
        case varLongWord: return Variant(uint32_t(ret));
        case varWord:
        case 2: return Variant::FromWord(uint16_t(ret & 0xFFFF));
        case 3: return Variant(int32_t(uint32_t(ret)));
        case 11: return Variant((ret & 0xFF) != 0);
        default: return Variant::Null();
        }
    } catch (const EInterpreterError &) {
        throw;
    } catch (const std::exception &e) {
        throw EScriptLibError(ExceptionMessage(e));
    }
}
