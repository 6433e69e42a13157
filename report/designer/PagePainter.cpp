#include "report/designer/PagePainter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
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
    const int32_t thousandths = o.Grid.UnitType == dqutInches ? DQToMMThousandths(o.Factor / 100.0, dqutInches)
                                                              : static_cast<int32_t>(Round(1000.0 * o.Factor / 100));
    return DQFromMMThousandths(thousandths, dqutScreenPixels);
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
    if (!o.Page || DQDesignPageKind(o.Page) == dqdpkData || !o.Grid.ShowGrid)
        return;
    const int w = o.Size.width(), h = o.Size.height();
    const QColor back = ColorToQColor(BackgroundColor(o));
    p.fillRect(0, 0, w, h, back);
    const bool dialog = DQDesignPageKind(o.Page) == dqdpkDialog;
    if (dialog || o.Grid.UnitType == dqutScreenPixels) {
        if (!(o.GridX > 2 && o.GridY > 2))
            return;
        // One row of dots, repeated down the page.
        QImage row(std::max(w, 1), 1, QImage::Format_RGB32);
        row.fill(back);
        const QRgb dot = ColorToQColor(DQGridDotColor).rgb();
        for (int k = 0;; ++k) {
            const int x = RoundPx(k * o.GridX);
            if (x >= w)
                break;
            row.setPixel(x, 0, dot);
        }
        for (int k = 0;; ++k) {
            const int y = RoundPx(k * o.GridY);
            if (y >= h)
                break;
            p.drawImage(0, y, row);
        }
        return;
    }
    const double s = LineGridStep(o);
    if (!(s > 0))
        return;
    p.save();
    p.setPen(QPen(ColorToQColor(DQGridLineColor), 1));
    const int limit = std::max(w, h);
    for (int k = 0; k * s < limit; ++k) {
        const int v = RoundPx(k * s);
        p.drawLine(v, 0, v, h);
        p.drawLine(0, v, w, v);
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
        TQtCanvas canvas(&p, DQScreenPixelsPerInch);
        View->Draw(&canvas);
    }
    const int l = View->GetspLeft_Designer(0), t = View->GetspLeft_Designer(1);
    if (View->HaveEventProp())
        PaintEventMarker(p, l + 1, t + 1);
    if (auto *memo = dynamic_cast<TDQCustomMemoView *>(View))
        if (memo->Highlight() && !memo->Highlight()->Condition().isEmpty())
            PaintHighlightMarker(p, l + 9, t + 1);
}

QList<QPoint> DQSelectionMarks(TDQView *View, bool OnlySelected)
{
    QList<QPoint> marks;
    if (!View || !View->Selected)
        return marks;
    const int l = View->GetspLeft_Designer(0), t = View->GetspLeft_Designer(1);
    int w = View->GetspLeft_Designer(2), h = View->GetspLeft_Designer(3);
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    marks << QPoint(l, t) << QPoint(l + w, t + h);
    if (!dynamic_cast<TDQLineView *>(View))
        marks << QPoint(l + w, t) << QPoint(l, t + h);
    if (OnlySelected)
        marks << QPoint(l + w / 2, t) << QPoint(l + w / 2, t + h) << QPoint(l, t + h / 2) << QPoint(l + w, t + h / 2);
    return marks;
}

void DQPaintSelection(QPainter &p, TDQView *View, bool OnlySelected)
{
    const QList<QPoint> marks = DQSelectionMarks(View, OnlySelected);
    // Painted with the page, each time: a black dot, as the marks look on
    // the white page.
    for (const QPoint &m : marks)
        p.fillRect(m.x() - 2, m.y() - 2, 5, 5, Qt::black);
}

void DQPaintWorkspace(QPainter &p, const TDQPaintOptions &o)
{
    if (!o.Page)
        return;
    const TDQDesignPageKind kind = DQDesignPageKind(o.Page);
    if (!o.Grid.ShowGrid || kind == dqdpkData)
        p.fillRect(0, 0, o.Size.width(), o.Size.height(), ColorToQColor(BackgroundColor(o)));
    DQPaintBackground(p, o);
    DQPaintOutline(p, o);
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
        for (const QLine &line : o.Guides)
            p.drawLine(line);
        p.restore();
    }
    QList<TDQView *> &objects = o.Page->PageObjects();
    for (TDQView *v : objects)
        DQPaintObject(p, v);
    TDQReport *report = o.Page->ParentReport();
    if (o.MouseButtonDown || (report && report->DocMode() != dqdmDesigning))
        return;
    const int selected = static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                                        [](TDQView *v) { return v && v->Selected; }));
    for (TDQView *v : objects)
        DQPaintSelection(p, v, selected == 1);
    if (o.InsertMode && !o.InsertRect.isNull()) {
        p.save();
        p.setPen(QPen(ColorToQColor(clGray), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(o.InsertRect.normalized());
        p.restore();
    }
}
