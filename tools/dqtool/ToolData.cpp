/*
 * Turns the --db and --query options into an open database connection and datasets that reports
 * and scripts can find by name. TakeOptions only collects the values and must run first; Open then
 * connects and builds the objects, which this class owns. Both tell a failure by returning false
 * with the reason in Error.
 */
#include "tools/dqtool/ToolData.h"

#include "platform/core/Exception.h"
#include "report/model/LibrarySettings.h"

bool TDQToolData::TakeOptions(QStringList &Args, QString &Error)
{
    // Args is replaced only on success, so after an error the caller still has its full list. The
    // last --db counts, while every --query is added.
    QStringList rest;
    for (int i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        if (a != QStringLiteral("--db") && a != QStringLiteral("--query")) {
            rest << a;
            continue;
        }
        if (i + 1 >= Args.size()) {
            Error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        if (a == QStringLiteral("--db"))
            FDatabase = Args[++i];
        else
            FQueries << Args[++i];
    }
    Args = rest;
    return true;
}

bool TDQToolData::Open(QString &Error, TComponent *Owner)
{
    try {
        if (!FQueries.isEmpty() && FDatabase.isEmpty()) {
            Error = QStringLiteral("--query needs --db FILE.sqlite");
            return false;
        }
        if (!FDatabase.isEmpty()) {
            FConnection.SetParam(QStringLiteral("Database"), FDatabase);
            FConnection.Open();
        }
        for (const QString &q : FQueries) {
            const qsizetype eq = q.indexOf(u'=');
            // Only the first "=" separates, so "Big=SELECT * FROM t WHERE a=1" gives the name
            // "Big" and keeps the later "=" in the SQL. Position 0 is an empty name and -1 a
            // missing sign.
            if (eq <= 0) {
                Error = QStringLiteral("--query wants NAME='SELECT ...', not \"%1\"").arg(q);
                return false;
            }
            // The datasets below point to this query. Holding it by unique_ptr keeps its address
            // the same when the vector grows.
            FDBQueries.push_back(std::make_unique<TDBQuery>(&FConnection));
            FDBQueries.back()->SetSQL(q.mid(eq + 1));
            FDatasets.push_back(std::make_unique<TDQDBDataset>(Owner, FDBQueries.back().get()));
            FDatasets.back()->SetAliasName(q.left(eq).trimmed());
            // Scripts find it among the application's components by name
            // (a name that is no identifier is left without one).
            FScriptDataSets.push_back(std::make_unique<TQueryDataSet>(nullptr, FDBQueries.back().get()));
            if (IsValidIdent(q.left(eq).trimmed())) {
                FScriptDataSets.back()->SetName(q.left(eq).trimmed());
                DQRegisterGlobalComponent(FScriptDataSets.back().get());
            }
        }
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    return true;
}

// The case of the name does not matter, the first of equal names wins, and null means there is
// none. The dataset stays owned by this object.
TDQDataset *TDQToolData::Dataset(const QString &Alias) const
{
    for (const auto &d : FDatasets)
        if (d->AliasName().compare(Alias, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}
