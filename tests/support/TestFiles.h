#pragma once
// Files and programs beside a test: the checked-in sample files of
// tests/fixtures and the dqtool built next to the test executable.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

// tests/fixtures/Name: beside the resource folder (set by ctest), else
// beside an in-tree build.
inline QString DQFixturePath(const QString &Name)
{
    const QString resources = qEnvironmentVariable("DQ_RESOURCES");
    const QString root = resources.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../..")
                                             : resources + QStringLiteral("/..");
    return QDir::cleanPath(root + QStringLiteral("/tests/fixtures/") + Name);
}

// Whether dqtool was built beside the test (the tool tests skip otherwise).
inline bool DQToolBuilt()
{
    return QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool"));
}

// Checks the checked-in sample file at Path against Bytes (as hex, so a
// failure shows where they part); DQ_UPDATE_FIXTURES=1 writes it first.
inline void DQExpectFixture(const QString &Path, const QByteArray &Bytes)
{
    if (qEnvironmentVariableIntValue("DQ_UPDATE_FIXTURES") == 1) {
        QDir().mkpath(QFileInfo(Path).path());
        QFile out(Path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << Path.toStdString();
        out.write(Bytes);
    }
    QFile in(Path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << Path.toStdString();
    EXPECT_EQ(in.readAll().toHex(), Bytes.toHex());
}

struct ToolRun
{
    int Code = -1; // -1 when it crashed or did not finish
    QString Out;
};

// Runs dqtool with Args; its exit code and standard output.
inline ToolRun RunTool(const QStringList &Args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool"), Args);
    p.waitForFinished(60000);
    return ToolRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   QString::fromUtf8(p.readAllStandardOutput())};
}
