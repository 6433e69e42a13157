#pragma once
// Pieces the print window and the template window share: the scanned
// waybill picture on the template panel and the printer choice kept in the
// working folder's INI file.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>

#include "app/WaybillPrint.h"

class QComboBox;
class QLabel;
class QLineEdit;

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

// The print action's request from a window's twelve field edits (indexed
// by field number): their texts, places on the panel and fonts, with the
// window's picture and paper size.
TWaybillRequest WaybillRequestFromEdits(const std::array<QLineEdit *, 15> &edits, bool templateChosen,
                                        const QByteArray &picture, const QString &paperWidth,
                                        const QString &paperHeight);
