// The report's side of a build: passes, the saved and restored template,
// the script, dialog and report pages in order, page numbers between
// template pages, and page-per-page composition.
#include <QMap>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/core/StringTable.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PrintSettings.h"
#include "report/interp/InterpreterErrors.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptMemory.h"
#include "report/model/Bases.h"
#include "report/model/LibrarySettings.h"
#include "report/model/OutlineSubReport.h"

namespace {

// A template with a cross-tab or a child sub-report is prepared without
// compression: those pages are written to again after they were finished.
bool HaveCross(TDQPages *Pages)
{
    bool found = false;
    for (int i = 0; i < Pages->Count(); ++i) {
        TDQCustomPage *page = Pages->Pages(i);
        page->SetIsSubReportPage(false);
        for (TDQView *v : page->Objects())
            if (v->IsCrossView() || v->FIsCrossBand)
                found = true;
            else if (auto *sub = dynamic_cast<TDQSubReportView *>(v); sub && sub->SubReportType() == dqstChild)
                found = true;
    }
    return found;
}

// Pages whose sub-reports lead back to themselves would each wait for the
// other to print: none prints, and the build would end with no page.
void CheckSubReportCycles(TDQPages *Pages)
{
    const int count = Pages->Count();
    const auto embedded = [&](int aPage) {
        QList<int> list;
        for (TDQView *v : Pages->Pages(aPage)->Objects())
            if (auto *sub = dynamic_cast<TDQSubReportView *>(v);
                sub && sub->SubPage() >= 0 && sub->SubPage() < count && sub->SubPage() != aPage)
                list << sub->SubPage();
        return list;
    };
    // Depth first from every page; a page met again on the path closes a
    // cycle.
    std::vector<int> state(size_t(count), 0); // 0 unseen, 1 on the path, 2 done
    QList<int> path;
    std::function<void(int)> visit = [&](int aPage) {
        state[size_t(aPage)] = 1;
        path << aPage;
        for (int next : embedded(aPage)) {
            if (state[size_t(next)] == 1) {
                QStringList names;
                for (qsizetype i = path.indexOf(next); i < path.size(); ++i)
                    names << u'"' + Pages->Pages(path[i])->Name() + u'"';
                names << u'"' + Pages->Pages(next)->Name() + u'"';
                throw Exception(QStringLiteral("Sub-reports form a cycle (%1): a page cannot print inside itself")
                                    .arg(names.join(QStringLiteral(" -> "))));
            }
            if (state[size_t(next)] == 0)
                visit(next);
        }
        path.removeLast();
        state[size_t(aPage)] = 2;
    };
    for (int i = 0; i < count; ++i)
        if (state[size_t(i)] == 0)
            visit(i);
}

} // namespace

