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

// Whether dqtool was built beside the test (the tool tests fail without it).
inline bool DQToolBuilt()
{
    return QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool"));
}

// A file's bytes; empty when it cannot be read.
inline QByteArray DQReadFile(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes written over the file at Path; a file not written whole fails the
// test.
inline void DQWriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
    ASSERT_EQ(f.write(Bytes), Bytes.size()) << Path.toStdString();
}

// Checks the checked-in sample file at Path against Bytes (as hex, so a
// failure shows where they part); DQ_UPDATE_FIXTURES=1 writes it first.
inline void DQExpectFixture(const QString &Path, const QByteArray &Bytes)
{
    if (qEnvironmentVariableIntValue("DQ_UPDATE_FIXTURES") == 1) {
        QDir().mkpath(QFileInfo(Path).path());
        ASSERT_NO_FATAL_FAILURE(DQWriteFile(Path, Bytes));
    }
    ASSERT_TRUE(QFile::exists(Path)) << Path.toStdString();
    EXPECT_EQ(DQReadFile(Path).toHex(), Bytes.toHex());
}

struct ToolRun
{
    int Code = -1; // -1 when it crashed or did not finish
    QString Out;
    QString Err;
};

// How long a test waits for one of the project's programs it started: only
// a ceiling for a program that hangs. Under the sanitizers, on a busy
// machine with two cores, one run may take minutes.
constexpr int DQProgramTimeoutMs = 600000;

// Waits for the program P runs; false, with the program ended, when it did
// not finish within the ceiling.
inline bool DQWaitForProgram(QProcess &P)
{
    if (P.waitForFinished(DQProgramTimeoutMs))
        return true;
    P.kill();
    P.waitForFinished(10000);
    return false;
}

// Runs dqtool with Args; its exit code, standard output and error.
inline ToolRun RunTool(const QStringList &Args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool"), Args);
    const bool finished = DQWaitForProgram(p);
    return ToolRun{finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
