#include "tools/dqtool/EditorDictionary.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/engine/DQReport.h"
#include "report/model/LibrarySettings.h"
#include "report/objedit/DictionaryEdit.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/EditorCommon.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EngineCommands.h"

namespace {

struct TDictToolOptions
{
    QString File, Grab, Press, Save, Database;
    QStringList Queries;
    int Tab = 0;
    bool Interactive = false;
};

TDictToolOptions ParseDictToolOptions(const QStringList &Args)
{
    TDictToolOptions o;
    auto value = [&](int &i) {
        if (i + 1 >= Args.size())
            throw Exception(QStringLiteral("%1 needs a value").arg(Args[i]));
        return Args[++i];
    };
    QStringList plain;
    for (int i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        if (a == QStringLiteral("--db"))
            o.Database = value(i);
        else if (a == QStringLiteral("--query"))
            o.Queries << value(i);
        else if (a == QStringLiteral("--tab"))
            o.Tab = value(i).toInt();
        else if (a == QStringLiteral("--grab"))
            o.Grab = value(i);
        else if (a == QStringLiteral("--press"))
            o.Press = value(i);
        else if (a == QStringLiteral("--save"))
            o.Save = value(i);
        else if (a == QStringLiteral("--interactive"))
            o.Interactive = true;
        else if (a.startsWith(QStringLiteral("--")))
            throw Exception(QStringLiteral("unknown option %1").arg(a));
        else
            plain << a;
    }
    if (plain.size() != 1)
        throw Exception(QStringLiteral("usage: editor dictionary TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT "
                                       "...']... [--tab 1|2|3] [--grab OUT.png] [--press ok|cancel] [--interactive] "
                                       "[--save OUT.dqf]"));
    o.File = plain[0];
    if (!o.Press.isEmpty() && o.Press != QStringLiteral("ok") && o.Press != QStringLiteral("cancel"))
        throw Exception(QStringLiteral("--press takes ok or cancel"));
    if (o.Tab < 0 || o.Tab > 3)
        throw Exception(QStringLiteral("--tab takes 1, 2 or 3"));
    if (!o.Queries.isEmpty() && o.Database.isEmpty())
        throw Exception(QStringLiteral("--query needs --db FILE.sqlite"));
    return o;
}

// The queries, opened, as data sets of an application data module, where
// the dictionary's lists look for them.
class TDictToolData
{
public:
    explicit TDictToolData(const TDictToolOptions &o)
    {
        FModule.SetName(QStringLiteral("ToolData"));
        if (o.Database.isEmpty())
            return;
        FConnection.SetParam(QStringLiteral("Database"), o.Database);
        FConnection.Open();
        for (const QString &q : o.Queries) {
            const qsizetype eq = q.indexOf(u'=');
            if (eq <= 0)
                throw Exception(QStringLiteral("--query wants NAME='SELECT ...', not \"%1\"").arg(q));
            FQueries.push_back(std::make_unique<TDBQuery>(&FConnection));
            FQueries.back()->SetSQL(q.mid(eq + 1));
            // Open, as an application's data sets are while it designs:
            // their fields are known only then.
            FQueries.back()->Open();
            auto *ds = new TDQDBDataset(&FModule, FQueries.back().get());
            ds->SetName(QStringLiteral("Query%1").arg(FQueries.size()));
            ds->SetAliasName(q.left(eq).trimmed());
        }
        DQRegisterGlobalComponent(&FModule);
    }
    ~TDictToolData() { DQUnregisterGlobalComponent(&FModule); }

private:
    TDBConnection FConnection;
    std::vector<std::unique_ptr<TDBQuery>> FQueries;
    // Goes first, with the data sets it owns, before their queries.
    TComponent FModule;
};

} // namespace

int DQToolDictionaryEditor(const QStringList &Args, QTextStream &Out)
{
    const TDictToolOptions o = ParseDictToolOptions(Args);
    TDictToolData data(o);
    TDQReport report;
    DQToolLoadTemplatePage(report, o.File, 1);
    DQSetEditorReport(&report);
    struct TClearEditorReport
    {
        ~TClearEditorReport() { DQSetEditorReport(nullptr); }
    } clear;

    TDQDictionaryForm form(&report);
    QString error;
    QTimer::singleShot(0, [&] {
        if (o.Tab > 0)
            form.PageControl1->setCurrentIndex(o.Tab - 1);
        QApplication::processEvents();
        if (!o.Grab.isEmpty() && !DQToolFramed(&form).save(o.Grab))
            error = QStringLiteral("cannot write %1").arg(o.Grab);
        if (!o.Interactive)
            form.SetModalResult(o.Press == QStringLiteral("ok") ? mrOk : mrCancel);
    });
    const bool ok = form.Execute();
    if (!error.isEmpty())
        throw Exception(error);
    Out << (ok ? "OK" : "Cancel") << "\n";
    TDQDictionaryEdit shown(&report);
    for (const TDQDictCategory &c : shown.Categories()) {
        Out << c.Caption << ":";
        for (const QString &v : c.Variables)
            Out << " " << v << "=" << shown.Value(v);
        Out << "\n";
    }
    if (ok && !o.Save.isEmpty())
        report.SaveToFile(o.Save);
    return 0;
}
