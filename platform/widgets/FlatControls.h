#pragma once
// Input controls that match the flat toolbars: a single-line edit and a
// combo box, each drawing its own border: a soft button-face frame when
// cold, a one-pixel highlight frame while the mouse is over it or it has the
// focus.
#include <QComboBox>
#include <QLineEdit>

#include "platform/gui/Colors.h"

class TDQEdit : public QLineEdit
{
public:
    explicit TDQEdit(QWidget *parent = nullptr);

    bool MouseInControl() const { return FMouseInControl; }
    // Hot: the mouse is over the box or it has the focus.
    bool IsHot() const;
    TColor Color() const { return FColor; }
    // Height: the font's text height + 6.
    void NewAdjustHeight();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void DrawNCArea();
    void ApplyColor();

    bool FMouseInControl = false;
    TColor FColor = clWindow;
};

enum TComboState97 { csButtonPressed = 1, csMouseCaptured = 2 };

class TDQCustomComboBox97 : public QComboBox
{
public:
    explicit TDQCustomComboBox97(QWidget *parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    // A simple combo has no drop button (its list is always shown).
    bool Simple() const { return FSimple; }
    void SetSimple(bool value);

    bool DroppedDown() const { return FDroppedDown; }
    bool MouseInControl() const { return FMouseInControl; }
    int ButtonWidth() const { return FButtonWidth; }
    int EditState() const { return FEditState; }
    bool NeedDraw3DBorder() const;
    void TrackButtonPressed(int x, int y);
    // The drop button as drawn now: its rectangle, fill and arrow colour.
    struct TButtonLook { QRect Rect; TColor Pen, Fill, Arrow; bool Drawn; };
    TButtonLook ButtonLook() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void DrawBorders();
    void MouseLeave();

    bool FDroppedDown = false;
    bool FFlat = true;
    TColor FOldColor = clWindow;
    bool FOldParentColor = false;
    int FButtonWidth;
    int FEditState = 0;
    bool FMouseInControl = false;
    TColor FColor = clWindow;
    bool FParentColor = false;
    bool FSimple = false;
    bool FPointerOutside = true; // the last pointer event was a leave
};

class TDQComboBox97 : public TDQCustomComboBox97
{
public:
    using TDQCustomComboBox97::TDQCustomComboBox97;
};
