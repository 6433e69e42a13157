// Completion on the designer's script page for names beyond the report's
// objects: a form of the application lists its members after its name and
// a dot, a dictionary variable (text, no object) opens no list, both on
// Ctrl+L and once the pause after a typed dot runs out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/ScriptPage.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/editorui/CodeCompletion.h"
#include "report/engine/Dictionary.h"
#include "report/engine/ReportUnit.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Variables.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

// Sets up two kinds of global name for the script: a component registered under OrderForm, and a
// dictionary variable Customer that holds only text.
class ScriptGlobalsCompletion : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        DQInitReportUnit();
        MakeReport();
        Form1.SetName(QStringLiteral("OrderForm"));
        DQRegisterGlobalComponent(&Form1);
        // The value carries its own quotes, which makes it a text literal rather than the name of
        // something else.
        Report->Dictionary()->Variables()->Add(QStringLiteral("Customer"), Variant(QStringLiteral("'张三'")));
        OpenDesigner(900, 700, 0);
    }
    void TearDown() override
    {
        // The designer is closed first, while the component is still registered. Unregistering has
        // to follow before the fixture is destroyed, because the registry was given the address of
        // a member.
        TDesignerWindowBench::TearDown();
        DQUnregisterGlobalComponent(&Form1);
    }
    TCustomCodeEdit *Core() { return Form->ScriptPage()->Editor()->Core(); }

    TComponent Form1;
};

} // namespace

TEST_F(ScriptGlobalsCompletion, AFormListsItsMembersADictionaryVariableNone)
{
    TDQCodeEditor *editor = Form->ScriptPage()->Editor();
    TCodeCompletionProposal *completion = editor->Completion();
    // The lower-case entry shows that letter case does not matter and that the name may follow
    // other code on the line.
    struct
    {
        const char *Typed;
        bool Opens;
    } cases[] = {
        {"OrderForm.", true},
        {"x := orderform.", true},
        {"Customer.", false},
        {"NoSuchForm.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Each text is tried with both triggers. The pause is ended by a direct call, so the test
        // does not wait for it.
        for (bool byKey : {true, false}) {
            // Closes the previous round's list and restores the script, so neither an old list nor
            // earlier typing can affect this result.
            completion->CancelCompletion();
            Core()->Lines()->SetText(Session->GetEditorScriptText());
            Core()->SetCaretXY(BufferCoord(1, 9));
            QTest::keyClicks(editor, c.Typed);
            if (byKey)
                QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
            else
                editor->EndCompletionPause();
            QCoreApplication::processEvents();
            TCodeBaseCompletionProposalForm *list = completion->Form();
            EXPECT_EQ(list->isVisible(), c.Opens) << (byKey ? "Ctrl+L" : "pause");
            if (c.Opens) {
                // The member has to be listed exactly once, and the text to insert is the bare
                // name without its kind or type.
                EXPECT_EQ(list->ItemList.filter(QStringLiteral("    Name: ")).size(), 1)
                    << list->ItemList.join(u'\n').toStdString();
                EXPECT_TRUE(list->InsertList.contains(QStringLiteral("Name")));
            }
        }
    }
    completion->CancelCompletion();
}
