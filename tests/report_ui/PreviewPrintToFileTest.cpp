// The preview without a printer, a click on an object reaching the report's
// OnObjectClick, and a build the user stopped: the preview prints to a PDF
// file through its print dialog when no printer is installed (the same
// PDF as printing to a file directly), hands clicks to the report's
// handler and reads the page again when the handler changed it, and says
// so when the pages it shows are those of a cancelled build.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/core/StringTable.h"
#include "report/engine/Bands.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/report_ui/PreparedPages.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

namespace {

// The real print dialog, confirmed as a user presses OK (the file dialog
// answers through the fake UI services); what it showed is kept.
class ConfirmingUi : public TDQReportUi
{
public:
    bool PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool) override
    {
        TDQPrintDialogForm form;
        form.CurrentPrinter = Printer;
        form.SetOptions(Options);
        form.FormShow();
        FileBoxShown = !form.chkPrintToFile->isHidden();
        FileBoxChecked = form.chkPrintToFile->isChecked();
        form.accept();
        if (form.result() != mrOk)
            return false;
        form.GetOptions(Options);
        return true;
    }
    bool FileBoxShown = false;
    bool FileBoxChecked = false;
};

// The text pdftotext reads from a PDF file, blanks left out.
QString PdfText(const QString &File)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess run;
    run.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), File, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(60000));
    return QString::fromUtf8(run.readAllStandardOutput()).remove(u' ').remove(u'\n');
}

// The width in points of the first word Word on the pages of a PDF file
// (pdftotext's word boxes), -1 when there is none: a page drawn at no size
// still has its texts, at no width.
double PdfWordWidth(const QString &File, const QString &Word)
{
    QProcess run;
    run.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
              {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), File, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(60000));
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    const QRegularExpression box(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                                                "yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = box.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(3) == Word)
            return m.captured(2).toDouble() - m.captured(1).toDouble();
    }
    return -1;
}

QByteArray ReadBytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreviewPrintToFile : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ChangeHost([this](TDQWindowHost &H) { H.EngineUi = &EngineUi; });
    }
    QTemporaryDir Dir;
    ConfirmingUi EngineUi;
};

// What the report's OnObjectClick was handed; the handler changes the
// object's text and reports the page modified.
struct ClickLog : TObject
{
    QStringList Lines;
    static void Click(TObject *aSelf, TObject *aView, int32_t aButton, int32_t aShift, bool &aModified)
    {
        auto *view = dynamic_cast<TDQView *>(aView);
        static_cast<ClickLog *>(aSelf)->Lines
            << QStringLiteral("%1 %2 %3").arg(view ? view->GetName() : QString()).arg(aButton).arg(aShift);
        if (view) {
            view->Memo()->Clear();
            view->Memo()->Add(QStringLiteral("Clicked"));
        }
        aModified = true;
    }
};

struct StopOnBand : TObject
{
    TDQReport *Report = nullptr;
    static void Begin(TObject *aSelf, TObject *) { static_cast<StopOnBand *>(aSelf)->Report->RequestStop(); }
};

} // namespace

