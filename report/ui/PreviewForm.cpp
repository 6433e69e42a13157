#include "report/ui/PreviewForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/model/LibrarySettings.h"
#include "report/ui/Preview.h"

namespace {

const int ZoomSteps[] = {200, 150, 100, 75, 50, 25, 10};
const QString PreparedFilter = QStringLiteral("Prepared report (*.dqp);;All (*)");

QString FormKeyName()
{
    return QStringLiteral("TDQPreviewForm");
}

} // namespace

TDQPreviewForm::TDQPreviewForm(QWidget *aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("DQPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setFont(QFont(DQLoadStr(47444), DQLoadStr(47445).toInt()));
    resize(577, 322);
    FViewer = new TDQVirtualPreview(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolbarPreviewStand"));
    bar->setWindowTitle(DQLoadStr(45011));

    FZoom = new QComboBox(bar);
    FZoom->setEditable(true);
    FZoom->setFixedWidth(80);
    FZoom->setMaxVisibleItems(12);
    FZoom->setToolTip(DQLoadStr(45007));
    for (int z : ZoomSteps)
        FZoom->addItem(QStringLiteral("%1%").arg(z));
    FZoom->addItem(DQLoadStr(46857));
    FZoom->addItem(DQLoadStr(46858));
    FZoom->addItem(DQLoadStr(46859));
    FZoom->setInsertPolicy(QComboBox::NoInsert);
    bar->addWidget(FZoom);
    connect(FZoom, &QComboBox::activated, this, [this](int Index) { ZoomChosen(Index); });
    connect(FZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomEntered(); });

    auto add = [&](const char *Name, int Hint, auto Slot) {
        QAction *a = bar->addAction(Hint ? DQLoadStr(Hint) : QString::fromLatin1(Name), this, Slot);
        a->setObjectName(QString::fromLatin1(Name));
        return a;
    };
    bar->addSeparator();
    add("btnOnePage", 46858, [this] { FViewer->OnePage(); });
    add("btn100", 0, [this] { FViewer->SetZoom(100); })->setText(QStringLiteral("100%"));
    add("btnPageWidth", 46857, [this] { FViewer->PageWidth(); });
    bar->addSeparator();
    add("btnTop", 45032, [this] { FViewer->First(); });
    add("btnPrev", 45033, [this] { FViewer->Prev(); });
    FPageNo = new QLineEdit(bar);
    FPageNo->setFixedWidth(34);
    bar->addWidget(FPageNo);
    connect(FPageNo, &QLineEdit::returnPressed, this, [this] { PageEntered(); });
    add("btnNext", 45034, [this] { FViewer->Next(); });
    add("btnLast", 45035, [this] { FViewer->Last(); });
    bar->addSeparator();
    add("btnOpen", 45025, [this] { OpenFile(false); });
    add("btnSave", 45026, [this] { SaveFile(); });
    // Printing and page setup come with the engine's printing of prepared
    // pages; until then the buttons are there but off.
    add("btnPrint", 45027, [] {})->setEnabled(false);
    add("btnPageSetup", 45024, [] {})->setEnabled(false);
    bar->addSeparator();
    QAction *outline = add("btnShowOutline", 46871, [this](bool On) { FViewer->ShowOutline(On); });
    outline->setCheckable(true);
    bar->addSeparator();
    add("BtnExit", 45023, [this] { ExitClicked(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(FViewer, 1);

    FViewer->OnPageChanged = [this] { FPageNo->setText(QString::number(FViewer->CurPage())); };
    FViewer->OnStatusChange = [this] { UpdateZoomBox(); };
    FViewer->OnExit = [this] { ExitClicked(); };
}

TDQPreviewForm::~TDQPreviewForm() = default;

QAction *TDQPreviewForm::Action(const QString &Name) const
{
    return findChild<QAction *>(Name);
}

bool TDQPreviewForm::IsModal(const TDQReport *aDoc)
{
    return aDoc && aDoc->FModalPreview && !aDoc->FMDIPreview;
}

void TDQPreviewForm::Execute(TDQReport *aDoc)
{
    FDoc = aDoc;
    FViewer->Connect(aDoc);
    if (aDoc && !aDoc->ReportInfo.Title.isEmpty())
        setWindowTitle(aDoc->ReportInfo.Title);
    if (IsModal(aDoc)) {
        exec();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

void TDQPreviewForm::ZoomChosen(int Index)
{
    if (Index >= 0 && Index < 7)
        FViewer->SetZoom(ZoomSteps[Index]);
    else if (Index == 7)
        FViewer->PageWidth();
    else if (Index == 8)
        FViewer->OnePage();
    else if (Index == 9)
        FViewer->TwoPages();
    FViewer->DrawPanel()->setFocus();
}

void TDQPreviewForm::ZoomEntered()
{
    FViewer->SetZoom(DQParseZoomText(FZoom->currentText()));
    FViewer->DrawPanel()->setFocus();
}

void TDQPreviewForm::PageEntered()
{
    bool ok = false;
    const int page = FPageNo->text().trimmed().toInt(&ok);
    if (ok)
        FViewer->SetPage(page);
    FPageNo->setText(QString::number(FViewer->CurPage()));
}

void TDQPreviewForm::UpdateZoomBox()
{
    QSignalBlocker block(FZoom);
    switch (FViewer->ZoomMode()) {
    case dqmdPageWidth:
        FZoom->setCurrentIndex(7);
        return;
    case dqmdOnePage:
        FZoom->setCurrentIndex(8);
        return;
    case dqmdTwoPages:
        FZoom->setCurrentIndex(9);
        return;
    default:
        break;
    }
    const QString text = QStringLiteral("%1%").arg(Round(FViewer->Zoom()));
    const int index = FZoom->findText(text);
    FZoom->setCurrentIndex(index);
    FZoom->setEditText(text);
}

void TDQPreviewForm::OpenFile(bool Append)
{
    if (!FDoc)
        return;
    QString name = FDoc->FPreviewInitialDir;
    if (!DQUi().FileDialogs->OpenFile(this, DQLoadStr(45025), PreparedFilter, name))
        return;
    QString error;
    if (!FViewer->OpenPreparedReport(name, Append, &error) && !error.isEmpty())
        DQMessageBox(error, windowTitle(), mtError, mbOK);
}

void TDQPreviewForm::SaveFile()
{
    if (!FDoc)
        return;
    QString name = FDoc->FPreviewInitialDir;
    if (!DQUi().FileDialogs->SaveFile(this, DQLoadStr(45026), PreparedFilter, name))
        return;
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".dqp");
    try {
        FViewer->SavePreparedReport(name);
    } catch (const std::exception &e) {
        DQMessageBox(QString::fromUtf8(e.what()), windowTitle(), mtError, mbOK);
    }
}

void TDQPreviewForm::ExitClicked()
{
    // During a build the exit button cancels it; the window stays.
    if (FViewer->PrepareReportFlag()) {
        if (FDoc)
            FDoc->FTerminated = true;
        return;
    }
    close();
}

void TDQPreviewForm::keyPressEvent(QKeyEvent *Event)
{
    FViewer->DoKeyDown(Event->key(), Event->modifiers());
    Event->accept();
}

void TDQPreviewForm::reject()
{
    // Escape reaches the viewer through keyPressEvent; a plain reject
    // (window manager) goes through closeEvent's checks.
    close();
}

void TDQPreviewForm::closeEvent(QCloseEvent *Event)
{
    if (FViewer->PrepareReportFlag()) {
        Event->ignore();
        return;
    }
    TDQFormPlacement place;
    place.FormClassName = FormKeyName();
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    place.Left = g.x();
    place.Top = g.y();
    place.Width = g.width();
    place.Height = g.height();
    place.Maximized = isMaximized();
    DQSaveFormPosition(QString(), place);
    Event->accept();
    if (isModal() || result() != QDialog::Accepted)
        done(QDialog::Rejected);
}

void TDQPreviewForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FPlacementRestored)
        return;
    FPlacementRestored = true;
    TDQFormPlacement place;
    place.FormClassName = FormKeyName();
    place.Left = x();
    place.Top = y();
    place.Width = width();
    place.Height = height();
    place.Maximized = false;
    DQRestoreFormPosition(QString(), place);
    if (place.Width > 0 && place.Height > 0)
        setGeometry(place.Left, place.Top, place.Width, place.Height);
    if (place.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void DQShowPreview(TDQReport *aDoc)
{
    auto *form = new TDQPreviewForm;
    const bool modal = TDQPreviewForm::IsModal(aDoc);
    form->Execute(aDoc);
    if (modal)
        delete form;
}
