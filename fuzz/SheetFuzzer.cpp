// The spreadsheet readers of the imports: the bytes are read as a workbook
// file (.xls through FreeXL or .xlsx through libzip, chosen by the first
// bytes) and, when they are a zip archive, straight from memory as well.
#include <QFile>
#include <QTemporaryDir>

#include "app/SheetImport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    // FreeXL reads files only; one file per process, rewritten per input.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.bin"));
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    DQFuzzSurvive([&] { ReadSheetRows(path, 6); });
    DQFuzzSurvive([&] { ReadXlsxRows(bytes, 6, QStringLiteral("input")); });
    return 0;
}
