// The command table, page operations (add, delete, move with sub-report
// renumbering), the close question, Save and Save as, Open of a damaged
// file, and the designer's start-up registration.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "report/designer/CommandState.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/AddIns.h"
#include "report/model/LineShape.h"
#include "report/model/OutlineSubReport.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

// --- the command table ------------------------------------------------------

TEST(DesignerCommands, TableDecidesEachCommandInOrder)
{
    // Starts each case from the same inputs, a report page on an active page tab with three
    // printers, and lets the case alter only what it is about. No state passes from one case to
    // the next.
    auto with = [](auto change) {
        TDQCommandInputs in;
        in.PageTabActive = true;
        in.ReportPage = true;
        in.PrinterCount = 3;
        change(in);
        return DQEvaluateCommands(in);
    };
    struct
    {
        const char *Name;
        std::function<void(TDQCommandInputs &)> Change;
        // Commands that a case expects enabled and disabled. A command in neither list is not
        // checked for that case.
        std::vector<TDQDesignerCommand> On, Off;
    } cases[] = {
        {"plain, unmodified", [](auto &) {},
         {dqcmOpen, dqcmNew, dqcmSaveAs, dqcmPreview, dqcmPrint, dqcmPageOptions, dqcmDeletePage, dqcmAddReportPage,
          dqcmShowGrid, dqcmZoom, dqcmDictionary},
         {dqcmSave, dqcmHeaderFooter, dqcmTemplatePreview}},
        {"modified", [](auto &in) { in.Modified = true; }, {dqcmSave}, {}},
        {"no saving", [](auto &in) {
             // Modified is set as well, to show that the restriction outweighs it: Save stays off
             // though there are changes.
             in.Modified = true;
             in.Restrictions.Include(dqdrDontSaveReport);
         },
         {}, {dqcmSave, dqcmSaveAs}},
        {"script tab, empty editor", [](auto &in) { in.PageTabActive = false; }, {dqcmOpen},
         {dqcmDeletePage, dqcmPageOptions, dqcmAddReportPage, dqcmShowGrid, dqcmZoom, dqcmCut, dqcmCopy, dqcmPaste,
          dqcmUndo, dqcmRedo, dqcmSelectAll, dqcmBringToFront}},
        // The page editor's verdicts (nothing selected, empty histories)
        // do not reach the script editor's commands.
        {"script tab, text selected, an edit to undo, text on the clipboard", [](auto &in) {
             in.PageTabActive = false;
             // CanRedo is left out and keeps its default, and Redo is expected off. Bring to front
             // is off on the script tab whatever the script's state.
             in.Script = {.HasSelection = true, .CanUndo = true, .CanPaste = true, .HasText = true};
             for (TDQDesignerCommand c : {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo, dqcmRedo, dqcmBringToFront})
                 in.PageEditorMissing[c] = true;
         },
         {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo, dqcmSelectAll}, {dqcmRedo, dqcmBringToFront, dqcmSendToBack}},
        {"script tab, caret only, an undone edit", [](auto &in) {
             in.PageTabActive = false;
             // Without a selection Cut and Copy are off, while Select all needs only some text.
             in.Script = {.CanRedo = true, .HasText = true};
         },
         {dqcmRedo, dqcmSelectAll}, {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo}},
        {"script tab, read-only script", [](auto &in) {
             in.PageTabActive = false;
             // Every ability is set, yet read-only turns off whatever would change the text. Copy
             // and Select all change nothing and stay on.
             in.Script = {.HasSelection = true, .CanUndo = true, .CanRedo = true, .CanPaste = true,
                          .ReadOnly = true, .HasText = true};
         },
         {dqcmCopy, dqcmSelectAll}, {dqcmCut, dqcmPaste, dqcmUndo, dqcmRedo}},
        {"page tab: the script editor's state is not read", [](auto &in) {
             // The reverse of the script tab cases: the script flags say yes, the page editor says
             // no, and the page editor decides. Redo is not marked missing and stays on though
             // CanRedo is not set.
             in.Script = {.HasSelection = true, .CanUndo = true, .CanPaste = true, .HasText = true};
             for (TDQDesignerCommand c : {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo})
                 in.PageEditorMissing[c] = true;
         },
         {dqcmSelectAll, dqcmRedo}, {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo}},
        {"dialog page", [](auto &in) { in.ReportPage = false; }, {dqcmShowGrid}, {dqcmZoom}},
        {"one printer", [](auto &in) { in.PrinterCount = 1; }, {dqcmPreview}, {dqcmPrint}},
        {"one printer, just shown", [](auto &in) {
             // A printer count of one turns Print off in the case above; JustShown lifts that.
             in.PrinterCount = 1;
             in.JustShown = true;
         },
         {dqcmPreview, dqcmPrint}, {}},
        {"prepared page", [](auto &in) { in.PreviewDesign = true; }, {},
         {dqcmOpen, dqcmNew, dqcmSave, dqcmSaveAs, dqcmDictionary, dqcmDeletePage, dqcmPageOptions, dqcmAddDialogPage}},
        {"template of a preview", [](auto &in) { in.PreviewDesignReport = true; }, {dqcmDictionary, dqcmDeletePage},
         {dqcmOpen, dqcmSaveAs, dqcmPreview}},
        {"restrictions", [](auto &in) {
             // Five restrictions turn off eight commands, so one restriction can reach several of
             // them. Open and Save as are untouched.
             in.Restrictions.Include(dqdrDontDeletePage);
             in.Restrictions.Include(dqdrDontCreatePage);
             in.Restrictions.Include(dqdrDontEditVariables);
             in.Restrictions.Include(dqdrDontPreviewReport);
             in.Restrictions.Include(dqdrDontChangeReportOptions);
         },
         {dqcmOpen, dqcmSaveAs},
         {dqcmDeletePage, dqcmAddReportPage, dqcmAddDialogPage, dqcmDictionary, dqcmVariables, dqcmPreview, dqcmPrint,
          dqcmPageOptions}},
        {"missing dialog", [](auto &in) { in.MissingDialogs[dqcmPageOptions] = true; }, {dqcmDeletePage},
         {dqcmPageOptions}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The change is applied and the table evaluated in one go, so both lists are read from the
        // same result.
        const TDQCommandStates s = with(c.Change);
        for (TDQDesignerCommand on : c.On)
            EXPECT_TRUE(s[on]) << DQCommandName(on).toStdString();
        for (TDQDesignerCommand off : c.Off)
            EXPECT_FALSE(s[off]) << DQCommandName(off).toStdString();
    }
}

// --- registration ----------------------------------------------------------------

TEST(DesignerRegistration, PageEditorsButtonsAndShapeToolsInOrder)
{
    DQRegisterDesigner();
    DQRegisterDesigner();  // a second call adds nothing
    QStringList editors;
    // Registrations for other editor classes are passed over; only the page classes served by
    // TDQReportPageEditor are compared, in their order.
    for (int i = 0; i < DQPageEditorCount(); ++i)
        if (DQPageEditor(i)->FPageEditorClass == TDQReportPageEditor::StaticClass())
            editors << DQPageEditor(i)->FPageClass->ClassName();
    EXPECT_EQ(editors, (QStringList{QStringLiteral("TDQReportPage"), QStringLiteral("TDQDataPage"),
                                    QStringLiteral("TDQDialogPage")}));
    ASSERT_GE(DQDsgPageButtonCount(), 2);
    // The two buttons are looked up from the end, so any registered before them do not shift the
    // check. The assertion above keeps n - 2 from going negative.
    const int n = DQDsgPageButtonCount();
    EXPECT_EQ(DQDsgPageButton(n - 2)->FCaption, QStringLiteral("45099"));
    EXPECT_EQ(DQDsgPageButton(n - 2)->FButtonBmpRes, QStringLiteral("13"));
    EXPECT_TRUE(DQDsgPageButton(n - 2)->FIsReportPage);
    EXPECT_EQ(DQDsgPageButton(n - 2)->FPageClassName, QStringLiteral("TDQReportPage"));
    EXPECT_EQ(DQDsgPageButton(n - 1)->FCaption, QStringLiteral("45193"));
    EXPECT_FALSE(DQDsgPageButton(n - 1)->FIsReportPage);

    QStringList shapes;
    // Gathers the tools on the "Shape" palette page as class, default value and hint, in the order
    // they were registered.
    for (int i = 0; i < DQAddInsCount(); ++i) {
        TDQAddInObjectInfo *info = DQAddIns(i);
        if (!info->FIsPage && info->FPage == QStringLiteral("Shape"))
            shapes << QStringLiteral("%1:%2:%3").arg(info->FClassRef->ClassName()).arg(info->FDefaultValue).arg(
                          info->FButtonHint);
    }
    // One class stands behind several tools and the default value tells them apart: TDQLineView
    // comes five times with 0 to 4, TDQShapeView with 0 to 3 and 13.
    EXPECT_EQ(shapes, (QStringList{"TDQLineView:0:45953", "TDQLineView:1:45954", "TDQLineView:2:45954",
                                   "TDQLineView:3:45954", "TDQLineView:4:45954", "TDQShapeView:0:45955",
                                   "TDQShapeView:1:45956", "TDQShapeView:2:45957", "TDQShapeView:3:45958",
                                   "TDQShapeView:13:45959"}));
    EXPECT_EQ(TDQDesigner::FormatDefaults().FontCharset, 134);
    EXPECT_EQ(TDQDesigner::FormatDefaults().FillColor, static_cast<TColor>(0x1FFFFFFF));
    // The default frame is one screen pixel wide, converted to thousandths of a millimetre like
    // the stored sizes.
    EXPECT_EQ(TDQDesigner::FormatDefaults().FrameWidth, DQToMMThousandths(1, dqutScreenPixels));
}

TEST(DesignerComponent, OpenFileCountAndTheGlobal)
{
    {
        TDQDesigner a;
        // Constructing a component is enough to make it the global one; no call registers it.
        EXPECT_EQ(DQDesignerComponent(), &a);
        EXPECT_EQ(a.OpenFileCount(), 4);
        a.SetOpenFileCount(10);
        // A negative count falls back to the default of 4 and does not keep the 10 set just
        // before.
        a.SetOpenFileCount(-1);
        EXPECT_EQ(a.OpenFileCount(), 4);
        a.SetOpenFileCount(0);
        // Zero is a valid count and is not taken for "use the default".
        EXPECT_EQ(a.OpenFileCount(), 0);
        {
            // The newest instance takes over the global. When it goes, the global becomes null and
            // does not return to the older one, which is still alive.
            TDQDesigner b;
            EXPECT_EQ(DQDesignerComponent(), &b);
        }
        // Any instance going clears it.
        EXPECT_EQ(DQDesignerComponent(), nullptr);
    }
    EXPECT_EQ(DQDesignerComponent(), nullptr);
}

// --- page operations -----------------------------------------------------------------

class DesignerPages : public TDesignerTestBench
{
protected:
    // Page n of the fixture holds sub-reports naming pages; the page index
    // each object embeds, page by page ("page:sub,sub").
    QString References()
    {
        // Pages without sub-reports still add an empty entry, so the position between the bars is
        // the page index. "|A>2||" means four pages, with A on page 1 naming page 2.
        QStringList out;
        for (int i = 0; i < Report->Pages()->Count(); ++i) {
            QStringList subs;
            for (TDQView *v : Report->Pages()->Pages(i)->PageObjects())
                if (auto *s = dynamic_cast<TDQSubReportView *>(v))
                    subs << s->GetName() + u'>' + QString::number(s->SubPage());
            out << subs.join(u',');
        }
        return out.join(u'|');
    }
    // New pages go to the end, after the fixture's four, so the first one added has index 4.
    void AddPages(int n)
    {
        for (int i = 0; i < n; ++i)
            NewPage();
    }
    // The bounds do not matter here; only the name and the target page show up in References().
    void Reference(TDQReportPage *Holder, const QString &Name, int Target)
    {
        auto *s = AddSubReport(Holder, Target, dqstChild, 1, 1, 10, 10);
        s->SetName(Name);
    }
};

TEST_F(DesignerPages, TabDropMovesThePageAndItsReferences)
{
    // Pages: 0 data, 1 Page1, 2 Page2, 3 dialog, 4 and 5 more pages.
    AddPages(2);
    // Kept as a pointer because the page's index changes with the move; the pointer shows that the
    // same page arrived at the new place.
    auto *p4 = static_cast<TDQReportPage *>(Report->Pages()->Pages(4));
    Reference(Page1, QStringLiteral("A"), 4);
    Reference(Page1, QStringLiteral("B"), 2);
    Reference(Page1, QStringLiteral("C"), 3);
    Reference(Page1, QStringLiteral("D"), 5);
    Session->Start();
    // One tab stands before those of the pages, so a tab's number is the page index plus one and
    // the data page has tab 1.
    Session->SelectTab(5);  // page 4
    ASSERT_EQ(Session->CurrentPage(), p4);
    // Leaves exactly one undo step, so that a count of zero after the drop shows the drop emptied
    // the history.
    Session->History().Clear();
    Session->History().PushStep({});

    // Only to the left and never before the data page.
    EXPECT_FALSE(Session->CanDropTab(1));
    // Tab 5 is the dragged tab itself and tab 6 lies to its right; neither is a place to drop it.
    EXPECT_FALSE(Session->CanDropTab(5));
    EXPECT_FALSE(Session->CanDropTab(6));
    // DropTab refuses the data page's place by itself and does not rely on the caller having asked
    // CanDropTab.
    EXPECT_FALSE(Session->DropTab(1));
    // The fourth page's tab dropped on the second page's tab.
    EXPECT_TRUE(Session->DropTab(3));
    EXPECT_EQ(Report->Pages()->Pages(2), p4);
    EXPECT_EQ(Session->CurrentPage(), p4);
    EXPECT_EQ(Session->CurPage(), 2);
    // Page 4 went to index 2 and pushed pages 2 and 3 one to the right: A 4 to 2, B 2 to 3, C 3 to
    // 4. D names page 5, beyond the move, and stays.
    EXPECT_EQ(References(), QStringLiteral("|A>2,B>3,C>4,D>5||||"));
    EXPECT_TRUE(Session->GetModified());
    EXPECT_EQ(Session->History().UndoCount(), 0);

    // Onto its left neighbour: the two swap with their references.
    Session->SelectTab(4);  // page 3 (old Page2)
    EXPECT_TRUE(Session->DropTab(3));
    // Indexes 2 and 3 change places, so A goes from 2 to 3 and B from 3 to 2; C and D are outside
    // the range.
    EXPECT_EQ(References(), QStringLiteral("|A>3,B>2,C>4,D>5||||"));
}

TEST_F(DesignerPages, DeletingRemovesReferencesAndNeverTheDataPage)
{
    AddPages(1);  // page 4
    Reference(Page1, QStringLiteral("A"), 2);
    Reference(Page1, QStringLiteral("B"), 4);
    Reference(Page1, QStringLiteral("C"), 3);
    // A second reference to the page about to go, placed after others that stay, so stopping at
    // the first match would leave it behind.
    Reference(Page1, QStringLiteral("E"), 2);
    Session->Start();
    Session->History().PushStep({});

    Session->SelectTab(3);  // page 2
    EXPECT_TRUE(Session->DeleteCurrentPage());
    // A and E named the deleted page 2 and are gone. B and C named later pages and move down by
    // one: 4 to 3 and 3 to 2.
    EXPECT_EQ(References(), QStringLiteral("|B>3,C>2||"));
    EXPECT_EQ(Report->Pages()->Count(), 4);
    EXPECT_EQ(Session->History().UndoCount(), 0);
    EXPECT_TRUE(Session->GetModified());

    // The data page stays, and its delete command is off.
    Session->SelectTab(1);
    // The refusal is checked twice, in the command's state and in the method, since the method can
    // also be called directly.
    EXPECT_FALSE(Session->Commands()[dqcmDeletePage]);
    EXPECT_FALSE(Session->DeleteCurrentPage());
    EXPECT_EQ(Report->Pages()->Count(), 4);
    EXPECT_TRUE(dynamic_cast<TDQDataPage *>(Report->Pages()->Pages(0)));

    // A restriction forbids it.
    TDQDesigner component;
    component.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontDeletePage});
    Session->SelectTab(2);
    EXPECT_FALSE(Session->DeleteCurrentPage());
    EXPECT_EQ(Report->Pages()->Count(), 4);
}

