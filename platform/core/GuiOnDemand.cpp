#include "platform/core/GuiOnDemand.h"

#include <QCoreApplication>
#include <QFileInfo>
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

QString DQApplicationFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // What the application reads on this system: the link to the running
    // program, with every link on its way resolved.
    static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!path.isEmpty())
        return path;
    // Without that link the application finds the program from its
    // command line.
    DQNeedGuiApplication();
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString DQApplicationDirPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString file = DQApplicationFilePath();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}
