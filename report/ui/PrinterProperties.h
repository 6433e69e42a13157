#pragma once
// The printer's own settings dialog, behind the print dialog's "属性"
// button: every setting the printer system describes for the queue (paper
// source, quality, duplex ...) as a choice list, starting at what the
// printer object's device mode carries, else the queue's default. OK writes
// the choices that differ from the queue's defaults into the device mode,
// which takes them to every job.
#include <QDialog>
#include <QList>
#include <functional>

#include "platform/print/PrintBackend.h"
#include "report/output/DQPrinter.h"

class QComboBox;
class QLabel;
struct TDQDevMode;

class TDQPrinterPropertiesForm : public QDialog
{
public:
    TDQPrinterPropertiesForm(const QString &Printer, const QList<PrinterOption> &Options, const TDQDevMode &DevMode,
                             QWidget *aParent = nullptr);

    // The choice list of a setting (by its keyword), null when not offered.
    QComboBox *Choice(const QString &Keyword) const;
    int ChoiceCount() const { return int(FBoxes.size()); }
    // Said instead of the lists when the printer describes no settings.
    QLabel *NoOptionsLabel() const { return FNone; }
    // The choices into the device mode: those other than the queue's
    // default, in the order shown.
    void Apply(TDQDevMode &DevMode) const;

    // Runs the dialog; true for OK. Tests answer here; the default shows
    // it modally.
    static std::function<bool(TDQPrinterPropertiesForm &)> OnRun;
    bool Run();

private:
    QList<PrinterOption> FOptions;
    QList<QComboBox *> FBoxes;
    QLabel *FNone = nullptr;
};

// The dialog as the printer objects' settings dialog, for the window host.
TDQPrinterPropertiesHook DQPrinterPropertiesDialog();
