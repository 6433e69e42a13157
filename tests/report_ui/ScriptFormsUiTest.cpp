// The scripts' window layer over the program's own windows: scripts show
// message boxes, file, colour, print, printer-setup, find and replace
// dialogs and print forms; the UI services' fakes, the engine's print
// dialog and the layer's dialog hook answer and record what was shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

#include "report/engine/EngineUi.h"
#include "report/ui/PageSetup.h"
#include "report/ui/PreviewSearch.h"
#include "report/ui/ScriptForms.h"
#include "tests/bindings/BindingsTestSupport.h"
#include "tests/report_ui/DialogFixture.h"

using namespace DQForms;

namespace {

// The program's print dialog as a person answers it: three copies,
// collated, pages "4,2-3"; or cancelled.
class TScriptPrintDialogUi : public IDQEngineUi
{
public:
    void MessageBox(const QString &, const QString &, TDQMessageIcon) override {}
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return nullptr; }
    bool PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool Show) override
    {
        Seen << QStringLiteral("print dialog on %1: %2 copies%3")
                    .arg(Printer ? Printer->PrinterName() : QStringLiteral("none"))
                    .arg(Options.Copies)
                    .arg(Options.CanPrintCurrentPage ? QStringLiteral(", current page offered") : QString());
        if (!Show || !Confirm)
            return false;
        Options.Copies = 3;
        Options.Collate = true;
        Options.PageChoice = TDQPrintDialogOptions::pcList;
        Options.PageText = QStringLiteral("4,2-3");
        return true;
    }
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override { return nullptr; }
    bool FilterDialog(const QList<TDQFilterField> &, QString &) override { return false; }

    bool Confirm = true;
    QStringList Seen;

private:
    TFakeWindowHost FHost{DQWindowHostWith([this](TDQWindowHost &H) { H.EngineUi = this; })};
};

class ScriptWindowLayer : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        EnsureBoundUnits();
        ChangeHost([this](TDQWindowHost &H) { H.FormsUi = &Layer; });
        // The page-setup and find windows as a person answers them.
        Layer.RunDialog = [this](TDQForm &form) {
            if (auto *find = dynamic_cast<TDQPreviewSearchForm *>(&form)) {
                auto *replace = find->findChild<QLineEdit *>(QStringLiteral("edtReplaceTxt"));
                Print.Seen << QStringLiteral("find '%1'%2 case %3%4 whole %5%6")
                                  .arg(find->edtSearchTxt->text(),
                                       replace ? QStringLiteral(" replace '%1'").arg(replace->text()) : QString())
                                  .arg(find->chkCaseSensitive->isChecked())
                                  .arg(find->chkCaseSensitive->isVisibleTo(find) ? "" : " hidden")
                                  .arg(find->chkWholewords->isChecked())
                                  .arg(find->chkWholewords->isVisibleTo(find) ? "" : " hidden");
                find->edtSearchTxt->setText(QStringLiteral("xyz"));
                find->chkCaseSensitive->setChecked(false);
                if (replace)
                    replace->setText(QStringLiteral("new"));
            } else if (auto *setup = dynamic_cast<TDQPageSetupForm *>(&form)) {
                Print.Seen << QStringLiteral("page setup on %1").arg(setup->cmbPrinterNames->currentText());
            }
            return Answer;
        };
        Ui.BoxAnswer = ::mrYesToAll;
        Ui.FileAnswer = true;
        Ui.FileName = QStringLiteral("/tmp/one.dqf");
        Ui.FileNames = {QStringLiteral("/tmp/a.dqf"), QStringLiteral("/tmp/b.dqf"), QStringLiteral("/tmp/c.dqf")};
        Ui.ColorAnswer = true;
        Ui.ColorChosen = TColor(0x00FF00);
        Ui.ColorCustomAnswer = {TColor(0x123456), TColor(0xABCDEF)};
    }
    void TearDown() override
    {
        TApplication::Instance()->SetTitle(QString());
        DialogTest::TearDown();
    }

    TDQScriptFormsUi Layer;
    TScriptPrintDialogUi Print;
    bool Answer = true;
};

QString ScriptProgram(const char *Body)
{
    return QStringLiteral("program W; var d: TObject; f: TForm; begin %1 end.").arg(QString::fromUtf8(Body));
}

} // namespace

