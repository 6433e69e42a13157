#include "platform/core/GuiOnDemand.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace {
std::atomic<TDQGuiApplicationMaker> Maker{nullptr};
std::thread::id MakerThread;
} // namespace

void DQSetGuiApplicationMaker(TDQGuiApplicationMaker AMaker)
{
    MakerThread = std::this_thread::get_id();
    Maker.store(AMaker, std::memory_order_release);
}

void DQNeedGuiApplication()
{
    // The common case, on every measurement: nothing left to make.
    TDQGuiApplicationMaker make = Maker.load(std::memory_order_acquire);
    if (!make || std::this_thread::get_id() != MakerThread)
        return;
    Maker.store(nullptr, std::memory_order_release);
    if (!QCoreApplication::instance())
        make();
}
