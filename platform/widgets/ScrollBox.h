#pragma once
// A plain window with its own scroll bars whose scrolling the owner
// interprets itself: the box moves no child; it keeps two scroll-bar state
// objects in step with its bars and reports every position change.
#include <QAbstractScrollArea>
#include <functional>
#include <memory>

#include "platform/gui/Colors.h"

class QScrollBar;
class TDQScrollBox;

enum TDQScrollBarKind { dqsbHorizontal, dqsbVertical };

// Scroll requests, as the bars and keys make them.
enum TDQScrollCode {
    dqscLineUp, dqscLineDown, dqscPageUp, dqscPageDown, dqscThumbPosition, dqscThumbTrack, dqscTop, dqscBottom,
    dqscEndScroll,
};

class TDQScrollBar
{
public:
    TDQScrollBar(TDQScrollBox *box, TDQScrollBarKind kind);

    TDQScrollBarKind Kind() const { return FKind; }
    int Width() const;
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int value) { FSmallChange = value; }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int value) { FLargeChange = value; }
    int Range() const { return FRange; }
    void SetRange(int value);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int value);
    int ThumbValue() const { return FThumbValue; }
    void SetThumbValue(int value) { FThumbValue = value; }

    // Writes range, page and position to the window's bar.
    void UpdateScrollBar();
    // Where the thumb is while it is dragged.
    int GetTrackPos() const;
    void ScrollMessage(TDQScrollCode code, int trackPos = 0);

private:
    QScrollBar *Bar() const;

    TDQScrollBox *FScrollBox;
    TDQScrollBarKind FKind;
    int FSmallChange = 1;
    int FLargeChange = 10;
    int FRange = 2;
    int FPosition = 0;
    int FPageSize = 1;
    int FThumbValue = 1;
};

class TDQScrollBox : public QAbstractScrollArea
{
public:
    explicit TDQScrollBox(QWidget *parent = nullptr);
    ~TDQScrollBox() override;

    TDQScrollBar *HorzScrollBar() const { return FHorzScrollBar.get(); }
    TDQScrollBar *VertScrollBar() const { return FVertScrollBar.get(); }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);

    // Every position change, with the bar as sender.
    std::function<void(TDQScrollBar *, TDQScrollBarKind)> OnChange;
    // The owner's key handling (arrow keys and tab included); return true
    // when the key was used.
    std::function<bool(TDQScrollBox *, QKeyEvent *)> OnKeyDown;
    // The owner's wheel handling; without one (or when it returns false) a
    // wheel notch is QApplication::wheelScrollLines() line steps.
    std::function<bool(TDQScrollBox *, QWheelEvent *)> OnMouseWheel;
    std::function<void(TDQScrollBox *, QPainter &)> OnPaint;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    void BarAction(TDQScrollBar *bar, int action);

    std::unique_ptr<TDQScrollBar> FHorzScrollBar;
    std::unique_ptr<TDQScrollBar> FVertScrollBar;
    TColor FColor;
    int FWheelRemainder = 0;
};
