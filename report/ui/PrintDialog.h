#pragma once
// The print dialog: printer, pages, copies and collation, scaling, print
// offsets, odd or even pages, background and colour. It prints nothing:
// the caller hands it the printer object and the report's settings, shows
// it and reads the choices back. Changing the printer selects it on the
// printer object at once; Cancel puts the old selection back.
#include "platform/widgets/DQForm.h"
#include "report/engine/EngineUi.h"
#include "report/output/DQPrinter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDQSpinEdit;

class TDQPrintDialogForm : public TDQForm
{
public:
    explicit TDQPrintDialogForm(QWidget *parent = nullptr);

    // Set by the caller before showing.
    TDQPrinter *CurrentPrinter = nullptr;
    bool NeedRebuild = false;

    // Fills the printer and paper lists for CurrentPrinter; the caller runs
    // it before showing (or instead, when the dialog is not shown).
    void FormShow();
    // The OK check; false keeps the dialog open.
    bool FormCloseQuery();
    // The page list as typed: false, with a message, when it cannot print.
    bool CheckPageText();

    // Printer combo item for a printer-list index and back: the virtual
    // printer (entry 1) is not offered.
    static int ComboIndexOf(int PrinterIndex);
    static int PrinterIndexOf(int ComboIndex);

    void cmbPrintersChange();
    // The printer list read again as the dialog opens; the chosen printer
    // stays chosen by its name, and without a default printer the first
    // real printer is chosen. Answers the list index Cancel goes back to:
    // the printer as it was chosen before, found by its name.
    int ReadPrintersAgain();
    void btnPrinterPropClick();
    void UpdatePrinterSettings();
    void UpdateCollationSettings();
    void ChangeVirtualPrinter() { UpdatePrinterSettings(); }

    int ScaleFactor() const;
    // With a paper chosen to scale to: its code and portrait size; apgSize
    // -1 and the sizes untouched otherwise.
    void GetPageInfo(int &aPaperWidth, int &aPaperHeight, int &apgSize) const;
    int32_t PrintOffsetTop() const { return FPrintOffsetTop; }
    void SetPrintOffsetTop(int32_t Value) { FPrintOffsetTop = Value; }
    int32_t PrintOffsetLeft() const { return FPrintOffsetLeft; }
    void SetPrintOffsetLeft(int32_t Value) { FPrintOffsetLeft = Value; }
    int GetCopies() const;
    void SetCopies(int Value);
    TDQDuplex Duplex() const { return FDuplex; }
    void SetDuplex(TDQDuplex Value) { FDuplex = Value; }
    int OldIndex() const { return FOldIndex; }

    // Options in and out for the engine.
    void SetOptions(const TDQPrintDialogOptions &Options);
    void GetOptions(TDQPrintDialogOptions &Options) const;

    QComboBox *cmbPrinters;
    QPushButton *btnPrinterProp;
    QLabel *lblStatus, *lblType, *lblPosition, *lblCommon;
    QCheckBox *chkTaoda, *chkColorPrint, *chkPrintToFile, *chkCollate;
    QRadioButton *rdbPrintAll, *rbdPrintCurPage, *rbdPrintPapges;
    QLineEdit *edtPages;
    QLabel *imgCollate;
    QComboBox *cmbScalePapers, *cmbPrintAll, *cmbDuplex;
    QPushButton *btnOK, *btnCancel;
    TDQSpinEdit *FScale, *FSpinOffsetTop, *FSpinOffsetLeft, *FSpinCopies;

public:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillScalePapers();
    void SpinOffsetTopChangeEvent(TDQSpinEdit *Sender);

    int FOldIndex = 0;
    int32_t FPrintOffsetTop = 0;
    int32_t FPrintOffsetLeft = 0;
    TDQDuplex FDuplex = dqdpDefault;
    bool FFilling = false;
    int FMinPage = 0;
    int FMaxPage = 0;
    int FPageCount = 0;
    bool FOfferPrintToFile = false;
    bool FDisablePrintToFile = false;
};

// The status line of a printer as the dialog shows it.
QString DQPrinterStatusText(const PrinterStatus &Status);