TEST_F(ScriptWindowLayer, BoxesShowTheirButtonsCaptionsAndPlaces)
{
    const struct
    {
        const char *Body;
        const char *Echoed;
        const char *Box;   // caption|type|buttons
        const char *Place; // x,y or -
    } cases[] = {
        // Captioned by their kind; the application's title only for
        // mtCustom.
        {"Application.Title := 'T'; Echo(MessageDlg('m', mtWarning, [mbYes, mbYesToAll, mbNoToAll, mbHelp], 0));",
         "14", "警告|0|1793", "-"},
        {"Application.Title := 'T'; Echo(MessageDlgPos('m', mtError, [mbOK], 0, 30, 40));", "14", "错误|1|4", "30,40"},
        {"Echo(MessageDlg('m', mtInformation, [mbOK], 0));", "14", "信息|2|4", "-"},
        {"Echo(MessageDlgPosHelp('m', mtConfirmation, 3, 0, 1, 2, 'h.hlp'));", "14", "确认|3|3", "1,2"},
        {"Application.Title := 'T'; Echo(MessageDlg('m', mtCustom, [mbOK], 0));", "14", "T|4|4", "-"},
        {"Application.Title := 'T'; ShowMessagePos('p', 5, 6);", "", "T|4|4", "5,6"},
        {"Echo(Application.MessageBox('t', '标题', 36));", "14", "标题|3|3", "-"},
        // The form CreateMessageDialog makes: the caption of its kind until
        // the script gives its own; where the script put it, else centred.
        {"f := CreateMessageDialog('m', mtWarning, [mbOK, mbCancel]); Echo(f.Caption); f.Caption := 'Mine'; "
         "f.Left := 30; f.Top := 40; Echo(f.ShowModal); f.Free;",
         "警告|14", "Mine|0|12", "30,40"},
        {"Application.Title := 'T'; f := CreateMessageDialog('m', mtCustom, [mbYes]); Echo(f.Caption); "
         "f.Width := 300; Echo(f.ShowModal); f.Free;",
         "T|14", "T|4|1", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Body);
        Ui.BoxCalls.clear();
        Ui.BoxPlaces.clear();
        const TBoundRun r = RunBound(ScriptProgram(c.Body));
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|'), QString::fromUtf8(c.Echoed));
        EXPECT_EQ(Ui.BoxCalls, QStringList{QString::fromUtf8(c.Box)});
        EXPECT_EQ(Ui.BoxPlaces, QStringList{QLatin1String(c.Place)});
    }
}

