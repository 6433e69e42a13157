// The new-report and designer options dialogs, and the report dialogs as
// the designer window offers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/gui/Picture.h"
#include "report/designer/DesignerComponent.h"
#include "report/designerui/NewReportDialog.h"
#include "report/model/LibrarySettings.h"
#include "report/designerui/PageMenus.h"
#include "report/objeditui/ReportDialogs.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

// Queues Step for a modal dialog that is not open yet. Execute blocks in its own event loop, so
// this must be called before it; the zero timer then fires inside that loop, when the dialog is
// the active modal widget. If another kind of window or none is active, the cast gives null, the
// failure is recorded and Step does not run.
template <class F> void NewRepDlgWhenShown(std::function<void(F *)> Step)
{
    // Step is captured by value because the caller's function object is gone by the time the timer
    // fires.
    QTimer::singleShot(0, [Step] {
        auto *form = dynamic_cast<F *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Step(form);
    });
}

// Builds nothing: the test covers how a wizard is listed and chosen, not what it produces.
class TNewRepDlgWizard : public TDQCustomReportWizard
{
public:
    bool DoCreateReport() override { return false; }
    void GetReportStream(TStream *) override {}
};

} // namespace

TEST(NewReportDialog, OffersBlankEntriesTemplatesWithPreviewAndWizards)
{
    TFakeUi ui;
    QTemporaryDir dir;
    {
        TDQReport report;
        templateparts::AddPage(report);
        TStringList description;
        description.Add(QStringLiteral("运单模板"));
        // One colour all over, so the single pixel (20, 15) read from the preview later is enough
        // to recognise this picture.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(200, 0, 0));
        TBitmap bitmap;
        bitmap.SetImage(image);
        report.SaveTemplate(dir.filePath(QStringLiteral("Waybill.dqt")), &description, &bitmap);
    }
    {
        // Both files close, and so reach the disk, at the end of this block, before the dialog
        // reads the folder.
        QFile bad(dir.filePath(QStringLiteral("Broken.dqt")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("xx");
        // A file of another kind under the template's extension.
        QFile foreign(dir.filePath(QStringLiteral("Notes.dqt")));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("A plain text file, not a report template at all.\n");
    }
    // The template folder and the wizard list are global. Both are put back right after Execute
    // and before the first assertion that could leave the test, so later tests see them unchanged.
    const QString savedDir = DQTemplateDir;
    DQTemplateDir = dir.path();
    const QList<TDQWizardClass> savedWizards = DQGetWizardClassList();
    TDQWizardClass wizard;
    wizard.ClassName = QStringLiteral("TListWizard");
    wizard.Description = QStringLiteral("列表向导");
    wizard.Create = [] { return std::make_unique<TNewRepDlgWizard>(); };
    DQRegisterWizard(wizard);

    TDQTemplForm form;
    NewRepDlgWhenShown<TDQTemplForm>([&ui](TDQTemplForm *f) {
        QListWidget *l = f->lsvTempl;
        // Two built-in blank entries, then the three files without their extension, in name order:
        // Waybill was written first but comes last.
        ASSERT_EQ(l->count(), 5);
        EXPECT_EQ(l->item(0)->text(), QStringLiteral("空白报表"));
        EXPECT_EQ(l->item(1)->text(), QStringLiteral("空白报表(Report)"));
        EXPECT_EQ(l->item(2)->text(), QStringLiteral("Broken"));
        EXPECT_EQ(l->item(3)->text(), QStringLiteral("Notes"));
        EXPECT_EQ(l->item(4)->text(), QStringLiteral("Waybill"));
        EXPECT_FALSE(f->btnOK->isEnabled());

        l->setCurrentRow(4);
        EXPECT_TRUE(f->btnOK->isEnabled());
        EXPECT_EQ(f->Description()->toPlainText(), QStringLiteral("运单模板"));
        EXPECT_EQ(f->Picture()->pixmap().toImage().pixel(20, 15), qRgb(200, 0, 0));

        // A damaged or foreign file is said to be no template, in a box;
        // it shows nothing and cannot be chosen.
        for (const int row : {2, 3}) {
            SCOPED_TRACE(row);
            // Emptied for each row, so the comparison below proves exactly one box for this row.
            ui.BoxTexts.clear();
            ui.BoxCalls.clear();
            l->setCurrentRow(row);
            EXPECT_FALSE(f->btnOK->isEnabled());
            EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("不是Dovetailquire报表模板文件!")});
            // value(0) gives an empty string when no box was shown, so the check fails instead of
            // reading past the end.
            EXPECT_TRUE(ui.BoxCalls.value(0).startsWith(QStringLiteral("错误|")));
            EXPECT_TRUE(f->Description()->toPlainText().isEmpty());
            EXPECT_TRUE(f->Picture()->pixmap().isNull());
            // Back to the good template, so that row 3 also starts with a filled description and
            // picture; otherwise its emptiness checks would pass on what row 2 had already
            // cleared.
            l->setCurrentRow(4);
        }

        // The wizard tab starts without a choice.
        l->setCurrentRow(4);
        // OK was enabled by row 4 just before, so its being disabled now comes from the change of
        // tab.
        f->pgcSources->setCurrentIndex(1);
        EXPECT_FALSE(f->btnOK->isEnabled());
        ASSERT_EQ(f->lsvWizard->count(), 1);
        EXPECT_EQ(f->lsvWizard->item(0)->text(), QStringLiteral("列表向导"));
        f->lsvWizard->setCurrentRow(0);
        EXPECT_TRUE(f->btnOK->isEnabled());
        EXPECT_EQ(f->atype, 2);
        // The choice is kept as the registered class name, not as the description the list shows.
        EXPECT_EQ(f->WizardClass, QStringLiteral("TListWizard"));

        // Going back does not revive the earlier choice either: a row must be picked again.
        f->pgcSources->setCurrentIndex(0);
        EXPECT_FALSE(f->btnOK->isEnabled());
        f->lsvTempl->setCurrentRow(1);
        // The double click alone accepts the dialog; OK is not clicked, yet Execute returns true.
        emit f->lsvTempl->itemDoubleClicked(f->lsvTempl->item(1));
    });
    const bool ok = form.Execute();
    DQTemplateDir = savedDir;
    DQGetWizardClassList() = savedWizards;
    ASSERT_TRUE(ok);
    // Row 1 decides the result: type 1 replaces the wizard's 2, and no template name remains from
    // the rows visited before.
    EXPECT_EQ(form.atype, 1);
    EXPECT_TRUE(form.TemplName.isEmpty());
    EXPECT_EQ(form.DefaultPageClassName, QStringLiteral("TDQReportPage"));
}

