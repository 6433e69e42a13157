#pragma once
// The data module: the working queries and the command every window uses,
// all on the login form's one connection, the report component of the
// print action and the designer component (no restrictions). Never shown.
#include <QObject>
#include <memory>

#include "app/AppDataModule.h"

class TComponent;
class TDataSet;
class TDQReport;
class TDQDesigner;

class TDataModule : public QObject, public TAppDataModule
{
public:
    // FormCreate: every query and the command run on the given connection,
    // the login form's, which exists before the data module is made.
    explicit TDataModule(TDBConnection &connection, QObject *parent = nullptr);
    ~TDataModule() override;

    QString Caption() const { return QStringLiteral("数据中心"); }

    // The data module as a component ("shuju"): it owns the report, so a
    // template's script reaches the queries by their names among the
    // report's owner components: FDQuery1 the working query, FDQuery2 the
    // customers, FDQuery3 their addresses, FDQuery4 the print window's
    // addresses, each a script data set over the query here.
    std::unique_ptr<TComponent> components;
    TDataSet *ScriptDataSet(const QString &name) const;

    // The report of the print action and of the design button.
    std::unique_ptr<TDQReport> report;
    // The designer's options holder: nothing restricted, four recent files.
    std::unique_ptr<TDQDesigner> designer;
};
