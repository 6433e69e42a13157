// The designer's clipboard block: any bytes are decoded into objects; a
// block that decodes whole is encoded again and must decode to as many
// objects.
#include "fuzz/FuzzSupport.h"
#include "report/designer/ObjectClipboard.h"
#include "report/model/View.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QByteArray block(reinterpret_cast<const char *>(Data), qsizetype(Size));
    DQFuzzSurvive([&] {
        std::vector<std::unique_ptr<TDQView>> objects;
        QString error;
        if (!DQDecodeClipboardObjects(block, objects, error))
            return;
        QList<TDQView *> views;
        for (const auto &v : objects)
            views << v.get();
        std::vector<std::unique_ptr<TDQView>> again;
        DQFuzzCheck(DQDecodeClipboardObjects(DQEncodeClipboardObjects(views), again, error) &&
                        again.size() == objects.size(),
                    "a decoded clipboard block does not decode again whole");
    });
    return 0;
}
