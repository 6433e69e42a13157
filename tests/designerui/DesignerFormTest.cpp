// The designer window over a design session: tabs, the painted workspace,
// the zoom box, the dialog-page host, closing, and events replayed by the
// event player of dqtool designer.
#include <gtest/gtest.h>

#include <QTimer>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerForm.h"
#include "report/objeditui/ReportDialogs.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/DialogPageHost.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/inspector/InspForm.h"
#include "report/ui/Ruler.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"
#include "tools/dqtool/DesignerCommands.h"

using namespace templateparts;

namespace {

// The designer window's inspector (a tool window it owns).
TDQInspForm *DesignerInspectorForm(QObject *Form)
{
    // Looks at direct children only. The dynamic_cast does the matching because QObject::findChild
    // can tell types apart only by their meta-objects.
    for (QObject *child : Form->children())
        if (auto *f = dynamic_cast<TDQInspForm *>(child))
            return f;
    // The tests check this null with ASSERT_NE before they touch the inspector.
    return nullptr;
}

} // namespace

// Fixture shared by the tests below. Each test gets a fresh report and window whose tabs are fixed
// by position: 0 script, 1 data sources, 2 the printable page, 3 the dialog page. The tests use
// these bare indices, so another page added in SetUp before Dialog would shift them.
class DesignerWindow : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        // The page measures 400 by 300 pixels at 100%, and the geometry checks further down are
        // worked out from these two numbers.
        MakeReport(400, 300);
        Box = Add<TDQShapeView>(Page, QStringLiteral("Box"), 20, 20, 20, 10);
        // The dialog page is added after the printable page and before the window opens, which
        // gives it tab 3 and makes it part of the report the session starts with.
        Dialog = Report->Pages()->AddDialogPage();
        Dialog->CreateName(false);
        OpenDesigner(900, 700);
    }
    // Gives null when the session's current editor is of another type. Callers use the result
    // unchecked, so they must have the printable page's tab showing.
    TDQReportPageEditor *Editor() { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }

    TDQShapeView *Box = nullptr;
    TDQDialogPage *Dialog = nullptr;
};

TEST_F(DesignerWindow, OpensOnThePageWithTabsRulersAndThePaintedPage)
{
    QTabBar *tabs = Form->Tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("脚本"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("数据源"));
    EXPECT_EQ(tabs->tabText(2), Page->GetName());
    // The window opens on the printable page, past the script and data source tabs that come
    // before it.
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_TRUE(Form->windowTitle().startsWith(QStringLiteral("设计器 - ")));
    // isVisibleTo asks whether the ruler would show once Form is shown, so the check does not
    // depend on the window being on screen.
    EXPECT_TRUE(Form->PageView()->HRuler()->isVisibleTo(Form));

    // The workspace lies on the printable area and paints the outline.
    TDQWorkSpace *ws = Form->PageView()->WorkSpace();
    // One margin serves for all four sides, so the expected rectangle holds only while the page's
    // margins are equal. A margin of 40, for example, would give a workspace at (40, 40) sized 320
    // by 220.
    const int margin = Page->GetspMarginLeft(0);
    EXPECT_EQ(ws->geometry(), QRect(margin, margin, 400 - 2 * margin, 300 - 2 * margin));
    const QImage image = ws->grab().toImage();
    // Column 0 is the workspace's left edge, where the grey outline runs. Row 50 keeps the sample
    // away from the corner.
    EXPECT_EQ(image.pixel(0, 50), qRgb(128, 128, 128));

    // Every button has a picture.
    for (int c = 0; c < dqcmCount; ++c) {
        // Action gives null for a command that has no action in this window, and such commands are
        // skipped.
        if (QAction *a = Form->Action(TDQDesignerCommand(c))) {
            EXPECT_FALSE(a->icon().isNull()) << DQCommandName(TDQDesignerCommand(c)).toStdString();
        }
    }
    // Without an about form of the designer component, About shows the
    // library's own about box; the styles command has its dialog.
    EXPECT_TRUE(Form->Action(dqcmAbout)->isEnabled());
    // The about box is modal, so trigger() does not return until it closes. The zero timer must
    // therefore be queued first: it fires inside the box's own event loop, notes the type of the
    // modal widget and clicks OK to let trigger() return.
    bool aboutShown = false;
    QTimer::singleShot(0, [&aboutShown] {
        auto *box = dynamic_cast<TDQFormAbout *>(QApplication::activeModalWidget());
        aboutShown = box != nullptr;
        if (box)
            box->OkButton()->click();
    });
    Form->Action(dqcmAbout)->trigger();
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(Form->Action(dqcmStyles)->isEnabled());
    EXPECT_TRUE(Form->Action(dqcmPreview)->isEnabled());
    EXPECT_TRUE(Form->Action(dqcmSaveAs)->isEnabled());
    EXPECT_FALSE(Form->Action(dqcmSave)->isEnabled());
}

