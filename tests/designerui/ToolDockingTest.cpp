// The designer's dock sites: the object inspector and the insert-fields
// window docked beside the page area and floated again, a floating window
// docking when it comes to rest at an edge, a hidden docked window folding
// its site, and the places of all of them kept in the settings over a close
// and a reopen.
#include <gtest/gtest.h>

#include <QScreen>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/core/Settings.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/DockToolbar.h"
#include "report/designer/DesignerSettings.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/ToolDocking.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/LibrarySettings.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

// A designer window over a settings file of its own.
class ToolDocking : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        SetRegistryFileName(Dir.filePath(QStringLiteral("registry.ini")));
        MakeReport(400, 300);
        OpenDesigner(900, 700);
    }
    void TearDown() override
    {
        TDesignerWindowBench::TearDown();
        SetRegistryFileName(QString());
    }
    void Reopen()
    {
        Session.reset();
        Report->FDesigner = nullptr;
        OpenDesigner(900, 700);
        // The inspector's splitters follow once it has shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    TDQDockHost *Docks() const { return Form->Docks(); }
    // Where the page area (the script page or the page view) begins and
    // how wide it is.
    QRect PageArea() const
    {
        auto *stack = Form->findChild<QStackedWidget *>();
        return stack ? stack->geometry() : QRect();
    }
    static void Drag(QWidget *W, QPoint From, QPoint To)
    {
        auto send = [W](QEvent::Type T, QPoint At, Qt::MouseButton B, Qt::MouseButtons Bs) {
            QMouseEvent e(T, QPointF(At), QPointF(W->mapToGlobal(At)), B, Bs, Qt::NoModifier);
            QApplication::sendEvent(W, &e);
        };
        send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    }
    static QWidget *Caption(QWidget *Tool) { return Tool->parentWidget()->findChild<QWidget *>("DockCaption"); }
    QTemporaryDir Dir;
};

const QString DockedInspSection = QStringLiteral("Form\\DQNew_TDQInspForm");
const QString DockedFieldsSection = QStringLiteral("Form\\DQNew_TDQInsFieldsForm");

} // namespace

TEST_F(ToolDocking, ToolWindowsDockBesideThePageAreaAndFloatAgain)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp && Docks());
    ASSERT_TRUE(insp->isWindow());
    const QRect whole = PageArea();
    insp->resize(220, 400);
    struct Case
    {
        const char *Name;
        QWidget *Tool;
        TDQDockSite *Site;
    } cases[] = {
        {"inspector left", insp, Docks()->LeftSite()},
        {"insert-fields window right", Form->InsFieldsWindow(), Docks()->RightSite()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Tool->show();
        const int width = c.Tool->width();
        ASSERT_TRUE(Docks()->Dock(c.Tool, c.Site));
        QCoreApplication::processEvents();
        EXPECT_EQ(TDQDockHost::HostSite(c.Tool), c.Site);
        EXPECT_FALSE(c.Tool->isWindow());
        EXPECT_TRUE(c.Tool->isVisible());
        EXPECT_EQ(c.Site->width(), width);
        // The page area gives way: the site and its splitter beside it.
        const QRect area = PageArea();
        EXPECT_EQ(area.width(), whole.width() - width - 6);
        if (c.Site == Docks()->LeftSite())
            EXPECT_EQ(area.left(), width + 6);
        else
            EXPECT_EQ(area.right(), whole.right() - width - 6);
        // The same window's dock is asked for again: nothing changes.
        EXPECT_TRUE(Docks()->Dock(c.Tool, c.Site));
        EXPECT_EQ(c.Site->DockClientCount(), 1);

        // A drag on its caption strip floats it where the mouse let go.
        QWidget *caption = Caption(c.Tool);
        ASSERT_TRUE(caption);
        const QPoint from(40, 8), to(140, 60);
        const QPoint release = caption->mapToGlobal(to);
        Drag(caption, from, to);
        QCoreApplication::processEvents();
        EXPECT_EQ(TDQDockHost::HostSite(c.Tool), nullptr);
        EXPECT_TRUE(c.Tool->isWindow());
        EXPECT_TRUE(c.Tool->isVisible());
        EXPECT_EQ(c.Tool->geometry().topLeft(), release - from);
        // Docked, it was as tall as the page area; floated, it ends on the
        // screen.
        const QRect screen = c.Tool->screen()->availableGeometry();
        EXPECT_LE(c.Tool->geometry().bottom(), screen.bottom());
        EXPECT_GT(c.Tool->height(), 100);
        EXPECT_EQ(c.Site->width(), 0);
        EXPECT_EQ(PageArea(), whole);
    }
    // A docked window moves from one site to the other.
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->LeftSite()));
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->RightSite()));
    EXPECT_EQ(TDQDockHost::HostSite(insp), Docks()->RightSite());
    EXPECT_EQ(Docks()->LeftSite()->width(), 0);
    EXPECT_EQ(Docks()->RightSite()->width(), 220);

    // A floating window wider than the page area docks at half the room:
    // the page area stays.
    Docks()->Float(insp, Form->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::processEvents();
    insp->resize(whole.width() + 200, 400);
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->LeftSite()));
    QCoreApplication::processEvents();
    EXPECT_LE(Docks()->LeftSite()->width(), Docks()->width() / 2);
    EXPECT_GE(PageArea().width(), whole.width() / 2 - 6);
}

