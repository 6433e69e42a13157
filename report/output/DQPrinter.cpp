/*
 * Turns a printer choice, a paper and a device mode into a device context with pixel geometry, and
 * runs print jobs on it page by page. GetDC builds the context on demand: it asks the backend for
 * the printer's capabilities, derives a device mode if none was set, resolves the paper and
 * publishes the numbers through DeviceContextChanged before refreshing the canvas. A job runs
 * BeginDoc, then NewPage and EndPage around the drawing of a page, then EndDoc or Abort; the
 * canvas draws through a PDF page writer if the page has one, otherwise through a painter.
 * Settings are edited on a copy of the device mode and handed back through SetDevMode, which drops
 * the context when idle and leaves the rebuild to the next page during a job. The printer's
 * methods share this state under one recursive lock, because they call one another while holding
 * it.
 */
#include "report/output/DQPrinter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PdfPageWriter.h"
#include "report/output/PaperInfo.h"

DQ_IMPLEMENT_CLASS(TDQPrinterCanvas)
DQ_IMPLEMENT_CLASS(TDQCustomPrinter)
DQ_IMPLEMENT_CLASS(TDQPrinter)
DQ_IMPLEMENT_CLASS(TDQPageSetting)

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Also the resolution PixelsPerInch reports while there is no device context.
constexpr int ScreenPixelsPerInch = 96;

// Guards the hook pointer and not its call: PropertiesDlg copies the hook under this lock and runs
// the copy after releasing it, so an open dialog does not block DQSetPrinterPropertiesHook.
std::mutex HookLock;
TDQPrinterPropertiesHook PropertiesHook;

// Covers creating and destroying the shared printer, not using it. Calls on the printer itself are
// serialised by its own lock.
std::mutex PrinterLock;
std::unique_ptr<TDQPrinter> ThePrinter;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t ToInt16(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Nearest integer, halves to even, of a product computed in extended
// precision with the single-precision inch factor.
int32_t RoundToInt32(long double v)
{
    // The range is tested before the cast, because converting an out-of-range value is undefined.
    // The 0 returned instead makes Factor treat that side as missing.
    if (!std::isfinite(v) || v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return 0;
    // Relies on the default rounding mode, in which 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

// The paper a device mode describes on a printer: portrait size in tenths
// of a millimetre, unprintable edges in hundredths, the printer's own key.
struct ResolvedPaper
{
    int Width = 0;
    int Height = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Filled only from a listed paper; it stays empty when the paper goes as a size of its own.
    QString Key;
};

// Tries an explicit size first, then the printer's listed paper, then the standard table.
// MakeContext and JobSettings both call it, so the geometry drawn on and the paper sent with the
// job agree. Orientation is not applied here; MakeContext turns the result and JobSettings passes
// a flag.
ResolvedPaper ResolvePaper(const TDQDevMode &dm, const PrinterCapabilities &caps)
{
    ResolvedPaper r;
    const PrintPaper *listed = nullptr;
    // The first entry with a matching code wins, and entries without a positive size are passed
    // over so that they cannot yield an empty page.
    for (const PrintPaper &p : caps.Papers)
        if (p.Code == dm.dmPaperSize && p.Width > 0 && p.Height > 0) {
            listed = &p;
            break;
        }
    // Both field flags and both positive sides are required; a width without a length is ignored.
    const bool sized = (dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH)
                       && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0;
    // One tenth of a millimetre of difference still counts as the listed paper: 2101 x 2969 on a
    // listed 2100 x 2970 keeps that paper's key and edges, while 2102 x 2970 becomes a size of its
    // own with the custom margins.
    if (sized && !(listed && std::abs(listed->Width - dm.dmPaperWidth) <= 1 && std::abs(listed->Height - dm.dmPaperLength) <= 1)) {
        r.Width = dm.dmPaperWidth;
        r.Height = dm.dmPaperLength;
        r.Left = caps.CustomMarginLeft;
        r.Top = caps.CustomMarginTop;
        r.Right = caps.CustomMarginRight;
        r.Bottom = caps.CustomMarginBottom;
        return r;
    }
    if (listed) {
        r.Width = listed->Width;
        r.Height = listed->Height;
        r.Left = listed->MarginLeft;
        r.Top = listed->MarginTop;
        r.Right = listed->MarginRight;
        r.Bottom = listed->MarginBottom;
        r.Key = listed->Key;
        return r;
    }
    // A standard paper the printer does not list goes as a size of its own.
    TPaperDimensions d = PaperSizeToDimensions(dm.dmPaperSize);
    // A code the table does not know falls back to paper code 9, the same code the TDQPrinter
    // constructor starts with.
    if (d.X <= 0 || d.Y <= 0)
        d = PaperSizeToDimensions(9);
    r.Width = d.X;
    r.Height = d.Y;
    r.Left = caps.CustomMarginLeft;
    r.Top = caps.CustomMarginTop;
    r.Right = caps.CustomMarginRight;
    r.Bottom = caps.CustomMarginBottom;
    return r;
}

// Printer pixels per screen pixel; a record without one side (a paper of no
// size, fields never filled) falls back to the resolutions' ratio.
double Factor(int printer, int screen, int dpi)
{
    // With both sides known, 4960 printer pixels over 794 screen pixels give about 6.25. With one
    // missing, 600 dpi gives 600 / 96 = 6.25, and an unknown resolution gives 1.
    if (printer > 0 && screen > 0)
        return static_cast<double>(printer) / screen;
    return dpi > 0 ? static_cast<double>(dpi) / ScreenPixelsPerInch : 1.0;
}

} // namespace

// ---------------------------------------------------------------------------

TDQPrinterCanvas::TDQPrinterCanvas(TDQCustomPrinter *APrinter)
    : TQtCanvas(static_cast<QPainter *>(nullptr), ScreenPixelsPerInch), FPrinter(APrinter)
{
}

TDQPrinterCanvas::~TDQPrinterCanvas() = default;

// Binds the canvas to the printer's current context. Resolution and font are brought up to date
// first; without a context the canvas is unbound instead.
void TDQPrinterCanvas::CreateHandle()
{
    UpdateDeviceContext();
    TDQDeviceContext *dc = FPrinter ? FPrinter->DC() : nullptr;
    if (!dc) {
        FreeHandle();
        return;
    }
    // The context's address serves as the handle. The canvas borrows the context and what hangs on
    // it, so FreeDC has to unbind the canvas before destroying them.
    FHandle = reinterpret_cast<intptr_t>(dc);
    SetPainter(dc->Painter);
    FPdfPage = dc->PdfPage;
    FPrintableRect = TRect{0, 0, dc->HorzRes, dc->VertRes};
}

void TDQPrinterCanvas::FreeHandle()
{
    SetPainter(nullptr);
    FPdfPage = nullptr;
    FHandle = 0;
    FPrintableRect = TRect{};
}

// Brings resolution, font and two-colour mode up to date without touching the painter or PDF page
// already bound.
void TDQPrinterCanvas::Changing()
{
    UpdateDeviceContext();
}

void TDQPrinterCanvas::Refresh()
{
    CreateHandle();
}

void TDQPrinterCanvas::UpdateDeviceContext()
{
    if (!FPrinter)
        return;
    // Asking for the resolution can build the context, which in turn refreshes this canvas. The
    // nested call finds the context in place and goes no further.
    const int dpi = FPrinter->PixelsPerInch().Y;
    if (dpi > 0) {
        SetPixelsPerInch(dpi);
        // The font may have been given another resolution since.
        if (Font()->PixelsPerInch() != dpi) {
            // The size is read before the resolution changes and written back afterwards, so the
            // font keeps its size at the new resolution whatever the change does to it.
            const int size = Font()->Size();
            Font()->SetPixelsPerInch(dpi);
            Font()->SetSize(size);
        }
    }
    // Without a context nothing is printed: no device to adapt to.
    FTwoColour = FPrinter->DC() && !FPrinter->CanGrayScale();
    // A two-colour device has nothing between black and white, so another font colour, such as
    // red, is printed as black.
    if (FTwoColour && Font()->Color() != clBlack && Font()->Color() != clWhite)
        Font()->SetColor(clBlack);
}

void TDQPrinterCanvas::DoTextOut(const TTextOutput &Output)
{
    // The font colour may have changed since the last reselection.
    if (FTwoColour && Output.Color != clBlack && Output.Color != clWhite) {
        Font()->SetColor(clBlack);
        // The output carries a colour of its own beside the font's, so both are changed: the font
        // for later text, and a copy here because Output is const.
        TTextOutput black = Output;
        black.Color = clBlack;
        if (FPdfPage)
            FPdfPage->TextOut(*this, black);
        else
            TQtCanvas::DoTextOut(black);
        return;
    }
    if (FPdfPage)
        FPdfPage->TextOut(*this, Output);
    else
        TQtCanvas::DoTextOut(Output);
}

// A page of a job that writes PDF gets the drawing as PDF content; other
// pages are painted.
void TDQPrinterCanvas::DoPolyline(const QList<TPoint> &Points)
{
    // FPdfPage is set while a page that writes PDF is open, so this test picks the target for each
    // call. The drawing overrides below follow the same pattern.
    FPdfPage ? FPdfPage->Polyline(*this, Points) : TQtCanvas::DoPolyline(Points);
}

void TDQPrinterCanvas::DoPolygon(const QList<TPoint> &Points)
{
    FPdfPage ? FPdfPage->Polygon(*this, Points) : TQtCanvas::DoPolygon(Points);
}

void TDQPrinterCanvas::DoRectangle(const TRect &Rect)
{
    FPdfPage ? FPdfPage->Rectangle(*this, Rect) : TQtCanvas::DoRectangle(Rect);
}

void TDQPrinterCanvas::DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    FPdfPage ? FPdfPage->RoundRect(*this, Rect, EllipseWidth, EllipseHeight)
             : TQtCanvas::DoRoundRect(Rect, EllipseWidth, EllipseHeight);
}

void TDQPrinterCanvas::DoEllipse(const TRect &Rect)
{
    FPdfPage ? FPdfPage->Ellipse(*this, Rect) : TQtCanvas::DoEllipse(Rect);
}

void TDQPrinterCanvas::DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End)
{
    FPdfPage ? FPdfPage->Arc(*this, Kind, Rect, Start, End) : TQtCanvas::DoArc(Kind, Rect, Start, End);
}

