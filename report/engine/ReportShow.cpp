// Showing a report: the build inside the preview window from a timer, the
// preview control a report may be attached to, printing through the print
// dialog, editing one prepared page, and prepared pages in blob fields.
#include <QCoreApplication>
#include <algorithm>
#include <QFileInfo>
#include <QTimer>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Stream.h"
#include "platform/core/StringTable.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/PrintSettings.h"
#include "report/model/Bases.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

namespace {

QString PreviewCaption(const TDQReport &r)
{
    QString name = r.ReportInfo.Title;
    if (name.isEmpty() && !r.FileName().isEmpty())
        name = QFileInfo(r.FileName()).fileName();
    if (name.isEmpty())
        name = DQLoadStr(47209);
    return DQLoadStr(47207) + QStringLiteral(" - ") + name;
}

} // namespace

void TDQReport::SetPreview(TDQCustomPreview *Value)
{
    if (FPreview == Value)
        return;
    if (FPreview && FPreview != FCurPreview)
        FPreview->RemoveFreeNotification(this);
    FPreview = Value;
    if (FPreview)
        FPreview->FreeNotification(this);
}

void TDQReport::SetCurPreview(TDQCustomPreview *Value)
{
    if (FCurPreview == Value)
        return;
    if (FCurPreview && FCurPreview != FPreview)
        FCurPreview->RemoveFreeNotification(this);
    FCurPreview = Value;
    if (FCurPreview)
        FCurPreview->FreeNotification(this);
}

void TDQReport::Notification(TComponent *AComponent, TOperation Operation)
{
    TDQCustomReport::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FCurPreview)
        FCurPreview = nullptr;
    if (AComponent == FPreview)
        FPreview = nullptr;
    if (AComponent == FDataset)
        FDataset = nullptr;
    if (AComponent == FDataDictionary)
        FDataDictionary = nullptr;
}

void TDQReport::DisconnectPreviews()
{
    if (FTimer)
        FTimer->stop();
    // The window shows this report's pages: it must let go of them (and
    // close) before they are freed.
    for (TDQCustomPreview *p : {FCurPreview, FPreview}) {
        if (!p)
            continue;
        p->Connect(nullptr);
        if (p == FCurPreview && p != FPreview)
            p->CloseForm();
    }
    SetCurPreview(nullptr);
    SetPreview(nullptr);
}

bool TDQReport::TimerPending() const { return FTimer && FTimer->isActive(); }

void TDQReport::ShowReport()
{
    if (FBuild.FBusy)
        return;
    SetCurPreview(nullptr);
    if (!FThreadPrepareReport || FPreview) {
        TRestoreValue restore(FThreadPrepareReport, false);
        PrepareReport();
        ShowPreparedReport();
        return;
    }
    if (!FTimer) {
        // The build starts at the event loop's next turn, once the window
        // is up; its first page then shows as soon as it is finished.
        FTimer = std::make_unique<QTimer>();
        FTimer->setSingleShot(true);
        FTimer->setInterval(0);
        QObject::connect(FTimer.get(), &QTimer::timeout, [this] { OnTimerPrepareReportEvent(); });
    }
    FEndPages->Clear();
    FTimer->start();
    ShowPreparedReport();
}

void TDQReport::OnTimerPrepareReportEvent()
{
    if (FTimer)
        FTimer->stop();
    // The window binds its control before it shows; a window that could
    // not be made, or that is already closed, gets no build.
    if (!FCurPreview)
        DQRunPendingEvents();
    if (!FCurPreview)
        return;
    PrepareReport();
}

void TDQReport::ShowPreparedReport()
{
    FBuild.Flag_PrintBackGroundPicture = true;
    if (!FThreadPrepareReport && FEndPages->Count() == 0)
        return;
    FBuild.FCurrentBand = nullptr;
    FBuild.FCurrentPage = nullptr;
    FBuild.FMasterReport = this;
    FDocMode = dqdmPreviewing;
    if (FPreview) {
        SetCurPreview(FPreview);
        FPreview->ShowReport(this);
        return;
    }
    IDQEngineUi *ui = DQEngineUi();
    IDQPreviewWindow *window = ui ? ui->CreatePreviewWindow(this) : nullptr;
    if (!window) {
        if (FTimer)
            FTimer->stop();
        return;
    }
    if (TDQCustomPreview *control = window->Preview()) {
        control->SetOptions(FPreviewOptions.get());
        SetCurPreview(control);
    }
    window->SetCaption(PreviewCaption(*this));
    // A modal window returns here when it has closed (and freed itself).
    window->Execute(this);
    // The window's pending show and layout events; not the timers, so a
    // modeless window's build always starts from the caller's loop.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents();
}

