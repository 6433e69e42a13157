/*
 * Works out where a page, its rulers and its grid lie at a zoom, and keeps objects on the grid,
 * inside the page and within the storable range. DQPageGeometry picks the page kind, scales the
 * page's sizes and takes its step from DQGridStep. Moves work in zoomed pixels while objects store
 * thousandths of a millimeter, so DQHeldShift and DQShiftBound convert between them; a group's
 * shift is cut by the first before the second applies it to each object.
 */
#include "report/designer/WorkspaceGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Rounding.h"
#include "report/engine/Bands.h"
#include "report/engine/Pages.h"
#include "report/model/ReportStream.h"
#include "report/model/View.h"

bool DQSetGridSize(double &Field, double Value)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(Value > 0))
        return false;
    Field = Value;
    return true;
}

bool DQSetGridSize(int32_t &Field, int32_t Value)
{
    if (Value <= 0)
        return false;
    Field = Value;
    return true;
}

// A null page fails each cast and comes out as dqdpkOther.
TDQDesignPageKind DQDesignPageKind(const TDQCustomPage *Page)
{
    if (dynamic_cast<const TDQDialogPage *>(Page))
        return dqdpkDialog;
    if (dynamic_cast<const TDQDataPage *>(Page))
        return dqdpkData;
    if (dynamic_cast<const TDQReportPage *>(Page))
        return dqdpkReport;
    return dqdpkOther;
}

namespace {

int Scaled(double Pixels, int Factor) { return static_cast<int>(Round(Pixels * Factor / 100.0)); }

} // namespace

double DQExactPixels(double Thousandths)
{
    return Thousandths * DQScreenPixelsPerInch * static_cast<double>(DQInchPerMM) / 1000;
}

double DQGridStep(TDQDesignPageKind Kind, TDQUnitType Units, const TDQDesignerGridOption &Grid)
{
    switch (Units) {
    case dqutScreenPixels:
        return Kind == dqdpkDialog ? Grid.GridSizeDialogForm : Grid.GridSizePT;
    case dqutInches:
        return DQExactPixels(DQToMMThousandths(Grid.GridSizeIN, dqutInches));
    case dqutMillimeters:
    case dqutMMThousandths:
        return DQExactPixels(DQToMMThousandths(Grid.GridSizeCM, dqutMillimeters));
    }
    return Grid.GridSizePT;
}

TDQPageGeometry DQPageGeometry(const TDQCustomPage *Page, int Factor, const TDQDesignerGridOption &Grid,
                               bool UnlimitedHeight)
{
    TDQPageGeometry g;
    g.Kind = DQDesignPageKind(Page);
    g.Factor = Factor;
    g.ShowRulers = g.Kind != dqdpkDialog;
    int width = 0, height = 0;
    switch (g.Kind) {
    case dqdpkDialog:
        g.Units = dqutScreenPixels;
        g.WorkPanel = QRect(0, 0, 0, 0);
        g.WorkspaceFillsParent = true;
        break;
    case dqdpkData: {
        auto *data = static_cast<const TDQDataPage *>(Page);
        g.Units = dqutScreenPixels;
        width = Scaled(data->Width(), Factor);
        height = Scaled(data->Height(), Factor);
        g.Workspace = QRect(0, 0, width, height);
        g.HRulerLeft = DQRulerPanelSize + DQWorkPanelOffset;
        g.VRulerTop = DQWorkPanelOffset;
        break;
    }
    case dqdpkReport: {
        auto *page = static_cast<const TDQReportPage *>(Page);
        g.Units = Grid.UnitType;
        width = Scaled(page->PrinterInfo.ScreenPageWidth, Factor);
        const int pageHeight = Scaled(page->PrinterInfo.ScreenPageHeight, Factor);
        // Unlimited height gives the design surface three page heights; the bottom margin is then
        // taken off the tripled height.
        height = UnlimitedHeight ? pageHeight * 3 : pageHeight;
        const int l = Scaled(page->GetspMarginLeft(0), Factor), t = Scaled(page->GetspMarginLeft(1), Factor),
                  r = Scaled(page->GetspMarginLeft(2), Factor), b = Scaled(page->GetspMarginLeft(3), Factor);
        g.Workspace = QRect(l, t, width - l - r, height - t - b);
        // The ruler starts at the margin, so its zero lines up with the printable area and not
        // with the paper's edge.
        g.HRulerLeft = l + DQRulerPanelSize + DQWorkPanelOffset;
        g.VRulerTop = t + DQWorkPanelOffset;
        break;
    }
    case dqdpkOther:
        break;
    }
    if (g.Kind == dqdpkData || g.Kind == dqdpkReport) {
        g.WorkPanel = QRect(DQWorkPanelOffset, DQWorkPanelOffset, width, height);
        g.ScrollRangeX = width + 20;
        g.ScrollRangeY = height + 20;
        g.HRulerWidth = width + DQScreenPixelsPerInch + 20;
        g.VRulerHeight = height + DQScreenPixelsPerInch + 20;
    }
    g.RulerOrigin = QPoint(g.HRulerLeft - DQWorkPanelOffset, g.VRulerTop - DQWorkPanelOffset);
    // The step stays fractional; rounding it to whole pixels would add up to a visible drift
    // across the page.
    g.GridX = g.GridY = DQGridStep(g.Kind, g.Units, Grid) * Factor / 100.0;
    return g;
}

