// Insertion of new objects with the palette's tools.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "report/designer/BandChooser.h"
#include "report/designer/DesignSession.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/AddIns.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/View.h"

namespace {

// A new object of the tool on the page, or null for tools made elsewhere
// or not known.
TDQView *CreateToolObject(int Tool, TDQCustomPage *Page)
{
    std::unique_ptr<TDQCustomView> made;
    int value = 0;
    if (Tool == dqtlMemo || Tool == dqtlPicture || Tool == dqtlCalcMemo) {
        made = DQCreateObject(uint8_t(Tool), QString());
    } else if (Tool >= dqtlAddIn) {
        TDQAddInObjectInfo *info = DQAddIns(Tool - dqtlAddIn);
        if (!info || !info->FClassRef)
            return nullptr;
        made = DQCreateObject(uint8_t(dqtlAddIn), info->FClassRef->ClassName());
        value = info->FDefaultValue;
    }
    auto *view = dynamic_cast<TDQView *>(made.get());
    if (!view)
        return nullptr;
    made.release();
    view->SetParentPage(Page);
    view->AfterDesignerCreate(value);
    return view;
}

// A band of the kind the band-type chooser gives, or null when the
// chooser is missing or cancelled.
TDQView *CreateChosenBand(TDQDesignSession &Session)
{
    if (!Session.Dialogs.BandChooser)
        return nullptr;
    const TDQBandChoice choice = DQBandChoices(Session);
    int kind = choice.Selected;
    if (!Session.Dialogs.BandChooser(choice, kind))
        return nullptr;
    // An answer the page may not take (a scripted one, say) inserts nothing.
    if (kind < 0 || kind >= DQChooserBandKinds || !choice.Enabled[size_t(kind)])
        return nullptr;
    std::unique_ptr<TDQCustomView> made = DQCreateBand(kind);
    auto *view = dynamic_cast<TDQView *>(made.get());
    if (!view)
        return nullptr;
    made.release();
    view->SetParentPage(Session.CurrentPage());
    view->AfterDesignerCreate(0);
    return view;
}

// A sub-report object on the current page and, after the last page, the
// report page it prints, with the current page's paper and margins.
TDQView *CreateSubReport(TDQDesignSession &Session, int &AddedPage)
{
    auto *current = dynamic_cast<TDQReportPage *>(Session.CurrentPage());
    if (!current || !Session.Report())
        return nullptr;
    std::unique_ptr<TDQCustomView> made = DQCreateObject(uint8_t(dqtlSubReport), QString());
    auto *sub = dynamic_cast<TDQSubReportView *>(made.get());
    if (!sub)
        return nullptr;
    made.release();
    sub->SetParentPage(current);
    sub->AfterDesignerCreate(0);
    AddedPage = DQAddSubReportPage(Session, *current);
    sub->SetSubPage(AddedPage);
    return sub;
}

} // namespace

int DQAddSubReportPage(TDQDesignSession &Session, const TDQReportPage &Like)
{
    TDQPages *pages = Session.Report()->Pages();
    const int index = pages->Count();
    TDQReportPage *page = pages->AddReportPage();
    page->ChangePaper(Like.PageSize(), Like.PageWidth(), Like.PageHeight(), Like.PageBin(), Like.PageOrientation());
    DQCopyMargins(*page, Like);
    page->CreateName(false);
    Session.SetPageTabs();
    return index;
}

bool DQRemoveSubReportPage(TDQDesignSession &Session, int Index)
{
    TDQPages *pages = Session.Report() ? Session.Report()->Pages() : nullptr;
    // Only the page as it was added goes: once objects were put on it, it
    // is the user's work and stays.
    if (!pages || Index <= 0 || Index >= pages->Count() || Index == Session.CurPage() ||
        !dynamic_cast<TDQReportPage *>(pages->Pages(Index)) || !pages->Pages(Index)->PageObjects().isEmpty())
        return false;
    pages->Delete(Index);
    Session.DoAlignmentSubReports(Index);
    Session.SetPageTabs();
    return true;
}