TEST_F(ScriptWindowLayer, CommonDialogsRunOnTheProgramsWindows)
{
    const struct
    {
        const char *Body;
        const char *Echoed;
        const char *Seen; // what the print, page-setup and find windows saw
        bool Answer = true;
    } cases[] = {
        // Several files come back with multi-select; one without it.
        {"d := TOpenDialog.Create(nil); TOpenDialog(d).Options := [ofAllowMultiSelect]; TOpenDialog(d).FileName := "
         "'/tmp/x.dqf'; Echo(TOpenDialog(d).Execute); Echo(TOpenDialog(d).Files.Count); "
         "Echo(TOpenDialog(d).Files[2]); Echo(TOpenDialog(d).FileName); d.Free;",
         "True|3|/tmp/c.dqf|/tmp/a.dqf", ""},
        {"d := TOpenDialog.Create(nil); Echo(TOpenDialog(d).Execute); Echo(TOpenDialog(d).Files.Count); "
         "Echo(TOpenDialog(d).FileName); d.Free;",
         "True|1|/tmp/one.dqf", ""},
        // Custom colours go in and come back as the dialog leaves them.
        {"d := TColorDialog.Create(nil); TColorDialog(d).CustomColors.Add('ColorA=0000FF'); "
         "TColorDialog(d).CustomColors.Add('ColorB=junk'); TColorDialog(d).CustomColors.Add('ColorC=00FF00'); "
         "Echo(TColorDialog(d).Execute); Echo(TColorDialog(d).Color); Echo(TColorDialog(d).CustomColors.CommaText); "
         "d.Free;",
         "True|65280|ColorA=123456,ColorB=ABCDEF", ""},
        // The program's print dialog on the program's printer.
        {"d := TPrintDialog.Create(nil); TPrintDialog(d).Copies := 2; TPrintDialog(d).Options := [poSelection]; "
         "Echo(TPrintDialog(d).Execute); Echo(TPrintDialog(d).Copies); Echo(TPrintDialog(d).Collate); "
         "Echo(TPrintDialog(d).PrintRange = prPageNums); Echo(TPrintDialog(d).FromPage); "
         "Echo(TPrintDialog(d).ToPage); d.Free;",
         "True|3|True|True|2|4", "print dialog on 默认打印机: 2 copies, current page offered"},
        {"d := TPrintDialog.Create(nil); Echo(TPrintDialog(d).Execute); Echo(TPrintDialog(d).Copies); d.Free;",
         "False|0", "print dialog on 默认打印机: 1 copies", false},
        {"d := TPrinterSetupDialog.Create(nil); Echo(TPrinterSetupDialog(d).Execute); d.Free;", "True",
         "page setup on 默认打印机"},
        // Find and replace in the find window, its options both ways.
        {"d := TFindDialog.Create(nil); TFindDialog(d).FindText := 'abc'; "
         "TFindDialog(d).Options := [frMatchCase, frHideWholeWord]; Echo(TFindDialog(d).Execute); "
         "Echo(TFindDialog(d).FindText); Echo(TFindDialog(d).Options = [frHideWholeWord, frFindNext]); d.Free;",
         "True|xyz|True", "find 'abc' case 1 whole 0 hidden"},
        {"d := TReplaceDialog.Create(nil); TReplaceDialog(d).FindText := 'a'; TReplaceDialog(d).ReplaceText := 'b'; "
         "TReplaceDialog(d).Options := [frWholeWord]; Echo(TReplaceDialog(d).Execute); "
         "Echo(TReplaceDialog(d).ReplaceText); Echo(TReplaceDialog(d).Options = [frWholeWord, frReplace]); d.Free;",
         "True|new|True", "find 'a' replace 'b' case 0 whole 1"},
        {"d := TFindDialog.Create(nil); TFindDialog(d).FindText := 'abc'; Echo(TFindDialog(d).Execute); "
         "Echo(TFindDialog(d).FindText); d.Free;",
         "False|abc", "find 'abc' case 0 whole 0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Body);
        Print.Seen.clear();
        Print.Confirm = Answer = c.Answer;
        const TBoundRun r = RunBound(ScriptProgram(c.Body));
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|'), QLatin1String(c.Echoed));
        EXPECT_EQ(Print.Seen.join(u'|'), QString::fromUtf8(c.Seen));
    }
    EXPECT_EQ(Ui.FilesAsked, QStringList{QStringLiteral("/tmp/x.dqf")});
    EXPECT_EQ(Ui.ColorCustomGiven, (QList<TColor>{TColor(0x0000FF), TColor(0x00FF00)}));
}

// A form prints its picture after the print dialog, one page a copy; a
// cancelled dialog prints nothing.
TEST_F(ScriptWindowLayer, AFormPrintsThroughThePrintDialog)
{
    const TBoundRun r = RunBound(ScriptProgram("f := TForm.Create(nil); f.Caption := 'Form'; f.Width := 200; "
                                               "f.Height := 100; f.Print; f.Free;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    EXPECT_EQ(Backend->Jobs()[0]->Printer, QStringLiteral("Laser"));
    EXPECT_EQ(Backend->Jobs()[0]->Pages.size(), 3u);
    EXPECT_TRUE(Backend->Jobs()[0]->Finished);
    EXPECT_FALSE(Backend->Jobs()[0]->Pages[0].Picture.boundingRect().isEmpty());
    Print.Confirm = false;
    ASSERT_EQ(RunBound(ScriptProgram("f := TForm.Create(nil); f.Print; f.Free;")).Code, -100);
    EXPECT_EQ(Backend->Jobs().size(), 1u);
}

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "report/output/DQPrinter.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ReportUi.h"

// The script's print dialog is the program's own window: the range, the
// pages a list may name and print-to-file go in and come back. A list
// outside the allowed pages keeps the dialog open with a message; without
// a printer the output goes to the file the user chose, and the program's
// printer keeps printing where it did.
TEST_F(ScriptWindowLayer, ThePrintDialogCarriesTheScriptsPagesAndFile)
{
    TDQReportUi realUi;
    TFakeWindowHost real(DQWindowHostWith([&](TDQWindowHost &H) { H.EngineUi = &realUi; }));
    QStringList typed, seen;
    // The dialog as a person answers it: what it shows is kept, a page
    // list is typed when one is due, and OK is pressed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *form = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        seen << QStringLiteral("%1%2 '%3' file %4%5")
                    .arg(form->rbdPrintPapges->isChecked() ? "list" : form->rdbPrintAll->isChecked() ? "all" : "current")
                    .arg(form->edtPages->isEnabled() ? "" : " (no list)")
                    .arg(form->edtPages->text())
                    .arg(form->chkPrintToFile->isHidden() ? "hidden" : "shown")
                    .arg(form->chkPrintToFile->isChecked() ? " checked" : "");
        if (!typed.isEmpty())
            form->edtPages->setText(typed.takeFirst());
        form->btnOK->click();
    });
    answer.start(5);
    const QString make = QStringLiteral("d := TPrintDialog.Create(nil); ");
    const QString echo = QStringLiteral("Echo(TPrintDialog(d).Execute); Echo(TPrintDialog(d).PrintRange); "
                                        "Echo(TPrintDialog(d).FromPage); Echo(TPrintDialog(d).ToPage); "
                                        "Echo(TPrintDialog(d).MinPage); Echo(TPrintDialog(d).MaxPage); "
                                        "Echo(TPrintDialog(d).PrintToFile); d.Free;");
    const struct
    {
        const char *Set;
        QStringList Typed;
        const char *Seen;
        const char *Echoed; // Execute, range, from, to, min, max, to file
        bool Printers = true;
    } cases[] = {
        {"TPrintDialog(d).Options := [poPageNums]; TPrintDialog(d).PrintRange := prPageNums; "
         "TPrintDialog(d).FromPage := 2; TPrintDialog(d).ToPage := 4; TPrintDialog(d).MinPage := 1; "
         "TPrintDialog(d).MaxPage := 9;",
         {QStringLiteral("3-5")}, "list '2-4' file hidden", "True|2|3|5|1|9|False"},
        // Page 6 is past the last allowed: the dialog stays until 3 is typed.
        {"TPrintDialog(d).Options := [poPageNums]; TPrintDialog(d).PrintRange := prPageNums; "
         "TPrintDialog(d).FromPage := 2; TPrintDialog(d).MaxPage := 4;",
         {QStringLiteral("3-6"), QStringLiteral("3")}, "list '2' file hidden|list '3-6' file hidden",
         "True|2|3|3|0|4|False"},
        // Without poPageNums no list can be chosen.
        {"TPrintDialog(d).PrintRange := prPageNums; TPrintDialog(d).FromPage := 2; TPrintDialog(d).MaxPage := 4;", {},
         "all (no list) '' file hidden", "True|0|2|0|0|4|False"},
        {"TPrintDialog(d).Options := [poSelection]; TPrintDialog(d).PrintRange := prSelection;", {},
         "current (no list) '' file hidden", "True|1|0|0|0|0|False"},
        // Offered with printers, and chosen by the script.
        {"TPrintDialog(d).Options := [poPrintToFile]; TPrintDialog(d).PrintToFile := True;", {},
         "all (no list) '' file shown checked", "True|0|0|0|0|0|True"},
        // The pages are checked before the file is asked for: one file
        // question, once the list is right.
        {"TPrintDialog(d).Options := [poPageNums, poPrintToFile]; TPrintDialog(d).PrintToFile := True; "
         "TPrintDialog(d).PrintRange := prPageNums; TPrintDialog(d).FromPage := 2; TPrintDialog(d).MaxPage := 4;",
         {QStringLiteral("3-6"), QStringLiteral("3")}, "list '2' file shown checked|list '3-6' file shown checked",
         "True|2|3|3|0|4|True"},
        // No printer: only a file can take the output.
        {"", {}, "all (no list) '' file shown checked", "True|0|0|0|0|0|True", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Set);
        if (!c.Printers)
            Install(std::make_shared<FakePrintBackend>());
        typed = c.Typed;
        seen.clear();
        Ui.BoxTexts.clear();
        Ui.FileName = QStringLiteral("/tmp/dq-script-print");
        Ui.SaveFilters.clear();
        const TBoundRun r = RunBound(ScriptProgram((make + QLatin1String(c.Set) + echo).toUtf8().constData()));
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|').toStdString(), c.Echoed);
        EXPECT_EQ(seen.join(u'|').toStdString(), c.Seen);
        EXPECT_EQ(Ui.BoxTexts, c.Typed.size() > 1 ? QStringList{QStringLiteral("页码应在 1 到 4 之间。")} : QStringList());
        EXPECT_EQ(Ui.SaveFilters.size(), QString::fromLatin1(c.Echoed).endsWith(u"True") ? 1 : 0);
        EXPECT_EQ(DQPrinter()->FileName(), QString());
    }
    answer.stop();
}

// The native side of the same dialog keeps the file chosen without a
// printer.
TEST_F(ScriptWindowLayer, WithoutAPrinterTheChosenFileComesBack)
{
    TDQReportUi realUi;
    TFakeWindowHost real(DQWindowHostWith([&](TDQWindowHost &H) { H.EngineUi = &realUi; }));
    Install(std::make_shared<FakePrintBackend>());
    Ui.FileAnswer = true;
    Ui.FileName = QStringLiteral("/tmp/dq-chosen.any");
    QTimer::singleShot(0, [] {
        if (auto *form = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget()))
            form->btnOK->click();
    });
    TPrintDialog dialog;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.PrintToFile);
    EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/dq-chosen.pdf"));
    EXPECT_EQ(DQPrinter()->FileName(), QString());
}

