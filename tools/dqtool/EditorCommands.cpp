/*
 * Opens one editor dialog on an object of a template, answers it without a person unless told
 * otherwise, and can write its picture and the edited template. DQToolEditor opens the data sets,
 * parses the remaining options and loads the page, then sends the kind on its way: some kinds go
 * to functions of their own, the find window is run without being modal, and the rest share one
 * modal path. On that path the answer has to be queued by ArrangeDialogRun before the dialog
 * opens, since the opening call blocks until the dialog is closed.
 */
#include "tools/dqtool/EditorCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Strings.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FindReplaceForm.h"
#include "report/objeditui/FormatEditor.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/MemoEditor.h"
#include "report/objeditui/PictureEditor.h"
#include "report/objeditui/ReportDataForm.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/engine/ReportUnit.h"
#include "tools/dqtool/ToolData.h"
#include "tools/dqtool/DataWindowCommands.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EditorDictionary.h"
#include "tools/dqtool/EngineCommands.h"
#include "tools/dqtool/ReportDialogCommands.h"

namespace {

// The accepted kinds, also joined into the usage text. A name added here needs a branch in
// DQToolEditor as well: without one it passes the check, opens nothing and prints "Cancel".
const QStringList GEditorKinds{"expr", "format", "memo", "band", "group", "calc", "highlight", "picture", "strings",
                               "find",  "frame", "insert-fields", "report-data", "new-report", "fields", "band-type",
                               "save-template", "options", "report-info", "dictionary"};

// Throws for whatever it does not understand. --db and --query are unknown here too, so the data
// options have to be taken off the list first.
TEditorOptions ParseEditorOptions(const QStringList &args)
{
    TEditorOptions o;
    // Moves the caller's index on to the value, so the loop does not read it again as an argument.
    // The next argument is taken as it stands: "--grab --save" makes "--save" the picture's name.
    auto value = [&](int &i) {
        if (i + 1 >= args.size())
            throw Exception(QStringLiteral("%1 needs a value").arg(args[i]));
        return args[++i];
    };
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QStringLiteral("--object"))
            o.Object = value(i);
        else if (a == QStringLiteral("--page"))
            o.Page = value(i).toInt();
        else if (a == QStringLiteral("--grab"))
            o.Grab = value(i);
        else if (a == QStringLiteral("--press"))
            o.Press = value(i);
        else if (a == QStringLiteral("--save"))
            o.Save = value(i);
        else if (a == QStringLiteral("--choose"))
            o.Choose = value(i);
        else if (a == QStringLiteral("--interactive"))
            o.Interactive = true;
        else if (a == QStringLiteral("--templates"))
            o.Templates = value(i);
        else if (a == QStringLiteral("--tab"))
            o.Tab = value(i).toInt();
        else if (a.startsWith(QStringLiteral("--")))
            throw Exception(QStringLiteral("unknown option %1").arg(a));
        else
            plain << a;
    }
    // Exactly two plain words are expected, the kind first and the template second; they may stand
    // anywhere among the options.
    if (plain.size() != 2 || !GEditorKinds.contains(plain[0]))
        throw Exception(QStringLiteral("usage: editor %1 TEMPLATE [--object NAME] [--page N] [--grab OUT.png] "
                                       "[--press ok|cancel] [--interactive] [--save OUT.dqf] "
                                       "[--db X.db --query NAME=SQL] [--choose ENTRY|FIELD] [--templates DIR] [--tab 1|2|3]")
                            .arg(GEditorKinds.join(u'|')));
    o.Kind = plain[0];
    o.File = plain[1];
    if (!o.Press.isEmpty() && o.Press != QStringLiteral("ok") && o.Press != QStringLiteral("cancel"))
        throw Exception(QStringLiteral("--press takes ok or cancel"));
    // Text that is not a number reads as 0 and is refused here too.
    if (o.Page < 1)
        throw Exception(QStringLiteral("--page needs a page number from 1"));
    // 0 passes because it is the value when --tab is not given.
    if (o.Tab < 0 || o.Tab > 3)
        throw Exception(QStringLiteral("--tab takes 1, 2 or 3"));
    return o;
}

// Once the dialog is up: its picture, then the button pressed (Cancel
// unless told otherwise or a person is to use it).
void ArrangeDialogRun(const TEditorOptions &o, QString &error)
{
    // A zero timer fires once an event loop runs, which here is the dialog's own. The options are
    // copied, but error is a reference and must live until the dialog has closed. Failures are
    // stored in it because an exception must not leave a Qt event handler; the caller throws
    // afterwards.
    QTimer::singleShot(0, [o, &error] {
        auto *form = dynamic_cast<TDQForm *>(QApplication::activeModalWidget());
        if (!form) {
            error = QStringLiteral("the dialog did not open");
            return;
        }
        if (!o.Grab.isEmpty()) {
            const QImage image = DQToolFramed(form);
            // No early return on a failed save: the dialog still has to be closed below, or the
            // call that opened it would keep waiting.
            if (!image.save(o.Grab))
                error = QStringLiteral("cannot write %1").arg(o.Grab);
        }
        if (o.Interactive)
            return;
        form->SetModalResult(o.Press == QStringLiteral("ok") ? mrOk : mrCancel);
    });
}

