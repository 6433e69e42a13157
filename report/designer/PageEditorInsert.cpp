// Insertion of new objects with the palette's tools.
#include <memory>

#include "report/designer/DesignSession.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Pages.h"
#include "report/model/AddIns.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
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

} // namespace

void TDQReportPageEditor::ChooseTool(int Tool)
{
    FObjRepeat = false;
    FSelectedObjIndex = Tool;
    FMouse.Init();
}

TDQView *TDQReportPageEditor::InsertControl(QPoint Down, QPoint Up)
{
    TDQDesignSession *d = FDesignerForm;
    const int tool = FSelectedObjIndex;
    TDQView *view = nullptr;
    if (d && d->Page && tool >= 0 && !d->GetDesignerRestrictions().Contains(dqdrDontCreateObj))
        view = CreateToolObject(tool, d->Page);
    if (!FObjRepeat || !view)
        FSelectedObjIndex = dqtlNone;
    if (!view)
        return nullptr;
    d->SetModified(true);
    // The designer's own size and move restrictions do not block placing
    // the new object.
    const TDQDesignerRestrictions saved = d->GetDesignerRestrictions();
    d->SetDesignerRestrictions(TDQDesignerRestrictions());
    TDQInsertGeometry g;
    int dw = 96, dh = 24;
    GetDefaultSize(dw, dh);
    g.DefaultSize = QSize(dw, dh);
    if (dynamic_cast<TDQCustomMemoView *>(view))
        g.EmptySize = g.DefaultSize;
    g.GridX = FGridX;
    g.GridY = FGridY;
    g.GridAlign = d->GridOptions.GridAlign;
    const QRect r = DQInsertBounds(Down, Up, g);
    d->UnSelectAll();
    view->Selected = true;
    view->SetspLeft_Designer1(0, r.left());
    view->SetspLeft_Designer1(1, r.top());
    view->SetspLeft_Designer1(2, r.width());
    view->SetspLeft_Designer1(3, r.height());
    DQApplyLastUsedDefaults(view);
    d->SetDesignerRestrictions(saved);
    d->SelNum = 1;
    d->FirstSelected = view;
    d->SetObjectID(view);
    Editor_AddUndoAction(dqacInsert);
    Editor_RedrawPage();
    Editor_SelectionChanged(true);
    d->EnableControls();
    return view;
}

TDQView *TDQReportPageEditor::InsertLine(QPoint Down, QPoint Up)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || Down == Up || !DQIsLineTool(FSelectedObjIndex) ||
        d->GetDesignerRestrictions().Contains(dqdrDontCreateObj))
        return nullptr;
    TDQView *view = CreateToolObject(FSelectedObjIndex, d->Page);
    if (!view)
        return nullptr;
    d->SetModified(true);
    d->UnSelectAll();
    view->SetspLeft_Designer(0, Down.x());
    view->SetspLeft_Designer(1, Down.y());
    view->SetspLeft_Designer(2, Up.x() - Down.x());
    view->SetspLeft_Designer(3, Up.y() - Down.y());
    d->SetObjectID(view);
    view->Selected = true;
    d->SelNum = 1;
    d->FirstSelected = view;
    Editor_RedrawPage();
    Editor_SelectionChanged(true);
    Editor_AddUndoAction(dqacInsert);
    d->EnableControls();
    return view;
}
