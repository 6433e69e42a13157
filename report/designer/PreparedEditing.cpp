// The design session on one prepared page: the page is the report's only
// page while it is edited, and the prepared-page bar moves between pages,
// storing or dropping the edits of the page it leaves.
#include "report/designer/DesignSession.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

int TDQDesignSession::PreparedPageCount() const
{
    return FReport && FReport->EndPages() ? FReport->EndPages()->Count() : 0;
}

bool TDQDesignSession::StorePreparedPage()
{
    if (!FReport || !IsPreviewDesign || !FReport->StorePreparedPageEdits(EndPageNo))
        return false;
    FPreparedStored = true;
    return true;
}

bool TDQDesignSession::EditPreparedPage(int Index)
{
    if (!FReport || !IsPreviewDesign || Index < 0 || Index >= PreparedPageCount())
        return false;
    if (GetModified()) {
        TDQDesignerAnswer answer = dqanYes;
        if (!AutoSave)
            answer = FPrompts ? FPrompts->AskYesNoCancel(DQLoadStr(47006), DQLoadStr(47306) + u'?') : dqanCancel;
        if (answer == dqanCancel)
            return false;
        if (answer == dqanYes)
            StorePreparedPage();
    }
    // Nothing may point into the page that goes.
    UnSelectAll();
    if (FInspector)
        FInspector->ClearObjects();
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    Page = nullptr;
    FReport->Build().FCurrentPage = nullptr;
    TScopeExit finally([this] {
        // Shown again whether the page opened or not.
        FCurPage = -1;
        SetCurPage(0);
        SetObjectsID();
    });
    FReport->OpenPreparedPageAsTemplate(Index);
    // The steps of the page left do not apply to this one.
    FHistory.Clear();
    SetModified(false);
    EndPageNo = Index;
    return true;
}

bool TDQDesignSession::StepPreparedPage(TPreparedStep Step)
{
    const int count = PreparedPageCount();
    switch (Step) {
    case dqpsFirst:
        return EndPageNo != 0 && EditPreparedPage(0);
    case dqpsPrior:
        return EndPageNo > 0 && EditPreparedPage(EndPageNo - 1);
    case dqpsNext:
        return EndPageNo < count - 1 && EditPreparedPage(EndPageNo + 1);
    case dqpsLast:
        return EndPageNo + 1 != count && count > 0 && EditPreparedPage(count - 1);
    }
    return false;
}

bool TDQDesignSession::GoToPreparedPage(const QString &Text)
{
    bool ok = false;
    const qlonglong n = Text.trimmed().toLongLong(&ok);
    const int count = PreparedPageCount();
    if (!ok || count == 0)
        return false;
    const int index = static_cast<int>(std::clamp<qlonglong>(n - 1, 0, count - 1));
    return index != EndPageNo && EditPreparedPage(index);
}
