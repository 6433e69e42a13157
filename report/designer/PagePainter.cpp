/*
 * Paints one designer page in layers onto a QPainter, and works out which areas an edit makes it
 * necessary to paint again. DQPaintWorkspace runs the layers in a fixed order: background,
 * outline, background picture, guides, objects, out-of-band frames, selection marks, insertion
 * preview. An object is skipped when its DQObjectPaintBounds miss the clip, so those bounds must
 * take in whatever DQPaintObject and DQPaintSelection draw. DQPaintSnapshot records the same
 * bounds before and after an edit, and DQChangedAreas turns two snapshots into rectangles. Apart
 * from the cached dot row in DQPaintBackground, no state outlives a call.
 */
#include "report/designer/PagePainter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "report/designer/Selection.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureDraw.h"
#include "report/model/Styles.h"
#include "report/model/View.h"

namespace {

int RoundPx(double v) { return static_cast<int>(Round(v)); }

TColor BackgroundColor(const TDQPaintOptions &o)
{
    if (auto *dialog = dynamic_cast<TDQDialogPage *>(o.Page))
        return dialog->Color();
    return o.WorkSpaceColor;
}

// One unit of the designer's units at the zoom, in pixels.
double LineGridStep(const TDQPaintOptions &o)
{
    // Without inches the unit is a millimetre: at Factor 150 the step is 1500 thousandths, 1.5 mm.
    // The result stays a fraction of pixels, and the caller rounds each line's position.
    const int32_t thousandths = o.Grid.UnitType == dqutInches ? DQToMMThousandths(o.Factor / 100.0, dqutInches)
                                                              : static_cast<int32_t>(Round(1000.0 * o.Factor / 100));
    return DQExactPixels(thousandths);
}

// The two markers drawn over objects: a script scroll for objects with
// event handlers, a small sun for highlighted text.
void PaintEventMarker(QPainter &p, int x, int y)
{
    p.save();
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 192));
    p.drawRect(x, y, 6, 7);
    p.drawLine(x + 2, y + 2, x + 4, y + 2);
    p.drawLine(x + 2, y + 4, x + 4, y + 4);
    p.restore();
}

void PaintHighlightMarker(QPainter &p, int x, int y)
{
    p.save();
    p.setPen(QColor(192, 96, 0));
    p.setBrush(QColor(255, 200, 0));
    p.drawEllipse(x + 1, y + 1, 5, 5);
    p.restore();
}

} // namespace

