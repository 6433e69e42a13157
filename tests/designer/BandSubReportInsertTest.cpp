// The band tool and the sub-report tool: the kinds the band-type chooser
// offers, a band inserted with the chooser's answer (and nothing without
// one), a sub-report with the page it prints, and undo and redo of that
// page together with the object.
#include <gtest/gtest.h>

#include "report/designer/BandChooser.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "tests/designer/DesignerFixture.h"

// Checks how bands and sub-reports get onto a page, from the offered choice to the inserted
// object. The first test calls the choice function alone with a list of kinds; the others run a
// designer session. There the fixture's chooser callback records each offer in Asked and replies
// from Answer, while simulated mouse input makes the editor ask and insert. Open has to run before
// Click, because it sets Editor and installs the callback. Results are read back from the page,
// the undo history and the window's tabs.
TEST(BandChooser, OfferedKindsTable)
{
    // OnPage holds the kinds reported as already present, Off the ones that must then be disabled;
    // every kind missing from Off must be enabled.
    struct TCase
    {
        const char *Name;
        bool IsSubreport;
        QList<int> OnPage;
        QList<int> Off;
        int Selected;
    };
    const TCase cases[] = {
        {"an empty page offers every kind", false, {}, {}, dqbtReportTitle},
        {"a page header already there is off", false, {dqbtPageHeader}, {dqbtPageHeader}, dqbtReportTitle},
        {"a title already there moves the preselection on", false, {dqbtReportTitle}, {dqbtReportTitle},
         dqbtReportSummary},
        {"master data and groups may repeat", false, {dqbtMasterData, dqbtGroupHeader, dqbtCrossHeader, dqbtChild},
         {}, dqbtReportTitle},
        {"a child sub-report page has no titles, page or column bands", true, {},
         {dqbtReportTitle, dqbtReportSummary, dqbtPageHeader, dqbtPageFooter, dqbtColumnHeader, dqbtColumnFooter},
         dqbtHeader},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The presence test is passed in as a function, so a row's list can take the place of a
        // real page.
        const TDQBandChoice choice = DQBandChoicesOf(c.IsSubreport, [&c](int t) { return c.OnPage.contains(t); });
        for (int t = 0; t < DQChooserBandKinds; ++t)
            EXPECT_EQ(choice.Enabled[size_t(t)], !c.Off.contains(t)) << t;
        EXPECT_EQ(choice.Selected, c.Selected);
    }
    // One keyword per chooser kind. The lookup gives -1 for "None", which can't be confused with a
    // kind, since those count from 0.
    EXPECT_EQ(DQBandKindKeywords().size(), DQChooserBandKinds);
    EXPECT_EQ(DQBandKindOfKeyword(QStringLiteral("detaildata")), int(dqbtDetailData));
    EXPECT_EQ(DQBandKindOfKeyword(QStringLiteral("Child")), int(dqbtChild));
    EXPECT_EQ(DQBandKindOfKeyword(QStringLiteral("None")), -1);
}

class DesignerBandInsert : public TDesignerTestBench
{
protected:
    void Open()
    {
        // An aligned grid of 8 screen pixels makes the positions and sizes expected below exact.
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridSizePT = 8;
        grid.GridAlign = true;
        Session->SetGrid(grid);
        Session->Dialogs.BandChooser = [this](const TDQBandChoice &Choice, int &Kind) {
            // Recorded before the answer is looked at, so a cancelled request counts in Asked too.
            Asked << Choice;
            if (Answer < -1)
                return false;
            // With -1 Kind is left as the caller set it, which is how the preselection gets
            // accepted.
            if (Answer >= 0)
                Kind = Answer;
            return true;
        };
        Session->Start();
        Session->SelectTab(2);
        ASSERT_EQ(Session->CurrentPage(), Page1);
        Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        ASSERT_NE(Editor, nullptr);
    }
    // Press and release fall on the same point, so nothing is dragged and the size is the editor's
    // own choice. The tool is chosen anew each time because the editor drops back to dqtlNone
    // after use.
    void Click(int Tool, QPoint At)
    {
        Editor->ChooseTool(Tool);
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, At.x(), At.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Press, At.x(), At.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Release, At.x(), At.y()));
    }
    TDQCustomBandView *FirstBand() const
    {
        for (TDQView *v : Page1->PageObjects())
            if (auto *b = dynamic_cast<TDQCustomBandView *>(v))
                return b;
        return nullptr;
    }
    TDQReportPageEditor *Editor = nullptr;
    QList<TDQBandChoice> Asked;
    int Answer = -1;  // -1 the preselection, below -1 Cancel
};

