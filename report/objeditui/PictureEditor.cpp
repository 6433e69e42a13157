/*
 * Implements two modal dialogs, one for a picture and one for a list of strings. The picture
 * dialog works on its own TPicture, which loading, pasting and clearing change; each change ends
 * in Changed, which updates the save button and the preview. ShowEditor and ShowbkPicture fill
 * that picture from a view or a page and assign it back only after mrOk. The string dialog keeps
 * its text in the edit and derives both the line count and the result from Lines.
 */
#include "report/objeditui/PictureEditor.h"

#include <QFileInfo>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
        // Fetched from the form on each paint, so a changed picture needs no more than an update()
        // to show.
        TPicture *pic = FForm->Picture();
        const QRect r = DQPicturePreviewRect(pic->Width(), pic->Height(), width(), height());
        // The graphic is tested too, because the drawing below dereferences it; without one the
        // box shows a text instead.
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

// Goes by the graphic's class, and whatever matches none of the casts, null included, is offered
// as a bitmap. A metafile gets two filters, but the extension added to a bare name is emf.
QString DQPictureSaveFilter(const TGraphic *Graphic, QString &Extension)
{
    if (dynamic_cast<const TJPEGImage *>(Graphic)) {
        Extension = QStringLiteral("jpg");
        return QStringLiteral("JPEG 图像文件 (*.jpg *.jpeg)");
    }
    if (dynamic_cast<const TIcon *>(Graphic)) {
        Extension = QStringLiteral("ico");
        return QStringLiteral("图标文件 (*.ico)");
    }
    if (dynamic_cast<const TMetafile *>(Graphic)) {
        Extension = QStringLiteral("emf");
        return QStringLiteral("增强型图元文件 (*.emf);;图元文件 (*.wmf)");
    }
    Extension = QStringLiteral("bmp");
    return DQLoadStr(47217) + QStringLiteral(" (*.bmp)");
}