void DQPaintBackground(QPainter &p, const TDQPaintOptions &o)
{
    // In the last two cases DQPaintWorkspace has filled the background itself; the two conditions
    // must stay in step, or the area is left unpainted.
    if (!o.Page || DQDesignPageKind(o.Page) == dqdpkData || !o.Grid.ShowGrid)
        return;
    const int w = o.Size.width(), h = o.Size.height();
    // What is painted: the clip's bounds within the workspace.
    const QRect area = o.Clip.isEmpty() ? QRect(0, 0, w, h) : o.Clip.boundingRect() & QRect(0, 0, w, h);
    if (area.isEmpty())
        return;
    const QColor back = ColorToQColor(BackgroundColor(o));
    p.fillRect(area, back);
    const bool dialog = DQDesignPageKind(o.Page) == dqdpkDialog;
    if (dialog || o.Grid.UnitType == dqutScreenPixels) {
        // Besides keeping the dots apart, this keeps a step of zero out of the loops below, which
        // would never end, and out of the division by GridY.
        if (!(o.GridX > 2 && o.GridY > 2))
            return;
        // One row of dots across the workspace, made once for its width,
        // colour and step, and repeated down the page where it is painted.
        struct TDotRow
        {
            int Width = -1;
            QRgb Back = 0;
            double Step = 0;
            QImage Row;
        };
        // The row is kept between calls and made again when one of the three values differs. GridY
        // is no part of the key, as it only decides where the row is repeated.
        static TDotRow cache;
        if (cache.Width != w || cache.Back != back.rgb() || cache.Step != o.GridX) {
            cache.Width = w;
            cache.Back = back.rgb();
            cache.Step = o.GridX;
            cache.Row = QImage(std::max(w, 1), 1, QImage::Format_RGB32);
            cache.Row.fill(back);
            const QRgb dot = ColorToQColor(DQGridDotColor).rgb();
            for (int k = 0;; ++k) {
                // Each position is rounded from k times the step, so rounding errors do not add
                // up: a step of 7.4 gives 0, 7, 15, 22, 30, where adding a rounded 7 would reach
                // only 28.
                const int x = RoundPx(k * o.GridX);
                if (x >= w)
                    break;
                cache.Row.setPixel(x, 0, dot);
            }
        }
        // The slice starts at the area's own left edge, so the dots keep their places in the
        // workspace whatever part is painted.
        const QRect source(area.left(), 0, area.width(), 1);
        // Starts one row early as a margin for rounding; rows above the area are passed over
        // below. With a top of 30 and a step of 7.4, k starts at 3 (y 22, skipped) and draws first
        // at k 4 (y 30).
        for (int k = std::max(0, static_cast<int>(std::floor(area.top() / o.GridY)) - 1);; ++k) {
            const int y = RoundPx(k * o.GridY);
            if (y >= h || y > area.bottom())
                break;
            if (y >= area.top())
                p.drawImage(QPoint(area.left(), y), cache.Row, source);
        }
        return;
    }
    const double s = LineGridStep(o);
    // A step of zero would keep the loop below from ever reaching its limit.
    if (!(s > 0))
        return;
    p.save();
    p.setPen(QPen(ColorToQColor(DQGridLineColor), 1));
    // Only the lines that cross the painted area, each across it only.
    const int limit = std::max(w, h);
    // One loop draws the vertical and the horizontal lines, as the step is the same both ways, so
    // it starts from the smaller of left and top.
    const int first = std::max(0, static_cast<int>(std::floor(std::min(area.left(), area.top()) / s)) - 1);
    for (int k = first; k * s < limit; ++k) {
        const int v = RoundPx(k * s);
        // It may stop only when the line is past both edges: in a wide, low area the vertical
        // lines go on after the horizontal ones have ended.
        if (v > area.right() && v > area.bottom())
            break;
        if (v >= area.left() && v <= area.right())
            p.drawLine(v, area.top(), v, std::min(h, area.bottom() + 1));
        if (v >= area.top() && v <= area.bottom())
            p.drawLine(area.left(), v, std::min(w, area.right() + 1), v);
    }
    p.restore();
}

void DQPaintOutline(QPainter &p, const TDQPaintOptions &o)
{
    auto *page = dynamic_cast<TDQReportPage *>(o.Page);
    if (!page || DQDesignPageKind(o.Page) != dqdpkReport)
        return;
    const int w = o.Size.width(), h = o.Size.height();
    p.save();
    QPen pen(ColorToQColor(DQOutlineColor), 1, Qt::SolidLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A rectangle (0, 0, w, h) covers the pixels up to w - 1 and h - 1.
    p.drawRect(0, 0, w - 1, h - 1);
    if (page->ColumnCount() >= 2) {
        const int columns = page->ColumnCount();
        const int gap = RoundPx(page->GetspMarginLeft(6) * o.Factor / 100.0);
        // The gaps are taken off first and the rest shared out in whole pixels. A width of 700
        // with 3 columns and a gap of 20 gives (700 - 40) / 3 = 220, so the columns start at 0,
        // 240 and 480.
        const int c = (w - (columns - 1) * gap) / columns;
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        int x = 0;
        for (int i = 0; i < columns; ++i) {
            p.drawRect(x, 0, c, h - 1);
            x += c + gap;
        }
    }
    p.restore();
}

void DQPaintObject(QPainter &p, TDQView *View)
{
    if (!View)
        return;
    {
        // The canvas lives only in this block, so it is gone before the markers are drawn with the
        // painter directly.
        TQtCanvas canvas(&p, DQScreenPixelsPerInch);
        View->Draw(&canvas);
    }
    const int l = View->DesignLeft(), t = View->DesignTop();
    // The event marker covers l + 1 to l + 7, and the highlight marker starts to the right of it,
    // so both can show at once. Moving or enlarging either means changing the 17 by 9 box in
    // DQObjectPaintBounds.
    if (View->HaveEventProp())
        PaintEventMarker(p, l + 1, t + 1);
    if (auto *memo = dynamic_cast<TDQCustomMemoView *>(View))
        if (memo->Highlight() && !memo->Highlight()->Condition().isEmpty())
            PaintHighlightMarker(p, l + 9, t + 1);
}

QRect DQObjectPaintBounds(TDQView *View, int Factor)
{
    if (!View)
        return QRect();
    const int l = View->DesignLeft(), t = View->DesignTop(), r = View->DesignRight(),
              b = View->DesignBottom();
    // The Design coordinates are used as they stand; only the widths held in thousandths of a
    // millimetre are brought to the zoom here. They are rounded up, and negative ones count as
    // zero.
    const double zoom = Factor / 100.0;
    auto px = [zoom](int32_t mm) {
        return static_cast<int>(std::ceil(DQFromMMThousandths(std::max(mm, int32_t(0)), dqutScreenPixels) * zoom));
    };
    // The bounds with the selection marks (2 pixels out) and a pixel for
    // rounding; frames, up to three strokes of a double line, reach out
    // from the edges, a shadow out to the right and below.
    const int frame = 3 * px(std::max({View->FLeftFrame->FmmWidth, View->FTopFrame->FmmWidth,
                                       View->FRightFrame->FmmWidth, View->FBottomFrame->FmmWidth}));
    const int shadow = px(View->FShadowStyle->FmmWidth);
    // The edges may stand in either order, so they are sorted first. With a frame of 6 and a
    // shadow of 4 the box grows by 9 on the left and top and by 13 on the right and below.
    QRect box = QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b)))
                    .adjusted(-3 - frame, -3 - frame, 3 + frame + shadow, 3 + frame + shadow);
    // The event and highlight markers at the top-left corner, wider than a
    // small object.
    box |= QRect(l, t, 17, 9);
    // A band's title strip above it (beside a cross band), and its texts.
    if (View->FIsBand) {
        // The strip is 20 pixels at 100 percent and 30 at 150, added on the left and above only.
        const int strip = static_cast<int>(std::ceil(20 * zoom));
        box.adjust(-strip, -strip, 0, 0);
    }
    return box;
}

