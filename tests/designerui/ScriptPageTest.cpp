// The designer window's script page: the highlighted editor with its gutter,
// the typed script going back to the session, completion from Ctrl+L and
// the jump to a failing script line after a preview from the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QFrame>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/ScriptPage.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/AddinToolbar.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/editorui/CodeCompletion.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

namespace {

class DesignerScriptWindow : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        DQInitReportUnit();
        MakeReport();
        auto *band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("Band1"), 10);
        templateparts::AddMemo(Page, band, QStringLiteral("Memo1"), QStringLiteral("x"));
        OpenDesigner(900, 700, 0);
    }
    TCustomCodeEdit *Core() { return Form->ScriptPage()->Editor()->Core(); }

};

} // namespace

TEST_F(DesignerScriptWindow, TheEditorHighlightsNumbersLinesAndHandsEditsBack)
{
    TDQCodeEditor *editor = Form->ScriptPage()->Editor();
    ASSERT_NE(editor->CodeHighlighter(), nullptr);
    EXPECT_EQ(Core()->Gutter()->Width(), 48);
    EXPECT_TRUE(Core()->Gutter()->ShowLineNumbers());
    EXPECT_EQ(Core()->Lines()->Count(), 12); // the skeleton, without a line after "end."
    // Another kind than Pascal or SQL keeps the highlighter.
    TCodeCustomHighlighter *pascal = editor->CodeHighlighter();
    editor->SetHighLighter(dqhlJava);
    EXPECT_EQ(editor->CodeHighlighter(), pascal);

    QTest::keyClicks(editor, "x");
    EXPECT_TRUE(Session->GetEditorScriptText().startsWith(QStringLiteral("xunit Report;")));
    EXPECT_TRUE(Session->GetModified());
    EXPECT_EQ(Core()->Lines()->Count(), 12);
}

TEST_F(DesignerScriptWindow, CtrlLListsTheMembersOfTheObjectBeforeTheCaret)
{
    TDQCodeEditor *editor = Form->ScriptPage()->Editor();
    Core()->SetCaretXY(BufferCoord(1, 9));
    QTest::keyClicks(editor, "Memo1.");
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::processEvents();
    TCodeBaseCompletionProposalForm *list = editor->Completion()->Form();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->ItemList.filter(QStringLiteral("    Left: ")).size(), 1) << list->ItemList.join(u'\n').toStdString();
    EXPECT_TRUE(list->InsertList.contains(QStringLiteral("Left")));
}

TEST_F(DesignerScriptWindow, PreviewOfAFailingScriptShowsTheMessageAndTheLine)
{
    Session->SelectTab(1);
    Core()->Lines()->SetText(QStringLiteral("begin\r\n  NoSuchRoutine(1);\r\nend."));
    Session->ScriptEdited(Core()->Lines()->Text());
    ASSERT_TRUE(Session->Commands()[dqcmPreview]);
    Form->RunCommand(dqcmPreview);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Report->FErrorFlag) << Report->FErrorMsg.toStdString();
    EXPECT_EQ(Form->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(Form->ScriptPage()->ErrorPanel()->isVisibleTo(Form));
    EXPECT_EQ(Form->ScriptPage()->ErrorLabel()->text(), Session->ScriptError());
    EXPECT_FALSE(Session->ScriptError().isEmpty());
    EXPECT_EQ(Core()->CaretXY().Line, 2) << Session->ScriptError().toStdString();
    EXPECT_EQ(Core()->CaretXY().Char, 1);
    // The failing line is marked until the message goes.
    for (int line : {1, 2, 3}) {
        TColor fg = clBlack, bg = clWhite;
        EXPECT_EQ(Core()->DoOnSpecialLineColors(line, fg, bg), line == 2) << line;
        if (line == 2) {
            EXPECT_EQ(bg, clMaroon);
        }
    }
    // A message of two lines shows whole.
    const QString twoLines = Session->ScriptError() + QStringLiteral("\n") + Session->ScriptError();
    Form->ShowScriptError(twoLines);
    QCoreApplication::processEvents();
    QLabel *label = Form->ScriptPage()->ErrorLabel();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(label->height(), 2 * label->fontMetrics().height());
    Form->ShowScriptError(QString());
    TColor fg = clBlack, bg = clWhite;
    EXPECT_FALSE(Core()->DoOnSpecialLineColors(2, fg, bg));
}

