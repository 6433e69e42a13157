#include "app/TemplatePanel.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>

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
    switch (fieldNumber) {
    case 1: return QString::fromUtf8(SenderAddressCaption);
    case 2: return QStringLiteral("发件人姓名");
    case 3: return QStringLiteral("发件人电话");
    case 4: return QString::fromUtf8(RecipientAddressCaption);
    case 5: return QStringLiteral("收件人名称");
    case 6: return QStringLiteral("收件人手机");
    case 9: return QStringLiteral("发件人邮编");
    case 10: return QStringLiteral("收件人邮编");
    case 11: return QStringLiteral("发件人公司");
    case 12: return QStringLiteral("收件人公司");
    case 13: return QStringLiteral("发件人地区");
    case 14: return QStringLiteral("收件人地区");
    default: return QString();
    }
}

int WaybillPanelPixels(double millimetres)
{
    // Fixed point of four decimals: 3.78 is 37800, the length in 1/10000 mm.
    const long long length = std::llround(millimetres * 10000.0);
    const long long product = length * 37800; // 1e-8 pixels
    const long long unit = 100000000LL;
    long long whole = product / unit;
    long long rest = product % unit;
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
                                               TDBQuery *query, QString &iniFile, const TCustomerSink &sink)
{
    const QString folder = QFileInfo(db.DatabaseFile()).absolutePath();
    parts.StatusBar->ShowMaker();
    parts.WebPanel->Navigate(QDir(folder).filePath(QStringLiteral("12.htm")));

    auto tree = std::make_unique<TTreeUtils>(parts.Tree, db.Connection(), QStringLiteral("wobelname"),
                                             QStringLiteral("ID"), QStringLiteral("PID"),
                                             QStringLiteral("Caption"), QStringLiteral("快递"));
    tree->SetErrorWindow(parts.Window);

    for (const int n : AppFieldNumbers)
        (*parts.Edits)[size_t(n)]->setText(FieldCaption(n));

    iniFile = PrinterChoiceFile(folder);
    LoadPrinterChoice(parts.Printers, iniFile);
    LoadCustomerNames(parts, db, query, sink);
    tree->FillTree();
    return tree;
}

bool SizePanelForPaper(const TTemplateWindowParts &parts)
{
    double width = 0;
    double height = 0;
    if (!ParsePaperMillimetres(parts.PaperWidth->text(), width) ||
        !ParsePaperMillimetres(parts.PaperHeight->text(), height))
        return false;
    parts.Panel->resize(WaybillPanelPixels(width), WaybillPanelPixels(height));
    parts.Image->resize(parts.Panel->size());
    return true;
}

QByteArray ShowTemplateRow(const TTemplateWindowParts &parts, const TTemplateRow &row)
{
    for (const int n : AppFieldNumbers)
        (*parts.Edits)[size_t(n)]->move(row.Fields[size_t(n)].Left, row.Fields[size_t(n)].Top);
    parts.PaperWidth->setText(TDBValue(row.Width).AsString());
    parts.PaperHeight->setText(TDBValue(row.Height).AsString());
    parts.Panel->resize(WaybillPanelPixels(row.Width), WaybillPanelPixels(row.Height));
    parts.Image->resize(parts.Panel->size());
    QImage image;
    QString error;
    const QByteArray bytes = row.Picture.value_or(QByteArray());
    if (!bytes.isEmpty() && !DecodeWaybillJpeg(bytes, image, error))
        ShowWindowError(parts, QStringLiteral("快递单图片无法读出：%1").arg(error));
    ShowWaybillImage(parts.Image, image);
    return bytes;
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
    reader.setDecideFormatFromContent(false);
    // A scanned waybill; refuse sizes that would exhaust memory.
    reader.setAllocationLimit(256);
    if (reader.read(&image) && !image.isNull())
        return true;
    error = reader.errorString();
    image = QImage();
    return false;
}

void ShowWaybillImage(QLabel *label, const QImage &image)
{
    label->setAlignment(Qt::AlignCenter);
    if (image.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(
        QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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

void LoadPrinterChoice(QComboBox *box, const QString &iniFile)
{
    const QString chosen = StoredPrinterChoice(iniFile);
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(WaybillPrinterNames());
    box->setEditText(chosen);
}

void SavePrinterChoice(const QString &iniFile, const QString &printer)
{
    TIniFile ini(iniFile);
    ini.WriteString(QString::fromUtf8(PrinterChoiceSection), QString::fromUtf8(PrinterChoiceKey), printer.trimmed());
}

void ChoosePrinterForWaybills(QWidget *window, const TAppDatabase &db, const QString &iniFile, const QString &printer)
{
    const QString chosen = printer.trimmed();
    if (iniFile.isEmpty() || chosen == StoredPrinterChoice(iniFile))
        return;
    try {
        SavePrinterChoice(iniFile, chosen);
    } catch (const Exception &e) {
        const QString why = db.FolderWritable() ? e.Message() : QStringLiteral("工作文件夹不能写入");
        DQMessageBox(QStringLiteral("打印机的选择没有保存到“%1”（%2），下次启动程序时需要重新选择。")
                         .arg(QDir::toNativeSeparators(iniFile), why),
                     AppMessageCaption(), mtWarning, mbOK, window);
    }
    // Both windows print on the one choice.
    for (QComboBox *box : {AppForms().printWindow ? AppForms().printWindow->printerBox : nullptr,
                           AppForms().templateWindow ? AppForms().templateWindow->printerBox : nullptr})
        if (box && box->currentText().trimmed() != chosen) {
            const QSignalBlocker quiet(box);
            box->setEditText(chosen);
        }
}

namespace {

TWaybillFont WaybillFontOf(const QFont &font)
{
    TWaybillFont result;
    result.Name = font.family();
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
