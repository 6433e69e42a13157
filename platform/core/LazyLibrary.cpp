/*
 * Wraps the loader's dl* calls for libraries opened on demand: opening with a readable reason on
 * failure, symbol lookup, closing, and asking whether a file is loaded.
 */
#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

void *DQOpenLibrary(const QByteArray &File, const QString &Kind, QString &Error)
{
    void *handle = dlopen(File.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        Error = QStringLiteral("the %1 library %2 cannot be loaded (%3)")
                    .arg(Kind, QString::fromLocal8Bit(File),
                         reason ? QString::fromLocal8Bit(reason) : QStringLiteral("not found"));
    }
    return handle;
}

void *DQLibrarySymbol(void *Handle, const char *Name) { return dlsym(Handle, Name); }

void DQCloseLibrary(void *Handle) { dlclose(Handle); }

bool DQLibraryResident(const QByteArray &File)
{
    // RTLD_NOLOAD loads nothing but still counts a reference, which dlclose gives back.
    void *handle = dlopen(File.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
