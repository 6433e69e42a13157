// The script page's completion list as the user sees it: the editor's font
// at size 10, and each entry's kind word, name and rest drawn two pixels
// in from the row's corner.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include "platform/gui/RecordingCanvas.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/ScriptPage.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/editorui/CodeCompletion.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/TemplateParts.h"

namespace {

class ScriptCompletionList : public TDesignerWindowBench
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
};

} // namespace

TEST_F(ScriptCompletionList, EntriesAreDrawnInTheEditorFontTwoPixelsIn)
{
    TDQCodeEditor *editor = Form->ScriptPage()->Editor();
    TCodeCompletionProposal *completion = editor->Completion();
    // The font as asked for; the machine may draw it with another face.
    EXPECT_EQ(completion->Font()->Name(), QString("Courier New"));
    EXPECT_EQ(completion->Font()->Size(), 10);
    editor->Core()->SetCaretXY(BufferCoord(1, 9));
    QTest::keyClicks(editor, "Memo1.");
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::processEvents();
    TCodeBaseCompletionProposalForm *list = completion->Form();
    ASSERT_TRUE(list->isVisible());
    const int index = list->ItemList.indexOf(QRegularExpression("property    Left: .*"));
    ASSERT_GE(index, 0) << list->ItemList.join(u'\n').toStdString();

    // The list sets its own font on the canvas before each entry.
    TRecordingCanvas canvas;
    canvas.Font()->Assign(completion->Font());
    const TRect row{0, 40, 450, 58};
    bool custom = false;
    list->OnPaintItem(completion, index, &canvas, row, custom);
    EXPECT_TRUE(custom);
    const QList<TTextOutput> texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].Text, QString("property    "));
    EXPECT_EQ(texts[0].X, row.Left + 2);
    EXPECT_EQ(texts[0].Y, row.Top + 2);
    EXPECT_EQ(texts[0].Color, TColor(0xFF0000));
    EXPECT_EQ(texts[1].Text, QString("Left"));
    EXPECT_EQ(texts[1].X, row.Left + texts[0].Width);
    EXPECT_EQ(texts[1].Y, row.Top + 2);
    EXPECT_EQ(texts[1].Font.Style & 1, 1); // bold
    EXPECT_TRUE(texts[2].Text.startsWith(QString(": ")));
    EXPECT_EQ(texts[2].Y, row.Top + 2);
    for (const TTextOutput &t : texts)
        EXPECT_EQ(t.Font.Name, QString("Courier New"));
    completion->CancelCompletion();
}
