// With 对齐网格 on, an object drawn, moved or resized at any zoom lands on
// the grid the page editor draws at that zoom, and the same press on the
// page gives the same stored place at every zoom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/PagePainter.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/model/Units.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

struct TGridCase
{
    const char *Name;
    TDQUnitType Unit;
    double Step; // the grid in thousandths of a millimetre
};

class GridZoom : public TDesignerWindowBench
{
protected:
    TDQWorkSpace *Space() const { return Form->PageView()->WorkSpace(); }
    TDQReportPageEditor *Editor() const { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    void Send(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons)
    {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), QPointF(Space()->mapToGlobal(At)), button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Space(), &e);
    }
    void Drag(QPoint From, QPoint To)
    {
        Send(QEvent::MouseMove, From, Qt::NoButton);
        Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            Send(QEvent::MouseMove, From + (To - From) * i / 5, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    void Press(int Key, Qt::KeyboardModifiers Mods)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Mods);
        QApplication::sendEvent(Space(), &press);
        QCoreApplication::processEvents();
    }
    // A point of the page, given in millimetres, in workspace pixels.
    QPoint At(double XMM, double YMM) const
    {
        const double f = Session->Factor() / 100.0;
        return QPoint(int(std::lround(DQFromMMThousandths(XMM * 1000 * f, dqutScreenPixels))),
                      int(std::lround(DQFromMMThousandths(YMM * 1000 * f, dqutScreenPixels))));
    }
};

// How far (thousandths of a millimetre) a stored length is from a grid
// multiple.
double OffGrid(int32_t Stored, double Step)
{
    return std::abs(Stored - std::round(Stored / Step) * Step);
}

// Whether the workspace picture shows grid ink at (X, Y).
bool GridInkAt(const QImage &Image, int X, int Y, TDQUnitType Unit)
{
    const QRgb ink = Unit == dqutScreenPixels ? qRgb(0x80, 0x80, 0x80) : qRgb(0xE8, 0xE8, 0xE8);
    return Image.valid(X, Y) && (Image.pixel(X, Y) & 0xFFFFFF) == (ink & 0xFFFFFF);
}

} // namespace

TEST_F(GridZoom, DrawnMovedAndResizedObjectsLandOnTheDrawnGridAtEveryZoom)
{
    const TGridCase grids[] = {
        {"1 mm lines", dqutMillimeters, 1000},
        // 8 pixels of the page at 100 %: 2.117 mm.
        {"8 pixel dots", dqutScreenPixels, 8 * 1000 / (DQScreenPixelsPerInch * double(DQInchPerMM))},
    };
    for (const TGridCase &g : grids) {
        std::optional<std::array<int32_t, 4>> atFull;
        for (const int zoom : {100, 75, 125, 150, 200}) {
            SCOPED_TRACE(testing::Message() << g.Name << " at " << zoom << " %");
            MakeReport();
            OpenDesigner(1000, 760, 2);
            TDQDesignerGridOption grid = Session->Grid();
            grid.GridAlign = grid.ShowGrid = true;
            grid.UnitType = g.Unit;
            grid.GridSizeCM = 0.1;
            grid.GridSizePT = 8;
            Session->SetGrid(grid);
            ASSERT_TRUE(Session->SetZoomText(QStringLiteral("%1%").arg(zoom)));
            Session->SetCurPage(1);
            QCoreApplication::processEvents();
            ASSERT_NE(Editor(), nullptr);

            // Drawn with the text tool from and to points between grid lines.
            Editor()->ChooseTool(dqtlMemo);
            const int count = Page->PageObjects().size();
            Drag(At(23.4, 31.7), At(51.3, 40.6));
            ASSERT_EQ(Page->PageObjects().size(), count + 1);
            TDQView *v = Page->PageObjects().last();
            const std::array<int32_t, 4> drawn{v->FmmLeft, v->FmmTop, v->FmmWidth, v->FmmHeight};
            for (const int32_t length : drawn)
                EXPECT_LE(OffGrid(length, g.Step), 1) << length;
            // The same press gives the same place at every zoom.
            if (!atFull)
                atFull = drawn;
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(drawn[i], (*atFull)[i], 1) << i;

            // A line starts at the grid point before the press.
            Editor()->ChooseTool(DQPaletteGroup(QStringLiteral("Shape")).first().Tag);
            Drag(At(12.3, 60.7), At(40.2, 60.7));
            ASSERT_EQ(Page->PageObjects().size(), count + 2);
            TDQView *line = Page->PageObjects().last();
            EXPECT_LE(OffGrid(line->FmmLeft, g.Step), 1) << line->FmmLeft;
            EXPECT_LE(OffGrid(line->FmmTop, g.Step), 1) << line->FmmTop;
            EXPECT_EQ(line->FmmHeight, 0);
            EXPECT_NEAR(line->FmmLeft, 12.3 * 1000, g.Step);
            Editor()->ChooseTool(dqtlNone);
            Session->Selection().SelectOnly(v);

            // Moved by a drag from inside it, then resized by its lower
            // right handle, each by a length that is no whole grid step.
            const QPoint inside(v->DesignLeft() + v->DesignWidth() / 2, v->DesignTop() + v->DesignHeight() / 2);
            Drag(inside, inside + (At(17.6, 9.3) - At(0, 0)));
            EXPECT_GT(v->FmmLeft, drawn[0]);
            EXPECT_LE(OffGrid(v->FmmLeft, g.Step), 1) << v->FmmLeft;
            EXPECT_LE(OffGrid(v->FmmTop, g.Step), 1) << v->FmmTop;
            const QPoint corner(v->DesignRight(), v->DesignBottom());
            Drag(corner, corner + (At(6.6, 4.4) - At(0, 0)));
            EXPECT_GT(v->FmmWidth, drawn[2]);
            EXPECT_LE(OffGrid(v->FmmWidth, g.Step), 1) << v->FmmWidth;
            EXPECT_LE(OffGrid(v->FmmHeight, g.Step), 1) << v->FmmHeight;

            // Ctrl+arrows move by grid steps, Shift+arrows resize by them:
            // one grid step a press, every press on the grid.
            const int32_t left = v->FmmLeft, height = v->FmmHeight;
            for (int i = 0; i < 7; ++i) {
                Press(Qt::Key_Right, Qt::ControlModifier);
                Press(Qt::Key_Down, Qt::ShiftModifier);
            }
            EXPECT_NEAR(v->FmmLeft - left, 7 * g.Step, 1.5);
            EXPECT_NEAR(v->FmmHeight - height, 7 * g.Step, 1.5);
            for (const int32_t length : {v->FmmLeft, v->FmmTop, v->FmmWidth, v->FmmHeight})
                EXPECT_LE(OffGrid(length, g.Step), 1) << length;

            // The page editor draws its grid through the object's left and
            // top edges: ink on those lines above and left of it, away from
            // the crossing lines (dots stand on the crossings).
            Session->UnSelectAll();
            const QImage image = Space()->grab().toImage();
            const double step = Editor()->FGridX;
            const double across = g.Unit == dqutScreenPixels ? 0 : 0.5;
            const int above = int(std::lround((std::round(v->GetspLeft_Designer1(1) / step) - 2 + across) * step));
            const int before = int(std::lround((std::round(v->GetspLeft_Designer1(0) / step) - 2 + across) * step));
            EXPECT_TRUE(GridInkAt(image, v->DesignLeft(), above, g.Unit)) << v->DesignLeft() << "," << above;
            EXPECT_TRUE(GridInkAt(image, before, v->DesignTop(), g.Unit)) << before << "," << v->DesignTop();
            TearDown();
        }
    }
}
