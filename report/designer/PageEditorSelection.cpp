// The report page editor's selection display: the selection's kind and
// top-most object, the inspector loaded with it and kept in step after a
// write, the inspector's object list, the status bar and the position box.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/MemoView.h"
#include "report/model/View.h"

namespace {

QString Num(double Pixels) { return FormatFloat(QStringLiteral("0.##"), DQFromScreenPixels(Pixels, DQUnits)); }

// An object's stored position or size in the designer's unit, as the
// inspector shows it (not the pixel it is drawn on at the zoom).
QString Stored(int32_t Thousandths) { return FormatFloat(QStringLiteral("0.##"), DQFromMMThousandths(Thousandths, DQUnits)); }

// The report's own line in the inspector's list: its name, or what a
// script calls it when it has none.
QString ReportLineName(TDQReport *Report) { return Report->Name().isEmpty() ? Report->ReportCommon() : Report->Name(); }

} // namespace

// ---------------------------------------------------------------------------
// The selection

TDQView *TDQReportPageEditor::TopSelectedView() const
{
    QList<TDQView *> *objects = const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects();
    if (!objects)
        return nullptr;
    for (int i = objects->size() - 1; i >= 0; --i)
        if (TDQView *v = objects->at(i); v && IsSelected(v))
            return v;
    return nullptr;
}

TDQView *TDQReportPageEditor::GetFirstSelected() const
{
    if (Session() && Session()->Selection().First())
        return Session()->Selection().First();
    return TopSelectedView();
}

bool TDQReportPageEditor::IsSelected(const TDQView *View) const
{
    return Session() && Session()->Selection().Contains(View);
}

int TDQReportPageEditor::SelectedCount() const { return Session() ? Session()->Selection().Count() : 0; }

TDQSelectionType TDQReportPageEditor::GetSelectionStatus() const
{
    TDQSelectionType s;
    if (!Session())
        return s;
    if (SelectedCount() > 1) {
        s.Include(dqssMultiple);
    } else if (SelectedCount() == 1) {
        TDQView *v = TopSelectedView();
        if (v && v->FIsBand)
            s.Include(dqssBand);
        else if (dynamic_cast<TDQCustomMemoView *>(v))
            s.Include(dqssMemo);
        else if (v)
            s.Include(dqssOther);
    }
    return s;
}

bool TDQReportPageEditor::IsBandsSelect(TDQView *&Band) const
{
    Band = nullptr;
    if (QList<TDQView *> *objects = const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects())
        for (TDQView *v : *objects)
            if (v && IsSelected(v) && v->FIsBand) {
                Band = v;
                return true;
            }
    return false;
}

void TDQReportPageEditor::Editor_SelectionChanged(bool RefreshInspector)
{
    TDQDesignSession *d = Session();
    if (!d || d->Busy())
        return;
    d->SetBusy(true);
    TScopeExit clear([d] { d->SetBusy(false); });
    d->EnableControls();
    if (RefreshInspector)
        Editor_ShowPosition();
    if (IDQDesignerWindow *window = d->Window())
        window->ShowStatus(2, Editor_ShowContent());
}

void TDQReportPageEditor::Editor_FillInspFields()
{
    TDQDesignSession *d = Session();
    IDQInspectorLink *insp = d ? d->Inspector() : nullptr;
    if (!insp || d->InspectorBusy())
        return;
    d->SetInspectorBusy(true);
    TScopeExit clear([d] { d->SetInspectorBusy(false); });
    insp->BeginUpdate();
    insp->ClearObjects();
    insp->SetReadOnly(false);
    TDQView *top = TopSelectedView();
    if (!top) {
        if (d->CurrentPage()) {
            insp->AddObject(d->CurrentPage());
            insp->SetCurrentObject(d->CurrentPage()->ClassName(), d->CurrentPage()->GetName());
            FInspName = d->CurrentPage()->GetName();
        }
        insp->EndUpdate();
        return;
    }
    // The top-most selected object leads; the inspector is read-only when
    // the designer forbids changes or one of the other objects does.
    insp->AddObject(top);
    bool readOnly = d->GetDesignerRestrictions().Contains(dqdrDontModifyObj);
    for (TDQView *v : *Editor_PageObjects())
        if (v && IsSelected(v) && v != top) {
            insp->AddObject(v);
            readOnly = readOnly || v->Restrictions().Contains(dqrtDontModify);
        }
    insp->SetReadOnly(readOnly);
    insp->SetCurrentObject(top->ClassName(), top->GetName());
    FInspName = top->GetName();
    insp->EndUpdate();
}