TEST_F(DesignerPages, DataPageMovedFirstTakesReferencesAlong)
{
    // A file whose data page comes last: Page2 is at index 1 there.
    Report->Pages()->Move(0, 3);
    Reference(Page1, QStringLiteral("A"), 1);
    Reference(Page1, QStringLiteral("B"), 2);
    Session->Start();
    EXPECT_TRUE(dynamic_cast<TDQDataPage *>(Report->Pages()->Pages(0)));
    EXPECT_EQ(Report->Pages()->Pages(2), Page2);
    // Each page moved up by one to make room at index 0, so A goes from 1 to 2 and B from 2 to 3.
    EXPECT_EQ(References(), QStringLiteral("|A>2,B>3||"));
    // Putting the pages in order on start-up is not a change by the user, so it must not bring up
    // the close question.
    EXPECT_FALSE(Session->GetModified());
}

TEST_F(DesignerPages, AddedPagesAndCancelledPageSetup)
{
    Session->Start();
    const int count = Report->Pages()->Count();
    // Looks up a button that adds a report page instead of assuming a number; -1 means there is
    // none and ends the test at the assertion.
    int reportButton = -1;
    for (int i = 0; i < DQDsgPageButtonCount(); ++i)
        if (DQDsgPageButton(i)->FIsReportPage)
            reportButton = i;
    ASSERT_GE(reportButton, 0);

    // The page setup is answered with cancel. The new page must then leave no trace: same count,
    // same current page, not modified.
    PageSetupAnswer = false;
    EXPECT_FALSE(Session->AddReportPage(reportButton));
    EXPECT_EQ(Report->Pages()->Count(), count);
    EXPECT_EQ(Session->CurPage(), 1);
    EXPECT_FALSE(Session->GetModified());

    PageSetupAnswer = true;
    EXPECT_TRUE(Session->AddReportPage(reportButton));
    EXPECT_EQ(Report->Pages()->Count(), count + 1);
    // The index of a page added at the end equals the count before it was added.
    EXPECT_EQ(Session->CurPage(), count);
    EXPECT_TRUE(Session->GetModified());

    EXPECT_TRUE(Session->AddDialogPage());
    EXPECT_TRUE(dynamic_cast<TDQDialogPage *>(Session->CurrentPage()));
    // Two pages were added, and one more tab stands before those of the pages.
    EXPECT_EQ(Window->Tabs.size(), count + 3);
    // The cancelled and the accepted report page each asked once; the dialog page did not ask.
    EXPECT_EQ(PageSetups, 2);

    // Without a page-setup dialog the commands that need it are off.
    Session->Dialogs.PageSetup = nullptr;
    Session->SelectTab(2);
    EXPECT_FALSE(Session->Commands()[dqcmPageOptions]);
    EXPECT_FALSE(Session->Commands()[dqcmAddReportPage]);
    EXPECT_TRUE(Session->Commands()[dqcmAddDialogPage]);
}