// No printer at all (the fake printer system has none): the print button
// works, the dialog offers and checks its print-to-file box, and the file
// chosen is a PDF of both pages, the same as printing the report to that
// file directly (as `dqtool print --pdf` does). Printing the current page,
// which asks for no file, still needs a printer.
TEST_F(PreviewPrintToFile, NoPrinterPrintsToAPdfFileFromThePrintDialog)
{
    Install(std::make_shared<FakePrintBackend>());
    // The two pages as a prepared-report file read back: their geometry is
    // the one the virtual printer gives (no printer page size).
    std::unique_ptr<TDQReport> made = PreparedTexts({{QStringLiteral("First page")}, {QStringLiteral("Second page")}});
    TMemoryStream file;
    made->EndPages()->SaveToStream(&file);
    file.SetPosition(0);
    auto r = std::make_unique<TDQReport>();
    ASSERT_TRUE(r->LoadPreparedReportFromStream(&file));
    ASSERT_EQ(r->EndPages()->Count(), 2);
    r->FModalPreview = false;
    TDQPreviewForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.Execute(r.get());
    form.SetButtonsVisible();
    EXPECT_TRUE(form.Action(QStringLiteral("btnPrint"))->isEnabled());

    Ui.FileAnswer = true;
    Ui.FileName = Dir.filePath(QStringLiteral("dialog.pdf"));
    form.PrintClicked();
    EXPECT_TRUE(EngineUi.FileBoxShown);
    EXPECT_TRUE(EngineUi.FileBoxChecked);
    ASSERT_TRUE(QFile::exists(Ui.FileName));
    const QString text = PdfText(Ui.FileName);
    EXPECT_TRUE(text.contains(QStringLiteral("Firstpage"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Secondpage"))) << text.toStdString();
    // Drawn at the page's size: "First" is some 20 points wide, not 0.
    EXPECT_GT(PdfWordWidth(Ui.FileName, QStringLiteral("First")), 10);
    EXPECT_GT(PdfWordWidth(Ui.FileName, QStringLiteral("Second")), 10);

    // The same report printed to a file directly.
    const QString direct = Dir.filePath(QStringLiteral("direct.pdf"));
    r->GetPrinter()->SetFileName(direct);
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_EQ(PdfText(direct), text);
    EXPECT_EQ(ReadBytes(direct).count("/MediaBox"), ReadBytes(Ui.FileName).count("/MediaBox"));
    EXPECT_EQ(ReadBytes(Ui.FileName).count("/Type /Page\n") + ReadBytes(Ui.FileName).count("/Type /Page "),
              ReadBytes(direct).count("/Type /Page\n") + ReadBytes(direct).count("/Type /Page "));
    r->GetPrinter()->SetFileName(QString());

    // The current page goes to a printer or nowhere.
    Ui.FileName = Dir.filePath(QStringLiteral("current.pdf"));
    form.PrintCurrentPageClicked();
    EXPECT_FALSE(QFile::exists(Ui.FileName));
}

// With printers the box stays hidden, as the dialog has always been.
TEST_F(PreviewPrintToFile, WithAPrinterTheFileBoxStaysHidden)
{
    std::unique_ptr<TDQReport> r = PreparedReport(1);
    TDQPrintDialogForm form;
    form.CurrentPrinter = r->GetPrinter();
    form.FormShow();
    EXPECT_TRUE(form.chkPrintToFile->isHidden());
    EXPECT_FALSE(form.chkPrintToFile->isChecked());
}

// A click on a text in the preview reaches the report's OnObjectClick with
// the object, the left button and its shift state; the handler's change
// shows at once.
TEST_F(PreviewPrintToFile, ObjectClickReachesTheReportAndItsChangeShows)
{
    std::unique_ptr<TDQReport> r = PreparedReport(1);
    ClickLog log;
    r->FOnObjectClick = Handler(&ClickLog::Click, &log);
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(r.get());
    QApplication::processEvents();
    p.SetZoom(100);
    p.DrawPanel()->repaint();
    // The text stands 10 mm (38 pixels) inside the printable area, whose
    // margins are 38 pixels; the page is 10 pixels down, centred across.
    const QPointF at((p.DrawPanel()->width() - 378) / 2 + 38 + 38 + 10.0, 10 + 38 + 38 + 10.0);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(p.DrawPanel(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.DrawPanel(), &release);
    // ssShift (1) and ssLeft (8); mbLeft is 0.
    EXPECT_EQ(log.Lines.join(u'|').toStdString(), "Memo1 0 9");
    p.DrawPanel()->repaint();
    EXPECT_EQ(templateparts::Texts(*r).toStdString(), "Clicked");
}

// A build the user stopped shows its pages with the notice that it was
// cancelled; the next build that finishes drops the notice.
TEST_F(PreviewPrintToFile, CancelledBuildIsShownAsCancelled)
{
    using namespace templateparts;
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("30");
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    r.SetPreview(p.Link());
    StopOnBand stop;
    stop.Report = &r;
    r.FOnBeginBand = Handler(&StopOnBand::Begin, &stop);
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(p.BuildCancelled());
    p.Connect(&r);
    p.ShowPageNum();
    EXPECT_TRUE(p.StatusText(0).contains(DQLoadStr(47214))) << p.StatusText(0).toStdString();

    r.FOnBeginBand = nullptr;
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_FALSE(p.BuildCancelled());
    p.ShowPageNum();
    EXPECT_FALSE(p.StatusText(0).contains(DQLoadStr(47214)));
    r.SetPreview(nullptr);
}
