// Where the keys go after a dialog or box of the designer, the inspector or
// the script editor: back to the widget the user was in (the page, the
// inspector's grid on its row, the script editor at its caret), whichever
// window the window manager activates once the modal window closes, with
// the inspector floating or docked; the next key acts there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/FormatToolbars.h"
#include "report/designerui/NewReportDialog.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ScriptPage.h"
#include "report/designerui/ToolDocking.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/editor/CodeEdit.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/objeditui/FindReplaceForm.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "platform/widgets/SpeedButton.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/designerui/RealModals.h"

using namespace templateparts;

namespace {

// Where the user works before the dialog opens. The value picks the tab to open (0 for Script, 2
// for the others), the widget that gets the focus, and the key that later shows the focus came
// back.
enum class TWhere { Page, Grid, Script };

// One way to open a dialog, with the place the user was in. The table fills it by position, so the
// order of the fields matters; Modeless comes last with a default, and the cases that open a modal
// dialog leave it out.
struct TDialogCase
{
    const char *Name;
    TWhere Where;
    // Has to be a name that Build gives out; null for the script cases, which skip the selection.
    const char *Object;  // selected before (page and grid)
    // Must be set for a grid case, as the row is looked up by it without a null check.
    const char *Row;     // the grid's row (grid)
    int Answer;          // how each modal dialog of the case is closed
    // Opens the dialog while the test's TRealModals is alive. An ASSERT inside an opener leaves
    // only that opener; the test loop carries on and reports the rest of the case.
    std::function<void(class DialogKeys &)> Open;
    // A window that does not block the others (no modal loop to close).
    bool Modeless = false;
};

// The test builds and tears down the bench itself for each case, so there is no SetUp. The members
// are public because the openers are plain lambdas outside the class, and the using lines lift the
// bench's protected members for them.
class DialogKeys : public TDesignerWindowBench
{
public:
    // The cases' openers reach the bench's window, session and fakes.
    using TDesignerWindowBench::Form;
    using TDesignerWindowBench::Session;
    using TDesignerWindowBench::Ui;
    using TDesignerWindowBench::Inspector;
    // Activation and focus changes can come from posted events and zero timers that start further
    // ones, so one round may stop halfway through such a chain. Settle before reading the focus.
    static void Settle()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
    // Each case deletes or edits something, so each gets a new report. The object names are what
    // the cases select by: a renamed object has to be renamed in the table too.
    void Build()
    {
        // Replaces the previous case's report, which is why the session working on that report
        // must be gone by now.
        MakeReport();
        // Also the name already in use that the "name taken" case types for Memo1.
        AddBand<TDQBandPageHeader>(Page, QStringLiteral("PageHeader1"), 5);
        auto *master = AddBand<TDQBandMasterData>(Page, QStringLiteral("MasterData1"), 30, 20);
        AddMemo(Page, master, QStringLiteral("Memo1"), QStringLiteral("abc"));
        AddBand<TDQBandGroupHeader>(Page, QStringLiteral("GroupHeader1"), 60, 10);
        Add<TDQPictureView>(Page, QStringLiteral("Picture1"), 60, 61, 20, 8);
        Add<TDQCalcMemoView>(Page, QStringLiteral("Total1"), 10, 61, 30, 6);
        // A third page, so that deleting one asks first.
        AddPage(*Report)->CreateName(false);
    }
    // Callers use the result without a null check although the cast can give null, so it is kept
    // to the cases that work on a page.
    TDQReportPageEditor *PageEditor() const
    {
        return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    }
    // Caption is a string table number. A caption that isn't found has already been reported by
    // PopupEntry, and then nothing is triggered.
    void ChoosePopupEntry(int Caption)
    {
        if (QAction *a = PopupEntry(DQLoadStr(Caption)))
            a->trigger();
    }
    // Opens the pop-up for the current selection, whose class decides the entries, so select the
    // object first. The menu is hidden before the entry is returned, so that it is not still open
    // when the entry's dialog comes up.
    QAction *PopupEntry(const QString &Caption)
    {
        Form->PageMenus()->Popup(Form->mapToGlobal(QPoint(300, 300)));
        QMenu *menu = Form->PageMenus()->PopupMenu();
        menu->hide();
        // Only the part before the tab is compared, as a shortcut may follow it: "Copy\tCtrl+C" is
        // matched by "Copy".
        for (QAction *a : menu->actions())
            if (a->text().section(u'\t', 0, 0) == Caption)
                return a;
        // A non-fatal failure, since the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << "no pop-up entry " << Caption.toStdString();
        return nullptr;
    }
    // Works on the grid's current row, which the test chooses before the case opens its dialog.
    // The button must be visible: a row without one fails here instead of clicking something the
    // user could not reach.
    void ClickRowButton()
    {
        auto *button = Inspector()->Grid()->findChild<QToolButton *>();
        ASSERT_TRUE(button && button->isVisible());
        button->click();
    }
    // Types as the user would: with everything selected the first character replaces the old
    // value, and Return enters the new one. A refused value brings up its box while that Return is
    // still being handled.
    void EnterInGrid(const QString &Text)
    {
        QLineEdit *editor = Inspector()->Grid()->Editor();
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The window manager's choice once a window closed, as TRealModals
    // plays it.
    void HandOverAfterClose()
    {
        // The zero timer lets the closing finish first, so the activation comes after it. HandOver
        // is read when the timer fires, so it must still be set during the Settle that follows the
        // opener. With a null HandOver no window of the program stays active.
        QTimer::singleShot(0, [this] {
            if (HandOver)
                HandOver->activateWindow();
            else
                QApplication::setActiveWindow(nullptr);
        });
    }
    // A guarded pointer, as the window it names is destroyed with the case's designer.
    QPointer<QWidget> HandOver;
    // Borrowed from the running case's local object, so it is valid only inside an opener and null
    // between cases.
    TRealModals *Modals = nullptr;
    TCustomCodeEdit *Script() const { return Form->ScriptPage()->Editor()->Core(); }
};

// A disabled action ignores trigger; the case then fails on its count of modal dialogs.
void RunCommand(DialogKeys &b, TDQDesignerCommand c) { b.Form->Action(c)->trigger(); }

// The table is static, so the returned pointer stays good after the call. Its openers capture
// nothing and get the bench as an argument, so the same entries serve every newly built window.
const TDialogCase *Cases(int &Count)
{
    using B = DialogKeys;
    static const TDialogCase cases[] = {
        // The designer's menus and tool bars, from the page.
        {"page setup cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { RunCommand(b, dqcmPageOptions); }},
        {"page setup confirmed", TWhere::Page, "Memo1", nullptr, mrOk, [](B &b) { RunCommand(b, dqcmPageOptions); }},
        {"designer options", TWhere::Page, "Memo1", nullptr, mrOk,
         [](B &b) { b.Form->PageMenus()->Item(QStringLiteral("padOptions"))->trigger(); }},
        {"report data", TWhere::Page, "Memo1", nullptr, mrOk, [](B &b) { RunCommand(b, dqcmReportData); }},
        {"variables", TWhere::Page, "Memo1", nullptr, mrCancel, [](B &b) { RunCommand(b, dqcmVariables); }},
        {"styles", TWhere::Page, "Memo1", nullptr, mrOk, [](B &b) { RunCommand(b, dqcmStyles); }},
        {"dictionary", TWhere::Page, "Memo1", nullptr, mrCancel, [](B &b) { RunCommand(b, dqcmDictionary); }},
        {"report properties", TWhere::Page, "Memo1", nullptr, mrOk, [](B &b) { RunCommand(b, dqcmReportOptions); }},
        {"about box", TWhere::Page, "Memo1", nullptr, mrOk, [](B &b) { RunCommand(b, dqcmAbout); }},
        {"new report dialog cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { RunCommand(b, dqcmNew); }},
        {"save-changes question cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) {
             // The modified mark makes Open ask about saving first, and the Cancel ends the
             // command at that question.
             b.Session->SetModified(true);
             b.Ui.BoxAnswer = mrCancel;
             RunCommand(b, dqcmOpen);
         }},
        {"open dialog cancelled", TWhere::Page, "Memo1", nullptr, mrCancel, [](B &b) { RunCommand(b, dqcmOpen); }},
        {"import dictionary cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { RunCommand(b, dqcmImportDictionary); }},
        {"save failed: error box", TWhere::Page, "Memo1", nullptr, mrOk,
         [](B &b) {
             // The fake file dialog accepts a path in a folder that does not exist, so the save
             // fails and its error box is what gets closed.
             b.Ui.FileAnswer = true;
             b.Ui.FileName = QStringLiteral("/nonexistent-folder/x/report.dqf");
             RunCommand(b, dqcmSaveAs);
         }},
        {"delete page question answered No", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) {
             // No keeps the page, so Memo1 is still there for the Delete key that follows.
             b.Ui.BoxAnswer = mrNo;
             RunCommand(b, dqcmDeletePage);
         }},
        {"memo editor", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.Form->PageMenus()->Item(QStringLiteral("padEdit"))->trigger(); }},
        {"frame editor", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.ChoosePopupEntry(45214); }},
        {"font dialog", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.ChoosePopupEntry(47334); }},
        {"display format editor", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.ChoosePopupEntry(47191); }},
        {"highlight editor", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) {
             auto *button = b.Form->FormatToolbars()->TextBar()->Button(QStringLiteral("FBtnHighlight"));
             ASSERT_TRUE(button);
             button->Click();
         }},
        {"expression builder", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.Form->AddinBar()->BtnExpression()->trigger(); }},
        {"field chooser", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { b.Form->AddinBar()->BtnDBField()->trigger(); }},
        {"band data-source dialog", TWhere::Page, "MasterData1", nullptr, mrOk,
         [](B &b) { b.PageEditor()->ShowEditor(); }},
        {"group editor", TWhere::Page, "GroupHeader1", nullptr, mrOk, [](B &b) { b.PageEditor()->ShowEditor(); }},
        {"picture editor", TWhere::Page, "Picture1", nullptr, mrCancel, [](B &b) { b.PageEditor()->ShowEditor(); }},
        {"calculated text editor", TWhere::Page, "Total1", nullptr, mrCancel,
         [](B &b) { b.ChoosePopupEntry(47356); }},
        {"band chooser cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) {
             // With the band tool chosen, a click on the page brings up the chooser. The point is
             // taken from the lower edge: in a workspace 900 high it is y 880.
             b.PageEditor()->ChooseTool(dqtlBand);
             QWidget *ws = b.Form->PageView()->WorkSpace();
             QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, QPoint(40, ws->height() - 20));
         }},
        {"new page's setup cancelled", TWhere::Page, "Memo1", nullptr, mrCancel,
         [](B &b) { RunCommand(b, dqcmAddReportPage); }},
        // A colour dialog and a refused grid size's box over the dialog.
        {"boxes over the designer options", TWhere::Page, "Memo1", nullptr, mrOk,
         [](B &b) {
             // The hook is handed a plain QDialog, so the cast picks out the options form and lets
             // other dialogs pass.
             b.Modals->WhileShown = [](QDialog *d) {
                 auto *options = dynamic_cast<TDQDesOptionsForm *>(d);
                 if (!options)
                     return;
                 options->ChooseColour(true);
                 options->chkCM->setChecked(true);
                 options->edtCM->setText(QStringLiteral("x"));
                 EXPECT_FALSE(options->Confirm());
                 // A valid size again, so that the "x" does not stop the form from closing with
                 // OK.
                 options->edtCM->setText(QStringLiteral("0.5"));
             };
             b.Form->PageMenus()->Item(QStringLiteral("padOptions"))->trigger();
             b.Modals->WhileShown = nullptr;
         }},
        {"find and replace window closed", TWhere::Page, "Memo1", nullptr, mrOk,
         [](B &b) {
             b.Form->PageMenus()->Item(QStringLiteral("padEditReplace"))->trigger();
             B::Settle();
             auto *find = b.Form->findChild<TDQFindReplaceForm *>();
             ASSERT_TRUE(find && find->isVisible());
             // The window must really be active before it is closed, or its closing would move no
             // focus and the case would show nothing.
             ASSERT_EQ(QApplication::activeWindow(), find);
             find->close();
             // No modal dialog is involved here, so the opener plays the window manager's part
             // itself.
             b.HandOverAfterClose();
         },
         true},

        // The inspector's rows.
        {"name taken", TWhere::Grid, "Memo1", "Name", mrOk, [](B &b) { b.EnterInGrid(QStringLiteral("PageHeader1")); }},
        {"bad number", TWhere::Grid, "Memo1", "Left", mrOk, [](B &b) { b.EnterInGrid(QStringLiteral("12x")); }},
        {"text row's editor", TWhere::Grid, "Memo1", "Memo", mrCancel, [](B &b) { b.ClickRowButton(); }},
        {"font row's dialog", TWhere::Grid, "Memo1", "Font", mrCancel, [](B &b) { b.ClickRowButton(); }},
        {"colour row's dialog", TWhere::Grid, "Memo1", "FillColor", mrCancel,
         [](B &b) {
             // This row's dialog is opened by a double click in the value, not by the row's
             // button.
             QLineEdit *editor = b.Inspector()->Grid()->Editor();
             QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
         }},
        {"display format row", TWhere::Grid, "Memo1", "DisplayFormat", mrCancel, [](B &b) { b.ClickRowButton(); }},
        {"highlight row", TWhere::Grid, "Memo1", "Highlight", mrCancel, [](B &b) { b.ClickRowButton(); }},
        {"band row's dialog", TWhere::Grid, "MasterData1", "DataSetName", mrOk, [](B &b) { b.ClickRowButton(); }},
        {"group row's dialog", TWhere::Grid, "GroupHeader1", "GroupCondition", mrOk, [](B &b) { b.ClickRowButton(); }},
        {"picture row's dialog", TWhere::Grid, "Picture1", "Picture", mrCancel, [](B &b) { b.ClickRowButton(); }},

        // The script editor.
        {"script: expression builder", TWhere::Script, nullptr, nullptr, mrCancel,
         [](B &b) { b.Form->AddinBar()->BtnExpression()->trigger(); }},
        {"script: field chooser", TWhere::Script, nullptr, nullptr, mrCancel,
         [](B &b) { b.Form->AddinBar()->BtnDBField()->trigger(); }},
        {"script: designer options", TWhere::Script, nullptr, nullptr, mrOk,
         [](B &b) { b.Form->PageMenus()->Item(QStringLiteral("padOptions"))->trigger(); }},
        {"script: report data", TWhere::Script, nullptr, nullptr, mrOk, [](B &b) { RunCommand(b, dqcmReportData); }},
        {"script: about box", TWhere::Script, nullptr, nullptr, mrOk, [](B &b) { RunCommand(b, dqcmAbout); }},
        {"script: save-changes question cancelled", TWhere::Script, nullptr, nullptr, mrCancel,
         [](B &b) {
             b.Session->SetModified(true);
             b.Ui.BoxAnswer = mrCancel;
             RunCommand(b, dqcmOpen);
         }},
        {"script: save-as dialog cancelled", TWhere::Script, nullptr, nullptr, mrCancel,
         [](B &b) { RunCommand(b, dqcmSaveAs); }},
    };
    Count = int(std::size(cases));
    return cases;
}

} // namespace

