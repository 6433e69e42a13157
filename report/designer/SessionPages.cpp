// The design session's current page and page tabs: the default pages of a
// report, the page switch with its page editor and sub-report geometry, the
// tab captions and the choice of a tab.
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/View.h"

// Keeps the current page, its index, the active tab and the page editor in step. SetCurPage is the
// centre: it sets the page, applies sub-report geometry, shows the tabs and then picks an editor
// by the page's class, each step relying on the ones before. SelectTab either turns a tab into a
// page index for it or shows the script. Outside preview design tab 0 is the script and page n has
// tab n + 1; in preview design the two numbers are equal.
void TDQDesignSession::CreateDefaultPage()
{
    TDQPages *pages = FReport->Pages();
    TDQDataPage *data = FReport->GetDataPage();
    if (data->GetName().isEmpty())
        data->CreateName(false);
    const int at = pages->PagesList().indexOf(data);
    // 0 means it is first already and -1 that it is not in the list; neither needs a move.
    if (at > 0)
        MovePage(at, 0);
    // Any page besides the data page means the report has content, so neither a page nor the
    // dictionary defaults are added.
    if (pages->Count() > 1)
        return;
    QString className = DQDesignerComponent() ? DQDesignerComponent()->DefaultPageClassName : QString();
    if (className.isEmpty())
        className = FReport->DefaultPageClassName();
    TDQCustomPage *page = pages->AddReportPage(className);
    page->CreateName(false);
    // A new report starts with the designer component's dictionary, and
    // the default dictionary file on top of it.
    TDQDesigner *component = DQDesignerComponent();
    TDQDictionary *dictionary = FReport->ReportDictionary();
    if (!component || !dictionary || !component->Dictionary())
        return;
    dictionary->Variables()->Assign(component->Dictionary()->Variables());
    dictionary->FieldAliases()->Assign(component->Dictionary()->FieldAliases());
    dictionary->DisabledDatasets()->Assign(component->Dictionary()->DisabledDatasets());
    // A path that is missing or names a folder is passed over.
    if (!component->DefaultDictionaryFile.isEmpty() && QFileInfo(component->DefaultDictionaryFile).isFile())
        dictionary->MergeFromFile(component->DefaultDictionaryFile);
}

TDQSubReportView *TDQDesignSession::IsSubreport(int Index) const
{
    if (!FReport)
        return nullptr;
    TDQPages *pages = FReport->Pages();
    // Searches the objects of every page and returns the first sub-report that points at Index, or
    // null when the page is an ordinary one.
    for (int i = 0; i < pages->Count(); ++i)
        for (TDQView *v : pages->Pages(i)->PageObjects())
            if (auto *sub = dynamic_cast<TDQSubReportView *>(v))
                if (sub->SubPage() == Index)
                    return sub;
    return nullptr;
}

void TDQDesignSession::ApplySubReportGeometry(int Index)
{
    auto *page = dynamic_cast<TDQReportPage *>(Page);
    // Null for an ordinary page or one of another class, which then keeps its own geometry.
    TDQSubReportView *sub = page ? IsSubreport(Index) : nullptr;
    if (!sub)
        return;
    if (sub->SubReportType() == dqstFixed) {
        // A fixed sub-report has no margins, and its page takes its size from entries 2 and 3 of
        // the view's sp values.
        for (int i = 0; i < 4; ++i)
            page->SetspMarginLeft(i, 0);
        page->PrinterInfo.ScreenPageWidth = sub->GetspLeft(2);
        page->PrinterInfo.ScreenPageHeight = sub->GetspLeft(3);
        return;
    }
    // Child and stretchable sub-reports print within their holder's page.
    TDQPages *pages = FReport->Pages();
    // The holder is found by searching the pages for the view. If no report page contains it, the
    // geometry stays as it was.
    for (int i = 0; i < pages->Count(); ++i) {
        auto *holder = dynamic_cast<TDQReportPage *>(pages->Pages(i));
        if (!holder || !holder->PageObjects().contains(sub))
            continue;
        page->FmmMarginLeft = holder->FmmMarginLeft;
        page->FmmMarginTop = holder->FmmMarginTop;
        page->FmmMarginRight = holder->FmmMarginRight;
        page->FmmMarginBottom = holder->FmmMarginBottom;
        page->PrinterInfo = holder->PrinterInfo;
        return;
    }
}

