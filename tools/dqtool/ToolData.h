#pragma once
// The data options of the commands that build a template (build, preview):
// --db FILE.sqlite opens a SQLite database and each --query NAME='SELECT
// ...' becomes a report dataset under its alias NAME, found by the bands'
// dataset names and by [NAME."FIELD"] in expressions. The same rows are a
// script's data set of that name (TDataSet): its filter and moves are the
// ones the bands then print.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/bindings/DbClasses.h"
#include "report/data/DBDataset.h"

class TDQToolData
{
public:
    // Removes the data options and their values from Args. False, with
    // Error, for an option without its value.
    bool TakeOptions(QStringList &Args, QString &Error);
    // Opens the database and makes the datasets (owned by Owner when one is
    // given: a module the designer's lists look into); false with Error.
    bool Open(QString &Error, TComponent *Owner = nullptr);
    // The dataset of the query NAME (after Open); null without one.
    TDQDataset *Dataset(const QString &Alias) const;

private:
    QString FDatabase;
    QStringList FQueries;
    TDBConnection FConnection;
    std::vector<std::unique_ptr<TDBQuery>> FDBQueries;
    std::vector<std::unique_ptr<TDQDBDataset>> FDatasets;
    std::vector<std::unique_ptr<TDataSet>> FScriptDataSets;
};
