/*
 * Shows a report's progress in a small fixed-size window and lets the user stop the work from it.
 * The engine's calls go to TDQProgressWindow, which passes them on to the form while that still
 * exists and otherwise does nothing. Init ties the form to a report; after that a click on Cancel,
 * or a dismissal that arrives through reject, asks that report to stop and hides the window.
 */
#include "report/ui/ProgressForm.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "report/model/Persistent.h"
#include "report/ui/Preview.h"

TDQProgressForm::TDQProgressForm(QWidget *parent) : TDQForm(parent)
{
    setObjectName("DQProgressForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(278, 113);

    auto makeLine = [this](const char *name, int top) {
        auto *label = new QLabel(this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setGeometry(20, top, 237, 15);
        return label;
    };
    Label1 = makeLine("Label1", 26);
    Label2 = makeLine("Label2", 42);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(8, 64, 265, 16);
    ProgressBar1->setTextVisible(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setProperty(DQStopsScriptProperty, true);
    btnCancel->setGeometry(100, 84, 75, 25);
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    Localize({{btnCancel, "Caption", DQStrCancel}});
}

void TDQProgressForm::Init(TDQCustomReport *aReport, bool aShowProgressBar)
{
    // The report is kept as a plain pointer, so it must stay alive while Cancel can be clicked, or
    // be replaced by another Init.
    FReport = aReport;
    Label2->clear();
    ProgressBar1->setVisible(aShowProgressBar);
}

void TDQProgressForm::btnCancelClick()
{
    // A script that is running stops at its next statement.
    if (FReport)
        FReport->RequestStop();
    // The window is modeless: setting the result alone would leave it up
    // while the engine winds down.
    SetModalResult(mrCancel);
    hide();
}

TDQProgressWindow::TDQProgressWindow() : FForm(new TDQProgressForm) {}

// Show may have made a modal window the form's parent, and that window destroys the form with
// itself. The guarded pointer is then null, and deleting null does nothing.
TDQProgressWindow::~TDQProgressWindow() { delete FForm.data(); }

void TDQProgressWindow::Init(TDQCustomReport *Report, bool ShowProgressBar)
{
    if (FForm)
        FForm->Init(Report, ShowProgressBar);
}

void TDQProgressWindow::SetCaption(const QString &Caption)
{
    if (FForm)
        FForm->setWindowTitle(Caption);
}

QString TDQProgressWindow::FirstCaption() const { return FForm ? FForm->FirstCaption : QString(); }

void TDQProgressWindow::SetFirstCaption(const QString &Text)
{
    if (FForm)
        FForm->FirstCaption = Text;
}

void TDQProgressWindow::SetLine(int Index, const QString &Text)
{
    if (!FForm)
        return;
    if (Index == 0)
        FForm->Label1->setText(Text);
    else if (Index == 1)
        FForm->Label2->setText(Text);
}

void TDQProgressWindow::SetProgress(int Position, int Maximum)
{
    if (!FForm)
        return;
    // The range goes first because a QProgressBar ignores a value outside its present range. The
    // position is held within it: 12 of 10 shows as 10, and a negative maximum counts as 0.
    FForm->ProgressBar1->setRange(0, qMax(0, Maximum));
    FForm->ProgressBar1->setValue(qBound(0, Position, qMax(0, Maximum)));
}

void TDQProgressWindow::Show()
{
    if (FForm && !FForm->isVisible()) {
        // Under a modal window (a modal preview printing) a window of its
        // own is blocked with the rest and its Cancel takes no click: it
        // stands over the modal window instead.
        QWidget *modal = QApplication::activeModalWidget();
        // The flags are passed along because setParent without them would turn the window into a
        // plain child widget. The tests keep the form from becoming its own parent or a child of
        // its own descendant.
        if (modal && modal != FForm && FForm->parentWidget() != modal && !FForm->isAncestorOf(modal))
            FForm->setParent(modal, FForm->windowFlags());
        // Clears the mrCancel that an earlier cancelled run left behind.
        FForm->SetModalResult(mrNone);
        FForm->show();
    }
}

void TDQProgressWindow::Hide()
{
    if (FForm)
        FForm->hide();
}

bool TDQProgressWindow::Visible() const { return FForm && FForm->isVisible(); }
