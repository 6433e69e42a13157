/*
 * Builds and runs the designer's modal dialogs for report information, field choice, a template's
 * description and the about box. The first three share one pattern: Execute shows the form, and
 * the caller's variables or the form's public results are written only after OK. The field dialog
 * takes its entries from a TDQFieldChooserModel and addresses them by row number, so the list rows
 * and the model's indexes have to stay in step. Texts with several lines are converted on the way
 * in and out, since the memo separates lines with a bare line feed.
 */
#include "report/objeditui/ReportDialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/FieldChooser.h"
#include "report/objeditui/EditorCommon.h"

namespace {

// The memo's text with the report's line breaks (CR LF) and back.
QString MemoText(const QPlainTextEdit *Memo) { return Memo->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }
// CR LF pairs are replaced before lone CRs; the other order would turn each pair into two line
// breaks. "a\r\nb\rc" thus becomes "a\nb\nc", and MemoText later gives it back as "a\r\nb\r\nc",
// with one kind of line break throughout.
void SetMemoText(QPlainTextEdit *Memo, QString Text)
{
    Memo->setPlainText(Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
}

} // namespace

// ---------------------------------------------------------------------------
// Report information

TDQReportProperty::TDQReportProperty(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQReportProperty"));
    setWindowTitle(DQLoadStr(45820));
    // A label before each edit; the comment takes the room a larger
    // window gives.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(2);
    fields->setVerticalSpacing(7);
    fields->setColumnMinimumWidth(0, 60);
    fields->setColumnStretch(1, 1);
    // Five labels for four line edits: the last one belongs to the comment memo, which is made
    // after the loop and placed beside it in grid row 4.
    const int ids[5] = {45372, 45816, 45817, 45818, 45819};
    // Pointers to the member pointers let the loop create each edit and store it in its own field.
    // The order has to match ids and names, since one index serves all three arrays.
    QLineEdit **edits[4] = {&FTitleEdit, &FAuthorEdit, &FCompanyEdit, &FCopyRightEdit};
    const char *names[4] = {"TitleEdit", "AuthorEdit", "CompanyEdit", "CopyRightEdit"};
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(DQLoadStr(ids[i]), this);
        if (i < 4) {
            *edits[i] = new QLineEdit(this);
            (*edits[i])->setObjectName(QString::fromLatin1(names[i]));
            label->setBuddy(*edits[i]);
            fields->addWidget(label, i, 0);
            fields->addWidget(*edits[i], i, 1);
        } else {
            // Row 4 is the one that stretches, so its label is held at the top; centred, it would
            // drift away from the first line of the memo as the window grows.
            label->setMinimumHeight(21);
            fields->addWidget(label, i, 0, Qt::AlignTop);
        }
    }
    FCommentEdit = new QPlainTextEdit(this);
    FCommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    FCommentEdit->setMinimumHeight(60);
    fields->addWidget(FCommentEdit, 4, 1);
    fields->setRowStretch(4, 1);
    QPushButton *ok = nullptr;
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(10, 12, 10, 10);
    main->setSpacing(11);
    main->addLayout(fields, 1);
    main->addLayout(DQOkCancelRow(this, &ok));
    resize(360, 270);
}

void TDQReportProperty::SetReportInfo(const TDQReportInfo &Info)
{
    FTitleEdit->setText(Info.Title);
    FAuthorEdit->setText(Info.Author);
    FCompanyEdit->setText(Info.Company);
    FCopyRightEdit->setText(Info.CopyRight);
    SetMemoText(FCommentEdit, Info.Comment);
}

// Execute replaces the caller's whole record with this one. A member added to TDQReportInfo
// therefore has to be copied both here and in SetReportInfo, or OK would reset it to its default.
TDQReportInfo TDQReportProperty::ReportInfo() const
{
    TDQReportInfo info;
    info.Title = FTitleEdit->text();
    info.Author = FAuthorEdit->text();
    info.Company = FCompanyEdit->text();
    info.CopyRight = FCopyRightEdit->text();
    info.Comment = MemoText(FCommentEdit);
    return info;
}

bool TDQReportProperty::Execute(TDQReportInfo &Info)
{
    SetReportInfo(Info);
    if (exec() != mrOk)
        return false;
    Info = ReportInfo();
    return true;
}

// ---------------------------------------------------------------------------
// Field chooser