// Docked windows leave the page area at least half of the room also when
// a splitter is dragged far towards the page, or when the designer window
// grows narrower: a splitter stops where the two sites take half, and a
// narrower window narrows both sites alike.
TEST_F(ToolDocking, SplitterDragsAndANarrowerWindowKeepThePageAreaHalfTheRoom)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp && Docks());
    Form->resize(1800, 700);
    insp->show();
    Form->InsFieldsWindow()->show();
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->RightSite()));
    ASSERT_TRUE(Docks()->Dock(Form->InsFieldsWindow(), Docks()->LeftSite()));
    QCoreApplication::processEvents();
    TDQDockSite *left = Docks()->LeftSite(), *right = Docks()->RightSite();
    const auto halfKept = [&] {
        const int room = Docks()->width();
        EXPECT_LE(left->width() + right->width(), room / 2);
        EXPECT_GE(PageArea().width(), room / 2 - 12);
        // The docked windows fill their sites across.
        EXPECT_EQ(insp->parentWidget()->width(), right->width());
    };
    // Each splitter dragged far towards the page (below its grip).
    Drag(right->Splitter(), QPoint(3, 5), QPoint(3 - 2000, 5));
    QCoreApplication::processEvents();
    EXPECT_GT(right->width(), 220);
    halfKept();
    const int rightWide = right->width();
    Drag(left->Splitter(), QPoint(3, 5), QPoint(3 + 2000, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(right->width(), rightWide);
    halfKept();
    // A narrower window (as narrow as its bars let it be).
    const int wide = Docks()->width();
    Form->resize(600, 700);
    QCoreApplication::processEvents();
    ASSERT_LT(Docks()->width(), wide - 400);
    EXPECT_GT(left->width(), 0);
    EXPECT_GT(right->width(), 0);
    halfKept();
    // Dragged back, a site narrows as before.
    Drag(right->Splitter(), QPoint(3, 5), QPoint(3 + 50, 5));
    QCoreApplication::processEvents();
    EXPECT_GT(PageArea().width(), Docks()->width() / 2);
}

TEST_F(ToolDocking, ADoubleClickOnTheCaptionStripRollsTheWindowUpAndBack)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp && Docks());
    struct Case
    {
        const char *Name;
        QWidget *Tool;
        TDQDockSite *Site;
    } cases[] = {
        {"inspector", insp, Docks()->LeftSite()},
        {"insert-fields window", Form->InsFieldsWindow(), Docks()->RightSite()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Tool->show();
        ASSERT_TRUE(Docks()->Dock(c.Tool, c.Site));
        QCoreApplication::processEvents();
        QWidget *caption = Caption(c.Tool);
        ASSERT_TRUE(caption);
        QWidget *frame = c.Tool->parentWidget();
        const int frameHeight = frame->height(), toolHeight = c.Tool->height();
        ASSERT_GT(toolHeight, 100);
        const int siteWidth = c.Site->width();
        auto dblclick = [caption](QPoint At) {
            QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(At), QPointF(caption->mapToGlobal(At)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(caption, &e);
            QCoreApplication::processEvents();
        };
        dblclick(QPoint(30, 8));
        EXPECT_TRUE(TDQDockHost::RolledUp(c.Tool));
        EXPECT_EQ(frame->height(), caption->height());
        EXPECT_EQ(c.Tool->height(), 0);
        // Still shown and docked, its caption where it was.
        EXPECT_TRUE(c.Tool->isVisible());
        EXPECT_EQ(TDQDockHost::HostSite(c.Tool), c.Site);
        EXPECT_EQ(caption->mapTo(c.Site, QPoint(0, 0)).y(), 0);
        EXPECT_EQ(c.Site->width(), siteWidth);

        dblclick(QPoint(30, 8));
        EXPECT_FALSE(TDQDockHost::RolledUp(c.Tool));
        EXPECT_EQ(frame->height(), frameHeight);
        EXPECT_EQ(c.Tool->height(), toolHeight);

        // Floated while rolled up, it has its height again.
        dblclick(QPoint(30, 8));
        ASSERT_TRUE(TDQDockHost::RolledUp(c.Tool));
        Drag(caption, QPoint(40, 8), QPoint(140, 60));
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.Tool->isWindow());
        EXPECT_GT(c.Tool->height(), 100);
        EXPECT_GT(c.Tool->maximumHeight(), 100);
    }
    // Two windows in one site: the one rolled up gives its room to the other.
    QWidget *fields = Form->InsFieldsWindow();
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->LeftSite()));
    ASSERT_TRUE(Docks()->Dock(fields, Docks()->LeftSite()));
    QCoreApplication::processEvents();
    QWidget *caption = Caption(insp);
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(30, 8), QPointF(caption->mapToGlobal(QPoint(30, 8))),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &e);
    QCoreApplication::processEvents();
    const int siteHeight = Docks()->LeftSite()->height();
    EXPECT_EQ(insp->parentWidget()->height(), caption->height());
    EXPECT_EQ(fields->parentWidget()->height(), siteHeight - caption->height());
    EXPECT_EQ(fields->height(), siteHeight - 2 * caption->height());
}