// The find dialog searches down when frDown is set and up otherwise, hides
// its direction with frHideUpDown, and gives back the direction chosen.
TEST_F(ScriptWindowLayer, TheFindDialogGoesTheWayTheOptionsSay)
{
    const struct
    {
        const char *Options;
        const char *Seen; // direction shown, and which is checked
        bool ChooseUp;
        const char *After; // the options after Execute
    } cases[] = {
        {"[frDown]", "shown down", false, "[frDown, frFindNext]"},
        {"[]", "shown up", false, "[frFindNext]"},
        {"[frDown]", "shown down", true, "[frFindNext]"},
        {"[frDown, frHideUpDown]", "hidden down", false, "[frDown, frHideUpDown, frFindNext]"},
        {"[frDisableUpDown]", "disabled up", false, "[frDisableUpDown, frFindNext]"},
    };
    QString seen;
    bool chooseUp = false;
    Layer.RunDialog = [&seen, &chooseUp](TDQForm &form) {
        auto *direction = form.findChild<QGroupBox *>(QStringLiteral("grbDirection"));
        auto *up = form.findChild<QRadioButton *>(QStringLiteral("rdbUp"));
        auto *down = form.findChild<QRadioButton *>(QStringLiteral("rdbDown"));
        if (!direction || !up || !down)
            return false;
        seen = QStringLiteral("%1 %2")
                   .arg(!direction->isVisibleTo(&form) ? "hidden" : direction->isEnabled() ? "shown" : "disabled")
                   .arg(down->isChecked() ? "down" : up->isChecked() ? "up" : "none");
        if (chooseUp)
            up->setChecked(true);
        return true;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Options);
        seen.clear();
        chooseUp = c.ChooseUp;
        const QString body = QStringLiteral("d := TFindDialog.Create(nil); TFindDialog(d).Options := %1; "
                                            "Echo(TFindDialog(d).Execute); Echo(TFindDialog(d).Options = %2); "
                                            "d.Free;")
                                 .arg(QLatin1String(c.Options), QLatin1String(c.After));
        const TBoundRun r = RunBound(ScriptProgram(body.toUtf8().constData()));
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|').toStdString(), "True|True");
        EXPECT_EQ(seen.toStdString(), c.Seen);
    }
}

