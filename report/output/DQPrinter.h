#pragma once
// The printer objects: TDQCustomPrinter holds one selected printer (its
// device-mode record, an information context while idle and a printing
// context during a job), TDQPrinter adds the paper request of a report page
// and the page geometry record. DQPrinter is the process-wide one.
//
// The device mode is our own record with the desktop's field meanings, so
// that paper requests are decided exactly as the stored reports expect; it
// becomes printer-system options only when a job starts.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/Object.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/Types.h"
#include "platform/print/PrintBackend.h"
#include "report/model/Units.h"
#include "report/output/PrinterList.h"

class QPainter;
class PdfPagePainter;
class TDQCustomPrinter;

enum TDQDuplex : uint8_t { dqdpDefault, dqdpNone, dqdpHorizontal, dqdpVertical };

// Device-mode fields flags.
constexpr uint32_t DM_ORIENTATION = 0x1;
constexpr uint32_t DM_PAPERSIZE = 0x2;
constexpr uint32_t DM_PAPERLENGTH = 0x4;
constexpr uint32_t DM_PAPERWIDTH = 0x8;
constexpr uint32_t DM_COPIES = 0x100;
constexpr uint32_t DM_DEFAULTSOURCE = 0x200;
constexpr uint32_t DM_COLOR = 0x800;
constexpr uint32_t DM_DUPLEX = 0x1000;

struct TDQDevMode
{
    uint32_t dmFields = 0;
    int16_t dmOrientation = 1;    // 1 portrait, 2 landscape
    int16_t dmPaperSize = 9;      // paper code
    int16_t dmPaperLength = 0;    // tenths of a mm, portrait, with DM_PAPERLENGTH
    int16_t dmPaperWidth = 0;     // with DM_PAPERWIDTH
    int16_t dmCopies = 1;
    int16_t dmDefaultSource = 0;  // bin code
    int16_t dmColor = 1;          // 1 monochrome, 2 colour
    int16_t dmDuplex = 1;         // 1 simplex, 2 long edge (vertical), 3 short edge
    QString dmFormName;           // at most 31 characters
    // The printer's own settings chosen in its settings dialog (keyword,
    // choice key), beyond the fields above; they go with every job.
    QList<QPair<QString, QString>> dmDriverOptions;

    friend bool operator==(const TDQDevMode &, const TDQDevMode &) = default;
};

// The device context: what the desktop's information and printing contexts
// answer, plus the running job.
struct TDQDeviceContext
{
    bool Printing = false;
    int LogPixelsX = 96;
    int LogPixelsY = 96;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int HorzRes = 0;  // printable width
    int VertRes = 0;
    int PhysicalOffsetX = 0;
    int PhysicalOffsetY = 0;
    int NumColors = 2;
    int SizePalette = 0;
    double PageWidthPoints = 0;  // the paper as it lies
    double PageHeightPoints = 0;
    std::unique_ptr<PrintJob> Job;
    QPainter *Painter = nullptr;  // the open page, if any
    PdfPagePainter *PdfPage = nullptr;  // or the open page of a PDF job
};

// The drawing surface of the printer's context: the same canvas the report
// objects draw on everywhere, at the printer's resolution. While a page is
// open it paints on that page; between pages and while idle it only
// measures (drawing calls do nothing), so layout code may run at any time.
class TDQPrinterCanvas : public TQtCanvas
{
    DQ_CLASS(TDQPrinterCanvas, TQtCanvas)
public:
    explicit TDQPrinterCanvas(TDQCustomPrinter *APrinter);
    ~TDQPrinterCanvas() override;

    TDQCustomPrinter *Printer() const { return FPrinter; }
    // Identifies the printer's device context (the same through a whole
    // job, pages or not); 0 while the canvas is bound to none. The engine
    // compares it with another canvas's handle to know whether it prints.
    intptr_t Handle() const override { return FHandle; }
    // Rescales the font, then binds to the printer's context and its open
    // page, if any.
    void CreateHandle();
    // Unbinds from the context (it is going away).
    void FreeHandle();
    void Changing();
    // Font resolution follows the printer; a two-colour device draws
    // coloured text black.
    void UpdateDeviceContext();
    // Drawing objects reselected (at a new page or after a reset).
    void Refresh() override;
    // The printable area of the context, origin at its top-left corner.
    TRect DeviceRect() const override { return FPrintableRect; }

protected:
    void DoTextOut(const TTextOutput &Output) override;
    void DoPolyline(const QList<TPoint> &Points) override;
    void DoPolygon(const QList<TPoint> &Points) override;
    void DoRectangle(const TRect &Rect) override;
    void DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight) override;
    void DoEllipse(const TRect &Rect) override;
    void DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End) override;
    void DoFillRect(const TRect &Rect) override;
    void DoFrameRect(const TRect &Rect) override;
    void DoFocusRect(const TRect &Rect) override;
    void DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect) override;
    void DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color) override;
    void DoStretchDraw(const TRect &Rect, TGraphic *Graphic) override;