// The menus and the standard bar list each command where its row places
// it, in its group, with its caption, hint and shortcut.
TEST_F(DesignerWindow, MenusAndToolBarListTheCommandsInTheirPlaces)
{
    // Flattens a menu or bar into one string, so a single comparison covers membership, order and
    // grouping. Separators become "-". An action without a name, such as the one that holds the
    // zoom box, goes by its widget's name, which can be looked up only when a bar is passed.
    auto names = [](const QList<QAction *> &actions, QToolBar *bar) {
        QStringList out;
        for (QAction *a : actions) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else if (!a->objectName().isEmpty())
                out << a->objectName();
            else if (QWidget *w = bar ? bar->widgetForAction(a) : nullptr)
                out << w->objectName();
        }
        return out.join(QLatin1Char(' '));
    };
    // Finds a menu by its caption from the string table, so the test does not depend on the
    // wording. Null means no menu carries that caption.
    auto menu = [this](int Title) -> QMenu * {
        for (QAction *a : Form->menuBar()->actions())
            if (a->menu() && a->text() == DQLoadStr(Title))
                return a->menu();
        return nullptr;
    };
    QMenu *file = menu(45154), *report = menu(45942), *help = menu(45190);
    ASSERT_TRUE(file && report && help);
    // Only the beginning is compared here, so entries after Exit do not matter. The Report and
    // Help menus are compared whole.
    EXPECT_TRUE(names(file->actions(), nullptr)
                    .startsWith(QStringLiteral("New Open Save SaveAs - Dictionary ImportDictionary MergeDictionary "
                                               "ExportDictionary - PageOptions HeaderFooter Preview Print - Exit")))
        << names(file->actions(), nullptr).toStdString();
    EXPECT_EQ(names(report->actions(), nullptr), QStringLiteral("ReportData Variables Styles ReportOptions"));
    EXPECT_EQ(names(help->actions(), nullptr), QStringLiteral("Help - About"));

    QToolBar *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolbarStandard"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(names(bar->actions(), bar),
              QStringLiteral("BtnFileNew Open Save - Print Preview TemplatePreview - Cut Copy Paste - Redo Undo - "
                             "BringToFront SendToBack SelectAll - AddReportPage AddDialogPage DeletePage PageOptions - "
                             "ShowGrid AlignToGrid FitToGrid - cmbScale - Exit"));

    // Zero means different things in the two number fields: Caption 0 demands an empty text, while
    // Hint 0 leaves the tooltip unchecked. An empty Shortcut demands that there is none. The
    // dqcmCut row thus expects no text, the hint of string 45091 and no shortcut.
    struct Text
    {
        TDQDesignerCommand Command;
        int Caption, Hint;
        const char *Shortcut;
    };
    const Text texts[] = {{dqcmNew, 45155, 45087, "Ctrl+N"},
                          {dqcmPreview, 45161, 45090, "Ctrl+P"},
                          {dqcmHelp, 45189, 0, "F1"},
                          {dqcmCut, 0, 45091, ""},
                          {dqcmAddDialogPage, 45193, 45193, ""}};
    for (const Text &t : texts) {
        QAction *a = Form->Action(t.Command);
        SCOPED_TRACE(DQCommandName(t.Command).toStdString());
        EXPECT_EQ(a->text(), t.Caption ? DQLoadStr(t.Caption) : QString());
        if (t.Hint) {
            EXPECT_EQ(a->toolTip(), DQLoadStr(t.Hint));
        }
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(t.Shortcut)));
    }
}

