#pragma once
// The new-report dialog "新建报表" (a blank report, a template of the
// template folder with its description and picture, or a registered
// wizard), the designer options dialog "选项", and the installation of
// these and the report dialogs of report/objeditui into a design session.
#include <QList>

#include "platform/widgets/DQForm.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/DesignerSettings.h"
#include "report/designer/NewReportList.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDQDesignSession;

class TDQTemplForm : public TDQForm
{
public:
    explicit TDQTemplForm(QWidget *Parent = nullptr);
    // File mask of the template files.
    QString FFileExt = QStringLiteral("*.dqt");
    // The folder the templates are read from (see DQNewReportTemplateFolder).
    QString TemplateDir = DQTemplateDir;
    // Fills both lists and shows the dialog; true after OK.
    bool Execute();
    void FillTemplates();
    void FillWizards();
    void ClickTemplate(int Row);
    void ClickWizard(int Row);

    // Results after OK: 1 a blank report or template, 2 a wizard.
    int atype = 0;
    QString TemplName, DefaultPageClassName, WizardClass;

    QTabWidget *pgcSources;
    QListWidget *lsvTempl, *lsvWizard;
    // The chosen template's description and picture.
    QPlainTextEdit *Description() const { return memDescription; }
    QLabel *Picture() const { return imgPreview; }
    QPushButton *btnOK;
    QList<TDQNewReportEntry> Entries;

private:
    void ClearPreview();

    QPlainTextEdit *memDescription;
    QLabel *imgPreview;
};

class TDQDesOptionsForm : public TDQForm
{
public:
    explicit TDQDesOptionsForm(QWidget *Parent = nullptr);
    void SetOptions(const TDQDesignerOptionsForm &Options);
    TDQDesignerOptionsForm Options() const;
    // OK closes only when every grid size is valid; otherwise the reason
    // is shown and the dialog stays. True after OK with Options read back.
    bool Execute(TDQDesignerOptionsForm &Options);
    // The OK button's check; false (and the message shown) when a size is
    // refused.
    bool Confirm();
    // The colour buttons: the colour dialog from the current colour.
    void ChooseColour(bool WorkSpace);

    QCheckBox *chkShowGrid, *chkAlignToGrid, *chkBandTitles, *chkLocalizedNames, *chkShowDropDownField, *chkAutoOpenLastFile, *chkAutoChangeBandPos;
    QCheckBox *chkAllowExternals;
    QRadioButton *chkPT, *chkCM, *chkIN;
    QLineEdit *edtCM, *edtIN, *edtPT, *edtDialogForm;
    QFrame *pnbWorkSpace, *pnbInsp;
    TColor WorkSpaceColor = TColor(0xFFFFFF), InspColor = TColor(0xFFFFFF);

private:
    void PaintBoxes();
};

// Fills the session's dialog slots NewReport, DesignerOptions, ReportInfo,
// FieldChooser and SaveTemplate with these dialogs, parented to Window.
void DQInstallReportDialogs(TDQDesignSession *Session, QWidget *Window);
