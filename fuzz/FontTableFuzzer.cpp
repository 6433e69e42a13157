// The font table the font box reads its Windows names from: any bytes are
// read as the XML of a fontconfig file.
#include "fuzz/FuzzSupport.h"
#include "report/designer/FormatBars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    DQFuzzSurvive([&] { DQFontNameList(DQFontTableNames(bytes), {QStringLiteral("Sans")}); });
    return 0;
}
