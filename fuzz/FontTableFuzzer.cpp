// The font box's two readers: the font table it reads its Windows names
// from (any bytes read as the XML of a fontconfig file), and the resident
// fonts of a printer's description file (any bytes read as its lines);
// with them the settings the printer's own settings dialog and the papers
// the printer list read from the same file.
#include "fuzz/FuzzSupport.h"
#include "platform/print/PrintBackend.h"
#include "report/designer/FormatBars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    DQFuzzSurvive([&] { DQFontNameList(DQFontTableNames(bytes), {QStringLiteral("Sans")}); });
    DQFuzzSurvive([&] { DQPpdFontNames(bytes); });
    DQFuzzSurvive([&] { DQPpdOptions(bytes); });
    DQFuzzSurvive([&] { DQPpdPapers(bytes); });
    return 0;
}