TEST(DesignerHelpItem, HiddenWithoutAReadableHelpFile)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    TDQReport report;
    for (bool withFile : {false, true}) {
        if (withFile) {
            QFile f(QStringLiteral("dqhelp.chm"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("help");
        }
        std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
        auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
        session->Prepare({.Report = &report});
        EXPECT_EQ(form->Action(dqcmHelp)->isVisible(), withFile);
        session->EnableControls();
        EXPECT_EQ(session->Commands()[dqcmHelp], withFile);
    }
    QDir::setCurrent(old);
}

TEST_F(DesignerScriptWindow, FieldButtonPutsGetValueIntoTheScriptAtTheCaret)
{
    Session->Dialogs.FieldChooser = [](QString &Field, bool &, bool &) {
        Field = QStringLiteral("O'Brien.Name");
        return true;
    };
    Session->EnableControls();
    TDQToolbarAddinTools *bar = Form->AddinBar();
    ASSERT_TRUE(bar->BtnDBField()->isEnabled());
    Core()->SetCaretXY(BufferCoord(1, 9));
    bar->BtnDBField()->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(8), QStringLiteral("GetValue('O''Brien.Name')"));
    EXPECT_FALSE(Core()->SelAvail());
    EXPECT_TRUE(Session->GetEditorScriptText().contains(QStringLiteral("GetValue('O''Brien.Name')")));
}

TEST_F(DesignerScriptWindow, EditCommandsActOnTheScriptEditorAndFollowItsState)
{
    TDQPageMenus *menus = Form->PageMenus();
    auto on = [this](TDQDesignerCommand c) { return Form->Action(c)->isEnabled(); };
    auto item = [menus](const char *Name) { return menus->Item(QString::fromLatin1(Name))->isEnabled(); };
    Ui.ClipText.clear();
    Session->EnableControls();
    // A caret, no history, an empty clipboard: only select all.
    for (TDQDesignerCommand c : {dqcmCut, dqcmCopy, dqcmPaste, dqcmUndo, dqcmRedo})
        EXPECT_FALSE(on(c)) << qPrintable(DQCommandName(c));
    EXPECT_TRUE(on(dqcmSelectAll));
    EXPECT_TRUE(item("padSelectAll"));
    EXPECT_FALSE(item("padCopy"));

    const QString first = Core()->Lines()->Strings(0);
    Core()->SetSelStart(0);
    Core()->SetSelEnd(4);
    ASSERT_TRUE(on(dqcmCut) && on(dqcmCopy));
    EXPECT_TRUE(item("padCut") && item("padCopy"));
    EXPECT_FALSE(on(dqcmPaste));

    Form->Action(dqcmCopy)->trigger();
    EXPECT_EQ(Ui.ClipText, first.left(4));
    EXPECT_TRUE(on(dqcmPaste));
    EXPECT_TRUE(item("padPaste"));

    // Cut through the Edit menu: the session's script follows, undo opens.
    menus->Item(QStringLiteral("padCut"))->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(0), first.mid(4));
    EXPECT_TRUE(Session->GetEditorScriptText().startsWith(first.mid(4)));
    EXPECT_FALSE(on(dqcmCut));
    EXPECT_TRUE(on(dqcmUndo) && item("padUndo"));

    Form->Action(dqcmUndo)->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(0), first);
    EXPECT_TRUE(on(dqcmRedo) && item("padRedo"));
    Form->Action(dqcmRedo)->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(0), first.mid(4));

    // Paste at the start puts the cut text back.
    Core()->SetSelStart(0);
    Form->Action(dqcmPaste)->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(0), first);
    EXPECT_TRUE(Session->GetEditorScriptText().startsWith(first));

    Form->Action(dqcmSelectAll)->trigger();
    EXPECT_TRUE(Core()->SelText().startsWith(first));
    EXPECT_TRUE(Core()->SelText().trimmed().endsWith(QLatin1String("end.")));

    // On a page tab the same commands are the page's again.
    Session->SelectTab(1);
    Session->UnSelectAll();
    Session->EnableControls();
    EXPECT_FALSE(on(dqcmCut));
    EXPECT_FALSE(on(dqcmCopy));
}

TEST_F(DesignerScriptWindow, AReadOnlyScriptOffersCopyAndSelectAllOnly)
{
    // The editor is read-only while the restrictions forbid editing the
    // script (the script page sets this when it loads the script).
    Core()->SetReadOnly(true);
    Ui.ClipText = QStringLiteral("x");
    Core()->SetSelStart(0);
    Core()->SetSelEnd(4);
    Session->EnableControls();
    for (TDQDesignerCommand c : {dqcmCopy, dqcmSelectAll})
        EXPECT_TRUE(Form->Action(c)->isEnabled()) << qPrintable(DQCommandName(c));
    for (TDQDesignerCommand c : {dqcmCut, dqcmPaste, dqcmUndo, dqcmRedo})
        EXPECT_FALSE(Form->Action(c)->isEnabled()) << qPrintable(DQCommandName(c));
    const QString before = Core()->Lines()->Text();
    Form->RunCommand(dqcmCut);
    EXPECT_EQ(Core()->Lines()->Text(), before);
}