TEST_F(DesignerPages, PageSetupWritesBackMarginsColumnsAndPagePerPage)
{
    Session->Start();
    // Plays the dialog: it receives the page's present values in millimetres and changes them in
    // place. Returning true accepts them.
    Session->Dialogs.PageSetup = [](TDQReport *, TDQPrinter *, TDQPageSetting &s, bool &pagePerPage) {
        EXPECT_DOUBLE_EQ(s.MarginLeft(), 10);
        // The values are reached by index; 0 is the left margin, as the check of FmmMarginLeft
        // below shows, and 4 the column gap.
        s.SetValue(0, 12.5);
        s.SetColCount(2);
        s.SetValue(4, 3);
        pagePerPage = true;
        return true;
    };
    EXPECT_TRUE(Session->PageSetup(true));
    // 12.5 mm is stored as 12500, in thousandths of a millimetre; the gap of 3 mm becomes 3000
    // likewise.
    EXPECT_EQ(Page1->FmmMarginLeft, 12500);
    EXPECT_EQ(Page1->ColumnCount(), 2);
    EXPECT_EQ(Page1->FmmColumnGap, 3000);
    EXPECT_EQ(Report->FPageCompositeMode, dqPagePerPage);
    EXPECT_TRUE(Session->GetModified());
    // Not on a dialog page.
    Session->SelectTab(4);
    EXPECT_FALSE(Session->PageSetup(true));
}