bool TDQReport::PrepareReport()
{
    // A script handler of this report still runs (a preview click's): the
    // build would compile its program under it.
    if (FBuild.FBusy || FOutsideScripts > 0)
        return false;
    FBuild.FBusy = true;
    const TDQCompressionLevel savedLevel = FCompressLevel;
    if (!FBuild.FDrillDownList)
        FBuild.FDrillDownList = std::make_unique<QStringList>();
    if (FPreview)
        SetCurPreview(nullptr);
    FBuild.FMasterReport = nullptr;
    // What the script made for the last build goes before this one counts
    // against the budget (it lived on for the events of the pages drawn
    // and clicked since).
    FScriptEngine->ScriptObjects().FreeAll();
    FBuild.BeginBuild(Now());
    // Data sets and their fields may have changed since the last build.
    FDictionary->ForgetNotFields();
    FErrorFlag = false;
    FErrorMsg.clear();
    FTerminated = false;
    FStopRequested = false;
    FBuild.FCancelled = false;
    FStatementsToClock = 0;
    FScriptPumpClock.start();
    FBuildClock.start();
    FLimitsMemoryCheckedAt = 0;
    // What the script makes counts from here against the user's budget.
    SetScriptMemoryBudget(DQScriptMemoryBudget());
    TScriptMemoryRun memoryRun;
    SetScriptRunTimeLimit(DQBuildTimeLimit());
    // The printer's facts are read once for this build: a printer that
    // did not answer before is asked again now, and not for every page.
    GetPrinter()->RetryUnansweredPrinter();
    SetPrinterName(FPrinterName);
    FEndPages->Clear();
    // The window goes with the build, however the build ends.
    TScopeExit freeProgress([this] { FreeProgressForm(); });
    if (WantsProgressWindow())
        CreateProgressForm(false);

    TMemoryStream saved;
    SaveToStream(&saved);
    if (HaveCross(FPages.get()))
        FCompressLevel = dqzcNone;
    FEndPages->SetCompressionFromReport();
    // BuildPass may leave the pages of a first pass uncompressed; every
    // pass starts with the list's own setting, and so does what follows.
    const bool compressPages = FEndPages->FStreamCompressed;
    FOnBeginDoc(this);

    FBuild.FPageNo = 0;
    FErrorFlag = false;
    {
        // The preview hears of the build's end however it ends: a window
        // left in its building state could never be closed.
        struct EndPrepare
        {
            TDQReport *R;
            bool Began = false;
            ~EndPrepare()
            {
                if (!Began)
                    return;
                if (TDQCustomPreview *p = R->FCurPreview)
                    p->EndPrepareReport(R, R->FThreadPrepareReport);
                else if (TDQCustomPreview *p = R->FPreview)
                    p->EndPrepareReport(R, false);
            }
        } endPrepare{this};
        int passes = FDoublePass ? 2 : 1;
        FBuild.FPassFollows = false;
        FBuild.FFinalRuns = 0;
        FBuild.FFinalPassRead = false;
        for (int i = 1; i <= passes && !FTerminated && !FErrorFlag; ++i) {
            FEndPages->Clear();
            FEndPages->FStreamCompressed = compressPages;
            FBuild.FFinalPass = i == passes;
            if (TDQCustomPreview *p = FCurPreview)
                p->BeginPrepareReport(this, FThreadPrepareReport);
            else if (TDQCustomPreview *p = FPreview)
                p->BeginPrepareReport(this, false);
            endPrepare.Began = true;
            FBuild.FFinalRuns += FBuild.FFinalPass ? 1 : 0;
            DoBuildReport(i == 1, FBuild.FFinalPass);
            // "Page N of M" read the count of the pass before: where the
            // last pass made other pages, it runs once more with its own,
            // unless the script's final-pass code ran in it (the script
            // sees one final pass).
            if (std::exchange(FBuild.FPassFollows, false))
                ++passes;
        }
        FOnEndDoc(this);
    }
    FEndPages->FStreamCompressed = compressPages;

    // What the script made and left unplaced stays for the events that
    // fire while the pages are drawn, printed or clicked; it goes with the
    // next build or the report. What it placed on a page goes with the
    // template it changed. The working folder comes back now.
    FScriptEngine->ScriptObjects().RestoreCurrentDir();
    // The template as it was: scripts and the build may have changed it.
    const bool errorFlag = FErrorFlag;
    const QString errorMsg = FErrorMsg;
    const bool canRebuild = FCanRebuild;
    try {
        saved.SetPosition(0);
        LoadFromStream(&saved);
    } catch (const Exception &) {
    }
    FErrorFlag = errorFlag;
    FErrorMsg = errorMsg;
    FCanRebuild = canRebuild;
    // The template's objects and pages were all replaced.
    FBuild.FPageBuild.clear();
    FBuild.FCurrentBand = nullptr;
    FBuild.FCurrentPage = nullptr;
    FBuild.FCurrentView = nullptr;
    FCompressLevel = savedLevel;
    // Scripts bind these again in the next build's main block.
    FOnScriptBeginReport = nullptr;
    FOnScriptEndReport = nullptr;

    if (!FErrorFlag) {
        if (FPageCompositeMode == dqPagePerPage && FEndPages->Count() > 0 && FPages->Count() > 1)
            ChangePagesPos();
        // A dialog page cancelled the build that runs inside the window.
        if (FBuild.FDontShowReport && FThreadPrepareReport && FCurPreview && FCurPreview != FPreview)
            FCurPreview->CloseForm();
    } else if (FShowErrorMsg && !MasterReport()->FStopRequested) {
        // A build the user stopped needs no message.
        DQShowMessage(FErrorMsg, DQLoadStr(47206));
    }
    // The user's stop (Cancel, closing the window) between two bands ends
    // the build as surely as one inside a script: not a finished report.
    FBuild.FCancelled = MasterReport()->FStopRequested;
    if (FBuild.FCancelled && FErrorMsg.isEmpty())
        FErrorMsg = DQLoadStr(47214);
    FBuild.FBusy = false;
    return !FErrorFlag && !FBuild.FCancelled;
}

