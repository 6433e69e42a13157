#pragma once
// Pieces the print window and the template window share: what both do
// when shown, a node's template on the panel, the scanned waybill picture
// and the printer choice kept in the working folder's INI file.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "app/WaybillPrint.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class TAppStatusBar;
class TDBQuery;
class TTreeUtils;
class TWebPanel;

// The caption a field edit shows when empty ("发件人地址" for field 1).
QString FieldCaption(int fieldNumber);

// The controls both windows hold: the template panel with the scanned
// waybill and the twelve field edits (indexed by field number), the paper
// size, the tree, the printer choice, the status bar and the maker's page.
struct TTemplateWindowParts
{
    QWidget *Window = nullptr; // where messages are shown
    TAppStatusBar *StatusBar = nullptr;
    TWebPanel *WebPanel = nullptr;
    QTreeWidget *Tree = nullptr;
    std::array<QLineEdit *, 15> *Edits = nullptr;
    QComboBox *Printers = nullptr;
    QLineEdit *PaperWidth = nullptr;
    QLineEdit *PaperHeight = nullptr;
    QWidget *Panel = nullptr;
    QLabel *Image = nullptr;
};

// A customer of the pick lists: id, name, and whether a sender.
using TCustomerSink = std::function<void(int64_t id, const QString &name, bool sender)>;

// Hands every customer to `sink` in table order, reading through `query`;
// a database error is shown on the window.
void LoadCustomerNames(const TTemplateWindowParts &parts, TAppDatabase &db, TDBQuery *query,
                       const TCustomerSink &sink);

// What both windows do each time they are shown: the maker's status texts
// and page, field captions, the printer choice (its INI file into
// `iniFile`), the customers, and a new tree utility whose fill is started.
std::unique_ptr<TTreeUtils> ShowTemplateWindow(const TTemplateWindowParts &parts, TAppDatabase &db,
                                               TDBQuery *query, QString &iniFile, const TCustomerSink &sink);

// Template panel size in pixels for a paper length in millimetres: 3.78
// pixels per millimetre in fixed point, halves to even (25 mm gives 94).
int WaybillPanelPixels(double millimetres);

// Sizes the panel for the paper, Round(3.78 × mm) pixels each way, with the
// picture label filling it. False (nothing changed) when the size texts
// are not paper lengths.
bool SizePanelForPaper(const TTemplateWindowParts &parts);

// Puts a node's template row on the window: field places, paper size
// texts, the panel at paper size and the scanned waybill over it. Returns
// the stored picture bytes (a picture that does not decode is said so and
// leaves the panel empty).
QByteArray ShowTemplateRow(const TTemplateWindowParts &parts, const TTemplateRow &row);

// Decodes picture bytes as JPEG (a scanned waybill; absurd sizes refused).
// False with the decoder's reason.
bool DecodeWaybillJpeg(const QByteArray &bytes, QImage &image, QString &error);
// Shows the picture on the panel's image label, stretched to the label
// keeping its proportions, centred; a null image clears the label.
void ShowWaybillImage(QLabel *label, const QImage &image);

// The INI file of the printer choice, its section and key.
QString PrinterChoiceFile(const QString &folder); // "myini.ini"
inline constexpr const char *PrinterChoiceSection = "打印";
inline constexpr const char *PrinterChoiceKey = "针打";
// The stored choice as the box's text, then the system's printers as its
// items; the text is kept.
void LoadPrinterChoice(QComboBox *box, const QString &iniFile);
// Stores the trimmed printer name; raises when the file cannot be written.
void SavePrinterChoice(const QString &iniFile, const QString &printer);
// The stored choice ("" when none).
QString StoredPrinterChoice(const QString &iniFile);
// A printer chosen in either window's box: stored when it changed (a
// failure said in Chinese on `window`), and shown in the other window's box.
void ChoosePrinterForWaybills(QWidget *window, const TAppDatabase &db, const QString &iniFile, const QString &printer);

// The print action's request from a window's twelve field edits (indexed
// by field number): their texts, places on the panel and fonts, with the
// window's picture and paper size.
TWaybillRequest WaybillRequestFromEdits(const std::array<QLineEdit *, 15> &edits, bool templateChosen,
                                        const QByteArray &picture, const QString &paperWidth,
                                        const QString &paperHeight);