void TDQReport::InternalOnProgress(int aPageNo, bool aPrinting)
{
    if (FOnProgress)
        FOnProgress(aPageNo);
    if (!aPrinting && FCurPreview) {
        FCurPreview->InternalOnProgress(this, aPageNo, FThreadPrepareReport);
    } else if (FProgressForm && WantsProgressWindow()) {
        TDQReport *master = MasterReport();
        QString line = FProgressForm->FirstCaption() + QStringLiteral("  ") + QString::number(aPageNo);
        if (aPrinting || (master->FDoublePass && master->Build().FFinalPass))
            line += u' ' + DQLoadStr(47199) + u' ' + QString::number(master->Build().FTotalPages);
        FProgressForm->SetLine(0, line);
    }
    if (!aPrinting && FPreview && FPreview != FCurPreview)
        FPreview->InternalOnProgress(this, aPageNo, false);
    // A build that nothing shows (no preview, window or progress handler)
    // lets the pending events run now and then rather than after every
    // page: only a stop request or the caller's timers wait for them.
    const bool shown = aPrinting || FCurPreview || FPreview || FOnProgress || (FProgressForm && WantsProgressWindow());
    if (!shown && FScriptPumpClock.isValid() && FScriptPumpClock.elapsed() < ScriptPumpIntervalMs)
        return;
    FScriptPumpClock.start();
    DQRunPendingEvents();
}

bool TDQReport::WantsProgressWindow() const { return FShowProgress && !FOnProgress; }

void TDQReport::CreateProgressForm(bool ShowBar)
{
    if (!FProgressForm) {
        IDQEngineUi *ui = DQEngineUi();
        FProgressForm = ui ? ui->CreateProgressWindow() : nullptr;
    }
    if (FProgressForm)
        FProgressForm->Init(this, ShowBar);
}

void TDQReport::FreeProgressForm() { FProgressForm.reset(); }

void TDQReport::ShowProgressForm(const QString &FirstCaption, bool WithFirstPage)
{
    if (!FProgressForm)
        return;
    QString caption = DQLoadStr(47203);
    if (!ReportInfo.Title.isEmpty())
        caption += QStringLiteral(" - ") + ReportInfo.Title;
    FProgressForm->SetCaption(caption);
    FProgressForm->SetFirstCaption(FirstCaption);
    FProgressForm->SetLine(0, WithFirstPage ? FirstCaption + QStringLiteral("  1") : FirstCaption);
    FProgressForm->Show();
}

