#pragma once
// Small helpers shared by the data-access tests: a connection opened on a
// file, and the test file helpers.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/db/DBConnection.h"
#include "tests/support/TestFiles.h"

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
