#pragma once
// A shared library opened on first use rather than linked, its functions
// looked up into a table of pointers. Linking a library that brings a chain
// of others (printing, encryption) would cost every process that never uses
// it the loader's time at start. Opened so: libcups (CupsPrintBackend),
// SQLCipher (SqliteLibrary), libjpeg (JpegCodec), HarfBuzz's subsetter
// (PdfFontSubset), libffi (InterpreterExternal) and libdeflate (Deflate);
// the tests PROGRAM.opens_on_first_use check that no program names them.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// dlopen of File; null with Error set ("the KIND library FILE cannot be
// loaded (REASON)") when it cannot be opened.
void *DQOpenLibrary(const QByteArray &File, const QString &Kind, QString &Error);
void *DQLibrarySymbol(void *Handle, const char *Name);
void DQCloseLibrary(void *Handle);
// Whether File is loaded in this process already (linked, or opened before).
bool DQLibraryResident(const QByteArray &File);

// Table is a struct of function pointers; Resolve fills it from an open
// library and answers the name of the first function missing, or null.
template <class Table>
class TDQLazyLibrary
{
public:
    using Resolver = const char *(*)(void *Handle, Table &Functions);

    TDQLazyLibrary(const char *File, const char *Kind, Resolver Resolve)
        : FFile(File), FKind(QString::fromLatin1(Kind)), FResolve(Resolve)
    {
    }

    // The table, the library loaded on the first call; null when it cannot
    // be loaded or lacks a function (Error says which). A loaded library
    // stays for the life of the process, and so does its table.
    const Table *Load()
    {
        if (const Table *t = FLoaded.load(std::memory_order_acquire))
            return t;
        std::lock_guard guard(FLock);
        if (FTried)
            return FLoaded.load(std::memory_order_acquire);
        FTried = true;
        void *handle = DQOpenLibrary(FFile, FKind, FError);
        if (!handle)
            return nullptr;
        auto table = std::make_unique<Table>();
        if (const char *missing = FResolve(handle, *table)) {
            FError = QStringLiteral("the %1 library %2 has no function %3")
                         .arg(FKind, QString::fromLocal8Bit(FFile), QString::fromLatin1(missing));
            DQCloseLibrary(handle);
            return nullptr;
        }
        FLoaded.store(table.get(), std::memory_order_release);
        FTables.push_back(std::move(table));
        return FTables.back().get();
    }

    QString Error()
    {
        std::lock_guard guard(FLock);
        return FError;
    }

    // The file to load from; the next use loads it anew (tests name a file
    // that is not there).
    void SetFile(const QByteArray &File)
    {
        std::lock_guard guard(FLock);
        FFile = File;
        FTried = false;
        FError.clear();
        FLoaded.store(nullptr, std::memory_order_release);
    }

private:
    std::mutex FLock;
    QByteArray FFile;
    const QString FKind;
    const Resolver FResolve;
    bool FTried = false;
    QString FError;
    std::atomic<const Table *> FLoaded{nullptr};
    // Every table made, the current one last: one handed out stays valid
    // after a test names another file, as another thread may be using it.
    std::vector<std::unique_ptr<const Table>> FTables;
};
