// The template-library file reader: description, preview picture and
// pages. A library template that loads cleanly is saved as a template and
// must load again.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Picture.h"
#include "report/engine/DQReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    TMemoryStream stream;
    stream.WriteBuffer(Data, int64_t(Size));
    TDQReport report;
    TStringList description;
    TBitmap bitmap;
    bool clean = false;
    DQFuzzSurvive([&] { clean = report.LoadTemplateFromStream(&stream, &description, &bitmap); });
    if (clean)
        DQFuzzCheckTemplateReloads(report, "a library template saved as a template does not load again whole");
    return 0;
}
