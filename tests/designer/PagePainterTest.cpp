// Pixel probes of the page painter: background and grid, the printable
// area's outline and columns, and the selection marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "report/designer/PagePainter.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

class DesignerPainter : public TDesignerTestBench
{
protected:
    QImage Paint(const TDQPaintOptions &o)
    {
        QImage image(o.Size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        DQPaintWorkspace(p, o);
        return image;
    }
    TDQPaintOptions Options(int w = 200, int h = 150)
    {
        TDQPaintOptions o = Session->PaintOptions(QSize(w, h));
        o.Grid.UnitType = dqutScreenPixels;
        return o;
    }
    static QRgb Grey() { return qRgb(128, 128, 128); }
};

TEST_F(DesignerPainter, OutlineAndDottedColumnsOfThePrintableArea)
{
    Session->Start();
    TDQPaintOptions o = Options();
    o.Grid.ShowGrid = false;
    QImage image = Paint(o);
    EXPECT_EQ(image.pixel(0, 70), Grey());
    EXPECT_EQ(image.pixel(199, 70), Grey());
    EXPECT_EQ(image.pixel(100, 149), Grey());
    EXPECT_EQ(image.pixel(100, 70), qRgb(255, 255, 255));

    // Three columns, 10 pixels apart: (200 - 2 * 10) / 3 = 60 wide, at 0,
    // 70 and 140; the dotted edges show grey and white in turn.
    Page1->SetColumnCount(3);
    Page1->SetspMarginLeft(6, 10);
    ASSERT_EQ(Page1->GetspMarginLeft(6), 10);
    image = Paint(o);
    for (int x : {60, 70, 130, 140}) {
        int grey = 0, white = 0;
        for (int y = 2; y < 40; ++y) {
            const QRgb c = image.pixel(x, y);
            grey += c == Grey();
            white += c == qRgb(255, 255, 255);
        }
        SCOPED_TRACE(x);
        EXPECT_GT(grey, 5);
        EXPECT_GT(white, 5);
    }
    EXPECT_EQ(image.pixel(65, 70), qRgb(255, 255, 255));
}

TEST_F(DesignerPainter, GridDotsOnlyWhenTheStepExceedsTwoPixels)
{
    Session->Start();
    TDQPaintOptions o = Options();
    o.GridX = o.GridY = 8;
    QImage image = Paint(o);
    EXPECT_EQ(image.pixel(8, 16), Grey());
    EXPECT_EQ(image.pixel(16, 24), Grey());
    EXPECT_EQ(image.pixel(12, 20), qRgb(255, 255, 255));
    o.GridX = o.GridY = 2;
    image = Paint(o);
    EXPECT_EQ(image.pixel(8, 16), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));

    // Millimetre units draw lines one millimetre apart instead.
    o.Grid.UnitType = dqutMillimeters;
    image = Paint(o);
    EXPECT_EQ(image.pixel(4, 50), qRgb(0xE8, 0xE8, 0xE8));  // 3.78 rounds to 4
    EXPECT_EQ(image.pixel(6, 50), qRgb(255, 255, 255));
}

