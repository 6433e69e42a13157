/*
 * Checks the toolbar that places its controls in a row, the dock site that takes in tool windows
 * beside a splitter, and the menu items that can be added to bars, menus and each other. Docking
 * runs in two steps, DockOver() to ask whether a window is welcome and DockDrop() to take it in;
 * DoUnDock() lets it go again. The owner set with DQSetOwner() decides whether a window belongs to
 * the site's form. The dock tests share a fixture holding a form, its site and one tool window.
 */
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/DockToolbar.h"

namespace {
// Press and release at one point, sent straight to the widget; on the splitter's grip this works
// as a click.
void Press(QWidget *w, QPoint pos)
{
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}
} // namespace

TEST(DockableToolbar, AppendsControlsAndFollowsTheRightMost)
{
    TDQDockableToolbar bar;
    EXPECT_EQ(bar.GetRightMostControlPos(), 0);
    auto *a = new QWidget;
    a->resize(23, 22);
    auto *b = new QWidget;
    b->resize(20, 22);
    bar.BeginUpdate();
    bar.AddControl(a);
    bar.AddControl(b);
    bar.EndUpdate();
    EXPECT_EQ(a->x(), 1);
    // One pixel is left before each control: a starts at 1 and b at 1 + 23 + 1 = 25, which makes
    // the bar 25 + 20 = 45 wide.
    EXPECT_EQ(b->x(), 1 + 23 + 1);
    EXPECT_EQ(bar.width(), b->x() + 20);
    // A hidden control further right does not count.
    auto *c = new QWidget(&bar);
    // If it counted, the bar would become 200 + 10 = 210 wide.
    c->setGeometry(200, 0, 10, 10);
    c->hide();
    bar.AlignControls();
    EXPECT_EQ(bar.width(), b->x() + 20);
    // Resizing a control re-sizes the bar.
    b->resize(30, 22);
    // No AlignControls() call here: the bar has to notice the new size by itself, giving 25 + 30 =
    // 55.
    EXPECT_EQ(bar.width(), b->x() + 30);
}

TEST(DockableToolbar, PanelAndSeparatorSizes)
{
    TDQToolBarPanel panel;
    TDQToolbarSep sep;
    EXPECT_EQ(panel.size(), QSize(24, 22));
    EXPECT_EQ(sep.width(), 8);
}

struct DockFixture : ::testing::Test
{
    QWidget form;
    TDQDockSite *site = nullptr;
    QWidget tool;
    void SetUp() override
    {
        form.setObjectName("designer");
        form.resize(600, 400);
        site = new TDQDockSite(&form);
        site->setGeometry(0, 0, 10, 400);
        site->SetTopParentWin(&form);
        tool.resize(180, 300);
        // Tool and site get the same owner, which is what lets the site accept the tool.
        DQSetOwner(&tool, &form);
        DQSetOwner(site, &form);
    }
    void TearDown() override
    {
        // A Qt parent deletes its children, which must not happen to tool, a plain member of the
        // fixture. Taking it off the site makes this hold whatever the order of destruction.
        if (tool.parentWidget() == site)
            tool.setParent(nullptr);
    }
};

TEST_F(DockFixture, ToolWindowOfAnotherFormIsRefused)
{
    QWidget other;
    other.setObjectName("preview");
    QWidget foreign;
    foreign.resize(120, 100);
    DQSetOwner(&foreign, &other);
    EXPECT_FALSE(site->DockOver(&foreign));
    EXPECT_FALSE(site->DockDrop(&foreign));
    EXPECT_EQ(site->DockClientCount(), 0);
    // A control without an owner is handled normally.
    QWidget free;
    free.resize(90, 50);
    EXPECT_TRUE(site->DockOver(&free));
    // Asking is enough for the site to learn the window's width; nothing has been dropped yet.
    EXPECT_EQ(site->PanelSize(), 90);
}