bool TDQReport::PrintDialog(TDQPrintRequest &Out, int aCurrentPage)
{
    TDQReport &R = *this;
    R.Build().ResetPrintRun();
    IDQEngineUi *ui = DQEngineUi();
    // Only the default and the virtual entry: no printer is installed. The
    // print dialog can still print to a file; without it there is nowhere
    // to print to.
    if (DQPrinters()->IsEmpty() && R.GetPrinter()->FileName().isEmpty() && (!ui || !R.FShowPrintDialog)) {
        DQShowMessage(DQLoadStr(47210), DQLoadStr(47206));
        return false;
    }
    TDQPrintDialogOptions o;
    o.Copies = R.FDefaultCopies;
    o.Collate = R.FDefaultCollate;
    o.PrintBackGroundPicture = !R.FPrintbackgroundPicture;
    o.ColorPrint = R.FColorPrint;
    o.PrintOffsetTop = R.FmmPrintOffsetTop;
    o.PrintOffsetLeft = R.FmmPrintOffsetLeft;
    o.CanPrintCurrentPage = aCurrentPage > 0;
    // Asked for pages that are shown: the list must name one of them.
    o.PageCount = aCurrentPage > 0 && R.FEndPages ? R.FEndPages->Count() : 0;
    if (!R.FShowPrintDialog && R.PrinterIndex() == 1)
        R.SetPrinterIndex(0);
    if (!ui) {
        // No dialog to ask with: the report's own defaults.
        if (R.FShowPrintDialog)
            return false;
    } else if (!ui->PrintDialog(R.GetPrinter(), o, R.FShowPrintDialog)) {
        return false;
    }
    R.Build().ScaleFactor = o.ScaleFactor;
    R.Build().Flag_PrintBackGroundPicture = o.PrintBackGroundPicture;
    R.FColorPrint = o.ColorPrint;
    const bool offsetsChanged = o.PrintOffsetTop != R.FmmPrintOffsetTop || o.PrintOffsetLeft != R.FmmPrintOffsetLeft;
    R.FmmPrintOffsetTop = o.PrintOffsetTop;
    R.FmmPrintOffsetLeft = o.PrintOffsetLeft;
    if (offsetsChanged)
        R.SaveReportOptions()->SaveReportSetting(&R, QString(), false);
    R.Build().ScalePageWidth = o.ScalePageWidth;
    R.Build().ScalePageHeight = o.ScalePageHeight;
    R.Build().ScalePageSize = o.ScalePageSize;
    R.Build().PrintDuplex = std::clamp(o.Duplex, 0, 3);
    Out.PageText = o.PageChoice == TDQPrintDialogOptions::pcList      ? o.PageText
                   : o.PageChoice == TDQPrintDialogOptions::pcCurrent && aCurrentPage > 0 ? QString::number(aCurrentPage)
                                                                          : QString();
    Out.Copies = o.Copies;
    Out.Collate = o.Collate;
    Out.Parity = TDQPrintPages(std::clamp(o.PrintPages, 0, 2));
    return true;
}

bool TDQReport::PrintReport()
{
    if (FBuild.FBusy)
        return false;
    const QString printerName = FPrinterName;
    TDQCustomPreview *preview = FPreview;
    SetPreview(nullptr);
    struct Restore
    {
        TDQReport *R;
        TDQCustomPreview *P;
        QString Name;
        ~Restore()
        {
            R->SetPreview(P);
            R->FPrinterName = Name;
            if (!Name.isEmpty())
                R->SetPrinterName(Name);
        }
    } restore{this, preview, printerName};
    FBuild.Flag_PrintBackGroundPicture = true;
    TDQPrintRequest req;
    if (!PrintDialog(req))
        return false;
    const bool background = FBuild.Flag_PrintBackGroundPicture;
    const int32_t top = FmmPrintOffsetTop, left = FmmPrintOffsetLeft;
    const QString chosen = GetPrinter()->GetPrinterName();
    const int scale = FBuild.ScaleFactor, scaleSize = FBuild.ScalePageSize;
    const int scaleW = FBuild.ScalePageWidth, scaleH = FBuild.ScalePageHeight;
    FPrinterName = chosen;
    const bool saved = FThreadPrepareReport;
    FThreadPrepareReport = false;
    const bool built = PrepareReport();
    FThreadPrepareReport = saved;
    if (!built)
        return false;
    // The build resets the print-time fields.
    FBuild.Flag_PrintBackGroundPicture = background;
    FmmPrintOffsetTop = top;
    FmmPrintOffsetLeft = left;
    FBuild.ScaleFactor = scale;
    FBuild.ScalePageSize = scaleSize;
    FBuild.ScalePageWidth = scaleW;
    FBuild.ScalePageHeight = scaleH;
    return PrintPreparedReport(req.PageText, req.Copies, req.Parity, req.Collate);
}

bool TDQReport::PrintPreparedReportDlg()
{
    FBuild.ResetPrintRun();
    if (DQPrinters()->IsEmpty() && GetPrinter()->FileName().isEmpty() && (!DQEngineUi() || !FShowPrintDialog)) {
        DQShowMessage(DQLoadStr(47210), DQLoadStr(47206));
        return false;
    }
    if (FPreview) {
        FPreview->Print();
        return true;
    }
    TDQPrintRequest req;
    if (!PrintDialog(req))
        return false;
    return PrintPreparedReport(req.PageText, req.Copies, req.Parity, req.Collate);
}