// Finds the object and checks that the editor fits it. Null comes back only for the four kinds
// that can do without an object; the other kinds may rely on a real one. A name that is given but
// not found is an error for those four as well.
TDQView *FindEditedObject(TDQCustomPage *page, const TEditorOptions &o)
{
    if (o.Object.isEmpty()) {
        if (o.Kind == QStringLiteral("expr") || o.Kind == QStringLiteral("find") ||
            o.Kind == QStringLiteral("insert-fields") || o.Kind == QStringLiteral("report-data"))
            return nullptr;
        throw Exception(QStringLiteral("editor %1 needs --object NAME").arg(o.Kind));
    }
    TDQView *v = page->FindObject(o.Object);
    if (!v)
        throw Exception(QStringLiteral("no object \"%1\" on page %2").arg(o.Object, page->Name()));
    // A dialog shown for an object it does not edit would only answer
    // Cancel: say so instead.
    struct TKindNeeds
    {
        const char *Kind;
        const char *What;
        bool (*Fits)(TDQView *);
    };
    // Kinds missing from this table, such as strings and frame, accept any object on the page.
    static const TKindNeeds needs[] = {
        {"calc", "a calculated text (TDQCalcMemoView)", [](TDQView *x) { return dynamic_cast<TDQCalcMemoView *>(x) != nullptr; }},
        {"band", "a band", [](TDQView *x) { return dynamic_cast<TDQCustomBandView *>(x) != nullptr; }},
        {"group", "a band", [](TDQView *x) { return dynamic_cast<TDQCustomBandView *>(x) != nullptr; }},
        {"picture", "a picture (TDQPictureView)", [](TDQView *x) { return dynamic_cast<TDQPictureView *>(x) != nullptr; }},
        {"format", "a text object", [](TDQView *x) { return dynamic_cast<TDQCustomMemoView *>(x) != nullptr; }},
        {"highlight", "a text object", [](TDQView *x) { return dynamic_cast<TDQCustomMemoView *>(x) != nullptr; }},
        {"memo", "a text object", [](TDQView *x) { return dynamic_cast<TDQCustomMemoView *>(x) != nullptr; }},
    };
    for (const TKindNeeds &n : needs)
        if (o.Kind == QLatin1String(n.Kind) && !n.Fits(v))
            throw Exception(QStringLiteral("editor %1: \"%2\" is not %3 but a %4")
                                .arg(o.Kind, o.Object, QLatin1String(n.What), v->ClassName()));
    return v;
}

// The find window searches the template's page; without a designer there
// is nothing to select and no undo.
class TToolFindHost : public IDQFindReplaceHost
{
public:
    explicit TToolFindHost(TDQCustomPage *Page) : FPage(Page) {}
    QList<TDQView *> FindPageObjects() override { return FPage->PageObjects(); }

private:
    // Not owned: the page belongs to the report, which has to outlive the find window.
    TDQCustomPage *FPage;
};