// Runs the whole table with the inspector floating and then docked. For each case it puts the
// focus somewhere, opens and closes the dialog, lets another window be activated, and checks both
// the focus and what the next key does. A failed ASSERT ends the whole run, while a failed EXPECT
// goes on to the next case.
TEST_F(DialogKeys, EveryDialogGivesTheKeysBackWhereTheUserWas)
{
    int count = 0;
    const TDialogCase *cases = Cases(count);
    for (bool docked : {false, true}) {
        for (int i = 0; i < count; ++i) {
            const TDialogCase &c = cases[i];
            SCOPED_TRACE(std::string(docked ? "docked inspector, " : "floating inspector, ") + c.Name);
            Build();
            // The designer itself is opened as an application-modal window, so the dialogs are
            // nested in it and it must be the active modal widget again afterwards.
            OpenDesigner(1000, 760, c.Where == TWhere::Script ? 0 : 2, true);
            TDQInspForm *insp = Inspector();
            ASSERT_NE(insp, nullptr);
            insp->show();
            if (docked)
                ASSERT_TRUE(Form->Docks()->Dock(insp, Form->Docks()->RightSite()));
            else
                Form->Docks()->Float(insp, Form->mapToGlobal(QPoint(600, 100)));
            Settle();

            // Where the user is.
            QWidget *where = nullptr;
            // The selection comes before the focus, because the inspector's rows looked up below
            // are those of the selected object.
            if (c.Object) {
                Session->SelectByNames({QString::fromLatin1(c.Object)});
                Settle();
            }
            if (c.Where == TWhere::Page) {
                Form->activateWindow();
                Form->FocusPage();
                where = Form->PageView()->WorkSpace();
            } else if (c.Where == TWhere::Grid) {
                TDQInspectorCore *core = insp->Inspector();
                TDQPropertyInspectorItem *row = core->FindRow(QString::fromLatin1(c.Row));
                ASSERT_NE(row, nullptr) << c.Row;
                // The grid's editor serves the current row, so the row is chosen before the editor
                // gets the focus.
                core->SetCurrentRow(row->Row());
                // The inspector's own window when it floats, the designer window when it is
                // docked.
                insp->Grid()->window()->activateWindow();
                insp->Grid()->Editor()->setFocus();
                where = insp->Grid()->Editor();
            } else {
                Form->activateWindow();
                Script()->SetCaretXY(BufferCoord(1, 8));
                Form->ScriptPage()->Editor()->setFocus();
                where = Form->ScriptPage()->Editor();
            }
            Settle();
            // Without the focus in place beforehand, finding it there afterwards would prove
            // nothing.
            ASSERT_EQ(QApplication::focusWidget(), where);
            const int rowBefore = insp->Inspector()->CurrentRow();

            // The dialog; the window manager then activates another window
            // (the designer after a floating inspector's dialog, the
            // floating inspector after the designer's, none when docked).
            {
                TRealModals modals(Ui);
                modals.Answer = c.Answer;
                // The window activated is the one the user was not in, so the focus has to be
                // brought back against it. The cast gives both branches the common type QWidget.
                HandOver = docked ? nullptr : c.Where == TWhere::Grid ? static_cast<QWidget *>(Form) : insp;
                modals.HandOverTo(HandOver);
                Modals = &modals;
                c.Open(*this);
                Settle();
                // A modal case needs at least one modal dialog and a modeless one none, so a
                // command that opens nothing cannot pass just because the focus never moved.
                EXPECT_EQ(modals.Modals >= 1, !c.Modeless);
                Modals = nullptr;
                // The designer is modal too: finding it here means no dialog is left open above
                // it.
                EXPECT_EQ(QApplication::activeModalWidget(), Form);
            }
            Settle();
            EXPECT_EQ(QApplication::focusWidget(), where)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
            EXPECT_EQ(QApplication::activeWindow(), where->window());

            // The next key acts there.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Form;
            if (c.Where == TWhere::Page) {
                // A dialog that lays the page out again leaves nothing
                // selected: choose again, the keys staying where they are.
                if (PageEditor()->SelectedCount() == 0)
                    Session->SelectByNames({QString::fromLatin1(c.Object)});
                // Delete must leave fewer objects on the page, which happens only if the key
                // reached the workspace with its selection intact.
                const QStringList before = PageObjectNames();
                QTest::keyClick(target, Qt::Key_Delete);
                Settle();
                EXPECT_LT(PageObjectNames().size(), before.size());
            } else if (c.Where == TWhere::Grid) {
                EXPECT_EQ(insp->Inspector()->CurrentRow(), rowBefore);
                const QStringList before = PageObjectNames();
                // In the grid, Delete belongs to the text being edited. If the key went to the
                // page, the selected object would be missing from the list.
                QTest::keyClick(target, Qt::Key_Delete);
                Settle();
                EXPECT_EQ(PageObjectNames(), before);
                QTest::keyClick(insp->Grid()->Editor(), Qt::Key_Escape);
            } else {
                const QString line = Script()->Lines()->Strings(7);
                QTest::keyClick(target, Qt::Key_Q);
                Settle();
                // The caret must not have moved either: a line "begin" has to become "qbegin".
                EXPECT_EQ(Script()->Lines()->Strings(7), QStringLiteral("q") + line);
            }
            // The fake UI lives as long as the whole test, unlike the report and the window, so
            // answers set by one opener would otherwise carry over to the next case.
            Ui.BoxAnswer = mrOk;
            Ui.FileAnswer = false;
            // Called by hand to drop the session before the next Build replaces its report. The
            // framework calls it once more at the end, which is fine because both of its steps can
            // be repeated.
            TearDown();
        }
    }
}