void TDQReport::DoBuildReport(bool FirstPass, bool FinalPass)
{
    FBuild.FFlag_TableEmpty = FBuild.FFlag_TableEmpty1 = false;
    FBuild.FHookList.clear();
    FBuild.FCurrentBand = nullptr;
    FBuild.FCurrentPage = nullptr;
    try {
        if (FirstPass)
            CheckSubReportCycles(FPages.get());
        // The program is read and run once per build: a later pass calls
        // the routines the first one compiled.
        if (FirstPass) {
            // A report script is a program body ("begin ... end."),
            // optionally with declarations before it; the header goes on
            // its first line so that error lines stay where the author
            // sees them.
            TStringList source;
            source.Assign(FScript.get());
            if (source.Count() > 0) {
                const QString head = source.Text().trimmed();
                if (!head.startsWith(u"program ", Qt::CaseInsensitive) &&
                    !head.startsWith(u"unit ", Qt::CaseInsensitive))
                    source.SetStrings(0, QStringLiteral("program Report; ") + source.Strings(0));
            }
            FScriptEngine->SetPas(&source);
            const bool hasScript = FScript->Count() > 1;
            // Known routines first: the objects' events bind to them. With
            // no script, none of an earlier one's routines may stay known.
            if (hasScript)
                FScriptEngine->CompileProgram();
            else
                FScriptEngine->Init();
            const QString upper = FScript->Text().toUpper();
            const bool createEvents =
                upper.contains(u".ONBEFORECREATEOBJECTS") || upper.contains(u".ONAFTERCREATEOBJECTS");
            // The objects are bound to their events after the main block
            // when it names the creation events, or by default page by page
            // just before each page is prepared (BuildPass); before the
            // main block only without LaterBuildEvents.
            FTmpObjectsPending = !createEvents && FLaterBuildEvents;
            if (createEvents) {
                if (hasScript)
                    RunScriptMainBlock();
                for (int i = 0; i < FPages->Count(); ++i)
                    FPages->Pages(i)->BuildTmpObjects();
            } else {
                if (!FLaterBuildEvents)
                    for (int i = 0; i < FPages->Count(); ++i)
                        FPages->Pages(i)->BuildTmpObjects();
                if (hasScript)
                    RunScriptMainBlock();
            }
        } else {
            FTmpObjectsPending = false;
        }
        FBuild.FDontShowReport = false;
        FCanRebuild = true;
        FDocMode = dqdmPreviewing;
        FBuild.FFinalPass = FinalPass;
        FEndPages->Clear();
        FBuild.FPageNo = 0;
        // Each pass numbers its pages from the first: a group that restarted
        // the numbering in the pass before has not yet done so in this one.
        FBuild.FStartPageNo = 0;
        // Names resolved to data-set fields, and names found to be none,
        // are looked up afresh: a data set's fields may have changed
        // since (a query run again with other columns).
        FDictionary->ClearCache();
        FOnScriptBeginReport(this);
        // Inside the preview window the preview itself shows the progress.
        if ((!FThreadPrepareReport || !FCurPreview) && WantsProgressWindow())
            ShowProgressForm(DQLoadStr(FinalPass ? 47205 : 47204), true);
        {
            // Whoever follows the final pass's pages hears of its end
            // however it ends, before the template is restored.
            TScopeExit endFinal([this] { FEndPages->EndFinalPages(); });
            if (FinalPass)
                FEndPages->BeginFinalPages();
            BuildPass();
            FEndPages->FinishPages();
        }
        MasterReport()->Build().FTotalPages = FEndPages->Count();
        FOnScriptEndReport(this);
    } catch (const EInterpreterError &e) {
        FTerminated = true;
        FErrorFlag = true;
        FErrorMsg = QStringLiteral("Script Error:\r\n%1: %2").arg(e.FErrCode).arg(e.Message());
        if (e.FErrPos >= 0)
            FErrorMsg += QStringLiteral("\r\nat Postion:%1").arg(e.FErrPos);
    } catch (const Exception &e) {
        FTerminated = true;
        FErrorFlag = true;
        // A native error the script ran into (a division by zero, its own
        // raise) was recorded with the unit and line where it stood.
        const EInterpreterError *last = FScriptEngine ? FScriptEngine->LastError() : nullptr;
        if (last && last->FErrCode > 0 && last->FExceptionPos)
            FErrorMsg = QStringLiteral("Script Error:\r\n") + last->Message();
        else if (FErrorMsg.isEmpty())
            FErrorMsg = e.Message(); // not the script's: the error's own words, never empty
    } catch (const std::bad_alloc &) {
        // Memory ran out: the build fails, the program goes on.
        FTerminated = true;
        FErrorFlag = true;
        FErrorMsg = QStringLiteral("Out of memory: the build was stopped");
    }
    FBuild.FHookList.clear();
    FTmpObjectsPending = false;
}

