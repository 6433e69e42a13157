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

    QLineEdit *TitleEdit() const { return FTitleEdit; }
    QLineEdit *AuthorEdit() const { return FAuthorEdit; }
    QLineEdit *CompanyEdit() const { return FCompanyEdit; }
    QLineEdit *CopyRightEdit() const { return FCopyRightEdit; }
    QPlainTextEdit *CommentEdit() const { return FCommentEdit; }

private:
    QLineEdit *FTitleEdit, *FAuthorEdit, *FCompanyEdit, *FCopyRightEdit;
    QPlainTextEdit *FCommentEdit;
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

    QListWidget *DataSetList() const { return FDataSetList; }
    QListWidget *FieldList() const { return FFieldList; }
    QCheckBox *UseTableNameCheck() const { return FUseTableNameCheck; }
    QPushButton *OkButton() const { return FOkButton; }

private:
    std::unique_ptr<TDQFieldChooserModel> FModel;
    QListWidget *FDataSetList, *FFieldList;
    QCheckBox *FUseTableNameCheck;
    QPushButton *FOkButton;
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

    QPlainTextEdit *DescriptionEdit() const { return FDescriptionEdit; }
    QLabel *PictureLabel() const { return FPictureLabel; }
    QPushButton *BrowseButton() const { return FBrowseButton; }

private:
    void ShowPicture();
    QImage FPicture;
    QPlainTextEdit *FDescriptionEdit;
    QLabel *FPictureLabel;
    QPushButton *FBrowseButton;
};

// The report library's about box: its name, the file version it writes and
// its credits, captioned from the string table; the designer's Help, About
// shows it when the designer component brings no handler of its own.
class TDQFormAbout : public TDQForm
{
public:
    explicit TDQFormAbout(QWidget *Parent = nullptr);
    QLabel *TitleLabel() const { return FTitleLabel; }
    QLabel *VersionLabel() const { return FVersionLabel; }
    QLabel *CreditsLabel() const { return FCreditsLabel; }
    QPushButton *OkButton() const { return FOkButton; }

private:
    QLabel *FTitleLabel, *FVersionLabel, *FCreditsLabel;
    QPushButton *FOkButton;
};

// Shows the about box modally; it is freed when closed.
void DQShowAboutBox(QWidget *Parent);