void TDQReportPageEditor::Editor_OnInspAfterModify()
{
    TDQDesignSession *d = Session();
    if (!d)
        return;
    // What the inspector shows first: the top-most selected object, else
    // the page.
    TDQView *top = TopSelectedView();
    TObject *first = top ? static_cast<TObject *>(top) : static_cast<TObject *>(d->CurrentPage());
    // A dialog page's window takes the page's form properties again.
    if (!top && FDialogHost && d->Window())
        if (auto *dialog = dynamic_cast<TDQDialogPage *>(d->CurrentPage()))
            d->Window()->ShowDialogHost(dialog);
    const QString name = top ? top->GetName() : d->CurrentPage() ? d->CurrentPage()->GetName() : QString();
    if (IDQInspectorLink *insp = d->Inspector(); insp && first && name != FInspName) {
        // Renamed: the inspector finds it again under the new name.
        insp->SetCurrentObject(first->ClassName(), name);
        FInspName = name;
    }
    d->SetModified(true);
    Editor_RedrawPage();
    if (!top)
        d->SetPageTabs();
    Editor_ShowPositionBox();
    Editor_SelectionChanged(false);
}

void TDQReportPageEditor::Editor_ShowPosition()
{
    TDQDesignSession *d = Session();
    if (!d)
        return;
    if (d->PageTabActive())
        Editor_FillInspFields();
    Editor_ShowPositionBox();
}

void TDQReportPageEditor::Editor_ShowPositionBox()
{
    if (IDQDesignerWindow *window = Session() ? Session()->Window() : nullptr) {
        const TDQPositionBox box = PositionBox();
        window->ShowStatus(1, box.Size.isEmpty() ? box.Position : box.Position + QStringLiteral("  ") + box.Size);
        window->ShowPositionBox(box);
    }
}

TDQPositionBox TDQReportPageEditor::PositionBox() const
{
    TDQPositionBox box;
    TDQDesignSession *d = Session();
    if (!d || !d->PageTabActive())
        return box;
    box.Position = PositionText();
    box.Size = SizeText();
    const int count = SelectedCount();
    box.SizeImage = count > 0 || FSelectedObjIndex >= 0;
    // The left and top the box shows, in workspace pixels.
    QPoint shown(-1, -1);
    QList<TDQView *> *objects = const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects();
    if (FMouse.DrawingRect())
        shown = FMouse.OldRect().topLeft();
    else if (count == 1) {
        if (TDQView *v = TopSelectedView())
            shown = QPoint(v->DesignLeft(), v->DesignTop());
    } else if (count > 1 && objects) {
        QRect group;
        for (TDQView *v : *objects)
            if (v && IsSelected(v)) {
                // A line may run up or left, and a straight one is no wider
                // than a pixel: its two ends count.
                const int l = v->DesignLeft(), t = v->DesignTop(), r = v->DesignRight(), b = v->DesignBottom();
                group |= QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b)));
            }
        shown = group.topLeft();
        // A selected group: its size now against its size when it was
        // selected, in percent across and down.
        if (FMouse.SelectedManyObject()) {
            const QRect was = FMouse.GroupRect();
            auto percent = [](int Now, int Was) {
                return Was == 0 ? QStringLiteral("0") : FormatFloat(QStringLiteral("0.##"), std::round(100.0 * Now / Was));
            };
            box.Scale = QStringLiteral("% ") + percent(group.width(), was.width()) + u',' +
                        percent(group.height(), was.height());
        }
    } else if (FSelectedObjIndex < 0)
        shown = FMouse.MousePos();
    // Dialog pages have no rulers.
    if (d->CurrentPage() && !dynamic_cast<TDQDialogPage *>(d->CurrentPage()))
        box.GuideX = shown.x(), box.GuideY = shown.y();
    return box;
}

QString TDQReportPageEditor::Editor_ShowContent() const
{
    if (SelectedCount() != 1)
        return {};
    TDQView *v = TopSelectedView();
    if (!v)
        return {};
    if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
        const int kind = int(band->BandType());
        return v->GetName() + QStringLiteral(": ") + (kind >= 0 && kind < DQBandNameCount ? DQBandNames[kind] : QString());
    }
    if (v->Memo() && v->Memo()->Count() > 0)
        return v->GetName() + QStringLiteral(": ") + v->Memo()->Strings(0);
    return v->GetName();
}