// Floating, the tool windows draw their own caption strip (the window
// manager's title bar keeps its double click): frameless, moved by the
// strip, rolled up to it and back by a double click on it.
TEST_F(ToolDocking, AFloatingWindowsOwnCaptionStripMovesAndRollsItUp)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp && Docks());
    for (QWidget *tool : {static_cast<QWidget *>(insp), static_cast<QWidget *>(Form->InsFieldsWindow())}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        tool->show();
        if (TDQDockHost::HostSite(tool))
            Docks()->Float(tool, Form->mapToGlobal(QPoint(300, 200)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(tool->isWindow());
        EXPECT_TRUE(tool->windowFlags().testFlag(Qt::FramelessWindowHint));
        QWidget *strip = tool->findChild<QWidget *>(QStringLiteral("FloatCaption"), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(strip);
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->geometry(), QRect(0, 0, tool->width(), strip->height()));

        // A drag on the strip moves the window with the mouse.
        const QPoint at = tool->pos();
        Drag(strip, QPoint(40, 8), QPoint(90, 38));
        QCoreApplication::processEvents();
        EXPECT_EQ(tool->pos(), at + QPoint(50, 30));
        EXPECT_TRUE(tool->isWindow());

        const int height = tool->height();
        ASSERT_GT(height, 100);
        auto dblclick = [strip] {
            QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(30, 8), QPointF(strip->mapToGlobal(QPoint(30, 8))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(strip, &e);
            QCoreApplication::processEvents();
        };
        dblclick();
        EXPECT_EQ(tool->height(), strip->height());
        EXPECT_TRUE(strip->isVisible());
        dblclick();
        EXPECT_EQ(tool->height(), height);

        // Docked, the site's strip is its caption and its own goes.
        ASSERT_TRUE(Docks()->Dock(tool, Docks()->LeftSite()));
        QCoreApplication::processEvents();
        EXPECT_EQ(tool->findChild<QWidget *>(QStringLiteral("FloatCaption"), Qt::FindDirectChildrenOnly), nullptr);
        EXPECT_EQ(tool->contentsMargins().top(), 0);
        Docks()->Float(tool, Form->mapToGlobal(QPoint(300, 200)));
        QCoreApplication::processEvents();
        EXPECT_NE(tool->findChild<QWidget *>(QStringLiteral("FloatCaption"), Qt::FindDirectChildrenOnly), nullptr);
    }
}

TEST_F(ToolDocking, AFloatingWindowComingToRestAtAnEdgeDocks)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp);
    const QRect area(Docks()->mapToGlobal(QPoint(0, 0)), Docks()->size());
    struct Case
    {
        const char *Name;
        int Left; // the window's left edge (screen)
        TDQDockSite *Site;
    } cases[] = {
        {"in the middle", area.center().x() - 100, nullptr},
        {"left edge", area.left() + 10, Docks()->LeftSite()},
        {"right edge", area.right() - 200 + 1 - 12, Docks()->RightSite()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        insp->setGeometry(c.Left, area.top() + 50, 200, 300);
        QCoreApplication::processEvents();
        Docks()->DockRestingWindow();
        EXPECT_EQ(TDQDockHost::HostSite(insp), c.Site);
        if (TDQDockHost::HostSite(insp))
            Docks()->Float(insp, area.center());
    }
    // Above the page area (over the tool bars) it stays floating.
    insp->setGeometry(area.left(), area.top() - 400, 200, 300);
    QCoreApplication::processEvents();
    Docks()->DockRestingWindow();
    EXPECT_EQ(TDQDockHost::HostSite(insp), nullptr);
}

TEST_F(ToolDocking, AHiddenDockedWindowFoldsItsSiteAndComesBackAtItsWidth)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp);
    insp->resize(240, 400);
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->LeftSite()));
    TDQDockSite *site = Docks()->LeftSite();
    site->SetSiteWidth(260);
    // F11 hides it, and shows it again.
    QAction *toggle = Form->findChild<QAction *>(QStringLiteral("ToggleInspector"));
    ASSERT_TRUE(toggle);
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Session->Inspector()->IsShown());
    EXPECT_EQ(site->width(), 0);
    EXPECT_TRUE(site->Splitter()->isHidden());
    EXPECT_EQ(PageArea().left(), 0);
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(insp->isVisible());
    EXPECT_EQ(site->width(), 260);
    EXPECT_EQ(PageArea().left(), 266);
    // The caption strip's cross hides it too.
    QWidget *caption = Caption(insp);
    ASSERT_TRUE(caption);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(caption->width() - 6, 8),
                      QPointF(caption->mapToGlobal(QPoint(caption->width() - 6, 8))), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(caption, &press);
    EXPECT_FALSE(insp->isVisible());
    EXPECT_EQ(site->width(), 0);

    // Docked, it is part of the designer window: a modal dialog does not
    // send it away.
    insp->show();
    QDialog dialog(Form);
    bool shownDuring = false;
    QTimer::singleShot(0, &dialog, [&] {
        shownDuring = insp->isVisible();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(shownDuring);
}

// Closed and opened again, the designer puts everything back: its own
// bounds and state, the inspector docked left at its width, the
// insert-fields window docked right and shown.
TEST_F(ToolDocking, PlacesComeBackAfterACloseAndReopen)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp);
    Form->setGeometry(30, 40, 900, 700);
    const QRect bounds = Form->geometry();
    insp->resize(230, 400);
    ASSERT_TRUE(Docks()->Dock(insp, Docks()->LeftSite()));
    Form->AddinBar()->BtnInsertFields()->setChecked(true);
    TDQInsFieldsForm *fields = Form->InsFieldsWindow();
    ASSERT_TRUE(fields->isVisible());
    fields->resize(250, 300);
    ASSERT_TRUE(Docks()->Dock(fields, Docks()->RightSite()));
    QCoreApplication::processEvents();
    const int grid = insp->Grid()->height();
    Form->close();
    ASSERT_FALSE(Form->isVisible());
    {
        TRegIniFile reg(DQDesignerRegKey());
        const QString self = QStringLiteral("Form\\TDQDesignerForm");
        EXPECT_EQ(reg.ReadInteger(self, QStringLiteral("XPosition"), -1), bounds.x());
        EXPECT_EQ(reg.ReadInteger(self, QStringLiteral("Width"), -1), bounds.width());
        EXPECT_FALSE(reg.ReadBool(self, QStringLiteral("Maximized"), true));
        EXPECT_EQ(reg.ReadString(DockedInspSection, QStringLiteral("DockName"), QString()), QStringLiteral("Dock971"));
        EXPECT_EQ(reg.ReadInteger(DockedInspSection, QStringLiteral("Width"), -1), 230);
        EXPECT_TRUE(reg.ReadBool(DockedInspSection, QStringLiteral("isVisible"), false));
        EXPECT_EQ(reg.ReadString(DockedFieldsSection, QStringLiteral("DockName"), QString()), QStringLiteral("Dock972"));
        EXPECT_EQ(reg.ReadInteger(DockedFieldsSection, QStringLiteral("Width"), -1), 250);
        EXPECT_TRUE(reg.ReadBool(DockedFieldsSection, QStringLiteral("isVisible"), false));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("Form\\Dock971"), QStringLiteral("Width"), -1), 230);
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("Form\\Dock972"), QStringLiteral("Size"), -1), 250);
        // Each site's layout names the window it holds, as hexadecimal text
        // of its bytes ended by "#".
        auto layout = [](const char *Name) { return QString::fromLatin1(QByteArray(Name).toHex().toUpper()) + u'#'; };
        EXPECT_EQ(reg.ReadString(QStringLiteral("Form\\Dock971"), QStringLiteral("DockName_D9"), QString()),
                  layout("DQInspForm"));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Form\\Dock972"), QStringLiteral("DockName_D9"), QString()),
                  layout("DQInsFieldsForm"));
    }
    Reopen();
    EXPECT_FALSE(Form->OpensMaximized());
    insp = Inspector();
    fields = Form->InsFieldsWindow();
    ASSERT_TRUE(insp);
    EXPECT_EQ(TDQDockHost::HostSite(insp), Docks()->LeftSite());
    EXPECT_TRUE(insp->isVisible());
    EXPECT_EQ(Docks()->LeftSite()->width(), 230);
    // Docked, it is as tall as its site, and the grid takes the height.
    EXPECT_EQ(insp->height() + 18, Docks()->LeftSite()->height());
    EXPECT_GT(insp->Grid()->height(), insp->height() / 2);
    EXPECT_EQ(insp->Grid()->height(), grid);
    EXPECT_EQ(TDQDockHost::HostSite(fields), Docks()->RightSite());
    EXPECT_TRUE(fields->isVisible());
    EXPECT_TRUE(Form->AddinBar()->BtnInsertFields()->isChecked());
    EXPECT_EQ(Docks()->RightSite()->width(), 250);

    // Floated and hidden, the insert-fields window comes back floating at
    // its bounds and hidden.
    Docks()->Float(fields, QPoint(300, 200));
    fields->setGeometry(300, 200, 260, 320);
    Form->AddinBar()->BtnInsertFields()->setChecked(false);
    Form->close();
    Reopen();
    fields = Form->InsFieldsWindow();
    EXPECT_EQ(TDQDockHost::HostSite(fields), nullptr);
    EXPECT_FALSE(fields->isVisible());
    EXPECT_EQ(fields->geometry(), QRect(300, 200, 260, 320));
    EXPECT_EQ(TDQDockHost::HostSite(Inspector()), Docks()->LeftSite());
}

