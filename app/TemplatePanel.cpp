/*
 * Backs the two windows that show and print waybill templates: it fills their controls when they
 * are shown, lays a stored template over its scanned picture, and gathers what printing needs.
 * ShowTemplateWindow prepares a window and hands back its tree utility and INI path;
 * ShowTemplateRow later decodes a row's picture and passes both to TWaybillPanel. The panel refers
 * to the window's own array of edits, so that array must outlive it, and the positions of those
 * edits are the state that dragging, paper changes and WaybillRequestFromEdits share. The printer
 * choice lives in an INI file beside the database and is mirrored between both windows' boxes.
 */
#include "app/TemplatePanel.h"

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>
#include <mutex>

#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/PrintWindow.h"
#include "app/TemplateWindow.h"
#include "app/TreeUtils.h"
#include "app/WebPanel.h"
#include "platform/core/IniFile.h"
#include "platform/core/Strings.h"
#include "platform/db/DBQuery.h"
#include "platform/widgets/UiServices.h"
#include "report/output/PrinterList.h"

QString FieldCaption(int fieldNumber)
{
    return WaybillFieldCaption(fieldNumber);
}

// Works in integers so that exact halves are recognised, which a binary 3.78 would blur. 75 mm
// becomes 750000 * 37800 = 28350000000, so whole is 283 and rest is exactly half a unit; 283 is
// odd, so the result is 284.
int WaybillPanelPixels(double millimetres)
{
    // Fixed point of four decimals: 3.78 is 37800, the length in 1/10000 mm.
    const long long length = std::llround(millimetres * 10000.0);
    const long long product = length * 37800; // 1e-8 pixels
    const long long unit = 100000000LL;
    long long whole = product / unit;
    long long rest = product % unit;
    // Integer division truncates toward zero, so a negative length leaves a negative rest. Moving
    // one unit over makes whole the floor: -10 mm gives -37 and -80000000, then -38 and 20000000,
    // which rounds to -38.
    if (rest < 0) {
        rest += unit;
        --whole;
    }
    if (rest * 2 > unit || (rest * 2 == unit && (whole & 1)))
        ++whole;
    return int(whole);
}

namespace {

void ShowWindowError(const TTemplateWindowParts &parts, const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtError, mbOK, parts.Window);
}

} // namespace

// Without a query nothing is loaded and nothing is said. When reading fails part way, the
// customers already handed to the sink stay there.
void LoadCustomerNames(const TTemplateWindowParts &parts, TAppDatabase &db, TDBQuery *query,
                       const TCustomerSink &sink)
{
    if (!query)
        return;
    try {
        db.OpenCustomerList(*query);
        for (; !query->Eof(); query->Next())
            sink(query->FieldByName(QStringLiteral("ID")).AsInteger(),
                 query->FieldByName(QStringLiteral("name")).AsString(),
                 query->FieldByName(QStringLiteral("ty")).AsInteger() != 0);
    } catch (const Exception &e) {
        ShowWindowError(parts, db.ErrorMessage(e));
    }
}

std::unique_ptr<TTreeUtils> ShowTemplateWindow(const TTemplateWindowParts &parts, TAppDatabase &db,
                                               TDBQuery *query, QString &iniFile, const TCustomerSink &sink,
                                               std::function<void()> onFilled)
{
    // The maker's page and the printer INI file are both looked up in the folder that holds the
    // database file.
    const QString folder = QFileInfo(db.DatabaseFile()).absolutePath();
    parts.StatusBar->ShowMaker();
    parts.WebPanel->Navigate(QDir(folder).filePath(QStringLiteral("12.htm")));

    auto tree = std::make_unique<TTreeUtils>(parts.Tree, db.Connection(), QStringLiteral("wobelname"),
                                             QStringLiteral("ID"), QStringLiteral("PID"),
                                             QStringLiteral("Caption"), QStringLiteral("快递"));
    tree->SetErrorWindow(parts.Window);
    // Set before FillTree starts the fill, so that the callback is in place whenever the nodes
    // appear.
    tree->OnFilled = std::move(onFilled);

    // The captions go in as ordinary edit text, replacing whatever a field held from the last time
    // the window was shown.
    for (const int n : AppFieldNumbers)
        (*parts.Edits)[size_t(n)]->setText(FieldCaption(n));

    iniFile = PrinterChoiceFile(folder);
    LoadPrinterChoice(parts.Printers, iniFile);
    LoadCustomerNames(parts, db, query, sink);
    tree->FillTree();
    return tree;
}

