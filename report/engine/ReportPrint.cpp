// Printing prepared pages, exporting them through a filter, and opening the
// designer: the operations of TDQReport that take prepared pages outside.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <utility>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Picture.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/ExportFilter.h"
#include "report/interp/InterpreterUnit.h"
#include "report/engine/PageText.h"
#include "report/engine/PrintSettings.h"
#include "report/model/PictureDraw.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

const TDQDesignerClass &DQDesignerClass = DQWindowHost().DesignerClass;
// The designer form now open, or null. It does not own the form: the guards in DesignReport and
// DesignPreviewedReport do, and they reset this pointer when the session ends.
TDQReportDesigner *DQDesigner = nullptr;

// Returns true at once when the script is unmodified since a successful compile. Otherwise the
// editor's text is first copied into the report, so the report's script is updated even if
// compiling then fails.
bool TDQReportDesigner::PreCompile()
{
    if (!GetModified() && FScriptCompiled)
        return true;
    if (!FReport)
        return false;
    try {
        if (TStrings *lines = GetEditorScript())
            FReport->Script()->Assign(lines);
        // The compiler gets a copy, so a header added below never ends up in the report's own
        // script.
        TStringList source;
        source.Assign(FReport->Script());
        if (source.Count() > 0) {
            const QString head = source.Text().trimmed();
            // The header is joined to the first line instead of being inserted as a line of its
            // own, which keeps the line numbers the compiler sees equal to those of the script. A
            // first line "begin" becomes "program Report; begin".
            if (!head.startsWith(u"program ", Qt::CaseInsensitive) && !head.startsWith(u"unit ", Qt::CaseInsensitive))
                source.SetStrings(0, QStringLiteral("program Report; ") + source.Strings(0));
        }
        FReport->ScriptEngine()->SetPas(&source);
        FReport->ScriptEngine()->CompileProgram();
    } catch (const Exception &) {
        return false;
    }
    FScriptCompiled = true;
    return true;
}

void TDQReportDesigner::Prepare(const TDQDesignRequest &Request)
{
    FReport = Request.Report;
    IsPreviewDesign = Request.PreparedPage;
    ShowModifyToolbar = Request.PreparedPage;
    IsPreviewDesignReport = Request.PreviewedReport;
    // For an ordinary design request AutoSave and EndPageNo keep the values they had.
    if (Request.PreparedPage) {
        AutoSave = Request.AutoSave;
        EndPageNo = Request.EndPageNo;
    }
}

int TDQReportDesigner::Open(TDQDesignRequest &Request)
{
    Prepare(Request);
    const int result = ShowModal();
    // AutoSave is handed back whatever the modal result was, so a changed choice survives a
    // cancelled dialog.
    Request.AutoSave = AutoSave;
    return result;
}

namespace {

int RoundInt(double v) { return static_cast<int>(Round(v)); }

// The title wins, then the file name without its directory, then a text from the string table.
QString DocumentName(const TDQReport &r)
{
    if (!r.ReportInfo.Title.isEmpty())
        return r.ReportInfo.Title;
    if (!r.FileName().isEmpty())
        return QFileInfo(r.FileName()).fileName();
    return DQLoadStr(47209);
}

// One print run over the prepared pages.
class TPrintRun
{
public:
    // The printer's file name is remembered here, so the target has to be set on the printer
    // before the run is constructed.
    TPrintRun(TDQReport &r, TDQPrinter &p, TDQPageList pages, TDQPrintPages parity)
        : R(r), P(p), Pages(std::move(pages)), Parity(parity), BaseFile(p.FileName())
    {
    }
    ~TPrintRun()
    {
        // The printer keeps its own target; further jobs only borrowed it.
        P.SetFileName(BaseFile);
    }

    bool CanPrint(int Index) const
    {
        // Index counts from 0, while page lists and parity count from 1: index 0 is page 1 and
        // therefore odd.
        const int n = Index + 1;
        if (!Pages.Contains(n))
            return false;
        if (Parity == dqppOdd && n % 2 == 0)
            return false;
        if (Parity == dqppEven && n % 2 == 1)
            return false;
        return true;
    }

