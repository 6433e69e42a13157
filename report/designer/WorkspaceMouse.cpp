/*
 * Turns pointer input on the report designer's page into selecting, moving and resizing objects,
 * drawing new ones and shifting the edge that two objects share. Input is the entry point: it
 * records the objects' rectangles, the selection and the overlay, runs one handler, and then has
 * Diff compare both states to list what must be repainted. HoverCursor sets FCursor while no
 * button is held, and the press, move and release handlers pick their action from it, so it must
 * run before a press is handled. A press stores the starting point and flags, moves apply steps
 * measured from FLastX and FLastY, and the release finishes the action.
 */
#include "report/designer/WorkspaceMouse.h"

#include "report/designer/FieldDropDown.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <tuple>

#include "report/designer/DesignSession.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/PagePainter.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/PictureView.h"
#include "report/model/View.h"

namespace {

// Marks, frames and the guides reach this far beyond an object's bounds.
constexpr int DirtyMargin = 10;

// Bounds in fractional designer pixels, for Resize and the guides; PixelRect gives the whole-pixel
// version. Width and height may be negative while an object is dragged over its own edge.
struct TBox
{
    double L, T, W, H;
    double R() const { return L + W; }
    double B() const { return T + H; }
};

// Indices 0 to 3 are left, top, width and height, the same numbering that the shifts in Move and
// Resize use.
TBox BoxOf(const TDQView *V)
{
    return {V->GetspLeft_Designer1(0), V->GetspLeft_Designer1(1), V->GetspLeft_Designer1(2),
            V->GetspLeft_Designer1(3)};
}

// The corners are sorted, so an object of negative width or height still gives a valid rectangle.
// Both corners belong to a QRect built from two points: left 10 and right 30 give a width of 21.
QRect PixelRect(const TDQView *V)
{
    const int l = V->DesignLeft(), t = V->DesignTop(), r = V->DesignRight(),
              b = V->DesignBottom();
    return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b)));
}

// The pixel on which the page editor draws a grid point.
int ShownAt(double X) { return int(std::lround(X)); }

// The zone round a mark is one pixel longer to the right and downwards: with w = 2 a mark at 100
// is hit from 98 to 103 inclusive.
bool OnHandle(int px, int py, double x, double y, int w)
{
    return px - w <= x && x <= px + w + 1 && py - w <= y && y <= py + w + 1;
}

bool IsLine(const TDQView *V) { return dynamic_cast<const TDQLineView *>(V) != nullptr; }

// A view that is no band at all fails the cast and gives false, so callers need not test FIsBand
// first.
bool IsOverlayBand(const TDQView *V)
{
    auto *band = dynamic_cast<const TDQCustomBandView *>(V);
    return band && band->BandType() == dqbtOverlay;
}

// Bands that move sideways as well as up and down.
bool MovesSideways(const TDQView *V) { return !V->FIsBand || V->FIsCrossBand || IsOverlayBand(V); }

// How far a band's title strip reaches out of the band at the zoom.
int TitleStrip(const TDQView *V)
{
    // The strip is 20 pixels at 100 percent and is rounded up, so a repaint never falls short: 75
    // percent gives 15, and 33 percent gives 6.6, hence 7. A view without a report counts as 100
    // percent.
    const double zoom = V->FParentReport ? V->FParentReport->DesignerFactor() : 100;
    return int(std::ceil(20 * zoom / 100));
}

// The ends may come in either order, hence the normalizing; the extra pixel on each side covers
// the pen.
QRect LineBounds(const QLine &L) { return QRect(L.p1(), L.p2()).normalized().adjusted(-1, -1, 1, 1); }

// How far inside a background picture's border a press still takes the
// picture itself.
constexpr int BackgroundEdge = 3;


} // namespace

void DQPaintWorkspaceOverlay(QPainter &Painter, const TDQWorkspaceOverlay &Overlay)
{
    // Guides are not among the conditions, because this function does not draw them: an overlay
    // that holds only guides paints nothing here.
    if (!Overlay.RubberBand && !Overlay.Split && !Overlay.Preview && !Overlay.Line)
        return;
    Painter.save();
    Painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    Painter.setBrush(Qt::NoBrush);
    if (Overlay.RubberBand)
        Painter.drawRect(Overlay.Band);
    if (Overlay.Split)
        Painter.drawLine(Overlay.SplitLine);
    if (Overlay.Preview)
        Painter.drawRect(Overlay.PreviewRect);
    if (Overlay.Line) {
        // The line replaces the dotted grey pen, so it is drawn last; the restore below gives the
        // caller its own pen and brush back.
        Painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        Painter.drawLine(Overlay.DrawnLine);
    }
    Painter.restore();
}

TDQWorkspaceMouse::TDQWorkspaceMouse(TDQReportPageEditor *Editor) : FEditor(Editor) {}

// Without an editor this gives null, as Objects does, while the selection queries give false and
// zero. A non-null session therefore also proves that FEditor is set.
TDQDesignSession *TDQWorkspaceMouse::Session() const { return FEditor ? FEditor->Session() : nullptr; }

bool TDQWorkspaceMouse::IsSelected(const TDQView *V) const { return FEditor && FEditor->IsSelected(V); }

int TDQWorkspaceMouse::SelectedCount() const { return FEditor ? FEditor->SelectedCount() : 0; }

QList<TDQView *> *TDQWorkspaceMouse::Objects() const { return FEditor ? FEditor->Editor_PageObjects() : nullptr; }

bool TDQWorkspaceMouse::GridAlign() const
{
    // The order matters: Session() being non-null makes the use of FEditor valid. Requiring both
    // steps to be positive lets RoundCoord and GridCheck divide by them without a test of their
    // own.
    return Session() && Session()->Grid().GridAlign && FEditor->FGridX > 0 && FEditor->FGridY > 0;
}

void TDQWorkspaceMouse::Init()
{
    FOverlay = {};
    FCursor = dqwcDefault;
    FCursorType = ctNone;
    FSplitInfo = {};
    FMouseButtonDown = FObjectsSelecting = FMoved = FBandMoved = false;
    FFirstChange = FFirstBandMove = false;
    FSelectedManyObject = false;
    FInserting = false;
    // A starting value for the minima that GetMultipleSelected takes, larger than the coordinates
    // it expects to meet.
    FLeftTop = QPoint(10000, 10000);
    ClearDropDown();
}

bool TDQWorkspaceMouse::ShowDropDown() const
{
    const TDQDesignSession *d = Session();
    return d && d->Settings().ShowDropDownField;
}