// A form placed or sized beyond any screen, even at the largest numbers a
// script may give, opens within the screen's free area; one on the screen
// stays where the script put it.
TEST_F(ScriptWindowLayer, FormsOpenOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        int Left, Top, Width, Height;
    } cases[] = {
        {area.left() + 10, area.top() + 20, 200, 100},
        {2000000000, 2000000000, 300, 2000000000},
        {-2000000000, -2000000000, 2000000000, 150},
        {area.right() + 5000, area.bottom() - 10, 200, 100},
    };
    for (const auto &c : cases) {
        const QString body = QStringLiteral("f := TForm.Create(nil); f.Left := %1; f.Top := %2; f.Width := %3; "
                                            "f.Height := %4; f.Show; Echo(f.Left); Echo(f.Top); Echo(f.Width); "
                                            "Echo(f.Height); f.Free;")
                                 .arg(c.Left)
                                 .arg(c.Top)
                                 .arg(c.Width)
                                 .arg(c.Height);
        SCOPED_TRACE(body.toStdString());
        const TBoundRun r = RunBound(ScriptProgram(body.toUtf8().constData()));
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        const QStringList echoed = BoundEchoLines();
        ASSERT_EQ(echoed.size(), 4);
        const QRect shown(echoed[0].toInt(), echoed[1].toInt(), echoed[2].toInt(), echoed[3].toInt());
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                          << shown.height();
        if (&c == &cases[0]) {
            EXPECT_EQ(shown, QRect(c.Left, c.Top, c.Width, c.Height));
        }
    }
}