void TDQPrinterCanvas::DoFillRect(const TRect &Rect)
{
    FPdfPage ? FPdfPage->FillRect(*this, Rect) : TQtCanvas::DoFillRect(Rect);
}

void TDQPrinterCanvas::DoFrameRect(const TRect &Rect)
{
    FPdfPage ? FPdfPage->FrameRect(*this, Rect) : TQtCanvas::DoFrameRect(Rect);
}

void TDQPrinterCanvas::DoFocusRect(const TRect &Rect)
{
    FPdfPage ? FPdfPage->FocusRect(*this, Rect) : TQtCanvas::DoFocusRect(Rect);
}

void TDQPrinterCanvas::DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect)
{
    FPdfPage ? FPdfPage->CopyRect(*this, Dest, Source, SourceRect) : TQtCanvas::DoCopyRect(Dest, Source, SourceRect);
}

void TDQPrinterCanvas::DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color)
{
    FPdfPage ? FPdfPage->BrushCopy(*this, Dest, Bitmap, Source, Color)
             : TQtCanvas::DoBrushCopy(Dest, Bitmap, Source, Color);
}

void TDQPrinterCanvas::DoStretchDraw(const TRect &Rect, TGraphic *Graphic)
{
    FPdfPage ? FPdfPage->StretchDraw(*this, Rect, Graphic) : TQtCanvas::DoStretchDraw(Rect, Graphic);
}

// ---------------------------------------------------------------------------

TDQCustomPrinter::TDQCustomPrinter() = default;

TDQCustomPrinter::~TDQCustomPrinter()
{
    Guard guard(FLock);
    // A job still open is dropped, not sent half-done.
    if (FDC && FDC->Job)
        FDC->Job->Abort();
    // The canvas goes before the context, since it holds pointers to the context's painter and PDF
    // page.
    FCanvas.reset();
    FDC.reset();
    FDevMode.reset();
    FPrinterHandle.reset();
    FCurrentInfo.reset();
}

// Index 1 is the virtual printer. Index 0 stands for the list's default printer, so it counts as
// virtual when that default is entry 1, and an empty list leaves nothing but the virtual one.
bool TDQCustomPrinter::IsVirtualSelection()
{
    TDQPrinterList *list = DQPrinters();
    return FPrinterIndex == 1 || list->IsEmpty() || (FPrinterIndex == 0 && list->DefaultPrinterIndex() == 1);
}

// Recognises a context made by MakeFileContext: MakeContext refuses to work without a printer
// handle, so an open context without one, in a job with a file name, is the file's.
bool TDQCustomPrinter::PrintingToFileWithoutPrinter()
{
    Guard guard(FLock);
    return FPrinting && FDC && !FPrinterHandle && !FFileName.isEmpty();
}