TEST_F(ToolDocking, TheDesignerOpensMaximizedTheFirstTime)
{
    // Nothing stored yet: maximized.
    EXPECT_TRUE(Form->OpensMaximized());
    bool maximized = false;
    Session.reset();
    Report->FDesigner = nullptr;
    Session = DQCreateDesignSession();
    Form = dynamic_cast<TDQDesignerForm *>(Session->Window());
    Session->Prepare({.Report = Report.get()});
    Report->FDesigner = Session.get();
    QTimer::singleShot(0, Form, [&] {
        maximized = Form->isMaximized();
        Form->close();
    });
    Form->ShowModal();
    EXPECT_TRUE(maximized);
}

// The insert-fields window is wide enough for the system variables' longest
// text, "总页数(需要选择'两遍报表')", beside its picture.
TEST_F(ToolDocking, TheInsertFieldsWindowShowsTheSystemVariablesWhole)
{
    TDQInsFieldsForm *fields = Form->InsFieldsWindow();
    fields->show();
    QCoreApplication::processEvents();
    ASSERT_GT(fields->lstDatasets->count(), 0);
    fields->ChooseUpper(fields->lstDatasets->count() - 1); // "系统变量"
    const QString longest = DQLoadStr(47119);
    bool listed = false;
    for (int i = 0; i < fields->FlstFields->count(); ++i)
        listed = listed || fields->FlstFields->item(i)->text() == longest;
    ASSERT_TRUE(listed);
    const int needed = fields->FlstFields->fontMetrics().horizontalAdvance(longest) + 16 + 4;
    EXPECT_GE(fields->FlstFields->viewport()->width(), needed);
}