TEST_F(DesignerWindow, ZoomBoxTakesNumbersOnly)
{
    QComboBox *zoom = Form->ZoomBox();
    // Puts the text in the edit field and presses Return, so the value is taken the way a user's
    // entry is. Pending events then run before the result is read.
    auto enter = [&](const QString &text) {
        zoom->lineEdit()->setText(text);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    enter(QStringLiteral("150"));
    EXPECT_EQ(Session->Factor(), 150);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
    // "0" and "-20" are numbers but not usable zoom factors, so they are refused just like "abc".
    // After a refusal the box must go back to showing the factor in force.
    for (const char *bad : {"abc", "0", "-20"}) {
        enter(QString::fromLatin1(bad));
        EXPECT_EQ(Session->Factor(), 150) << bad;
        EXPECT_EQ(zoom->currentText(), QStringLiteral("150%")) << bad;
    }
    // The percent sign is accepted, and a factor that is too large is cut to 800 instead of being
    // refused.
    enter(QStringLiteral("2000%"));
    EXPECT_EQ(Session->Factor(), 800);
    const int margin = Page->GetspMarginLeft(0);
    // The margin scales with the zoom: at 800% the workspace starts at eight times its 100%
    // offset.
    EXPECT_EQ(Form->PageView()->WorkSpace()->geometry().topLeft(), QPoint(margin * 8, margin * 8));
}

TEST_F(DesignerWindow, DialogPageIsEditedInItsOwnWindow)
{
    Form->Tabs()->setCurrentIndex(3);
    // Lets the events posted by the tab switch run before the host window is looked at.
    QCoreApplication::processEvents();
    TDQDialogForm *host = Form->PageView()->DialogHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    // QWidget::size leaves out the window frame, so the page's width and height describe the
    // inside of the window.
    EXPECT_EQ(host->size(), QSize(Dialog->Width(), Dialog->Height()));
    // The page's place names the window's inside, whatever frame a window
    // manager puts round it, so it reads back unchanged.
    EXPECT_EQ(host->geometry().topLeft(), Form->mapToGlobal(QPoint(0, 0)) + QPoint(Dialog->Left(), Dialog->Top()));
    // There is one workspace widget, and it moves into the host window while a dialog page is
    // shown.
    EXPECT_EQ(Form->PageView()->WorkSpace()->parentWidget(), host);
    // Placing the host sets its position from the page. That must not count as a move by the user,
    // or merely looking at a dialog page would mark the report changed.
    EXPECT_FALSE(Session->GetModified());
    EXPECT_FALSE(Form->ZoomBox()->isEnabled());

    // Moving the window moves the page and marks the report changed.
    const int left = Dialog->Left();
    host->move(host->pos() + QPoint(15, 0));
    EXPECT_EQ(Dialog->Left(), left + 15);
    EXPECT_TRUE(Session->GetModified());
    // It cannot be closed.
    EXPECT_FALSE(host->close());

    // Back on the printable page the workspace returns to the page view.
    Form->Tabs()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // The page view has no host once a printable page is shown, so code should ask for it anew
    // after a tab switch and not keep an earlier pointer.
    EXPECT_EQ(Form->PageView()->DialogHost(), nullptr);
    EXPECT_EQ(Form->PageView()->WorkSpace()->parentWidget(), Form->PageView()->WorkPanel());
}

TEST_F(DesignerWindow, ClosingAsksAboutUnsavedChanges)
{
    Session->SetModified(true);
    // The fake box returns this answer at once, so it has to be set before the close that triggers
    // the question.
    Ui.BoxAnswer = mrCancel;
    EXPECT_FALSE(Form->close());
    // One attempt to close asks exactly one question.
    ASSERT_EQ(Ui.BoxTexts.size(), 1);
    EXPECT_TRUE(Ui.BoxTexts[0].startsWith(QStringLiteral("保存变动 到 ")));
    // The report is still modified after the cancelled close. No lets the window close without
    // saving.
    Ui.BoxAnswer = mrNo;
    EXPECT_TRUE(Form->close());
}

// Deleting a page asks "删除该页吗?" with Yes and No only; No keeps it.
TEST_F(DesignerWindow, DeletingAPageAsksYesOrNo)
{
    Form->Tabs()->setCurrentIndex(3);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form->Action(dqcmDeletePage)->isEnabled());
    Ui.BoxAnswer = mrNo;
    Form->Action(dqcmDeletePage)->trigger();
    ASSERT_EQ(Ui.BoxTexts.size(), 1);
    EXPECT_EQ(Ui.BoxTexts[0], QStringLiteral("删除该页吗?"));
    // The fake records a call as title, box type and button set. Comparing the whole string also
    // proves that no Cancel button is offered.
    EXPECT_EQ(Ui.BoxCalls[0], QStringLiteral("确认|%1|%2").arg(int(mtConfirmation)).arg(mbYes | mbNo));
    // The page count is one less than the tab count, both here (3 against 4) and after the
    // deletion (2 against 3).
    EXPECT_EQ(Report->Pages()->Count(), 3);
    Ui.BoxAnswer = mrYes;
    Form->Action(dqcmDeletePage)->trigger();
    EXPECT_EQ(Report->Pages()->Count(), 2);
    EXPECT_EQ(Form->Tabs()->count(), 3);
}

