/*
 * Lets the user pick one band kind by radio button and hands its number back to the caller. The
 * constructor adds the buttons in kind order, so an index into FButtons is the kind itself, and
 * layout, preselection and event filter rely on that. Preselection, a click and a double click
 * store the kind in FSelectedTyp, where -1 means nothing is chosen. DQRunBandChooser shows the
 * form and reads that field once it is accepted.
 */
#include "report/designerui/BandChooserDialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/core/StringTable.h"
#include "report/engine/StdFunctions.h"

TDQBandTypesForm::TDQBandTypesForm(const TDQBandChoice &Choice, QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TDQBandTypesForm"));
    setWindowTitle(DQLoadStr(45510));
    grbBands = new QGroupBox(DQLoadStr(45511), this);
    grbBands->setObjectName(QStringLiteral("grbBands"));
    grbCrossBands = new QGroupBox(DQLoadStr(45512), this);
    grbCrossBands->setObjectName(QStringLiteral("grbCrossBands"));
    int inBands = 0, inCross = 0;
    for (int kind = 0; kind < DQChooserBandKinds; ++kind) {
        const bool cross = DQIsCrossBandKind(kind);
        auto *b = new QRadioButton(DQBandNames[kind], cross ? grbCrossBands : grbBands);
        b->setObjectName(QStringLiteral("Band%1").arg(kind));
        b->setEnabled(Choice.Enabled[size_t(kind)]);
        // QRadioButton has no double-click signal, so the form watches the raw events of its
        // buttons.
        b->installEventFilter(this);
        // Only user clicks emit this signal, not setChecked, so code that checks a button itself
        // must set FSelectedTyp too.
        connect(b, &QRadioButton::clicked, this, [this, kind] { FSelectedTyp = kind; });
        FButtons << b;
    }
    // Three columns of six, each as wide as the widest label measured with
    // its round button, so that every name shows whole.
    const QFontMetrics fm(font());
    int w = 0, hint = 0;
    for (int i = 0; i < DQBandNameCount; ++i)
        w = std::max(w, fm.horizontalAdvance(DQBandNames[i]));
    for (QRadioButton *b : FButtons)
        hint = std::max(hint, b->sizeHint().width());
    // With a widest name of 100 pixels and a widest size hint of 125, a column is max(130, 135) =
    // 135 and the box max(402, 419) = 419 wide.
    const int column = std::max(w + 30, hint + 10);
    const int margin = 8;
    const int boxWidth = std::max(3 * w + 102, 3 * column + 14);
    const int boxHeight = 6 * 20 + 30;
    grbBands->setGeometry(margin, margin, boxWidth, boxHeight);
    grbCrossBands->setGeometry(margin, 2 * margin + boxHeight, boxWidth, boxHeight);
    for (int kind = 0; kind < DQChooserBandKinds; ++kind) {
        // Each box has its own counter, so its buttons fill from the top left however the two
        // sorts of kind are mixed in the numbering.
        int &n = DQIsCrossBandKind(kind) ? inCross : inBands;
        QRadioButton *b = FButtons[kind];
        const int width = std::max(b->sizeHint().width(), fm.horizontalAdvance(DQBandNames[kind]) + 20);
        // Buttons run down a column before starting the next: n = 8 gives column 1, row 2, so y =
        // 60.
        b->setGeometry((n / 6) * column + 12, (n % 6) * 20 + 20, width, 18);
        ++n;
    }
    // A negative Selected leaves every button unchecked and FSelectedTyp at -1.
    if (Choice.Selected >= 0) {
        FButtons[Choice.Selected]->setChecked(true);
        FSelectedTyp = Choice.Selected;
    }
    const int clientWidth = boxWidth + 3 * margin;
    FOk = new QPushButton(DQLoadStr(47000), this);
    FOk->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(DQLoadStr(47001), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 for a full margin.
    const int top = grbCrossBands->geometry().bottom() + margin + 1;
    const QSize bs(std::max({75, FOk->sizeHint().width(), cancel->sizeHint().width()}), 25);
    FOk->setGeometry(clientWidth - 2 * bs.width() - 10, top, bs.width(), bs.height());
    cancel->setGeometry(clientWidth - bs.width() - 5, top, bs.width(), bs.height());
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, [this] {
        // Without a chosen kind, OK does nothing and the dialog stays open.
        if (FSelectedTyp >= 0)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(clientWidth, top + bs.height() + margin);
}

bool TDQBandTypesForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick)
        for (int kind = 0; kind < FButtons.size(); ++kind)
            if (FButtons[kind] == Watched && FButtons[kind]->isEnabled()) {
                FSelectedTyp = kind;
                FButtons[kind]->setChecked(true);
                accept();
                // The event is consumed, so the button does not handle it after the dialog was
                // accepted.
                return true;
            }
    return QDialog::eventFilter(Watched, Event);
}

bool DQRunBandChooser(QWidget *Parent, const TDQBandChoice &Choice, int &Kind)
{
    TDQBandTypesForm form(Choice, Parent);
    // On cancel Kind keeps the value the caller gave it.
    if (form.exec() != QDialog::Accepted || form.SelectedTyp() < 0)
        return false;
    Kind = form.SelectedTyp();
    return true;
}