// The backend is asked once and the answer, even a failure, is kept until FreePrinterHandle or
// RetryUnansweredPrinter clears FHandleAsked. FCurrentInfo is filled in for a virtual selection as
// well, though that one yields no handle.
bool TDQCustomPrinter::GetPrinterHandle()
{
    Guard guard(FLock);
    if (!FPrinterHandle && !FHandleAsked) {
        FCurrentInfo = DQPrinters()->GetPrinterInfoShared(FPrinterIndex);
        if (!IsVirtualSelection()) {
            // Set before the query, so a backend that throws also counts as asked and is not
            // queried again on the next call.
            FHandleAsked = true;
            PrinterCapabilities caps;
            try {
                if (DQPrintBackend().Capabilities(FCurrentInfo->Device(), caps))
                    FPrinterHandle = caps;
            } catch (const Exception &) {
                // An unreachable printer has no handle.
            }
        }
    }
    return FPrinterHandle.has_value();
}

// Builds the mode from the printer's defaults on first use and returns null if the printer gives
// no handle. The pointer is borrowed and ends with the next SetDevMode or FreeDevMode.
const TDQDevMode *TDQCustomPrinter::GetDocumentProperties()
{
    Guard guard(FLock);
    if (!FDevMode && GetPrinterHandle()) {
        const PrinterCapabilities &caps = *FPrinterHandle;
        auto dm = std::make_unique<TDQDevMode>();
        dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX;
        dm->dmOrientation = caps.DefaultLandscape ? 2 : 1;
        dm->dmPaperSize = ToInt16(caps.DefaultPaper);
        dm->dmCopies = 1;
        // Stored as a signed 16-bit value: bin code 40000 becomes -25536. Readers mask with 0xFFFF
        // to get 40000 back before comparing.
        dm->dmDefaultSource = static_cast<int16_t>(caps.DefaultBin & 0xFFFF);
        dm->dmColor = caps.DefaultColor ? 2 : 1;
        dm->dmDuplex = ToInt16(caps.CanDuplex ? caps.DefaultDuplex : 1);
        // Remembered apart from the mode, because SetSettings overwrites dmDefaultSource and needs
        // the printer's own tray to fall back on.
        FDefaultBin = dm->dmDefaultSource;
        FDevMode = std::move(dm);
    }
    return FDevMode.get();
}

const TDQDevMode *TDQCustomPrinter::GetPDevMode()
{
    return GetDocumentProperties();
}

// Returns a copy the caller owns and may edit; the edits take effect when it is passed to
// SetDevMode.
std::unique_ptr<TDQDevMode> TDQCustomPrinter::GetDevMode()
{
    Guard guard(FLock);
    const TDQDevMode *dm = GetDocumentProperties();
    return dm ? std::make_unique<TDQDevMode>(*dm) : nullptr;
}

void TDQCustomPrinter::SetDevMode(const TDQDevMode *ADevMode)
{
    Guard guard(FLock);
    // During a job the context owns the running job and cannot be dropped, so the rebuild waits
    // for the next NewPage.
    if (FPrinting)
        FResetDC = true;
    else
        FreeDC();
    // The copy is made before the old mode is destroyed, so passing the pointer from GetPDevMode
    // works too. Null lets the next request rebuild the mode from the printer's defaults.
    FDevMode = ADevMode ? std::make_unique<TDQDevMode>(*ADevMode) : nullptr;
}

// Computes geometry only and starts no job. Every refusal comes before the first write to Context,
// so on false the caller's object is untouched.
bool TDQCustomPrinter::MakeContext(bool Printing, TDQDeviceContext &Context)
{
    if (!GetPrinterHandle())
        return false;
    const TDQDevMode *dm = GetDocumentProperties();
    if (!dm)
        return false;
    const PrinterCapabilities &caps = *FPrinterHandle;
    // A zero resolution would give a page of no pixels and a division by zero in GetSettings.
    if (caps.DpiX <= 0 || caps.DpiY <= 0)
        return false;
    ResolvedPaper paper = ResolvePaper(*dm, caps);
    if (dm->dmOrientation == 2) {
        // The page turned a quarter counter-clockwise: edges move with it.
        std::swap(paper.Width, paper.Height);
        // Edges of left 10, top 20, right 30 and bottom 40 become left 40, top 10, right 20 and
        // bottom 30. The new value is complete before it is assigned, so no edge is read after
        // being overwritten.
        paper = ResolvedPaper{paper.Width, paper.Height, paper.Bottom, paper.Left, paper.Top, paper.Right, paper.Key};
    }
    Context.Printing = Printing;
    Context.LogPixelsX = caps.DpiX;
    Context.LogPixelsY = caps.DpiY;
    // Paper is in tenths of a millimetre, 254 to the inch: 2100 at 600 dpi is 4960.63, so 4961
    // pixels. The edges below are in hundredths, hence 2540: 423 gives 100 pixels.
    Context.PhysicalWidth = static_cast<int>(Round(paper.Width * static_cast<double>(caps.DpiX) / 254));
    Context.PhysicalHeight = static_cast<int>(Round(paper.Height * static_cast<double>(caps.DpiY) / 254));
    Context.PhysicalOffsetX = static_cast<int>(Round(paper.Left * static_cast<double>(caps.DpiX) / 2540));
    Context.PhysicalOffsetY = static_cast<int>(Round(paper.Top * static_cast<double>(caps.DpiY) / 2540));
    const int right = static_cast<int>(Round(paper.Right * static_cast<double>(caps.DpiX) / 2540));
    const int bottom = static_cast<int>(Round(paper.Bottom * static_cast<double>(caps.DpiY) / 2540));
    // With 4961 pixels of paper and 100 at either edge, 4761 remain printable. Edges wider than
    // the paper give 0 rather than a negative width.
    Context.HorzRes = std::max(0, Context.PhysicalWidth - Context.PhysicalOffsetX - right);
    Context.VertRes = std::max(0, Context.PhysicalHeight - Context.PhysicalOffsetY - bottom);
    // Two colours together with a palette of two mark a black-and-white device;
    // DeviceContextChanged tests for exactly that pair.
    Context.NumColors = caps.Bilevel ? 2 : caps.CanColor ? 256 : 16;
    Context.SizePalette = caps.Bilevel ? 2 : 0;
    // Points are kept as fractions, so 2100 tenths give about 595.28 and the PDF page size does
    // not pick up the pixel rounding.
    Context.PageWidthPoints = paper.Width * 72.0 / 254;
    Context.PageHeightPoints = paper.Height * 72.0 / 254;
    return true;
}