TEST_F(DesignerPages, ApplyToAllPagesReachesEveryReportPageAndNotTheHeightSwitch)
{
    AddPages(1);
    Session->Start();
    // The dialog below captures these by reference, so changing them between calls gives a
    // different answer without installing it again.
    bool applyAll = true, unlimited = false;
    double left = 7.5;
    Session->Dialogs.PageSetup = [&](TDQReport *, TDQPrinter *, TDQPageSetting &s, bool &) {
        // The designer never asks for it; the height switch is the designer's own.
        EXPECT_FALSE(s.ApplyToAllPages);
        // The switch is offered with the designer's present value, so the later calls also check
        // that the one before was taken over.
        EXPECT_EQ(s.UnlimitedHeight, Session->UnlimitedHeight());
        s.ApplyToAllPages = applyAll;
        s.UnlimitedHeight = unlimited;
        s.SetValue(0, left);
        // Index 3 is the bottom margin, read back as 22000 below.
        s.SetValue(3, 22);
        s.SetPageOr(dqpoLandscape);
        return true;
    };
    ASSERT_TRUE(Session->PageSetup(true));
    // Data and dialog pages fail the cast and are passed over, as page setup applies to report
    // pages.
    int reportPages = 0;
    for (int i = 0; i < Report->Pages()->Count(); ++i)
        if (auto *p = dynamic_cast<TDQReportPage *>(Report->Pages()->Pages(i))) {
            SCOPED_TRACE(p->GetName().toStdString());
            ++reportPages;
            EXPECT_EQ(p->FmmMarginLeft, 7500);
            EXPECT_EQ(p->FmmMarginBottom, 22000);
            EXPECT_EQ(p->FPageOrientation, dqpoLandscape);
            // The paper size has to follow along with the orientation, so each page is measured
            // against Page1, the current page.
            EXPECT_EQ(p->FPageWidth, Page1->FPageWidth);
            EXPECT_EQ(p->FPageHeight, Page1->FPageHeight);
        }
    // Page1, Page2 and the added page. The count matters because the loop would pass without
    // checking anything if no page matched.
    EXPECT_EQ(reportPages, 3);
    EXPECT_FALSE(Session->UnlimitedHeight());

    // Without it only the current page changes; the height switch travels
    // on its own and reaches no page.
    applyAll = false;
    unlimited = true;
    left = 3;
    ASSERT_TRUE(Session->PageSetup(true));
    EXPECT_EQ(Page1->FmmMarginLeft, 3000);
    // Still the 7.5 mm of the first round, while Page1 took the new 3 mm.
    EXPECT_EQ(Page2->FmmMarginLeft, 7500);
    EXPECT_TRUE(Session->UnlimitedHeight());
    // The switch has to go off again as well as on, and once more without touching Page2.
    unlimited = false;
    ASSERT_TRUE(Session->PageSetup(true));
    EXPECT_FALSE(Session->UnlimitedHeight());
    EXPECT_EQ(Page2->FmmMarginLeft, 7500);
}

