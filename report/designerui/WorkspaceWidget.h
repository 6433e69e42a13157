#pragma once
// The design workspace: paints the current page through the core's page
// painter in paintEvent (marks and previews included, nothing drawn by
// inverting outside it) and turns mouse and key input into plain events
// for the design session. It also holds the data-field list a data-bound
// object's drop-down button opens, and takes data fields dropped on it.
#include <QWidget>

class QListWidget;
class TDQBand;
class TDQDesignSession;
class TDQReportPageEditor;
class TDQView;
struct TDQWorkspaceResponse;

class TDQWorkSpace : public QWidget
{
public:
    TDQWorkSpace(TDQDesignSession *Session, QWidget *parent = nullptr);

    bool MouseButtonDown() const { return FMouseButtonDown; }
    // Paints these areas again, and the drop-down button where it was.
    void UpdateAreas(const QList<QRect> &Areas);

    // The data-field list (hidden until a drop-down button opens it).
    QListWidget *FieldList() const { return FFieldList; }
    // Picks the entry Field of the open list as a click does; false when
    // the list is not open or has no such entry.
    bool PickField(const QString &Field);
    // A dragged field's text ("DataSet."Field"" or "[DataSet."Field"]")
    // over or dropped at (X, Y), as the drag events do; false when refused.
    bool DragFieldOver(int X, int Y, const QString &Text);
    bool DropFieldAt(int X, int Y, const QString &Text);
    // The same for an entry of the insert-fields window: its expression
    // ("DataSet."Field"", "_DQ_Date", a variable's name) as it is.
    bool DragInsFieldOver(int X, int Y, const QString &Field);
    bool DropInsFieldAt(int X, int Y, const QString &Field);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void Deliver(int Kind, QMouseEvent *event);
    // The cursor and the rectangles to repaint that an event answered.
    void Respond(const TDQWorkspaceResponse &R);

    TDQReportPageEditor *ReportEditor() const;
    void OpenFieldList(const QRect &Object);
    void HideFieldList();
    void OnFieldClicked(const QString &Field);
    void SetDropPreview(const QRect &R);

    TDQDesignSession *FSession;
    bool FMouseButtonDown = false;
    QListWidget *FFieldList = nullptr;
    // The object and band the open list binds.
    TDQView *FListView = nullptr;
    TDQBand *FListBand = nullptr;
    // The drop preview while a field is dragged over the page.
    QRect FDropPreview;
    // Where the drop-down button was last painted.
    QRect FDropDownButton;
};