// Lays out a page for a file with no printer behind it: a fixed 600 dpi, with the whole sheet
// printable. GetPaperWidth and GetPaperHeight already follow the orientation, so nothing is
// swapped here as it is in MakeContext.
bool TDQCustomPrinter::MakeFileGeometry(TDQDeviceContext &Context)
{
    constexpr int dpi = 600;
    const int w = GetPaperWidth(), h = GetPaperHeight();
    if (w <= 0 || h <= 0)
        return false;
    Context.Printing = true;
    Context.LogPixelsX = Context.LogPixelsY = dpi;
    Context.PhysicalWidth = Context.HorzRes = static_cast<int>(Round(w * static_cast<double>(dpi) / 254));
    Context.PhysicalHeight = Context.VertRes = static_cast<int>(Round(h * static_cast<double>(dpi) / 254));
    Context.NumColors = 256;
    Context.PageWidthPoints = w * 72.0 / 254;
    Context.PageHeightPoints = h * 72.0 / 254;
    return true;
}

// Attaches the job together with the geometry, so BeginDoc skips StartJob, which needs a printer.
// If the paper has no size, FDC stays null and BeginDoc reports the failure.
void TDQCustomPrinter::MakeFileContext()
{
    auto context = std::make_unique<TDQDeviceContext>();
    if (!MakeFileGeometry(*context))
        return;
    context->Job = std::make_unique<PdfFileJob>(FFileName, FDocumentName);
    FDC = std::move(context);
    DeviceContextChanged();
    if (FCanvas)
        FCanvas->Refresh();
}

// Returns the context, building it on first use, or null if the printer cannot supply one. Many
// getters call it, so measuring may query the printer. The pointer is borrowed and ends with
// FreeDC.
TDQDeviceContext *TDQCustomPrinter::GetDC()
{
    Guard guard(FLock);
    if (!FDC) {
        // A printer that failed before is tried again once it answers.
        const bool answered = GetPrinterHandle();
        // An entry marked invalid is passed over unless a handle is at hand, which spares
        // measuring calls from repeating a failed attempt.
        if (FCurrentInfo && (FCurrentInfo->IsValid() || answered)) {
            auto context = std::make_unique<TDQDeviceContext>();
            if (MakeContext(FPrinting, *context)) {
                FCurrentInfo->SetValid();
                // Stored before the canvas is refreshed, because Refresh comes back here through
                // PixelsPerInch and would otherwise start building a second context.
                FDC = std::move(context);
                // Geometry first: the canvas takes its resolution from it.
                DeviceContextChanged();
                if (FCanvas)
                    FCanvas->Refresh();
            } else {
                FCurrentInfo->SetInvalid();
            }
        }
    }
    return FDC.get();
}

// Destroys the context and the job it owns, so a job that should print has to be finished first,
// as EndDoc does.
void TDQCustomPrinter::FreeDC()
{
    Guard guard(FLock);
    if (FCanvas)
        FCanvas->FreeHandle();
    FDC.reset();
}

void TDQCustomPrinter::FreeDevMode()
{
    Guard guard(FLock);
    FDevMode.reset();
}

void TDQCustomPrinter::FreePrinterHandle()
{
    Guard guard(FLock);
    FPrinterHandle.reset();
    FHandleAsked = false;
    FCurrentInfo.reset();
}

void TDQCustomPrinter::RetryUnansweredPrinter()
{
    Guard guard(FLock);
    if (!FPrinterHandle)
        FHandleAsked = false;
    // A printer whose context failed before (switched off, its queue
    // stopped) is asked again.
    if (!FDC && FCurrentInfo && !FCurrentInfo->IsValid())
        FCurrentInfo->SetValid();
}

// Ignored during a job, whose context must survive. Otherwise drops the context, the mode and the
// handle, so the next request starts from the printer again.
void TDQCustomPrinter::FreePrinterResources()
{
    Guard guard(FLock);
    if (FPrinting)
        return;
    FreeDC();
    FreeDevMode();
    FreePrinterHandle();
}

TDQPrinterCanvas *TDQCustomPrinter::GetCanvas()
{
    Guard guard(FLock);
    if (!FCanvas) {
        FCanvas = std::make_unique<TDQPrinterCanvas>(this);
        // Bound to a context that already exists, so that its handle tells
        // the device from the start.
        if (FDC)
            FCanvas->CreateHandle();
    }
    return FCanvas.get();
}

// Looks the entry up by index on every call, unlike FCurrentInfo, which keeps the entry the handle
// was asked for even after the list is read again.
TDQPrinterInfo *TDQCustomPrinter::GetPrinterInfo()
{
    Guard guard(FLock);
    return DQPrinters()->GetPrinterInfo(FPrinterIndex);
}

QString TDQCustomPrinter::GetPrinterName()
{
    Guard guard(FLock);
    TDQPrinterList *list = DQPrinters();
    // The index can lie outside a list that has become shorter; the name is then empty.
    if (FPrinterIndex < 0 || FPrinterIndex >= list->Count())
        return QString();
    return list->Printers()->Strings(FPrinterIndex);
}

// Needs both FDevMode and FPrinterHandle, which are dereferenced unchecked. BeginDoc meets this by
// calling it for a context from MakeContext, which requires both, and not for a file context,
// which brings its own job.
PrintJobSettings TDQCustomPrinter::JobSettings() const
{
    PrintJobSettings s;
    s.Title = FDocumentName;
    s.FileName = FFileName;
    const TDQDevMode &dm = *FDevMode;
    const PrinterCapabilities &caps = *FPrinterHandle;
    const ResolvedPaper paper = ResolvePaper(dm, caps);
    s.PaperCode = dm.dmPaperSize;
    s.PaperKey = paper.Key;
    s.PaperWidth = paper.Width;
    s.PaperHeight = paper.Height;
    s.Landscape = dm.dmOrientation == 2;
    if (dm.dmFields & DM_DEFAULTSOURCE)
        for (const PrintBin &b : caps.Bins)
            if ((b.Code & 0xFFFF) == (dm.dmDefaultSource & 0xFFFF))
                s.BinKey = b.Key;
    s.Copies = (dm.dmFields & DM_COPIES) && dm.dmCopies > 1 ? dm.dmCopies : 1;
    s.Color = (dm.dmFields & DM_COLOR) ? dm.dmColor : 0;
    s.Duplex = (dm.dmFields & DM_DUPLEX) ? dm.dmDuplex : 0;
    // Separates a duplex mode chosen through FDuplex from one that merely came with the printer's
    // defaults.
    s.DuplexChosen = FDuplex != dqdpDefault && s.Duplex != 0;
    s.DriverOptions = dm.dmDriverOptions;
    return s;
}