// --- files and closing ------------------------------------------------------------------

class DesignerFiles : public TDesignerTestBench
{
protected:
    // Each test gets its own folder, which is removed with its contents when the fixture goes.
    QTemporaryDir Dir;
};

TEST_F(DesignerFiles, CloseQuestionMatrix)
{
    struct
    {
        const char *Name;
        bool Modified, Untitled;
        TDQDesignerAnswer Answer;
        // False makes the name dialog answer with an empty string, which counts as cancelled.
        bool SaveAsChoosesFile;
        bool CanClose;
        // The result passed back to the window: 1 after saving, 2 after declining to save, -1
        // where CloseQuery left the value alone.
        int Modal;
        bool Saved, StillModified;
    } cases[] = {
        {"clean", false, false, dqanCancel, false, true, -1, false, false},
        {"titled yes", true, false, dqanYes, false, true, 1, true, false},
        {"titled no", true, false, dqanNo, false, true, 2, false, true},
        {"titled cancel", true, false, dqanCancel, false, false, -1, false, true},
        {"untitled yes, file chosen", true, true, dqanYes, true, true, 1, true, false},
        {"untitled yes, save as cancelled", true, true, dqanYes, false, false, -1, false, true},
        {"untitled no", true, true, dqanNo, false, true, 2, false, true},
        {"untitled cancel", true, true, dqanCancel, false, false, -1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Session->Start();
        // Every case has its own file, named after the case with blanks turned into underscores.
        const QString file = Dir.filePath(QStringLiteral("%1.dqf").arg(QString::fromUtf8(c.Name).replace(u' ', u'_')));
        // Removed beforehand, so finding the file later can only mean that this case saved it.
        QFile::remove(file);
        // "Untitled" is treated as having no name, so saving has to ask for one first.
        Session->SetCurDocName(c.Untitled ? QStringLiteral("Untitled") : file);
        Session->SetModified(c.Modified);
        Prompts.Answer = c.Answer;
        Prompts.SaveAnswer = c.SaveAsChoosesFile ? file : QString();
        Prompts.Questions.clear();
        // Starts at -1, which CloseQuery does not set in these cases, to make an untouched value
        // visible.
        int modal = -1;
        EXPECT_EQ(Session->CloseQuery(modal), c.CanClose);
        EXPECT_EQ(modal, c.Modal);
        EXPECT_EQ(QFile::exists(file), c.Saved);
        // An unmodified report closes without a question, whatever its name.
        EXPECT_EQ(Prompts.Questions.size(), c.Modified ? 1 : 0);
        if (c.Modified) {
            EXPECT_TRUE(Prompts.Questions.value(0).startsWith(QStringLiteral("保存变动 到 ")));
        }
        // A report saved on closing counts as changed for its caller.
        if (!c.Saved) {
            EXPECT_EQ(Session->GetModified(), c.StillModified);
        }
    }
}

TEST_F(DesignerFiles, FailedSaveKeepsTheModifiedFlagAndTheUndo)
{
    Session->Start();
    // A folder in the way of the file: the save cannot replace it.
    const QString blocked = Dir.filePath(QStringLiteral("blocked.dqf"));
    // Makes a folder with the very name of the report file. The folder inside keeps it from being
    // empty, so it cannot simply be removed to make room.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    Session->SetCurDocName(blocked);
    Session->SetModified(true);
    // One step in the history shows that only a successful save clears the undo.
    Session->History().PushStep({});
    EXPECT_FALSE(Session->FileSave());
    EXPECT_TRUE(Session->GetModified());
    EXPECT_EQ(Session->History().UndoCount(), 1);
    EXPECT_EQ(Prompts.Errors.size(), 1);
    // The window's own command states are read here, so the failure must also leave Save enabled
    // for another try.
    EXPECT_TRUE(Window->States[dqcmSave]);

    // Save as gives the name the report extension, and the title follows.
    Prompts.SaveAnswer = Dir.filePath(QStringLiteral("copy.txt"));
    EXPECT_TRUE(Session->FileSaveAs());
    EXPECT_EQ(Session->CurDocName(), Dir.filePath(QStringLiteral("copy.dqf")));
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("copy.dqf"))));
    EXPECT_FALSE(Session->GetModified());
    EXPECT_EQ(Session->History().UndoCount(), 0);
    EXPECT_EQ(Window->Title, QStringLiteral("设计器 - ") + Dir.filePath(QStringLiteral("copy.dqf")));
    EXPECT_FALSE(Window->States[dqcmSave]);
    // The name just saved goes to the front of the list of recent files.
    EXPECT_EQ(Session->OpenFiles().value(0), Dir.filePath(QStringLiteral("copy.dqf")));

    // Untitled Save asks for a name.
    Session->SetCurDocName(QStringLiteral("Untitled"));
    Session->SetModified(true);
    // An empty answer cancels the dialog, so the save fails and the report stays modified.
    Prompts.SaveAnswer.clear();
    EXPECT_FALSE(Session->FileSave());
    // One dialog from Save as and one from this Save. The failed Save at the start had a name and
    // asked for none.
    EXPECT_EQ(Prompts.SaveDialogs, 2);
    EXPECT_TRUE(Session->GetModified());

    // With saving forbidden nothing is written.
    TDQDesigner component;
    component.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontSaveReport});
    // A proper name is set first, so the refusal comes from the restriction and not from a missing
    // name.
    Session->SetCurDocName(Dir.filePath(QStringLiteral("copy.dqf")));
    EXPECT_FALSE(Session->FileSave());
    EXPECT_FALSE(Session->FileSaveAs());
    // The designer's restrictions are also found on the report itself.
    EXPECT_EQ(Report->DesignerRestrictions(), TDQDesignerRestrictions{dqdrDontSaveReport});
}

