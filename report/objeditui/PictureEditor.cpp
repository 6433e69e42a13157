#include "report/objeditui/PictureEditor.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/core/StringTable.h"
#include "platform/gui/Picture.h"
#include "report/engine/Pages.h"
#include "report/model/PictureView.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/EditorCommon.h"

namespace {

// Paints the working picture as the preview rule places it.
class TPicturePaintBox : public QWidget
{
public:
    TPicturePaintBox(TDQPictureEditorForm *form, QWidget *parent) : QWidget(parent), FForm(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        TPicture *pic = FForm->Picture();
        const QRect r = DQPicturePreviewRect(pic->Width(), pic->Height(), width(), height());
        if (r.isEmpty() || !pic->Graphic()) {
            p.drawText(rect(), Qt::AlignCenter, DQLoadStr(47076));
            return;
        }
        p.drawImage(r, pic->Graphic()->ToImage());
    }

private:
    TDQPictureEditorForm *FForm;
};

} // namespace

TDQPictureEditorForm::TDQPictureEditorForm(QWidget *Parent)
    : TDQForm(Parent), FPicture(std::make_unique<TPicture>()), FPaintBox(nullptr), FBtnSave(nullptr)
{
    FPictureTypes = QStringLiteral(" (*.bmp *.ico *.wmf *.emf *.jpg)|*.bmp;*.ico;*.wmf;*.emf;*.jpg|") +
                    DQLoadStr(47221) + QStringLiteral("|*.*");
    setWindowTitle(DQLoadStr(45460));
    setFixedSize(357, 306);
    auto *gb = new QGroupBox(this);
    gb->setGeometry(8, 4, 253, 294);
    FPaintBox = new TPicturePaintBox(this, gb);
    FPaintBox->setGeometry(10, 12, 233, 233);
    auto *load = new QPushButton(DQLoadStr(45462), gb);
    FBtnSave = new QPushButton(DQLoadStr(45465), gb);
    auto *clear = new QPushButton(DQLoadStr(45463), gb);
    load->setGeometry(10, 256, 72, 25);
    FBtnSave->setGeometry(90, 256, 72, 25);
    clear->setGeometry(170, 256, 72, 25);
    for (QPushButton *b : {load, FBtnSave, clear})
        b->setAutoDefault(false);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setGeometry(272, 12, 75, 25);
    cancel->setGeometry(272, 44, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(load, &QPushButton::clicked, this, [this] {
        QString name;
        const QString filter = DQLoadStr(47216) + FPictureTypes;
        // The dialogs take "text (*.x);;..." filters.
        QStringList parts = filter.split(u'|');
        QStringList qt;
        for (int i = 0; i + 1 < parts.size(); i += 2)
            qt << parts[i];
        if (!DQUi().FileDialogs->OpenFile(this, windowTitle(), qt.join(QStringLiteral(";;")), name))
            return;
        try {
            LoadFile(name);
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
        }
    });
    connect(FBtnSave, &QPushButton::clicked, this, [this] {
        if (!FPicture->Graphic())
            return;
        QString name;
        if (DQUi().FileDialogs->SaveFile(this, windowTitle(), QString(), name))
            FPicture->SaveToFile(name);
    });
    connect(clear, &QPushButton::clicked, this, [this] { ClearPicture(); });
    Changed();
}

TDQPictureEditorForm::~TDQPictureEditorForm() = default;

void TDQPictureEditorForm::Changed()
{
    FBtnSave->setEnabled(FPicture->Graphic() != nullptr);
    FPaintBox->update();
}

void TDQPictureEditorForm::SetPicture(TPicture *Picture)
{
    FPicture->Assign(Picture);
    Changed();
}

void TDQPictureEditorForm::LoadFile(const QString &FileName)
{
    // A file that cannot be read leaves the working picture as it was.
    TPicture loaded;
    loaded.LoadFromFile(FileName);
    FPicture->Assign(&loaded);
    Changed();
}

void TDQPictureEditorForm::ClearPicture()
{
    FPicture->Clear();
    Changed();
}

void TDQPictureEditorForm::keyPressEvent(QKeyEvent *Event)
{
    const bool paste = (Event->key() == Qt::Key_V && Event->modifiers() == Qt::ControlModifier) ||
                       (Event->key() == Qt::Key_Insert && Event->modifiers() == Qt::ShiftModifier);
    if (paste) {
        const QByteArray png = DQUi().Clipboard->Data(QStringLiteral("image/png"));
        if (png.isEmpty())
            return;
        try {
            TPicture pasted;
            pasted.LoadFromBytes(png);
            FPicture->Assign(&pasted);
            Changed();
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
        }
        return;
    }
    TDQForm::keyPressEvent(Event);
}

TModalResult TDQPictureEditorForm::ShowEditor(TDQView *View)
{
    auto *pv = dynamic_cast<TDQPictureView *>(View);
    if (!pv)
        return mrCancel;
    SetPicture(pv->Picture());
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    if (r == mrOk && DQObjectModifiable(pv)) {
        TDQChangeBracket change;
        pv->Picture()->Assign(FPicture.get());
    }
    return r;
}

TModalResult TDQPictureEditorForm::ShowbkPicture(TDQReportPage *Page)
{
    SetPicture(Page->bkPicture());
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    if (r == mrOk) {
        TDQChangeBracket change;
        Page->SetbkPicture(FPicture.get());
    }
    return r;
}

// --- string list ------------------------------------------------------------------

TDQStringsEditorDlg::TDQStringsEditorDlg(QWidget *Parent)
    : TDQForm(Parent), FMemMain(new QPlainTextEdit(this)), FLbLineCount(new QLabel(this))
{
    setWindowTitle(QStringLiteral("String List Editor"));
    setFixedSize(431, 279);
    auto *frame = new QGroupBox(this);
    frame->setGeometry(8, 8, 415, 225);
    FLbLineCount->setParent(frame);
    FLbLineCount->setGeometry(10, 8, 200, 16);
    FMemMain->setParent(frame);
    FMemMain->setGeometry(10, 28, 395, 187);
    FMemMain->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setGeometry(267, 244, 75, 25);
    cancel->setGeometry(348, 244, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(FMemMain, &QPlainTextEdit::textChanged, this,
            [this] { FLbLineCount->setText(LineCountText()); });
    FLbLineCount->setText(LineCountText());
}

QStringList TDQStringsEditorDlg::Lines() const
{
    const QString text = FMemMain->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TDQStringsEditorDlg::SetLines(const QStringList &Lines) { FMemMain->setPlainText(Lines.join(u'\n')); }

QString TDQStringsEditorDlg::LineCountText() const { return QStringLiteral("%1 lines").arg(Lines().size()); }

bool TDQStringsEditorDlg::Execute() { return exec() == mrOk; }
