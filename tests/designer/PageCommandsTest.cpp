// The page editor's command state (one table of situations: tab, page
// kind, selection, clipboard, restrictions, histories, the script editor)
// and the page's pop-up menu for bands, text objects and mixed selections.
#include <gtest/gtest.h>

#include <initializer_list>

#include "report/designer/CommandState.h"
#include "report/designer/PagePopup.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "tests/designer/DesignerFixture.h"

// Checks which designer commands are enabled in a given situation, and which entries the page's
// pop-up menu then shows. The state table feeds hand-made inputs to DQEvaluatePageCommands, so it
// needs no session. The pop-up tests run a real session: it must be started and a page tab
// selected, then the inputs are read from its selection, evaluated to states, and the states
// passed on to build the menu entries. The last test deletes pages through the page editor and
// counts pages and questions.
TEST(PageCommands, StateTable)
{
    struct TCase
    {
        const char *Name;
        TDQPageCommandInputs In;
        // A command named in neither list is not checked for that row. An initializer_list does
        // not own its elements; they live as long as the cases array, so a row copied elsewhere
        // must not outlive it.
        std::initializer_list<TDQPageCommand> On, Off;
    };
    // The situations are built by copying and changing one field or a few, so a change to a base
    // also reaches the ones copied from it: this one feeds two, and two feeds the dialog, script
    // and restricted inputs.
    TDQPageCommandInputs pageNothing;
    pageNothing.PageTab = pageNothing.ReportPage = true;
    TDQPageCommandInputs oneMemo = pageNothing;
    oneMemo.SelCount = 1;
    oneMemo.SingleMemo = true;
    oneMemo.UndoCount = 2;
    TDQPageCommandInputs oneBand = pageNothing;
    oneBand.SelCount = 1;
    oneBand.SingleBand = true;
    TDQPageCommandInputs two = pageNothing;
    two.SelCount = 2;
    two.ClipboardHasObjects = true;
    TDQPageCommandInputs dialogTwo = two;
    // The copy still says report page, so this flag has to be cleared before the dialog flag is
    // set.
    dialogTwo.ReportPage = false;
    dialogTwo.DialogPage = true;
    // Keeps the two selected objects of its base, which is why the alignment and size commands are
    // still expected on although no page tab is active.
    TDQPageCommandInputs script = two;
    script.PageTab = false;
    script.CodeCanUndo = true;
    script.CodeCanPaste = true;
    TDQPageCommandInputs scriptReadOnly = script;
    // Undo and paste remain possible according to the copied inputs, so their being off in this
    // row comes from the read-only flag; copying needs only the selected text.
    scriptReadOnly.CodeReadOnly = true;
    scriptReadOnly.CodeHasSelection = scriptReadOnly.CodeHasText = true;
    TDQPageCommandInputs scriptSelected = script;
    scriptSelected.CodeHasSelection = scriptSelected.CodeHasText = true;
    scriptSelected.CodeCanUndo = false;
    scriptSelected.CodeCanRedo = true;
    TDQPageCommandInputs restricted = two;
    // Two objects are selected and the clipboard is filled, so the restrictions alone turn these
    // commands off. Cut goes with the ban on deleting, paste with the ban on creating, and copy
    // stays on.
    restricted.Restrictions = TDQDesignerRestrictions{dqdrDontDeleteObj, dqdrDontCreateObj};
    TDQPageCommandInputs preview = pageNothing;
    // The only difference from the first situation, where dqpcExtraTools is expected on.
    preview.PreviewDesignReport = true;
    const TCase cases[] = {
        {"a page tab with nothing selected: the order bar buttons but not the menu items",
         pageNothing,
         {dqpcPalette, dqpcBringToFrontBar, dqpcSendToBackBar, dqpcSelectAll, dqpcShowGrid, dqpcZoom,
          dqpcFindReplace, dqpcExtraTools},
         {dqpcBringToFrontMenu, dqpcSendToBackMenu, dqpcCut, dqpcCopy, dqpcPaste, dqpcDelete, dqpcEdit,
          dqpcFrameBar, dqpcTextBar, dqpcUndo, dqpcAlignWindow, dqpcExpression}},
        {"one text object",
         oneMemo,
         {dqpcTextBar, dqpcFrameBar, dqpcEdit, dqpcCut, dqpcDelete, dqpcUndo, dqpcAlignWindow, dqpcExpression,
          dqpcDataField, dqpcBringToFrontMenu},
         {dqpcAlignTwo, dqpcSize, dqpcRedo, dqpcPaste}},
        {"one band: no text or frame formats", oneBand, {dqpcEdit}, {dqpcTextBar, dqpcFrameBar}},
        {"two objects with objects on the clipboard",
         two,
         {dqpcTextBar, dqpcFrameBar, dqpcAlignTwo, dqpcSize, dqpcPaste},
         {dqpcEdit, dqpcExpression}},
        {"a dialog page has no formats and no zoom", dialogTwo, {dqpcAlignTwo}, {dqpcTextBar, dqpcFrameBar, dqpcZoom}},
        {"the script tab: the script editor's clipboard and undo, the page's alignment",
         script,
         {dqpcPaste, dqpcUndo, dqpcAlignTwo, dqpcSize, dqpcExpression},
         {dqpcCut, dqpcCopy, dqpcRedo, dqpcPalette, dqpcFindReplace, dqpcSelectAll, dqpcBringToFrontBar,
          dqpcInsertFields}},
        {"a read-only script", scriptReadOnly, {dqpcAlignTwo, dqpcCopy, dqpcSelectAll}, {dqpcPaste, dqpcUndo, dqpcCut}},
        {"script text selected, an undone edit",
         scriptSelected,
         {dqpcCut, dqpcCopy, dqpcPaste, dqpcRedo, dqpcSelectAll},
         {dqpcUndo, dqpcDelete, dqpcEdit, dqpcBringToFrontBar}},
        {"restrictions", restricted, {dqpcCopy}, {dqpcCut, dqpcDelete, dqpcPaste}},
        {"a previewed report's template", preview, {dqpcPalette}, {dqpcExtraTools}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDQPageCommandStates s = DQEvaluatePageCommands(c.In);
        for (TDQPageCommand on : c.On)
            EXPECT_TRUE(s[on]) << qPrintable(DQPageCommandName(on));
        for (TDQPageCommand off : c.Off)
            EXPECT_FALSE(s[off]) << qPrintable(DQPageCommandName(off));
    }
}

class DesignerPagePopup : public TDesignerTestBench
{
protected:
    TDQView *PopupBand(int Kind)
    {
        std::unique_ptr<TDQCustomView> made = DQCreateBand(Kind);
        // Ownership is given up here and the cast result is used unchecked, so Kind must be one
        // that yields a TDQView.
        auto *band = dynamic_cast<TDQView *>(made.release());
        band->SetParentPage(Page1);
        band->SetParentReport(Report.get());
        band->CreateName(Report.get());
        return band;
    }
    // Replaces the session's selection, then evaluates the states, in that order because the
    // inputs are read from the session. Owner is an output, filled while the entries are built;
    // captions, enabled and checked flags are dropped.
    QList<TDQPopupEntryKind> Kinds(const QList<TDQView *> &Selection, TDQView *&Owner)
    {
        // Without this the objects of the previous call would stay selected and change the menu.
        Session->UnSelectAll();
        for (TDQView *v : Selection)
            Session->Selection().Select(v);
        const TDQPageCommandStates s = DQEvaluatePageCommands(DQPageCommandInputs(*Session));
        QList<TDQPopupEntryKind> kinds;
        for (const TDQPopupEntry &e : DQPagePopupEntries(*Session, s, false, Owner))
            kinds << e.Kind;
        return kinds;
    }
};

TEST_F(DesignerPagePopup, EntriesFollowTheSelection)
{
    Session->Start();
    // Tab 2 shows Page1, as the script and the data page come before it.
    Session->SelectTab(2);
    TDQView *band1 = PopupBand(dqbtMasterData);
    TDQView *band2 = PopupBand(dqbtPageHeader);
    auto *memo = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("PopupMemo"), 10, 10, 30, 6);
    const QList<TDQPopupEntryKind> fixed = {dqpeCut, dqpeCopy, dqpePaste, dqpeDelete,
                                            dqpeSeparator, dqpeFrame, dqpeEdit, dqpeClearContents};
    const QList<TDQPopupEntryKind> tail = {dqpeSeparator, dqpeProperties};
    TDQView *owner = nullptr;
    const QList<TDQPopupEntryKind> bandEntries = {dqpeAutoArrange, dqpeObjectEntries};
    const QList<TDQPopupEntryKind> objectEntries = {dqpeObjectEntries};
    EXPECT_EQ(Kinds({band1}, owner), fixed + bandEntries + tail);
    EXPECT_EQ(owner, band1);
    EXPECT_EQ(Kinds({memo}, owner), fixed + objectEntries + tail);
    EXPECT_EQ(Kinds({band1, memo}, owner), fixed + tail);
    // Owner was band1 after the first call, so null here shows that a later call resets it instead
    // of leaving the old object.
    EXPECT_EQ(owner, nullptr);
    // Two bands of different classes: neither.
    EXPECT_EQ(Kinds({band1, band2}, owner), fixed + tail);
    EXPECT_EQ(Kinds({}, owner), fixed + tail);

    // Frame... goes with the frame bar: off for a single band.
    Session->UnSelectAll();
    Session->Selection().Select(band1);
    const TDQPageCommandStates s = DQEvaluatePageCommands(DQPageCommandInputs(*Session));
    // Passes true where Kinds passes false; the last entry, the properties one, is then expected
    // to be checked.
    const QList<TDQPopupEntry> entries = DQPagePopupEntries(*Session, s, true, owner);
    // Index 5 counts from the fixed part: cut, copy, paste, delete, separator, frame.
    EXPECT_FALSE(entries[5].Enabled);
    EXPECT_TRUE(entries.last().Checked);
    EXPECT_EQ(entries.last().Caption, 45211);
}