TEST_F(DesignerPainter, SelectionMarksOfOneObjectOfSeveralAndOfALine)
{
    Session->Start();
    auto *shape = Add<TDQShapeView>(Page1, QStringLiteral("Box"), 5, 5, 20, 10);
    auto *line = Add<TDQLineView>(Page1, QStringLiteral("Line"), 5, 25, 20, 0);
    const int l = shape->DesignLeft(), t = shape->DesignTop(), w = shape->DesignWidth(),
              h = shape->DesignHeight();

    EXPECT_EQ(Session->SelectByNames({QStringLiteral("Box")}), 1);
    QList<QPoint> marks = DQSelectionMarks(Session->Selection(), shape, true);
    EXPECT_EQ(marks.size(), 8);
    EXPECT_TRUE(marks.contains(QPoint(l + w / 2, t)));
    TDQPaintOptions o = Options(300, 200);
    o.Grid.ShowGrid = false;
    QImage image = Paint(o);
    // Black dots at the marks.
    EXPECT_EQ(image.pixel(l + w / 2, t + h + 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(l + w + 2, t + h / 2), qRgb(0, 0, 0));

    // With two selected only the corners, and the line only its ends.
    Session->SelectByNames({QStringLiteral("Box"), QStringLiteral("Line")});
    EXPECT_EQ(DQSelectionMarks(Session->Selection(), shape, false).size(), 4);
    EXPECT_EQ(DQSelectionMarks(Session->Selection(), line, false).size(), 2);
    // A line of no height still has its marks one pixel apart.
    const QList<QPoint> ends = DQSelectionMarks(Session->Selection(), line, false);
    EXPECT_EQ(ends[1].y() - ends[0].y(), 1);
    image = Paint(o);
    EXPECT_NE(image.pixel(l + w / 2, t + h + 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(l + w + 2, t + h + 2), qRgb(0, 0, 0));

    // Not while a mouse button is down.
    o.MouseButtonDown = true;
    image = Paint(o);
    EXPECT_NE(image.pixel(l + w + 2, t + h + 2), qRgb(0, 0, 0));
}

// Painting only an area (as a paint event asks, its region clipped) gives
// there what painting everything gives: both grids, objects crossing the
// area's border, guides.
TEST_F(DesignerPainter, AnAreaPaintedAloneLooksAsInTheWholePage)
{
    Session->Start();
    auto *box = Add<TDQShapeView>(Page1, QStringLiteral("Box"), 5, 5, 20, 10);
    box->FLeftFrame->FmmWidth = 1000;
    Add<TDQLineView>(Page1, QStringLiteral("Line"), 5, 25, 20, 0);
    Add<TDQMemoView>(Page1, QStringLiteral("Memo"), 30, 8, 15, 6)->Memo()->SetText(QStringLiteral("Text"));
    Session->SelectByNames({QStringLiteral("Box")});
    const QRegion areas[] = {QRegion(0, 0, 40, 40), QRegion(17, 15, 9, 60), QRegion(90, 20, 60, 20) + QRegion(3, 90, 50, 7),
                             QRegion(100, 120, 5, 5)};
    for (const TDQUnitType units : {dqutScreenPixels, dqutMillimeters}) {
        TDQPaintOptions o = Options(220, 160);
        o.Grid.UnitType = units;
        o.GridX = o.GridY = 7.5;
        o.Guides = {QLine(20, 0, 20, 150), QLine(0, 30, 200, 30)};
        const QImage whole = Paint(o);
        for (const QRegion &area : areas) {
            SCOPED_TRACE(QStringLiteral("units %1, area %2,%3").arg(int(units)).arg(area.boundingRect().x()).arg(area.boundingRect().y()).toStdString());
            QImage part = whole.copy();
            part.fill(Qt::magenta);
            {
                QPainter p(&part);
                p.setClipRegion(area);
                TDQPaintOptions clipped = o;
                clipped.Clip = area;
                DQPaintWorkspace(p, clipped);
            }
            int differ = 0, painted = 0;
            for (const QRect &r : area)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        differ += part.pixel(x, y) != whole.pixel(x, y);
                        ++painted;
                    }
            EXPECT_GT(painted, 0);
            EXPECT_EQ(differ, 0);
            // Nothing outside the area.
            EXPECT_EQ(part.pixel(219, 0), qRgb(255, 0, 255));
        }
    }
}

// Guides drawn once: overlapping pieces of one line joined, pieces apart
// and slanting lines kept.
TEST(DesignerGuides, OverlappingPiecesOfOneLineJoined)
{
    const struct
    {
        QList<QLine> In;
        QList<QLine> Out;
    } cases[] = {
        {{QLine(5, 10, 5, 30), QLine(5, 20, 5, 50), QLine(5, 40, 5, 45)}, {QLine(5, 10, 5, 50)}},
        {{QLine(5, 30, 5, 10), QLine(5, 31, 5, 40)}, {QLine(5, 10, 5, 30), QLine(5, 31, 5, 40)}},
        {{QLine(5, 10, 5, 30), QLine(6, 10, 6, 30)}, {QLine(5, 10, 5, 30), QLine(6, 10, 6, 30)}},
        {{QLine(40, 7, 10, 7), QLine(0, 7, 12, 7), QLine(0, 8, 3, 8)}, {QLine(0, 7, 40, 7), QLine(0, 8, 3, 8)}},
        {{QLine(0, 0, 10, 10), QLine(0, 0, 10, 10)}, {QLine(0, 0, 10, 10), QLine(0, 0, 10, 10)}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        QList<QLine> got = DQMergedGuides(c.In);
        EXPECT_EQ(got, c.Out);
    }
}

// On a page with bands, an object no band holds (it sticks out of its band
// and a build prints it apart, or not at all) is outlined in red, of every
// kind: a text, a picture, a sub-report ending 1 mm below the band; one
// inside a band is not, nor a fixed sub-report, which prints apart anyway.
TEST_F(DesignerPainter, AnObjectOnNoBandIsOutlinedInRed)
{
    Session->Start();
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band1"), 5, 6);
    auto *inside = Add<TDQMemoView>(Page1, QStringLiteral("Inside"), 3, 5.5, 10, 4);
    auto *out = Add<TDQMemoView>(Page1, QStringLiteral("Out"), 20, 8, 8, 7);
    auto *picture = Add<TDQPictureView>(Page1, QStringLiteral("Picture"), 30, 8, 8, 7);
    auto *sub = AddSubReport(Page1, 2, dqstChild, 40, 6, 8, 6);
    AddSubReport(Page1, 2, dqstFixed, 3, 14, 10, 10);
    inside->FTopFrame->SetVisible(false);
    EXPECT_EQ(DQObjectsOnNoBand(Page1), (QList<TDQView *>{out, picture, sub}));
    TDQPaintOptions o = Options();
    o.Grid.ShowGrid = false;
    const QImage image = Paint(o);
    const auto redAround = [&image](const TDQView *v) {
        int red = 0;
        for (int x = v->DesignLeft() - 2; x <= v->DesignRight() + 2; ++x)
            for (int y : {v->DesignTop() - 1, v->DesignBottom() + 1})
                red += image.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    };
    for (const TDQView *v : {static_cast<TDQView *>(out), static_cast<TDQView *>(picture), static_cast<TDQView *>(sub)})
        EXPECT_GT(redAround(v), 20) << v->GetName().toStdString();
    EXPECT_EQ(redAround(inside), 0);
    // Without bands every object prints where it stands: nothing is marked.
    Page1->Delete(Page1->PageObjects().indexOf(band));
    EXPECT_TRUE(DQObjectsOnNoBand(Page1).isEmpty());
    const QImage plain = Paint(o);
    int red = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            red += plain.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 0);
}