    // The paper a page asks for: its own, or the scale-to paper (width and
    // height exchanged for a landscape page), with the scale factors.
    void Request(TDQEndPage *Page, int &Code, int &Width, int &Height)
    {
        // A negative ScalePageSize means no scale-to paper, so the page keeps its own paper at
        // scale 1. Besides filling the arguments, this method sets ScaleX and ScaleY, which
        // PrintOnePage uses for drawing; it must run for a page before that page is drawn.
        if (R.Build().ScalePageSize < 0) {
            Code = Page->FPageSize;
            Width = Page->FPageWidth;
            Height = Page->FPageHeight;
            ScaleX = ScaleY = 1;
            return;
        }
        Code = R.Build().ScalePageSize;
        Width = R.Build().ScalePageWidth;
        Height = R.Build().ScalePageHeight;
        if (Page->FPageOrientation == dqpoLandscape)
            std::swap(Width, Height);
        // Each axis is scaled separately: a page 2000 wide and 3000 high on paper 1000 by 1500
        // gives 0.5 for both. A page without a size falls back to 1, which avoids a division by
        // zero.
        ScaleX = Page->FPageWidth > 0 ? double(Width) / Page->FPageWidth : 1;
        ScaleY = Page->FPageHeight > 0 ? double(Height) / Page->FPageHeight : 1;
    }

    // The sides a page prints on: the print dialog's choice for the whole
    // run, unless it left each page its own.
    TDQDuplex Duplex(const TDQEndPage *Page) const
    {
        return R.Build().PrintDuplex != dqdpDefault ? TDQDuplex(R.Build().PrintDuplex) : Page->FDuplex;
    }

    // Sets up the printer between documents. Inside an open file document PrintOnePage uses
    // SetPaperInDocument instead.
    void Apply(TDQEndPage *Page)
    {
        int code = 0, width = 0, height = 0;
        Request(Page, code, width, height);
        P.SetColorPrint(R.FColorPrint);
        P.SetDuplex(Duplex(Page));
        P.SetPrinterInfo(code, width, height, Page->FPageBin, Page->FPageOrientation, true);
    }

    // A file target holds one document: the second and later jobs of a run
    // (pages or a handler asking for a new job) go to numbered files beside
    // it instead of overwriting it.
    // A document begins with its first page, so that a run or a job that
    // prints nothing sends no empty job.
    void BeginDoc() { Pending = true; }
    void EndDoc()
    {
        // Clearing the mark drops a job that was asked for but never received a page.
        Pending = false;
        if (P.Printing())
            P.EndDoc();
    }
    void StartPending()
    {
        if (!Pending)
            return;
        Pending = false;
        // Counts jobs really begun, not jobs asked for, so the numbered files have no gaps.
        ++Jobs;
        // The first job keeps the original name. With "out.pdf" as the target the second job goes
        // to "out-2.pdf" and the third to "out-3.pdf"; a name without a suffix simply gets the
        // number at its end.
        if (!BaseFile.isEmpty() && Jobs > 1) {
            const QFileInfo fi(BaseFile);
            const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
            P.SetFileName(fi.dir().filePath(fi.completeBaseName() + u'-' + QString::number(Jobs) + suffix));
        }
        P.BeginDoc();
    }