bool TDQReport::EditPreparedReport(int aIndex)
{
    if (!DQDesignerClass || aIndex < 0 || aIndex >= FEndPages->Count() || FBuild.FBusy)
        return false;
    // The designer works on the prepared page as the report's only page:
    // the template is kept and put back, so that only the prepared page
    // takes the changes.
    TMemoryStream saved;
    SaveToStream(&saved);
    std::unique_ptr<TDQReportDesigner> form = DQDesignerClass();
    if (!form)
        return false;
    struct Finally
    {
        TDQReport *R;
        TMemoryStream &S;
        std::unique_ptr<TDQReportDesigner> &Form;
        TDQReportDesigner *OpenDesigner;
        TDQReportDesigner *ReportDesigner;
        bool Modified;
        ~Finally()
        {
            // The designer goes while the page it shows still exists.
            Form.reset();
            R->FDesigning = false;
            R->FDesigner = ReportDesigner;
            DQDesigner = OpenDesigner;
            // Changed before, or pages stored by the designer.
            const bool modified = Modified || R->Modified();
            try {
                R->ClosePreparedPageTemplate();
                S.SetPosition(0);
                R->LoadFromStream(&S);
            } catch (const Exception &) {
            }
            R->SetModified(modified);
            if (OpenDesigner)
                OpenDesigner->Resume(R->FPages->Pages(0));
        }
    } finally{this, saved, form, DQDesigner, FDesigner, Modified()};
    if (DQDesigner)
        DQDesigner->StepAside();
    FDesigning = true;
    FDocMode = dqdmDesigning;
    OpenPreparedPageAsTemplate(aIndex);
    DQDesigner = form.get();
    FDesigner = form.get();
    TDQDesignRequest request;
    request.Report = this;
    request.PreparedPage = true;
    request.EndPageNo = aIndex;
    request.AutoSave = FSaveDesignerAutoSave;
    const int result = form->Open(request);
    FSaveDesignerAutoSave = request.AutoSave;
    return result == 1;
}

void TDQReport::OpenPreparedPageAsTemplate(int aIndex)
{
    TDQEndPage *target = FEndPages->Pages(aIndex);
    if (!target)
        throw EListError(QStringLiteral("no prepared page %1").arg(aIndex + 1));
    // The target open already is read again from its stream.
    if (TDQReportPage *open = target->CachePage())
        FPages->PagesList().removeAll(open);
    target->StreamToObjects(this, false);
    TDQReportPage *page = target->CachePage();
    // Another prepared page open before is only taken out: its objects are
    // not the template's.
    for (int i = 0; i < FEndPages->Count(); ++i) {
        TDQEndPage *other = FEndPages->Pages(i);
        if (other != target && other->CachePage() && FPages->PagesList().contains(other->CachePage())) {
            FPages->PagesList().removeAll(other->CachePage());
            other->RemoveCachePage();
        }
    }
    FPages->Clear();
    FPages->Append(page);
    TDQBkPicture *bk = FEndPages->GetbkPicture(target->FbkPictureIndex);
    TGraphic *graphic = bk && bk->Picture() ? bk->Picture()->Graphic() : nullptr;
    if (graphic && !graphic->Empty()) {
        page->SetbkPicture(bk->Picture());
        page->bkPictureWidth = bk->Width();
        page->bkPictureHeight = bk->Height();
        page->SetspMarginLeft(4, bk->Left());
        page->SetspMarginLeft(5, bk->Top());
    } else {
        page->SetspMarginLeft(4, 0);
        page->SetspMarginLeft(5, 0);
    }
}

void TDQReport::ClosePreparedPageTemplate()
{
    for (int i = 0; i < FEndPages->Count(); ++i) {
        TDQEndPage *page = FEndPages->Pages(i);
        if (page->CachePage() && FPages->PagesList().contains(page->CachePage())) {
            FPages->PagesList().removeAll(page->CachePage());
            page->RemoveCachePage();
        }
    }
}

bool TDQReport::StorePreparedPageEdits(int aIndex)
{
    TDQEndPage *page = FEndPages->Pages(aIndex);
    if (!page || !page->CachePage() || !FPages->PagesList().contains(page->CachePage()))
        return false;
    page->ObjectsToStream(this);
    FCanRebuild = false;
    return true;
}