int DQReplaySubReportPage(TDQDesignSession &Session, const TDQUndoStep &Entry)
{
    int kept = -1;
    if (Entry.Action == TDQUndoAction::Insert) {
        if (DQRemoveSubReportPage(Session, Entry.AddedPage))
            kept = Entry.AddedPage;
    } else if (Entry.Action == TDQUndoAction::Delete) {
        auto *current = dynamic_cast<TDQReportPage *>(Session.CurrentPage());
        for (TDQView *v : Session.PageObjects()) {
            auto *sub = dynamic_cast<TDQSubReportView *>(v);
            if (current && sub && Entry.ObjectIDs.contains(v->ObjectID) && kept < 0) {
                kept = DQAddSubReportPage(Session, *current);
                sub->SetSubPage(kept);
            }
        }
    }
    return kept;
}

void TDQReportPageEditor::ChooseTool(int Tool)
{
    FObjRepeat = false;
    FSelectedObjIndex = Tool;
    FMouse.Init();
}

TDQView *TDQReportPageEditor::InsertControl(QPoint Down, QPoint Up)
{
    return InsertControlAt(DQInsertShown(Down, Up, InsertGeometry()));
}

TDQInsertGeometry TDQReportPageEditor::InsertGeometry() const
{
    TDQInsertGeometry g;
    // The size a click gives is the chosen tool's (a band spans the workspace).
    int dw = 96, dh = 24;
    GetDefaultSize(dw, dh);
    g.DefaultSize = QSize(dw, dh);
    g.GridX = FGridX;
    g.GridY = FGridY;
    g.GridAlign = Session() && Session()->Grid().GridAlign;
    return g;
}

TDQView *TDQReportPageEditor::InsertControlAt(const QRectF &Shown)
{
    TDQDesignSession *d = Session();
    const int tool = FSelectedObjIndex;
    TDQView *view = nullptr;
    int addedPage = -1;
    if (d && d->CurrentPage() && tool >= 0 && !d->GetDesignerRestrictions().Contains(dqdrDontCreateObj)) {
        if (tool == dqtlBand)
            view = CreateChosenBand(*d);
        else if (tool == dqtlSubReport)
            view = CreateSubReport(*d, addedPage);
        else
            view = CreateToolObject(tool, d->CurrentPage());
    }
    TDQInsertGeometry g = InsertGeometry();
    if (!FObjRepeat || !view)
        FSelectedObjIndex = dqtlNone;
    if (!view)
        return nullptr;
    d->SetModified(true);
    // The designer's own size and move restrictions do not block placing
    // the new object.
    const TDQDesignerRestrictions saved = d->GetDesignerRestrictions();
    d->SetDesignerRestrictions(TDQDesignerRestrictions());
    if (dynamic_cast<TDQCustomMemoView *>(view))
        g.EmptySize = g.DefaultSize;
    QRectF r = DQInsertPlacement(Shown, g);
    // A cross-tab band is 40 pixels wide whatever was dragged.
    auto *band = dynamic_cast<TDQCustomBandView *>(view);
    if (band && DQIsCrossBandKind(band->BandType())) {
        double w = DQTruncToGrid(40, FGridX, g.GridAlign);
        if (w <= 0)
            w = std::round(FGridX);
        r.setWidth(RoundX(w));
    }
    d->Selection().SelectOnly(view);
    view->SetspLeft_Designer1(0, r.left());
    view->SetspLeft_Designer1(1, r.top());
    view->SetspLeft_Designer1(2, r.width());
    view->SetspLeft_Designer1(3, r.height());
    // Drawn on a band's top line, the object takes the band's own top: the
    // band's top need not be a whole pixel, and the object must stay in it.
    if (!band)
        for (TDQView *b : d->CurrentPage()->PageObjects())
            if (auto *other = dynamic_cast<TDQCustomBandView *>(b);
                other && !DQIsCrossBandKind(other->BandType()) && other->DesignTop() == std::lround(r.top())) {
                view->FmmTop = other->FmmTop;
                break;
            }
    DQApplyLastUsedDefaults(view);
    d->SetDesignerRestrictions(saved);
    d->SetObjectID(view);
    if (band) {
        // Spanning the page from the start, so the inspector shows the band
        // as it is stored, not the click's place.
        band->FitToDesignerPage();
        SendBandsToDown();
    } else {
        HoldInBands({view});
    }
    Editor_AddUndoAction(TDQUndoAction::Insert);
    // Undoing the insertion of a sub-report also removes the page it added.
    if (TDQUndoStep *step = d->History().NewestUndo(); addedPage >= 0 && step)
        step->AddedPage = addedPage;
    Editor_RedrawPage();
    Editor_SelectionChanged(true);
    d->EnableControls();
    return view;
}