TEST_F(DesignerWindow, PlayedEventsReachTheWorkspace)
{
    const int margin = Page->GetspMarginLeft(0);
    QString error;
    // Blank lines and lines starting with "#" are accepted as well, so an event file can hold
    // notes and gaps.
    for (const char *line : {"click 50 60", "rightclick 70 80 shift", "drag 50 60 90 100 ctrl", "key Delete",
                             "key Left shift", "# a comment", "", "wait 1"})
        ASSERT_TRUE(DQPlayDesignerEvent(Form, QString::fromLatin1(line), error)) << line << " " << error.toStdString();
    const QList<TDQWorkspaceInput> &in = Editor()->Inputs();
    ASSERT_GE(in.size(), 6);
    EXPECT_EQ(in[0].Kind, TDQWorkspaceInput::Press);
    // Played coordinates count from the page's corner, but the editor receives them relative to
    // the workspace, so the margin is taken off.
    EXPECT_EQ(QPoint(in[0].X, in[0].Y), QPoint(50 - margin, 60 - margin));
    EXPECT_EQ(in[0].Button, 1);
    EXPECT_EQ(in[1].Kind, TDQWorkspaceInput::Release);
    // A click arrives as a Press and a Release. The left click fills entries 0 and 1, which makes
    // entry 2 the press of the right click.
    EXPECT_EQ(in[2].Button, 2);
    EXPECT_TRUE(in[2].Shift);
    // The later inputs are searched for and not indexed, so the test does not rest on how many
    // Move inputs a drag produces.
    bool moved = false, deleted = false, left = false;
    for (const TDQWorkspaceInput &i : in) {
        moved = moved || (i.Kind == TDQWorkspaceInput::Move && i.Ctrl);
        deleted = deleted || (i.Kind == TDQWorkspaceInput::KeyDown && i.Key == Qt::Key_Delete);
        left = left || (i.Kind == TDQWorkspaceInput::KeyDown && i.Key == Qt::Key_Left && i.Shift);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(left);

    // Each line breaks one rule: missing coordinates, a key without a name or with an unknown one,
    // and an unknown event, tool or modifier.
    for (const char *bad : {"click 50", "drag 1 2 3", "key", "key NoSuchKey", "hover 1 2", "tool Unknown",
                            "click 1 2 meta"}) {
        // Cleared each time, so that a message left from the line before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(DQPlayDesignerEvent(Form, QString::fromLatin1(bad), error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST_F(DesignerWindow, SaveAsThroughTheFileDialog)
{
    // A caption that already names its pattern is kept as it is and the closing bar is dropped.
    // The second filter's caption lacks the patterns, so they are added in brackets with spaces in
    // place of semicolons.
    EXPECT_EQ(DQQtFileFilter(QStringLiteral("Dovetailquire 表单 (*.dqf)|*.dqf|")),
              QStringLiteral("Dovetailquire 表单 (*.dqf)"));
    EXPECT_EQ(DQQtFileFilter(QStringLiteral("表单|*.dqf;*.rls")), QStringLiteral("表单 (*.dqf *.rls)"));

    QTemporaryDir dir;
    Ui.FileAnswer = true;
    // The name is given without an extension; the save has to add ".dqf".
    Ui.FileName = dir.filePath(QStringLiteral("saved"));
    // Set so that the save has a flag to clear.
    Session->SetModified(true);
    Form->Action(dqcmSaveAs)->trigger();
    const QString saved = dir.filePath(QStringLiteral("saved.dqf"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("设计器 - ") + saved);
    EXPECT_FALSE(Session->GetModified());
    EXPECT_FALSE(Form->Action(dqcmSave)->isEnabled());

    // A report that loads back shows the same pages.
    TDQReport copy;
    ASSERT_TRUE(copy.LoadFromFile(saved));
    EXPECT_EQ(copy.Pages()->Count(), Report->Pages()->Count());
}

TEST_F(DesignerWindow, ClipboardCarriesThePrivateFormat)
{
    IDQDesignerClipboard *clip = Session->Clipboard();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->HasObjects());
    clip->SetObjects(QByteArray("\x01\x02", 2));
    EXPECT_TRUE(clip->HasObjects());
    EXPECT_EQ(clip->Objects(), QByteArray("\x01\x02", 2));
    // This must be the sole format on the clipboard, so copied objects are not also offered as
    // text or a picture.
    EXPECT_EQ(Ui.ClipData.keys(), QStringList{QStringLiteral("application/x-yoll-dovetailquire")});
}

TEST_F(DesignerWindow, InspectorWindowFollowsTheSelectionAndItsWritesAreUndoable)
{
    // The window class has no meta-object of its own: look for it by type.
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    EXPECT_EQ(insp->windowTitle(), QStringLiteral("对象查看器"));
    EXPECT_TRUE(insp->isVisible()) << "shows with the designer window";

    // Picking an object in the window's list selects it on the page, and
    // the inspector then shows it.
    ASSERT_TRUE(insp->OnSelectionChanged);
    // Calling the handler directly stands for the user's pick in the list.
    insp->OnSelectionChanged(QStringLiteral("Box"));
    EXPECT_TRUE(Session->Selection().Contains(Box));
    ASSERT_EQ(insp->Inspector()->ObjectCount(), 1);
    EXPECT_EQ(insp->Inspector()->Object(0), Box);
    EXPECT_TRUE(insp->Objects().contains(QStringLiteral("Box TDQShapeView")));

    // A value typed into a row reaches the object as one undoable step.
    const int undo = Session->History().UndoCount();
    const auto left = Box->FmmLeft;
    insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("30"));
    EXPECT_NE(Box->FmmLeft, left);
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    EXPECT_TRUE(Session->GetModified());
}

TEST_F(DesignerWindow, InspectorValueItRefusesLeavesHistoryAndModifiedFlagAlone)
{
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    // A second object whose name is taken, needed for the duplicate name case below.
    Add<TDQShapeView>(Page, QStringLiteral("Crate"), 60, 20, 20, 10);
    insp->OnSelectionChanged(QStringLiteral("Box"));
    ASSERT_EQ(insp->Inspector()->Object(0), Box);

    // One accepted write, undone: the redo history then has a step that a
    // refused value must not wipe out.
    insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("30"));
    Editor()->Editor_BtnUndoClick();
    // The undo changes the report, so Box is picked again and confirmed as the inspected object
    // before the refused writes go to it.
    insp->OnSelectionChanged(QStringLiteral("Box"));
    ASSERT_EQ(insp->Inspector()->Object(0), Box);
    // The accepted write and its undo may have left the flag set. Starting from false shows
    // whether a refused value sets it.
    Session->SetModified(false);
    const int undo = Session->History().UndoCount();
    const int redo = Session->History().RedoCount();
    ASSERT_EQ(redo, 1);

    struct RefusedCase
    {
        const char *Row, *Text;
    };
    const RefusedCase cases[] = {
        {"Left", "abc"},       // not a number
        {"Shape", "Oval?"},    // no such value of the enumeration
        {"Name", "Crate"},     // another object's name
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.Row);
        const auto left = Box->FmmLeft;
        const QString name = Box->GetName();
        // The inspector reports a refusal by throwing. The checks after it compare the object,
        // both history counts and the flag with their values from before, because a write that
        // fails halfway could disturb any of them.
        EXPECT_ANY_THROW(insp->Inspector()->SetRowText(QString::fromLatin1(c.Row), QString::fromLatin1(c.Text)));
        EXPECT_EQ(Box->FmmLeft, left);
        EXPECT_EQ(Box->GetName(), name);
        EXPECT_EQ(Session->History().UndoCount(), undo);
        EXPECT_EQ(Session->History().RedoCount(), redo);
        EXPECT_FALSE(Session->GetModified());
    }

    // A report already modified stays modified; the next accepted value is
    // still one step.
    Session->SetModified(true);
    // The loop began with the flag off. This covers the opposite start, where a refusal that
    // simply reset the flag to false would lose the report's unsaved state.
    EXPECT_ANY_THROW(insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("x")));
    EXPECT_TRUE(Session->GetModified());
    insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("40"));
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    // An accepted write drops the step that could be redone, so the count falls from 1 to 0. That
    // is the loss the refused values had to avoid.
    EXPECT_EQ(Session->History().RedoCount(), 0);
}