TEST_F(DesignerScriptWindow, ADotTypedOpensTheMemberListOnceThePauseRunsOut)
{
    TDQCodeEditor *editor = Form->ScriptPage()->Editor();
    TCodeCompletionProposal *completion = editor->Completion();
    ASSERT_NE(completion->Timer(), nullptr);
    EXPECT_EQ(completion->TimerInterval(), DQCompletionTriggerDelay);
    EXPECT_EQ(DQCompletionTriggerDelay, 1000);
    struct Case
    {
        const char *Typed;
        bool Pending; // a pause runs after the last character
        bool Opens;   // the list opens when it runs out
    } cases[] = {
        {"Memo1.", true, true},
        // Typing on after the dot ends the pause: no list pops up later.
        {"Memo1.Le", false, false},
        {"Memo1", false, false},
        // A name that is no object: the pause runs out without a list.
        {"NoSuchThing.", true, false},
        // Other text before the name on the line does not matter.
        {"x := Memo1.", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        completion->CancelCompletion();
        Core()->Lines()->SetText(Session->GetEditorScriptText());
        Core()->SetCaretXY(BufferCoord(1, 9));
        QTest::keyClicks(editor, c.Typed);
        // No time has passed: nothing shows yet.
        EXPECT_FALSE(completion->Form()->isVisible());
        EXPECT_EQ(editor->EndCompletionPause(), c.Pending);
        QCoreApplication::processEvents();
        EXPECT_EQ(completion->Form()->isVisible(), c.Opens);
        if (c.Opens) {
            EXPECT_EQ(completion->Form()->ItemList.filter(QStringLiteral("    Left: ")).size(), 1);
            // The next character goes into the list's filter, not twice into the text.
            EXPECT_FALSE(completion->NoNextKey());
        }
        EXPECT_FALSE(editor->EndCompletionPause());
    }
    completion->CancelCompletion();
}

// On the script tab the position box shows the caret's line and column,
// not a place on the page: the text is painted at the box's corner, and
// none of the page's position and size pictures.
TEST_F(DesignerScriptWindow, ThePositionBoxShowsTheCaretsLineAndColumn)
{
    // A page tab first, so that the box held a page position and its pictures.
    Session->SelectTab(2);
    Session->SelectByNames({QStringLiteral("Memo1")});
    Session->SelectTab(0);
    QCoreApplication::processEvents();
    const auto box = [this](const QString &Text) -> QLabel * {
        for (QLabel *l : Form->statusBar()->findChildren<QLabel *>())
            if (l->text() == Text)
                return l;
        return nullptr;
    };
    EXPECT_NE(box(QStringLiteral("行:1  列:1")), nullptr);
    Core()->SetCaretXY(BufferCoord(3, 9));
    QLabel *label = box(QStringLiteral("行:9  列:3"));
    ASSERT_NE(label, nullptr);
    label->resize(std::max(label->width(), 240), std::max(label->height(), 20));
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor paper = label->palette().color(QPalette::Window);
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    const int textHeight = label->fontMetrics().height();
    int inkInText = 0, inkOutside = 0, pictureInk = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == paper)
                continue;
            // The pictures are drawn in navy.
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40)
                ++pictureInk;
            if (x <= textWidth + 1 && y <= textHeight + 1)
                ++inkInText;
            else
                ++inkOutside;
        }
    EXPECT_GT(inkInText, 20);
    EXPECT_EQ(inkOutside, 0);
    EXPECT_EQ(pictureInk, 0);
    // Back on the page the pictures come back.
    Session->SelectTab(2);
    Session->SelectByNames({QStringLiteral("Memo1")});
    QCoreApplication::processEvents();
    EXPECT_NE(label->text(), QStringLiteral("行:9  列:3"));
    const QImage again = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int navy = 0;
    for (int y = 0; y < again.height(); ++y)
        for (int x = 0; x < again.width(); ++x)
            if (again.pixelColor(x, y) == QColor(0, 0, 128))
                ++navy;
    EXPECT_GT(navy, 5) << label->text().toStdString();
}

// Edit, Delete on the script tab deletes the selected script text (never
// the page's selected objects), and is offered only with a selection.
TEST_F(DesignerScriptWindow, EditDeleteRemovesTheSelectedScriptText)
{
    Session->SelectByNames({QStringLiteral("Memo1")});
    Session->SelectTab(0);
    QAction *del = Form->PageMenus()->Item(QStringLiteral("padDelete"));
    Core()->Lines()->SetText(QStringLiteral("begin\r\n  x := 1;\r\nend."));
    Core()->SetCaretXY(BufferCoord(1, 2));
    Form->PageMenus()->Refresh();
    EXPECT_FALSE(del->isEnabled());
    Core()->SetBlockBegin(BufferCoord(3, 2));
    Core()->SetBlockEnd(BufferCoord(10, 2));
    Form->PageMenus()->Refresh();
    ASSERT_TRUE(del->isEnabled());
    del->trigger();
    EXPECT_EQ(Core()->Lines()->Strings(1), QStringLiteral("  "));
    bool memoStays = false;
    for (TDQView *v : Page->PageObjects())
        memoStays = memoStays || (v && v->GetName() == QStringLiteral("Memo1"));
    EXPECT_TRUE(memoStays);
}