QList<QPoint> DQSelectionMarks(const TDQSelection &Selection, TDQView *View, bool OnlySelected)
{
    QList<QPoint> marks;
    if (!View || !Selection.Contains(View))
        return marks;
    const int l = View->DesignLeft(), t = View->DesignTop();
    int w = View->DesignWidth(), h = View->DesignHeight();
    // An object without width or height counts as one pixel, so that opposite marks do not fall on
    // the same point.
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    // For an object at (10, 20), 100 wide and 40 high, these are (10, 20) and (110, 60), and the
    // other corners are (110, 20) and (10, 60). A line has only the first two, its ends.
    marks << QPoint(l, t) << QPoint(l + w, t + h);
    if (!dynamic_cast<TDQLineView *>(View))
        marks << QPoint(l + w, t) << QPoint(l, t + h);
    // With the same object the midpoints are (60, 20), (60, 60), (10, 40) and (110, 40). This
    // depends on OnlySelected alone, so a line selected by itself gets them too.
    if (OnlySelected)
        marks << QPoint(l + w / 2, t) << QPoint(l + w / 2, t + h) << QPoint(l, t + h / 2) << QPoint(l + w, t + h / 2);
    return marks;
}

void DQPaintSelection(QPainter &p, const TDQSelection &Selection, TDQView *View, bool OnlySelected)
{
    const QList<QPoint> marks = DQSelectionMarks(Selection, View, OnlySelected);
    // Painted with the page, each time: a black dot, as the marks look on
    // the white page.
    for (const QPoint &m : marks)
        p.fillRect(m.x() - 2, m.y() - 2, 5, 5, Qt::black);
}

// The items keep plain pointers that DQChangedAreas compares but never follows, so an object may
// be deleted between two snapshots. Both must be taken at the same Factor, as the bounds depend on
// it.
TDQPaintSnapshot DQPaintSnapshot(TDQCustomPage *Page, int Factor, const TDQSelection &Selection)
{
    TDQPaintSnapshot s;
    if (!Page)
        return s;
    const QList<TDQView *> &objects = Page->PageObjects();
    s.Items.reserve(objects.size());
    for (TDQView *v : objects)
        if (v) {
            const bool selected = Selection.Contains(v);
            s.Items.append({v, DQObjectPaintBounds(v, Factor), selected});
            s.Selected += selected;
        }
    return s;
}

