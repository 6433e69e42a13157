#pragma once
// The font-name box of the text tool bar: the screen's fonts and the
// report printer's resident fonts, filtered by the box's options; each list
// entry shows its TrueType or device mark and its name in its own font at
// 16 points; the drop-down list is 240 pixels wide.
#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

#include "platform/widgets/FlatControls.h"
#include "report/designer/FormatBars.h"

// The screen's fonts: the font table's Windows names (with the properties
// of the family each is mapped to) and the installed families.
QList<TDQFontFace> DQScreenFontFaces();
// A printer's resident fonts as the printer system names them: device
// fonts of the ANSI character set. None for an empty name.
QList<TDQFontFace> DQPrinterFontFaces(const QString &Device);
// The marks in front of a TrueType and a device font's name.
QPixmap DQFontTypeMark(bool TrueType);

// Draws a list entry: its mark and its name in the entry's font.
class TDQFontItemDelegate : public QStyledItemDelegate
{
public:
    explicit TDQFontItemDelegate(QObject *Parent);
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    // Height of a list entry: that of "a" in Arial at 16 points, plus 6.
    int ItemHeight() const { return FItemHeight; }

private:
    int FItemHeight;
    QPixmap FTrueType, FDevice;
};

class TDQFontComboBox : public TDQComboBox97
{
public:
    using TFaceSource = std::function<QList<TDQFontFace>()>;
    static constexpr int DropDownWidth = 240;
    // The item role holding an entry's font type bits.
    static constexpr int FontTypeRole = Qt::UserRole + 1;

    explicit TDQFontComboBox(QWidget *Parent = nullptr, TDQFontListOptions Options = {});

    QString FontName() const { return currentText(); }
    // Selects the entry of that name (letter case ignored) and notifies;
    // the same name again does nothing.
    void SetFontName(const QString &Name);
    bool TrueTypeOnly() const { return FOptions.Contains(dqfoTrueTypeOnly); }
    void SetTrueTypeOnly(bool Value);
    TDQFontListOptions Options() const { return FOptions; }
    void SetOptions(TDQFontListOptions Value);
    TDQFontDevice Device() const { return FDevice; }
    void SetDevice(TDQFontDevice Value);
    // Where the screen's and the printer's fonts come from (tests give
    // their own); the list is built anew.
    void SetFontSources(TFaceSource Screen, TFaceSource Printer);
    // Builds the list anew, keeping the font name; notifies when the name
    // changed.
    void PopulateList();
    TDQFontItemDelegate *ItemDelegate() const { return FDelegate; }

    // Sent when the font name changes (not while the list is rebuilt).
    std::function<void()> OnChange;

    void showPopup() override;

private:
    void Notify();

    TFaceSource FScreen;
    TFaceSource FPrinter;
    TDQFontDevice FDevice = dqfdScreen;
    TDQFontListOptions FOptions;
    bool FUpdate = false;
    TDQFontItemDelegate *FDelegate;
};