QString TDQReportPageEditor::PositionText() const
{
    TDQDesignSession *d = Session();
    if (!d || !d->PageTabActive())
        return {};
    // A new object being drawn shows where its rectangle starts.
    if (FMouse.DrawingRect())
        return Num(FMouse.OldRect().left()) + u';' + Num(FMouse.OldRect().top());
    if (SelectedCount() == 1) {
        TDQView *v = TopSelectedView();
        return v ? Stored(v->FmmLeft) + u';' + Stored(v->FmmTop) : QString();
    }
    if (SelectedCount() > 1) {
        int32_t l = INT32_MAX, t = INT32_MAX;
        for (TDQView *v : *const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects())
            if (v && IsSelected(v)) {
                l = std::min(l, v->FmmLeft);
                t = std::min(t, v->FmmTop);
            }
        return l == INT32_MAX ? QString() : Stored(l) + u';' + Stored(t);
    }
    // Nothing selected and no tool chosen: where the pointer was last.
    if (FSelectedObjIndex < 0 && FMouse.MousePos().x() >= 0)
        return Num(FMouse.MousePos().x()) + u';' + Num(FMouse.MousePos().y());
    return {};
}

QString TDQReportPageEditor::SizeText() const
{
    if (FMouse.DrawingRect()) {
        const QRect r = FMouse.OldRect();
        return Num(r.right() - r.left()) + u';' + Num(r.bottom() - r.top());
    }
    if (SelectedCount() != 1)
        return {};
    TDQView *v = TopSelectedView();
    return v ? Stored(v->FmmWidth) + u';' + Stored(v->FmmHeight) : QString();
}

// ---------------------------------------------------------------------------
// The inspector's object list

void TDQReportPageEditor::Editor_OnInspGetObjects(QStringList &List)
{
    List.clear();
    if (QList<TDQView *> *objects = Editor_PageObjects())
        for (TDQView *v : *objects)
            if (v)
                List << v->GetName() + u' ' + v->ClassName();
    // Then the report's pages, so the inspector can show a page too.
    if (Session() && Session()->Report())
        for (TDQCustomPage *page : Session()->Report()->Pages()->PagesList())
            if (page)
                List << page->GetName() + u' ' + page->ClassName();
    // Last the report itself: its settings (a multiple report and its
    // data set among them) are set here too.
    if (Session() && Session()->Report())
        List << ReportLineName(Session()->Report()) + u' ' + Session()->Report()->ClassName();
}

void TDQReportPageEditor::Editor_SelectObject(const QString &Name)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || !d->Report())
        return;
    for (TDQView *v : d->CurrentPage()->PageObjects())
        if (v && v->GetName().compare(Name, Qt::CaseInsensitive) == 0) {
            d->Selection().SelectOnly(v);
            FMouse.GetMultipleSelected();
            Editor_SelectionChanged(true);
            Editor_RedrawPage();
            return;
        }
    // Not an object here: a page of that name, shown when it is another.
    d->UnSelectAll();
    if (TDQReport *report = d->Report(); Name.compare(ReportLineName(report), Qt::CaseInsensitive) == 0) {
        // The report until something else is selected: nothing on the page is.
        Editor_RedrawPage();
        IDQInspectorLink *insp = d->Inspector();
        if (!insp || d->InspectorBusy())
            return;
        d->SetInspectorBusy(true);
        TScopeExit clear([d] { d->SetInspectorBusy(false); });
        insp->BeginUpdate();
        insp->ClearObjects();
        insp->SetReadOnly(d->GetDesignerRestrictions().Contains(dqdrDontModifyObj));
        insp->AddObject(report);
        insp->SetCurrentObject(report->ClassName(), ReportLineName(report));
        FInspName = d->CurrentPage()->GetName();
        insp->EndUpdate();
        return;
    }
    const QList<TDQCustomPage *> &pages = d->Report()->Pages()->PagesList();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i] && pages[i] != d->CurrentPage() && pages[i]->GetName().compare(Name, Qt::CaseInsensitive) == 0) {
            d->SelectTab(d->PreviewDesign() ? i : i + 1);
            return;
        }
    Editor_SelectionChanged(true);
    Editor_RedrawPage();
}