void TDQReport::RunScriptMainBlock()
{
    FScriptMainBlock = true;
    TScopeExit reset([this] { FScriptMainBlock = false; });
    FScriptEngine->Run();
}

void TDQReport::BuildPass()
{
    TDQPages *pages = FPages.get();
    // A multiple report prints its pages once for each record of its data
    // set; the data set's pass ends with the build's, however it ends.
    TDQDataset *multiple = FReportType == dqrtMultiple ? FDataset : nullptr;
    // A template names its data set: found for this pass as a band's is,
    // and the report's data set while it runs.
    const bool byName = FReportType == dqrtMultiple && !multiple && !FDataSetName.isEmpty();
    if (byName) {
        QString real;
        multiple = FDictionary->FindDataSet(FDataSetName, Owner(), real);
        if (!multiple)
            throw Exception(QStringLiteral("multiple report: no data set \"%1\"").arg(FDataSetName));
        SetDataset(multiple);
    }
    TScopeExit forget([this, byName] {
        if (byName)
            SetDataset(nullptr);
    });
    if (multiple) {
        multiple->Init();
        multiple->First();
    }
    TScopeExit unprepare([pages, multiple] {
        for (int i = 0; i < pages->Count(); ++i)
            if (!pages->Pages(i)->IsDialogPage())
                pages->Pages(i)->UnPreparePage();
        for (int i = 0; i < pages->Count(); ++i)
            if (pages->Pages(i)->IsDialogPage())
                pages->Pages(i)->UnPreparePage();
        if (multiple)
            multiple->Exit();
    });

    for (int i = 0; i < FPages->Count(); ++i)
        FPages->Pages(i)->SetParentPage(nullptr);
    for (int i = 0; i < FPages->Count() && !FBuild.FDontShowReport; ++i) {
        TDQCustomPage *page = FPages->Pages(i);
        if (!page->IsDialogPage())
            continue;
        if (FTmpObjectsPending)
            page->BuildTmpObjects();
        page->PreparePage();
        if (FBuild.FDontShowReport)
            MasterReport()->FTerminated = true;
    }
    if (FBuild.FDontShowReport)
        return;
    bool hooked = false;
    for (int i = 0; i < FPages->Count(); ++i)
        if (auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(i))) {
            if (FTmpObjectsPending)
                page->BuildTmpObjects();
            page->PreparePage();
            hooked = hooked || FBuild.HaveHookObject;
        }
    // What one page needs placed in both passes holds for the whole pass.
    FBuild.HaveHookObject = hooked;
    if (FErrorFlag)
        return;
    TDQReport *master = MasterReport();
    // The first of two passes counts the pages and the totals; its pages
    // are emptied when the final pass starts. Few objects go onto them (a
    // band split by a page break, the rows of a sub-report), so they are
    // kept as written instead of being compressed one by one. With hooked
    // objects every object is placed in both passes: those pages stay
    // compressed, a long report's pages would otherwise all go to the
    // temporary file uncompressed.
    if (master == this && FDoublePass && !FBuild.FFinalPass && !hooked)
        FEndPages->FStreamCompressed = false;
    for (int i = 0; i < FPages->Count(); ++i)
        if (auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(i)))
            DQPrepareAggrObjects(page);
    for (;;) {
        PrintReportPages();
        if (!multiple || master->FTerminated || FErrorFlag)
            break;
        multiple->Next();
        master->CheckBuildLimits(dqbsReadRows, nullptr);
        if (multiple->Eof())
            break;
    }
    SetAutoPageHeight();
    if (master == this && FDoublePass && FBuild.FFinalPass && FBuild.FFinalRuns == 1 && !FTerminated && !FErrorFlag)
        FBuild.FPassFollows = FEndPages->Count() != FBuild.FTotalPages && !FBuild.FFinalPassRead;
}

