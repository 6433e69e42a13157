#pragma once
// Draws one page of a report as the designer shows it, in workspace
// coordinates, onto any QPainter: background and grid, the printable-area
// outline with its columns, the background picture, the alignment guides,
// every object with its event and highlight markers, and (while no mouse
// button is down) the selection marks and the insertion preview. The
// widget paints it in its paintEvent; tests paint it on an image.
#include <QLine>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "platform/gui/Colors.h"
#include "report/designer/WorkspaceGeometry.h"

class QPainter;
class TDQCustomPage;
class TDQSelection;
class TDQView;

struct TDQPaintOptions
{
    TDQCustomPage *Page = nullptr;
    int Factor = 100;
    TDQDesignerGridOption Grid;
    double GridX = 0, GridY = 0;
    // The workspace's size.
    QSize Size;
    TColor WorkSpaceColor = clWhite;
    // Guide segments, drawn once.
    QList<QLine> Guides;
    bool MouseButtonDown = false;
    // Insertion mode shows the insertion preview rectangle.
    bool InsertMode = false;
    QRect InsertRect;
    // The area to paint (a paint event's region); empty: all of it. Only
    // the grid and the objects that reach into it are drawn.
    QRegion Clip;
    // The designer's selection, whose marks are drawn (null: none).
    const TDQSelection *Selection = nullptr;
};

// The colours the painter uses.
constexpr TColor DQGridDotColor = 8421504;  // grey
constexpr TColor DQGridLineColor = 0xE8E8E8;
constexpr TColor DQOutlineColor = 8421504;
constexpr TColor DQGuideColor = 0xFF0000;  // blue, as a Windows colour value
constexpr TColor DQOutOfBandColor = 0x0000FF; // red

// The objects of a page with bands that no band holds wholly, as a build
// attaches them (DQLiesInBand): they print apart from the bands, and a
// sub-report not at all (a fixed one, printed apart by its kind, is not
// among them). Empty for a page without bands.
QList<TDQView *> DQObjectsOnNoBand(TDQCustomPage *Page);

void DQPaintWorkspace(QPainter &Painter, const TDQPaintOptions &Options);

// What the objects of a page look like at a moment, as far as an edit that
// changes no object's content can change it: each object's paint bounds
// and selection, in drawing order.
struct TDQPaintSnapshot
{
    struct TItem
    {
        TDQView *View = nullptr;
        QRect Bounds;
        bool Selected = false;
    };
    QList<TItem> Items;
    int Selected = 0;
};
TDQPaintSnapshot DQPaintSnapshot(TDQCustomPage *Page, int Factor, const TDQSelection &Selection);
// The areas to paint again between two snapshots of one page: objects
// gone, new, moved, or selected or no longer (with the marks of all
// selected ones when one selected object becomes several or none). False
// when the whole page must be painted: the drawing order of the objects
// both hold changed.
bool DQChangedAreas(const TDQPaintSnapshot &Before, const TDQPaintSnapshot &After, QList<QRect> &Areas);

// The guide segments as drawn: the segments of one line that overlap
// joined into one (the same pixels, drawn once), sorted.
QList<QLine> DQMergedGuides(const QList<QLine> &Guides);

// Pieces, for callers that paint one layer only.
void DQPaintBackground(QPainter &Painter, const TDQPaintOptions &Options);
void DQPaintOutline(QPainter &Painter, const TDQPaintOptions &Options);
void DQPaintObject(QPainter &Painter, TDQView *View);
// The pixels painting View (with its markers, marks, frames and shadow)
// may touch, in workspace coordinates at the zoom Factor: the object's
// bounds grown on every side by what may be drawn beyond them.
QRect DQObjectPaintBounds(TDQView *View, int Factor);
// The marks of one selected object: the ends (and, except for lines, the
// other corners; with only this object selected, the edge midpoints too),
// each a black 5-pixel dot, painted with the page rather than inverted
// over it.
void DQPaintSelection(QPainter &Painter, const TDQSelection &Selection, TDQView *View, bool OnlySelected);
// The centres of those marks.
QList<QPoint> DQSelectionMarks(const TDQSelection &Selection, TDQView *View, bool OnlySelected);
