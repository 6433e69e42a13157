/*
 * Edits a display format in a modal dialog: the row chosen in a list of kinds decides the variants
 * in a second list, and the two rows decide which input fields are open. Load keeps a format and a
 * custom string in the form and fills the controls from them; Store checks the controls and writes
 * them back. An OK passes through done, which keeps the dialog open when Store refuses. Execute
 * hands the result out as one string, while ShowEditor writes it to text objects.
 */
#include "report/objeditui/FormatEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "report/model/MemoView.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/FormatCompose.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/EditorCommon.h"

TDQDisplayFormatForm::TDQDisplayFormatForm(QWidget *Parent)
    : TDQForm(Parent), FKindList(new QListWidget(this)), FVariantList(new QListWidget(this)),
      FCustomEdit(new QLineEdit(this)), FDecimalsEdit(new QLineEdit(this)), FSeparatorEdit(new QLineEdit(this)),
      FDecimalsLabel(new QLabel(this)), FSeparatorLabel(new QLabel(this)), FCustomLabel(new QLabel(this))
{
    setWindowTitle(DQLoadStr(45420));
    FKindList->setObjectName(QStringLiteral("KindList"));
    FVariantList->setObjectName(QStringLiteral("VariantList"));
    FCustomEdit->setObjectName(QStringLiteral("CustomEdit"));
    FDecimalsEdit->setObjectName(QStringLiteral("DecimalsEdit"));
    FSeparatorEdit->setObjectName(QStringLiteral("SeparatorEdit"));
    FDecimalsEdit->setFixedWidth(50);
    FSeparatorEdit->setFixedWidth(50);
    FSeparatorEdit->setMaxLength(1);
    FDecimalsLabel->setText(DQLoadStr(45422));
    FSeparatorLabel->setText(DQLoadStr(45423));
    FCustomLabel->setText(DQLoadStr(45424));
    FDecimalsLabel->setBuddy(FDecimalsEdit);
    FSeparatorLabel->setBuddy(FSeparatorEdit);
    FCustomLabel->setBuddy(FCustomEdit);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setDefault(true);

    // The kinds beside their variants, then the custom format, the digits
    // and the separator each after its label, OK and Cancel at the bottom.
    auto *lists = new QHBoxLayout;
    lists->setSpacing(8);
    lists->addWidget(FKindList, 110);
    lists->addWidget(FVariantList, 246);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(7);
    fields->addWidget(FCustomLabel, 0, 0);
    fields->addWidget(FCustomEdit, 0, 1, 1, 3);
    fields->addWidget(FDecimalsLabel, 1, 0);
    fields->addWidget(FDecimalsEdit, 1, 1);
    fields->addWidget(FSeparatorLabel, 1, 2);
    fields->addWidget(FSeparatorEdit, 1, 3);
    fields->setColumnMinimumWidth(0, 114);
    fields->setColumnStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 7);
    main->setSpacing(8);
    main->addLayout(lists, 1);
    main->addLayout(fields);
    main->addLayout(buttons);
    resize(380, 262);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    FKindList->addItems(DQFormatKindNames());
    connect(FKindList, &QListWidget::currentRowChanged, this, [this] { KindChanged(); });
    connect(FVariantList, &QListWidget::currentRowChanged, this, [this] { UpdatePanels(); });
    connect(FVariantList, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    // Selects rows and fills the fields from a default format, so the form can be shown without a
    // further Load.
    Load(TDQFormat{}, QString());
}

void TDQDisplayFormatForm::Load(const TDQFormat &Format, const QString &Custom)
{
    // Kept first, because UpdatePanels reads these members and not the parameters.
    FDisplayFormat = Format;
    FDisplayFormatStr = Custom;
    // Without the blocker, KindChanged would run on the new row and set the variant back to 0. The
    // kind is chosen before the variants are listed, as their names depend on it. An index beyond
    // the list falls back to row 0: with 4 variants, a FormatIndex2 of 6 selects the first.
    const QSignalBlocker block(FKindList);
    FKindList->setCurrentRow(Format.FormatIndex1 < FKindList->count() ? Format.FormatIndex1 : 0);
    {
        const QSignalBlocker blockType(FVariantList);
        FVariantList->clear();
        FVariantList->addItems(DQFormatVariantNames(FKindList->currentRow()));
        FVariantList->setCurrentRow(Format.FormatIndex2 < FVariantList->count() ? Format.FormatIndex2 : 0);
    }
    UpdatePanels();
}

