// The printer's own settings dialog behind the print dialog's "属性"
// button: the queue's settings as the printer system describes them,
// starting at the device mode's choices or the queue's defaults; OK keeps
// the choices that differ from the defaults in the device mode, and every
// job of the printer carries them; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "report/ui/PrintDialog.h"
#include "report/ui/PrinterProperties.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"

namespace {

PrinterOption QueueOption(const char *Keyword, const char *Text, const char *Default,
                     std::initializer_list<std::pair<const char *, const char *>> Choices)
{
    PrinterOption o;
    o.Keyword = QString::fromUtf8(Keyword);
    o.Text = QString::fromUtf8(Text);
    o.Default = QString::fromUtf8(Default);
    for (const auto &[key, text] : Choices)
        o.Choices.append({QString::fromUtf8(key), QString::fromUtf8(text)});
    return o;
}

class PrinterProperties : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        Backend->SetOptions(QStringLiteral("Laser"),
                            {QueueOption("InputSlot", "纸张来源", "Auto", {{"Auto", "自动"}, {"Tray2", "纸盒 2"}, {"Manual", "手动"}}),
                             QueueOption("Duplex", "双面", "None", {{"None", "关"}, {"DuplexNoTumble", "长边"}})});
        Printer = std::make_unique<TDQPrinter>();
    }
    void TearDown() override
    {
        TDQPrinterPropertiesForm::OnRun = nullptr;
        Form.reset();
        Printer.reset();
        DialogTest::TearDown();
    }
    // The print dialog on printer Index; its "属性" button clicked, the
    // settings dialog answered by Answer.
    bool ClickProperties(int Index, const std::function<bool(TDQPrinterPropertiesForm &)> &Answer)
    {
        Form = std::make_unique<TDQPrintDialogForm>();
        if (Printer->PrinterIndex() != Index)
            Printer->SetPrinterIndex(Index);
        Form->CurrentPrinter = Printer.get();
        Form->FormShow();
        int shown = 0;
        TDQPrinterPropertiesForm::OnRun = [&](TDQPrinterPropertiesForm &f) {
            ++shown;
            return Answer(f);
        };
        Form->btnPrinterProp->click();
        return shown == 1;
    }
    QList<QPair<QString, QString>> DriverOptions() { return Printer->GetDevMode()->dmDriverOptions; }
    // One page printed: what the job asked of the printer.
    QList<QPair<QString, QString>> JobOptions()
    {
        Printer->BeginDoc();
        Printer->NewPage();
        Printer->EndDoc();
        return Backend->Jobs().back()->Settings.DriverOptions;
    }
    static QString Shown(TDQPrinterPropertiesForm &f, const char *Keyword)
    {
        QComboBox *c = f.Choice(QString::fromLatin1(Keyword));
        return c ? c->currentText() : QStringLiteral("(none)");
    }

    std::unique_ptr<TDQPrinter> Printer;
    std::unique_ptr<TDQPrintDialogForm> Form;
};

} // namespace

TEST_F(PrinterProperties, ChosenSettingsGoIntoTheDeviceModeAndEveryJob)
{
    using Options = QList<QPair<QString, QString>>;
    EXPECT_TRUE(JobOptions().isEmpty());

    // The queue's settings at their defaults; a paper source chosen.
    ASSERT_TRUE(ClickProperties(LaserIndex, [](TDQPrinterPropertiesForm &f) {
        EXPECT_EQ(f.ChoiceCount(), 2);
        EXPECT_EQ(Shown(f, "InputSlot"), QStringLiteral("自动"));
        EXPECT_EQ(Shown(f, "Duplex"), QStringLiteral("关"));
        EXPECT_EQ(f.Choice(QStringLiteral("InputSlot"))->count(), 3);
        f.Choice(QStringLiteral("InputSlot"))->setCurrentIndex(1);
        return true;
    }));
    EXPECT_TRUE(Form->NeedRebuild);
    EXPECT_EQ(DriverOptions(), (Options{{"InputSlot", "Tray2"}}));
    EXPECT_EQ(JobOptions(), (Options{{"InputSlot", "Tray2"}}));

    // Opened again it starts at the choice kept; Cancel keeps it.
    ASSERT_TRUE(ClickProperties(LaserIndex, [](TDQPrinterPropertiesForm &f) {
        EXPECT_EQ(Shown(f, "InputSlot"), QStringLiteral("纸盒 2"));
        f.Choice(QStringLiteral("InputSlot"))->setCurrentIndex(2);
        f.Choice(QStringLiteral("Duplex"))->setCurrentIndex(1);
        return false;
    }));
    EXPECT_FALSE(Form->NeedRebuild);
    EXPECT_EQ(DriverOptions(), (Options{{"InputSlot", "Tray2"}}));

    // Back to the default source, long-edge duplex: only what differs.
    ASSERT_TRUE(ClickProperties(LaserIndex, [](TDQPrinterPropertiesForm &f) {
        f.Choice(QStringLiteral("InputSlot"))->setCurrentIndex(0);
        f.Choice(QStringLiteral("Duplex"))->setCurrentIndex(1);
        return true;
    }));
    EXPECT_EQ(JobOptions(), (Options{{"Duplex", "DuplexNoTumble"}}));

    // Another printer has settings of its own: the choices stay behind.
    Printer->SetPrinterIndex(LabelsIndex);
    EXPECT_TRUE(DriverOptions().isEmpty());
}

TEST_F(PrinterProperties, APrinterWithoutSettingsSaysSo)
{
    QString said;
    ASSERT_TRUE(ClickProperties(LabelsIndex, [&](TDQPrinterPropertiesForm &f) {
        EXPECT_EQ(f.ChoiceCount(), 0);
        if (f.NoOptionsLabel())
            said = f.NoOptionsLabel()->text();
        return true;
    }));
    EXPECT_TRUE(said.contains(QStringLiteral("Labels"))) << said.toStdString();
    EXPECT_TRUE(DriverOptions().isEmpty());
}