// The events dqtool designer --play replays dock and float the windows.
TEST_F(ToolDocking, PlayedDockEventsDockAndFloatTheWindows)
{
    struct Case
    {
        const char *Line;
        bool Inspector;  // which window
        int Site;        // 0 floating, 1 left, 2 right
    } cases[] = {
        {"dock inspector right", true, 2},
        {"dock fields left", false, 1},
        {"dock inspector left", true, 1},
        {"dock inspector float", true, 0},
        {"dock fields float", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        QString error;
        ASSERT_TRUE(DQPlayDesignerEvent(Form, QString::fromLatin1(c.Line), error)) << error.toStdString();
        QWidget *window = c.Inspector ? static_cast<QWidget *>(Inspector()) : Form->InsFieldsWindow();
        TDQDockSite *expected = c.Site == 1 ? Docks()->LeftSite() : c.Site == 2 ? Docks()->RightSite() : nullptr;
        EXPECT_EQ(TDQDockHost::HostSite(window), expected);
    }
}

// The object palette hidden through Tools, Tool bars stays hidden at the
// next start: the page editor's section holds it, with the selection mode.
TEST_F(ToolDocking, AHiddenPaletteStaysHiddenAfterAReopen)
{
    QWidget *palette = Form->PageView()->Palette();
    Session->SelectTab(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(palette->isVisible());
    QAction *item = Form->PageMenus()->Item(QStringLiteral("itmObjectPalette"));
    ASSERT_NE(item, nullptr);
    Form->PageMenus()->Refresh();
    ASSERT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(palette->isVisible());
    // The designer window's own place and size come back with it.
    Form->setGeometry(60, 50, 1100, 740);
    Form->close();
    {
        TRegIniFile reg(DQDesignerRegKey());
        const QString section = QStringLiteral("Form\\DQReportPageEditor");
        EXPECT_EQ(reg.ReadString(section, QStringLiteral("TDQToolbarComponent_Visible"), QString()), QStringLiteral("0"));
        EXPECT_EQ(reg.ReadString(section, QStringLiteral("Selection"), QString()), QStringLiteral("0"));
    }
    Session.reset();
    Report->FDesigner = nullptr;
    Session = DQCreateDesignSession();
    Form = dynamic_cast<TDQDesignerForm *>(Session->Window());
    Session->Prepare({.Report = Report.get()});
    Report->FDesigner = Session.get();
    Report->FDesigning = true;
    Form->Open();
    EXPECT_EQ(Form->geometry(), QRect(60, 50, 1100, 740));
    EXPECT_FALSE(Form->OpensMaximized());
    Session->SelectTab(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form->PageView()->Palette()->isVisible());
    Form->PageMenus()->Refresh();
    EXPECT_FALSE(Form->PageMenus()->Item(QStringLiteral("itmObjectPalette"))->isChecked());
    // Shown again, it comes back shown.
    Form->PageMenus()->Item(QStringLiteral("itmObjectPalette"))->trigger();
    Form->close();
    Reopen();
    Session->SelectTab(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->PageView()->Palette()->isVisible());
}

// The insert-fields window rolled up while docked keeps its lists' split:
// rolled down again, and after a close and a reopen, the data-set list is
// as tall as it was.
TEST_F(ToolDocking, ARolledUpInsertFieldsWindowKeepsItsSplit)
{
    TDQInsFieldsForm *fields = Form->InsFieldsWindow();
    fields->show();
    fields->resize(250, 400);
    ASSERT_TRUE(Docks()->Dock(fields, Docks()->RightSite()));
    QCoreApplication::processEvents();
    fields->SetSplitterPos(200);
    QCoreApplication::processEvents();
    ASSERT_EQ(fields->SplitterPos(), 200);
    QWidget *caption = Caption(fields);
    ASSERT_TRUE(caption);
    auto dblclick = [caption] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(30, 8), QPointF(caption->mapToGlobal(QPoint(30, 8))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &e);
        QCoreApplication::processEvents();
    };
    dblclick();
    ASSERT_TRUE(TDQDockHost::RolledUp(fields));
    dblclick();
    ASSERT_FALSE(TDQDockHost::RolledUp(fields));
    EXPECT_EQ(fields->SplitterPos(), 200);

    dblclick();
    ASSERT_TRUE(TDQDockHost::RolledUp(fields));
    Form->close();
    {
        TRegIniFile reg(DQDesignerRegKey());
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("Form\\TDQInsFieldsForm"), QStringLiteral("SplitPos"), -1), 200);
    }
    Reopen();
    fields = Form->InsFieldsWindow();
    ASSERT_EQ(TDQDockHost::HostSite(fields), Docks()->RightSite());
    ASSERT_TRUE(fields->isVisible());
    EXPECT_EQ(fields->SplitterPos(), 200);
}