    // Prints one copy of the page. It first decides whether the page goes on in the current
    // document or needs a new one, then starts a pending document, opens the page and draws the
    // background picture below the content.
    void PrintOnePage(int Index)
    {
        TDQEndPage *page = R.EndPages()->Pages(Index);
        int code = 0, width = 0, height = 0;
        Request(page, code, width, height);
        // A page marked for a new job starts one unless it continues the
        // template page that was printed last.
        const bool newJob = Printed && page->FNewPrintJob && page->FPageNumber != LastPageNumber;
        // The paper is compared even for the first page of a run, because the printer was set up
        // for prepared page 1 and the run may begin at another page.
        if (newJob || !P.IsEqual(code, width, height, page->FPageBin, page->FPageOrientation, Duplex(page))) {
            if (!newJob && P.Printing() && !P.FileName().isEmpty()) {
                // A file holds pages of any size: the new paper goes on in
                // the same document.
                P.EndPage();
                P.SetColorPrint(R.FColorPrint);
                P.SetDuplex(Duplex(page));
                P.SetPaperInDocument(code, width, height, page->FPageBin, page->FPageOrientation);
            } else {
                // Reached for a marked new job, for new paper on a real printer, and when no
                // document is open yet. In the last case EndDoc merely clears the mark and
                // BeginDoc sets it again, so no empty job results.
                EndDoc();
                Apply(page);
                BeginDoc();
            }
        } else if (Printed && P.Printing()) {
            // Only a page already printed in this document needs closing; the first page of a job
            // has none before it.
            P.EndPage();
        }
        // Must come after the paper is chosen and before NewPage, which needs an open document.
        StartPending();
        // The page's own metrics are replaced by the printer's while it is drawn and put back
        // afterwards, so printing leaves the prepared page as it was.
        const TDQPageInfo saved = page->PrinterInfo;
        P.NewPage();
        P.FillPrinterInfo(page->PrinterInfo);
        const TDQPageInfo &info = page->PrinterInfo;
        TCanvas *canvas = P.Canvas();
        const double scale = R.Build().ScaleFactor / 100.0;

        TDQBkPicture *bk = R.EndPages()->GetbkPicture(page->FbkPictureIndex);
        if (R.Build().Flag_PrintBackGroundPicture && bk && bk->Picture() && bk->Picture()->Graphic() && info.ScreenPageWidth > 0 &&
            info.ScreenPageHeight > 0) {
            // The picture follows the page content at every scale.
            const double px = double(info.PrinterPageWidth) / info.ScreenPageWidth * scale * ScaleX;
            const double py = double(info.PrinterPageHeight) / info.ScreenPageHeight * scale * ScaleY;
            // px turns screen pixels into printer pixels. With 4800 printer pixels over 800 screen
            // pixels and a scale of 50 percent it is 3, so a picture 100 wide prints 300 wide.
            TRect rc{0, 0, RoundInt(bk->Width() * px), RoundInt(bk->Height() * py)};
            // The margin is added because the picture's position counts from it, and the printer's
            // offset is subtracted to move from paper coordinates to canvas coordinates.
            const int dx = RoundInt(bk->Left() * px) - info.PrinterOffsetX +
                           RoundInt(DQToScreenPixels(page->FmmMarginLeft, dqutMMThousandths) * px);
            const int dy = RoundInt(bk->Top() * py) - info.PrinterOffsetY +
                           RoundInt(DQToScreenPixels(page->FmmMarginTop, dqutMMThousandths) * py);
            rc.Left += dx;
            rc.Right += dx;
            rc.Top += dy;
            rc.Bottom += dy;
            DQPrintGraphic(canvas, rc, bk->Picture()->Graphic(), false, true, true);
        }

        // The rectangle spans the whole scaled paper and is then shifted by the scaled offset.
        // With a page width of 4800, ScaleX 0.5 and an offset of 100 it runs from -50 to 2350,
        // still 2400 wide.
        TRect rect{0, 0, RoundInt(scale * info.PrinterPageWidth * ScaleX), RoundInt(scale * info.PrinterPageHeight * ScaleY)};
        const int ox = RoundInt(info.PrinterOffsetX * ScaleX), oy = RoundInt(info.PrinterOffsetY * ScaleY);
        rect.Left -= ox;
        rect.Right -= ox;
        rect.Top -= oy;
        rect.Bottom -= oy;
        page->Draw(&R, canvas, rect);
        page->RemoveCachePage();
        page->PrinterInfo = saved;
        Printed = true;
        LastPageNumber = page->FPageNumber;
        // Also lets the progress window's Cancel through.
        R.InternalOnProgress(Index + 1, true);
    }

    // After a printed page: the handler may move the loop or end the job.
    void EndPrintPage(int &Index)
    {
        if (!R.FOnEndPrintPage)
            return;
        int32_t i = Index;
        bool newJob = false;
        R.FOnEndPrintPage(i, newJob);
        // The loop's own increment follows: a handler that sets 4 makes index 5 the next one
        // considered.
        Index = i;
        if (newJob) {
            EndDoc();
            BeginDoc();
            // The next page opens the new job, so it must neither close a previous page nor split
            // the job again because of its own new-job mark.
            Printed = false;
        }
    }

