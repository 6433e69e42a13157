/*
 * Shows the options a printer offers, one combo box each, and writes the choices that differ from
 * the printer's defaults into a TDQDevMode. The hook at the end ties this together: it builds the
 * form from the backend's options and the current mode, runs it, and calls Apply only after a
 * confirmed run. FOptions and FBoxes run in step, box i belonging to option i, and Apply relies on
 * that.
 */
#include "report/ui/PrinterProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "report/output/DQPrinter.h"

// When set, this answers in place of exec; being static, it holds for every form.
std::function<bool(TDQPrinterPropertiesForm &)> TDQPrinterPropertiesForm::OnRun;

TDQPrinterPropertiesForm::TDQPrinterPropertiesForm(const QString &Printer, const QList<PrinterOption> &Options,
                                                   const TDQDevMode &DevMode, QWidget *aParent)
    : QDialog(aParent), FOptions(Options)
{
    setObjectName(QStringLiteral("TDQPrinterPropertiesForm"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(Printer, DQLoadStr(45042)));
    setFont(QFont(DQLoadStr(47444), DQLoadStr(47445).toInt()));
    auto *column = new QVBoxLayout(this);

    // The settings under their groups, in the order the printer lists them.
    auto *content = new QWidget;
    auto *groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    QGroupBox *box = nullptr;
    QFormLayout *form = nullptr;
    QString group;
    for (const PrinterOption &o : FOptions) {
        // A box starts whenever the group differs from the option before, so groups A, A, B, A
        // give three boxes. Testing form lets the first option open one even if its group is
        // empty.
        if (!form || o.Group != group) {
            group = o.Group;
            box = new QGroupBox(group.isEmpty() ? DQLoadStr(45042) : group, content);
            form = new QFormLayout(box);
            groups->addWidget(box);
        }
        auto *combo = new QComboBox(box);
        combo->setObjectName(o.Keyword);
        // A choice stored in the mode replaces the default. If the printer does not list it, no
        // item matches and the combo stays on its first.
        QString current = o.Default;
        for (const auto &[keyword, choice] : DevMode.dmDriverOptions)
            if (keyword == o.Keyword)
                current = choice;
        for (const PrinterOptionChoice &c : o.Choices) {
            combo->addItem(c.Text, c.Key);
            if (c.Key == current)
                combo->setCurrentIndex(combo->count() - 1);
        }
        form->addRow(o.Text + QLatin1Char(':'), combo);
        FBoxes.append(combo);
    }
    groups->addStretch(1);
    if (FOptions.isEmpty()) {
        FNone = new QLabel(QStringLiteral("打印机“%1”没有可以在这里设置的选项。").arg(Printer), this);
        FNone->setWordWrap(true);
        column->addWidget(FNone);
        // Only the scroll area would have taken ownership of content, so it is deleted here.
        delete content;
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(DQLoadStr(47000));
    buttons->button(QDialogButtonBox::Cancel)->setText(DQLoadStr(47001));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Each option adds 34 to the height: 5 options give 290, and 13 or more stop at 560.
    resize(420, FOptions.isEmpty() ? 140 : std::min(560, 120 + 34 * int(FOptions.size())));
}

QComboBox *TDQPrinterPropertiesForm::Choice(const QString &Keyword) const
{
    for (QComboBox *c : FBoxes)
        if (c->objectName() == Keyword)
            return c;
    return nullptr;
}

void TDQPrinterPropertiesForm::Apply(TDQDevMode &DevMode) const
{
    // Settings the dialog does not show (the printer no longer offers
    // them) are dropped with the rest: the list is the dialog's.
    DevMode.dmDriverOptions.clear();
    for (int i = 0; i < FOptions.size(); ++i) {
        // A combo without choices has no current data; the empty text is then not stored.
        const QString chosen = FBoxes[i]->currentData().toString();
        if (!chosen.isEmpty() && chosen != FOptions[i].Default)
            DevMode.dmDriverOptions.append({FOptions[i].Keyword, chosen});
    }
}

bool TDQPrinterPropertiesForm::Run()
{
    return OnRun ? OnRun(*this) : exec() == QDialog::Accepted;
}

TDQPrinterPropertiesHook DQPrinterPropertiesDialog()
{
    return [](const QString &Printer, const PrinterCapabilities &, TDQDevMode &DevMode) {
        TDQPrinterPropertiesForm form(Printer, DQPrintBackend().Options(Printer), DevMode,
                                      QApplication::activeWindow());
        // Cancel leaves DevMode as it was, since only Apply writes to it.
        if (!form.Run())
            return false;
        form.Apply(DevMode);
        return true;
    };
}