TEST_F(DesignerBandInsert, ChosenBandSpansTheWorkspaceAndGoesUnderTheObjects)
{
    Open();
    // The memo is there first, so finding the band at the front of the list proves it was put
    // before existing objects and not appended.
    auto *memo = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Memo1"), 10, 10, 50, 20);
    Session->SetObjectID(memo);
    Answer = dqbtMasterData;
    const int undo = Session->History().UndoCount();
    Click(dqtlBand, {13, 101});
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_FALSE(Asked[0].IsSubreport);
    TDQCustomBandView *band = FirstBand();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BandType(), dqbtMasterData);
    EXPECT_EQ(Page1->PageObjects().first(), band);
    const int ws = Editor->Geometry().Workspace.width();
    // The click at 13, 101 goes down to the grid lines before it: 13 / 8 = 1 gives 8, and 101 / 8
    // = 12 gives 96. The width is cut to whole grid steps likewise, and the height is three steps.
    EXPECT_EQ(band->DesignLeft(), 8);
    EXPECT_EQ(band->DesignTop(), 96);
    EXPECT_EQ(band->DesignWidth(), ws / 8 * 8);
    EXPECT_EQ(band->DesignHeight(), 24);
    EXPECT_TRUE(Session->Selection().Contains(band));
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    EXPECT_EQ(Editor->SelectedTool(), dqtlNone);

    // A kind the page already holds once is offered no more.
    Answer = -1;
    Click(dqtlBand, {13, 301});
    ASSERT_EQ(Asked.size(), 2);
    // Master data may repeat, so it stays on offer. The title is still free and preselected;
    // accepting it here is what turns it off in the third offer.
    EXPECT_TRUE(Asked[1].Enabled[dqbtMasterData]);
    EXPECT_EQ(Asked[1].Selected, int(dqbtReportTitle));
    Answer = dqbtReportTitle;
    Click(dqtlBand, {13, 401});
    ASSERT_EQ(Asked.size(), 3);
    EXPECT_FALSE(Asked[2].Enabled[dqbtReportTitle]);
}

TEST_F(DesignerBandInsert, CancelRefusedAnswerOrNoChooserInsertNothing)
{
    Open();
    struct TCase
    {
        const char *Name;
        int Answer;
        bool Chooser;
    };
    const TCase cases[] = {
        {"Cancel", -2, true},
        {"an answer out of range", 99, true},
        {"no chooser", -1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // This is the last row, so the rows before it still have their chooser.
        if (!c.Chooser)
            Session->Dialogs.BandChooser = nullptr;
        Answer = c.Answer;
        const qsizetype count = Page1->PageObjects().size();
        const int undo = Session->History().UndoCount();
        Click(dqtlBand, {40, 40});
        EXPECT_EQ(Page1->PageObjects().size(), count);
        EXPECT_EQ(Session->History().UndoCount(), undo);
        // The tool is let go even when nothing was inserted.
        EXPECT_EQ(Editor->SelectedTool(), dqtlNone);
    }
    // A kind already on the page is refused even when answered by a script.
    Open();
    Answer = dqbtPageHeader;
    Click(dqtlBand, {40, 40});
    // Counted after the first click, so an unchanged number means the second page header was
    // turned down.
    const qsizetype count = Page1->PageObjects().size();
    Click(dqtlBand, {40, 140});
    EXPECT_EQ(Page1->PageObjects().size(), count);
}

TEST_F(DesignerBandInsert, CrossTabBandIsFortyPixelsWide)
{
    Open();
    Answer = dqbtCrossMasterData;
    // Dragged by hand instead of using Click: the drag is 200 wide, yet the band must come out 40
    // wide, five grid steps.
    Editor->ChooseTool(dqtlBand);
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 100, 100));
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Press, 100, 100));
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 300, 200));
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Release, 300, 200));
    TDQCustomBandView *band = FirstBand();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->DesignWidth(), 40);
}

TEST_F(DesignerBandInsert, SubReportAddsItsPageAndUndoTakesItAway)
{
    // Unusual paper, bin and margin values, so that a new page with mere defaults would fail the
    // comparisons below.
    Page1->ChangePaper(256, 150000, 100000, 7, Page1->PageOrientation());
    Page1->SetmmMarginRight(12000);
    Open();
    const int pages = Report->Pages()->Count();
    Click(dqtlSubReport, {40, 40});
    // The sub-report is looked for at the end of the list, whereas a band goes to the front. On an
    // empty list value() gives null instead of reading out of range.
    auto *sub = dynamic_cast<TDQSubReportView *>(Page1->PageObjects().value(Page1->PageObjects().size() - 1));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(Report->Pages()->Count(), pages + 1);
    // Pages count from 0, so the old page count is the index of the page just added.
    EXPECT_EQ(sub->SubPage(), pages);
    auto *added = dynamic_cast<TDQReportPage *>(Report->Pages()->Pages(pages));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->PageSize(), 256);
    EXPECT_EQ(added->PageWidth(), Page1->PageWidth());
    EXPECT_EQ(added->PageHeight(), Page1->PageHeight());
    EXPECT_EQ(added->PageBin(), 7);
    EXPECT_EQ(added->mmMarginRight(), 12000);
    EXPECT_FALSE(added->GetName().isEmpty());
    // The window has one tab more than the report has pages, both before and after the insertion.
    EXPECT_EQ(Window->Tabs.size(), pages + 2);

    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Report->Pages()->Count(), pages);
    EXPECT_EQ(Window->Tabs.size(), pages + 1);
    ASSERT_TRUE(Session->History().Redo());
    ASSERT_EQ(Report->Pages()->Count(), pages + 1);
    // Fetched again because undo took the earlier object off the page, so the old pointer must not
    // be used after redo.
    sub = dynamic_cast<TDQSubReportView *>(Page1->PageObjects().value(Page1->PageObjects().size() - 1));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->SubPage(), pages);

    // Once the user put something on the page, undo keeps it.
    templateparts::Add<TDQMemoView>(static_cast<TDQReportPage *>(Report->Pages()->Pages(pages)), QStringLiteral("OnSubPage"), 0, 0, 10, 10);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Report->Pages()->Count(), pages + 1);
}