// The find window is not modal: shown, searched for the object's first
// line when one is named, pictured and closed.
int RunFindWindow(const TEditorOptions &o, TDQCustomPage *page, TDQView *view, QTextStream &Out)
{
    // The host is declared before the form, which is given its address, so it is destroyed after
    // it. --press and --save have no effect on this window.
    TToolFindHost host(page);
    TDQFindReplaceForm form(&host);
    form.show();
    // Without an object, or with one that has no text, the window is shown unsearched.
    if (view && view->Memo()->Count()) {
        form.SearchCombo()->setEditText(view->Memo()->Strings(0));
        form.Search();
    }
    QApplication::processEvents();
    if (!o.Grab.isEmpty() && !DQToolFramed(&form).save(o.Grab))
        throw Exception(QStringLiteral("cannot write %1").arg(o.Grab));
    // show() returns at once, so a loop of its own keeps the window open until its Close button is
    // clicked.
    if (o.Interactive) {
        QEventLoop loop;
        QObject::connect(form.CloseButton(), &QPushButton::clicked, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Out << form.ResultList()->topLevelItemCount() << " found\n";
    form.CloseWindow();
    return 0;
}

} // namespace

int DQToolEditor(const QStringList &Args, QTextStream &Out)
{
    // The data sets of --db/--query belong to a module of the program, where
    // the designer's lists find them.
    QStringList args = Args;
    QString dataError;
    TComponent dataModule;
    dataModule.SetName(QStringLiteral("ToolData"));
    TDQToolData data;
    // Open is tried only when the options were understood; either step leaves its message in
    // dataError.
    if (!data.TakeOptions(args, dataError) || !data.Open(dataError, &dataModule))
        throw Exception(dataError);
    // Open, as a program's data module keeps them, so their fields list.
    for (int i = 0; i < dataModule.ComponentCount(); ++i)
        if (auto *ds = dynamic_cast<TDQDBDataset *>(dataModule.Components(i)); ds && ds->Query())
            ds->Query()->Open();
    DQRegisterGlobalComponent(&dataModule);
    // Takes the module off the global list on every way out, exceptions included. The guard is
    // declared after the module and so runs before the module is destroyed, leaving no dead
    // pointer in the list.
    TScopeExit unregisterData([&dataModule] { DQUnregisterGlobalComponent(&dataModule); });
    const TEditorOptions o = ParseEditorOptions(args);
    // The program's start-up: the library's texts (band names and the rest)
    // are loaded before any dialog shows them.
    DQInitReportUnit();
    // The dictionary editor loads the template into a report of its own, so it branches off before
    // the load below; --page plays no part in it.
    if (o.Kind == QStringLiteral("dictionary"))
        return DQToolDictionaryEditor(o, Out);
    TDQReport report;
    TDQCustomPage *page = DQToolLoadTemplatePage(report, o.File, o.Page);
    DQSetEditorReport(&report);
    // The editors reach the report through this global setting, which is cleared before the report
    // itself is destroyed.
    TScopeExit clear([] { DQSetEditorReport(nullptr); });
    // These dialogs work on the whole report. They leave before FindEditedObject, which would
    // insist on --object for them.
    if (DQToolIsReportDialog(o.Kind))
        return DQToolReportDialog({o.Kind, o.Grab, o.Press, o.Save, o.Templates, o.Interactive}, report, page, Out);
    TDQView *view = FindEditedObject(page, o);

    if (o.Kind == QStringLiteral("find"))
        return RunFindWindow(o, page, view, Out);
    if (o.Kind == QStringLiteral("insert-fields"))
        return DQToolInsertFieldsWindow(report, {o.Grab, o.Choose, o.Interactive}, Out);

    QString error;
    // Queued before any dialog opens; the branches below block until this step or a person closes
    // the dialog.
    ArrangeDialogRun(o, error);
    TModalResult result = mrCancel;
    const QString &k = o.Kind;
    if (k == QStringLiteral("expr")) {
        // Only the first line of the object's text is offered. The answer is printed and not put
        // back into the object, which is why expr is left out of the save at the end.
        QString text = view && view->Memo()->Count() ? view->Memo()->Strings(0) : QString();
        const bool ok = DQGetExpression(QString(), text, nullptr, false, &report);
        result = ok ? mrOk : mrCancel;
        if (ok)
            Out << text << "\n";
    } else if (k == QStringLiteral("format")) {
        // Here and in the branches below the form is a temporary that lives just as long as its
        // ShowEditor call.
        result = TDQDisplayFormatForm().ShowEditor(view);
    } else if (k == QStringLiteral("memo")) {
        result = TDQEditorForm().ShowEditor(view);
    } else if (k == QStringLiteral("band")) {
        result = TDQBandEditorForm().ShowEditor(view);
    } else if (k == QStringLiteral("group")) {
        result = TDQGroupEditorForm().ShowEditor(view);
    } else if (k == QStringLiteral("calc")) {
        result = TDQCalcMemoEditorForm().ShowEditor(view);
    } else if (k == QStringLiteral("highlight")) {
        result = TDQHighlightForm().ShowEditor(view);
    } else if (k == QStringLiteral("picture")) {
        result = TDQPictureEditorForm().ShowEditor(view);
    } else if (k == QStringLiteral("frame")) {
        result = TDQFormFrameProp().ShowEditor(view);
    } else if (k == QStringLiteral("report-data")) {
        result = TDQEditorReportDataForm().Edit(&report) ? mrOk : mrCancel;
        if (result == mrOk)
            DQToolPrintEnabledDataSets(report, Out);
    } else if (k == QStringLiteral("strings")) {
        // This dialog knows lines and not objects, so the text is copied in and, after OK alone,
        // copied back; Cancel leaves the object as it was. The view cannot be null, because
        // strings requires --object.
        TDQStringsEditorDlg dialog;
        QStringList lines;
        for (int i = 0; i < view->Memo()->Count(); ++i)
            lines << view->Memo()->Strings(i);
        dialog.SetLines(lines);
        result = dialog.Execute() ? mrOk : mrCancel;
        if (result == mrOk) {
            TStringList text;
            for (const QString &l : dialog.Lines())
                text.Add(l);
            view->SetMemo(&text);
        }
    }
    // Checked before the save: if the picture could not be written, the template is not written
    // either, even after OK.
    if (!error.isEmpty())
        throw Exception(error);
    // Cancel is a normal outcome: it is printed and the exit code is still 0.
    Out << (result == mrOk ? "OK" : "Cancel") << "\n";
    if (result == mrOk && !o.Save.isEmpty() && k != QStringLiteral("expr"))
        report.SaveToFile(o.Save);
    return 0;
}