TDQFieldsForm::TDQFieldsForm(TDQDictionary *Dictionary, const QString &LastDataSet, QWidget *Parent)
    : TDQForm(Parent), LastDataSet(LastDataSet), FModel(std::make_unique<TDQFieldChooserModel>(Dictionary))
{
    setObjectName(QStringLiteral("TDQFieldsForm"));
    setWindowTitle(DQLoadStr(45450));
    // The lists are as wide as their longest entries need at the dialog
    // font (the system variables' "总页数(需要选择'两遍报表')" is the
    // longest of the fixed ones), never narrower than 188 pixels.
    int listWidth = 188;
    {
        const QFontMetrics fm(font());
        const QStringList left = FModel->LeftEntries();
        QStringList texts = left;
        // The right-hand entries of every left row are measured, not just those shown first, so
        // choosing another row later does not call for a new width.
        for (int i = 0; i < left.size(); ++i)
            texts += FModel->RightEntries(int(i));
        for (const QString &t : texts)
            listWidth = std::max(listWidth, fm.horizontalAdvance(t) + 48);
        // Both lists get this one width, 48 pixels more than the longest text and between 188 and
        // 400. A text of 250 pixels gives 298; one of 380 would give 428 and is cut to 400.
        listWidth = std::min(listWidth, 400);
    }
    FDataSetList = new QListWidget(this);
    FDataSetList->setObjectName(QStringLiteral("DataSetList"));
    FFieldList = new QListWidget(this);
    FFieldList->setObjectName(QStringLiteral("FieldList"));
    for (QListWidget *l : {FDataSetList, FFieldList}) {
        l->setMinimumWidth(listWidth);
        l->setMinimumHeight(120);
    }
    FUseTableNameCheck = new QCheckBox(DQLoadStr(45722), this);
    FUseTableNameCheck->setObjectName(QStringLiteral("UseTableNameCheck"));
    FUseTableNameCheck->setChecked(true);
    // The two lists side by side over the option and the buttons.
    auto *lists = new QHBoxLayout;
    lists->setSpacing(8);
    lists->addWidget(FDataSetList, 1);
    lists->addWidget(FFieldList, 1);
    QHBoxLayout *bottom = DQOkCancelRow(this, &FOkButton);
    // Index 0 puts the check box before all that DQOkCancelRow laid out, and index 1 is then the
    // place right behind it, so the spacing has to be inserted second.
    bottom->insertWidget(0, FUseTableNameCheck);
    bottom->insertSpacing(1, 8);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 10);
    main->setSpacing(8);
    main->addLayout(lists, 1);
    main->addLayout(bottom);
    // Room for both lists, the side margins of 8 each, the gap of 8 between the lists and 3 pixels
    // more: lists of 188 make the window 403 wide.
    resize(2 * listWidth + 27, 300);

    // The rows follow LeftEntries exactly, because the row number is the index given to IsDataSet,
    // RightEntries and Selected. Sorting or filtering the widget would make it name other entries.
    const QStringList left = FModel->LeftEntries();
    for (int i = 0; i < left.size(); ++i)
        FDataSetList->addItem(new QListWidgetItem(DQFieldGlyph(FModel->IsDataSet(i) ? 1 : 2), left[i]));
    connect(FDataSetList, &QListWidget::currentRowChanged, this, [this](int Row) { ChooseLeft(Row); });
    // A double click ends the dialog like OK; the click has already made its row the current one,
    // which Execute then reads.
    connect(FFieldList, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    const int first = FModel->InitialLeft(LastDataSet);
    FDataSetList->setCurrentRow(first);
    // Called directly as well, because currentRowChanged is sent only when the row really changes.
    // If the signal did come, the second call clears and refills the list with the same entries.
    ChooseLeft(first);
}

// Defined here, where TDQFieldChooserModel is a complete type; the unique_ptr could not delete the
// class the header only declares.
TDQFieldsForm::~TDQFieldsForm() = default;

void TDQFieldsForm::ChooseLeft(int Row)
{
    // Clearing also drops the old current field, so until another entry becomes current
    // CurrentField passes -1 as the field row.
    FFieldList->clear();
    const QIcon glyph = DQFieldGlyph(FModel->IsDataSet(Row) ? 3 : 4);
    for (const QString &entry : FModel->RightEntries(Row))
        FFieldList->addItem(new QListWidgetItem(glyph, entry));
}

QString TDQFieldsForm::CurrentField(bool &FieldOnly) const
{
    return FModel->Selected(FDataSetList->currentRow(), FFieldList->currentRow(), FUseTableNameCheck->isChecked(),
                            FieldOnly);
}

bool TDQFieldsForm::Execute()
{
    if (exec() != mrOk)
        return false;
    bool fieldOnly = false;
    const QString text = CurrentField(fieldOnly);
    // OK without a usable choice counts as a cancel. The flag is still in a local variable here,
    // so the public results keep their former values.
    if (text.isEmpty())
        return false;
    SelectedField = text;
    FDBFieldOnly = fieldOnly;
    // An entry that is not a data field leaves LastDataSet as it was.
    if (fieldOnly)
        LastDataSet = FDataSetList->currentItem()->text();
    return true;
}

// ---------------------------------------------------------------------------
// Save as template

