// The event files the designer replays: any bytes are read as UTF-8 text
// and parsed line by line into events.
#include "fuzz/FuzzSupport.h"
#include "report/designer/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    QList<TDQEventLine> events;
    QString error;
    DQFuzzSurvive([&] { DQParseEventScript(text, events, error); });
    return 0;
}
