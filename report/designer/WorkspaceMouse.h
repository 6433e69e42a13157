#pragma once
// Mouse editing of the design workspace without widgets: a state machine
// fed plain events (button, modifiers, position; keys) that selects by
// click, shift-click and rubber band, moves the selection, resizes one
// object by its eight handles, drags the common edge of two side-by-side
// objects, snaps movements to the grid and computes the alignment guides.
// Each event answers the cursor to show, the rectangles whose look changed
// (the widget repaints only those) and what the user interface should do
// (a pop-up menu at a point, an object's editor). Position and size go
// through the objects' designer setters, so what restrictions forbid is
// silently not applied.
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <map>
#include <utility>
#include <vector>

#include "report/designer/DesignerServices.h"

class QPainter;
class TDQDesignSession;
class TDQReportPageEditor;
class TDQView;
class TDQBand;

// The cursor shapes of the workspace; the cursor shown decides what a
// drag does.
enum TDQWorkspaceCursor {
    dqwcDefault,   // move the selection
    dqwcSizeNWSE,  // top-left or bottom-right handle
    dqwcSizeNESW,  // top-right or bottom-left handle
    dqwcSizeNS,    // top or bottom edge handle
    dqwcSizeWE,    // left or right edge handle
    dqwcHSplit,    // common edge of two side-by-side objects
    dqwcCross,     // insertion
    dqwcPencil,    // line tool
    dqwcLineEnd    // end point of a diagonal line
};

// The handle held during a resize.
enum TDQCursorType { ctNone, ct1, ct2, ct3, ct4, ct5, ct6, ct7, ct8 };

struct TDQSplitInfo
{
    QLine Line;
    int SplX = 0;
    TDQView *View1 = nullptr;  // the left object
    TDQView *View2 = nullptr;  // the right object
};

// What the workspace draws over the page while a drag runs.
struct TDQWorkspaceOverlay
{
    bool RubberBand = false;
    QRect Band;  // normalised
    bool Split = false;
    QLine SplitLine;
    QList<QLine> Guides;
    // An object tool's preview under the pointer (the rectangle a click
    // inserts) and a line tool's line being drawn.
    bool Preview = false;
    QRect PreviewRect;
    bool Line = false;
    QLine DrawnLine;
};

// The rubber band (a dotted silver frame) and the split line over the
// painted page; the guides are the page painter's.
void DQPaintWorkspaceOverlay(QPainter &Painter, const TDQWorkspaceOverlay &Overlay);

// The answer to one event.
struct TDQWorkspaceResponse
{
    TDQWorkspaceCursor Cursor = dqwcDefault;
    // Workspace rectangles to repaint; RedrawAll asks for the whole page.
    QList<QRect> Dirty;
    bool RedrawAll = false;
    // The page's pop-up menu at this workspace point.
    bool Popup = false;
    QPoint PopupAt;
    // The editor of the selected object.
    bool OpenEditor = false;
    // A key that was used.
    bool KeyHandled = false;
    // Pixels to scroll the page down (negative: up).
    int ScrollBy = 0;
    // The data-field list of the object showing the drop-down button
    // opens; FieldListObject is that object's rectangle.
    bool OpenFieldList = false;
    QRect FieldListObject;
};

class TDQWorkspaceMouse
{
public:
    explicit TDQWorkspaceMouse(TDQReportPageEditor *Editor);

    // Resets the interaction state (a page was opened).
    void Init();
    // One mouse event (key events are the page editor's).
    TDQWorkspaceResponse Input(const TDQWorkspaceInput &In);

    const TDQWorkspaceOverlay &Overlay() const { return FOverlay; }
    TDQWorkspaceCursor Cursor() const { return FCursor; }
    bool MouseButtonDown() const { return FMouseButtonDown; }
    bool SelectedManyObject() const { return FSelectedManyObject; }
    // The selected group's bounds when it was selected (workspace pixels).
    QRect GroupRect() const { return FGroupRect; }
    QPoint LeftTop() const { return FLeftTop; }
    // Where the workspace last saw the pointer ((-1, -1) before any event).
    QPoint MousePos() const { return FMousePos; }
    // A new object's rectangle is being drawn: from the press to the
    // pointer as dragged (not normalised).
    bool DrawingRect() const { return FInserting && FObjectsSelecting; }
    QRect OldRect() const { return FOldRect; }
    // The object that shows the data-field drop-down button under the
    // pointer, and its data band; null when none.
    TDQView *DropDownView() const { return FCurrentView; }
    TDQBand *DropDownBand() const { return FCurrentBand; }
    // Forgets the drop-down object (the page was drawn anew or changed).
    void ClearDropDown()
    {
        FCurrentView = nullptr;
        FCurrentBand = nullptr;
    }

