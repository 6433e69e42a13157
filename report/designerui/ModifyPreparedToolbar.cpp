// The prepared-page bar.
#include "report/designerui/ModifyPreparedToolbar.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerGlyphs.h"

// The buttons stand in the order they are added, with the page number between prior and next. Page
// moves go through Run, which handles failures and refreshes the bar; the auto-save switch writes
// straight to the session. Session must not be null and must outlive the bar, since the handlers
// and Reflect dereference it.
TDQToolbarModifyPrepared::TDQToolbarModifyPrepared(QWidget *Parent, TDQDesignSession *Session)
    : QToolBar(Parent), FSession(Session)
{
    setObjectName(QStringLiteral("ToolbarModifyPrepared"));
    FFirst = AddButton("btnModifyPreviedFirst", 45218, 60, 0);
    FPrior = AddButton("btnModifyPreviedPrev", 45219, 60, 1);
    FPageNumberEdit = new QLineEdit(QStringLiteral("1"), this);
    FPageNumberEdit->setObjectName(QStringLiteral("edtPageNumber"));
    FPageNumberEdit->setFixedWidth(64);
    addWidget(FPageNumberEdit);
    FNext = AddButton("btnModifyPreviedNext", 45220, 60, 2);
    FLast = AddButton("btnModifyPreviedLast", 45221, 60, 3);
    FAutoSave = AddButton("btnAutoSave", 45222, 60, -1);
    FAutoSave->setCheckable(true);

    using S = TDQDesignSession;
    connect(FFirst, &QToolButton::clicked, this, [this] { Run([this] { return FSession->StepPreparedPage(S::dqpsFirst); }); });
    connect(FPrior, &QToolButton::clicked, this, [this] { Run([this] { return FSession->StepPreparedPage(S::dqpsPrior); }); });
    connect(FNext, &QToolButton::clicked, this, [this] { Run([this] { return FSession->StepPreparedPage(S::dqpsNext); }); });
    connect(FLast, &QToolButton::clicked, this, [this] { Run([this] { return FSession->StepPreparedPage(S::dqpsLast); }); });
    // The text is handed over as typed, so judging it is left to GoToPreparedPage; Run then puts
    // the session's own page number back into the field.
    connect(FPageNumberEdit, &QLineEdit::returnPressed, this,
            [this] { Run([this] { return FSession->GoToPreparedPage(FPageNumberEdit->text()); }); });
    connect(FAutoSave, &QToolButton::toggled, this, [this](bool On) { FSession->SetAutoSave(On); });
}

QToolButton *TDQToolbarModifyPrepared::AddButton(const char *Name, int TextId, int Width, int Image)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(DQLoadStr(TextId));
    if (Image >= 0) {
        b->setIcon(DQPreparedPageGlyph(Image));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // At least the bar's width, more where the picture and the caption need it.
    b->setFixedWidth(std::max(Width, b->sizeHint().width()));
    addWidget(b);
    return b;
}

bool TDQToolbarModifyPrepared::AutoSave() const { return FAutoSave->isChecked(); }

void TDQToolbarModifyPrepared::Reflect()
{
    // The session counts pages from 0 and the field from 1, so page 0 is shown as 1.
    FPageNumberEdit->setText(QString::number(FSession->PreparedPageNo() + 1));
    if (FAutoSave->isChecked() != FSession->AutoSaveOn()) {
        // setChecked would emit toggled and send the value just read back into SetAutoSave; the
        // blocker keeps this update one-way.
        const QSignalBlocker block(FAutoSave);
        FAutoSave->setChecked(FSession->AutoSaveOn());
    }
}

void TDQToolbarModifyPrepared::Run(const std::function<bool()> &Change)
{
    try {
        // A change that returns false gets no redraw, and an EAbort ends the move without a
        // message, while another Exception is shown to the user. The window is tested first
        // because the session may have none.
        if (Change() && FSession->Window())
            FSession->Window()->RedrawPage();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK, window());
    }
    // Also after a refused change: the field shows the page edited.
    Reflect();
}