    TDQReport &R;
    TDQPrinter &P;
    TDQPageList Pages;
    TDQPrintPages Parity;
    QString BaseFile;
    double ScaleX = 1, ScaleY = 1;
    bool Printed = false;
    int LastPageNumber = -1;
    int Jobs = 0;
    bool Pending = false;
};

} // namespace

bool TDQReport::PrintPreparedPage(int aPageNo)
{
    FBuild.Flag_PrintBackGroundPicture = !FPrintbackgroundPicture;
    // Switches off any scale-to paper and scaling, so the single page prints at its own size.
    FBuild.ScalePageSize = -1;
    FBuild.ScaleFactor = 100;
    return PrintPreparedReport(QString::number(aPageNo), 1, dqppAll, FDefaultCollate);
}

// Returns true when the run finished, and false when it was refused or cancelled; failures other
// than a stopped script handler are thrown. The status is busy during the run, so a handler that
// tries to print the same report again is refused by the first test.
bool TDQReport::PrintPreparedReport(const QString &aPageText, int aCopies, TDQPrintPages aPrintPages, bool aCollate)
{
    if (FBuild.FStatus != dqrsReady)
        return false;
    auto resetScale = [this] { FBuild.ResetPrintRun(); };
    const int count = FEndPages->Count();
    if (count == 0) {
        FBuild.ScalePageSize = -1;
        FBuild.ScaleFactor = 100;
        return false;
    }
    // A text that is not a page list is refused before anything is sent.
    TDQPageList pages;
    try {
        pages = DQParsePageText(aPageText, count);
    } catch (const Exception &) {
        DQShowMessage(DQPageTextError(), DQLoadStr(47206));
        resetScale();
        return false;
    }
    TDQPrinter *printer = GetPrinter();
    // A file target needs no installed printer.
    if (printer->FileName().isEmpty() && DQPrinters()->IsEmpty()) {
        DQShowMessage(DQLoadStr(47210), DQLoadStr(47206));
        resetScale();
        return false;
    }
    if (aCopies < 1)
        aCopies = 1;

    FBuild.FMasterReport = this;
    FTerminated = false;
    FStopRequested = false;
    FStatementsToClock = 0;
    FScriptPumpClock.start();
    // Set after all the refusals above, since from here on the guard below is what makes the
    // report ready again.
    FBuild.FStatus = dqrsBusy;
    FBuild.FTotalPages = count;
    // Declared before the guard and so destroyed after it: an open document is closed under its
    // own file name before the run restores the printer's original target.
    TPrintRun run(*this, *printer, pages, aPrintPages);
    struct Finally
    {
        TDQReport *R;
        TDQPrinter *P;
        decltype(resetScale) Reset;
        ~Finally()
        {
            // Still printing here means the run was cancelled or failed. A failure of EndDoc is
            // swallowed, because an exception leaving a destructor would end the program.
            if (P->Printing()) {
                if (R->FTerminated)
                    P->Abort();
                try {
                    P->EndDoc();
                } catch (...) {
                }
            }
            R->FreeProgressForm();
            Reset();
            R->Build().FStatus = dqrsReady;
            R->FDocMode = dqdmNone;
        }
    } finally{this, printer, resetScale};
    if (WantsProgressWindow()) {
        CreateProgressForm(false);
        ShowProgressForm(DQLoadStr(47208), false);
    }

    printer->FDocumentName = DocumentName(*this);
    printer->SetTitle(printer->FDocumentName);
    FOnPrintReportEvent(this);
    // The loops below produce the copies themselves; a printer set to several copies would
    // multiply them.
    printer->SetCopies(1);
    run.Apply(FEndPages->Pages(0));
    {
        TDQEndPage *first = FEndPages->Pages(0);
        const TDQPageInfo saved = first->PrinterInfo;
        printer->FillPrinterInfo(first->PrinterInfo);
        first->PrinterInfo = saved;
    }
    run.BeginDoc();
    try {
        // For two copies of pages 1 and 2 the collated order is 1, 2, 1, 2 and the other is 1, 1,
        // 2, 2. Collated, the end-of-page handler runs after each copy of a page; otherwise it
        // runs once, after the page's last copy.
        if (aCollate) {
            for (int copy = 0; copy < aCopies && !FTerminated; ++copy)
                for (int i = 0; i < FEndPages->Count() && !FTerminated; ++i) {
                    if (!run.CanPrint(i))
                        continue;
                    run.PrintOnePage(i);
                    run.EndPrintPage(i);
                }
        } else {
            for (int i = 0; i < FEndPages->Count() && !FTerminated; ++i) {
                if (!run.CanPrint(i))
                    continue;
                for (int copy = 0; copy < aCopies && !FTerminated; ++copy)
                    run.PrintOnePage(i);
                run.EndPrintPage(i);
            }
        }
    } catch (const Exception &) {
        // A script handler the user stopped (Cancel) ends the run like the
        // Cancel between pages; any other failure is the caller's.
        if (!FStopRequested)
            throw;
        // Marks the run as cancelled, so the guard aborts the document and the result is false.
        FTerminated = true;
    }
    // The job's own failure (EndDoc) reaches the caller.
    if (printer->Printing() && !FTerminated)
        printer->EndDoc();
    return !FTerminated;
}