// Adds to Areas without clearing it. When the result is false, Areas may already hold some of the
// rectangles, and the whole page is to be painted instead.
bool DQChangedAreas(const TDQPaintSnapshot &Before, const TDQPaintSnapshot &After, QList<QRect> &Areas)
{
    using TItem = TDQPaintSnapshot::TItem;
    // The views sorted by address, each with its place in the drawing order, so that the lookups
    // below are binary searches instead of a pass over the page for each object.
    auto byView = [](const TDQPaintSnapshot &S) {
        std::vector<std::pair<TDQView *, qsizetype>> index;
        index.reserve(size_t(S.Items.size()));
        for (qsizetype i = 0; i < S.Items.size(); ++i)
            index.emplace_back(S.Items[i].View, i);
        std::sort(index.begin(), index.end());
        return index;
    };
    const auto before = byView(Before), after = byView(After);
    auto find = [](const std::vector<std::pair<TDQView *, qsizetype>> &Index, TDQView *V) -> qsizetype {
        // An index of -1 sorts before any real one, so the search stops at the view's first entry
        // if it has one.
        const auto it = std::lower_bound(Index.begin(), Index.end(), std::make_pair(V, qsizetype(-1)));
        return it != Index.end() && it->first == V ? it->second : -1;
    };
    // A lone selected object also has edge midpoints. Going from one selected to three changes the
    // marks of one that stays selected, while going from two to three does not.
    const bool marksChanged = (Before.Selected == 1) != (After.Selected == 1);
    // The objects both hold must keep their drawing order.
    qsizetype lastBefore = -1;
    for (const TItem &now : After.Items) {
        const qsizetype i = find(before, now.View);
        if (i < 0) {
            Areas << now.Bounds;
            continue;
        }
        // Objects added or removed do not upset the order, but a swap does: from A, B, C to C, A
        // the places run 2, 0 and the result is false. From A, B, C to A, D, C they run 0, new, 2,
        // which is in order.
        if (i < lastBefore)
            return false;
        lastBefore = i;
        const TItem &was = Before.Items[i];
        // The old place is painted again to clear it, the new one to show the object there.
        if (was.Bounds != now.Bounds || was.Selected != now.Selected || (marksChanged && (was.Selected || now.Selected)))
            Areas << was.Bounds << now.Bounds;
    }
    for (const TItem &was : Before.Items)
        if (find(after, was.View) < 0)
            Areas << was.Bounds;
    return true;
}

