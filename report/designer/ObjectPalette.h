#pragma once
// The object palette without widgets: which tool buttons a page kind
// offers (the built-in tools, then the add-in registrations that suit the
// page), the members of a group button's pop-up, and the geometry and
// defaults of an object inserted with a tool.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "report/designer/WorkspaceGeometry.h"

class TDQDesignSession;
class TDQReportPage;
class TDQView;
struct TDQUndoStep;

// The chosen tool: none, the built-in tools by their object type code,
// the band tool, the "Shape" group button, and 100 + i for the add-in
// registration i.
constexpr int dqtlNone = -1;
constexpr int dqtlMemo = 0;
constexpr int dqtlPicture = 1;
constexpr int dqtlSubReport = 2;
constexpr int dqtlCalcMemo = 4;
constexpr int dqtlBand = 5;
constexpr int dqtlShapeGroup = 6;
constexpr int dqtlAddIn = 100;

struct TDQPaletteButton
{
    int Tag = dqtlNone;
    QString Glyph;         // picture name ("DQ_ComponentMemo", "DQ_Shape3"...)
    int32_t Hint = 0;      // string-table id of the hint
    QString Group;         // not empty: the button opens this group's pop-up
};

// The palette's page kind: 1 dialog page, 2 data page, 3 any other page.
int DQPalettePageKind(TDQDesignPageKind Kind);
// The no-selection button first, then the tool buttons of the page kind in
// their order.
QList<TDQPaletteButton> DQPaletteButtons(TDQDesignPageKind Kind);
// Where the palette's scrollable buttons (all but the no-selection button)
// stand: from the First one on, each 28 pixels below the one before
// starting at Top, while it ends above DownTop (the down spin button's
// top); the others are hidden (top -1). Up scrolls while buttons before
// First are hidden, down while the last one is.
struct TDQPaletteLayout
{
    QList<int> Tops;
    bool UpEnabled = false;
    bool DownEnabled = false;
};
constexpr int DQPaletteButtonSize = 28;
TDQPaletteLayout DQPaletteLayout(int Count, int First, int Top, int DownTop);

// The entries of a group's pop-up, in registration order.
QList<TDQPaletteButton> DQPaletteGroup(const QString &Group);
// Whether the tool draws a line from the press to the release point, and
// then whether it may be diagonal.
bool DQIsLineTool(int Tool, bool *Diagonal = nullptr);

// Where a rectangle tool puts its object. Down and Up are the press and
// release points as the workspace saw them; a press and release on one
// point (a click) places the tool's default size there. The press point
// and the dragged corner are truncated to the grid, the rectangle is
// normalised, and DQInsertPlacement places the object in it.
struct TDQInsertGeometry
{
    QSize DefaultSize{96, 24};  // the preview under the pointer
    QSize EmptySize{36, 36};    // what a rectangle without area gets
    double GridX = 0, GridY = 0;
    bool GridAlign = false;
};
QRectF DQInsertBounds(QPoint Down, QPoint Up, const TDQInsertGeometry &Geometry);
// The rectangle the workspace shows for that press and release, its
// corners on the grid points (no whole pixels when the grid is none).
QRectF DQInsertShown(QPoint Down, QPoint Up, const TDQInsertGeometry &Geometry);
// The object's place for the rectangle the workspace shows (the preview of
// a click or a dropped field, or the dragged rectangle): an empty width or
// height takes the empty size (36 x 36, a text object's default size for
// text objects); then left and top go to the nearest grid line, and width
// and height are truncated to the grid (one grid step at least) and go to
// the nearest grid line. Fractions stay: a millimetre grid is no whole
// number of pixels.
QRectF DQInsertPlacement(const QRectF &Shown, const TDQInsertGeometry &Geometry);

// The last-used frame, fill, font and alignment onto a new text object
// (nothing for other objects).
void DQApplyLastUsedDefaults(TDQView *View);

// The page a new sub-report prints, appended after the last page with
// Like's paper and margins; its index.
int DQAddSubReportPage(TDQDesignSession &Session, const TDQReportPage &Like);
// Removes that page again (the undo of the insertion): only a page that is
// still empty and not on display; sub-report references follow.
bool DQRemoveSubReportPage(TDQDesignSession &Session, int Index);
// The page half of replaying an entry that carries a sub-report's page:
// undoing the insertion removes the page, redoing it adds the page again;
// the reverse entry (the last of Reverse) then carries the page too.
int DQReplaySubReportPage(TDQDesignSession &Session, const TDQUndoStep &Entry);
