#pragma once
// The numeric input box of the library: an edit box with up and down arrows
// at one side, holding an integer or a fixed-point number with limits, a
// step and a number of decimals.
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

enum TDQValueType { dqvtInteger, dqvtFloat };

// The arrows of the spin edit: every click on one half is exactly one step,
// next (up) or previous (down).
class TRxUpDown : public QWidget
{
public:
    enum TUDBtnType { btNext, btPrev };
    explicit TRxUpDown(QWidget *parent = nullptr);

    std::function<void(TRxUpDown *, TUDBtnType)> OnClick;
    // Which half is pressed: -1 none.
    int Pressed() const { return FPressed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int FPressed = -1;
};

// A self-drawn two-part arrow button: the diagonal from the bottom-left to
// the top-right corner splits it into the top (up) and bottom (down) parts.
// Holding a part repeats its click.
class TDQSpinButton : public QWidget
{
public:
    enum TSpinPart { spNone = 0, spTop = 1, spBottom = 2 };
    explicit TDQSpinButton(QWidget *parent = nullptr);
    ~TDQSpinButton() override;

    TSpinPart Down() const { return FDown; }
    void SetDown(TSpinPart value);
    QWidget *FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget *value) { FFocusControl = value; }
    // The part a point lies on: below the diagonal the bottom, else the top.
    TSpinPart PartAt(QPoint pos) const;

    std::function<void(TDQSpinButton *)> OnTopClick;
    std::function<void(TDQSpinButton *)> OnBottomClick;

    void TopClick();
    void BottomClick();
    // The face for a pressed part (built on demand, kept until the size
    // changes or a redraw is asked for).
    QImage Face(TSpinPart part);
    QTimer *RepeatTimer() const { return FRepeatTimer.get(); }
    void RepeatTimerHandler();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QImage DrawAllBitmap(TSpinPart part) const;

    TSpinPart FDown = spNone;
    QImage FUpBitmap, FDownBitmap;
    bool FDragging = false;
    bool FLeftHeld = false;
    QImage FFaces[3];
    std::unique_ptr<QTimer> FRepeatTimer;
    TSpinPart FLastDown = spNone;
    QPointer<QWidget> FFocusControl;
};

class TDQSpinEdit : public QLineEdit
{
public:
    explicit TDQSpinEdit(QWidget *parent = nullptr);
    ~TDQSpinEdit() override;

    double Value() const { return GetValue(); }
    void SetValue(double value);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t value) { SetValue(value); }

    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }
    int Decimal() const { return FDecimal; }
    void SetDecimal(int value);
    TDQValueType ValueType() const { return FValueType; }
    void SetValueType(TDQValueType value);
    Qt::Alignment TextAlignment() const { return FAlignment; }
    void SetTextAlignment(Qt::Alignment value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }

    std::function<void(TDQSpinEdit *)> OnChange;
    std::function<void(TDQSpinEdit *)> OnTopClick;
    std::function<void(TDQSpinEdit *)> OnBottomClick;

    virtual bool IsValidChar(QChar key) const;
    virtual void UpClick();
    virtual void DownClick();
    double CheckValue(double value) const;
    double GetValue() const;

    // Width of the arrows: the scroll-bar width, at most 15.
    static int DefBtnWidth();
    int GetButtonWidth() const;
    int GetMinHeight() const;
    TRxUpDown *UpDown() const { return FUpDown; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Step(double delta);
    void ResizeButton();
    void SetEditRect();

    Qt::Alignment FAlignment = Qt::AlignLeft;
    double FMinValue = 0;
    double FMaxValue = 2147483647.0;
    double FIncrement = 1;
    int FDecimal = 2;
    bool FChanging = false;
    bool FEditorEnabled = true;
    TDQValueType FValueType = dqvtInteger;
    bool FArrowKeys = true;
    bool FAutoSelect = true;
    TRxUpDown *FUpDown = nullptr; // child widget
};

// A spin edit of one value type, minimum and step at x, y, w wide and as
// tall as the dialogs' edits (21 pixels).
TDQSpinEdit *DQNewSpinEdit(QWidget *parent, TDQValueType type, double minValue, double increment, int x, int y,
                           int w);