TEST_F(DesignerFiles, DamagedFileLeavesTheReportAsItWas)
{
    Session->Start();
    const QString good = Dir.filePath(QStringLiteral("good.dqf"));
    Session->SetCurDocName(good);
    Session->SetModified(true);
    Session->History().PushStep({});
    const int pages = Report->Pages()->Count();
    const QString damaged = Dir.filePath(QStringLiteral("damaged.dqf"));
    {
        // The block closes the file before OpenFile reads it, so the bytes are no longer held in a
        // buffer.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the second byte is zero and would otherwise end the text
        // there. 28 takes in the literal's closing zero.
        f.write(QByteArray("\x45\x00garbage that is no report", 28));
    }
    Prompts.Answer = dqanNo;  // do not save the changes first
    EXPECT_FALSE(Session->OpenFile(damaged));
    EXPECT_EQ(Prompts.Errors.size(), 1);
    // The old pages must survive the failed load, along with the name, the modified flag and the
    // undo step checked below.
    EXPECT_EQ(Report->Pages()->Count(), pages);
    EXPECT_EQ(Session->CurDocName(), good);
    EXPECT_EQ(Report->FileName(), good);
    EXPECT_TRUE(Session->GetModified());
    EXPECT_EQ(Session->History().UndoCount(), 1);
    EXPECT_EQ(Session->CurPage(), 1);

    // A good file opens: name, page 1, not modified, undo cleared.
    Report->SaveToFile(good);
    Prompts.Answer = dqanNo;
    EXPECT_TRUE(Session->OpenFile(good));
    EXPECT_FALSE(Session->GetModified());
    EXPECT_EQ(Session->History().UndoCount(), 0);
    EXPECT_EQ(Session->CurPage(), 1);
    EXPECT_EQ(Session->CurDocName(), good);
}

