// Edits on the designer's script page that must reach the file and the
// window as the user made them: an empty last line survives save and open,
// Ctrl+N is the editor's new line there (not a new report) with the focus
// staying put, and a played key reaches the completion list while it is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/ScriptPage.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/editorui/CodeCompletion.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/TemplateParts.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

class ScriptEditorEdits : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        DQInitReportUnit();
        MakeReport();
        auto *band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("Band1"), 10);
        templateparts::AddMemo(Page, band, QStringLiteral("Memo1"), QStringLiteral("x"));
        OpenDesigner(900, 700, 0);
        Form->activateWindow();
        Editor()->setFocus();
        QCoreApplication::processEvents();
    }
    TDQCodeEditor *Editor() { return Form->ScriptPage()->Editor(); }
    TCustomCodeEdit *Core() { return Editor()->Core(); }
    QStringList Lines()
    {
        QStringList r;
        for (int i = 0; i < Core()->Lines()->Count(); ++i)
            r << Core()->Lines()->Strings(i);
        return r;
    }
};

} // namespace

TEST_F(ScriptEditorEdits, AnEmptyLastLineIsSavedAndOpenedAgain)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lastline.dqf"));
    const int before = Core()->Lines()->Count();
    ASSERT_EQ(Core()->Lines()->Strings(before - 1), QStringLiteral("end."));
    // Enter at the end of the script, twice: two empty lines follow "end.".
    Core()->SetCaretXY(BufferCoord(5, before));
    QTest::keyClick(Editor(), Qt::Key_Return);
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_EQ(Core()->Lines()->Count(), before + 2);
    Session->SetCurDocName(file);
    ASSERT_TRUE(Session->FileSave());

    TDQReport saved;
    saved.LoadFromFile(file);
    ASSERT_EQ(saved.Script()->Count(), before + 2);
    EXPECT_EQ(saved.Script()->Strings(before - 1), QStringLiteral("end."));
    EXPECT_EQ(saved.Script()->Strings(before), QString());
    EXPECT_EQ(saved.Script()->Strings(before + 1), QString());

    // Opened again, the editor shows the same lines; saving once more
    // changes nothing.
    ASSERT_TRUE(Session->OpenFile(file));
    EXPECT_EQ(Core()->Lines()->Count(), before + 2);
    ASSERT_TRUE(Session->FileSave());
    TDQReport again;
    again.LoadFromFile(file);
    EXPECT_EQ(again.Script()->Count(), before + 2);
}

TEST_F(ScriptEditorEdits, CtrlNIsANewLineInTheEditorAndTheFocusStays)
{
    ASSERT_TRUE(Editor()->hasFocus());
    int newReports = 0;
    QObject::connect(Form->Action(dqcmNew), &QAction::triggered, [&] { ++newReports; });
    Session->EnableControls();
    ASSERT_TRUE(Form->Action(dqcmNew)->isEnabled());
    const QStringList before = Lines();
    Core()->SetCaretXY(BufferCoord(1, 1));
    QTest::keyClick(Editor(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newReports, 0);
    ASSERT_EQ(Lines().size(), before.size() + 1);
    EXPECT_EQ(Lines().at(0), QString());
    EXPECT_EQ(Lines().at(1), before.at(0));
    // The next character typed lands in the script.
    EXPECT_TRUE(Editor()->hasFocus());
    QTest::keyClicks(Editor(), "q");
    EXPECT_EQ(Lines().at(0), QStringLiteral("q"));
}

TEST_F(ScriptEditorEdits, PlayedKeysReachTheOpenCompletionList)
{
    Core()->SetCaretXY(BufferCoord(1, 9));
    QString error;
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("type Memo1."), error)) << error.toStdString();
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key L ctrl"), error)) << error.toStdString();
    TCodeBaseCompletionProposalForm *list = Editor()->Completion()->Form();
    ASSERT_TRUE(list->isVisible());
    const int line = Core()->CaretY();
    // Down moves the list's choice, not the editor's caret.
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key Down"), error)) << error.toStdString();
    EXPECT_EQ(list->Position(), 1);
    EXPECT_EQ(Core()->CaretY(), line);
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("key Return"), error)) << error.toStdString();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Core()->CaretY(), line);
    EXPECT_TRUE(Core()->LineText().startsWith(QStringLiteral("Memo1."))) << Core()->LineText().toStdString();
    EXPECT_GT(Core()->LineText().size(), QStringLiteral("Memo1.").size()) << Core()->LineText().toStdString();
}