TDQPictureEditorForm::TDQPictureEditorForm(QWidget *Parent)
    : TDQForm(Parent), FPicture(std::make_unique<TPicture>()), FPaintBox(nullptr), FSaveButton(nullptr)
{
    // Captions and patterns alternate, divided by bars. The first caption is only a tail: the load
    // handler puts its leading text in front.
    FPictureTypes = QStringLiteral(" (*.bmp *.ico *.wmf *.emf *.jpg)|*.bmp;*.ico;*.wmf;*.emf;*.jpg|") +
                    DQLoadStr(47221) + QStringLiteral("|*.*");
    setWindowTitle(DQLoadStr(45460));
    auto *gb = new QGroupBox(this);
    FPaintBox = new TPicturePaintBox(this, gb);
    FPaintBox->setObjectName(QStringLiteral("PaintBox"));
    FPaintBox->setMinimumSize(120, 120);
    FPaintBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *load = new QPushButton(DQLoadStr(45462), gb);
    FSaveButton = new QPushButton(DQLoadStr(45465), gb);
    FSaveButton->setObjectName(QStringLiteral("SaveButton"));
    auto *clear = new QPushButton(DQLoadStr(45463), gb);
    // Keeps these three from becoming the default button when focused, so Enter does not load,
    // save or clear.
    for (QPushButton *b : {load, FSaveButton, clear})
        b->setAutoDefault(false);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    // The picture takes the room a larger window gives; its three buttons
    // share the row below it; OK and Cancel stand in a column at the right.
    auto *pictureButtons = new QHBoxLayout;
    pictureButtons->setSpacing(4);
    pictureButtons->addWidget(load);
    pictureButtons->addWidget(FSaveButton);
    pictureButtons->addWidget(clear);
    auto *box = new QVBoxLayout(gb);
    box->setContentsMargins(6, 8, 6, 12);
    box->setSpacing(11);
    box->addWidget(FPaintBox, 1);
    box->addLayout(pictureButtons);
    auto *answer = new QVBoxLayout;
    answer->setContentsMargins(0, 8, 0, 0);
    answer->setSpacing(7);
    answer->addWidget(ok);
    answer->addWidget(cancel);
    answer->addStretch(1);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    main->setSpacing(8);
    main->addWidget(gb, 1);
    main->addLayout(answer);
    resize(357, 306);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(load, &QPushButton::clicked, this, [this] {
        QString name;
        const QString filter = DQLoadStr(47216) + FPictureTypes;
        // The dialogs take "text (*.x);;..." filters.
        QStringList parts = filter.split(u'|');
        QStringList qt;
        // The step of 2 keeps the captions and skips the patterns; a last caption with no pattern
        // after it is dropped.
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
    connect(FSaveButton, &QPushButton::clicked, this, [this] {
        if (!FPicture->Graphic())
            return;
        // The picture is saved in its own format: the dialog offers that
        // format's files, and a name typed without extension takes its one.
        QString extension;
        const QString filter = DQPictureSaveFilter(FPicture->Graphic(), extension);
        QString name;
        // An empty name is treated like a cancelled dialog.
        if (!DQUi().FileDialogs->SaveFile(this, windowTitle(), filter, name) || name.isEmpty())
            return;
        // For a JPEG, "logo" becomes "logo.jpg". The suffix is what follows the last dot, so
        // "plan.v2" counts as having one and stays as typed.
        if (QFileInfo(name).suffix().isEmpty())
            name += u'.' + extension;
        try {
            FPicture->SaveToFile(name);
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] { ClearPicture(); });
    // Sets the save button's first state from the new picture.
    Changed();
}

// Defined here, where TPicture is a complete type, as the unique_ptr needs to destroy it.
TDQPictureEditorForm::~TDQPictureEditorForm() = default;

// Has to follow every change to FPicture; otherwise the save button and the preview still show the
// old state.
void TDQPictureEditorForm::Changed()
{
    FSaveButton->setEnabled(FPicture->Graphic() != nullptr);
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
    // An exception leaves here before FPicture is touched and passes to the caller; the load
    // button's handler shows it in a message box.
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
    // The modifiers must match exactly, so Ctrl+Shift+V is not taken as a paste.
    const bool paste = (Event->key() == Qt::Key_V && Event->modifiers() == Qt::ControlModifier) ||
                       (Event->key() == Qt::Key_Insert && Event->modifiers() == Qt::ShiftModifier);
    if (paste) {
        const QByteArray png = DQUi().Clipboard->Data(QStringLiteral("image/png"));
        // Only PNG data is asked for. Without any, the key is still used up and the picture stays.
        if (png.isEmpty())
            return;
        try {
            // Reads into a local first, so bytes that cannot be decoded leave the working picture
            // alone.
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
    // Edits are made on the form's own picture, so Cancel has nothing to undo in the view.
    SetPicture(pv->Picture());
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    // Tested only after the dialog, so the picture of a locked object can still be viewed and
    // saved to a file; OK then writes nothing, though the result is still mrOk.
    if (r == mrOk && DQObjectModifiable(pv)) {
        TDQChangeBracket change;
        pv->Picture()->Assign(FPicture.get());
    }
    return r;
}

TModalResult TDQPictureEditorForm::ShowbkPicture(TDQReportPage *Page)
{
    // Page must not be null. Unlike ShowEditor, this path has no test for whether the object may
    // be modified.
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
    : TDQForm(Parent), FLinesEdit(new QPlainTextEdit(this)), FLineCountLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("String List Editor"));
    auto *frame = new QGroupBox(this);
    // The label and the edit were created under the form, before the frame existed, so they are
    // moved into it here.
    FLineCountLabel->setParent(frame);
    FLineCountLabel->setObjectName(QStringLiteral("LineCountLabel"));
    FLinesEdit->setParent(frame);
    FLinesEdit->setObjectName(QStringLiteral("LinesEdit"));
    FLinesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    FLinesEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLinesEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    // The count over the lines, the lines taking the room a larger window
    // gives, OK and Cancel at the bottom right.
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(10, 6, 10, 10);
    box->setSpacing(4);
    box->addWidget(FLineCountLabel);
    box->addWidget(FLinesEdit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 10);
    main->setSpacing(11);
    main->addWidget(frame, 1);
    main->addLayout(buttons);
    resize(431, 279);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(FLinesEdit, &QPlainTextEdit::textChanged, this,
            [this] { FLineCountLabel->setText(LineCountText()); });
    // Nothing has fired textChanged yet, so the first count, "0 lines", is set by hand.
    FLineCountLabel->setText(LineCountText());
}

QStringList TDQStringsEditorDlg::Lines() const
{
    const QString text = FLinesEdit->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // A closing line break adds no line of its own: "a", break, "b", break splits into three parts
    // and returns two. Only one empty part is removed, so blank lines before it are kept.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// setPlainText fires textChanged, which brings the count label up to date.
void TDQStringsEditorDlg::SetLines(const QStringList &Lines) { FLinesEdit->setPlainText(Lines.join(u'\n')); }

// Counts what Lines returns, so the label agrees with the list the caller gets.
QString TDQStringsEditorDlg::LineCountText() const { return QStringLiteral("%1 lines").arg(Lines().size()); }

bool TDQStringsEditorDlg::Execute() { return exec() == mrOk; }