// Opens a job, or does nothing if one is open. On failure it restores the idle state and rethrows,
// so the caller owes no EndDoc.
void TDQCustomPrinter::BeginDoc()
{
    Guard guard(FLock);
    if (FPrinting)
        return;
    // Set before GetDC, which passes it on as the context's printing flag. A context made earlier
    // for measuring is freed below for the same reason.
    FPrinting = true;
    FAborted = false;
    FPageNumber = 0;
    FStartPage = false;
    FreeDC();
    RetryUnansweredPrinter();
    try {
        // The printing context, with the current device mode. A file needs
        // no printer: without one it gets the paper as requested.
        if (!GetDC() && !FFileName.isEmpty())
            MakeFileContext();
        if (!FDC) {
            // Said to the user as it stands: what went wrong and what to do.
            if (DQPrinters()->IsEmpty())
                throw EPrintError(QStringLiteral("没有可用的打印机：请先安装打印机（或启动打印服务），然后再打印。"));
            // Tested after the empty list, because an empty list also counts as a virtual
            // selection and would get the wrong message.
            if (IsVirtualSelection())
                throw EPrintError(QStringLiteral("没有选择打印机：请在打印对话框的“打印机”中选择一台打印机。"));
            throw EPrintError(QStringLiteral("打印机“%1”现在不能使用：请检查它是否已连接并开启，"
                                             "或在打印对话框的“打印机”中选择另一台打印机。")
                                  .arg(GetPrinterName()));
        }
        if (!FDC->Job)
            FDC->Job = DQPrintBackend().StartJob(FCurrentInfo->Device(), JobSettings());
    } catch (...) {
        FreeDC();
        FPrinting = false;
        throw;
    }
}

// Does nothing while a page is open, so EndPage has to come first. This is also where a changed
// device mode or paper takes effect, before the page geometry is read.
void TDQCustomPrinter::NewPage()
{
    Guard guard(FLock);
    if (!FPrinting || FStartPage || !FDC || !FDC->Job)
        return;
    FStartPage = true;
    if (FResetDC)
        ResetDC();
    PrintPageGeometry page;
    page.WidthPoints = FDC->PageWidthPoints;
    page.HeightPoints = FDC->PageHeightPoints;
    page.DpiX = FDC->LogPixelsX;
    page.DpiY = FDC->LogPixelsY;
    page.OffsetX = FDC->PhysicalOffsetX;
    page.OffsetY = FDC->PhysicalOffsetY;
    // Jobs that write PDF take the canvas's drawing directly (and have a
    // painter for anything else); others give a painter.
    FDC->PdfPage = FDC->Job->BeginPdfPage(page);
    // BeginPage is called only when the job offered no PDF page, so a page is not opened twice.
    FDC->Painter = FDC->PdfPage ? FDC->PdfPage->Painter() : FDC->Job->BeginPage(page);
    ++FPageNumber;
    // Comes after the painter and PDF page are set, because CreateHandle copies both into the
    // canvas. GetCanvas creates the canvas if nobody has asked for it yet.
    GetCanvas()->Refresh();
}

void TDQCustomPrinter::EndPage()
{
    Guard guard(FLock);
    if (!FPrinting || !FStartPage)
        return;
    FStartPage = false;
    // The page's painter goes away with the page; the canvas stays bound to
    // the context and measures until the next page.
    if (FDC) {
        FDC->Painter = nullptr;
        FDC->PdfPage = nullptr;
    }
    if (FCanvas)
        FCanvas->Refresh();
    // Comes last, once neither the context nor the canvas refers to the page's painter.
    if (FDC && FDC->Job)
        FDC->Job->EndPage();
}

