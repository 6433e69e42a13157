#include "platform/print/PrintBackend.h"

#include <mutex>

#include "platform/print/CupsPrintBackend.h"

namespace {

std::mutex BackendLock;
std::shared_ptr<PrintBackend> Installed;

} // namespace

std::shared_ptr<PrintBackend> DQPrintBackendShared()
{
    std::lock_guard<std::mutex> guard(BackendLock);
    if (!Installed)
        Installed = std::make_shared<CupsPrintBackend>();
    return Installed;
}

PrintBackend &DQPrintBackend()
{
    return *DQPrintBackendShared();
}

void DQSetPrintBackend(std::shared_ptr<PrintBackend> Backend)
{
    std::lock_guard<std::mutex> guard(BackendLock);
    Installed = std::move(Backend);
}