TEST_F(DesignerFiles, PreCompileTakesTheEditorsScript)
{
    Session->Start();
    Session->SetEditorScriptText(QStringLiteral("procedure Hello;\nbegin\nend;\n\nbegin\nend."));
    // Without this PreCompile could find nothing to do and leave the new text unread, as the last
    // lines of the test show.
    Session->SetModified(true);
    EXPECT_TRUE(Session->PreCompile());
    EXPECT_TRUE(Session->ScriptCompiled());
    // The text reaches the report's script only through PreCompile; until then it belongs to the
    // editor.
    EXPECT_TRUE(Report->Script()->Text().contains(QStringLiteral("procedure Hello")));

    // A script error answers false and leaves the compiled mark alone.
    Session->SetEditorScriptText(QStringLiteral("procedure Broken(\nbegin\nend."));
    EXPECT_FALSE(Session->PreCompile());
    EXPECT_TRUE(Session->ScriptCompiled());
    // The failure is repeated with the mark cleared: once it was true and stayed true, now it is
    // false and must stay false.
    Session->MarkScriptCompiled(false);
    EXPECT_FALSE(Session->PreCompile());
    EXPECT_FALSE(Session->ScriptCompiled());

    // Nothing changed since the last compile: nothing to do.
    Session->SetModified(false);
    Session->MarkScriptCompiled(true);
    EXPECT_TRUE(Session->PreCompile());
}

