// Where a drag on the designer's workspace may start to move an object:
// anywhere on it, edges included, on a page with or without margins, by
// real mouse events on the workspace widget and by the event files of
// `dqtool designer --play`, whose points are counted from the page's
// corner, margins included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/model/LineShape.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

class WorkspaceDragStart : public TDesignerWindowBench
{
protected:
    // A 120 x 60 pixel shape at the top-left corner of the printable area
    // of a page with the given margins, in the designer at 100 %.
    TDQShapeView *OpenWithShape(int MarginMM)
    {
        MakeReport();
        for (int i = 0; i < 4; ++i)
            Page->SetMargin(i, MarginMM * 1000);
        auto *shape = templateparts::Add<TDQShapeView>(Page, QStringLiteral("Shape1"), 0, 0, 0, 0);
        shape->SetspBounds(0, 0, 120, 60);
        OpenDesigner(1000, 760, 2);
        return shape;
    }
    TDQWorkSpace *Space() const { return Form->PageView()->WorkSpace(); }
    void SendMouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons)
    {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), QPointF(Space()->mapToGlobal(At)), button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Space(), &e);
    }
    static QRect BoundsOf(const TDQView *V)
    {
        return QRect(V->DesignLeft(), V->DesignTop(), V->DesignWidth(),
                     V->DesignHeight());
    }
};

} // namespace

TEST_F(WorkspaceDragStart, ADragMovesTheShapeFromAnyPointOnIt)
{
    // Workspace points on the shape (0, 0, 120 x 60), each dragged 40 px
    // right and down: the grid of whole millimetres takes 38 px of it.
    const QPoint starts[] = {{40, 30}, {40, 40}, {0, 0}, {120, 60}, {119, 1}, {1, 59}, {60, 30}, {40, 20}};
    for (const int margin : {0, 10}) {
        for (const QPoint &from : starts) {
            SCOPED_TRACE(QStringLiteral("margin %1 mm, from %2,%3").arg(margin).arg(from.x()).arg(from.y()).toStdString());
            TDQShapeView *shape = OpenWithShape(margin);
            const QPoint to = from + QPoint(40, 40);
            SendMouse(QEvent::MouseMove, from, Qt::NoButton);
            SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            for (int i = 1; i <= 4; ++i)
                SendMouse(QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
            SendMouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
            EXPECT_EQ(BoundsOf(shape), QRect(38, 38, 120, 60));
            TearDown();
        }
    }
}

// The event files count from the page's corner: on a page with 10 mm
// (38 px) margins the shape's corner is at (38, 38), and a drag from
// (40, 30) starts in the margin above it, moving nothing.
TEST_F(WorkspaceDragStart, EventFilePointsCountFromThePageCornerMarginsIncluded)
{
    const struct
    {
        int Margin;
        QPoint From; // in the event file
        bool Moves;
    } cases[] = {
        {0, {40, 30}, true}, {0, {40, 40}, true},  {10, {40, 30}, false},
        {10, {40, 40}, true}, {10, {78, 68}, true}, {10, {20, 50}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("margin %1 mm, from %2,%3").arg(c.Margin).arg(c.From.x()).arg(c.From.y()).toStdString());
        TDQShapeView *shape = OpenWithShape(c.Margin);
        EXPECT_EQ(Space()->pos(), QPoint(38, 38) * (c.Margin / 10));
        QString error;
        const QPoint to = c.From + QPoint(40, 40);
        ASSERT_TRUE(DQPlayDesignerEvent(
            Form, QStringLiteral("drag %1 %2 %3 %4").arg(c.From.x()).arg(c.From.y()).arg(to.x()).arg(to.y()), error))
            << error.toStdString();
        EXPECT_EQ(BoundsOf(shape), c.Moves ? QRect(38, 38, 120, 60) : QRect(0, 0, 120, 60));
        TearDown();
    }
}