TEST(DesignerOptionsDialog, RefusesAnInvalidGridSizeAndKeepsCancelledColours)
{
    TFakeUi ui;
    TDQDesignerOptionsForm options;
    options.Unit = 3;  // thousandths of a millimetre show as millimetres
    options.GridCM = QStringLiteral("0.1");
    options.GridIN = QStringLiteral("0.1");
    options.GridPT = QStringLiteral("4");
    options.GridDialogForm = QStringLiteral("8");
    options.WorkSpaceColor = TColor(0x00FF00);
    NewRepDlgWhenShown<TDQDesOptionsForm>([&ui](TDQDesOptionsForm *f) {
        EXPECT_TRUE(f->chkCM->isChecked());
        // The unit reads millimetres; the grid size beside it centimetres.
        EXPECT_EQ(f->chkCM->text(), QStringLiteral("毫米"));
        EXPECT_EQ(f->chkIN->text(), QStringLiteral("英寸"));
        EXPECT_EQ(f->chkPT->text(), QStringLiteral("象素"));
        EXPECT_EQ(f->edtDialogForm->text(), QStringLiteral("8"));
        QPushButton *ok = f->findChild<QPushButton *>(QStringLiteral("btnOK"));
        // Zero, text and a negative number each keep the dialog open and add one box, hence the
        // three counted below.
        for (const char *bad : {"0", "abc", "-1"}) {
            f->edtPT->setText(QString::fromLatin1(bad));
            ok->click();
            EXPECT_TRUE(f->isVisible()) << bad;
        }
        EXPECT_EQ(ui.BoxTexts.size(), 3);
        // A valid size has to be back in place, or the last click on OK would be refused too.
        f->edtPT->setText(QStringLiteral("5"));

        // The picker is cancelled while holding a colour other than the current one, so taking it
        // by mistake would show.
        ui.ColorAnswer = false;
        ui.ColorChosen = TColor(0x0000FF);
        f->findChild<QPushButton *>(QStringLiteral("btnWorkSpaceColor"))->click();
        EXPECT_EQ(f->WorkSpaceColor, TColor(0x00FF00));
        ui.ColorAnswer = true;
        f->findChild<QPushButton *>(QStringLiteral("btnInspColor"))->click();
        EXPECT_EQ(f->InspColor, TColor(0x0000FF));
        EXPECT_EQ(f->pnbInsp->palette().color(QPalette::Window), ColorToQColor(TColor(0x0000FF)));

        f->chkPT->setChecked(true);
        f->chkShowGrid->setChecked(false);
        ok->click();
    });
    // The queued step runs inside this call. The values come back through options after OK:
    // ticking chkPT turns Unit from 3 to 0.
    ASSERT_TRUE(TDQDesOptionsForm().Execute(options));
    EXPECT_EQ(options.Unit, 0);
    EXPECT_EQ(options.GridPT, QStringLiteral("5"));
    EXPECT_FALSE(options.ShowGrid);
    EXPECT_EQ(options.WorkSpaceColor, TColor(0x00FF00));
    EXPECT_EQ(options.InspFormColor, TColor(0x0000FF));
}