TEST_F(DesignerPages, InsertedFieldsAndExpressionsAreBracketed)
{
    // The band covers 20 to 30 from the top and the memo 22 to 27, so the memo lies within it and
    // GetParentBand finds it.
    auto *band = AddBand<TDQBand>(Page1, QStringLiteral("Master"), 20, 10);
    band->FBandType = dqbtMasterData;
    band->SetDataSetName(QStringLiteral("Orders"));
    auto *memo = Add<TDQMemoView>(Page1, QStringLiteral("Amount"), 5, 22, 20, 5);
    Session->Start();
    EXPECT_EQ(Session->GetParentBand(memo), band);
    EXPECT_TRUE(Session->DQCheckBand(dqbtMasterData));
    EXPECT_FALSE(Session->DQCheckBand(dqbtReportTitle));

    // Without the dialogs nothing is inserted.
    EXPECT_EQ(Session->InsertExpression(memo), QString());
    EXPECT_EQ(Session->InsertDBField(memo), QString());

    // Captured by reference: each case sets it, and the dialog hands it back as its text. An empty
    // text answers as cancelled.
    QString built;
    Session->Dialogs.ExpressionBuilder = [&](QString &text) {
        text = built;
        return !built.isEmpty();
    };
    // Text that is a single bracketed field stays as it is; anything else is wrapped. "[A] + [B]"
    // also starts and ends with brackets but is two fields, so looking at the first and last
    // character alone would be wrong.
    const struct
    {
        const char *Built, *Inserted;
    } cases[] = {{"[Orders.Amount]", "[Orders.Amount]"},
                 {"SUM([Orders.Amount])", "[SUM([Orders.Amount])]"},
                 {"[A] + [B]", "[[A] + [B]]"},
                 {"1 + 2", "[1 + 2]"},
                 {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Built);
        built = QString::fromUtf8(c.Built);
        EXPECT_EQ(Session->InsertExpression(memo), QString::fromUtf8(c.Inserted));
    }
    EXPECT_EQ(DQ_Dsg_LastDataSet, QStringLiteral("Orders"));

    // The field chooser keeps its table-name box also when cancelled.
    bool answer = true;
    // The three references are both the dialog's starting values and its results. Only the
    // returned answer differs between the two calls.
    Session->Dialogs.FieldChooser = [&](QString &field, bool &fieldOnly, bool &useTableName) {
        EXPECT_TRUE(useTableName);
        field = QStringLiteral("Orders.Amount");
        fieldOnly = true;
        useTableName = false;
        return answer;
    };
    EXPECT_EQ(Session->InsertDBField(memo), QStringLiteral("[Orders.Amount]"));
    EXPECT_TRUE(Session->FieldOnly());
    EXPECT_FALSE(Session->UseTableName());
    // The first call left the box off; it is set again because the dialog expects to find it on,
    // and so that the cancelled call has something to change.
    Session->SetUseTableName(true);
    answer = false;
    EXPECT_EQ(Session->InsertDBField(memo), QString());
    // The cancelled call inserts nothing, yet the box it switched off stays off.
    EXPECT_FALSE(Session->UseTableName());
}

TEST_F(DesignerPages, InspectorWritesFollowTheRestrictions)
{
    auto *memo = Add<TDQMemoView>(Page1, QStringLiteral("Locked"), 5, 5, 20, 5);
    Session->Start();
    EXPECT_TRUE(Session->InspectorMayModify(memo, QStringLiteral("Left")));
    memo->SetRestrictions(TDQRestrictions{dqrtDontModify});
    EXPECT_FALSE(Session->InspectorMayModify(memo, QStringLiteral("Left")));
    // The restriction itself remains writable on a locked object; otherwise the lock could not be
    // lifted again from the inspector.
    EXPECT_TRUE(Session->InspectorMayModify(memo, QStringLiteral("dqrtDontModify")));
    TDQDesigner component;
    component.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontModifyObj});
    // The restriction for the whole designer is stronger: it blocks even that exception, and the
    // page's own properties as well.
    EXPECT_FALSE(Session->InspectorMayModify(memo, QStringLiteral("dqrtDontModify")));
    EXPECT_FALSE(Session->InspectorMayModify(Page1, QStringLiteral("Name")));
}

TEST_F(DesignerFiles, ObjectsTheLoadSkipsAreSaidOnce)
{
    Session->Start();
    auto *memo = new TDQMemoView;
    memo->NeedCreateName = false;
    memo->SetParentPage(Page1);
    memo->SetName(QStringLiteral("Skipped"));
    const QString file = Dir.filePath(QStringLiteral("skips.dqf"));
    Report->SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The memo's record: type code 0, its class name, end position, then
    // the page index, here made one past every page.
    QByteArray head("\x00", 1);
    // The name is searched for as stored, two bytes to a character with the low byte first, which
    // is why a zero follows each letter.
    const QString cls = QStringLiteral("TDQMemoView");
    // The byte before the name is its length plus two: 11 + 2 = 13 for TDQMemoView.
    head += char(cls.size() + 2);
    head += QByteArray("\x00\xff\xff", 3);
    for (QChar c : cls)
        head += QByteArray(1, char(c.unicode())) + QByteArray(1, '\0');
    const qsizetype at = bytes.indexOf(head);
    // A failed search gives -1, and the write below would then hit an unrelated byte.
    ASSERT_GE(at, 0);
    // Steps over the four bytes of the end position to the low byte of the page index, which
    // becomes the 200 named in the message.
    bytes[at + head.size() + 4] = char(200);
    // The patched bytes are as many as were read, so writing from the start replaces the file
    // exactly and leaves no old tail.
    f.seek(0);
    f.write(bytes);
    f.close();
    Prompts.Answer = dqanNo;
    // Cleared so that the count of one below speaks for this load alone.
    Prompts.Errors.clear();
    EXPECT_TRUE(Session->OpenFile(file));
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_TRUE(Prompts.Errors[0].contains(QStringLiteral("(TDQMemoView, type code 0) skipped: page index 200")))
        << Prompts.Errors[0].toStdString();
    // Only the object is lost: the load still succeeds and the session takes over the file's name.
    EXPECT_EQ(Report->FindObject(QStringLiteral("Skipped")), nullptr);
    EXPECT_EQ(Session->CurDocName(), file);
}
