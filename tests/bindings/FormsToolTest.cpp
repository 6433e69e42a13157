// Script forms and boxes through the report tool: a dialog page without
// controls, which shows no form for "dqtool dialog" to grab, and a
// headless build whose script asks for a message box, which fails at once
// with a clear error instead of waiting.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

QByteArray FormsToolTemplateBytes(TDQReport &R)
{
    TMemoryStream s;
    R.SaveToStream(&s);
    return s.Bytes();
}

// A dialog page "DialogPage1" (caption 查询, 40,30 200x120) before one
// report page; its OnActivate script moves, resizes and re-captions the
// form.
QByteArray MovedDialogTemplate()
{
    TDQReport r;
    auto *dialog = new TDQDialogPage(&r);
    dialog->SetName(QStringLiteral("DialogPage1"));
    dialog->SetCaption(QStringLiteral("查询"));
    dialog->SetLeft(40);
    dialog->SetTop(30);
    dialog->SetWidth(200);
    dialog->SetHeight(120);
    dialog->GetEventPropVars()->SetVariable(QStringLiteral("OnActivate"), Variant(QStringLiteral("DialogActivate")));
    r.Pages()->Append(dialog);
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), "T", 0, "运单");
    r.Script()->SetText(QStringLiteral("procedure DialogActivate(Sender: TObject);\n"
                                       "begin\n"
                                       "  DialogPage1.Form.Caption := '运单查询';\n"
                                       "  DialogPage1.Form.Left := 120;\n"
                                       "  DialogPage1.Form.Top := 80;\n"
                                       "  DialogPage1.Form.Width := 320;\n"
                                       "  DialogPage1.Form.Height := 150;\n"
                                       "end;\n"
                                       "begin\n"
                                       "end."));
    return FormsToolTemplateBytes(r);
}

// One report page whose main block shows a message box.
QByteArray MessageTemplate()
{
    TDQReport r;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), "T", 0, "运单");
    r.Script()->SetText(QStringLiteral("begin\n  ShowMessage('开始打印');\nend."));
    return FormsToolTemplateBytes(r);
}

// A dialog page without controls never shows its form, whatever its script
// does to it: the tool says so and writes no picture.
TEST(FormsTool, DialogPageWithoutControlsShowsNoForm)
{
    const QString file = DQFixturePath(QStringLiteral("dqf/script-form.dqf"));
    DQExpectFixture(file, MovedDialogTemplate());
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("form.png"));
    const ToolRun run = RunTool({QStringLiteral("dialog"), file, QStringLiteral("--grab"), png});
    EXPECT_NE(run.Code, 0);
    EXPECT_NE(run.Code, -1) << "the tool did not finish";
    EXPECT_TRUE(run.Err.contains(QStringLiteral("dialog page \"DialogPage1\" shows no form"))) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(png));
}

TEST(FormsTool, HeadlessBuildFailsAtTheMessageBoxInsteadOfWaiting)
{
    const QString file = DQFixturePath(QStringLiteral("dqf/script-message.dqf"));
    DQExpectFixture(file, MessageTemplate());
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const ToolRun run = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump")});
    EXPECT_NE(run.Code, 0);
    EXPECT_NE(run.Code, -1) << "the tool did not finish";
    EXPECT_TRUE((run.Out + run.Err).contains(QStringLiteral("no window layer"))) << (run.Out + run.Err).toStdString();
}

} // namespace
