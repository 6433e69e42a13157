// The stream members of the script classes that read bytes: a component
// (with or without a resource header) read into a new component of the
// class the stream names, or the resource header alone. The first byte
// picks the member; the rest is the stream.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "report/bindings/Units.h"

namespace {

TInterpreterAdapterGetValue StreamMember(const char *Name)
{
    for (const DQBind::TEntry &e : DQBind::ClassesUnit().Entries())
        if (e.Kind == DQBind::TEntryKind::Get && e.Class == TStream::StaticClass() &&
            e.Name == QString::fromLatin1(Name))
            return e.GetFunc;
    DQFuzzForeign(Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    if (Size < 1)
        return 0;
    static const TInterpreterAdapterGetValue members[] = {StreamMember("ReadComponent"),
                                                          StreamMember("ReadComponentRes"),
                                                          StreamMember("ReadResHeader")};
    const TInterpreterAdapterGetValue member = members[Data[0] % 3];
    TMemoryStream stream;
    stream.WriteBuffer(Data + 1, int64_t(Size - 1));
    stream.SetPosition(0);
    DQFuzzSurvive([&] {
        TInterpreterArgs args;
        args.Obj = &stream;
        args.ObjTyp = varObject();
        args.Count = member == members[2] ? 0 : 1;
        args.Values[0] = O2V(nullptr);
        Variant result;
        member(result, args);
        if (result.Type() == varObject())
            delete V2O(result); // no script owns it here
    });
    return 0;
}
