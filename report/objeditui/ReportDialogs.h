#pragma once
// Small modal dialogs of the designer about the report as a whole: its
// information ("报表属性"), the field chooser ("插入数据字段"), the
// description and picture of a report saved as a template ("新建报表模板"),
// and the report library's about box.
#include <QImage>
#include <QStringList>
#include <memory>

#include "platform/widgets/DQForm.h"
#include "report/engine/DQReport.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDQFieldChooserModel;
class TDQDictionary;

class TDQReportProperty : public TDQForm
{
public:
    explicit TDQReportProperty(QWidget *Parent = nullptr);
    // The edits take Info; after OK it holds what they say. True after OK.
    bool Execute(TDQReportInfo &Info);
    void SetReportInfo(const TDQReportInfo &Info);
    TDQReportInfo ReportInfo() const;

    QLineEdit *edtTitle, *edtAuthor, *edtCompany, *edtCopyRight;
    QPlainTextEdit *memComment;
};

class TDQFieldsForm : public TDQForm
{
public:
    // The lists of Dictionary (null: the system variables only); the entry
    // LastDataSet names is chosen first.
    TDQFieldsForm(TDQDictionary *Dictionary, const QString &LastDataSet, QWidget *Parent = nullptr);
    ~TDQFieldsForm() override;
    // True after OK with both lists chosen: SelectedField and FDBFieldOnly
    // hold the answer, LastDataSet the data set when a field was chosen.
    bool Execute();
    // What the current choice gives (empty when either list has none).
    QString CurrentField(bool &FieldOnly) const;
    void ChooseLeft(int Row);

    QString SelectedField;
    bool FDBFieldOnly = false;
    QString LastDataSet;
    QListWidget *lstDatasets, *lstFields;
    QCheckBox *chkUseTableName;
    QPushButton *btnOK;

private:
    std::unique_ptr<TDQFieldChooserModel> FModel;
};

class TDQTemplNewForm : public TDQForm
{
public:
    explicit TDQTemplNewForm(QWidget *Parent = nullptr);
    // Starts empty; true after OK with Description and Picture.
    bool Execute(QStringList &Description, QImage &Picture);
    // The browse button: a bitmap file through the file dialog.
    void BrowsePicture();
    // Loads a picture file; false (the picture kept) when it cannot be read.
    bool LoadPicture(const QString &FileName);
    QStringList Description() const;
    QImage Picture() const { return FPicture; }

    QPlainTextEdit *Memo1;
    QLabel *Image1;
    QPushButton *btnOpenBMPFile;

private:
    void ShowPicture();
    QImage FPicture;
};

// The report library's about box: its name, the file version it writes and
// its credits, captioned from the string table; the designer's Help, About
// shows it when the designer component brings no handler of its own.
class TDQFormAbout : public TDQForm
{
public:
    explicit TDQFormAbout(QWidget *Parent = nullptr);
    QLabel *lblTitle, *lblVersion, *lblCredits;
    QPushButton *btnOK;
};

// Shows the about box modally; it is freed when closed.
void DQShowAboutBox(QWidget *Parent);
