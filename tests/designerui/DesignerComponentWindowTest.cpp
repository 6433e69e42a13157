// What the designer component configures, seen through the real designer
// window: its OnClose event, the folders the file dialogs start in, the
// recent files dropping down from the Open button, and the memo text
// editor window the designer keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "report/designer/DesignerComponent.h"
#include "report/model/MemoView.h"
#include "report/objeditui/MemoEditor.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

class DesignerComponentWindow : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        MakeReport(400, 300);
        OpenDesigner(900, 700);
    }
    void TearDown() override
    {
        TDesignerWindowBench::TearDown();
        Comp.reset();
    }
    // A saved copy of the report under Name in the temporary folder.
    QString SavedReport(const QString &Name)
    {
        const QString path = Dir.filePath(Name);
        Report->SaveToFile(path);
        return path;
    }
    std::unique_ptr<TDQDesigner> Comp = std::make_unique<TDQDesigner>();
    QTemporaryDir Dir;
};

} // namespace

TEST_F(DesignerComponentWindow, OnCloseRunsOnceAndMayKeepTheWindowOpen)
{
    int calls = 0;
    int give = 0; // caNone first: the window stays
    Comp->OnClose = [&](TObject *, int &Action) {
        ++calls;
        EXPECT_EQ(Action, 1); // offered caHide
        Action = give;
    };
    Form->Action(dqcmExit)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Form->isVisible());

    give = 1;
    Form->Action(dqcmExit)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(Form->isVisible());

    // A close the unsaved-changes question cancels never reaches OnClose.
    Form->show();
    Session->SetModified(true);
    Ui.BoxAnswer = mrCancel;
    Form->close();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Form->isVisible());
    Session->SetModified(false);
}

TEST_F(DesignerComponentWindow, FileDialogsStartInTheComponentsFolders)
{
    const QString openDir = Dir.filePath(QStringLiteral("open"));
    const QString saveDir = Dir.filePath(QStringLiteral("save"));
    QDir().mkpath(openDir);
    QDir().mkpath(saveDir);
    Session->SetCurDocName(Dir.filePath(QStringLiteral("doc/Waybill.dqf")));
    Session->EnableControls();
    struct Case
    {
        TDQDesignerCommand Command;
        QString Start; // with the folders set
    } cases[] = {
        {dqcmOpen, openDir + u'/'},
        {dqcmImportDictionary, openDir + u'/'},
        {dqcmMergeDictionary, openDir + u'/'},
        {dqcmExportDictionary, saveDir + QStringLiteral("/Waybill.dqf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(DQCommandName(c.Command).toStdString());
        ASSERT_TRUE(Form->Action(c.Command)->isEnabled());
        Comp->OpenDir = openDir;
        Comp->SaveDir = saveDir;
        Ui.FileStarts.clear();
        Form->Action(c.Command)->trigger();
        EXPECT_EQ(Ui.FileStarts, QStringList{c.Start});
        // Without folders the open dialogs start where they like and the
        // export on the document's own name.
        Comp->OpenDir.clear();
        Comp->SaveDir.clear();
        Ui.FileStarts.clear();
        Form->Action(c.Command)->trigger();
        EXPECT_EQ(Ui.FileStarts, QStringList{c.Command == dqcmExportDictionary ? Session->CurDocName() : QString()});
    }
}

TEST_F(DesignerComponentWindow, TheOpenButtonDropsTheRecentFilesDown)
{
    auto *open = qobject_cast<QToolButton *>(Form->StandardToolbar()->widgetForAction(Form->Action(dqcmOpen)));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
    const QString a = SavedReport(QStringLiteral("a.dqf")), b = SavedReport(QStringLiteral("b.dqf"));
    Session->SetOpenFiles({});
    ASSERT_TRUE(Session->OpenFile(a));
    ASSERT_TRUE(Session->OpenFile(b));
    QCoreApplication::processEvents();
    ASSERT_EQ(open->menu(), Form->OpenFilesMenu());
    QStringList captions;
    for (QAction *item : open->menu()->actions())
        captions << item->text();
    ASSERT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions[0].startsWith(QStringLiteral("&1 "))) << captions[0].toStdString();
    EXPECT_TRUE(captions[0].endsWith(QStringLiteral("b.dqf"))) << captions[0].toStdString();
    EXPECT_TRUE(captions[1].startsWith(QStringLiteral("&2 ")));
    EXPECT_TRUE(captions[1].endsWith(QStringLiteral("a.dqf")));

    // Chosen from the drop-down, the second file opens and moves to the top.
    open->menu()->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(QFileInfo(Session->CurDocName()).fileName(), QStringLiteral("a.dqf"));
    ASSERT_EQ(open->menu()->actions().size(), 2);
    EXPECT_TRUE(open->menu()->actions()[0]->text().endsWith(QStringLiteral("a.dqf")));

    // With OpenFileCount 0 nothing drops down, and the list is still kept.
    Comp->SetOpenFileCount(0);
    Session->SetOpenFileMenuItems(QString());
    EXPECT_TRUE(Form->OpenFilesMenu()->actions().isEmpty());
    EXPECT_EQ(open->menu(), nullptr);
    EXPECT_EQ(Session->OpenFiles().size(), 2);
}

TEST_F(DesignerComponentWindow, EditorFormIsTheMemoEditorTheDesignerKeeps)
{
    auto *memo = templateparts::Add<TDQMemoView>(Page, QStringLiteral("EditedMemo"), 10, 10, 30, 6);
    Session->SetCurPage(1);
    QObject *editor = Session->EditorForm();
    ASSERT_TRUE(dynamic_cast<TDQEditorForm *>(editor));
    EXPECT_EQ(editor->parent(), Form);
    EXPECT_EQ(Session->EditorForm(), editor);
    // The memo editor that opens is that window, each time.
    for (int round = 0; round < 2; ++round) {
        QWidget *shown = nullptr;
        QTimer::singleShot(0, Form, [&] {
            shown = QApplication::activeModalWidget();
            if (shown)
                static_cast<QDialog *>(shown)->reject();
        });
        Session->DQMemoViewEditor(memo);
        EXPECT_EQ(shown, editor);
    }
    EXPECT_EQ(Session->EditorForm(), editor);
}