// The library's externals switch shows in the options dialog and OK writes
// it to the settings scripts read; Cancel leaves it.
TEST(DesignerOptionsDialog, ShowsAndSetsTheScriptExternalsSwitch)
{
    DQSetScriptExternalsAllowed(false);
    // Cancel goes first: the switch is then still off when the second pass expects an unticked
    // box.
    for (bool ok : {false, true}) {
        TDQDesignerOptionsForm options;
        // OK checks the grid sizes, so they need valid values for the dialog to close.
        options.GridCM = options.GridIN = QStringLiteral("0.1");
        options.GridPT = options.GridDialogForm = QStringLiteral("4");
        NewRepDlgWhenShown<TDQDesOptionsForm>([ok](TDQDesOptionsForm *f) {
            auto *box = f->findChild<QCheckBox *>(QStringLiteral("chkAllowExternals"));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisibleTo(f));
            EXPECT_EQ(box->text(), QString::fromUtf8("允许脚本调用外部函数"));
            EXPECT_FALSE(box->isChecked());
            // Both passes tick the box, so only the button pressed decides whether the switch
            // changes.
            box->setChecked(true);
            f->findChild<QPushButton *>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"))->click();
        });
        EXPECT_EQ(TDQDesOptionsForm().Execute(options), ok);
        EXPECT_EQ(DQScriptExternalsAllowed(), ok);
    }
    DQSetScriptExternalsAllowed(false);
}

TEST(DesignerSaveFilter, ChosenTypeFollowsTheExtension)
{
    // Pairs of a description and a pattern, parted by bars; the expected types count these pairs
    // from 1.
    const QString filter = QStringLiteral("Dovetailquire 表单 (*.dqf)|*.dqf|Dovetailquire 报表模板 (*.dqt)|*.dqt|");
    const struct
    {
        const char *Name;
        int Type;
    } cases[] = {{"/a/b.dqf", 1}, {"/a/b.dqt", 2}, {"/a/B.DQT", 2}, {"/a/b", 1}, {"/a/b.txt", 1}, {"/a.dqt/b", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(DQFilterIndexOf(filter, QString::fromLatin1(c.Name)), c.Type) << c.Name;
}

// Adds nothing to the bench; it gives these tests a suite name of their own.
class DesignerReportDialogs : public TDesignerWindowBench
{
};

TEST_F(DesignerReportDialogs, WindowOffersOptionsAndReportInformation)
{
    MakeReport();
    OpenDesigner(900, 700);
    EXPECT_TRUE(Session->Dialogs.NewReport && Session->Dialogs.FieldChooser && Session->Dialogs.SaveTemplate);
    QAction *options = Form->PageMenus()->Item(QStringLiteral("padOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isEnabled());
    ASSERT_TRUE(Form->Action(dqcmReportOptions)->isEnabled());

    // A known old title shows that the dialog is filled from the report before it is changed.
    Report->ReportInfo.Title = QStringLiteral("old");
    NewRepDlgWhenShown<TDQReportProperty>([](TDQReportProperty *f) {
        EXPECT_EQ(f->TitleEdit()->text(), QStringLiteral("old"));
        f->TitleEdit()->setText(QStringLiteral("运单"));
        f->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // Returns only once the dialog has closed, so the new title can be checked at once.
    Form->RunCommand(dqcmReportOptions);
    EXPECT_EQ(Report->ReportInfo.Title, QStringLiteral("运单"));
    EXPECT_TRUE(Session->GetModified());
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("运单"))) << Form->windowTitle().toStdString();

    // Options: a grid step of 0 is refused and nothing changes.
    const bool grid = Session->Grid().ShowGrid;
    // The grid box is flipped along with the bad step, so a refusal that still applied part of the
    // input would show in ShowGrid afterwards. Cancel then closes the dialog, which the refused OK
    // left open.
    NewRepDlgWhenShown<TDQDesOptionsForm>([this](TDQDesOptionsForm *f) {
        f->chkShowGrid->setChecked(!f->chkShowGrid->isChecked());
        f->edtCM->setText(QStringLiteral("0"));
        f->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(Ui.BoxTexts.size(), 1);
        f->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    options->trigger();
    EXPECT_EQ(Session->Grid().ShowGrid, grid);
}
