// The object inspector window where the settings put it: its bounds,
// visibility and splitters read when the designer opens and written back
// when it closes, so that the window comes back where it was left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/core/IniFile.h"
#include "platform/core/Settings.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/inspector/InspForm.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

class InspectorPlacement : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        MakeReport(400, 300);
        OpenDesigner(900, 700);
    }
    // The inspector window (a tool window of the designer window).
    TDQInspForm *Inspector() const
    {
        for (QObject *o : Form->children())
            if (auto *insp = dynamic_cast<TDQInspForm *>(o))
                return insp;
        return nullptr;
    }
    QString IniPath(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    QTemporaryDir Dir;
};

const QString InspPlaceSection = QStringLiteral("Form\\DQNew_TDQInspForm");
const QString InspSplitSection = QStringLiteral("Form\\TDQInspForm");

} // namespace

TEST_F(InspectorPlacement, StoredPlacesAreAppliedToTheInspector)
{
    ASSERT_TRUE(Inspector());
    const QRect start = Inspector()->geometry();
    struct Case
    {
        const char *Name;
        QStringList Values; // "name=value" in the inspector's place section
        QRect Bounds;       // empty: as it was
        bool Visible;
    } cases[] = {
        {"floating with its bounds",
         {"XPosition=30", "YPosition=40", "Width=260", "Height=420", "isVisible=1", "Maximized=0"},
         QRect(30, 40, 260, 420),
         true},
        {"too small is enlarged",
         {"XPosition=5", "YPosition=6", "Width=50", "Height=10", "Maximized=0"},
         QRect(5, 6, 100, 40),
         true},
        {"maximized keeps its bounds", {"XPosition=1", "YPosition=2", "Width=300", "Height=300"}, QRect(), true},
        {"hidden", {"isVisible=0", "Maximized=0", "XPosition=30", "YPosition=40", "Width=260", "Height=420"},
         QRect(30, 40, 260, 420), false},
        {"nothing stored", {}, QRect(), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TIniFile ini(IniPath("case") + QString::number(n++));
        for (const QString &v : c.Values)
            ini.WriteString(InspPlaceSection, v.section(u'=', 0, 0), v.section(u'=', 1));
        Inspector()->setGeometry(start);
        Inspector()->show();
        Session->LoadIni(&ini);
        QCoreApplication::processEvents();
        EXPECT_EQ(Inspector()->geometry(), c.Bounds.isEmpty() ? start : c.Bounds);
        EXPECT_EQ(Inspector()->isVisible(), c.Visible);
        // Shown with the designer again unless kept hidden.
        Form->hide();
        Inspector()->hide();
        Form->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Inspector()->isVisible(), c.Visible);
    }
}

TEST_F(InspectorPlacement, PlaceAndSplittersRoundTripThroughTheSettings)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp);
    insp->setGeometry(55, 66, 300, 480);
    QCoreApplication::processEvents();
    insp->SetSplitterPos(120);
    insp->SetSplitterPos1(250);
    ASSERT_EQ(insp->SplitterPos(), 120);
    const int grid = insp->SplitterPos1();
    {
        TIniFile ini(IniPath("saved.ini"));
        Session->SaveIni(&ini);
        EXPECT_EQ(ini.ReadInteger(InspPlaceSection, QStringLiteral("XPosition"), -1), 55);
        EXPECT_EQ(ini.ReadInteger(InspPlaceSection, QStringLiteral("YPosition"), -1), 66);
        EXPECT_EQ(ini.ReadInteger(InspPlaceSection, QStringLiteral("Width"), -1), 300);
        EXPECT_EQ(ini.ReadInteger(InspPlaceSection, QStringLiteral("Height"), -1), 480);
        EXPECT_EQ(ini.ReadString(InspPlaceSection, QStringLiteral("isVisible"), QString()), QStringLiteral("1"));
        EXPECT_EQ(ini.ReadString(InspPlaceSection, QStringLiteral("Maximized"), QString()), QStringLiteral("0"));
        EXPECT_EQ(ini.ReadInteger(InspSplitSection, QStringLiteral("SplitPos"), -1), 120);
        EXPECT_EQ(ini.ReadInteger(InspSplitSection, QStringLiteral("SplitPos1"), -1), grid);
    }
    // Closed, the designer writes them to the user's settings; a new
    // designer puts its inspector where this one was left (the settings
    // are read before the window first shows).
    Session->SaveIni();
    TearDown();
    Session = DQCreateDesignSession();
    Form = dynamic_cast<TDQDesignerForm *>(Session->Window());
    Session->Prepare({.Report = Report.get()});
    Report->FDesigner = Session.get();
    TDQInspForm *again = Inspector();
    ASSERT_TRUE(again);
    Form->Open();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->geometry(), QRect(55, 66, 300, 480));
    EXPECT_EQ(again->SplitterPos(), 120);
    EXPECT_EQ(again->SplitterPos1(), grid);

    // Hidden by the user, it is stored hidden and stays hidden next time.
    again->hide();
    TIniFile hidden(IniPath("hidden.ini"));
    Session->SaveIni(&hidden);
    EXPECT_EQ(hidden.ReadString(InspPlaceSection, QStringLiteral("isVisible"), QString()), QStringLiteral("0"));
}

