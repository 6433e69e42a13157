#pragma once
// Tool buttons that open a small borderless panel under themselves: the
// panel, the button that shows it, the colour picker (automatic entry, a
// grid of 40 colours and an entry that opens the colour dialog), the
// colour-swatch button and the frame-style picker.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/widgets/SpeedButton.h"

// A borderless panel that never takes the activation.
class TDQPopupWindow : public QWidget
{
public:
    explicit TDQPopupWindow(QWidget *owner = nullptr);
    ~TDQPopupWindow() override;

    QWidget *Caller() const { return FCaller; }
    void Popup(QWidget *caller);
    void Close(QObject *sender = nullptr);

    std::function<void(TDQPopupWindow *)> OnPopup;
    std::function<void(TDQPopupWindow *)> OnClose;

private:
    QPointer<QWidget> FCaller;
};

// Where a panel of `panel` size opens for a caller at `caller` (screen
// coordinates) on a screen of `screen` size: under the caller, moved to end
// at the caller's right edge or above it when it would leave the screen.
QPoint DQPopupPosition(const QRect &caller, const QSize &panel, const QSize &screen);

class TDQPopupWindowButton : public QWidget
{
public:
    explicit TDQPopupWindowButton(QWidget *parent = nullptr);
    ~TDQPopupWindowButton() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    virtual TDQPopupWindow *GetDropDownPanel();
    void SetDropDownPanel(TDQPopupWindow *value);
    TDQSpeedButton *Button() const { return FButton; }
    bool Flat() const { return FButton->Flat(); }
    void SetFlat(bool value) { FButton->SetFlat(value); }
    int ImageIndex() const { return FButton->ImageIndex(); }
    void SetImageIndex(int value) { FButton->SetImageIndex(value); }
    TDQImageList *Images() const { return FButton->Images(); }
    void SetImages(TDQImageList *value) { FButton->SetImages(value); }

    // Another control took the input: the panel closes unless the input
    // went to this button or into the panel.
    void CancelMode(QObject *sender);

    std::function<void(TDQPopupWindowButton *)> OnClick;

protected:
    void ShowDropDownPanel();
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDQSpeedButton *FButton; // child
    bool FActive = false;
    QPointer<TDQPopupWindow> FDropDownPanel;
};

class TDQColorSpeedButton : public TDQSpeedButton
{
public:
    using TDQSpeedButton::TDQSpeedButton;
    TColor CurColor() const { return FCurColor; }
    void SetCurColor(TColor value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FCurColor = clBlack;
};

enum TDQColorType { dqptFont, dqptLine, dqptFill, dqptHighlight, dqptCustom };

// The 40 colours of the grid, row by row.
extern const TColor SubColorButtonColors[40];

class TDQColorPickerButton : public TDQPopupWindowButton
{
public:
    explicit TDQColorPickerButton(QWidget *parent = nullptr);
    ~TDQColorPickerButton() override;

    TDQPopupWindow *GetDropDownPanel() override;

    TColor CurrentColor() const { return FCurrentColor; }
    void SetCurrentColor(TColor value);
    TDQColorType ColorType() const { return FColorType; }
    void SetColorType(TDQColorType value);
    TColor AutoColor() const { return FAutoColor; }
    QString AutoCaption() const { return FAutoCaption; }
    void SetAutoCaption(const QString &value) { FAutoCaption = value; }
    QList<TColor> &CustomColors() { return FCustomColors; }

    int HoriMargin = 7, TopMargin = 2, BottomMargin = 4, DragBarHeight = 0, DragBarSpace = 0, ButtonHeight = 22,
        ColorSpace = 0, ColorSize = 18, ColorSpaceTop = 4, ColorSpaceBottom = 4;

    std::function<void(TDQColorPickerButton *)> OnColorChange;

    // The panel's entries (null before the panel is first requested).
    TDQColorSpeedButton *AutoButton() const { return FAutoButton; }
    TDQColorSpeedButton *ColorButton(int i) const { return FColorButtons.value(i); }
    TDQSpeedButton *OtherButton() const { return FOtherButton; }

private:
    void EntryClick(TDQSpeedButton *sender);
    void MakeCurrent(TColor color);
    void PaintGlyphBar();

    TDQPopupWindow *FPopup = nullptr; // child window
    QList<TDQColorSpeedButton *> FColorButtons;
    TDQColorSpeedButton *FAutoButton = nullptr;
    TDQSpeedButton *FOtherButton = nullptr;
    TDQColorType FColorType = dqptFill;
    TColor FCurrentColor = clDefault;
    TColor FAutoColor = clDefault;
    QString FAutoCaption;
    QList<TColor> FCustomColors;
};

class TDQFrameStyleButton : public TDQPopupWindowButton
{
public:
    explicit TDQFrameStyleButton(QWidget *parent = nullptr);
    ~TDQFrameStyleButton() override;

    TDQPopupWindow *GetDropDownPanel() override;
    int CurrentStyle() const { return FCurrentStyle; }
    void SetCurrentStyle(int value) { FCurrentStyle = value; }
    std::function<void(QObject *sender)> OnStyleChange;

    TDQSpeedButton *StyleButton(int i) const { return FStyleButtons.value(i - 1); }

private:
    TDQPopupWindow *FPopup = nullptr; // child window
    QList<TDQSpeedButton *> FStyleButtons;
    int FCurrentStyle = 0;
};

// The kit's own pictures by resource name ("DQ_FONTCOLOR",
// "DQ_BORDERSTYLE1", ...): the background is the bottom-left colour.
QImage DQKitGlyph(const QString &name);
