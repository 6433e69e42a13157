#pragma once
// Where a page lies on the design surface at a zoom: the work panel in the
// scroll box, the workspace inside it, the scroll ranges, the rulers and
// their origin, the grid step; rounding to the grid; the band order of a
// page's object list. Pure functions of the page and the options, so the
// page editor, the painter and the tests share one computation.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "report/model/Units.h"

class TDQCustomPage;
class TDQView;

// The designer's grid and unit options.
struct TDQDesignerGridOption
{
    bool GridAlign = true;
    bool ShowGrid = true;
    TDQUnitType UnitType = dqutMillimeters;
    double GridSizeCM = 0.1;
    double GridSizeIN = 0.1;
    int32_t GridSizePT = 4;
    int32_t GridSizeDialogForm = 4;
};

// A grid size typed by the user: false (the option unchanged) for 0 and
// below, which would make every position snap to nothing.
bool DQSetGridSize(double &Field, double Value);
bool DQSetGridSize(int32_t &Field, int32_t Value);

enum TDQDesignPageKind { dqdpkReport, dqdpkData, dqdpkDialog, dqdpkOther };
TDQDesignPageKind DQDesignPageKind(const TDQCustomPage *Page);

// Fixed sizes of the page editor's frame.
constexpr int DQRulerPanelSize = 29;
constexpr int DQWorkPanelOffset = 10;

struct TDQPageGeometry
{
    TDQDesignPageKind Kind = dqdpkOther;
    int Factor = 100;
    // The unit of rulers and positions while the page is shown.
    TDQUnitType Units = dqutScreenPixels;
    bool ShowRulers = false;
    // The work panel inside the scroll box ((0, 0, 0, 0) on a dialog page,
    // whose workspace fills its host window instead).
    QRect WorkPanel;
    int ScrollRangeX = 0, ScrollRangeY = 0;
    int HRulerWidth = 0, VRulerHeight = 0;
    // The workspace inside the work panel: the printable area of a report
    // page, the whole of a data page.
    QRect Workspace;
    bool WorkspaceFillsParent = false;
    // Ruler positions inside their panels and the ruler origin relative to
    // the work panel.
    int HRulerLeft = 0, VRulerTop = 0;
    QPoint RulerOrigin;
    // Grid step in workspace pixels at the zoom.
    double GridX = 0, GridY = 0;
};

// The geometry of Page at Factor percent.
TDQPageGeometry DQPageGeometry(const TDQCustomPage *Page, int Factor, const TDQDesignerGridOption &Grid,
                               bool UnlimitedHeight);
// A stored length in screen pixels at 100 %, without the two decimals
// DQFromMMThousandths keeps: multiples of a grid step worked out with it
// convert back to whole multiples of the stored step.
double DQExactPixels(double Thousandths);
// The grid step for a page kind and unit, in screen pixels at 100 %.
double DQGridStep(TDQDesignPageKind Kind, TDQUnitType Units, const TDQDesignerGridOption &Grid);

// Nearest grid multiple (ties and the rule of truncation toward zero as
// the editor rounds); unchanged while grid alignment is off.
double DQRoundToGrid(double X, double Step, bool GridAlign);
// The multiple at or toward zero from X (the workspace's truncation).
double DQTruncToGrid(double X, double Step, bool GridAlign);
// Changes bound Index (0 left .. 3 height) of V by Pixels at the designer's
// zoom, rounded once in stored units. Grid is the grid step in pixels at
// the zoom (0: none): a stored length on a grid point (within the rounding
// of one) counts as that point, so that whole grid steps keep it on the
// grid however many moves a drag or the arrow keys make.
// A bound never passes what a template stores (DQMaxStoredLength, 100 m):
// it stops there.
void DQShiftBound(TDQView *V, int Index, double Pixels, double Grid = 0);
// Pixels, cut so that shifting bound Index of every one of Views by it
// keeps each within what a template stores: a moved group stops as a whole
// at the limit and keeps its shape.
double DQHeldShift(const QList<TDQView *> &Views, int Index, double Pixels);
// Where a group of objects (its bounds Group, in workspace pixels) dropped
// or pasted on a page goes: inside the workspace (Workspace, its size)
// and, when the page has bands and OntoBand, with its top on a band when it
// would stand below every band (on the lowest) or above every band (on the
// first). The band then grows to hold the group (the page editor's
// HoldInBands).
QPoint DQPlaceOnPage(const QList<TDQView *> &Objects, const QRect &Group, const QSize &Workspace, bool OntoBand);
// The nearest object corner within one grid step of (X, Y), else false.
bool DQFindNearestEdge(const QList<TDQView *> &Objects, double GridStep, int &X, int &Y);

// Bands to the front keeping their order, the first overlay band first,
// cross bands at the end of the band block.
void DQSendBandsToDown(QList<TDQView *> &Objects);