    // Smallest left and top of a multiple selection and the group flag.
    void GetMultipleSelected();
    // Flips a negative width or height positive (lines keep theirs).
    static void NormalizeCoord(TDQView *View);
    // Whether (X, Y) hits the object as a click does.
    static bool HitTest(TDQView *View, int X, int Y);
    // A picture covering at least three quarters of the page each way (the
    // scanned form of a waybill): a press inside it starts a rubber band
    // unless it is already selected or pressed within 3 pixels of its
    // border, and a rubber band never selects it.
    bool IsBackground(const TDQView *View) const;
    static bool OnBackgroundEdge(const TDQView *View, int X, int Y);
    // The guides of Mode 0 (a rectangle: a, b, c, d = left, top, right,
    // bottom) or Mode 1 (the selection moved by a, b).
    void GetAlignLine(int Mode, double a, double b, double c = 0, double d = 0);
    // With the grid on, a point truncated (toward zero) to the grid lines.
    void RoundCoord(double &X, double &Y) const;
    // The grid step at the zoom while grid alignment is on, else 0.
    double GridStep() const;

private:
    void MouseDown(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R);
    void MouseMove(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R);
    void MouseUp(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R);
    void DoubleClick(TDQWorkspaceResponse &R);
    void HoverCursor(int X, int Y);
    void HoverDropDown(int X, int Y, TDQWorkspaceResponse &R);
    bool ShowDropDown() const;
    bool GridCheck(double &dx, double &dy) const;
    void StartRubberBand(int X, int Y);
    // Selects the objects a build would print in Band (DQLiesInBand), so
    // that the drag takes them along; the list of those whose top shows on
    // the band's top line without being the band's own top.
    QList<TDQView *> CaptureBandObjects(TDQView *Band);
    void Move(double dx, double dy);
    void Resize(double dx, double dy);
    void SelectionChanged();
    QList<TDQView *> *Objects() const;
    TDQDesignSession *Session() const;
    // The session's selection: whether an object is in it, and its size.
    bool IsSelected(const TDQView *V) const;
    int SelectedCount() const;
    bool GridAlign() const;

    struct TSnapshot
    {
        QRect Rect;
        bool Selected = false;
    };
    // Sorted by object.
    using TSnapshots = std::vector<std::pair<TDQView *, TSnapshot>>;
    TSnapshots Snapshot() const;
    void Diff(const TSnapshots &Before, int SelBefore, bool DownBefore,
              const TDQWorkspaceOverlay &OverlayBefore, TDQWorkspaceResponse &R) const;

    TDQReportPageEditor *FEditor;
    TDQWorkspaceOverlay FOverlay;
    TDQWorkspaceCursor FCursor = dqwcDefault;
    TDQCursorType FCursorType = ctNone;
    TDQSplitInfo FSplitInfo;
    bool FMouseButtonDown = false;
    bool FObjectsSelecting = false;
    bool FMoved = false;
    bool FBandMoved = false;
    bool FFirstChange = false;
    bool FFirstBandMove = false;
    bool FSelectedManyObject = false;
    double FLastX = 0, FLastY = 0;
    QRect FOldRect;  // the rubber band as dragged (not normalised)
    QPoint FLeftTop{10000, 10000};
    QRect FGroupRect;
    QPoint FMousePos{-1, -1};
    // Insertion: the rubber band draws a new object; the press point of it
    // or of a line being drawn.
    bool FInserting = false;
    QPoint FInsertDown;
    QPointF FLineStart; // a line's start as snapped: a grid point need be no whole pixel
    TDQView *FCurrentView = nullptr;
    TDQBand *FCurrentBand = nullptr;
};
