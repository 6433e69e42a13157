// The template file reader: the bytes are loaded as a template; one that
// loads cleanly is saved and must load again. The same bytes are also
// appended to another report.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "report/engine/DQReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    TMemoryStream stream;
    stream.WriteBuffer(Data, int64_t(Size));
    stream.SetPosition(0);
    TDQReport report;
    bool clean = false;
    DQFuzzSurvive([&] {
        report.LoadFromStream(&stream);
        clean = !report.ErrorFlag;
    });
    if (clean)
        DQFuzzCheckTemplateReloads(report, "a saved template does not load again whole");
    TDQReport host;
    DQFuzzSurvive([&] { host.AppendReport(&stream); });
    return 0;
}