private:
    TDQCustomPrinter *FPrinter;
    PdfPagePainter *FPdfPage = nullptr;  // the open page of a PDF job
    intptr_t FHandle = 0;
    TRect FPrintableRect;
    bool FTwoColour = false;
};

class TDQCustomPrinter : public TObject
{
    DQ_CLASS(TDQCustomPrinter, TObject)
public:
    TDQCustomPrinter();
    ~TDQCustomPrinter() override;

    // Resources, made on demand.
    bool GetPrinterHandle();
    const TDQDevMode *GetDocumentProperties();
    const TDQDevMode *GetPDevMode();
    std::unique_ptr<TDQDevMode> GetDevMode();
    void SetDevMode(const TDQDevMode *ADevMode);
    TDQDeviceContext *GetDC();
    TDQDeviceContext *DC() { return GetDC(); }
    void FreeDC();
    void FreeDevMode();
    void FreePrinterHandle();
    void FreePrinterResources();
    // A printer that gave no answer is asked again at the next need (a new
    // build or print job); one that answered keeps its handle.
    void RetryUnansweredPrinter();
    TDQPrinterCanvas *GetCanvas();
    TDQPrinterCanvas *Canvas() { return GetCanvas(); }
    TDQPrinterInfo *GetPrinterInfo();
    TDQPrinterInfo *PrinterInfo() { return GetPrinterInfo(); }
    QString GetPrinterName();
    QString PrinterName() { return GetPrinterName(); }

    // Jobs. With a FileName the pages go to that PDF file, also from an
    // entry without a printer. BeginDoc raises EPrintError when the selected
    // printer cannot print (the virtual printer, no printer system) or
    // refuses the job;
    // EndDoc raises it when the job fails. The object is idle again in
    // either case.
    void BeginDoc();
    void NewPage();
    void EndPage();
    void EndDoc();
    void Abort();
    void ResetDC();
    void DeviceContextChanged();

    // Geometry and capabilities.
    TRect PageGutters();
    TPoint PixelsPerInch();
    int PrintableWidth();
    int PrintableHeight();
    bool CanGrayScale();
    bool HasColor();
    int GetPaperWidth();
    int GetPaperHeight();
    int PaperWidth() { return GetPaperWidth(); }
    int PaperHeight() { return GetPaperHeight(); }
    void SetPrinterIndex(int Index);
    int PrinterIndex() const { return FPrinterIndex; }

    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }
    QString Title() const { return FDocumentName; }
    void SetTitle(const QString &Value) { FDocumentName = Value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    int DefaultPaperWidth() const { return FDefaultPaperWidth; }
    int DefaultPaperHeight() const { return FDefaultPaperHeight; }
    TDQPrinterOrientation DefaultPaperOr() const { return FDefaultPaperOr; }
    bool ColorPrint() const { return FColorPrint; }
    void SetColorPrint(bool Value) { FColorPrint = Value; }
    TDQDuplex Duplex() const { return FDuplex; }
    void SetDuplex(TDQDuplex Value) { FDuplex = Value; }
    // Printer-system id of the last job EndDoc handed over (0 for files).
    int LastJobId() const { return FLastJobId; }

    std::recursive_mutex &Lock() const { return FLock; }

    // Fields the report engine reads and sets directly.
    int FPrinterIndex = 0;
    QString FDocumentName;
    QString FFileName;
    bool FPrinting = false;
    bool FAborted = false;
    bool FStartPage = false;
    int FPageNumber = 0;
    bool FResetDC = false;
    int FDefaultBin = 0;
    int FDefaultPaperWidth = 0;
    int FDefaultPaperHeight = 0;
    TDQPrinterOrientation FDefaultPaperOr = dqpoPortrait;
    bool FColorPrint = false;
    TDQDuplex FDuplex = dqdpDefault;
    int PaperSize = 0;
    TDQPrinterOrientation Orientation = dqpoPortrait;
    int Bin = 0;
    int DefaultPaper = 0;
    double FFactorX = 1;
    double FFactorY = 1;

protected:
    // Physical page of the last context, device pixels.
    int PhysicalPaperWidth() const { return FPaperWidthPx; }
    int PhysicalPaperHeight() const { return FPaperHeightPx; }

    std::shared_ptr<TDQPrinterInfo> FCurrentInfo;
    bool IsVirtualSelection();
    // A print job writes to a file without a printer (the virtual entry,
    // or no printer at all): its pages have the file context's geometry.
    bool PrintingToFileWithoutPrinter();

private:
    bool MakeContext(bool Printing, TDQDeviceContext &Context);
    // Print to file on an entry without a printer: the requested paper at
    // 600 dpi, nothing unprintable.
    void MakeFileContext();
    bool MakeFileGeometry(TDQDeviceContext &Context);
    PrintJobSettings JobSettings() const;

    mutable std::recursive_mutex FLock;
    std::optional<PrinterCapabilities> FPrinterHandle;  // the opened printer
    // The printer system was asked for the handle (answered or not): a
    // printer that does not answer is not asked again for every page, only
    // after the handle is freed (another printer chosen, resources freed).
    bool FHandleAsked = false;
    std::unique_ptr<TDQDevMode> FDevMode;
    std::unique_ptr<TDQDeviceContext> FDC;
    std::unique_ptr<TDQPrinterCanvas> FCanvas;
    TPoint FPixelsPerInch{96, 96};
    int FPaperWidthPx = 0;
    int FPaperHeightPx = 0;
    int FPrintableWidth = 0;
    int FPrintableHeight = 0;
    TRect FPageGutters;
    bool FCanGrayScale = false;
    int FLastJobId = 0;
};