// ---------------------------------------------------------------------------
// The template panel

TWaybillPanel::TWaybillPanel(QWidget *panel, QLabel *picture, std::array<QLineEdit *, 15> &edits,
                             QLineEdit *paperWidth, QLineEdit *paperHeight)
    : FPanel(panel), FPicture(picture), FEdits(edits), FPaperWidthEdit(paperWidth), FPaperHeightEdit(paperHeight)
{
    FPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Both texts must parse before anything is touched, so one bad length leaves the paper and the
// fields as they were.
bool TWaybillPanel::ApplyPaperSize()
{
    double width = 0;
    double height = 0;
    if (!ParsePaperMillimetres(FPaperWidthEdit->text(), width) ||
        !ParsePaperMillimetres(FPaperHeightEdit->text(), height))
        return false;
    SetPaper(width, height);
    return true;
}

// Moves the fields by their share of the paper, not by their last pixels. On 100 mm (378 pixels)
// an edit at x 189 has share 0.5; at 200 mm (756 pixels) it goes to 378. Since the share is kept
// while the edit stays put, repeated size changes do not add up rounding errors.
void TWaybillPanel::SetPaper(double width, double height)
{
    const QSize size(WaybillPanelPixels(width), WaybillPanelPixels(height));
    const QSize old = FPanel->size();
    const bool papered = FPaperWidth > 0 && FPaperHeight > 0;
    for (const int n : AppFieldNumbers) {
        QLineEdit *edit = FEdits[size_t(n)];
        // Before the panel first shows a paper the edits stand where the
        // window put them, in pixels of the paper to come.
        const QSize basis = papered ? old : size;
        // An edit still at its last computed place keeps its exact share; only one found elsewhere
        // is measured again. The lower bound of 1 keeps a panel of zero width or height from
        // dividing by zero.
        if (!papered || edit->pos() != FPlaced[size_t(n)])
            FShare[size_t(n)] = QPointF(double(edit->x()) / std::max(basis.width(), 1),
                                        double(edit->y()) / std::max(basis.height(), 1));
        const QPoint at(int(std::lround(FShare[size_t(n)].x() * size.width())),
                        int(std::lround(FShare[size_t(n)].y() * size.height())));
        edit->move(at);
        FPlaced[size_t(n)] = at;
    }
    FPaperWidth = width;
    FPaperHeight = height;
    // An unchanged pixel size skips the redraw and the callback, so a caller that also changed the
    // picture must draw it itself. OnResized runs last, when the fields and the picture already
    // match the new size.
    if (size != old) {
        FPanel->resize(size);
        FPicture->setGeometry(QRect(QPoint(0, 0), size));
        DrawPicture();
        if (OnResized)
            OnResized();
    }
}

void TWaybillPanel::SetPicture(const QImage &image)
{
    // Picture and note exclude each other: setting one clears the other. A null image here leaves
    // the label empty, without a note.
    FImage = image;
    FNote.clear();
    DrawPicture();
}

void TWaybillPanel::ShowNoTemplate(const QString &note)
{
    FImage = QImage();
    FNote = note;
    DrawPicture();
}

QRect TWaybillPanel::NoteBand() const
{
    // The rows of the picture that the field edits cover, top to bottom.
    std::vector<std::pair<int, int>> covered;
    for (const int n : AppFieldNumbers) {
        const QLineEdit *edit = FEdits[size_t(n)];
        // Asks whether the edit would show if the panel did, so the answer also holds before the
        // window itself is visible.
        if (!edit || !edit->isVisibleTo(FPanel))
            continue;
        // Edit geometry is relative to the panel, so it is shifted into the picture's coordinates.
        // The end is kept exclusive, because QRect's bottom is the last row inside.
        const QRect r = edit->geometry().translated(-FPicture->pos());
        covered.emplace_back(r.top(), r.bottom() + 1);
    }
    std::sort(covered.begin(), covered.end());
    // The tallest gap between them (the picture's edges count).
    int bestTop = 0;
    // Starts below zero so that the first gap is taken even when its height is 0. Later gaps must
    // be strictly taller, so the topmost of equal ones wins.
    int bestHeight = -1;
    int from = 0;
    const int height = FPicture->height();
    auto consider = [&](int top, int bottom) {
        top = std::clamp(top, 0, height);
        bottom = std::clamp(bottom, 0, height);
        if (bottom - top > bestHeight) {
            bestTop = top;
            bestHeight = bottom - top;
        }
    };
    // Taking the larger end copes with overlapping edits. With rows 20 to 40 and 30 to 50 on a
    // picture 200 high, the gaps are 0 to 20, then a negative one that is ignored, then 50 to 200,
    // which wins with 150 rows.
    for (const auto &[top, bottom] : covered) {
        consider(from, top);
        from = std::max(from, bottom);
    }
    consider(from, height);
    return QRect(0, bestTop, FPicture->width(), std::max(bestHeight, 0));
}

void TWaybillPanel::DrawPicture()
{
    // Margins set for an earlier note would otherwise push the picture out of place.
    FPicture->setContentsMargins(0, 0, 0, 0);
    if (FImage.isNull()) {
        FPicture->clear();
        if (!FNote.isEmpty()) {
            // Where no field edit lies over it: one there would hide it.
            const QRect band = NoteBand();
            FPicture->setWordWrap(true);
            FPicture->setAlignment(Qt::AlignCenter);
            // The margins confine the centred text to the band: for rows 50 to 199 of a height of
            // 200 they are 50 above and 0 below.
            FPicture->setContentsMargins(8, band.top(), 8, std::max(FPicture->height() - band.bottom() - 1, 0));
            FPicture->setText(FNote);
        }
        return;
    }
    // Undoes the centring that a note may have left behind.
    FPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Over the whole paper, as "Picture1" prints it.
    FPicture->setPixmap(
        QPixmap::fromImage(FImage.scaled(FPicture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TWaybillPanel::ShowRow(const TTemplateRow &row, const QImage &picture)
{
    FPaperWidthEdit->setText(TDBValue(row.Width).AsString());
    FPaperHeightEdit->setText(TDBValue(row.Height).AsString());
    // The stored places are pixels at the row's own paper.
    FPaperWidth = FPaperHeight = 0;
    // With the paper just set to 0, SetPaper takes these positions as pixels of the new paper.
    // Otherwise it would measure them against the panel's old size and scatter the fields.
    for (const int n : AppFieldNumbers)
        FEdits[size_t(n)]->move(row.Fields[size_t(n)].Left, row.Fields[size_t(n)].Top);
    // Set before SetPaper, which may draw at once and would show the previous row's picture.
    FImage = picture;
    FNote.clear();
    SetPaper(row.Width, row.Height);
    // Needed when the new row has the same pixel size as the last one, since SetPaper then draws
    // nothing.
    DrawPicture();
}

std::optional<QSizeF> WaybillPictureMillimetres(const QImage &image)
{
    if (image.isNull() || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return std::nullopt;
    // 96 and 72 dots per inch are what picture programs write when they
    // know nothing (and what a file without a resolution reads as), never
    // a scanner's setting.
    for (const double dpi : {96.0, 72.0})
        if (std::abs(image.dotsPerMeterX() - dpi / 0.0254) < 2 && std::abs(image.dotsPerMeterY() - dpi / 0.0254) < 2)
            return std::nullopt;
    // Tenths of a millimetre, as a clerk would type it.
    const double width = std::round(image.width() * 10000.0 / image.dotsPerMeterX()) / 10;
    // Pixels times 10000 over dots per metre are tenths of a millimetre: 1800 pixels at 7874 dots
    // per metre (200 dpi) give 2286, so 228.6 mm.
    const double height = std::round(image.height() * 10000.0 / image.dotsPerMeterY()) / 10;
    // A resolution a camera writes without meaning it gives no waybill.
    constexpr double Smallest = 20;
    constexpr double Largest = 600;
    if (width < Smallest || height < Smallest || width > Largest || height > Largest)
        return std::nullopt;
    return QSizeF(width, height);
}

QByteArray ShowTemplateRow(const TTemplateWindowParts &parts, const TTemplateRow &row)
{
    QImage image;
    QString error;
    const QByteArray bytes = row.Picture.value_or(QByteArray());
    // Completeness is checked only for a picture that decoded, so at most one message appears. A
    // failed decode leaves the image null; the fields and paper are still shown, and the stored
    // bytes are still returned.
    if (!bytes.isEmpty() && !DecodeWaybillJpeg(bytes, image, error))
        ShowWindowError(parts, QStringLiteral("这个快递单的图片已损坏，无法读出。请在“快递单设计”中用“修改底图”重新选择图片。"));
    else if (!bytes.isEmpty() && !WaybillJpegComplete(bytes))
        DQMessageBox(QStringLiteral("这个快递单的图片不完整（图片文件在中途被截断），缺少的部分显示为灰色。"
                                    "请在“快递单设计”中用“修改底图”换一个完整的图片。"),
                     AppMessageCaption(), mtWarning, mbOK, parts.Window);
    parts.Panel->ShowRow(row, image);
    return bytes;
}

bool WaybillJpegComplete(const QByteArray &bytes)
{
    // A JPEG ends its last scan with the end-of-image marker; one cut short
    // lacks it after that scan (a thumbnail inside its header has markers
    // of its own, all before the picture's scans).
    const qsizetype end = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    // For a file cut after its scan began at byte 600, with a thumbnail ending at 400, the last
    // end marker lies before the scan and the result is false. Bytes after the real end marker do
    // no harm, as its position is only compared with the scan's.
    return end >= 0 && end > scan;
}

bool DecodeWaybillJpeg(const QByteArray &bytes, QImage &image, QString &error)
{
    image = QImage();
    if (bytes.isEmpty()) {
        error = QStringLiteral("图片是空的");
        return false;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Keeps the reader to the JPEG format named above, so bytes of another image kind fail instead
    // of being detected and decoded.
    reader.setDecideFormatFromContent(false);
    // A scanned waybill; refuse sizes that would exhaust memory.
    reader.setAllocationLimit(256);
    // The limit set above counts megabytes and is static in QImageReader, so it applies to the
    // other image readers of the process too.
    if (reader.read(&image) && !image.isNull())
        return true;
    error = reader.errorString();
    // Drops whatever a failed read may have left, so callers can rely on a null image after false.
    image = QImage();
    return false;
}

QString PrinterChoiceFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("myini.ini"));
}

QString StoredPrinterChoice(const QString &iniFile)
{
    TIniFile ini(iniFile);
    return ini.ReadString(QString::fromUtf8(PrinterChoiceSection), QString::fromUtf8(PrinterChoiceKey), QString());
}

namespace {

// The machine's printers as they are now.
QStringList CurrentPrinterNames()
{
    try {
        TDQPrinterList *list = DQPrinters();
        // The refresh runs under the list's lock, which ends with the try block, so
        // WaybillPrinterNames is called without it.
        std::lock_guard guard(list->Lock());
        list->Refresh();
    } catch (const Exception &) {
        // No printer system: no printer.
    }
    return WaybillPrinterNames();
}

void FillPrinterBox(QComboBox *box, const QString &text)
{
    // Clearing and refilling would otherwise signal changes that look like a choice made by the
    // user.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(CurrentPrinterNames());
    // The entry shown is the current one (none for a text the list lacks),
    // so that the arrow keys start from it; adding items made the first
    // current whatever the text.
    box->setCurrentIndex(box->findText(text));
    // Must come last: setting the index replaces the edit text, and an index of -1 empties it,
    // which would lose a printer name the system no longer lists.
    box->setEditText(text);
}

} // namespace

void TPrinterBox::showPopup()
{
    // Refilled before the base class opens the list, keeping the text the user sees.
    FillPrinterBox(this, currentText());
    QComboBox::showPopup();
}

void LoadPrinterChoice(QComboBox *box, const QString &iniFile)
{
    FillPrinterBox(box, StoredPrinterChoice(iniFile));
}

void SavePrinterChoice(const QString &iniFile, const QString &printer)
{
    TIniFile ini(iniFile);
    ini.WriteString(QString::fromUtf8(PrinterChoiceSection), QString::fromUtf8(PrinterChoiceKey), printer.trimmed());
}

void ChoosePrinterForWaybills(QWidget *window, const TAppDatabase &db, const QString &iniFile, const QString &printer)
{
    const QString chosen = printer.trimmed();
    // Compared trimmed, as SavePrinterChoice stores it, so added blanks alone cause no write. The
    // path is empty until ShowTemplateWindow has set it.
    if (iniFile.isEmpty() || chosen == StoredPrinterChoice(iniFile))
        return;
    try {
        SavePrinterChoice(iniFile, chosen);
    } catch (const Exception &e) {
        Q_UNUSED(e);
        // Picks the most specific cause first: the folder, then an existing read-only file, then a
        // general reason. The function goes on afterwards, so the choice still holds in both
        // windows for this session.
        const QString why = !db.FolderWritable()                 ? QStringLiteral("工作文件夹不能写入")
                            : QFileInfo(iniFile).exists() && !QFileInfo(iniFile).isWritable()
                                ? QStringLiteral("这个文件是只读的")
                                : QStringLiteral("文件无法写入，请检查磁盘和文件夹的权限");
        DQMessageBox(QStringLiteral("打印机的选择没有保存到“%1”（%2），下次启动程序时需要重新选择。")
                         .arg(QDir::toNativeSeparators(iniFile), why),
                     AppMessageCaption(), mtWarning, mbOK, window);
    }
    // Both windows print on the one choice.
    for (QComboBox *box : {AppForms().printWindow ? AppForms().printWindow->printerBox : nullptr,
                           AppForms().templateWindow ? AppForms().templateWindow->printerBox : nullptr})
        if (box && box->currentText().trimmed() != chosen) {
            // Blocked so that mirroring the text is not taken for a new choice in that box.
            const QSignalBlocker quiet(box);
            box->setEditText(chosen);
        }
}

namespace {

TWaybillFont WaybillFontOf(const QFont &font)
{
    TWaybillFont result;
    result.Name = font.family();
    // A font set in points reports no positive pixel size, so its points are converted at 96 dots
    // per inch: 9 points give 12 pixels.
    result.PixelSize = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    result.Bold = font.bold();
    result.Italic = font.italic();
    result.Underline = font.underline();
    result.StrikeOut = font.strikeOut();
    return result;
}

} // namespace

TWaybillRequest WaybillRequestFromEdits(const std::array<QLineEdit *, 15> &edits, bool templateChosen,
                                        const QByteArray &picture, const QString &paperWidth,
                                        const QString &paperHeight)
{
    TWaybillRequest request;
    request.TemplateChosen = templateChosen;
    request.Picture = picture;
    request.PaperWidth = paperWidth;
    request.PaperHeight = paperHeight;
    // Memos are numbered 1 to 12 in their own order, and FieldOfMemo gives the field whose edit
    // feeds each one; entry 0 is not filled here. Texts are taken as they stand, a caption still
    // in an edit included, and places are panel pixels, to be read together with the paper size.
    for (int k = 1; k <= 12; ++k) {
        const QLineEdit *edit = edits[size_t(FieldOfMemo[size_t(k)])];
        TWaybillField &field = request.Memos[size_t(k)];
        field.Text = edit->text();
        field.Font = WaybillFontOf(edit->font());
        field.Left = edit->x();
        field.Top = edit->y();
    }
    return request;
}
