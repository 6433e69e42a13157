/*
 * Picks one resources folder on the first request and builds paths below it by joining text,
 * without checking that the file exists.
 */
#include "platform/core/Resources.h"

#include <QDir>
#include <QFileInfo>

#ifndef DQ_RESOURCE_DIR
#define DQ_RESOURCE_DIR ""
#endif

namespace {

QString executableDir()
{
    // Usable before QCoreApplication exists.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

} // namespace

QString DQResourceDir()
{
    // Runs once, on the first call, so a later change to DQ_RESOURCES has no effect in this
    // process.
    static const QString dir = [] {
        const QString env = qEnvironmentVariable("DQ_RESOURCES");
        if (!env.isEmpty() && QFileInfo(env).isDir())
            return QDir(env).absolutePath();
        // The "strings" subfolder must exist too, so an unrelated "resources" folder is not taken.
        const QString beside = executableDir() + QStringLiteral("/../resources");
        if (QFileInfo(beside + QStringLiteral("/strings")).isDir())
            return QDir(beside).absolutePath();
        return QString::fromUtf8(DQ_RESOURCE_DIR);
    }();
    return dir;
}

QString DQResourcePath(const QString &relative)
{
    return DQResourceDir() + QLatin1Char('/') + relative;
}

void DQInitFontConfig()
{
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return;
    const QString conf = DQResourcePath(QStringLiteral("fonts/fonts.conf"));
    // Without the file the variable stays unset and fontconfig uses its own default configuration.
    if (QFileInfo::exists(conf))
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
}