void TDQCustomPrinter::EndDoc()
{
    Guard guard(FLock);
    if (!FPrinting)
        return;
    if (FStartPage)
        EndPage();
    // A failure in Finish is held back until the state is reset and thrown at the end, so the
    // printer is idle and ready for another BeginDoc either way.
    std::exception_ptr failure;
    FLastJobId = 0;
    // An aborted job is not finished, and FLastJobId stays 0 for it as it does for a job that
    // failed.
    if (!FAborted && FDC && FDC->Job) {
        try {
            FDC->Job->Finish();
            FLastJobId = FDC->Job->JobId();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    FreeDC();
    FPrinting = false;
    FStartPage = false;
    FAborted = false;
    FPageNumber = 0;
    if (failure)
        std::rethrow_exception(failure);
}

// Tells the job first, then lets EndDoc clean up with FAborted set so that Finish is skipped. A
// page still open gets its EndPage after the job's Abort.
void TDQCustomPrinter::Abort()
{
    Guard guard(FLock);
    if (!FPrinting)
        return;
    if (FDC && FDC->Job)
        FDC->Job->Abort();
    FAborted = true;
    EndDoc();
}

void TDQCustomPrinter::ResetDC()
{
    Guard guard(FLock);
    if (!FPrinting || !FDC)
        return;
    // Cleared before the attempt: if no new geometry can be made, the old one stays in use and is
    // not retried until another change asks for it.
    FResetDC = false;
    if (FCanvas)
        FCanvas->Refresh();
    TDQDeviceContext fresh;
    // A file written without a printer takes the paper as requested.
    const bool fileOnly = !FPrinterHandle && !FFileName.isEmpty();
    if (fileOnly ? MakeFileGeometry(fresh) : MakeContext(true, fresh)) {
        // The running job and the page pointers are moved over first, because the assignment below
        // would otherwise destroy the job. Assigning into the existing object keeps its address,
        // which the canvas uses as its handle.
        fresh.Job = std::move(FDC->Job);
        fresh.Painter = FDC->Painter;
        fresh.PdfPage = FDC->PdfPage;
        *FDC = std::move(fresh);
    }
    DeviceContextChanged();
    // Rescaled and rebound to the context as it is now.
    if (FCanvas)
        FCanvas->Refresh();
}

// Caches the context's geometry in the members the getters read, so it must run after each change
// of FDC and before the canvas refreshes. FreeDC does not clear these values.
void TDQCustomPrinter::DeviceContextChanged()
{
    Guard guard(FLock);
    if (!FDC)
        return;
    FPixelsPerInch = TPoint{FDC->LogPixelsX, FDC->LogPixelsY};
    FPaperWidthPx = FDC->PhysicalWidth;
    FPaperHeightPx = FDC->PhysicalHeight;
    FPrintableWidth = FDC->HorzRes;
    FPrintableHeight = FDC->VertRes;
    FPageGutters.Left = FDC->PhysicalOffsetX;
    FPageGutters.Top = FDC->PhysicalOffsetY;
    // The right and bottom gutters are what is left over: 4961 - 100 - 4761 = 100.
    FPageGutters.Right = FDC->PhysicalWidth - FPageGutters.Left - FDC->HorzRes;
    FPageGutters.Bottom = FDC->PhysicalHeight - FPageGutters.Top - FDC->VertRes;
    FCanGrayScale = !(FDC->SizePalette == 2 && FDC->NumColors == 2);
}

TRect TDQCustomPrinter::PageGutters()
{
    Guard guard(FLock);
    return GetDC() ? FPageGutters : TRect{};
}

TPoint TDQCustomPrinter::PixelsPerInch()
{
    Guard guard(FLock);
    return GetDC() ? FPixelsPerInch : TPoint{ScreenPixelsPerInch, ScreenPixelsPerInch};
}

int TDQCustomPrinter::PrintableWidth()
{
    Guard guard(FLock);
    // Called for its effect of filling the cached geometry. Without a context the last known width
    // is returned.
    GetDC();
    return FPrintableWidth;
}

int TDQCustomPrinter::PrintableHeight()
{
    Guard guard(FLock);
    GetDC();
    return FPrintableHeight;
}

bool TDQCustomPrinter::CanGrayScale()
{
    Guard guard(FLock);
    GetDC();
    return FCanGrayScale;
}

bool TDQCustomPrinter::HasColor()
{
    Guard guard(FLock);
    if (!GetDC())
        return false;
    const TDQDevMode *dm = GetPDevMode();
    // The test is for three colours rather than 256, so a device reported with 16 passes it too;
    // the mode's colour setting then decides.
    return FDC->NumColors >= 3 && dm && dm->dmColor == 2;
}

// Gives the width as the page lies, in tenths of a millimetre: 2100 x 2970 in landscape gives
// 2970. The printer's entry is asked first, then the standard table.
int TDQCustomPrinter::GetPaperWidth()
{
    Guard guard(FLock);
    TDQPrinterInfo *info = GetPrinterInfo();
    const int pos = info->GetPaperSizeIndex(PaperSize);
    const bool landscape = Orientation == dqpoLandscape;
    int v = landscape ? info->GetPaperHeight(pos) : info->GetPaperWidth(pos);
    if (v == 0) {
        const TPaperDimensions d = PaperSizeToDimensions(PaperSize);
        v = landscape ? d.Y : d.X;
    }
    // Only the last entry, the user-defined size, falls back to the default paper. Another paper
    // of unknown size gives 0, which MakeFileGeometry refuses.
    if (v == 0 && pos == info->PaperSizesCount() - 1)
        v = FDefaultPaperWidth;
    return v;
}

int TDQCustomPrinter::GetPaperHeight()
{
    Guard guard(FLock);
    TDQPrinterInfo *info = GetPrinterInfo();
    const int pos = info->GetPaperSizeIndex(PaperSize);
    const bool landscape = Orientation == dqpoLandscape;
    int v = landscape ? info->GetPaperWidth(pos) : info->GetPaperHeight(pos);
    if (v == 0) {
        const TPaperDimensions d = PaperSizeToDimensions(PaperSize);
        v = landscape ? d.X : d.Y;
    }
    if (v == 0 && pos == info->PaperSizesCount() - 1)
        v = FDefaultPaperHeight;
    return v;
}

// Switches printers and carries the current paper over by its size, since the new printer may list
// it under another code. Ignored during a job and for a negative index.
void TDQCustomPrinter::SetPrinterIndex(int Index)
{
    Guard guard(FLock);
    if (FPrinting || Index < 0)
        return;
    TDQPrinterList *list = DQPrinters();
    std::shared_ptr<TDQPrinterInfo> next = list->GetPrinterInfoShared(Index);
    // After the list was read again an index may name another printer:
    // the printer itself decides whether anything changes.
    if (Index == FPrinterIndex && (next == FCurrentInfo || !FCurrentInfo))
        return;
    FreeDC();
    FPrinterIndex = Index;
    // Two indices can name the same entry; its handle and device mode then remain valid and are
    // kept.
    if (next == FCurrentInfo)
        return;

    // Read before the old entry is released below. -1 means the size is unknown, and the paper
    // code is then left alone.
    int width = -1, height = -1;
    if (FCurrentInfo) {
        try {
            TDQPrinterInfo *before = FCurrentInfo.get();
            const int pos = before->GetPaperSizeIndex(PaperSize);
            width = before->GetPaperWidth(pos);
            height = before->GetPaperHeight(pos);
        } catch (const Exception &) {
            width = height = -1;
        }
    }
    // The printer's own settings chosen in its settings dialog stay with
    // the printer when the list was merely read again.
    QList<QPair<QString, QString>> driverOptions;
    // Devices are compared, not entries, because a list read again may hold a new entry for the
    // same printer. The options are saved now, since FreePrinterResources destroys the mode.
    if (FDevMode && FCurrentInfo && next && FCurrentInfo->Device() == next->Device())
        driverOptions = FDevMode->dmDriverOptions;
    FreePrinterResources();
    FCurrentInfo = next;
    if (!driverOptions.isEmpty())
        if (std::unique_ptr<TDQDevMode> dm = GetDevMode()) {
            dm->dmDriverOptions = driverOptions;
            SetDevMode(dm.get());
        }

    if (width > 0 && height > 0) {
        // Used if no listed size fits within a tenth of a millimetre on both sides. Otherwise the
        // first fit wins: 2100 x 2970 takes the code of an entry of 2099 x 2970.
        int code = DQCustomPaperCode;
        for (int i = 0; i < next->PaperSizesCount(); ++i) {
            try {
                if (std::abs(next->GetPaperWidth(i) - width) <= 1 && std::abs(next->GetPaperHeight(i) - height) <= 1) {
                    code = next->GetPaperSize(i);
                    break;
                }
            } catch (const Exception &) {
                // A paper whose entry cannot be read is skipped.
            }
        }
        PaperSize = code;
    }
}

// ---------------------------------------------------------------------------

TDQPrinter::TDQPrinter()
{
    // A starting value; DQPrinter calls GetSettings right after construction, which replaces it if
    // the printer has a device mode.
    PaperSize = 9;
}

void TDQPrinter::SetPrinterInfo(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                                TDQPrinterOrientation aPageOrientation, bool aSetImmediately)
{
    Guard guard(Lock());
    if (FPrinting)
        return;
    ApplyPaper(aPageSize, aPageWidth, aPageHeight, aPageBin, aPageOrientation, aSetImmediately);
}

// Changes the paper between the pages of a job that writes a file. Returns false, changing
// nothing, if no job is running, a page is open, no file name is set or there is no context.
bool TDQPrinter::SetPaperInDocument(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                                    TDQPrinterOrientation aPageOrientation)
{
    Guard guard(Lock());
    if (!FPrinting || FStartPage || FFileName.isEmpty() || !DC())
        return false;
    // Applied without the equality check. The flag is set separately below because SetSettings
    // returns before SetDevMode when there is no printer.
    ApplyPaper(aPageSize, aPageWidth, aPageHeight, aPageBin, aPageOrientation, true);
    // The next page is made on the new paper.
    FResetDC = true;
    return true;
}

void TDQPrinter::ApplyPaper(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                            TDQPrinterOrientation aPageOrientation, bool aSetImmediately)
{
    TDQPrinterInfo *info = GetPrinterInfo();
    const bool landscape = aPageOrientation == dqpoLandscape;
    const int addin = info->AddinPaperSizeIndex();
    const int pos = info->GetPaperSizeIndex(aPageSize);
    // A missing width or height means the paper's own size, turned to match the orientation. Added
    // and user-defined entries are left out, so their size is not filled in here.
    if ((aPageWidth == 0 || aPageHeight == 0) && pos < addin) {
        aPageWidth = info->GetPaperWidth(pos);
        aPageHeight = info->GetPaperHeight(pos);
        if (landscape)
            std::swap(aPageWidth, aPageHeight);
    }
    if (!aSetImmediately && IsEqual(aPageSize, aPageWidth, aPageHeight, aPageBin, aPageOrientation, FDuplex))
        return;

    int code = aPageSize;
    if (pos >= addin) {
        code = info->GetPaperSize(pos);
    } else {
        int w = info->GetPaperWidth(pos), h = info->GetPaperHeight(pos);
        if (landscape)
            std::swap(w, h);
        // Sizes are compared as the page lies. A listed 2100 x 2970 requested as 2100 x 2500
        // differs by 470, so the code becomes that of the last, user-defined entry.
        if (std::abs(w - aPageWidth) > 1 || std::abs(h - aPageHeight) > 1)
            code = info->GetPaperSize(info->PaperSizesCount() - 1);
    }
    PaperSize = code;
    Orientation = aPageOrientation;
    Bin = aPageBin;
    // Called after the three members are set, because it reads paper, orientation and tray from
    // them.
    SetSettings(aPageWidth, aPageHeight);
}

// Sides may differ by up to three tenths of a millimetre, and a tray of 0xFFFF in the low 16 bits
// matches any tray. Copies and colour are not compared, so a change in those alone needs
// aSetImmediately.
bool TDQPrinter::IsEqual(int apgSize, int aPgWidth, int aPgHeight, int apgBin, TDQPrinterOrientation apgOr,
                         TDQDuplex aDuplex)
{
    Guard guard(Lock());
    if (apgSize != PaperSize || apgOr != Orientation)
        return false;
    if ((apgBin & 0xFFFF) != 0xFFFF && apgBin != Bin)
        return false;
    return std::abs(GetPaperWidth() - aPgWidth) <= 3 && std::abs(GetPaperHeight() - aPgHeight) <= 3
           && aDuplex == FDuplex;
}

// Writes the members into a copy of the device mode and hands it back. AWidth and AHeight are
// given as the page lies and matter only for the last, user-defined entry.
void TDQPrinter::SetSettings(int AWidth, int AHeight)
{
    Guard guard(Lock());
    TDQPrinterInfo *info = GetPrinterInfo();
    const bool landscape = Orientation == dqpoLandscape;
    const int last = info->PaperSizesCount() - 1;
    // The list keeps sizes in portrait, so a landscape page of 2970 x 2100 is stored as 2100 x
    // 2970. This happens even for a virtual printer, which has no device mode to edit.
    if (PaperSize == info->GetPaperSize(last)) {
        info->SetPaperWidth(last, landscape ? AHeight : AWidth);
        info->SetPaperHeight(last, landscape ? AWidth : AHeight);
    }
    if (IsVirtualSelection())
        return;
    std::unique_ptr<TDQDevMode> dm = GetDevMode();
    if (!dm)
        return;
    // Whatever happens below, the printer takes the edited copy.
    TScopeExit apply([this, devMode = dm.get()] { SetDevMode(devMode); });

    const int pos = info->GetPaperSizeIndex(PaperSize);
    const bool own = pos >= info->AddinPaperSizeIndex();  // added or user-defined
    int width = 0, length = 0;                            // as the page lies
    if (pos == last) {
        width = AWidth;
        length = AHeight;
    } else if (own) {
        width = info->GetPaperWidth(pos);
        length = info->GetPaperHeight(pos);
        if (landscape)
            std::swap(width, length);
    }
    if (own) {
        // Turned back to portrait; the factor 100 takes tenths of a millimetre to thousandths, so
        // 2100 becomes 210000.
        const int pw = landscape ? length : width, ph = landscape ? width : length;
        UpdateForm(QStringLiteral("Custom"), TPoint{pw * 100, ph * 100}, TRect{0, 0, pw * 100, ph * 100});
        dm->dmFormName = QStringLiteral("Custom");
    }
    dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX;
    dm->dmPaperSize = static_cast<int16_t>(PaperSize);
    if (own) {
        dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        dm->dmPaperWidth = ToInt16(landscape ? length : width);
        dm->dmPaperLength = ToInt16(landscape ? width : length);
    } else {
        // The copied mode may still carry the size of the page before. Without clearing these
        // flags ResolvePaper would prefer that size to the listed paper.
        dm->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    dm->dmOrientation = landscape ? 2 : 1;
    dm->dmCopies = ToInt16(FCopies < 1 ? 1 : FCopies);
    // A tray the printer does not list goes to its default tray, not to
    // the tray the page before asked for.
    const bool listed = info->Bins()->IndexOf(QString::number(Bin)) >= 0;
    dm->dmDefaultSource = ToInt16(!listed || (Bin & 0xFFFF) == 0xFFFF ? FDefaultBin : Bin);
    dm->dmFields |= DM_DEFAULTSOURCE;
    dm->dmColor = FColorPrint ? 2 : 1;
    switch (FDuplex) {
    case dqdpNone: dm->dmDuplex = 1; break;
    case dqdpHorizontal: dm->dmDuplex = 3; break;
    case dqdpVertical: dm->dmDuplex = 2; break;
    // Leaves the value already in the mode, and JobSettings then reports the duplex mode as not
    // chosen.
    case dqdpDefault: break;
    }
}

// Reads the device mode back into the members, the reverse of SetSettings, and records the result
// as the default paper. Without a device mode, code 9 and portrait become the default.
void TDQPrinter::GetSettings()
{
    Guard guard(Lock());
    std::unique_ptr<TDQDevMode> dm = GetDevMode();
    if (!dm) {
        DefaultPaper = 9;
        FDefaultPaperWidth = GetPaperWidth();
        FDefaultPaperHeight = GetPaperHeight();
        FDefaultPaperOr = dqpoPortrait;
        return;
    }
    PaperSize = dm->dmPaperSize;
    Bin = dm->dmDefaultSource;
    Orientation = dm->dmOrientation == 1 ? dqpoPortrait : dqpoLandscape;
    DefaultPaper = PaperSize;
    if (GetDC()) {
        const TPoint dpi = PixelsPerInch();
        // Converts the context's pixels back to tenths of a millimetre: 4961 * 254 / 600 is
        // 2100.16, so 2100.
        FDefaultPaperWidth = static_cast<int>(Round(PhysicalPaperWidth() * 254.0 / dpi.X));
        FDefaultPaperHeight = static_cast<int>(Round(PhysicalPaperHeight() * 254.0 / dpi.Y));
        FDefaultPaperOr = Orientation;
    }
}

void TDQPrinter::UpdateForm(const QString &aFormName, TPoint aDimensions, TRect aPrintArea)
{
    // The printer system has no named forms: a user-defined size goes to
    // the printer as a size of its own when the job starts.
    Guard guard(Lock());
    Q_UNUSED(aFormName);
    Q_UNUSED(aDimensions);
    Q_UNUSED(aPrintArea);
}

// Fills in the page's size in screen and printer pixels and its offsets, then derives the scale
// factors from them. For a virtual selection the printer fields of p are left as the caller passed
// them.
void TDQPrinter::FillPrinterInfo(TDQPageInfo &p)
{
    Guard guard(Lock());
    int dpiX = ScreenPixelsPerInch, dpiY = ScreenPixelsPerInch;
    // Printing to a file with no printer behind it draws at the file
    // context's resolution, not at the virtual printer's screen size.
    if (IsVirtualSelection() && !PrintingToFileWithoutPrinter()) {
        TDQPrinterInfo *info = GetPrinterInfo();
        const int pos = info->GetPaperSizeIndex(PaperSize);
        int w = info->GetPaperWidth(pos), h = info->GetPaperHeight(pos);
        if (Orientation == dqpoLandscape)
            std::swap(w, h);
        p.ScreenPageWidth = DQToScreenPixels(w * 100.0, dqutMMThousandths);
        p.ScreenPageHeight = DQToScreenPixels(h * 100.0, dqutMMThousandths);
    } else {
        const int w = GetPaperWidth(), h = GetPaperHeight();
        const TPoint dpi = PixelsPerInch();
        dpiX = dpi.X;
        dpiY = dpi.Y;
        p.ScreenPageWidth = DQToScreenPixels(w * 100.0, dqutMMThousandths);
        p.ScreenPageHeight = DQToScreenPixels(h * 100.0, dqutMMThousandths);
        const long double inch = DQInchPerMM;
        // Tenths of a millimetre times dots per inch times inches per millimetre, divided by ten,
        // rounded once at the end.
        p.PrinterPageWidth = RoundToInt32(static_cast<long double>(w) * dpiX * inch / 10);
        p.PrinterPageHeight = RoundToInt32(static_cast<long double>(h) * dpiY * inch / 10);
        const TRect gutters = PageGutters();
        p.PrinterOffsetX = gutters.Left;
        p.PrinterOffsetY = gutters.Top;
    }
    FFactorX = Factor(p.PrinterPageWidth, p.ScreenPageWidth, dpiX);
    FFactorY = Factor(p.PrinterPageHeight, p.ScreenPageHeight, dpiY);
}

// The hook edits a copy, so a false result leaves the settings as they were. The printer's lock is
// held while the hook runs: other threads wait, but the hook may call the printer on this thread.
bool TDQPrinter::PropertiesDlg()
{
    Guard guard(Lock());
    std::unique_ptr<TDQDevMode> dm = GetDevMode();
    if (!dm || !GetPrinterHandle())
        return false;
    TDQPrinterPropertiesHook hook;
    {
        std::lock_guard<std::mutex> g(HookLock);
        hook = PropertiesHook;
    }
    PrinterCapabilities caps;
    if (!hook || !DQPrintBackend().Capabilities(FCurrentInfo->Device(), caps))
        return false;
    if (!hook(FCurrentInfo->Device(), caps, *dm))
        return false;
    // Replaces the device mode only; PaperSize, Bin and Orientation keep their values until
    // GetSettings reads them back.
    SetDevMode(dm.get());
    return true;
}

void TDQPrinter::Update()
{
    Guard guard(Lock());
}

// ---------------------------------------------------------------------------

void TDQPageSetting::SetPageOr(TDQPrinterOrientation Value)
{
    // The sides are swapped only on a real change, so setting the same orientation twice does not
    // turn the page back. A size assigned afterwards is taken as it is.
    if (Value != FPageOr) {
        std::swap(PageWidth, PageHeight);
        FPageOr = Value;
    }
}

// Indices 0 to 3 are the margins and 4 the column gap; any other index reads as 0.
double TDQPageSetting::GetValue(int Index) const
{
    if (Index >= 0 && Index < 4)
        return FMargins[Index];
    return Index == 4 ? FColGap : 0;
}

void TDQPageSetting::SetValue(int Index, double Value)
{
    // Negative values and unknown indices are ignored, and the old value stays.
    if (Value < 0)
        return;
    if (Index >= 0 && Index < 4)
        FMargins[Index] = Value;
    else if (Index == 4)
        FColGap = Value;
}

void TDQPageSetting::SetColCount(int Value)
{
    // Zero or less is ignored, so the previous column count stays.
    if (Value >= 1)
        FColCount = Value;
}

// ---------------------------------------------------------------------------

TDQPrinterPropertiesHook DQSetPrinterPropertiesHook(TDQPrinterPropertiesHook Hook)
{
    std::lock_guard<std::mutex> guard(HookLock);
    // The swap leaves the previous hook in the parameter, so the caller gets it back and can
    // restore it later.
    std::swap(PropertiesHook, Hook);
    return Hook;
}

TDQPrinter *DQPrinter()
{
    std::lock_guard<std::mutex> guard(PrinterLock);
    if (!ThePrinter) {
        ThePrinter = std::make_unique<TDQPrinter>();
        // Runs with PrinterLock held, and that mutex is not recursive, so nothing GetSettings
        // reaches may call DQPrinter.
        ThePrinter->GetSettings();
    }
    return ThePrinter.get();
}

// Pointers obtained from DQPrinter are dead after this, and a job still open is aborted by the
// destructor. The next DQPrinter call creates a new printer with settings read afresh.
void DQFreePrinter()
{
    std::lock_guard<std::mutex> guard(PrinterLock);
    ThePrinter.reset();
}