void TDQReport::PrintReportPages()
{
    TDQReport *master = MasterReport();
    InternalOnProgress(master->Build().FPageNo + 1, false);
    for (int i = 0; i < FPages->Count() && !master->FTerminated && !FErrorFlag; ++i) {
        auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(i));
        if (!page)
            continue;
        FBuild.FCurrentPage = page;
        page->PageBuild().FPageNumber = i + 1;
        if (!page->Visible() && page->FOnActivate)
            page->FOnActivate(page);
        if (!page->Visible() || page->IsSubReportPage())
            continue;
        TPicture *pic = page->bkPicture();
        master->FEndPages->AddbkPicture(page->GetspMarginLeft(4), page->GetspMarginLeft(5),
                                        pic ? pic->Width() : 0,
                                        pic ? pic->Height() : 0, pic);
        page->PageBuild().FStartPageNo = master->Build().FPageNo;
        if (page->FResetPageNo)
            master->Build().FStartPageNo = master->Build().FPageNo;
        TDQPageGenerator(*page, master->FEndPages.get()).PrintPage();
        SetAppendFlag(i + 1);
    }
}

void TDQReport::SetAutoPageHeight()
{
    TDQEndPages *pages = MasterReport()->FEndPages.get();
    if (!GetFlags(0) || pages->Count() == 0)
        return;
    TDQEndPage *page = pages->Pages(pages->Count() - 1);
    // The objects are read to be measured and go again.
    page->StreamToObjects(this, false);
    TScopeExit drop([page] { page->RemoveCachePage(); });
    int lowest = 0;
    for (TDQView *v : page->CachePage()->Objects())
        lowest = std::max(lowest, v->GetspLeft(1) + v->GetspLeft(3));
    page->FmmMarginBottom = 0;
    page->FPageSize = 256;
    // A prepared page keeps its height in tenths of a millimetre up to
    // 0x7FFF (3.27 m): objects further down are cut off there, instead of
    // a page being written that cannot be read back.
    const int tallest = DQToScreenPixels(0x7FFF * 100, dqutMMThousandths);
    const int height = std::clamp(lowest + page->GetspMarginLeft(1) + FIncPageLength + 2, 1, tallest);
    page->PrinterInfo.ScreenPageHeight = height;
    page->FPageHeight = std::min(DQToMMThousandths(height, dqutScreenPixels) / 100, 0x7FFF);
}

void TDQReport::SetAppendFlag(int Position)
{
    TDQReport *master = MasterReport();
    TDQReportPage *next = nullptr;
    for (int i = Position; i < FPages->Count() && !next; ++i)
        next = dynamic_cast<TDQReportPage *>(FPages->Pages(i));
    const bool append = next && next->FPrintToPrevPage;
    if (append && master->Build().FPageNo > 0)
        --master->Build().FPageNo;
    master->Build().FAppendFlag = append;
    if (!append)
        master->Build().FPageNo = master->FEndPages->Count();
    InternalOnProgress(master->Build().FPageNo, false);
}

void TDQReport::ChangePagesPos()
{
    // Interleaved by template position in order of appearance: A1, B1, A2,
    // B2, A3, B3, then whatever one template page has more.
    QList<int> positions;
    QMap<int, QList<TDQEndPage *>> byPosition;
    for (int i = 0; i < FEndPages->Count(); ++i) {
        TDQEndPage *p = FEndPages->Pages(i);
        if (!byPosition.contains(p->FPageNumber))
            positions << p->FPageNumber;
        byPosition[p->FPageNumber] << p;
    }
    QList<TDQEndPage *> order;
    for (int round = 0; order.size() < FEndPages->Count(); ++round)
        for (int pos : positions)
            if (round < byPosition[pos].size())
                order << byPosition[pos][round];
    FEndPages->Reorder(order);
}