// A dialog that a row of the floating inspector opens (the text editor of
// a Memo row) is the inspector's own: the inspector stays in sight while it
// is open, where another modal dialog over the designer sends it aside.
TEST_F(ToolDocking, TheFloatingInspectorStaysShownWhileItsRowsDialogIsOpen)
{
    auto *band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("MasterData1"), 10);
    templateparts::AddMemo(Page, band, QStringLiteral("Memo1"), QStringLiteral("x"));
    Reopen();
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp && Docks());
    insp->show();
    Docks()->Float(insp, Form->mapToGlobal(QPoint(300, 200)));
    ASSERT_TRUE(insp->isWindow());
    insp->RefreshObjects();
    const int line = insp->ObjectCombo()->findText(QStringLiteral("Memo1 "), Qt::MatchStartsWith);
    ASSERT_GE(line, 0);
    emit insp->ObjectCombo()->activated(line);
    QCoreApplication::processEvents();
    TDQPropertyInspectorItem *memo = insp->Inspector()->FindRow(QStringLiteral("Memo"));
    ASSERT_NE(memo, nullptr);
    QApplication::setActiveWindow(insp);
    QCoreApplication::processEvents();
    bool opened = false, shown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        opened = dialog != nullptr;
        QCoreApplication::processEvents();
        shown = insp->isVisible();
        if (dialog)
            dialog->reject();
    });
    memo->Editor()->Edit();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shown) << "the inspector stepped aside for its own dialog";
    QCoreApplication::processEvents();
    EXPECT_TRUE(insp->isVisible());
}