class TDQPrinter : public TDQCustomPrinter
{
    DQ_CLASS(TDQPrinter, TDQCustomPrinter)
public:
    TDQPrinter();

    void SetPrinterInfo(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                        TDQPrinterOrientation aPageOrientation, bool aSetImmediately);
    // Between two pages of a document written to a file: the next page
    // takes this paper inside the same document, as a PDF holds pages of
    // any size. False, changing nothing, unless the printer is there.
    bool SetPaperInDocument(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                            TDQPrinterOrientation aPageOrientation);
    bool IsEqual(int apgSize, int aPgWidth, int aPgHeight, int apgBin, TDQPrinterOrientation apgOr,
                 TDQDuplex aDuplex);
    void SetSettings(int AWidth, int AHeight);
    void GetSettings();
    void UpdateForm(const QString &aFormName, TPoint aDimensions, TRect aPrintArea);
    void FillPrinterInfo(TDQPageInfo &p);
    bool PropertiesDlg();
    void Update();

    int Copies() const { return FCopies; }
    void SetCopies(int Value) { FCopies = Value; }

    int FCopies = 1;

private:
    void ApplyPaper(int aPageSize, int aPageWidth, int aPageHeight, int aPageBin,
                    TDQPrinterOrientation aPageOrientation, bool aSetImmediately);
};

// Carrier of page options between the page-setup dialog and its callers.
class TDQPageSetting : public TPersistent
{
    DQ_CLASS(TDQPageSetting, TPersistent)
public:
    TDQPageSetting() = default;

    QString Title;
    QString PageName;
    uint16_t PageSize = 0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t PageBin = 0;
    bool PrintBackGroundPicture = false;
    bool PrintToPrevPage = false;
    bool ScaleFrameWidth = false;
    // The designer's page without a height limit.
    bool UnlimitedHeight = false;
    // The preview's page setup: the paper and margins go to every report
    // page, not only to the prepared page shown.
    bool ApplyToAllPages = false;
    bool DoublePass = false;
    QString PrinterName;
    bool ColorPrint = false;
    bool NewPageAfterPrint = false;
    bool ConvertNulls = false;
    TDQDuplex Duplex = dqdpDefault;

    TDQPrinterOrientation PageOr() const { return FPageOr; }
    // A different orientation exchanges PageWidth and PageHeight.
    void SetPageOr(TDQPrinterOrientation Value);
    // 0 to 3 the margins, 4 the column gap (millimetres); negative values
    // are ignored.
    double GetValue(int Index) const;
    void SetValue(int Index, double Value);
    double MarginLeft() const { return FMargins[0]; }
    double MarginTop() const { return FMargins[1]; }
    double MarginRight() const { return FMargins[2]; }
    double MarginBottom() const { return FMargins[3]; }
    double ColGap() const { return FColGap; }
    int ColCount() const { return FColCount; }
    // Values below 1 are ignored.
    void SetColCount(int Value);

private:
    TDQPrinterOrientation FPageOr = dqpoPortrait;
    double FMargins[4] = {0, 0, 0, 0};
    double FColGap = 0;
    int FColCount = 0;
};

// The printer's own settings dialog, registered by the user-interface
// layer: edits the device mode in place, true when the user confirmed.
// The printer's own settings dialog: shows the printer's settings on a copy
// of the device mode and answers whether the user closed it with OK (the
// copy, possibly changed, then becomes the printer's). The report library's
// windows install one at start-up; without one PropertiesDlg answers false.
using TDQPrinterPropertiesHook = std::function<bool(const QString &Printer, const PrinterCapabilities &Caps, TDQDevMode &DevMode)>;
// Installs the dialog (the window host's install calls it: programs and
// tests install a host); returns the one it replaced.
TDQPrinterPropertiesHook DQSetPrinterPropertiesHook(TDQPrinterPropertiesHook Hook);

// The process-wide printer: list entry 0, the driver's defaults read.
TDQPrinter *DQPrinter();
// Frees it (unit end); the next DQPrinter makes a new one.
void DQFreePrinter();