// Passes text on to the filter of the running export and does nothing outside one.
void TDQReport::InternalOnExportText(const TRect &ObjectRect, int X, int Y, const QString &Text, TDQCustomMemoView *View)
{
    if (TDQExportFilter *filter = Build().FCurrentFilter)
        filter->OnText(ObjectRect, X, Y, Text, View);
}

bool TDQReport::ExportTo(TDQExportFilter *aFilter, const QString &aFileName)
{
    if (!FCanExport || !aFilter)
        return false;
    FDocMode = dqdmPreviewing;
    Build().FCurrentFilter = aFilter;
    aFilter->FileName = aFileName;
    aFilter->FParentReport = this;
    FTerminated = false;
    // The filter belongs to the caller, so the report drops its pointer on every way out,
    // including the early returns.
    TScopeExit clearFilter([this] { Build().FCurrentFilter = nullptr; });

    QString fileName = aFileName;
    bool go = true;
    if (aFilter->OnBeforeExport)
        aFilter->OnBeforeExport(fileName, go);
    aFilter->FileName = fileName;
    // The tests run from left to right, so the filter's dialog does not appear when the handler
    // refused or there are no pages.
    if (!go || FEndPages->Count() == 0 || aFilter->ShowModal() != 1)
        return false;

    aFilter->FPagecount = FEndPages->Count();
    // Read again because the filter's dialog may have changed the name.
    fileName = aFilter->FileName;
    MasterReport()->Build().FTotalPages = FEndPages->Count();

    TScopeExit freeProgress([this] { FreeProgressForm(); });
    if (WantsProgressWindow()) {
        CreateProgressForm(false);
        ShowProgressForm(DQLoadStr(47205), true);
    }
    std::unique_ptr<TFileStream> file;
    // Without CreateFile no stream is opened here, and the clean-up below then leaves the target
    // alone.
    if (aFilter->CreateFile) {
        file = std::make_unique<TFileStream>(fileName, fmCreate);
        aFilter->ExportStream = file.get();
    }
    try {
        aFilter->OnBeginDoc();
        try {
            for (int i = 0; i < FEndPages->Count() && !FTerminated; ++i) {
                DQRunPendingEvents();
                // The list holds page numbers from 1 as text, so index 0 is looked up as "1". A
                // filter without a list exports every page.
                if (aFilter->HasExportPageList() && aFilter->GetExportPageList()->IndexOf(QString::number(i + 1)) < 0)
                    continue;
                // The window counts pages of the whole report, as printing does.
                InternalOnProgress(i + 1, true);
                // The progress call may have brought in a cancel; testing before OnBeginPage
                // avoids starting a page that would not be finished.
                if (FTerminated)
                    break;
                aFilter->OnBeginPage();
                FEndPages->Pages(i)->ExportPage(this);
                aFilter->OnEndPage();
            }
        } catch (...) {
            // A document that was begun is also ended after a failure. A second error from
            // OnEndDoc is swallowed so that the first one reaches the caller.
            try {
                aFilter->OnEndDoc();
            } catch (...) {
            }
            throw;
        }
        aFilter->OnEndDoc();
    } catch (...) {
        // A half-written export is worse than none.
        if (file) {
            // The filter loses its pointer before the stream is destroyed, and the file is closed
            // before removal, since Windows does not delete a file held open this way.
            aFilter->ExportStream = nullptr;
            file.reset();
            QFile::remove(fileName);
        }
        throw;
    }
    if (file) {
        // Closed before OnAfterExport, so the handler can open the finished file.
        aFilter->ExportStream = nullptr;
        file.reset();
    }
    if (aFilter->OnAfterExport)
        aFilter->OnAfterExport(fileName);
    return true;
}

