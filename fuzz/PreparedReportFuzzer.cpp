// The prepared-report file reader: the bytes are loaded as a prepared
// report into a compressing and into a plain report, and whatever loads is
// dumped (every page's objects rebuilt from its stream) and saved again.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    for (TDQCompressionLevel level : {dqzcNone, dqzcFastest}) {
        TMemoryStream stream;
        stream.WriteBuffer(Data, int64_t(Size));
        stream.SetPosition(0);
        TDQReport report;
        report.FCompressLevel = level;
        DQFuzzSurvive([&] {
            if (!report.LoadPreparedReportFromStream(&stream))
                return;
            DQDumpEndPages(&report);
            TMemoryStream saved;
            report.EndPages()->SaveToStream(&saved);
        });
    }
    return 0;
}
