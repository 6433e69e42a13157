#include "app/TemplatePanel.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>

#include "platform/core/IniFile.h"
#include "platform/core/Strings.h"
#include "report/output/PrinterList.h"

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

void LoadPrinterChoice(QComboBox *box, const QString &iniFile)
{
    QString chosen;
    {
        TIniFile ini(iniFile);
        chosen = ini.ReadString(QString::fromUtf8(PrinterChoiceSection), QString::fromUtf8(PrinterChoiceKey),
                                QString());
    }
    box->clear();
    try {
        TStringList *printers = DQPrinters()->Printers();
        for (int i = 0; i < printers->Count(); ++i)
            box->addItem(printers->Strings(i));
    } catch (const Exception &) {
        // No printer service: the list stays empty, printing says why later.
    }
    box->setEditText(chosen);
}

void SavePrinterChoice(const QString &iniFile, const QString &printer)
{
    TIniFile ini(iniFile);
    ini.WriteString(QString::fromUtf8(PrinterChoiceSection), QString::fromUtf8(PrinterChoiceKey), printer.trimmed());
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
