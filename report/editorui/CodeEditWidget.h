#pragma once
// The code editor control: a scroll area that shows a TCustomCodeEdit core,
// paints its lines on the cell grid, maps keys to the virtual-key codes the
// bindings use, drives the scroll bars from the core and forwards mouse,
// wheel, focus and input-method input as editor commands.
#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <QTimer>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "report/editor/CodeEdit.h"
#include "report/editor/CodeTextDrawer.h"

class QLabel;

class TCodeEdit : public QAbstractScrollArea, private ICodeEditHost, private ICodeEditMetrics, private ICodeEditClipboard
{
public:
    explicit TCodeEdit(QWidget *parent = nullptr);
    ~TCodeEdit() override;

    TCustomCodeEdit *Core() { return FCore.get(); }
    void SetEditorFont(const QFont &Font);
    // Virtual-key code of a Qt key (0 when the bindings know no such key).
    static uint16_t VirtualKeyOf(int QtKey);
    static uint16_t VirtualKeyOf(const QKeyEvent *e);
    // Whether the key pressed runs one of the editor's commands.
    bool KeyIsBound(const QKeyEvent *e);
    static TShiftState ShiftOf(Qt::KeyboardModifiers Mods);
    QString PreeditText() const { return FPreedit; }
    TheTextDrawer *TextDrawer() const { return FDrawer.get(); }
    bool ScrollTimerActive() const { return FScrollTimer.isActive(); }
    // The hint window shown beside the vertical bar while its thumb is
    // dragged; one for all editors of the process.
    static QLabel *ScrollHint();
    // Files dropped from the desktop, with eoDropFiles set.
    std::function<void(TCodeEdit *Sender, int X, int Y, const QStringList &Files)> OnDropFiles;
    // A drag of another editor's selected text (or this one's) over the
    // text area and its drop; what Qt's drag events run.
    bool TextDragOver(TCodeEdit *Source, const QPoint &Pos, bool Leaving);
    void TextDrop(TCodeEdit *Source, const QPoint &Pos, Qt::KeyboardModifiers Mods);
    // Controls that take the focus in the editor's place while they are
    // listed (the completion list while it is open): SetFocus gives it to
    // the one added last, or to the editor when none is listed.
    void AddFocusControl(QWidget *Control);
    void RemoveFocusControl(QWidget *Control);
    int FocusControlCount() const;
    // The control that takes the focus in the editor's place, nil when none.
    QWidget *FocusControl() const;
    void SetFocus() override;
    // The shape shown for a cursor number of the editor (crIBeam...).
    static Qt::CursorShape CursorShapeOf(int Cursor);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    // Drags the selected text to wherever the user drops it; blocks until
    // the drop (a test overrides it).
    virtual void StartTextDrag();
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    // ICodeEditHost
    bool HandleAllocated() const override { return true; }
    bool Visible() const override { return true; }
    bool Focused() const override { return hasFocus(); }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void InvalidateRect(const TRect &Rect) override;
    void ScrollWindow(int dx, int dy, const TRect &Rect) override;
    void SetScrollBars(const TCodeScrollBarInfo &Horz, const TCodeScrollBarInfo &Vert) override;
    void CreateCaret(int Width, int Height) override;
    void SetCaretPos(int X, int Y, bool Visible) override;
    void DestroyCaret() override;
    void SetImePos(int X, int Y) override;
    void SetMouseCapture(bool On) override { FCaptured = On; }
    bool MouseCaptured() const override { return FCaptured; }
    void SetScrollTimer(bool On) override;
    TPoint CursorPos() const override;
    uint16_t KeyShiftState() const override;
    void BeginDrag() override;
    bool Dragging() const override { return FDragging; }
    int DragThreshold() const override;
    void SetMouseCursor(int Cursor) override;
    void SetBorder(bool On) override;
    // ICodeEditMetrics
    int CharWidth() const override { return FCharWidth; }
    int TextHeight() const override { return FTextHeight; }
    int CharCells(QChar C) const override;
    // ICodeEditClipboard
    bool HasText() const override;
    QString GetText() const override;
    void SetText(const QString &Text, const QByteArray &Block) override;
    QByteArray GetBlock() const override;

    void Run(TCodeEditorCommand Command, QChar Ch = QChar(0), void *Data = nullptr);
    void TypeChar(QChar Ch);
    void BarAction(bool Vertical, int Action);
    void ShowScrollHint(bool Show);
    static TShiftState MouseShift(const QMouseEvent *e);
    static TCodeMouseButton ButtonOf(Qt::MouseButton b);

    std::unique_ptr<TCustomCodeEdit> FCore;
    std::unique_ptr<TheTextDrawer> FDrawer;
    QFont FFont;
    QTimer FScrollTimer;
    bool FCaptured = false;
    bool FDragging = false;
    int FCharWidth = 8;
    int FTextHeight = 16;
    int FAscent = 12;
    QPoint FCaretPos;
    QSize FCaretSize{2, 14};
    bool FCaretShown = false;
    bool FSyncingBars = false;
    QString FPreedit; // input-method text not yet committed, drawn at the caret
    QString FCharCodeString; // keypad digits typed with Alt held
    std::vector<QPointer<QWidget>> FFocusList;
};
