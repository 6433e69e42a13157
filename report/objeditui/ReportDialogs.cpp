#include "report/objeditui/ReportDialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/FieldChooser.h"
#include "report/objeditui/EditorCommon.h"

namespace {

void PlaceButtons(TDQForm *Form, QPushButton *&Ok, int Right, int Top)
{
    Ok = new QPushButton(DQLoadStr(DQStrOK), Form);
    Ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), Form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    Ok->setGeometry(Right - 160, Top, 75, 25);
    cancel->setGeometry(Right - 80, Top, 75, 25);
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
}

// The memo's text with the report's line breaks (CR LF) and back.
QString MemoText(const QPlainTextEdit *Memo) { return Memo->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }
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
    setFixedSize(360, 270);
    const int ids[5] = {45372, 45816, 45817, 45818, 45819};
    QLineEdit **edits[4] = {&edtTitle, &edtAuthor, &edtCompany, &edtCopyRight};
    const char *names[4] = {"edtTitle", "edtAuthor", "edtCompany", "edtCopyRight"};
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(DQLoadStr(ids[i]), this);
        label->setGeometry(10, 12 + 28 * i, 60, 21);
        if (i < 4) {
            *edits[i] = new QLineEdit(this);
            (*edits[i])->setObjectName(QString::fromLatin1(names[i]));
            (*edits[i])->setGeometry(72, 12 + 28 * i, 278, 21);
            label->setBuddy(*edits[i]);
        }
    }
    memComment = new QPlainTextEdit(this);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setGeometry(72, 124, 278, 100);
    QPushButton *ok = nullptr;
    PlaceButtons(this, ok, 355, 235);
}

void TDQReportProperty::SetReportInfo(const TDQReportInfo &Info)
{
    edtTitle->setText(Info.Title);
    edtAuthor->setText(Info.Author);
    edtCompany->setText(Info.Company);
    edtCopyRight->setText(Info.CopyRight);
    SetMemoText(memComment, Info.Comment);
}

TDQReportInfo TDQReportProperty::ReportInfo() const
{
    TDQReportInfo info;
    info.Title = edtTitle->text();
    info.Author = edtAuthor->text();
    info.Company = edtCompany->text();
    info.CopyRight = edtCopyRight->text();
    info.Comment = MemoText(memComment);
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
        for (int i = 0; i < left.size(); ++i)
            texts += FModel->RightEntries(int(i));
        for (const QString &t : texts)
            listWidth = std::max(listWidth, fm.horizontalAdvance(t) + 48);
        listWidth = std::min(listWidth, 400);
    }
    const int right = 2 * listWidth + 24;
    setFixedSize(right + 3, 300);
    lstDatasets = new QListWidget(this);
    lstDatasets->setObjectName(QStringLiteral("lstDatasets"));
    lstDatasets->setGeometry(8, 8, listWidth, 248);
    lstFields = new QListWidget(this);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    lstFields->setGeometry(16 + listWidth, 8, listWidth, 248);
    chkUseTableName = new QCheckBox(DQLoadStr(45722), this);
    chkUseTableName->setObjectName(QStringLiteral("chkUseTableName"));
    chkUseTableName->setGeometry(8, 266, std::max(150, QFontMetrics(font()).horizontalAdvance(DQLoadStr(45722)) + 30), 21);
    chkUseTableName->setChecked(true);
    PlaceButtons(this, btnOK, right, 264);

    const QStringList left = FModel->LeftEntries();
    for (int i = 0; i < left.size(); ++i)
        lstDatasets->addItem(new QListWidgetItem(DQFieldGlyph(FModel->IsDataSet(i) ? 1 : 2), left[i]));
    connect(lstDatasets, &QListWidget::currentRowChanged, this, [this](int Row) { ChooseLeft(Row); });
    connect(lstFields, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    const int first = FModel->InitialLeft(LastDataSet);
    lstDatasets->setCurrentRow(first);
    ChooseLeft(first);
}

TDQFieldsForm::~TDQFieldsForm() = default;