TEST_F(DesignerWindow, InspectorLeavesALockedObjectAloneButItsLockFlags)
{
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    TDQRestrictions locked;
    locked.Include(dqrtDontModify);
    Box->SetRestrictions(locked);
    insp->OnSelectionChanged(QStringLiteral("Box"));
    ASSERT_EQ(insp->Inspector()->Object(0), Box);
    const auto left = Box->FmmLeft;
    const int undo = Session->History().UndoCount();
    // Locking the object came first, so a flag found set below can come only from the refused
    // write.
    Session->SetModified(false);
    // Refused silently: nothing written, no step, not modified.
    EXPECT_THROW(insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("30")), EAbort);
    EXPECT_EQ(Box->FmmLeft, left);
    EXPECT_EQ(Session->History().UndoCount(), undo);
    EXPECT_FALSE(Session->GetModified());
    // The lock flags themselves stay editable.
    insp->Inspector()->SetRowText(QStringLiteral("Restrictions.dqrtDontModify"), QStringLiteral("False"));
    EXPECT_FALSE(Box->Restrictions().Contains(dqrtDontModify));
    // Exactly one step more than at the start: the refused write added none and the unlocking
    // added one.
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    // The same write that was refused above now goes through, which shows that the lock alone
    // stopped it.
    insp->Inspector()->SetRowText(QStringLiteral("Left"), QStringLiteral("30"));
    EXPECT_NE(Box->FmmLeft, left);
}

