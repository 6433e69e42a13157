#include "report/objeditui/FormatEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/core/StringTable.h"
#include "report/model/MemoView.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/FormatCompose.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/EditorCommon.h"

TDQDisplayFormatForm::TDQDisplayFormatForm(QWidget *Parent)
    : TDQForm(Parent), FLstFolder(new QListWidget(this)), FLstType(new QListWidget(this)),
      FEdtFormat(new QLineEdit(this)), FEdtDec(new QLineEdit(this)), FEdtSpl(new QLineEdit(this)),
      FLabel1(new QLabel(this)), FLabel2(new QLabel(this)), FLabel3(new QLabel(this))
{
    setWindowTitle(DQLoadStr(45420));
    setFixedSize(380, 262);
    FLstFolder->setGeometry(8, 8, 110, 150);
    FLstType->setGeometry(126, 8, 246, 150);
    FLabel3->setGeometry(8, 168, 120, 18);
    FEdtFormat->setGeometry(130, 166, 242, 21);
    FLabel1->setGeometry(8, 196, 120, 18);
    FEdtDec->setGeometry(130, 194, 50, 21);
    FLabel2->setGeometry(190, 196, 120, 18);
    FEdtSpl->setGeometry(322, 194, 50, 21);
    FEdtSpl->setMaxLength(1);
    FLabel1->setText(DQLoadStr(45422));
    FLabel2->setText(DQLoadStr(45423));
    FLabel3->setText(DQLoadStr(45424));
    FLabel1->setBuddy(FEdtDec);
    FLabel2->setBuddy(FEdtSpl);
    FLabel3->setBuddy(FEdtFormat);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setGeometry(216, 230, 75, 25);
    cancel->setGeometry(297, 230, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    FLstFolder->addItems(DQFormatKindNames());
    connect(FLstFolder, &QListWidget::currentRowChanged, this, [this] { KindChanged(); });
    connect(FLstType, &QListWidget::currentRowChanged, this, [this] { UpdatePanels(); });
    connect(FLstType, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    Load(TDQFormat{}, QString());
}

void TDQDisplayFormatForm::Load(const TDQFormat &Format, const QString &Custom)
{
    FDisplayFormat = Format;
    FDisplayFormatStr = Custom;
    const QSignalBlocker block(FLstFolder);
    FLstFolder->setCurrentRow(Format.FormatIndex1 < FLstFolder->count() ? Format.FormatIndex1 : 0);
    {
        const QSignalBlocker blockType(FLstType);
        FLstType->clear();
        FLstType->addItems(DQFormatVariantNames(FLstFolder->currentRow()));
        FLstType->setCurrentRow(Format.FormatIndex2 < FLstType->count() ? Format.FormatIndex2 : 0);
    }
    UpdatePanels();
}

void TDQDisplayFormatForm::KindChanged()
{
    {
        const QSignalBlocker blockType(FLstType);
        FLstType->clear();
        FLstType->addItems(DQFormatVariantNames(FLstFolder->currentRow()));
        FLstType->setCurrentRow(0);
    }
    UpdatePanels();
}

void TDQDisplayFormatForm::UpdatePanels()
{
    const bool number = FLstFolder->currentRow() == 1;
    for (QWidget *w : {static_cast<QWidget *>(FLabel1), static_cast<QWidget *>(FLabel2),
                       static_cast<QWidget *>(FEdtDec), static_cast<QWidget *>(FEdtSpl)})
        w->setEnabled(number);
    if (number) {
        FEdtDec->setText(QString::number(FDisplayFormat.FormatPercent));
        FEdtSpl->setText(QString(QChar(FDisplayFormat.FormatdelimiterChar)));
    }
    const bool custom = FLstType->currentRow() == FLstType->count() - 1;
    FLabel3->setEnabled(custom);
    FEdtFormat->setEnabled(custom);
    FEdtFormat->setText(custom ? FDisplayFormatStr : QString());
}

bool TDQDisplayFormatForm::Store()
{
    TDQFormat f = FDisplayFormat;
    f.FormatIndex1 = static_cast<uint8_t>(std::max(0, FLstFolder->currentRow()));
    f.FormatIndex2 = static_cast<uint8_t>(std::max(0, FLstType->currentRow()));
    if (f.FormatIndex1 == 1) {
        try {
            DQFormatReadNumberInput(FEdtDec->text(), FEdtSpl->text(), f);
        } catch (const EDQObjEditor &e) {
            DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
            return false;
        }
    }
    FDisplayFormat = f;
    if (FEdtFormat->isEnabled())
        FDisplayFormatStr = FEdtFormat->text();
    return true;
}

void TDQDisplayFormatForm::done(int r)
{
    if (r == mrOk && !FReadOnly && !Store())
        return;
    TDQForm::done(r);
}

QString TDQDisplayFormatForm::FormatString() const { return DQComposeDisplayFormat(FDisplayFormat, FDisplayFormatStr); }

bool TDQDisplayFormatForm::Execute(QString &Format)
{
    FReadOnly = false;
    const bool ok = exec() == mrOk;
    Format = ok ? FormatString() : QString();
    return ok;
}

TModalResult TDQDisplayFormatForm::ShowEditor(TDQView *View)
{
    auto *memo = dynamic_cast<TDQCustomMemoView *>(View);
    if (!memo)
        return mrCancel;
    FReadOnly = !DQObjectModifiable(memo);
    Load(memo->FormatFlag, memo->FDisplayFormat);
    const TModalResult r = exec();
    if (r == mrOk && !FReadOnly) {
        TDQChangeBracket change;
        for (TDQCustomMemoView *m : DQEditTargets(memo)) {
            m->FormatFlag = FDisplayFormat;
            m->FDisplayFormat = FDisplayFormatStr;
        }
    }
    return r == mrOk ? mrOk : mrCancel;
}