bool TDQReport::DesignReport()
{
    const TDQUnitType units = DQUnits;
    FBuild.FMasterReport = this;
    if (!FPrinterName.isEmpty())
        SetPrinterName(FPrinterName);
    if (!DQDesignerClass)
        return false;
    // Puts the global units and the designer pointers back on every way out, also when the factory
    // returns no form or the designer throws.
    struct Finally
    {
        TDQReport *R;
        TDQUnitType Units;
        std::unique_ptr<TDQReportDesigner> Form;
        ~Finally()
        {
            DQUnits = Units;
            R->FDesigner = nullptr;
            R->FDesigning = false;
            Form.reset();
            DQDesigner = nullptr;
        }
    } finally{this, units, nullptr};
    FDesigning = true;
    FDocMode = dqdmDesigning;
    finally.Form = DQDesignerClass();
    if (!finally.Form)
        return false;
    DQDesigner = finally.Form.get();
    FDesigner = DQDesigner;
    TDQDesignRequest request;
    request.Report = this;
    return DQDesigner->Open(request) == 1;
}

bool TDQReport::DesignPreviewedReport()
{
    if (!DQDesignerClass || !CanPreviewDesign)
        return false;
    // A designer already open (the preview was shown from it) steps aside
    // and gets the report back afterwards.
    TDQReportDesigner *const previous = DQDesigner;
    if (previous)
        previous->StepAside();
    // Saving the template switches to design mode; the mode of the pages
    // shown is what is put back.
    const TDQDocMode mode = FDocMode;
    // A snapshot of the template, loaded again at the end unless the user accepted and changed
    // something.
    TMemoryStream saved;
    SaveToStream(&saved);
    struct Finally
    {
        TDQReport *R;
        TDQReportDesigner *Previous;
        TDQReportDesigner *Own;
        TDQDocMode Mode;
        std::unique_ptr<TDQReportDesigner> Form;
        ~Finally()
        {
            R->FDesigner = Own;
            R->FDesigning = false;
            // The pages go on being shown at the preview's scale, not the
            // designer's, when nothing was rebuilt.
            if (R->FDocMode == dqdmDesigning)
                R->FDocMode = Mode;
            // The form is destroyed before the earlier designer resumes. That designer gets the
            // first page looked up now, because reloading the template may have replaced the page
            // objects.
            Form.reset();
            DQDesigner = Previous;
            if (Previous)
                Previous->Resume(R->FPages->Count() > 0 ? R->FPages->Pages(0) : nullptr);
        }
    } finally{this, previous, FDesigner, mode, nullptr};
    FDesigning = true;
    FDocMode = dqdmDesigning;
    finally.Form = DQDesignerClass();
    if (!finally.Form)
        return false;
    TDQReportDesigner *form = finally.Form.get();
    DQDesigner = form;
    FDesigner = form;
    TDQDesignRequest request;
    request.Report = this;
    request.PreviewedReport = true;
    const bool ok = form->Open(request) == 1;
    // Cleared ahead of the guard, so that rebuilding or reloading does not run in design state.
    FDesigning = false;
    if (ok && form->GetModified()) {
        // The accepted changes stay in the template and the pages are rebuilt from it.
        PrepareReport();
        return true;
    }
    // Saving left the position at the end, so it is rewound before reading.
    saved.SetPosition(0);
    LoadFromStream(&saved);
    return ok;
}
