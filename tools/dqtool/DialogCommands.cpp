/*
 * Draws a report dialog, or the first dialog page a template's script brings up, into an image
 * file with nobody at the screen. DQToolDialog reads the arguments and picks the route: a lone
 * argument naming an existing file goes to GrabDialogPage, while other input is taken as a dialog
 * kind, filled by hand from an optional template. On the template route the report build asks
 * TGrabPageUi for its forms, and the first form that was shown draws itself when the build
 * destroys it. Both routes end in DQToolFramed for the title bar. Failures are mostly thrown as
 * Exception for the caller to print.
 */
#include "tools/dqtool/DialogCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextStream>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/DialogPageForm.h"
#include "report/ui/FilterDialog.h"
#include "report/ui/PageSetup.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ProgressForm.h"
#include "report/ui/ReportUi.h"

// The window as a desktop shows it: a title bar with its caption above
// the client area.
QImage DQToolFramed(QWidget *w)
{
    // Pending show and layout events are handled first, so the grab has the widgets in their final
    // places.
    QApplication::processEvents();
    const QImage client = w->grab().toImage();
    const int bar = 24, border = 1;
    // One pixel of grey stays visible at the left, right and bottom: a 400x300 client gives a
    // 402x325 image, with the client drawn at 1,24.
    QImage out(client.width() + 2 * border, client.height() + bar + border, QImage::Format_RGB32);
    out.fill(QColor(160, 160, 160));
    QPainter p(&out);
    QLinearGradient g(0, 0, out.width(), 0);
    g.setColorAt(0, QColor(10, 36, 106));
    g.setColorAt(1, QColor(166, 202, 240));
    p.fillRect(QRect(border, border, client.width(), bar - border), g);
    QFont f = w->font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(border + 6, border, client.width() - 12, bar - border), Qt::AlignVCenter | Qt::AlignLeft,
               w->windowTitle());
    p.drawImage(border, bar, client);
    return out;
}

namespace {

// Pages of another kind fail the cast and are skipped. Null when the report has no report page;
// the page-setup branch then uses fixed values.
TDQReportPage *FirstReportPage(TDQReport &report)
{
    for (int i = 0; i < report.Pages()->Count(); ++i)
        if (auto *page = dynamic_cast<TDQReportPage *>(report.Pages()->Pages(i)))
            return page;
    return nullptr;
}

// The form of the template's first dialog page, drawn as the page's
// script left it: the report is built with windows that are never shown
// modally; each dialog page's form is grabbed when the build lets go of
// it (after the page's scripts ran), and the first one is written out.
class TGrabbedPageForm : public TDQDialogPageForm
{
public:
    // FDone refers to the flag inside TGrabPageUi, so that object has to outlive the forms it
    // creates.
    TGrabbedPageForm(const QString &Out, bool &Done) : FOut(Out), FDone(Done) {}
    ~TGrabbedPageForm() override
    {
        // A page without controls never shows its form: there is nothing
        // to grab.
        if (FDone || !FShown || !Form())
            return;
        // Set before the picture is written: even if saving fails, no later dialog page takes the
        // place of the first.
        FDone = true;
        TDQForm *w = Form();
        // Place and size are read before show(), so the printed line, such as "Options 100,50
        // 300x200", tells where the page and its script put the form.
        const QRect r(w->pos(), w->size());
        QTextStream(stdout) << QStringLiteral("%1 %2,%3 %4x%5\n")
                                   .arg(w->windowTitle())
                                   .arg(r.x())
                                   .arg(r.y())
                                   .arg(r.width())
                                   .arg(r.height());
        // ShowModal only took a note and put nothing on the screen, so the form is shown here just
        // long enough to be drawn.
        w->show();
        const QImage image = DQToolFramed(w);
        w->hide();
        FSaved = image.save(FOut);
        if (!FSaved)
            QTextStream(stderr) << QStringLiteral("cannot write %1\n").arg(FOut);
    }
    // Nobody answers: the build goes on as if the form was cancelled.
    int ShowModal() override
    {
        // The destructor draws a form only if the build got as far as showing it.
        FShown = true;
        return mrCancel;
    }

private:
    QString FOut;
    bool &FDone;
    bool FSaved = false;
    bool FShown = false;
};

// The engine's source of windows during the build. The forms it hands out share the one Done flag,
// which is how the first picture holds back later ones and how GrabDialogPage learns whether there
// was any.
class TGrabPageUi : public TDQReportUi
{
public:
    explicit TGrabPageUi(const QString &Out) : FOut(Out) {}
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override
    {
        return std::make_unique<TGrabbedPageForm>(FOut, Done);
    }
    // No preview, progress or message windows while grabbing.
    IDQPreviewWindow *CreatePreviewWindow(TDQReport *) override { return nullptr; }
    // Messages go to stderr, so a script's message cannot stop the build to wait for an answer,
    // nor mix with the form's line on stdout.
    void MessageBox(const QString &Text, const QString &, TDQMessageIcon) override
    {
        QTextStream(stderr) << Text << u'\n';
    }
    bool Done = false;

private:
    QString FOut;
};

// Builds the report for the sake of its dialog pages; the picture comes from the destructor of
// TGrabbedPageForm during that build. Load and build errors are thrown with the report's own
// message.
int GrabDialogPage(const QString &File, const QString &Out)
{
    DQInstallReportUi();
    // The script bindings the page's scripts use.
    DQInitReportUnit();
    TGrabPageUi ui(Out);
    // The order of these locals matters: the report is destroyed first, then the scope, then ui,
    // so the engine's user interface is still there while the report goes away.
    TDQWindowHostScope scope(DQWindowHostWith([&ui](TDQWindowHost &Host) { Host.EngineUi = &ui; }));
    TDQReport report;
    // With its own error and progress windows turned off, the report leaves failures in FErrorFlag
    // and FErrorMsg, which are read after the build.
    report.FShowErrorMsg = false;
    report.FShowProgress = false;
    if (!report.LoadFromFile(File))
        throw Exception(QStringLiteral("cannot load %1: %2").arg(File, report.FErrorMsg));
    // ui.Done is read right after this call, which relies on the build having let go of its dialog
    // forms by the time it returns.
    report.PrepareReport();
    if (report.FErrorFlag)
        throw Exception(report.FErrorMsg);
    // No form was drawn: the search tells a template whose dialog page stayed hidden from one that
    // has no dialog page, so the message names the right cause.
    if (!ui.Done) {
        for (int i = 0; i < report.Pages()->Count(); ++i)
            if (TDQCustomPage *page = report.Pages()->Pages(i); page->IsDialogPage())
                throw Exception(QStringLiteral("%1: dialog page \"%2\" shows no form (it has no controls or is not "
                                               "visible)")
                                    .arg(File, page->Name()));
        throw Exception(QStringLiteral("%1 has no dialog page").arg(File));
    }
    return QFileInfo::exists(Out) ? 0 : 1;
}

} // namespace

