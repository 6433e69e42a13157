#pragma once
// The page-setup dialog: printer, paper (listed or user-defined), bin,
// orientation, margins, columns, duplex and the report options that travel
// with the page. It edits its own TDQPageSetting; on OK it applies the
// paper to the printer object it was given (the report's own printer,
// never the process-wide one) and offers to move margins that lie in the
// printer's unprintable border.
#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/widgets/DQForm.h"
#include "report/output/DQPrinter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDQSpinEdit;
class TDQPageSetupForm;
class TDQCustomReport;

// Page and printable area drawn to scale inside the control.
class TDQPageImage : public QWidget
{
public:
    explicit TDQPageImage(TDQPageSetupForm *Form, QWidget *parent = nullptr);

    void SetLayout(int aColumns, float aRowSpacing);
    int Columns() const { return FColumns; }
    void DrawPage();
    const QImage &PageImage() const { return FPageImage; }
    // Where the page went by the last DrawPage, its shadow included.
    QRect PageRect() const { return FPageRect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDQPageSetupForm *FForm;
    int FColumns = 0;
    QImage FPageImage;
    QRect FPageRect;
};

class TDQPageSetupForm : public TDQForm
{
public:
    explicit TDQPageSetupForm(QWidget *parent = nullptr);
    ~TDQPageSetupForm() override;

    TDQPageSetting *PageSetting() const { return FPageSetting.get(); }
    TDQPrinter *FCurPrinter = nullptr;
    TDQCustomReport *CurReport() const { return FCurReport; }
    void SetCurReport(TDQCustomReport *Value) { FCurReport = Value; }
    // Whether the report may be built again (decides the "其它" tab in the
    // preview's page setup).
    bool CanRebuild = true;

    bool Execute();
    bool PreviewPageSetup();

    // Fills the controls from the setting; FormShow then fills the lists.
    void Init();
    void FormShow();
    // Switches the preview's variant on: no column settings, the height
    // box becomes "apply to all pages" (the setting's ApplyToAllPages
    // instead of its UnlimitedHeight).
    void PrepareForPreview();

    void PrinterChange();
    void PaperChange();
    void cmbPaperNamesChange();
    void rdbPortraitClick();
    void OnPagerWidthExitEvent();
    void OnMarginExitEvent();
    void edtTitleExit();
    void lstBinNamesClick();
    // Check boxes and spin edits into the setting.
    void btnOKClick();
    // Applies the paper to the printer and offers to fix the margins;
    // false keeps the dialog open (an unknown printer name only).
    bool FormCloseQuery();

    // What tests, tools and callers reach: the tabs, the printer choice
    // (its index decides a printer change), the paper, orientation and bin
    // controls, the height box (unlimited height, or in the preview's
    // variant "apply to all pages"), the page-per-page box, the sizes.
    QTabWidget *pgcSetup;
    // The tab "其它" (report options), hidden in the preview's variant when
    // the report cannot be built again.
    QWidget *OptionsTab() const { return FOptionsTab; }
    QComboBox *cmbPrinterNames, *cmbPaperNames;
    QLabel *lblPaperWidth, *imgPortrait, *imgLandScape;
    QRadioButton *rdbPortrait, *rdbLandscape;
    QCheckBox *chkUnlimitedHeight, *chkPageMode;
    QListWidget *lstBinNames;
    TDQSpinEdit *FSpinPaperWidth, *FSpinPaperHeight, *FSpinMarginTop, *FSpinMarginBottom, *FSpinMarginLeft,
        *FSpinMarginRight, *FSpinColCount, *FSpinColGap;
    TDQPageImage *FPreviewPage;

    void accept() override;

private:
    bool CancelActive() const;

    QWidget *FOptionsTab;
    QComboBox *cmbDuplex;
    QLabel *lblPaperHeight;
    QCheckBox *chkPrintToPrevPage, *chkDoublePass, *chkTaoda, *chkColorPrint, *chkNewPage, *chkConvertNulls;
    QLineEdit *edtTitle;
    QPushButton *btnOK, *btnCancel;

    std::unique_ptr<TDQPageSetting> FPageSetting;
    TDQCustomReport *FCurReport = nullptr;
    TDQPrinterInfo *FPrinterInfo = nullptr;
    bool FUpdating = false;
    // PrepareForPreview ran: the height box means "apply to all pages".
    bool FPreviewVariant = false;
};