TEST_F(DesignerWindow, PaletteToolInsertsByPlayedEvents)
{
    TDQToolbarComponent *palette = Form->PageView()->Palette();
    ASSERT_NE(palette, nullptr);
    // The positions matter as well as the count: the first button is the arrow and the one at
    // index 5 is Shape.
    ASSERT_EQ(palette->Buttons().size(), 7);
    for (QToolButton *b : palette->Buttons()) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
    const qsizetype before = Page->PageObjects().size();
    QString error;
    for (const char *line : {"tool Memo", "drag 100 100 200 140"})
        ASSERT_TRUE(DQPlayDesignerEvent(Form, QString::fromLatin1(line), error)) << line << " " << error.toStdString();
    ASSERT_EQ(Page->PageObjects().size(), before + 1);
    auto *memo = dynamic_cast<TDQMemoView *>(Page->PageObjects().last());
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(Session->Selection().Contains(memo));
    // -1 means no tool. Inserting an object uses the tool up and brings the palette back to the
    // arrow button.
    EXPECT_EQ(Editor()->SelectedTool(), -1);
    EXPECT_TRUE(palette->Buttons().first()->isChecked());
    // The "Shape" button opens the group's ten tools.
    QToolButton *shape = palette->Buttons().value(5);
    // value() gives null for an index out of range, so a shorter palette fails here and does not
    // crash.
    ASSERT_NE(shape, nullptr);
    shape->click();
    EXPECT_EQ(palette->GroupMenu()->actions().size(), 10);
    palette->GroupMenu()->actions().value(6)->trigger();
    // Triggering an action from code does not close its popup menu, so it is hidden before further
    // events are played.
    palette->GroupMenu()->hide();
    // A tool picked from the group's menu has a number of 100 or more, while the Shape button
    // stays pressed on its behalf.
    EXPECT_GE(Editor()->SelectedTool(), 100);
    EXPECT_TRUE(shape->isChecked());
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("tool Line"), error)) << error.toStdString();
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("drag 150 200 60 200"), error)) << error.toStdString();
    auto *line = dynamic_cast<TDQLineView *>(Page->PageObjects().last());
    ASSERT_NE(line, nullptr);
    // The drag runs from x 150 to x 60, leftwards by 90 pixels. The line keeps that direction as a
    // negative width and is not turned round.
    EXPECT_LT(line->DesignWidth(), 0);
}

