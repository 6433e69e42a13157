/*
 * Opens the dictionary dialog on a template, answers it from a queued step or leaves it to a
 * person, then prints every category with its variables and their values. The template is saved
 * only after OK.
 */
#include "tools/dqtool/EditorDictionary.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "report/engine/DQReport.h"
#include "report/objedit/DictionaryEdit.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/EditorCommon.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EngineCommands.h"

int DQToolDictionaryEditor(const TEditorOptions &o, QTextStream &Out)
{
    TDQReport report;
    DQToolLoadTemplatePage(report, o.File, 1);
    DQSetEditorReport(&report);
    TScopeExit clear([] { DQSetEditorReport(nullptr); });

    TDQDictionaryForm form(&report);
    QString error;
    // Runs inside the event loop of Execute below, so the locals it refers to are still alive. A
    // failed picture is stored and thrown once the dialog has closed.
    QTimer::singleShot(0, [&] {
        // --tab counts from 1 and the pages from 0: --tab 2 shows index 1.
        if (o.Tab > 0)
            form.Pages()->setCurrentIndex(o.Tab - 1);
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
    // Built after the dialog has closed, so the list shows what the report holds now, after Cancel
    // as well.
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