QList<QLine> DQMergedGuides(const QList<QLine> &Guides)
{
    // Vertical segments as (0, x, top, bottom), horizontal ones as
    // (1, y, left, right), others kept as they are.
    std::vector<std::array<int, 4>> straight;
    QList<QLine> merged;
    straight.reserve(size_t(Guides.size()));
    for (const QLine &l : Guides) {
        // A segment of no length counts as vertical. The ends are put in ascending order, which
        // the joining below relies on.
        if (l.x1() == l.x2())
            straight.push_back({0, l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
        else if (l.y1() == l.y2())
            straight.push_back({1, l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
        else
            merged << l;
    }
    // Sorts by direction, then by position, then by start, so segments that can be joined stand
    // next to each other.
    std::sort(straight.begin(), straight.end());
    for (size_t i = 0; i < straight.size();) {
        // Vertical segments at x 10 from 0 to 50, 40 to 90 and 95 to 120 become 0 to 90 and 95 to
        // 120. Segments that share an end point are joined too. The larger end is kept, since a
        // segment may lie wholly inside the run.
        std::array<int, 4> run = straight[i];
        for (++i; i < straight.size() && straight[i][0] == run[0] && straight[i][1] == run[1] &&
                  straight[i][2] <= run[3];
             ++i)
            run[3] = std::max(run[3], straight[i][3]);
        merged << (run[0] == 0 ? QLine(run[1], run[2], run[1], run[3]) : QLine(run[2], run[1], run[3], run[1]));
    }
    return merged;
}

QList<TDQView *> DQObjectsOnNoBand(TDQCustomPage *Page)
{
    QList<TDQView *> free;
    if (!Page)
        return free;
    const QList<TDQView *> &objects = Page->PageObjects();
    const bool bands = std::any_of(objects.begin(), objects.end(), [](TDQView *v) { return v && v->FIsBand; });
    if (!bands)
        return free;
    for (TDQView *v : objects) {
        // A fixed sub-report prints apart from the bands; any other prints
        // only with a band that holds it wholly.
        auto *sub = dynamic_cast<TDQSubReportView *>(v);
        if (!v || v->FIsBand || (sub && sub->SubReportType() == dqstFixed))
            continue;
        // Each remaining object is tried against every band of the page, and one band that holds
        // it is enough to leave it out.
        if (std::none_of(objects.begin(), objects.end(),
                         [v](TDQView *b) { return b && b->FIsBand && DQLiesInBand(v, b); }))
            free << v;
    }
    return free;
}

void DQPaintWorkspace(QPainter &p, const TDQPaintOptions &o)
{
    if (!o.Page)
        return;
    const TDQDesignPageKind kind = DQDesignPageKind(o.Page);
    // DQPaintBackground returns without painting in just these cases, so the plain colour is
    // filled here.
    if (!o.Grid.ShowGrid || kind == dqdpkData) {
        const QRect all(0, 0, o.Size.width(), o.Size.height());
        p.fillRect(o.Clip.isEmpty() ? all : o.Clip.boundingRect() & all, ColorToQColor(BackgroundColor(o)));
    }
    DQPaintBackground(p, o);
    DQPaintOutline(p, o);
    // Drawn after the background fill, which would otherwise cover it, and before the objects. The
    // size follows the zoom: a width of 800 at Factor 50 is drawn 400 wide.
    if (auto *page = dynamic_cast<TDQReportPage *>(o.Page)) {
        TPicture *picture = page->bkPicture();
        if (kind == dqdpkReport && picture && picture->Graphic() && !picture->Graphic()->Empty()) {
            TQtCanvas canvas(&p, DQScreenPixelsPerInch);
            const TRect r{0, 0, RoundPx(page->bkPictureWidth * o.Factor / 100.0),
                          RoundPx(page->bkPictureHeight * o.Factor / 100.0)};
            DQPrintGraphic(&canvas, r, picture->Graphic(), false, false, false);
        }
    }
    if (!o.Guides.isEmpty()) {
        p.save();
        p.setPen(QPen(ColorToQColor(DQGuideColor), 1));
        const QRect clipBounds = o.Clip.boundingRect();
        // A slanted guide may run in either direction, so its rectangle is normalized before the
        // test, then grown by a pixel on each side.
        for (const QLine &line : DQMergedGuides(o.Guides))
            if (o.Clip.isEmpty() || QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1).intersects(clipBounds))
                p.drawLine(line);
        p.restore();
    }
    // Objects that reach into the painted area, in their order on the page.
    const QRect clipBounds = o.Clip.boundingRect();
    auto inClip = [&o, &clipBounds](TDQView *v) {
        if (o.Clip.isEmpty())
            return true;
        // The clip's bounds give a quick first test. A clip of two distant rectangles has bounds
        // that also span the gap between them, so an object in the gap is dropped only by the test
        // against the region itself.
        const QRect r = DQObjectPaintBounds(v, o.Factor);
        return r.intersects(clipBounds) && o.Clip.intersects(r);
    };
    QList<TDQView *> &objects = o.Page->PageObjects();
    for (TDQView *v : objects)
        if (v && inClip(v))
            DQPaintObject(p, v);
    TDQReport *report = o.Page->ParentReport();
    // On a page with bands, an object no band holds prints where it stands
    // on every page, apart from the bands: outlined so that it is seen.
    if (kind == dqdpkReport && (!report || report->DocMode() == dqdmDesigning)) {
        p.save();
        p.setPen(QPen(ColorToQColor(DQOutOfBandColor), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (TDQView *v : DQObjectsOnNoBand(o.Page))
            if (inClip(v))
                p.drawRect(QRect(QPoint(std::min(v->DesignLeft(), v->DesignRight()), std::min(v->DesignTop(), v->DesignBottom())),
                                 QPoint(std::max(v->DesignLeft(), v->DesignRight()), std::max(v->DesignTop(), v->DesignBottom())))
                               .adjusted(-1, -1, 1, 1));
        p.restore();
    }
    // The insertion preview below also depends on this test, so it needs a Selection and no mouse
    // button held down.
    if (o.MouseButtonDown || (report && report->DocMode() != dqdmDesigning) || !o.Selection)
        return;
    const TDQSelection &chosen = *o.Selection;
    // Counts the selected objects on this page, as DQPaintSnapshot does; the two must agree on
    // when a lone object has its midpoint marks.
    const int selected = static_cast<int>(
        std::count_if(objects.begin(), objects.end(), [&chosen](TDQView *v) { return v && chosen.Contains(v); }));
    // The marks have a loop of their own after the objects, so that no object later in the order
    // covers them.
    for (TDQView *v : objects)
        if (v && chosen.Contains(v) && inClip(v))
            DQPaintSelection(p, chosen, v, selected == 1);
    // A rectangle dragged up or to the left has negative sizes but is not null, so it is
    // normalized for drawing.
    if (o.InsertMode && !o.InsertRect.isNull()) {
        p.save();
        p.setPen(QPen(ColorToQColor(clGray), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(o.InsertRect.normalized());
        p.restore();
    }
}