TEST_F(DesignerWindow, InspectorRenamesFollowAndPageKeysScroll)
{
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    Form->Tabs()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // A renamed object stays the inspector's chosen one under its new name.
    insp->OnSelectionChanged(QStringLiteral("Box"));
    insp->Inspector()->SetRowText(QStringLiteral("Name"), QStringLiteral("Crate"));
    EXPECT_EQ(Box->GetName(), QStringLiteral("Crate"));
    // The inspector tracks its object by name, so the stored name has to change along with the
    // object's.
    EXPECT_EQ(insp->SelectedObjectName(), QStringLiteral("Crate"));
    EXPECT_TRUE(Session->GetModified());
    // With nothing selected the inspector shows the page; renaming it
    // renames its tab.
    Session->UnSelectAll();
    // Refills the inspector from the now empty selection, so that the Name row written next
    // belongs to the page.
    Editor()->Editor_FillInspFields();
    insp->Inspector()->SetRowText(QStringLiteral("Name"), QStringLiteral("Sheet"));
    EXPECT_EQ(Page->GetName(), QStringLiteral("Sheet"));
    EXPECT_EQ(Form->Tabs()->tabText(2), QStringLiteral("Sheet"));

    // Page Down and Page Up move the scroll box by 200 pixels.
    Page->PrinterInfo.ScreenPageHeight = 3000;
    // Selecting the tab again lays the page out at its new height. QScrollBar cuts values to its
    // range, so without a tall page a step of 200 could not be reached.
    Session->SelectTab(2);
    QCoreApplication::processEvents();
    QScrollBar *bar = Form->PageView()->ScrollBox()->verticalScrollBar();
    bar->setValue(0);
    QString error;
    // A click on the page gives the workspace the keys.
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("click 300 100"), error)) << error.toStdString();
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key PgDown"), error)) << error.toStdString();
    EXPECT_EQ(bar->value(), 200);
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key PgUp"), error)) << error.toStdString();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DesignerWindow, F11AndTheToolMenuShowAndHideTheInspector)
{
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    Form->Tabs()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(insp->isVisible());

    // On the page: the workspace's F11 hides the window; shown again it
    // holds the selection made meanwhile.
    TDQWorkspaceInput f11;
    f11.Kind = TDQWorkspaceInput::KeyDown;
    f11.Key = Qt::Key_F11;
    // The key goes straight to the session here, bypassing the widgets. KeyHandled tells whether
    // the editor took it.
    EXPECT_TRUE(Session->WorkspaceInput(f11).KeyHandled);
    EXPECT_FALSE(insp->isVisible());
    // The selection changes while the inspector is hidden, so the next F11 must refresh its
    // contents as well as show it.
    Session->UnSelectAll();
    Session->Selection().Select(Box);
    Session->WorkspaceInput(f11);
    EXPECT_TRUE(insp->isVisible());
    ASSERT_EQ(insp->Inspector()->ObjectCount(), 1);
    EXPECT_EQ(insp->Inspector()->Object(0), Box);
    // With a modifier F11 is no shortcut.
    f11.Shift = true;
    EXPECT_FALSE(Session->WorkspaceInput(f11).KeyHandled);
    EXPECT_TRUE(insp->isVisible());

    // The tool menu's item follows the window and switches it.
    Form->PageMenus()->Refresh();
    // The check mark is brought up to date by Refresh, which is why Refresh runs again after the
    // trigger before isChecked is read.
    QAction *item = Form->PageMenus()->Item(QStringLiteral("itmInspector"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(insp->isVisible());
    Form->PageMenus()->Refresh();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(insp->isVisible());

    // F11 works from anywhere in the window, the script page included.
    Form->Tabs()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    // Qt delivers a window's shortcuts only while that window is active, so Form is activated
    // before the keys are sent to it.
    Form->activateWindow();
    QApplication::setActiveWindow(Form);
    QTest::keyClick(Form, Qt::Key_F11);
    EXPECT_FALSE(insp->isVisible());
    QTest::keyClick(Form, Qt::Key_F11);
    EXPECT_TRUE(insp->isVisible());
}

TEST_F(DesignerWindow, InspectorListHoldsThePagesAndPicksThem)
{
    TDQInspForm *insp = DesignerInspectorForm(Form);
    ASSERT_NE(insp, nullptr);
    Form->Tabs()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // Rebuilds the list before it is read. Each line holds an object's name, a space and its
    // class.
    insp->RefreshObjects();
    const QStringList lines = insp->Objects();
    EXPECT_TRUE(lines.contains(QStringLiteral("Box TDQShapeView")));
    EXPECT_TRUE(lines.contains(Dialog->GetName() + QStringLiteral(" TDQDialogPage")));
    // A page's name (in any case) shows that page; the page on display
    // just loses its selection.
    insp->OnSelectionChanged(QStringLiteral("Box"));
    EXPECT_EQ(Session->Selection().Count(), 1);
    insp->OnSelectionChanged(Page->GetName().toUpper());
    EXPECT_EQ(Session->Selection().Count(), 0);
    EXPECT_FALSE(Session->Selection().Contains(Box));
    // Picking the page already on display must not switch tabs, whereas picking the dialog page
    // below moves to tab 3.
    EXPECT_EQ(Session->ActiveTab(), 2);
    insp->OnSelectionChanged(Dialog->GetName());
    EXPECT_EQ(Session->ActiveTab(), 3);
}

TEST_F(DesignerWindow, EscLeavesThePaletteTool)
{
    TDQToolbarComponent *palette = Form->PageView()->Palette();
    const qsizetype before = Page->PageObjects().size();
    QString error;
    // The line tool stays chosen after a click that draws nothing.
    for (const char *line : {"tool Line", "click 300 100"})
        ASSERT_TRUE(DQPlayDesignerEvent(Form, QString::fromLatin1(line), error)) << line << " " << error.toStdString();
    // Makes sure a tool is still chosen; otherwise the Escape check would pass without Escape
    // doing anything.
    ASSERT_GE(Editor()->SelectedTool(), 0);
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key Escape"), error)) << error.toStdString();
    EXPECT_EQ(Editor()->SelectedTool(), -1);
    EXPECT_TRUE(palette->Buttons().first()->isChecked()) << "the arrow button again";
    // Neither the click nor Escape may leave an object behind on the page.
    EXPECT_EQ(Page->PageObjects().size(), before);
}