void TDQFieldsForm::ChooseLeft(int Row)
{
    lstFields->clear();
    const QIcon glyph = DQFieldGlyph(FModel->IsDataSet(Row) ? 3 : 4);
    for (const QString &entry : FModel->RightEntries(Row))
        lstFields->addItem(new QListWidgetItem(glyph, entry));
}

QString TDQFieldsForm::CurrentField(bool &FieldOnly) const
{
    return FModel->Selected(lstDatasets->currentRow(), lstFields->currentRow(), chkUseTableName->isChecked(),
                            FieldOnly);
}

bool TDQFieldsForm::Execute()
{
    if (exec() != mrOk)
        return false;
    bool fieldOnly = false;
    const QString text = CurrentField(fieldOnly);
    if (text.isEmpty())
        return false;
    SelectedField = text;
    FDBFieldOnly = fieldOnly;
    if (fieldOnly)
        LastDataSet = lstDatasets->currentItem()->text();
    return true;
}

// ---------------------------------------------------------------------------
// Save as template

TDQTemplNewForm::TDQTemplNewForm(QWidget *Parent) : TDQForm(Parent)
{
    setObjectName(QStringLiteral("TDQTemplNewForm"));
    setWindowTitle(DQLoadStr(45320));
    setFixedSize(360, 230);
    auto *label = new QLabel(DQLoadStr(45321), this);
    label->setGeometry(8, 8, 120, 17);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 28, 200, 156);
    label->setBuddy(Memo1);
    auto *box = new QGroupBox(DQLoadStr(45322), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    box->setGeometry(216, 22, 136, 162);
    Image1 = new QLabel(box);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(18, 20, 100, 100);
    Image1->setAlignment(Qt::AlignCenter);
    btnOpenBMPFile = new QPushButton(DQLoadStr(45323), box);
    btnOpenBMPFile->setObjectName(QStringLiteral("btnOpenBMPFile"));
    btnOpenBMPFile->setGeometry(18, 128, 100, 25);
    connect(btnOpenBMPFile, &QPushButton::clicked, this, [this] { BrowsePicture(); });
    QPushButton *ok = nullptr;
    PlaceButtons(this, ok, 355, 196);
}

void TDQTemplNewForm::ShowPicture()
{
    if (FPicture.isNull()) {
        Image1->clear();
        return;
    }
    const QImage shown = FPicture.width() > 100 || FPicture.height() > 100
                             ? FPicture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : FPicture;
    Image1->setPixmap(QPixmap::fromImage(shown));
}

bool TDQTemplNewForm::LoadPicture(const QString &FileName)
{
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
    if (!DQUi().FileDialogs->OpenFile(this, QString(), filter, name) || name.isEmpty())
        return;
    if (!LoadPicture(name))
        DQMessageBox(name, DQLoadStr(47206), mtError, mbOK, this);
}

QStringList TDQTemplNewForm::Description() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool TDQTemplNewForm::Execute(QStringList &Description, QImage &Picture)
{
    Memo1->clear();
    FPicture = QImage();
    ShowPicture();
    Memo1->setFocus();
    if (exec() != mrOk)
        return false;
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
    lblTitle = new QLabel(QString::fromUtf8("Dovetailquire 报表"), this);
    QFont big = font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblTitle->setFont(big);
    lblVersion = new QLabel(QString::fromUtf8("报表文件版本 %1").arg(DQReportFileVersion), this);
    lblCredits = new QLabel(QString::fromUtf8("报表引擎、脚本解释器、代码编辑器、报表设计器与属性查看器"), this);
    lblCredits->setWordWrap(true);
    btnOK = new QPushButton(DQLoadStr(DQStrOK), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setMinimumSize(75, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(16, 14, 16, 12);
    main->setSpacing(8);
    main->addWidget(lblTitle);
    main->addWidget(lblVersion);
    main->addWidget(lblCredits);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    lblCredits->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(lblCredits->text()) + 4);
}

void DQShowAboutBox(QWidget *Parent)
{
    TDQFormAbout box(Parent);
    box.exec();
}
