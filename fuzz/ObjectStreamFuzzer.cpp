// The object stream readers. The first byte picks the reader: a report
// object created from a type code (the second byte) reading its stream
// part in designing or printing form, or the component-stream form read
// into a fresh component. The rest is the stream.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ObjectStream.h"
#include "report/model/View.h"
#include "tests/support/FakeReport.h"

namespace {

// The codes of the objects a page holds; the second byte picks one.
const uint8_t Codes[] = {dqtcMemo, dqtcPicture, dqtcSubReport, dqtcLine, dqtcCalcMemo, dqtcShape, dqtcOutline};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    if (Size < 2)
        return 0;
    const uint8_t reader = Data[0] % 3;
    const uint8_t code = Codes[Data[1] % sizeof Codes];
    TMemoryStream stream;
    stream.WriteBuffer(Data + 2, int64_t(Size - 2));
    stream.SetPosition(0);
    if (reader == 2) {
        TComponent root;
        DQFuzzSurvive([&] { DQReadObjFromStream(&stream, &root); });
        return 0;
    }
    TFakeReport report;
    DQFuzzSurvive([&] {
        std::unique_ptr<TDQCustomView> object = DQCreateObject(code, QString());
        auto *view = dynamic_cast<TDQView *>(object.get());
        if (!view)
            return;
        view->SetParentReport(&report);
        view->StreamMode = reader == 0 ? dqsmDesigning : dqsmPrinting;
        view->LoadFromStream(&stream);
    });
    return 0;
}
