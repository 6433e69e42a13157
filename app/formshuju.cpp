/*
 * Constructs a data module on the caller's connection and creates the report it holds.
 */
#include "app/formshuju.h"

#include "report/engine/DQReport.h"

Tshuju::Tshuju(TDBConnection &connection, QObject *parent) : QObject(parent), TAppDataModule(connection)
{
    setObjectName(QStringLiteral("shuju"));
    DQReport1 = std::make_unique<TDQReport>();
}

Tshuju::~Tshuju() = default;