// A modal dialog over the designer (page setup, the print dialog, the
// preview) is not hidden under the inspector: it steps aside while the
// dialog is open and comes back after; its own dialogs leave it shown.
TEST_F(InspectorPlacement, TheInspectorStepsAsideForModalDialogs)
{
    TDQInspForm *insp = Inspector();
    ASSERT_TRUE(insp);
    ASSERT_TRUE(insp->isVisible());
    for (bool ownDialog : {false, true}) {
        SCOPED_TRACE(ownDialog);
        QDialog dialog(ownDialog ? static_cast<QWidget *>(insp) : static_cast<QWidget *>(Form));
        bool shownDuring = true;
        QTimer::singleShot(0, &dialog, [&] {
            shownDuring = insp->isVisible();
            dialog.reject();
        });
        dialog.exec();
        QCoreApplication::processEvents();
        EXPECT_EQ(shownDuring, ownDialog);
        EXPECT_TRUE(insp->isVisible());
    }
}

// The inspector opens showing the page, not an empty grid waiting for a
// click.
TEST_F(InspectorPlacement, TheInspectorOpensOnThePage)
{
    ASSERT_TRUE(Inspector());
    EXPECT_EQ(Inspector()->SelectedObjectName(), Page->GetName());
}

// So it does after a page tab is chosen, from the script tab or the page's
// own tab again, with nothing selected.
TEST_F(InspectorPlacement, TheInspectorShowsThePageAfterAPageTabIsChosen)
{
    ASSERT_TRUE(Inspector());
    for (int from : {0, 2}) {
        SCOPED_TRACE(from);
        Session->SelectTab(from);
        Session->SelectTab(2);
        QCoreApplication::processEvents();
        EXPECT_EQ(Inspector()->SelectedObjectName(), Page->GetName());
        EXPECT_EQ(Inspector()->Inspector()->ObjectCount(), 1);
    }
    // Objects chosen by name (dqtool designer --select) are named in the
    // object list as well as shown in the grid.
    auto *memo = templateparts::Add<TDQMemoView>(Page, QStringLiteral("ChosenMemo"), 10, 10, 30, 6);
    ASSERT_EQ(Session->SelectByNames({QStringLiteral("ChosenMemo")}), 1);
    EXPECT_EQ(Inspector()->SelectedObjectName(), QStringLiteral("ChosenMemo"));
    ASSERT_EQ(Inspector()->Inspector()->ObjectCount(), 1);
    EXPECT_EQ(Inspector()->Inspector()->Object(0), memo);
}

namespace {

// A designer window over a settings file of its own.
class DesignerWindowPlace : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        SetRegistryFileName(Dir.filePath(QStringLiteral("registry.ini")));
        MakeReport(400, 300);
    }
    void TearDown() override
    {
        TDesignerWindowBench::TearDown();
        SetRegistryFileName(QString());
    }
    QTemporaryDir Dir;
};

} // namespace

// The designer opens maximized the first time; its bounds and state are
// kept when it closes and come back when it opens again.
TEST_F(DesignerWindowPlace, BoundsAndStateComeBackAfterACloseAndReopen)
{
    OpenDesigner(900, 700);
    EXPECT_TRUE(Form->OpensMaximized());
    Form->setGeometry(30, 40, 1200, 800);
    const QRect left = Form->geometry();  // the window keeps its smallest size
    Form->close();
    TRegIniFile reg(DQRegRootKey + QStringLiteral("\\DQReport"));
    const QString section = QStringLiteral("Form\\TDQDesignerForm");
    EXPECT_EQ(reg.ReadInteger(section, QStringLiteral("XPosition"), -1), left.x());
    EXPECT_EQ(reg.ReadInteger(section, QStringLiteral("YPosition"), -1), left.y());
    EXPECT_EQ(reg.ReadInteger(section, QStringLiteral("Width"), -1), left.width());
    EXPECT_EQ(reg.ReadInteger(section, QStringLiteral("Height"), -1), left.height());
    EXPECT_FALSE(reg.ReadBool(section, QStringLiteral("Maximized"), true));

    Session.reset();
    Report->FDesigner = nullptr;
    OpenDesigner(left.width(), left.height());
    EXPECT_FALSE(Form->OpensMaximized());
    EXPECT_EQ(Form->geometry(), left);
}
