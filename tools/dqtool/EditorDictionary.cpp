#include "tools/dqtool/EditorDictionary.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/objedit/DictionaryEdit.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/EditorCommon.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EngineCommands.h"

namespace {

struct TDictToolOptions
{
    QString File, Grab, Press, Save;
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
        if (a == QStringLiteral("--tab"))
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
    return o;
}

} // namespace

int DQToolDictionaryEditor(const QStringList &Args, QTextStream &Out)
{
    const TDictToolOptions o = ParseDictToolOptions(Args);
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
