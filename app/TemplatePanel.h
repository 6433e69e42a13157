#pragma once
// Pieces the print window and the template window share: what both do
// when shown, a node's template on the panel, the scanned waybill picture
// and the printer choice kept in the working folder's INI file.
#include <QByteArray>
#include <QComboBox>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/WaybillPrint.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class TAppStatusBar;
class TDBQuery;
class TTreeUtils;
class TWebPanel;
class TWaybillPanel;

// The caption a field edit shows when empty ("发件人地址" for field 1).
QString FieldCaption(int fieldNumber);

// Where a window puts one field edit on its template panel until a template
// is chosen: the field number and the edit's left, top and width (pixels).
struct TFieldEditPlace
{
    int Field;
    int Left, Top, Width;
};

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
    TWaybillPanel *Panel = nullptr;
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
// `onFilled` runs when the tree shows its nodes.
std::unique_ptr<TTreeUtils> ShowTemplateWindow(const TTemplateWindowParts &parts, TAppDatabase &db,
                                               TDBQuery *query, QString &iniFile, const TCustomerSink &sink,
                                               std::function<void()> onFilled = {});

// Template panel size in pixels for a paper length in millimetres: 3.78
// pixels per millimetre in fixed point, halves to even (25 mm gives 94).
int WaybillPanelPixels(double millimetres);

// The template panel of a window: the scanned waybill drawn over the whole
// paper, as "Picture1" prints it, at 3.78 pixels per millimetre, and the
// twelve field edits over it. A field stays on its spot of the picture
// whatever happens to the paper size: a size change redraws the picture
// at the new size and moves every field with it, so what a template row
// stores (pixels at its own paper size) is a place on the paper.
class TWaybillPanel
{
public:
    // Panel: holds the picture label and the edits (indexed by field
    // number); paperWidth, paperHeight: the size edits in millimetres.
    TWaybillPanel(QWidget *panel, QLabel *picture, std::array<QLineEdit *, 15> &edits, QLineEdit *paperWidth,
                  QLineEdit *paperHeight);

    QWidget *Panel() const { return FPanel; }
    QLabel *Picture() const { return FPicture; }
    // The paper the panel shows, in millimetres; 0 before it shows one.
    double PaperWidth() const { return FPaperWidth; }
    double PaperHeight() const { return FPaperHeight; }
    // The size typed in the size edits takes effect. False (nothing
    // changed) when they are not paper lengths.
    bool ApplyPaperSize();
    // The scanned waybill shown from now on (null: none).
    void SetPicture(const QImage &image);
    // No template: no picture, and the note in its place.
    void ShowNoTemplate(const QString &note);
    // A stored template: its paper, the fields at its places, its picture.
    void ShowRow(const TTemplateRow &row, const QImage &picture);
    // Called after the panel changed its size.
    std::function<void()> OnResized;

private:
    void SetPaper(double width, double height);
    void DrawPicture();
    // The widest band of rows across the picture that no field edit
    // covers: where a note shows.
    QRect NoteBand() const;

    QWidget *FPanel;
    QLabel *FPicture;
    std::array<QLineEdit *, 15> &FEdits;
    QLineEdit *FPaperWidthEdit;
    QLineEdit *FPaperHeightEdit;
    QImage FImage;
    // Shown instead of a picture (no template chosen).
    QString FNote;
    double FPaperWidth = 0;
    double FPaperHeight = 0;
    // Each field's place as a share of the paper's width and height, and
    // the pixel place that share gave last: an edit found elsewhere was
    // moved (dragged, or loaded) and its share is taken anew from there.
    std::array<QPointF, 15> FShare{};
    std::array<QPoint, 15> FPlaced{};
};

// Puts a node's template row on the window: field places, paper size
// texts, the panel at paper size and the scanned waybill over it. Returns
// the stored picture bytes (a picture that does not decode is said so and
// leaves the panel empty).
QByteArray ShowTemplateRow(const TTemplateWindowParts &parts, const TTemplateRow &row);

// Whether JPEG bytes reach the end of the picture: a file cut short still
// decodes, its missing part grey.
bool WaybillJpegComplete(const QByteArray &bytes);
// Decodes picture bytes as JPEG (a scanned waybill; absurd sizes refused).
// False with the decoder's reason.
bool DecodeWaybillJpeg(const QByteArray &bytes, QImage &image, QString &error);
// The size in millimetres a scanned picture says it has (its file states a
// scanner's resolution); none when it does not (no resolution, or a picture
// program's 72 or 96 dots per inch), or when that gives no waybill size.
std::optional<QSizeF> WaybillPictureMillimetres(const QImage &image);

// The printer list of both windows: the machine's printers are read again
// each time it opens, so a queue deleted or added meanwhile shows as it is.
class TPrinterBox : public QComboBox
{
public:
    explicit TPrinterBox(QWidget *parent = nullptr) : QComboBox(parent) {}
    void showPopup() override;
};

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
