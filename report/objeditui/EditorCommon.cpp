/*
 * Gives the editor dialogs their context and a few shared widgets. The open designer is asked
 * first for the report, the page objects and the selection; without one, the code falls back to a
 * stored report or to the edited object itself. A dialog applies its answer to the objects from
 * DQEditTargets while a TDQChangeBracket is alive, so the designer hears of the change before and
 * after it.
 */
#include "report/objeditui/EditorCommon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "platform/core/StringTable.h"
#include "platform/widgets/DQForm.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/objedit/ObjectEdits.h"

namespace {
// Read null once the report is gone.
TObjectRef<TDQReport> GFallbackReport;
}

TDQReport *DQEditorReport(TDQReport *Fallback)
{
    // A designer can be open without a report, and then the fallbacks below still apply.
    if (DQDesigner && DQDesigner->Report())
        return DQDesigner->Report();
    return Fallback ? Fallback : GFallbackReport.Get();
}

void DQSetEditorReport(TDQReport *Report) { GFallbackReport = Report; }

// Must be a named local that outlives the whole change: an unnamed temporary would run AfterChange
// before the first edit.
TDQChangeBracket::TDQChangeBracket()
{
    if (DQDesigner)
        DQDesigner->BeforeChange();
}

TDQChangeBracket::~TDQChangeBracket()
{
    if (DQDesigner)
        DQDesigner->AfterChange();
}

QList<TDQView *> DQEditPageObjects(TDQView *Edited)
{
    if (DQDesigner)
        return DQDesigner->PageObjects();
    // A null Edited, or a parent that is not a TDQCustomPage, gives an empty list.
    if (Edited)
        if (auto *page = dynamic_cast<TDQCustomPage *>(Edited->FParentPage))
            return page->PageObjects();
    return {};
}

template <class T> QList<T *> DQEditTargets(T *Edited)
{
    QList<T *> targets;
    // Targets come in page order and only of type T: with three memos and a line selected and one
    // memo locked, the answer goes to two memos.
    if (DQDesigner && Edited && DQDesigner->IsSelected(Edited))
        for (TDQView *v : DQDesigner->PageObjects())
            if (auto *t = dynamic_cast<T *>(v); t && DQDesigner->IsSelected(t) && DQObjectModifiable(t))
                targets << t;
    // Also reached when the filter dropped the whole selection. The result can still be empty, if
    // Edited is null or locked.
    if (targets.isEmpty() && Edited && DQObjectModifiable(Edited))
        targets << Edited;
    return targets;
}

// The template's body is visible only here, so each T that callers use needs its own instantiation
// or the link fails.
template QList<TDQCustomMemoView *> DQEditTargets(TDQCustomMemoView *);
template QList<TDQCalcMemoView *> DQEditTargets(TDQCalcMemoView *);

QIcon DQFieldGlyph(int Kind)
{
    QPixmap pm(16, 16);
    // A new QPixmap holds undefined pixels until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (Kind) {
    case 1:
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(1, 2, 13, 11);
        p.drawLine(1, 6, 14, 6);
        p.drawLine(6, 6, 6, 13);
        break;
    case 2:
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 220, 120));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 6, 2);
        break;
    case 3:
        p.setPen(QColor(0, 96, 0));
        p.setBrush(QColor(200, 255, 200));
        p.drawRect(3, 4, 10, 8);
        break;
    case 5:
        p.setPen(QColor(0, 96, 0));
        p.setBrush(QColor(200, 255, 200));
        p.drawRect(3, 4, 10, 8);
        // Kind 5 is the box of kind 3 with a red cross, so the pen changes only after the box is
        // drawn.
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(2, 2, 14, 14);
        p.drawLine(14, 2, 2, 14);
        break;
    default:
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(255, 210, 210));
        p.drawEllipse(3, 3, 10, 10);
        break;
    }
    return QIcon(pm);
}

QHBoxLayout *DQButtonRow(std::initializer_list<QWidget *> Left, std::initializer_list<QWidget *> Right, int Spacing)
{
    auto *row = new QHBoxLayout;
    if (Spacing >= 0)
        row->setSpacing(Spacing);
    for (QWidget *w : Left)
        row->addWidget(w);
    // The stretch takes all spare width, which pushes Right to the right edge even when Left is
    // empty.
    row->addStretch(1);
    for (QWidget *w : Right)
        row->addWidget(w);
    return row;
}

QHBoxLayout *DQOkCancelRow(TDQForm *Form, QPushButton **Ok)
{
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), Form);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), Form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
    if (Ok)
        *Ok = ok;
    return DQButtonRow({}, {ok, cancel});
}
