// The spreadsheet readers of the imports: the bytes are read as a workbook
// file (.xls through FreeXL or .xlsx through libzip, chosen by the first
// bytes) and, when they are a zip archive, straight from memory as well.
//
// FreeXL runs in a forked child of the reader, which refuses the file when
// the child dies. The child must die as the program's child would: without
// the fuzzer's crash handling, which would save the input as a finding of
// the fuzzer's own process. A sanitizer report of the child goes to the file
// DQ_FUZZ_CHILD_LOG names (the fuzz script sets it), else to standard error.
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "app/SheetImport.h"
#include "fuzz/FuzzSupport.h"

// Present in the sanitizer builds only.
extern "C" void __sanitizer_set_death_callback(void (*Callback)(void)) __attribute__((weak));

namespace {

// Opened before any fork: the child only redirects to it.
int ChildLog = -1;

// In the child, right after fork: only calls that are safe there.
void ChildWithoutFuzzerHandlers()
{
    // The fuzzer saves the input and exits from the sanitizer's death
    // callback; the child's death is the reader's business.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        sigaction(signal, &plain, nullptr);
    if (ChildLog >= 0)
        dup2(ChildLog, STDERR_FILENO);
}

void SetUpChildren()
{
    const QByteArray log = qgetenv("DQ_FUZZ_CHILD_LOG");
    if (!log.isEmpty())
        ChildLog = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pthread_atfork(nullptr, nullptr, ChildWithoutFuzzerHandlers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    static const bool children = (SetUpChildren(), true);
    (void)children;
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
