// The text and frame tool bars' formatting commands by tag on a text
// object, a band and a line selected together: text formats reach the
// text object only, frame formats every object but the band; one undo
// step; a frame width that is no number changes nothing.
#include <gtest/gtest.h>

#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ReportStream.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

// Builds a page with a text object, a band and a line, all three selected, so that one command
// meets each kind at once. SetUp and TearDown are also called from inside a test to get a new page
// for each case, so they must stay a matching pair that can run repeatedly.
class DesignerFormatting : public TDesignerTestBench
{
protected:
    // The last-used formats are process-wide: each case puts them back.
    void TearDown() override
    {
        TDQDesigner::FormatDefaults() = Saved;
        TDesignerTestBench::TearDown();
    }
    void SetUp() override
    {
        // Saved before anything else, so that the copy holds the values from before the test and
        // TearDown puts those back.
        Saved = TDQDesigner::FormatDefaults();
        TDesignerTestBench::SetUp();
        Session->Start();
        Session->SelectTab(2);
        Memo = Add<TDQMemoView>(Page1, QStringLiteral("Memo"), 0, 30, 30, 5);
        Band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 0, 20);
        Line = Add<TDQLineView>(Page1, QStringLiteral("Line"), 0, 60, 30, 0);
        Session->SetObjectsID();
        // The casts give the list elements one common type, without which the loop's braced list
        // would not compile.
        for (TDQView *v : {static_cast<TDQView *>(Memo), static_cast<TDQView *>(Band), static_cast<TDQView *>(Line)}) {
            Session->Selection().Select(v);
        }
    }
    // Fetched on each call and not kept, because a repeated SetUp starts a session again and an
    // old pointer would belong to the one before.
    TDQReportPageEditor *Editor() { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    TDQMemoView *Memo = nullptr;
    TDQBandMasterData *Band = nullptr;
    TDQLineView *Line = nullptr;
    TDQFormatDefaults Saved;
};

TEST_F(DesignerFormatting, CommandsReachTheRightObjects)
{
    struct TCase
    {
        TDQFormatCommand Command;
        // State fills in what the user chose in the bar, and Applied tells whether one object
        // shows the result. Applied takes the object as an argument, so it also works on the
        // objects a repeated SetUp creates.
        std::function<void(TDQFormatState &)> State;
        std::function<bool(TDQView *)> Applied;
        bool TextOnly;
    };
    auto memoOf = [](TDQView *v) { return dynamic_cast<TDQMemoView *>(v); };
    const TCase cases[] = {
        {TDQFormatCommand::Bold, [](TDQFormatState &s) { s.Bold = true; },
         [&](TDQView *v) { return memoOf(v) && (DQGetFontStyle(memoOf(v)->Font()->Style()) & 2); }, true},
        {TDQFormatCommand::AlignRight, [](TDQFormatState &) {},
         [&](TDQView *v) { return memoOf(v) && memoOf(v)->HAlign() == dqhRight; }, true},
        {TDQFormatCommand::AlignBottom, [](TDQFormatState &) {},
         [&](TDQView *v) { return memoOf(v) && memoOf(v)->VAlign() == dqvBottom; }, true},
        {TDQFormatCommand::FontName, [](TDQFormatState &s) {
             // The choice is flagged as well as named. The check further down also wants character
             // set 0, even for a Chinese font.
             s.FontChosen = true;
             s.FontName = QStringLiteral("宋体");
         },
         [&](TDQView *v) {
             return memoOf(v) && memoOf(v)->Font()->Name() == QStringLiteral("宋体") && memoOf(v)->Font()->Charset() == 0;
         },
         true},
        {TDQFormatCommand::AllFrames, [](TDQFormatState &) {},
         [](TDQView *v) { return v->FLeftFrame->Visible() && v->FBottomFrame->Visible(); },
         false},
        {TDQFormatCommand::FillColor, [](TDQFormatState &s) { s.FillColor = 0x00FF00; }, [](TDQView *v) { return v->FillColor() == 0x00FF00; },
         false},
        {TDQFormatCommand::FrameWidth, [](TDQFormatState &s) { s.FrameWidthText = QStringLiteral("2"); },
         [](TDQView *v) { return v->FTopFrame->FmmWidth == DQToMMThousandths(2, dqutScreenPixels); }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Command));
        // Every case starts with an empty history, which the undo count of 1 below relies on, and
        // with the saved defaults. The pairs stay balanced: the framework's own SetUp comes before
        // the first call here and its TearDown after the last SetUp.
        TearDown();
        SetUp();
        TDQFormatState state;
        c.State(state);
        ASSERT_TRUE(Editor()->Editor_DoClick(c.Command, state));
        EXPECT_TRUE(c.Applied(Memo));
        EXPECT_FALSE(c.Applied(Band)) << "bands never take tool-bar formats";
        // The line takes frames, fill and width but no text format, so the expected value is the
        // opposite of TextOnly.
        EXPECT_EQ(c.Applied(Line), !c.TextOnly);
        EXPECT_EQ(Session->History().UndoCount(), 1);
        EXPECT_TRUE(Session->GetModified());
    }
    // Holds only because FrameWidth is the last case: the TearDown at the start of another one
    // would put the saved default back.
    EXPECT_EQ(TDQDesigner::FormatDefaults().FrameWidth, DQToMMThousandths(2, dqutScreenPixels))
        << "remembered for new objects";
}

TEST_F(DesignerFormatting, FrameWidthThatIsNoNumberChangesNothing)
{
    // The saved records of the page's objects are compared as bytes, which also catches a change
    // to a property no single check names.
    const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
    TDQFormatState state;
    state.FrameWidthText = QStringLiteral("wide");
    EXPECT_FALSE(Editor()->Editor_DoClick(TDQFormatCommand::FrameWidth, state));
    EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);
    EXPECT_EQ(Session->History().UndoCount(), 0);
    // With nothing selected a format records nothing.
    Session->UnSelectAll();
    // A width that is a number this time, so only the empty selection can be why nothing is
    // recorded.
    state.FrameWidthText = QStringLiteral("1");
    Editor()->Editor_DoClick(TDQFormatCommand::FrameWidth, state);
    EXPECT_EQ(Session->History().UndoCount(), 0);
}

TEST_F(DesignerFormatting, ClearContentsSparesBandsAndUndoes)
{
    Memo->Memo()->SetText(QStringLiteral("[Total]"));
    Band->Memo()->SetText(QStringLiteral("kept"));
    // Taken after both texts are set directly, past the history. The one undo step below is
    // therefore the clearing itself, and undoing it must bring back "[Total]".
    const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
    Editor()->padpopClearContentsClick();
    EXPECT_TRUE(Memo->Memo()->Text().isEmpty());
    // Trimmed so that a line end after the text does not matter. The band was selected too, so it
    // is spared for what it is.
    EXPECT_EQ(Band->Memo()->Text().trimmed(), QStringLiteral("kept"));
    EXPECT_TRUE(Session->GetModified());
    ASSERT_EQ(Session->History().UndoCount(), 1);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);
}
