#pragma once
// The print action's core, shared by the print window's button and the
// headless `dqtool waybill`: it checks what the user chose, loads the
// waybill template, writes the twelve field texts with their fonts and
// places into the template's text objects, puts the scanned waybill behind
// them, gives page 1 the template's paper and hands the report to a
// preview. Widget-free.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "app/AppDatabase.h"
#include "platform/gui/Colors.h"

class TDQReport;
class TFont;

// A field edit's font as the print window holds it.
struct TWaybillFont
{
    QString Name = QStringLiteral("Tahoma");
    int PixelSize = 11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack;
    void AssignTo(TFont &font) const;
};

struct TWaybillField
{
    QString Text;
    TWaybillFont Font;
    int Left = 0; // pixels on the template panel
    int Top = 0;
};

// Everything the print action reads from the print window.
struct TWaybillRequest
{
    // Whether a template was chosen (its picture loaded).
    bool TemplateChosen = false;
    // Text object k (1..12) takes field FieldOfMemo[k]; index 0 unused.
    std::array<TWaybillField, 13> Memos{};
    QByteArray Picture; // JPEG bytes of the scanned waybill
    QString PaperWidth = QStringLiteral("210");  // millimetres, as typed
    QString PaperHeight = QStringLiteral("120");
    // The printer the clerk chose for waybills ("针打" of the INI file);
    // empty: the one the template names.
    QString Printer;
    // "不打印背景图" as the clerk set it in page setup for an earlier
    // waybill; none: as the template says.
    std::optional<bool> LeaveOutBackground;
    // Where the session keeps that it has told the clerk of the missing
    // default printer: told once, not before every waybill. None: told
    // every time.
    bool *NoDefaultPrinterTold = nullptr;
};

// The field number (edit, TOPn/leftn) that text object "memo" k shows.
inline constexpr std::array<int, 13> FieldOfMemo = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};

// Captions the empty sender and recipient address edits show.
inline constexpr const char *SenderAddressCaption = "发件人地址";
inline constexpr const char *RecipientAddressCaption = "收件人地址";
// The caption a field edit shows until something is typed in ("发件人地址"
// for field 1); empty for field numbers without an edit.
QString WaybillFieldCaption(int fieldNumber);
// Banner line of "memo13".
inline constexpr const char *WaybillBanner = "溪栎打印软件";

// Shows a filled waybill report: the preview window in the program, a
// headless build in the tool and in tests.
class IWaybillPreview
{
public:
    virtual ~IWaybillPreview() = default;
    virtual void ShowWaybill(TDQReport &report) = 0;
    // Something the clerk should know before the waybill shows (the chosen
    // printer is gone); the waybill shows all the same.
    virtual void Notice(const QString &message) = 0;
};

// The machine's printers, without the printer list's default and virtual
// entries: a choice names a real printer. Empty without a printer system.
QStringList WaybillPrinterNames();

// The printer a waybill prints on, with what the clerk should know about
// it. The printer list is read again first.
struct TWaybillPrinter
{
    QString Name;   // a real printer; empty: the system's default printer
    QString Notice; // empty when the chosen printer prints it
    bool NoDefault = false;  // the first printer, for want of a default
};
// The chosen printer while it is there; else the default printer; else,
// with no default, the first printer; with none at all the notice says so.
// The missing default is not said again once noDefaultTold.
TWaybillPrinter ChooseWaybillPrinter(const QString &chosen, bool noDefaultTold = false);

// Reads a paper length in millimetres as typed ("210", "210.5"); false
// for anything that is not a positive decimal number of sane size.
bool ParsePaperMillimetres(const QString &text, double &millimetres);

// The paper size as typed, in millimetres; the message names the bad one.
TAppResult CheckWaybillPaper(const QString &width, const QString &height, double &widthMm, double &heightMm);

// Loads the template afresh and fills it from the request: field texts
// (printed as typed) and places, with the fields' fonts when `withFonts`,
// the banner, "Picture1" with the scanned waybill over the whole paper, the
// chosen printer, page 1 on the user-defined paper. The fields and the scan
// are locked in place (restrictions), so the designer does not move what
// the template window places. A field without its text
// object is left out; a template without "memo13", "Picture1" or its
// printable second page leaves the report empty and names what is missing.
// The printer is ChooseWaybillPrinter's, with Ok and its notice as the
// message.
TAppResult FillWaybillReport(TDQReport &report, const QString &templateFile, const TWaybillRequest &request,
                             bool withFonts);

// Runs the print action on the report. A failed check shows nothing and
// returns its message; so does a template that lacks "memo13", "Picture1"
// or its printable second page (the message names them). A field that
// still shows its caption holds nothing the clerk typed: it prints empty.
TAppResult RunWaybillPrint(TDQReport &report, const QString &templateFile, const TWaybillRequest &request,
                           IWaybillPreview &preview);

// The request of the headless tool: the template of a tree node, the first
// address of the sender and of the recipient customer, the initial font and
// then the texts given by field number. Errors name what was not found.
TWaybillRequest WaybillRequestFromDatabase(const TAppDatabase &db, int64_t nodeId, const QString &sender,
                                           const QString &recipient);

// The waybill template's place in a working folder ("dqf/Frwobelidan.dqf").
QString WaybillTemplateFile(const QString &folder);
// The help text's place in a working folder ("说明文档.txt").
QString HelpFile(const QString &folder);
// Copies the program's own waybill template and help text into the working
// folder when it has none; an existing (perhaps user-designed) file is
// never replaced. False with the reason when one is missing and cannot be
// installed.
bool InstallWaybillTemplate(const QString &folder, QString *error = nullptr);