TDQTemplNewForm::TDQTemplNewForm(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQTemplNewForm"));
    setWindowTitle(DQLoadStr(45320));
    auto *label = new QLabel(DQLoadStr(45321), this);
    FDescriptionEdit = new QPlainTextEdit(this);
    FDescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    label->setBuddy(FDescriptionEdit);
    auto *box = new QGroupBox(DQLoadStr(45322), this);
    box->setObjectName(QStringLiteral("PictureGroup"));
    FPictureLabel = new QLabel(box);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    // The same 100 by 100 limit that ShowPicture scales to.
    FPictureLabel->setFixedSize(100, 100);
    FPictureLabel->setAlignment(Qt::AlignCenter);
    FBrowseButton = new QPushButton(DQLoadStr(45323), box);
    FBrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    connect(FBrowseButton, &QPushButton::clicked, this, [this] { BrowsePicture(); });
    // The description under its label at the left, the picture box beside
    // it, OK and Cancel below both.
    auto *picture = new QVBoxLayout(box);
    picture->setContentsMargins(18, 4, 18, 8);
    picture->setSpacing(8);
    picture->addWidget(FPictureLabel, 0, Qt::AlignHCenter);
    picture->addWidget(FBrowseButton);
    picture->addItem(new QSpacerItem(100, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    picture->addStretch(1);
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(label);
    text->addWidget(FDescriptionEdit, 1);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addLayout(text, 1);
    top->addWidget(box);
    QPushButton *ok = nullptr;
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 9);
    main->setSpacing(12);
    main->addLayout(top, 1);
    main->addLayout(DQOkCancelRow(this, &ok));
    resize(360, 230);
}

void TDQTemplNewForm::ShowPicture()
{
    if (FPicture.isNull()) {
        FPictureLabel->clear();
        return;
    }
    // Only the preview is scaled; FPicture keeps its full size for Execute. The proportions stay,
    // so 400 by 200 is shown as 100 by 50, while 60 by 40 fits and is not enlarged.
    const QImage shown = FPicture.width() > 100 || FPicture.height() > 100
                             ? FPicture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : FPicture;
    FPictureLabel->setPixmap(QPixmap::fromImage(shown));
}

bool TDQTemplNewForm::LoadPicture(const QString &FileName)
{
    // Loaded into a local image first, since a failed QImage::load would leave FPicture empty.
    QImage image;
    if (!image.load(FileName))
        return false;
    FPicture = image;
    ShowPicture();
    return true;
}

void TDQTemplNewForm::BrowsePicture()
{
    QString name;
    const QString filter = DQLoadStr(47217) + QStringLiteral(" (*.bmp)");
    // Leaving the file dialog without a name ends quietly; the message below is for a chosen file
    // that cannot be read.
    if (!DQUi().FileDialogs->OpenFile(this, QString(), filter, name) || name.isEmpty())
        return;
    if (!LoadPicture(name))
        DQMessageBox(name, DQLoadStr(47206), mtError, mbOK, this);
}

QStringList TDQTemplNewForm::Description() const
{
    const QString text = FDescriptionEdit->toPlainText();
    // Splitting an empty text would give one empty line instead of none. Empty lines inside a text
    // are kept: "a\n\nb" gives three entries, and a closing line break adds an empty last one.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool TDQTemplNewForm::Execute(QStringList &Description, QImage &Picture)
{
    // Whatever an earlier run left is removed first, so the same form can be shown again. FPicture
    // has to be reset before ShowPicture, which draws from it.
    FDescriptionEdit->clear();
    FPicture = QImage();
    ShowPicture();
    FDescriptionEdit->setFocus();
    if (exec() != mrOk)
        return false;
    // The parameter hides the method of the same name, hence the explicit this.
    Description = this->Description();
    Picture = FPicture;
    return true;
}

// ---------------------------------------------------------------------------
// About box

TDQFormAbout::TDQFormAbout(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQFormAbout"));
    // "关于(&A)..." of the Help menu, without its accelerator and dots.
    QString caption = DQLoadStr(45187);
    caption.remove(QStringLiteral("(&A)")).remove(QStringLiteral("..."));
    setWindowTitle(caption.trimmed());
    FTitleLabel = new QLabel(QString::fromUtf8("Dovetailquire 报表"), this);
    QFont big = font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    FTitleLabel->setFont(big);
    FVersionLabel = new QLabel(QString::fromUtf8("报表文件版本 %1").arg(DQReportFileVersion), this);
    FCreditsLabel = new QLabel(QString::fromUtf8("报表引擎、脚本解释器、代码编辑器、报表设计器与属性查看器"), this);
    FCreditsLabel->setWordWrap(true);
    FOkButton = new QPushButton(DQLoadStr(DQStrOK), this);
    FOkButton->setObjectName(QStringLiteral("btnOK"));
    FOkButton->setDefault(true);
    FOkButton->setMinimumSize(75, 25);
    connect(FOkButton, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(16, 14, 16, 12);
    main->setSpacing(8);
    main->addWidget(FTitleLabel);
    main->addWidget(FVersionLabel);
    main->addWidget(FCreditsLabel);
    main->addLayout(buttons);
    // The window takes its size from the layout and cannot be resized by the user, so this
    // constructor calls no resize.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // A wrapping label would accept less width and break its text. The full text width plus 4
    // pixels as minimum keeps it on one line, and the layout widens the window to match.
    FCreditsLabel->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(FCreditsLabel->text()) + 4);
}

void DQShowAboutBox(QWidget *Parent)
{
    TDQFormAbout box(Parent);
    box.exec();
}
