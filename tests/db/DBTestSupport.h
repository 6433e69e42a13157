#pragma once
// Small helpers shared by the data-access tests: a temporary folder per test
// and a connection opened on a file in it.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/db/DBConnection.h"

inline std::unique_ptr<TDBConnection> MakeConnection(const QString &file, const QString &password, bool create = false)
{
    auto c = std::make_unique<TDBConnection>();
    c->Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + file
                << QStringLiteral("Password=") + password;
    if (create)
        c->Params() << QStringLiteral("OpenMode=Create");
    c->SetBusyTimeout(0);
    return c;
}

inline QByteArray ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