void TDQDisplayFormatForm::KindChanged()
{
    {
        // Keeps clear() and setCurrentRow() from running UpdatePanels on a half-filled list; one
        // call follows when the list is complete.
        const QSignalBlocker blockType(FVariantList);
        FVariantList->clear();
        FVariantList->addItems(DQFormatVariantNames(FKindList->currentRow()));
        FVariantList->setCurrentRow(0);
    }
    UpdatePanels();
}

void TDQDisplayFormatForm::UpdatePanels()
{
    // Row 1 is the number kind, for which Store reads the digits and the separator. For other
    // kinds the two fields keep their text but are disabled.
    const bool number = FKindList->currentRow() == 1;
    for (QWidget *w : {static_cast<QWidget *>(FDecimalsLabel), static_cast<QWidget *>(FSeparatorLabel),
                       static_cast<QWidget *>(FDecimalsEdit), static_cast<QWidget *>(FSeparatorEdit)})
        w->setEnabled(number);
    if (number) {
        FDecimalsEdit->setText(QString::number(FDisplayFormat.FormatPercent));
        FSeparatorEdit->setText(QString(QChar(FDisplayFormat.FormatdelimiterChar)));
    }
    // The last variant is the custom one: with 5 variants, row 4. On other rows the field is shown
    // empty while FDisplayFormatStr keeps its text for a return to the last row.
    const bool custom = FVariantList->currentRow() == FVariantList->count() - 1;
    FCustomLabel->setEnabled(custom);
    FCustomEdit->setEnabled(custom);
    FCustomEdit->setText(custom ? FDisplayFormatStr : QString());
}

bool TDQDisplayFormatForm::Store()
{
    // Works on a copy, so input refused by DQFormatReadNumberInput leaves the stored format as it
    // was. A list without a current row gives -1, which max turns into 0 before the narrowing to a
    // byte.
    TDQFormat f = FDisplayFormat;
    f.FormatIndex1 = static_cast<uint8_t>(std::max(0, FKindList->currentRow()));
    f.FormatIndex2 = static_cast<uint8_t>(std::max(0, FVariantList->currentRow()));
    if (f.FormatIndex1 == 1) {
        try {
            DQFormatReadNumberInput(FDecimalsEdit->text(), FSeparatorEdit->text(), f);
        } catch (const EDQObjEditor &e) {
            DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
            return false;
        }
    }
    FDisplayFormat = f;
    // A disabled field shows empty text; taking it over would wipe the custom string kept since
    // Load.
    if (FCustomEdit->isEnabled())
        FDisplayFormatStr = FCustomEdit->text();
    return true;
}

void TDQDisplayFormatForm::done(int r)
{
    // A refused OK returns without reaching the base class, so the input can be corrected. Cancel
    // and read-only use skip the check.
    if (r == mrOk && !FReadOnly && !Store())
        return;
    TDQForm::done(r);
}

QString TDQDisplayFormatForm::FormatString() const { return DQComposeDisplayFormat(FDisplayFormat, FDisplayFormatStr); }

bool TDQDisplayFormatForm::Execute(QString &Format)
{
    // An earlier ShowEditor may have left the flag set, and done would then skip Store. Format is
    // output only, so starting values must come through Load.
    FReadOnly = false;
    const bool ok = exec() == mrOk;
    Format = ok ? FormatString() : QString();
    return ok;
}

TModalResult TDQDisplayFormatForm::ShowEditor(TDQView *View)
{
    // The cast yields null for a null View as well as for an object that is not a memo, and both
    // count as cancelled.
    auto *memo = dynamic_cast<TDQCustomMemoView *>(View);
    if (!memo)
        return mrCancel;
    // An object that may not be modified still has its format shown, but OK then neither stores
    // nor writes anything.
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
