/*
 * Opens one of the designer's modal report dialogs, has a timer answer it, and prints the outcome.
 * The answer is queued before the dialog opens, because Execute blocks until it is closed. The
 * timer's callback grabs the picture and presses the button, then the branch for the kind collects
 * the lines to print. Both sides share one error string, which is looked at only after the dialog
 * has gone.
 */
#include "tools/dqtool/ReportDialogCommands.h"

#include <QApplication>
#include <QTimer>

#include "platform/core/Exception.h"
#include "platform/widgets/DQForm.h"
#include "report/designer/BandChooser.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/DesignerSettings.h"
#include "report/designerui/BandChooserDialog.h"
#include "report/designerui/NewReportDialog.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/engine/Bands.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/View.h"
#include "platform/gui/Picture.h"
#include <QPushButton>
#include "report/objeditui/ReportDialogs.h"
#include "tools/dqtool/DialogCommands.h"

namespace {

// Each name needs its own branch in DQToolReportDialog; a kind listed only here would open no
// dialog and print Cancel.
const QStringList GReportDialogKinds{"new-report", "fields", "band-type", "save-template", "options", "report-info"};

// Once the dialog is up: its picture, then OK or Cancel (nothing while a
// person uses it).
void ArrangeReportDialog(const TDQToolReportDialogRun &Run, QString &Error)
{
    // Run is copied into the callback, but Error is the caller's own string and has to live until
    // the timer has fired.
    QTimer::singleShot(0, [Run, &Error] {
        // With a zero delay this runs in the dialog's own modal loop, where the dialog is the
        // active modal widget. Null means that some other loop ran the callback.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            Error = QStringLiteral("the dialog did not open");
            return;
        }
        // A picture that cannot be written is only noted, since the dialog still has to be closed
        // below.
        if (!Run.Grab.isEmpty() && !DQToolFramed(dialog).save(Run.Grab))
            Error = QStringLiteral("cannot write %1").arg(Run.Grab);
        if (Run.Interactive)
            return;
        // Any other value of Press, an empty one included, means Cancel.
        const bool ok = Run.Press == QStringLiteral("ok");
        if (auto *form = dynamic_cast<TDQForm *>(dialog)) {
            // OK goes through the form's own button, so that its checks run.
            if (ok) {
                // A missing or disabled button is not clicked; the form then stays visible and is
                // cancelled just below.
                if (auto *button = form->findChild<QPushButton *>(QStringLiteral("btnOK")); button && button->isEnabled())
                    button->click();
                // Still visible after the click means that the form did not accept OK. Cancelling
                // it ends the modal loop, which would otherwise wait for good, and the command
                // prints Cancel.
                if (form->isVisible())
                    form->SetModalResult(mrCancel);
            } else {
                form->SetModalResult(mrCancel);
            }
        } else if (ok) {
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

// Works out which band kinds the chooser may offer for Page, from two facts: whether the page
// belongs to a child subreport, and which kinds of band already stand on it.
TDQBandChoice PageBandChoice(TDQReport &Report, TDQCustomPage *Page)
{
    bool child = false;
    int index = -1;
    // Subreport views refer to their page by its position in the report, so Page is first turned
    // into an index.
    for (int i = 0; i < Report.Pages()->Count(); ++i)
        if (Report.Pages()->Pages(i) == Page)
            index = i;
    // Views on all pages are searched, as the subreport's view lies on a different page from its
    // contents. If several views refer to Page, the last one found decides.
    for (int i = 0; i < Report.Pages()->Count(); ++i)
        for (TDQView *v : Report.Pages()->Pages(i)->PageObjects())
            if (auto *sub = dynamic_cast<TDQSubReportView *>(v); sub && sub->SubPage() == index)
                child = sub->SubReportType() == dqstChild;
    const QList<TDQView *> objects = Page->PageObjects();
    return DQBandChoicesOf(child, [&objects](int Kind) {
        for (TDQView *v : objects)
            if (auto *band = dynamic_cast<TDQCustomBandView *>(v); band && int(band->BandType()) == Kind)
                return true;
        return false;
    });
}

} // namespace

bool DQToolIsReportDialog(const QString &Kind) { return GReportDialogKinds.contains(Kind); }

int DQToolReportDialog(const TDQToolReportDialogRun &Run, TDQReport &Report, TDQCustomPage *Page, QTextStream &Out)
{
    QString error;
    ArrangeReportDialog(Run, error);
    bool ok = false;
    const QString &k = Run.Kind;
    QStringList answer;
    if (k == QStringLiteral("new-report")) {
        // The template folder is a global, so it is changed only while the form runs and then put
        // back for whatever comes later.
        const QString saved = DQTemplateDir;
        if (!Run.Templates.isEmpty())
            DQTemplateDir = Run.Templates;
        TDQTemplForm form;
        ok = form.Execute();
        DQTemplateDir = saved;
        // The entries are printed after Cancel too, and one with an error is listed with its
        // message instead of being left out.
        for (const TDQNewReportEntry &e : form.Entries)
            Out << "entry " << e.Caption << (e.Error.isEmpty() ? QString() : QStringLiteral(" ERROR ") + e.Error) << "\n";
        if (ok)
            answer << (form.atype == 2 ? QStringLiteral("wizard ") + form.WizardClass
                                       : QStringLiteral("template ") + form.TemplName + QStringLiteral(" page class ") +
                                             form.DefaultPageClassName);
    } else if (k == QStringLiteral("fields")) {
        TDQFieldsForm form(Report.Dictionary(), DQ_Dsg_LastDataSet);
        ok = form.Execute();
        if (ok)
            answer << form.SelectedField << (form.FDBFieldOnly ? QStringLiteral("field only") : QStringLiteral("not a field"));
    } else if (k == QStringLiteral("band-type")) {
        const TDQBandChoice choice = PageBandChoice(Report, Page);
        QStringList off;
        // Collects the kinds that are not on offer, so the output shows the state of the chooser
        // even when it is cancelled; "none" stands for an empty list.
        for (int kind = 0; kind < DQChooserBandKinds; ++kind)
            if (!choice.Enabled[size_t(kind)])
                off << DQBandKindKeywords()[kind];
        Out << "off " << (off.isEmpty() ? QStringLiteral("none") : off.join(u',')) << "\n";
        int kind = -1;
        ok = DQRunBandChooser(nullptr, choice, kind);
        if (ok)
            answer << DQBandKindKeywords().value(kind);
    } else if (k == QStringLiteral("save-template")) {
        QStringList description;
        QImage picture;
        ok = TDQTemplNewForm().Execute(description, picture);
        // Without a Save path nothing is written and the output is just OK or Cancel.
        if (ok && !Run.Save.isEmpty()) {
            TStringList lines;
            for (const QString &l : description)
                lines.Add(l);
            TBitmap bitmap;
            bitmap.SetImage(picture);
            // A null picture is passed as a null pointer and not as an empty bitmap. Both pointers
            // are to locals and hold only during this call.
            Report.SaveTemplate(Run.Save, &lines, picture.isNull() ? nullptr : &bitmap);
        }
    } else if (k == QStringLiteral("options")) {
        // The form starts from a settings object made here, and the choices are printed without
        // being written back to it.
        TDQDesignerSettings settings;
        TDQDesignerOptionsForm options = DQDesignerOptionsFrom(settings);
        ok = TDQDesOptionsForm().Execute(options);
        if (ok)
            answer << QStringLiteral("unit %1 grid %2 %3 %4 %5")
                          .arg(options.Unit)
                          .arg(options.GridCM, options.GridIN, options.GridPT, options.GridDialogForm);
    } else if (k == QStringLiteral("report-info")) {
        // The form edits a copy, so Cancel leaves the report's information as it was.
        TDQReportInfo info = Report.ReportInfo;
        ok = TDQReportProperty().Execute(info);
        if (ok) {
            Report.ReportInfo = info;
            answer << info.Title << info.Author << info.Company << info.CopyRight;
            if (!Run.Save.isEmpty())
                Report.SaveToFile(Run.Save);
        }
    }
    // The callback leaves its error in the string and it is thrown only here, because Qt does not
    // support exceptions that pass through its event loop.
    if (!error.isEmpty())
        throw Exception(error);
    Out << (ok ? "OK" : "Cancel") << "\n";
    for (const QString &a : answer)
        Out << a << "\n";
    return 0;
}