// FCursor must be up to date, so callers run HoverCursor first: the button shows only under the
// default cursor and not while an object is being drawn.
void TDQWorkspaceMouse::HoverDropDown(int X, int Y, TDQWorkspaceResponse &R)
{
    // Kept before the clearing, because the object that loses the button must be repainted as well
    // as the one that gains it.
    TDQView *old = FCurrentView;
    ClearDropDown();
    if (!ShowDropDown() || FCursor != dqwcDefault || FInserting)
        return;
    TDQDesignSession *d = Session();
    FCurrentView = DQDropDownTarget(*d, X, Y, FCurrentBand);
    if (FCurrentView == old)
        return;
    // The button comes and goes with its object: both are repainted.
    const QList<TDQView *> *objects = Objects();
    // Either pointer may be null, and the old one may have left the page since the last hover, so
    // a view is used only after it is found in the page's list.
    for (TDQView *v : {old, FCurrentView})
        if (v && objects && objects->contains(v)) {
            // The button may reach below a low object.
            const int right = v->DesignRight(), top = v->DesignTop();
            const QRect button(right - DQDropDownButtonSize, top + 1, DQDropDownButtonSize + 1,
                               DQDropDownButtonSize + 1);
            R.Dirty << (QRect(v->DesignLeft(), top, v->DesignWidth() + 1, v->DesignHeight() + 1)
                            .normalized() |
                        button)
                           .adjusted(-1, -1, 1, 1);
        }
}

// ---------------------------------------------------------------------------
// Dispatch and the rectangles to repaint

TDQWorkspaceMouse::TSnapshots TDQWorkspaceMouse::Snapshot() const
{
    // The result is sorted by view pointer and free of duplicates, which Diff relies on for its
    // binary search and for its comparison of sizes.
    TSnapshots s;
    if (QList<TDQView *> *objects = Objects()) {
        s.reserve(size_t(objects->size()));
        for (TDQView *v : *objects)
            if (v)
                s.emplace_back(v, TSnapshot{PixelRect(v), IsSelected(v)});
        std::sort(s.begin(), s.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
        // An object listed twice counts once.
        s.erase(std::unique(s.begin(), s.end(), [](const auto &A, const auto &B) { return A.first == B.first; }),
                s.end());
    }
    return s;
}

// Lists the areas that differ between the state before a handler and the state now. The views in
// Before are only compared as pointers and not followed, as the handler may have removed them from
// the page.
void TDQWorkspaceMouse::Diff(const TSnapshots &Before, int SelBefore, bool DownBefore,
                             const TDQWorkspaceOverlay &OverlayBefore, TDQWorkspaceResponse &R) const
{
    const TSnapshots after = Snapshot();
    // A different number of objects means something was added or removed, so the whole page is
    // drawn anew. With equal sizes and no duplicates, finding every present view in the old list
    // proves that both hold the same objects; a miss in the loop below means one was exchanged for
    // another.
    if (after.size() != Before.size()) {
        R.RedrawAll = true;
        return;
    }
    const int selAfter = SelectedCount();
    // The edge midpoints show only while exactly one object is selected,
    // and no marks show while a button is held.
    const bool marksChanged = (SelBefore == 1) != (selAfter == 1) || DownBefore != FMouseButtonDown;
    auto add = [&R](const QRect &r) { R.Dirty << r.adjusted(-DirtyMargin, -DirtyMargin, DirtyMargin, DirtyMargin); };
    for (const auto &[view, now] : after) {
        auto it = std::lower_bound(Before.begin(), Before.end(), view,
                                   [](const auto &Entry, TDQView *V) { return Entry.first < V; });
        if (it == Before.end() || it->first != view) {
            R.RedrawAll = true;
            return;
        }
        const TSnapshot &was = it->second;
        // An object that stands still is repainted only when its selection changed or when its
        // marks appear or vanish. Going from one selected object to two repaints the first as
        // well, since it loses its edge midpoints; going from two to three leaves the first two
        // alone.
        if (was.Rect != now.Rect || was.Selected != now.Selected || (marksChanged && (was.Selected || now.Selected))) {
            // A band's title strip lies above it (beside a cross-tab band).
            const int strip = view->FIsBand ? TitleStrip(view) : 0;
            // Only x() and y() of this rectangle are read: it serves as a pair of offsets that
            // push out the left edge for a cross band and the top edge for other bands.
            const QRect grow = view->FIsCrossBand ? QRect(-strip, 0, 0, 0) : QRect(0, -strip, 0, 0);
            add(was.Rect.adjusted(grow.x(), grow.y(), 0, 0));
            add(now.Rect.adjusted(grow.x(), grow.y(), 0, 0));
        }
    }
    // For each overlay part the old place is added to erase it and the new place to draw it, which
    // is why both states are tested separately.
    if (OverlayBefore.RubberBand)
        add(OverlayBefore.Band);
    if (FOverlay.RubberBand)
        add(FOverlay.Band);
    if (OverlayBefore.Split)
        R.Dirty << LineBounds(OverlayBefore.SplitLine);
    if (FOverlay.Split)
        R.Dirty << LineBounds(FOverlay.SplitLine);
    // The guides as drawn: those shown before and after alike stay.
    if (!OverlayBefore.Guides.isEmpty() || !FOverlay.Guides.isEmpty()) {
        const QList<QLine> was = DQMergedGuides(OverlayBefore.Guides), now = DQMergedGuides(FOverlay.Guides);
        auto less = [](const QLine &A, const QLine &B) {
            return std::make_tuple(A.x1(), A.y1(), A.x2(), A.y2()) < std::make_tuple(B.x1(), B.y1(), B.x2(), B.y2());
        };
        // The set difference needs both lists sorted by the same order, so copies are sorted by
        // their four coordinates. If A and B were shown and now B and C are, only A and C are
        // repainted.
        QList<QLine> sortedWas = was, sortedNow = now, changed;
        std::sort(sortedWas.begin(), sortedWas.end(), less);
        std::sort(sortedNow.begin(), sortedNow.end(), less);
        std::set_symmetric_difference(sortedWas.begin(), sortedWas.end(), sortedNow.begin(), sortedNow.end(),
                                      std::back_inserter(changed), less);
        for (const QLine &g : changed)
            R.Dirty << LineBounds(g);
    }
    if (OverlayBefore.Preview)
        add(OverlayBefore.PreviewRect);
    if (FOverlay.Preview)
        add(FOverlay.PreviewRect);
    if (OverlayBefore.Line)
        R.Dirty << LineBounds(OverlayBefore.DrawnLine);
    if (FOverlay.Line)
        R.Dirty << LineBounds(FOverlay.DrawnLine);
}

// Handles one event from start to end. Without a session or a current page nothing is changed, and
// the last cursor is returned.
TDQWorkspaceResponse TDQWorkspaceMouse::Input(const TDQWorkspaceInput &In)
{
    TDQWorkspaceResponse r;
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage()) {
        r.Cursor = FCursor;
        return r;
    }
    // A key press leaves the last known pointer position in place.
    if (In.Kind != TDQWorkspaceInput::KeyDown)
        FMousePos = QPoint(In.X, In.Y);
    // The state has to be recorded before the handler runs. The overlay is copied by value, as the
    // handlers change FOverlay in place.
    const auto before = Snapshot();
    const int selBefore = SelectedCount();
    const bool downBefore = FMouseButtonDown;
    const TDQWorkspaceOverlay overlayBefore = FOverlay;
    switch (In.Kind) {
    case TDQWorkspaceInput::Press:
        MouseDown(In, r);
        break;
    case TDQWorkspaceInput::Move:
        MouseMove(In, r);
        break;
    case TDQWorkspaceInput::Release:
        MouseUp(In, r);
        break;
    case TDQWorkspaceInput::DoubleClick:
        DoubleClick(r);
        break;
    case TDQWorkspaceInput::KeyDown:
        break;
    }
    // A page drawn anew shows no drop-down button until the pointer moves.
    if (r.RedrawAll && In.Kind != TDQWorkspaceInput::Move && !r.OpenFieldList)
        ClearDropDown();
    // A handler that asked for a full redraw makes the comparison needless; Diff may still ask for
    // one itself.
    if (!r.RedrawAll)
        Diff(before, selBefore, downBefore, overlayBefore, r);
    // Read last, because the handler may have changed FCursor.
    r.Cursor = FCursor;
    return r;
}