double DQRoundToGrid(double X, double Step, bool GridAlign)
{
    if (!GridAlign || !(Step > 0))
        return X;
    // With a step of 4, 7 lies between 4 and 8 and goes to 8, while 6 is a tie and goes to 4.
    // Below zero lower is not less than X, so the test fails and the result is cut toward zero: -3
    // gives 0.
    const double lower = std::trunc(X / Step) * Step;
    const double upper = std::trunc((X + Step) / Step) * Step;
    if (X > lower && X - lower > upper - X)
        return upper;
    return lower;
}

void DQShiftBound(TDQView *V, int Index, double Pixels, double Grid)
{
    if (Pixels == 0)
        return;
    const double zoom = V->FParentReport ? V->FParentReport->DesignerFactor() : 100;
    const int32_t stored = Index == 0 ? V->FmmLeft : Index == 1 ? V->FmmTop : Index == 2 ? V->FmmWidth : V->FmmHeight;
    static const double perThousandth = DQExactPixels(1);
    double from = stored;
    // The step in stored units. At 2 or less, every length would be within 1 of a grid point, so
    // the correction is left out. With a step of 1058.33, a stored 2117 counts as 2116.67 and one
    // more step gives 3175, so rounding errors do not pile up.
    if (const double step = Grid * 100.0 / zoom / perThousandth; step > 2) {
        const double point = std::round(stored / step) * step;
        if (std::abs(point - stored) <= 1)
            from = point;
    }
    const double delta = Pixels * 100.0 / zoom / perThousandth;
    constexpr double limit = DQMaxStoredLength;
    // The limit is applied in stored units, then the result goes back to zoomed pixels, which the
    // setter takes.
    V->SetspLeft_Designer1(Index, std::clamp(from + delta, -limit, limit) * zoom / 100.0 * perThousandth);
    // Rounding back from pixels must not pass the limit either.
    int32_t &now = Index == 0 ? V->FmmLeft : Index == 1 ? V->FmmTop : Index == 2 ? V->FmmWidth : V->FmmHeight;
    // A bound the setter left unchanged is not clamped, so a value already beyond the limit is not
    // altered by a move too small to register.
    if (now != stored)
        now = std::clamp(now, -DQMaxStoredLength, DQMaxStoredLength);
}

double DQHeldShift(const QList<TDQView *> &Views, int Index, double Pixels)
{
    static const double perThousandth = DQExactPixels(1);
    // Each object can only shorten the shift: asked for 40 pixels, with room for 50 and then 30,
    // the group moves 30. An object already past the limit makes it 0, and the direction is not
    // reversed.
    double held = Pixels;
    for (TDQView *v : Views) {
        if (!v)
            continue;
        const double zoom = v->FParentReport ? v->FParentReport->DesignerFactor() : 100;
        const double stored = Index == 0 ? v->FmmLeft : Index == 1 ? v->FmmTop : Index == 2 ? v->FmmWidth : v->FmmHeight;
        const double toPixels = zoom / 100.0 * perThousandth;
        // Never past the limit, and never pushed back from beyond it.
        if (held > 0)
            held = std::max(0.0, std::min(held, (DQMaxStoredLength - stored) * toPixels));
        else if (held < 0)
            held = std::min(0.0, std::max(held, (-DQMaxStoredLength - stored) * toPixels));
    }
    return held;
}

