#include "platform/db/SqliteLibrary.h"

#include <QByteArray>
#include <QFile>
#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/db/DBErrors.h"

namespace {

struct TSqliteLoader
{
    std::mutex Lock;
    QByteArray File = QByteArrayLiteral("libsqlcipher.so.0");
    bool Tried = false;
    QString Error;
    std::atomic<const TSqliteLibrary *> Loaded{nullptr};
    // Every table made, the current one last: one handed out stays valid
    // after a test names another file, as another thread may be using it.
    std::vector<std::unique_ptr<const TSqliteLibrary>> Tables;
};

// Never destroyed: connections and jobs closed by other objects' destructors
// at exit still find their table.
TSqliteLoader &SqliteLoader()
{
    static TSqliteLoader *loader = new TSqliteLoader;
    return *loader;
}

} // namespace

const TSqliteLibrary *DQSqliteLoad()
{
    TSqliteLoader &l = SqliteLoader();
    if (const TSqliteLibrary *lib = l.Loaded.load(std::memory_order_acquire))
        return lib;
    std::lock_guard guard(l.Lock);
    if (l.Tried)
        return l.Loaded.load(std::memory_order_acquire);
    l.Tried = true;
    void *handle = dlopen(l.File.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        l.Error = QStringLiteral("the database library %1 cannot be loaded (%2)")
                      .arg(QString::fromLocal8Bit(l.File),
                           reason ? QString::fromLocal8Bit(reason) : QStringLiteral("not found"));
        return nullptr;
    }
    auto lib = std::make_unique<TSqliteLibrary>();
    const char *missing = nullptr;
#define DQ_SQLITE_RESOLVE(name) \
    if (!missing && !(lib->name = reinterpret_cast<decltype(lib->name)>(dlsym(handle, #name)))) \
        missing = #name;
    DQ_SQLITE_FUNCTIONS(DQ_SQLITE_RESOLVE)
#undef DQ_SQLITE_RESOLVE
    if (missing) {
        l.Error = QStringLiteral("the database library %1 has no function %2")
                      .arg(QString::fromLocal8Bit(l.File), QString::fromLatin1(missing));
        dlclose(handle);
        return nullptr;
    }
    l.Loaded.store(lib.get(), std::memory_order_release);
    l.Tables.push_back(std::move(lib));
    return l.Tables.back().get();
}

QString DQSqliteLoadError()
{
    TSqliteLoader &l = SqliteLoader();
    std::lock_guard guard(l.Lock);
    return l.Error;
}

const TSqliteLibrary &DQSqlite()
{
    if (const TSqliteLibrary *lib = DQSqliteLoad())
        return *lib;
    throw EDatabaseError(QStringLiteral("No database can be opened: %1").arg(DQSqliteLoadError()));
}

void DQSetSqliteLibraryFile(const QString &File)
{
    TSqliteLoader &l = SqliteLoader();
    std::lock_guard guard(l.Lock);
    l.File = QFile::encodeName(File);
    l.Tried = false;
    l.Error.clear();
    l.Loaded.store(nullptr, std::memory_order_release);
}
