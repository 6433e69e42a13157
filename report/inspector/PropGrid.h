#pragma once
// The property grid widget: names on the left, values on the right, a
// movable splitter, expandable rows, an in-place value editor with a pick
// list or an ellipsis button. It draws and drives a TDQInspectorCore, which
// holds the rows.
#include <QAbstractScrollArea>
#include <QRect>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TDQInspectorCore;
class TDQPropsPageItem;

// Height of a pick list of `count` plain entries `itemHeight` high, or of
// owner-drawn entries with the given heights; at most 12 entries show.
int DQPickListHeight(int count, int itemHeight);
int DQPickListHeight(const std::vector<int> &ownerDrawnHeights);
// A hint rectangle moved left and up so it stays on the screen.
QRect DQPlaceHint(QRect hint, const QRect &screen);
// Below the editor, or above it when it would pass the screen's bottom.
QRect DQPlacePickList(const QRect &editor, const QSize &list, const QRect &screen);

class TDQPropGrid : public QAbstractScrollArea
{
public:
    explicit TDQPropGrid(TDQInspectorCore *core, QWidget *parent = nullptr);
    ~TDQPropGrid() override;

    TDQInspectorCore *Core() const { return FCore; }
    int Splitter() const { return FSplitter; }
    // Ignored while the grid is 10 pixels wide or narrower. Once set (or
    // dragged) the name column keeps its share of the width as the grid is
    // resized; until then it is as wide as the longest name needs, within
    // 45% to 60% of the width.
    void SetSplitter(int x);
    // The width the name column needs for every row's name.
    int NameFitWidth() const;
    int RowHeight() const { return FRowHeight; }
    int TopRow() const { return FTopRow; }
    void SetTopRow(int row);
    int VisibleRowCount() const;

    QLineEdit *Editor() const { return FEditor; }
    QToolButton *Button() const { return FButton; }
    // The pick list of the current row; null while closed.
    QListWidget *PickList() const { return FPickList; }
    void OpenPickList();
    // Closes it, writing the chosen entry when accept.
    void ClosePickList(bool accept);
    // Commits the in-place editor's text; an error is reported once.
    bool Commit();
    // Whether the value cell holds text the user typed that was not yet
    // entered (Enter, leaving the cell or the row).
    bool EditPending() const { return FEdited; }
    // Commits such text; true when there was none or it was taken.
    bool CommitPending();
    QRect ScreenRect() const;
    // Gives the keys back to the value cell once a box or dialog opened
    // from the grid has closed.
    void TakeKeysBack();

    // After a click in the grid and a change of row by the keys.
    std::function<void()> OnClick;
    // Reports a refused value; the default shows a message box.
    std::function<void(const QString &)> OnError;
    // The text of the hint window (empty: hidden) and where it is shown.
    const QString &HintText() const { return FHintText; }
    const QRect &HintRect() const { return FHintRect; }
    // The window that shows a name or value the column cuts; null until
    // the first one.
    QLabel *HintWindow() const { return FHintWnd; }
    bool CellHints() const { return FCellHints; }
    void SetCellHints(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RowsChanged();
    void FitSplitter();
    QString ShownName(const TDQPropsPageItem *item) const;
    void PlaceEditor();
    void UpdateScrollBar();
    void UpdateHint(const QPoint &pos);
    void HideHint();
    // True while the pointer is inside the grid and under the shown hint.
    bool PointerOverHint() const;
    // The hint window's mouse, given to the cell beneath it; true when used.
    bool HintWindowEvent(QEvent *event);
    int RowAt(int y) const;
    void SelectRow(int row);
    void ReportError(const QString &message);

    TDQInspectorCore *FCore;
    QLineEdit *FEditor;
    QToolButton *FButton;
    QListWidget *FPickList = nullptr;
    int FSplitter = 84;
    double FSplitterShare = 0; // of the width, once the user set it; 0: fit the names
    int FRowHeight = 16;
    int FTopRow = 0;
    bool FMovingSplitter = false;
    int FSplitterOffset = 0;
    bool FReporting = false;
    bool FPlacing = false;
    bool FEdited = false;
    QString FHintText;
    QRect FHintRect;
    QLabel *FHintWnd = nullptr;
    bool FCellHints = true;
    QPoint FLastHintPos{-1, -1};
};