double DQTruncToGrid(double X, double Step, bool GridAlign)
{
    if (!GridAlign || !(Step > 0))
        return X;
    // A length made of grid points (a difference of two) is a whole number
    // of steps even where the floating point falls a hair short of it.
    const double steps = X / Step;
    // In floating point 0.3 / 0.1 falls just below 3, and plain truncation would lose a whole
    // step.
    const double whole = std::round(steps);
    return (std::abs(steps - whole) < 1e-9 ? whole : std::trunc(steps)) * Step;
}

bool DQFindNearestEdge(const QList<TDQView *> &Objects, double GridStep, int &X, int &Y)
{
    // A corner must be strictly nearer than one step, and of equally near corners the first found
    // wins. X and Y stay untouched during the search because every distance is measured from them.
    double best = GridStep;
    bool found = false;
    int bx = X, by = Y;
    for (TDQView *v : Objects) {
        if (!v)
            continue;
        const int l = v->DesignLeft(), t = v->DesignTop(), r = v->DesignRight(),
                  b = v->DesignBottom();
        const QPoint corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
        for (const QPoint &c : corners) {
            const double d = std::hypot(double(c.x() - X), double(c.y() - Y));
            if (d < best) {
                best = d;
                bx = c.x();
                by = c.y();
                found = true;
            }
        }
    }
    if (found) {
        X = bx;
        Y = by;
    }
    return found;
}

void DQSendBandsToDown(QList<TDQView *> &Objects)
{
    QList<TDQView *> bands, others;
    for (TDQView *v : Objects)
        (v && v->FIsBand ? bands : others).append(v);
    // Just the first overlay band moves to the front; further ones keep their places.
    for (int i = 0; i < bands.size(); ++i) {
        auto *band = dynamic_cast<TDQCustomBandView *>(bands[i]);
        if (band && band->BandType() == dqbtOverlay) {
            bands.move(i, 0);
            break;
        }
    }
    // Cross bands to the end of the band block, keeping their order.
    QList<TDQView *> plain, cross;
    for (TDQView *v : bands)
        (v->FIsCrossBand ? cross : plain).append(v);
    // Text, B1, cross, overlay, B2 becomes overlay, B1, B2, cross, text. Null entries land among
    // the others.
    Objects = plain + cross + others;
}

QPoint DQPlaceOnPage(const QList<TDQView *> &Objects, const QRect &Group, const QSize &Workspace, bool OntoBand)
{
    // The inner maximum keeps the upper bound from going below 0, which std::clamp does not allow;
    // a group wider than the workspace starts at 0. A 200 wide group at 600 in a 700 wide
    // workspace moves to 500.
    const int x = std::clamp(Group.left(), 0, std::max(0, Workspace.width() - Group.width()));
    int y = std::clamp(Group.top(), 0, std::max(0, Workspace.height() - Group.height()));
    if (!OntoBand)
        return QPoint(x, y);
    // Among the bands (a gap between two is the user's choice) it stays;
    // below every band it goes onto the lowest, above every band onto the
    // first.
    const TDQView *first = nullptr, *last = nullptr;
    int bottom = INT_MIN;
    for (const TDQView *b : Objects) {
        if (!b || !b->FIsBand || b->FIsCrossBand)
            continue;
        if (!first || b->DesignTop() < first->DesignTop())
            first = b;
        if (!last || b->DesignTop() > last->DesignTop())
            last = b;
        // The lowest bottom edge may belong to a band other than the one with the lowest top, so
        // it is tracked separately.
        bottom = std::max(bottom, b->DesignBottom());
    }
    // With bands at 20 to 40 and 100 to 130, a top of 60 stays, 130 goes to 100 and 5 goes to 20.
    if (!first)
        return QPoint(x, y);
    // A band 0 high holds what stands on its line.
    if (y > bottom || (y == bottom && last->DesignHeight() > 0))
        y = last->DesignTop();
    else if (y < first->DesignTop())
        y = first->DesignTop();
    return QPoint(x, y);
}
