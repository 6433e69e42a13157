// The new-report dialog's reader of a template-library file's head: the
// description and the preview picture, without the pages. It never
// throws; a refusal names its reason and hands out nothing.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Picture.h"
#include "report/designer/NewReportList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    TMemoryStream stream;
    stream.WriteBuffer(Data, int64_t(Size));
    TDQTemplateHead head;
    QString error;
    const bool ok = DQReadTemplateHead(&stream, head, error);
    DQFuzzCheck(ok || (!error.isEmpty() && head.Description.isEmpty() && head.Picture.isNull()),
                "a refused template head has no reason or hands out a part");
    return 0;
}