int DQToolDialog(const QStringList &Args)
{
    QStringList positional;
    QString grab;
    int tab = 0;
    for (int i = 0; i < Args.size(); ++i) {
        // An option in last place has no value and falls through to the positionals: "print
        // --grab" leaves grab empty and ends in the usage text.
        if (Args[i] == QStringLiteral("--grab") && i + 1 < Args.size())
            grab = Args[++i];
        else if (Args[i] == QStringLiteral("--tab") && i + 1 < Args.size())
            tab = Args[++i].toInt();
        else
            positional << Args[i];
    }
    if (positional.isEmpty() || grab.isEmpty())
        throw Exception(
            QStringLiteral("usage: dialog print|page-setup|progress|filter [TEMPLATE] --grab OUT.png\n"
                           "       dialog TEMPLATE --grab OUT.png   (the template's dialog page as its script left it)"));
    const QString kind = positional[0];
    // A template of its own: its first dialog page.
    if (positional.size() == 1 && QFileInfo(kind).isFile())
        return GrabDialogPage(kind, grab);
    DQInstallReportUi();

    // Without a template this report stays empty, and the dialogs show what an empty report holds.
    TDQReport report;
    if (positional.size() > 1) {
        const QString file = positional[1];
        if (!QFileInfo::exists(file))
            throw Exception(QStringLiteral("no such template: %1").arg(file));
        if (!report.LoadFromFile(file))
            throw Exception(QStringLiteral("cannot load %1").arg(file));
    }
    // A template without a title goes by its bare file name, /tmp/list.dqf giving "list.dqf". With
    // neither, the title stays empty.
    const QString title = report.ReportInfo.Title.isEmpty() && !report.FileName().isEmpty()
                              ? QFileInfo(report.FileName()).fileName()
                              : report.ReportInfo.Title;

    // Declared after the report, so the window is destroyed first: some of the forms are handed
    // the report or its printer.
    std::unique_ptr<QWidget> dialog;
    if (kind == QStringLiteral("print")) {
        auto form = std::make_unique<TDQPrintDialogForm>();
        form->CurrentPrinter = report.GetPrinter();
        TDQPrintDialogOptions o;
        o.Copies = report.FDefaultCopies;
        o.Collate = report.FDefaultCollate;
        o.PrintOffsetTop = report.PrintOffsetTop();
        o.PrintOffsetLeft = report.PrintOffsetLeft();
        o.ColorPrint = report.ColorPrint();
        form->SetOptions(o);
        form->FormShow();
        dialog = std::move(form);
    } else if (kind == QStringLiteral("page-setup")) {
        auto form = std::make_unique<TDQPageSetupForm>();
        form->FCurPrinter = report.GetPrinter();
        TDQPageSetting *s = form->PageSetting();
        s->Title = title;
        s->ColorPrint = report.ColorPrint();
        if (TDQReportPage *page = FirstReportPage(report)) {
            s->SetPageOr(page->PageOrientation());
            s->PageSize = uint16_t(page->PageSize());
            s->PageWidth = page->PageWidth();
            s->PageHeight = page->PageHeight();
            s->PageBin = page->PageBin();
            // The page's margins are a thousand times the form's figures: 12500 becomes 12.5.
            // Indexes 0 to 3 are left, top, right and bottom.
            s->SetValue(0, page->mmMarginLeft() / 1000.0);
            s->SetValue(1, page->mmMarginTop() / 1000.0);
            s->SetValue(2, page->mmMarginRight() / 1000.0);
            s->SetValue(3, page->mmMarginBottom() / 1000.0);
            s->SetColCount(page->ColumnCount());
        } else {
            // A template without a report page still gets a filled dialog, from these fixed
            // values.
            s->PageSize = 9;
            s->PageWidth = 2100;
            s->PageHeight = 2970;
            s->PageBin = 65535;
            for (int i = 0; i < 4; ++i)
                s->SetValue(i, 10);
            s->SetColCount(1);
        }
        form->Init();
        form->FormShow();
        // Tabs count from 0 and are clamped: with three tabs, --tab 9 opens index 2 and --tab -1
        // opens index 0. Text that is not a number reads as 0.
        form->pgcSetup->setCurrentIndex(qBound(0, tab, form->pgcSetup->count() - 1));
        dialog = std::move(form);
    } else if (kind == QStringLiteral("progress")) {
        auto form = std::make_unique<TDQProgressForm>();
        form->Init(&report, true);
        QString caption = DQLoadStr(47203);
        if (!title.isEmpty())
            caption += QStringLiteral(" - ") + title;
        form->setWindowTitle(caption);
        form->FirstCaption = DQLoadStr(47208);
        // A still moment of a job, step 3 of 8. No job is running to drive the form, so the labels
        // and the bar are given the same two numbers by hand.
        form->Label1->setText(form->FirstCaption + QStringLiteral("3"));
        form->Label2->setText(QStringLiteral("从 8"));
        form->ProgressBar1->setRange(0, 8);
        form->ProgressBar1->setValue(3);
        dialog = std::move(form);
    } else if (kind == QStringLiteral("filter")) {
        QList<TDQFilterField> fields;
        // Only the first data set of the dictionary is used, and each field name serves as both of
        // the entry's texts.
        if (TDQDictionary *dict = report.Dictionary()) {
            TStringList sets, names;
            dict->GetDataSets(&sets);
            if (sets.Count() > 0)
                dict->GetDataSetFields(sets.Strings(0), &names);
            for (int i = 0; i < names.Count(); ++i)
                fields << TDQFilterField{names.Strings(i), names.Strings(i), 0};
        }
        // Without a data set or fields, two sample entries keep the dialog from opening empty.
        if (fields.isEmpty())
            fields = {{QStringLiteral("姓名"), QStringLiteral("NAME"), 0}, {QStringLiteral("数量"), QStringLiteral("QTY"), 1}};
        dialog = std::make_unique<TfrmDQDBFilter>(fields);
        dialog->setWindowTitle(QStringLiteral("Filter"));
    } else {
        throw Exception(QStringLiteral("unknown dialog \"%1\"").arg(kind));
    }
    // Shown before the picture is taken, because DQToolFramed handles the events that this call
    // queues.
    dialog->show();
    const QImage image = DQToolFramed(dialog.get());
    if (!image.save(grab))
        throw Exception(QStringLiteral("cannot write %1").arg(grab));
    dialog->hide();
    return 0;
}