void TDQWorkspaceMouse::SelectionChanged()
{
    if (FEditor)
        FEditor->Editor_SelectionChanged(true);
}

// ---------------------------------------------------------------------------
// Hit tests, the group frame, normalising

bool TDQWorkspaceMouse::HitTest(TDQView *V, int X, int Y)
{
    if (IsLine(V)) {
        const double l = V->DesignLeft(), t = V->DesignTop(), w = V->DesignWidth(),
                     h = V->DesignHeight();
        // The slope needs a nonzero width. A level or upright line has no slope to work with and
        // is tested against its extent further down.
        if (w != 0 && h != 0) {
            const double s = h / w;
            const QRect box = QRect(QPoint(int(std::min(l, l + w)), int(std::min(t, t + h))),
                                    QPoint(int(std::max(l, l + w)), int(std::max(t, t + h))))
                                  .adjusted(-5, -5, 5, 5);
            // The vertical gap between point and line, times the cosine of the slope's angle, is
            // the distance at a right angle. For a line from (0,0) to (100,100), the point (50,54)
            // lies 2.8 pixels off and hits, while (50,58) lies 5.7 off and misses. The box stops
            // the hit from running on past the line's ends.
            return std::fabs(std::cos(std::atan(s)) * (s * (X - l) - (Y - t))) < 5 && box.contains(X, Y);
        }
        return X >= std::min(l, l + w) && X <= std::max(l, l + w) && Y >= std::min(t, t + h) &&
               Y <= std::max(t, t + h);
    }
    return V->GetClipRgn(dqrtNormal).Contains(X, Y);
}

bool TDQWorkspaceMouse::IsBackground(const TDQView *V) const
{
    if (!V || V->FIsBand || !dynamic_cast<const TDQPictureView *>(V) || !FEditor)
        return false;
    const QRect page = FEditor->Geometry().Workspace;
    const QRect box = PixelRect(V);
    // The picture must cover at least three quarters of the page in both directions; multiplying
    // instead of dividing keeps this exact in integers. On a page 800 wide, 600 is enough: 600 * 4
    // equals 800 * 3.
    return page.width() > 0 && page.height() > 0 && box.width() * 4 >= page.width() * 3 &&
           box.height() * 4 >= page.height() * 3;
}

bool TDQWorkspaceMouse::OnBackgroundEdge(const TDQView *V, int X, int Y)
{
    // Points outside the picture also count as edge here, so the caller must already know that the
    // point hits it.
    const QRect box = PixelRect(V);
    return X <= box.left() + BackgroundEdge || X >= box.right() - BackgroundEdge || Y <= box.top() + BackgroundEdge ||
           Y >= box.bottom() - BackgroundEdge;
}

// Refreshes what is known of the selection as a group: its top left corner, its frame and each
// object's present position. With fewer than two selected objects the group is left empty and
// FSelectedManyObject false. It must run after the selection or the positions have changed.
void TDQWorkspaceMouse::GetMultipleSelected()
{
    TDQDesignSession *d = Session();
    FLeftTop = QPoint(10000, 10000);
    FGroupRect = QRect();
    FSelectedManyObject = false;
    if (!d || SelectedCount() < 2)
        return;
    if (QList<TDQView *> *objects = Objects())
        for (TDQView *v : *objects) {
            if (!v || !IsSelected(v))
                continue;
            const int l = v->DesignLeft(), t = v->DesignTop();
            // Despite their names, OriginalTop and OriginalTop1 receive the left edge and
            // OriginalHeight receives the top.
            v->OriginalTop = v->OriginalTop1 = l;
            v->OriginalHeight = t;
            FLeftTop.setX(std::min(FLeftTop.x(), l));
            FLeftTop.setY(std::min(FLeftTop.y(), t));
            // Uniting a null rectangle with another gives the other, so the first selected object
            // needs no special case.
            FGroupRect |= PixelRect(v);
        }
    FSelectedManyObject = true;
}

// Makes a negative width or height positive without moving the area covered: left 100 with width
// -30 becomes left 70 with width 30. Lines are left out, because the signs of their width and
// height say which way they run.
void TDQWorkspaceMouse::NormalizeCoord(TDQView *V)
{
    if (!V || IsLine(V))
        return;
    const int32_t l = V->FmmLeft, t = V->FmmTop, w = V->FmmWidth, h = V->FmmHeight;
    if (w < 0) {
        V->FmmLeft = l + w;
        V->FmmWidth = -w;
    }
    if (h < 0) {
        V->FmmTop = t + h;
        V->FmmHeight = -h;
    }
}

double TDQWorkspaceMouse::GridStep() const { return GridAlign() ? FEditor->FGridX : 0; }

