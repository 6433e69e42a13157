#pragma once
// What the engine asks of the user interface: message boxes, the forms
// that dialog pages become, the print dialog, the progress window and the
// data-set filter dialog. The engine links no widgets; the UI library
// installs an implementation at start-up and tests install fakes. Without
// one, message boxes are dropped (the load or build still reports through
// ErrorFlag and ErrorMsg) and dialog pages show nothing.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/gui/Colors.h"

class TDQDialogControl;
class TDQCustomReport;
class TDQCustomPreview;
class TDQPrinter;
class TDQReport;

enum class TDQMessageIcon { Error, Warning, Information };

// A modal form built for one dialog page during one build.
class IDQDialogForm
{
public:
    virtual ~IDQDialogForm() = default;
    // Form properties copied from the page (border style, position are
    // the page's stored ordinals).
    virtual void SetProperties(const QString &Caption, TColor Color, int BorderStyle, int Position, int Left,
                               int Top, int Width, int Height) = 0;
    // Puts the control of a dialog object on the form, inside Container's
    // control when given; bounds in screen pixels relative to the parent.
    virtual void PlaceControl(TDQDialogControl *Control, TDQDialogControl *Container, int Left, int Top, int Width,
                              int Height) = 0;
    // Tab position of a placed control.
    virtual void SetTabOrder(TDQDialogControl *Control, int TabOrder) = 0;
    // Called when the form becomes active (the page's OnActivate).
    virtual void SetOnActivate(std::function<void()> Handler) = 0;
    // Shows the form modally above everything; 1 means confirmed.
    virtual int ShowModal() = 0;
    virtual int ModalResult() const = 0;
    // A script's MODALRESULT: a result other than 0 closes the shown form
    // with that result.
    virtual void SetModalResult(int Result) = 0;
    // The form as scripts see it ("FORM" of the page); may be null.
    virtual TObject *FormObject() const = 0;
};

// What the print dialog starts from and what it gives back on OK.
struct TDQPrintDialogOptions
{
    // In and out.
    int Copies = 1;
    bool Collate = false;
    bool PrintBackGroundPicture = true;  // the dialog shows it inverted ("不打印背景图")
    bool ColorPrint = false;
    int32_t PrintOffsetTop = 0;  // thousandths of a millimetre
    int32_t PrintOffsetLeft = 0;
    bool CanPrintCurrentPage = false;
    // In: a page list may be chosen (a script's dialog without poPageNums
    // offers none).
    bool CanPrintPageList = true;
    // In and out: the pages chosen.
    enum TPageChoice { pcAll, pcCurrent, pcList } PageChoice = pcAll;
    QString PageText;  // validated and trimmed, with pcList
    // In: the page numbers a list may name (MaxPage 0: any).
    int MinPage = 0;
    int MaxPage = 0;
    // In: the prepared pages there are to print (0: not known yet); a list
    // that names none of them is refused, as it would print nothing.
    int PageCount = 0;
    // In and out: output to a file; in: the choice is offered even with
    // printers installed, or shown but not to be changed.
    bool PrintToFile = false;
    bool OfferPrintToFile = false;
    bool DisablePrintToFile = false;
    // Out: the file chosen, when printing to a file.
    QString FileName;
    // Out.
    int PrintPages = 0;  // 0 all, 1 odd, 2 even
    int ScaleFactor = 100;  // percent
    int ScalePageSize = -1;  // paper to scale to, -1 none
    int ScalePageWidth = 0;  // tenths of a millimetre, portrait
    int ScalePageHeight = 0;
    int Duplex = 0;  // TDQDuplex
    bool NeedRebuild = false;
};

// The window that shows a build or print is running; its Cancel sets the
// report's stop flag.
class IDQProgressWindow
{
public:
    virtual ~IDQProgressWindow() = default;
    // Binds the window to the report and empties the second line.
    virtual void Init(TDQCustomReport *Report, bool ShowProgressBar) = 0;
    virtual void SetCaption(const QString &Caption) = 0;
    // The fixed part of the first line (the engine appends page numbers).
    virtual QString FirstCaption() const = 0;
    virtual void SetFirstCaption(const QString &Text) = 0;
    // Line 0 is the first line (caption and page number), 1 the second.
    virtual void SetLine(int Index, const QString &Text) = 0;
    void SetLines(const QString &Line1, const QString &Line2)
    {
        SetLine(0, Line1);
        SetLine(1, Line2);
    }
    virtual void SetProgress(int Position, int Maximum) = 0;
    // Modeless, above other windows.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
};

// A field the filter dialog offers: the name shown, the name written into
// the filter and its kind (0 text, 1 number, 2 date, 3 time, 4 date-time,
// 5 Boolean, 6 other).
struct TDQFilterField
{
    QString DisplayName;
    QString RealName;
    int Kind = 6;
};

// A preview window the engine opens to show a report. It frees itself
// when it closes; the engine keeps only its control, whose free
// notification tells when the window has gone.
class IDQPreviewWindow
{
public:
    virtual ~IDQPreviewWindow() = default;
    // The control the engine drives while it builds into the window.
    virtual TDQCustomPreview *Preview() = 0;
    virtual void SetCaption(const QString &Caption) = 0;
    // Shows the report: modally (returning when the window has closed)
    // when the report asks for a modal, non-MDI preview, else at once.
    virtual void Execute(TDQReport *Report) = 0;
};

class IDQEngineUi
{
public:
    virtual ~IDQEngineUi() = default;
    virtual void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon Icon) = 0;
    virtual std::unique_ptr<IDQDialogForm> CreateDialogForm() = 0;
    // Runs the print dialog on Printer; with Show false it only reads back
    // the values it was given. True on OK; on Cancel the printer's
    // selection is as before.
    virtual bool PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool Show) = 0;
    virtual std::unique_ptr<IDQProgressWindow> CreateProgressWindow() = 0;
    // Lets the user compose a filter over Fields; on OK Filter is the
    // expression text (empty when no condition has a value) and true is
    // returned.
    virtual bool FilterDialog(const QList<TDQFilterField> &Fields, QString &Filter) = 0;
    // A new preview window for Report, not yet shown; null when the UI has
    // none (the report is then not shown).
    virtual IDQPreviewWindow *CreatePreviewWindow(TDQReport *) { return nullptr; }
};

// The installed implementation (the window host's), or null. Programs and
// tests install it with a whole host (report/engine/WindowHost.h).
IDQEngineUi *DQEngineUi();
// Lets pending window events run (a progress window's Cancel among them);
// nothing without an application object.
void DQRunPendingEvents();
// Shows a message box when a UI is installed.
void DQShowMessage(const QString &Text, const QString &Caption, TDQMessageIcon Icon = TDQMessageIcon::Error);