TEST_F(DockFixture, DockUndockAndDockAgain)
{
    ASSERT_TRUE(site->DockOver(&tool));
    ASSERT_TRUE(site->DockDrop(&tool));
    EXPECT_EQ(site->width(), 180);
    EXPECT_EQ(site->DockClientCount(), 1);
    EXPECT_FALSE(site->Splitter()->isHidden());
    EXPECT_EQ(site->Splitter()->x(), 180);
    EXPECT_EQ(site->Splitter()->width(), 6);

    // Undocking towards another form's target is refused.
    QWidget strangerTarget;
    // An owner other than the form marks this target as foreign. The refused undocking must leave
    // the tool where it is.
    DQSetOwner(&strangerTarget, &strangerTarget);
    EXPECT_FALSE(site->DoUnDock(&strangerTarget, &tool));
    EXPECT_EQ(site->DockClientCount(), 1);

    // The only window leaves: the site folds to 0 and hides its splitter.
    EXPECT_TRUE(site->DoUnDock(nullptr, &tool));
    EXPECT_EQ(site->width(), 0);
    EXPECT_TRUE(site->Splitter()->isHidden());
    EXPECT_EQ(site->Splitter()->width(), 0);

    // Docking again restores the width last learnt.
    tool.resize(150, 300);
    ASSERT_TRUE(site->DockDrop(&tool));
    EXPECT_EQ(site->width(), 180);
}

TEST_F(DockFixture, GripCollapsesAndRestores)
{
    site->DockOver(&tool);
    site->DockDrop(&tool);
    site->SetAutoSize(false);
    site->SetSiteWidth(200);
    TDockSplitter *splitter = site->Splitter();
    // The grip sits halfway down the splitter; x = 3 is the middle of its 6 pixels. The first
    // press folds the site and keeps 200 in SavedSize(), the second reads it back.
    const QPoint grip(3, splitter->height() / 2);
    Press(splitter, grip);
    EXPECT_EQ(site->width(), 0);
    EXPECT_EQ(site->SavedSize(), 200);
    Press(splitter, grip);
    EXPECT_EQ(site->width(), 200);
    EXPECT_EQ(splitter->x(), 200);
    // Away from the grip a press starts a drag instead.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(3, 2));
    EXPECT_TRUE(splitter->IsDown());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(3, 2));
    EXPECT_FALSE(splitter->IsDown());
}

TEST_F(DockFixture, ReloadFindsVisibleComponentsByName)
{
    auto *inspector = new QWidget(&form);
    // The search text is only a part of this name, so a match does not need the whole name. The
    // form is not shown, so isVisible() would be false for both widgets; the explicit hide() is
    // what sets the second one apart.
    inspector->setObjectName("frmInspector1");
    auto *hidden = new QWidget(&form);
    hidden->setObjectName("frmHidden");
    hidden->hide();
    EXPECT_EQ(site->ReloadDockedControl("Inspector"), inspector);
    EXPECT_EQ(site->ReloadDockedControl("Hidden"), nullptr);
    EXPECT_EQ(site->ReloadDockedControl("nothing-like-it"), nullptr);
}

TEST(DQMenuItem, AddsToBarsMenusAndItems)
{
    QMenuBar bar;
    QMenu popup;
    TDQMenuItem file, open, close;
    TDQSeparatorMenuItem sep;
    file.setText("文件");
    file.AddToMenu(&bar);
    // Adding to an item instead of a menu puts the entry into that item's own submenu, which is
    // why file.menu() must exist below.
    open.AddToMenu(&file);
    sep.AddToMenu(&file);
    close.AddToMenu(&popup);
    EXPECT_EQ(bar.actions().size(), 1);
    ASSERT_NE(file.menu(), nullptr);
    EXPECT_EQ(file.menu()->actions().size(), 2);
    EXPECT_TRUE(file.menu()->actions()[1]->isSeparator());
    EXPECT_EQ(sep.text(), "-");
    EXPECT_EQ(popup.actions().size(), 1);
}