// Rounds towards zero, not to the nearest point: with a step of 8, 23 becomes 16 and -5 becomes 0.
void TDQWorkspaceMouse::RoundCoord(double &X, double &Y) const
{
    if (!GridAlign())
        return;
    X = std::trunc(X / FEditor->FGridX) * FEditor->FGridX;
    Y = std::trunc(Y / FEditor->FGridY) * FEditor->FGridY;
}

// Cuts a drag step down to whole grid steps, and returns false while neither direction has reached
// one. The caller then leaves its last position alone, so small movements add up. With a step of
// 8, a distance of 5 is refused; at 11 the step is 8, and the remaining 3 count towards the next.
bool TDQWorkspaceMouse::GridCheck(double &dx, double &dy) const
{
    if (!GridAlign())
        return true;
    const double gx = FEditor->FGridX, gy = FEditor->FGridY;
    if (!(dx >= gx || dx <= -gx || dy >= gy || dy <= -gy))
        return false;
    dx = std::trunc(dx / gx) * gx;
    dy = std::trunc(dy / gy) * gy;
    return true;
}

// ---------------------------------------------------------------------------
// Guides

void TDQWorkspaceMouse::GetAlignLine(int Mode, double a, double b, double c, double d)
{
    // A guide joins an edge of a moved box to an object with an edge at the
    // same place: vertical from the box's top to the object's top when a
    // left or right edge meets the box's left or right, horizontal from the
    // box's right to the object's left when a top or bottom edge meets the
    // box's top or bottom. The objects' edges are found in a sorted index,
    // and a guide shown by several pairs is kept once.
    QList<QLine> &g = FOverlay.Guides;
    // Cleared before the early return, so that switching alignment off also takes away the guides
    // shown so far.
    g.clear();
    QList<TDQView *> *objects = Objects();
    if (!GridAlign() || !objects)
        return;
    struct TEdge
    {
        int At;      // the edge's x (or y)
        int Other;   // the object's top (or left)
        int Index;   // in the page's objects
        // Only the position is compared, so that equal_range finds all edges at one place,
        // whichever object they belong to.
        bool operator<(const TEdge &E) const { return At < E.At; }
    };
    std::vector<TEdge> xs, ys;
    xs.reserve(size_t(objects->size()) * 2);
    ys.reserve(size_t(objects->size()) * 2);
    for (int i = 0; i < objects->size(); ++i) {
        const TDQView *v = objects->at(i);
        // In mode 0 the four numbers are the edges of a single box, and bands are no targets for
        // it. In the other mode a and b are a shift applied to each selected object, and bands do
        // count as targets.
        if (!v || (Mode == 0 && v->FIsBand))
            continue;
        const int vl = v->DesignLeft(), vt = v->DesignTop(), vr = v->DesignRight(),
                  vb = v->DesignBottom();
        xs.push_back({vl, vt, i});
        // An object of zero width or height enters an index once, so the same edge does not match
        // twice.
        if (vr != vl)
            xs.push_back({vr, vt, i});
        ys.push_back({vt, vl, i});
        if (vb != vt)
            ys.push_back({vb, vl, i});
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    std::vector<std::array<int, 4>> found;
    // Skip is the index of the moved object itself, whose own edges would otherwise match whenever
    // the shift is zero in one direction. The value -1 matches no index and so skips nothing.
    auto guides = [&](int L, int T, int R, int B, int Skip) {
        for (const int x : {L, R}) {
            for (auto [it, last] = std::equal_range(xs.begin(), xs.end(), TEdge{x, 0, 0}); it != last; ++it)
                if (it->Index != Skip)
                    found.push_back({x, T, x, it->Other});
            if (R == L)
                break;
        }
        for (const int y : {T, B}) {
            for (auto [it, last] = std::equal_range(ys.begin(), ys.end(), TEdge{y, 0, 0}); it != last; ++it)
                if (it->Index != Skip)
                    found.push_back({R, y, it->Other, y});
            if (B == T)
                break;
        }
    };
    if (Mode == 0)
        guides(int(std::lround(a)), int(std::lround(b)), int(std::lround(c)), int(std::lround(d)), -1);
    else
        for (int i = 0; i < objects->size(); ++i) {
            const TDQView *s = objects->at(i);
            if (!s || !IsSelected(s) || s->FIsBand)
                continue;
            const TBox box = BoxOf(s);
            // Rounded after the shift is added, since the index holds whole pixels and is searched
            // for exact matches.
            guides(int(std::lround(box.L + a)), int(std::lround(box.T + b)), int(std::lround(box.R() + a)),
                   int(std::lround(box.B() + b)), i);
        }
    // Arrays compare element by element, so sorting puts equal guides side by side, as the removal
    // of duplicates requires.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    g.reserve(qsizetype(found.size()));
    for (const auto &l : found)
        g << QLine(l[0], l[1], l[2], l[3]);
}

// ---------------------------------------------------------------------------
// Mouse down

void TDQWorkspaceMouse::StartRubberBand(int X, int Y)
{
    TDQDesignSession *d = Session();
    FObjectsSelecting = true;
    // FOldRect keeps the press as its first corner and the pointer as its second, in whatever
    // order they lie; only the overlay's copy is normalized. Normalizing FOldRect itself would
    // lose the fixed corner when dragging left or up.
    FOldRect = QRect(QPoint(X, Y), QPoint(X, Y));
    FOverlay.RubberBand = true;
    FOverlay.Band = FOldRect.normalized();
    // SelectionChanged is not called here; when the band selects objects, MouseUp calls it once
    // the new selection is complete.
    d->UnSelectAll();
    FSelectedManyObject = false;
}

// The cases are tried in a fixed order: drawing an object, a band started with Ctrl, drawing a
// line, and then picking what lies under the default cursor. With a resizing or split cursor none
// of these applies, and the press only prepares the drag, leaving the selection as it is.
void TDQWorkspaceMouse::MouseDown(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R)
{
    TDQDesignSession *d = Session();
    QList<TDQView *> *objects = Objects();
    FBandMoved = false;
    // A real pointer always hovers over the point before it presses: the
    // cursor (and so what the drag does) follows the point pressed.
    if (!FMouseButtonDown) {
        // Skipped when a button is already held, because a second press must not change the cursor
        // that decides what the running drag does.
        HoverCursor(In.X, In.Y);
        HoverDropDown(In.X, In.Y, R);
    }
    FMouseButtonDown = true;
    if (In.Button == 1 && FCursor == dqwcCross) {
        // A new object is drawn from the grid point at or before the press.
        FInserting = true;
        FInsertDown = QPoint(In.X, In.Y);
        FOverlay.Preview = false;
        StartRubberBand(ShownAt(DQTruncToGrid(In.X, FEditor->FGridX, GridAlign())),
                        ShownAt(DQTruncToGrid(In.Y, FEditor->FGridY, GridAlign())));
        return;
    }
    // With Ctrl a band can start on top of an object, where a plain press would pick that object.
    if (In.Button == 1 && In.Ctrl) {
        StartRubberBand(In.X, In.Y);
        return;
    }
    if (In.Button == 1 && FCursor == dqwcPencil) {
        // A line starts at the nearest object corner within a grid step,
        // else at the grid point at or before the press.
        int x = In.X, y = In.Y;
        if (GridAlign() && objects && !DQFindNearestEdge(*objects, FEditor->FGridX, x, y)) {
            // FLineStart keeps the exact grid point and FInsertDown the pixel it is shown on. With
            // a step of 7.5, a press at 25 starts at 22.5, which is drawn at 23.
            FLineStart = QPointF(DQTruncToGrid(x, FEditor->FGridX, true), DQTruncToGrid(y, FEditor->FGridY, true));
            x = ShownAt(FLineStart.x());
            y = ShownAt(FLineStart.y());
        } else {
            FLineStart = QPointF(x, y);
        }
        FInserting = true;
        FInsertDown = QPoint(x, y);
        FOverlay.Line = true;
        FOverlay.DrawnLine = QLine(FInsertDown, FInsertDown);
        d->UnSelectAll();
        FSelectedManyObject = false;
        return;
    }
    if (FCursor == dqwcDefault && objects) {
        TDQView *hit = nullptr;
        // Searched from the end, so of several objects under the pointer the last one in the list
        // is taken.
        for (int i = objects->size() - 1; i >= 0 && !hit; --i)
            if (TDQView *v = objects->at(i); v && HitTest(v, In.X, In.Y))
                hit = v;
        // A picture under the whole page (a scanned form) is paper to the
        // mouse: a press inside it selects by rubber band as on blank
        // paper. It is taken by its own edge, or once chosen (from the
        // inspector, say) it moves as any object does.
        if (hit && IsBackground(hit) && !IsSelected(hit) && !OnBackgroundEdge(hit, In.X, In.Y))
            hit = nullptr;
        if (hit) {
            bool wasSelected = false;
            // A click on the drop-down button opens the field list and
            // leaves the selection as it is.
            const bool onButton = ShowDropDown() && hit == FCurrentView && DQIsDropDownField(hit, In.X, In.Y);
            if (In.Shift) {
                d->Selection().Toggle(hit);
            } else if (IsSelected(hit)) {
                // Pressing an already selected object keeps the whole selection, so that a group
                // can be dragged by any of its members, and SelectionChanged is skipped below.
                wasSelected = true;
                // Picked by itself, it is the one the others align to.
                if (SelectedCount() == 1)
                    d->Selection().SetFirst(hit);
            } else if (onButton) {
            } else {
                d->Selection().SelectOnly(hit);
            }
            if (onButton && !In.Shift && In.Button == 1 && FCurrentBand) {
                R.OpenFieldList = true;
                R.FieldListObject = QRect(hit->DesignLeft(), hit->DesignTop(),
                                          hit->DesignWidth(), hit->DesignHeight());
            }
            GetMultipleSelected();
            if (!wasSelected)
                SelectionChanged();
        } else {
            d->UnSelectAll();
            // Only the left button starts a band. A right press on blank paper clears the
            // selection and goes on to the popup menu.
            if (In.Button == 1) {
                StartRubberBand(In.X, In.Y);
                return;
            }
            GetMultipleSelected();
            SelectionChanged();
        }
    }
    if (SelectedCount() == 0)
        FSelectedManyObject = false;
    // From here the drag is measured. FMoved tells the release whether the pointer moved at all,
    // and the two first flags make the first effective step record the undo action and pick up a
    // band's objects.
    FLastX = In.X;
    FLastY = In.Y;
    FMoved = false;
    FFirstChange = true;
    FFirstBandMove = true;
    if (In.Button == 2) {
        // The menu ends the press at once, so later moves count as hovering and the release is
        // ignored.
        FMouseButtonDown = false;
        SelectionChanged();
        R.Popup = true;
        R.PopupAt = QPoint(In.X, In.Y);
    }
}

// ---------------------------------------------------------------------------
// Mouse move

void TDQWorkspaceMouse::HoverCursor(int X, int Y)
{
    // Chooses the cursor, and with it the action of a following press: first from a chosen tool,
    // then from the marks of a single selected object, then from the common edge of several. The
    // cursor and the preview are reset first, so each early return leaves them off.
    TDQDesignSession *d = Session();
    QList<TDQView *> *objects = Objects();
    FCursor = dqwcDefault;
    FOverlay.Preview = false;
    if (!d || !objects)
        return;
    if (const int tool = FEditor->SelectedTool(); tool >= 0) {
        if (DQIsLineTool(tool)) {
            FCursor = dqwcPencil;
            return;
        }
        // The preview of a click's object at the grid point at or before
        // the pointer.
        FCursor = dqwcCross;
        // Initial values, handed to GetDefaultSize together with the chance to replace them.
        int w = 96, h = 24;
        FEditor->GetDefaultSize(w, h);
        FOverlay.Preview = true;
        FOverlay.PreviewRect = QRect(ShownAt(DQTruncToGrid(X, FEditor->FGridX, GridAlign())),
                                     ShownAt(DQTruncToGrid(Y, FEditor->FGridY, GridAlign())), w, h);
        return;
    }
    if (SelectedCount() == 1) {
        // An index outside the list yields null here, so a selection without a valid top object
        // ends in the default cursor.
        TDQView *v = objects->value(d->TopSelected());
        if (!v || !IsSelected(v))
            return;
        const int l = v->DesignLeft(), t = v->DesignTop(), w = v->DesignWidth(),
                  h = v->DesignHeight(), r = l + w, b = t + h;
        constexpr int hw = 2;
        // Corners are tried before edge midpoints, so on an object only a few pixels across, where
        // the zones overlap, the corner wins.
        TDQWorkspaceCursor c = dqwcDefault;
        if (OnHandle(l, t, X, Y, hw) || OnHandle(r, b, X, Y, hw))
            c = dqwcSizeNWSE;
        else if (OnHandle(r, t, X, Y, hw) || OnHandle(l, b, X, Y, hw))
            c = dqwcSizeNESW;
        else if (OnHandle(l + w / 2, t, X, Y, hw) || OnHandle(l + w / 2, b, X, Y, hw))
            c = dqwcSizeNS;
        else if (OnHandle(l, t + h / 2, X, Y, hw) || OnHandle(r, t + h / 2, X, Y, hw))
            c = dqwcSizeWE;
        if (IsLine(v)) {
            // On a slanted line the top left and bottom right marks are its two ends, which move
            // freely as line ends. A level or upright line can only be made longer or shorter: its
            // ends give the cursor along its direction, and its middle gives the default cursor,
            // so that a press there moves it.
            if (w != 0 && h != 0) {
                if (c == dqwcSizeNWSE)
                    c = dqwcLineEnd;
            } else if (h == 0) {
                if (c == dqwcSizeNS)
                    c = dqwcDefault;
                else if (c == dqwcSizeNWSE)
                    c = dqwcSizeWE;
            } else if (w == 0) {
                if (c == dqwcSizeWE)
                    c = dqwcDefault;
                else if (c == dqwcSizeNWSE)
                    c = dqwcSizeNS;
            }
        }
        FCursor = c;
        return;
    }
    if (SelectedCount() > 1) {
        // The common edge of two side-by-side selected objects.
        for (TDQView *a : *objects) {
            if (!a || !IsSelected(a) || a->FIsBand)
                continue;
            const int al = a->DesignLeft();
            // The edge can be caught on its own pixel or up to two pixels to the right, within the
            // right-hand object. The left-hand object must end on exactly the same pixel.
            if (!(X >= al && X <= al + 2) || !HitTest(a, X, Y))
                continue;
            for (TDQView *b : *objects)
                if (b && b != a && IsSelected(b) && !b->FIsBand && b->DesignRight() == al) {
                    FCursor = dqwcHSplit;
                    const int at = a->DesignTop();
                    FSplitInfo.Line = QLine(al, at, al, at + a->DesignHeight());
                    // The starting place of the edge. The line moves during the drag, and the
                    // release takes the difference between the two.
                    FSplitInfo.SplX = al;
                    // View1 is the object left of the edge and View2 the one right of it; MouseUp
                    // relies on this order.
                    FSplitInfo.View1 = b;
                    FSplitInfo.View2 = a;
                    return;
                }
        }
    }
}

// Selects the objects lying in the band, so that Move carries them as part of the selection. It
// returns those whose top equals the band's by GetspLeft but differs in stored units. They are not
// corrected here, because the undo action has to be recorded first; MouseMove does so and then
// sets their tops.
QList<TDQView *> TDQWorkspaceMouse::CaptureBandObjects(TDQView *Band)
{
    TDQDesignSession *d = Session();
    QList<TDQView *> flush;
    {
        // The batch lives in this inner block so that it is closed before the group is measured.
        TDQSelection::TBatch batch(d->Selection());
        for (TDQView *v : *Objects()) {
            if (!v || v->FIsBand || IsSelected(v) || !DQLiesInBand(v, Band))
                continue;
            d->Selection().Select(v);
            if (!Band->FIsCrossBand && v->FmmTop != Band->FmmTop && v->GetspLeft(1) == Band->GetspLeft(1))
                flush << v;
        }
    }
    GetMultipleSelected();
    return flush;
}

// Shifts the whole selection by one step. The step is limited once for all objects, not for each
// one, so their distances from one another are kept.
void TDQWorkspaceMouse::Move(double dx, double dy)
{
    TDQDesignSession *d = Session();
    bool changed = false;
    // The selection stops as a whole where a template could not store it.
    QList<TDQView *> sideways, moved;
    for (TDQView *v : *Objects())
        if (v && IsSelected(v)) {
            moved << v;
            if (MovesSideways(v))
                sideways << v;
        }
    // Bands that cannot move sideways are left out of this limit, or they would hold back objects
    // that can.
    dx = DQHeldShift(sideways, 0, dx);
    dy = DQHeldShift(moved, 1, dy);
    for (TDQView *v : moved) {
        const int32_t l = v->FmmLeft, t = v->FmmTop;
        if (MovesSideways(v))
            DQShiftBound(v, 0, dx, GridStep());
        DQShiftBound(v, 1, dy, GridStep());
        changed = changed || l != v->FmmLeft || t != v->FmmTop;
    }
    // A step that changed no stored coordinate does not mark the report as modified.
    if (changed) {
        FBandMoved = true;
        d->SetModified(true);
    }
}

// Applies one step to the single selected object. FCursor gives the kind of handle, and
// FCursorType remembers which of the two possible handles is held, since the pointer need not stay
// on it.
void TDQWorkspaceMouse::Resize(double dx, double dy)
{
    TDQDesignSession *d = Session();
    TDQView *v = Objects()->value(d->TopSelected());
    if (!v)
        return;
    TBox box = BoxOf(v);
    const auto shift = [grid = GridStep()](TDQView *V, int Index, double Pixels) { DQShiftBound(V, Index, Pixels, grid); };
    // One pixel more than HoverCursor allows, which leaves room for the box's fractions being cut
    // off below.
    constexpr int hw = 3;
    auto on = [this](double px, double py) { return OnHandle(int(px), int(py), FLastX, FLastY, hw); };
    // A cross band changes only in width and any other band only in height; overlay bands are
    // resized like ordinary objects.
    if (v->FIsBand && !IsOverlayBand(v)) {
        if (v->FIsCrossBand)
            dy = 0;
        else {
            dx = 0;
            const bool topEdge = FCursorType == ct7 || (FCursorType != ct8 && on(box.L + int(box.W) / 2, box.T));
            if (dy < 0 && !(FCursor == dqwcSizeNS && topEdge)) {
                // A band is never shrunk above the objects it holds.
                bool any = false;
                for (TDQView *o : *Objects()) {
                    if (!o || o->FIsBand)
                        continue;
                    const TBox ob = BoxOf(o);
                    if (ob.T >= box.T && ob.B() <= box.B()) {
                        // The lowest object sets the limit. With the band's bottom at 200 and
                        // objects ending at 150 and 180, a step of -40 passes the first limit of
                        // -50 but is held to -20 by the second.
                        dy = std::max(dy, ob.B() - box.B());
                        any = true;
                    }
                }
                if (any)
                    dy = std::max(dy, -box.H);
            }
        }
    }
    d->SetModified(true);
    // Once an edge is pulled over the opposite one, the box is turned the right way round and the
    // held handle becomes its opposite. With left 100 and width 20, pulling the left edge by 30
    // gives left 130 and width -10, which becomes left 120 and width 10: the pointer now holds the
    // right edge.
    auto check = [this, v](TDQCursorType first, TDQCursorType second) {
        if (v->FmmWidth < 0 || v->FmmHeight < 0) {
            NormalizeCoord(v);
            FCursorType = first;
        } else {
            FCursorType = second;
        }
    };
    const int w = int(box.W), h = int(box.H);
    switch (FCursor) {
    case dqwcSizeNWSE:
        // On the first step FCursorType is ctNone, and the pressed point decides which corner is
        // held; afterwards the remembered type does. The same pattern serves the other handles.
        if (FCursorType == ct1 || (FCursorType != ct2 && on(box.L, box.T))) {
            // Moving the left edge takes as much from the width, so the right edge stays: left 50
            // and width 100 become 60 and 90 for a step of 10, both ending at 150. Top and height
            // work alike.
            shift(v, 0, dx), shift(v, 2, -dx), shift(v, 1, dy), shift(v, 3, -dy);
            check(ct2, ct1);
        } else {
            shift(v, 2, dx), shift(v, 3, dy);
            check(ct1, ct2);
        }
        break;
    case dqwcSizeNESW:
        if (FCursorType == ct3 || (FCursorType != ct4 && on(box.R(), box.T))) {
            shift(v, 1, dy), shift(v, 2, dx), shift(v, 3, -dy);
            check(ct4, ct3);
        } else {
            shift(v, 0, dx), shift(v, 2, -dx), shift(v, 3, dy);
            check(ct3, ct4);
        }
        break;
    case dqwcSizeWE:
        if (FCursorType == ct5 || (FCursorType != ct6 && on(box.L, box.T + h / 2))) {
            shift(v, 0, dx), shift(v, 2, -dx);
            check(ct6, ct5);
        } else {
            shift(v, 2, dx);
            check(ct5, ct6);
        }
        break;
    case dqwcSizeNS:
        if (FCursorType == ct7 || (FCursorType != ct8 && on(box.L + w / 2, box.T))) {
            shift(v, 1, dy), shift(v, 3, -dy);
            check(ct8, ct7);
        } else {
            shift(v, 3, dy);
            check(ct7, ct8);
        }
        FBandMoved = true;
        break;
    // No turning round here: a line's end may pass the other end, and the negative size then gives
    // its direction.
    case dqwcLineEnd:
        if (on(box.L, box.T))
            shift(v, 0, dx), shift(v, 2, -dx), shift(v, 1, dy), shift(v, 3, -dy);
        else
            shift(v, 2, dx), shift(v, 3, dy);
        break;
    default:
        break;
    }
}

void TDQWorkspaceMouse::MouseMove(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R)
{
    TDQDesignSession *d = Session();
    // Also set while hovering; MouseDown clears it, so at the release it means movement since the
    // press.
    FMoved = true;
    if (!FMouseButtonDown) {
        HoverCursor(In.X, In.Y);
        HoverDropDown(In.X, In.Y, R);
        return;
    }
    if (FInserting && FCursor == dqwcPencil) {
        bool diagonal = false;
        DQIsLineTool(FEditor->SelectedTool(), &diagonal);
        QPoint to(In.X, In.Y);
        if (!diagonal) {
            // Horizontal or vertical, whichever the pointer is further along.
            if (std::abs(to.x() - FInsertDown.x()) >= std::abs(to.y() - FInsertDown.y()))
                to.setY(FInsertDown.y());
            else
                to.setX(FInsertDown.x());
        }
        FOverlay.DrawnLine = QLine(FInsertDown, to);
        return;
    }
    if (FObjectsSelecting && FInserting) {
        FOldRect.setBottomRight(QPoint(ShownAt(DQTruncToGrid(In.X, FEditor->FGridX, GridAlign())),
                                       ShownAt(DQTruncToGrid(In.Y, FEditor->FGridY, GridAlign()))));
        FOverlay.Band = QRect(FOldRect.topLeft(), FOldRect.bottomRight()).normalized();
        return;
    }
    if (FObjectsSelecting) {
        // A selecting band follows the pointer freely, whereas the band of a new object above
        // snaps to the grid.
        FOldRect.setBottomRight(QPoint(In.X, In.Y));
        FOverlay.Band = QRect(FOldRect.topLeft(), FOldRect.bottomRight()).normalized();
        return;
    }
    double dx = In.X - FLastX, dy = In.Y - FLastY;
    if (FCursor == dqwcHSplit) {
        // Only the line is moved during the drag; the two objects take their new widths at the
        // release.
        if (FSelectedManyObject && GridCheck(dx, dy)) {
            FSplitInfo.Line.translate(int(std::lround(dx)), 0);
            FOverlay.Split = true;
            FOverlay.SplitLine = FSplitInfo.Line;
            FLastX += dx;
        }
        return;
    }
    if (SelectedCount() <= 0 || !GridCheck(dx, dy))
        return;
    const bool moving = FCursor == dqwcDefault;
    // Resizing needs exactly one selected object, while a move takes any number.
    if (!moving && SelectedCount() != 1)
        return;
    // With the grid off GridCheck accepts a zero step, which must not record an undo action.
    if (dx == 0 && dy == 0)
        return;
    // The guides are found from the present places plus the step, so this has to precede Move;
    // afterwards the step would count twice.
    GetAlignLine(1, dx, dy);
    if (FFirstChange) {
        // A single band dragged carries the objects lying wholly inside it
        // (Alt leaves them), and they belong to the drag's one undo step.
        TDQView *band = nullptr;
        QList<TDQView *> flush;
        if (moving && FFirstBandMove && SelectedCount() == 1 && !In.Alt)
            if (TDQView *v = Objects()->value(d->TopSelected()); v && IsSelected(v) && v->FIsBand) {
                band = v;
                flush = CaptureBandObjects(v);
            }
        FFirstChange = false;
        // Added before any coordinate changes and once per drag. The band's objects are already
        // selected by then, so they belong to the same action.
        FEditor->Editor_AddUndoAction(TDQUndoAction::Change);
        // An object on the band's top line takes the band's own top, so that
        // no fraction of a pixel between them parts them while they move.
        for (TDQView *v : flush)
            v->FmmTop = band->FmmTop;
    }
    FFirstBandMove = false;
    if (moving)
        Move(dx, dy);
    else
        Resize(dx, dy);
    // The position advances by the step used and not to the pointer, so that whatever the grid cut
    // off is still there for the next move.
    FLastX += dx;
    FLastY += dy;
}

// ---------------------------------------------------------------------------
// Mouse up, double click

void TDQWorkspaceMouse::MouseUp(const TDQWorkspaceInput &In, TDQWorkspaceResponse &R)
{
    TDQDesignSession *d = Session();
    const bool wasDown = FMouseButtonDown;
    FMouseButtonDown = false;
    FOverlay.Guides.clear();
    // The release ends an action only if it is the left button's and the press is still in force;
    // after a popup or a double click it does nothing more.
    if (In.Button != 1 || !wasDown)
        return;
    if (FInserting) {
        FInserting = false;
        FObjectsSelecting = false;
        FOverlay.RubberBand = false;
        // Read before it is cleared, as it tells a drawn line from a drawn object.
        const bool line = FOverlay.Line;
        FOverlay.Line = false;
        if (line)
            FEditor->InsertLine(FInsertDown, FOverlay.DrawnLine.p2(), FLineStart);
        else
            FEditor->InsertControl(FInsertDown, QPoint(In.X, In.Y));
        R.RedrawAll = true;
        FMoved = false;
        HoverCursor(In.X, In.Y);
        return;
    }
    if (FObjectsSelecting) {
        FObjectsSelecting = false;
        FOverlay.RubberBand = false;
        const QRect band = QRect(FOldRect.topLeft(), FOldRect.bottomRight()).normalized();
        std::optional<TDQSelection::TBatch> batch;
        // Held in an optional so that it can be closed by hand below, before the group is measured
        // and the change is reported.
        batch.emplace(d->Selection());
        for (TDQView *v : *Objects()) {
            // A background picture is never swept up with what lies on it.
            if (!v || v->FIsBand || IsSelected(v) || IsBackground(v))
                continue;
            bool touches = false;
            const QRect box = PixelRect(v);
            // Touching is enough, and border pixels count. A Ctrl click without movement leaves a
            // band of one pixel, which still picks up the object under it.
            const bool overlap = box.left() <= band.right() && band.left() <= box.right() &&
                                 box.top() <= band.bottom() && band.top() <= box.bottom();
            if (IsLine(v) && v->DesignWidth() != 0 && v->DesignHeight() != 0) {
                const double x1 = v->DesignLeft(), y1 = v->DesignTop(),
                             x2 = v->DesignRight(), y2 = v->DesignBottom();
                int pos = 0, neg = 0;
                for (const QPoint &p : {band.topLeft(), band.topRight(), band.bottomLeft(), band.bottomRight()}) {
                    // The sign tells on which side of the line a corner lies, and zero counts for
                    // both sides. The line crosses the band only if corners lie on both. For a
                    // line from (0,0) to (100,100) and a band from (60,10) to (90,40), all four
                    // values are negative, so it is not selected although the two boxes overlap.
                    const double cross = (x2 - x1) * (p.y() - y1) - (y2 - y1) * (p.x() - x1);
                    pos += cross >= 0;
                    neg += cross <= 0;
                }
                touches = overlap && pos > 0 && neg > 0;
            } else {
                touches = overlap;
            }
            if (touches)
                d->Selection().Select(v);
        }
        batch.reset();
        GetMultipleSelected();
        SelectionChanged();
        return;
    }
    if (FMoved && FSelectedManyObject && FCursor == dqwcHSplit) {
        FOverlay.Split = false;
        const int delta = FSplitInfo.Line.x1() - FSplitInfo.SplX;
        TDQView *v1 = FSplitInfo.View1, *v2 = FSplitInfo.View2;
        // Both objects must keep some width: with 40 pixels in the right one, a shift of 40 to the
        // right is dropped and neither changes.
        if (v1 && v2 && delta != 0 && v1->DesignWidth() + delta > 0 && v2->DesignWidth() - delta > 0) {
            FEditor->Editor_AddUndoAction(TDQUndoAction::Change);
            // The edge moves once, in stored units, and both objects take it:
            // rounding each value on its own would part them and move the
            // right object's far edge.
            const int32_t left1 = v1->FmmLeft, width1 = v1->FmmWidth, left2 = v2->FmmLeft, width2 = v2->FmmWidth;
            v2->SetspLeft_Designer1(0, v2->GetspLeft_Designer1(0) + delta);
            v1->SetspLeft_Designer1(2, v1->GetspLeft_Designer1(2) + delta);
            v2->SetspLeft_Designer1(2, v2->GetspLeft_Designer1(2) - delta);
            // Whatever place the right object took in stored units becomes the common edge for
            // both.
            const int32_t edge = v2->FmmLeft;
            if (edge == left2 || v1->FmmWidth == width1 || v2->FmmWidth == width2 || v1->FmmLeft != left1 ||
                edge <= left1 || edge >= left2 + width2) {
                // Refused by either object's restrictions: neither changes.
                v2->SetspLeft_Designer1(0, v2->GetspLeft_Designer1(0) - delta);
                // The stored values are put back directly and after the setter, so no rounding is
                // left behind.
                v1->FmmWidth = width1;
                v2->FmmLeft = left2;
                v2->FmmWidth = width2;
            } else {
                // The left object ends at the edge and the right one keeps its far end. With
                // stored lefts 0 and 1000, widths 1000 and 500 and the edge at 1200, the widths
                // become 1200 and 300, and the right end stays at 1500.
                v1->FmmWidth = edge - left1;
                v2->FmmWidth = left2 + width2 - edge;
                d->SetModified(true);
            }
        }
        GetMultipleSelected();
        R.RedrawAll = true;
        // Forgets both views, so that no later drag works on them.
        FSplitInfo = {};
        FCursor = dqwcDefault;
        return;
    }
    if (FMoved && SelectedCount() >= 1) {
        if (SelectedCount() == 1)
            NormalizeCoord(Objects()->value(d->TopSelected()));
        // Moved or grown across a band's bottom, an object takes the band
        // along as a placed one does.
        QList<TDQView *> placed;
        // Collected first, so that HoldInBands receives all placed objects in one call and the
        // page's list is not being walked while it runs.
        for (TDQView *v : *Objects())
            if (v && IsSelected(v) && !v->FIsBand)
                placed << v;
        if (!placed.isEmpty() && FEditor->HoldInBands(placed))
            R.RedrawAll = true;
        // The objects now lie elsewhere, so the group's corner and frame are measured again.
        if (SelectedCount() > 1)
            GetMultipleSelected();
    }
    SelectionChanged();
    FMoved = false;
    // The next resize has to decide from its own press which handle it holds.
    FCursorType = ctNone;
    HoverCursor(In.X, In.Y);
}

void TDQWorkspaceMouse::DoubleClick(TDQWorkspaceResponse &R)
{
    // Ends the press, so that the following moves do not drag the object and the second release is
    // ignored.
    FMouseButtonDown = false;
    if (SelectedCount() == 1)
        R.OpenEditor = true;
}