TEST_F(DesignerPagePopup, DeletingAPageAsksAndKeepsTwoPages)
{
    Session->Start();
    Session->SelectTab(3);
    auto *editor = Session->PageEditor();
    ASSERT_NE(editor, nullptr);
    const int pages = Report->Pages()->Count();
    // No: the page stays.
    Prompts.Answer = dqanNo;
    editor->Editor_BtnDeletePageClick();
    EXPECT_EQ(Prompts.Questions.size(), 1);
    EXPECT_EQ(Report->Pages()->Count(), pages);
    Prompts.Answer = dqanYes;
    editor->Editor_BtnDeletePageClick();
    EXPECT_EQ(Report->Pages()->Count(), pages - 1);
    // Down to the data page and one more: refused without a question.
    while (Report->Pages()->Count() > 2) {
        // The answer is still yes, which the loop relies on: with a no the count would stay above
        // 2 and it would not end. The editor is fetched from the session again after each switch.
        Session->SelectTab(2);
        Session->PageEditor()->Editor_BtnDeletePageClick();
    }
    // The count is taken just before the refused click, so an equal count afterwards proves no
    // question was asked, even though the answer would have been yes.
    const qsizetype asked = Prompts.Questions.size();
    Session->SelectTab(2);
    Session->PageEditor()->Editor_BtnDeletePageClick();
    EXPECT_EQ(Report->Pages()->Count(), 2);
    EXPECT_EQ(Prompts.Questions.size(), asked);
}