TDQView *TDQReportPageEditor::InsertLine(QPoint Down, QPoint Up, std::optional<QPointF> Start)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || Down == Up || !DQIsLineTool(FSelectedObjIndex) ||
        d->GetDesignerRestrictions().Contains(dqdrDontCreateObj))
        return nullptr;
    TDQView *view = CreateToolObject(FSelectedObjIndex, d->CurrentPage());
    if (!view)
        return nullptr;
    d->SetModified(true);
    d->UnSelectAll();
    const QPointF start = Start.value_or(QPointF(Down));
    view->SetspLeft_Designer1(0, start.x());
    view->SetspLeft_Designer1(1, start.y());
    view->SetspLeft_Designer(2, Up.x() - Down.x());
    view->SetspLeft_Designer(3, Up.y() - Down.y());
    d->SetObjectID(view);
    d->Selection().SelectOnly(view);
    HoldInBands({view});
    Editor_RedrawPage();
    Editor_SelectionChanged(true);
    Editor_AddUndoAction(TDQUndoAction::Insert);
    d->EnableControls();
    return view;
}

bool TDQReportPageEditor::HoldInBands(const QList<TDQView *> &Placed)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || DQDesignPageKind(d->CurrentPage()) != dqdpkReport)
        return false;
    const QList<TDQView *> &objects = d->CurrentPage()->PageObjects();
    const auto rowBand = [](TDQView *v) {
        auto *band = dynamic_cast<TDQCustomBandView *>(v);
        return band && !band->FIsCrossBand ? band : nullptr;
    };
    bool recorded = false, grown = false;
    for (TDQView *v : Placed) {
        // A fixed sub-report prints apart from the bands.
        auto *sub = dynamic_cast<TDQSubReportView *>(v);
        if (!v || v->FIsBand || !objects.contains(v) || (sub && sub->SubReportType() == dqstFixed))
            continue;
        // An object a build would already print with a band stays as it is.
        if (std::any_of(objects.begin(), objects.end(),
                        [v](TDQView *b) { return b && b != v && b->FIsBand && DQLiesInBand(v, b); }))
            continue;
        // The band its top stands in (the lowest of overlapping ones); a
        // band 0 high holds what stands on its line.
        TDQCustomBandView *band = nullptr;
        for (TDQView *b : objects)
            if (auto *row = rowBand(b); row && row->GetspLeft(1) <= v->GetspLeft(1) &&
                                        (v->GetspLeft(1) < row->GetspLeft(1) + row->GetspLeft(3) ||
                                         v->GetspLeft(1) == row->GetspLeft(1)) &&
                                        (!band || row->GetspLeft(1) > band->GetspLeft(1)))
                band = row;
        if (!band)
            continue;
        // The bands below it, with what lies in them, move down by as much
        // as the grown band would reach into the first of them.
        const int oldBottom = band->GetspLeft(1) + band->GetspLeft(3);
        QList<TDQView *> below, carried;
        for (TDQView *b : objects)
            if (auto *row = rowBand(b); row && row != band && row->GetspLeft(1) >= oldBottom)
                below << row;
        for (TDQView *o : objects)
            if (o && !o->FIsBand && !Placed.contains(o))
                for (TDQView *b : below)
                    if (DQLiesInBand(o, b)) {
                        carried << o;
                        break;
                    }
        if (!recorded && DQUndoEnabled()) {
            QList<TDQView *> step{band};
            for (TDQView *o : below + carried)
                if (!o->GetDontUndo())
                    step << o;
            d->History().AddStep(TDQUndoAction::Change, step);
            recorded = true;
        }
        band->FmmHeight = std::max(band->FmmHeight, v->FmmTop + v->FmmHeight - band->FmmTop);
        // Whole screen pixels decide, as in a build.
        for (int more = 0; more < 3 && !DQLiesInBand(v, band); ++more)
            band->SetspLeft(3, v->GetspLeft(1) + v->GetspLeft(3) - band->GetspLeft(1) + more);
        int32_t firstBelow = INT32_MAX;
        for (TDQView *b : below)
            firstBelow = std::min(firstBelow, b->FmmTop);
        const int32_t shift = below.isEmpty() ? 0 : band->FmmTop + band->FmmHeight - firstBelow;
        if (shift > 0)
            for (TDQView *o : below + carried)
                o->FmmTop += shift;
        d->SetModified(true);
        grown = true;
    }
    if (grown)
        Editor_RedrawPage();
    return grown;
}