void TDQDesignSession::SetCurPage(int Index)
{
    if (!FReport)
        return;
    TDQPages *pages = FReport->Pages();
    if (pages->Count() == 0)
        return;
    // The clamp needs at least one page, hence the check above. With 3 pages, 7 becomes 2 and -1
    // becomes 0.
    Index = std::clamp(Index, 0, pages->Count() - 1);
    // This stops the old editor; drawing is enabled again below on whichever editor is current by
    // then, the same one or a new one.
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    FCurPage = Index;
    Page = pages->Pages(Index);
    if (Page->GetName().isEmpty())
        Page->CreateName(false);
    FReport->Build().FCurrentPage = Page;
    ApplySubReportGeometry(Index);
    // Must be set before SetPageTabs, which passes it to the window. Page 2 gets tab 3, or tab 2
    // in preview design.
    FActiveTab = IsPreviewDesign ? Index : Index + 1;
    SetPageTabs();
    ChoosePageEditor();
    if (FCurPageEditor)
        FCurPageEditor->Editor_EnableDraw();
    EnableControls();
    // Comes last because it asks the current editor and the active tab what to show.
    InspectorShowSelection();
}

QStringList TDQDesignSession::TabCaptions()
{
    QStringList captions;
    if (!FReport)
        return captions;
    if (!IsPreviewDesign)
        captions << DQLoadStr(45253);
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        TDQCustomPage *page = pages->Pages(i);
        if (page->GetName().isEmpty())
            page->CreateName(false);
        captions << page->GetName();
    }
    // Entry 0 is the script tab, so entry 1 is the first page, whose name gives way to a fixed
    // caption.
    if (!IsPreviewDesign && captions.size() > 1)
        captions[1] = DQLoadStr(45272);
    return captions;
}

void TDQDesignSession::SetPageTabs()
{
    if (FWindow)
        FWindow->ShowTabs(TabCaptions(), FActiveTab);
}

void TDQDesignSession::SelectTab(int Tab)
{
    if (Tab > 0 || IsPreviewDesign) {
        SetCurPage(IsPreviewDesign ? Tab : Tab - 1);
        return;
    }
    // The current page and its editor are kept while the script is shown; only the active tab
    // changes.
    FActiveTab = 0;
    if (FCurPageEditor)
        FCurPageEditor->Editor_Tab1Changed();
    if (FWindow) {
        FWindow->ShowTabs(TabCaptions(), FActiveTab);
        FWindow->ShowScriptPage();
    }
    EnableControls();
}

void TDQDesignSession::ChoosePageEditor()
{
    const TClass cls = DQPageEditorClassFor(Page->ClassName());
    // An editor is reused while the next page needs the same class, and dropped otherwise.
    if (FCurPageEditor && FCurPageEditor->ClassType() != cls)
        FCurPageEditor.reset();
    if (!FCurPageEditor) {
        // The pointer owns the new object until the cast has succeeded, so the throw below does
        // not leak it; after release the member is the only owner.
        std::unique_ptr<TObject> made(cls->Create(nullptr));
        auto *editor = dynamic_cast<TDQCustomPageEditor *>(made.get());
        if (!editor)
            throw EInvalidCast(QStringLiteral("%1 is no page editor").arg(cls->ClassName()));
        made.release();
        FCurPageEditor.reset(editor);
        FCurPageEditor->SetSession(this);
        // Its settings' section is named after it.
        if (dynamic_cast<TDQReportPageEditor *>(editor))
            editor->SetName(QString::fromLatin1(DQPageEditorName));
    }
    // Runs for a reused editor too, since the page may have changed under it.
    FCurPageEditor->Editor_Init();
    FCurPageEditor->Editor_SetCurPage();
}
