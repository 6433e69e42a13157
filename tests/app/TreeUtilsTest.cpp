// The courier tree: the fill worker and the operations that change table
// and tree together.
#include <QTreeWidget>

#include "app/TreeUtils.h"
#include "report/engine/DQReport.h"
#include "tests/app/AppFixture.h"

namespace {

// A test writes rows to the table behind the tree's back with Insert, runs Fill so that the worker
// reads them, and compares Shape with the expected lines. Tests of FUtil's own operations check
// tree and table side by side instead, the table through Count.
class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp before FUtil exists; googletest then skips the test
        // body, so no test runs on a null FUtil.
        ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created);
        FUtil = std::make_unique<TTreeUtils>(&FTree, FConn, QStringLiteral("wobelname"), QStringLiteral("ID"),
                                             QStringLiteral("PID"), QStringLiteral("Caption"), QStringLiteral("快递"));
    }
    // A worker still running must not outlive the tree and the connection, which go with the
    // fixture right after this.
    void TearDown() override { TTreeFill::WaitAll(); }

    // FillTree hands the reading to a worker and returns; the wait lets the caller look at the
    // tree on its next line.
    void Fill()
    {
        FUtil->FillTree();
        TTreeFill::WaitAll();
    }

    // Changes the table alone. The tree shows the row after the next Fill, unlike FUtil->AddNode,
    // which changes both.
    void Insert(int64_t id, int64_t parent, const QString &caption)
    {
        FDb.InsertNode(TTreeTable(), id, parent, caption);
    }

    // The tree as "caption(id)" lines indented by depth.
    QStringList Shape() const
    {
        QStringList lines;
        // The iterator's constructor wants a non-const widget; the cast is for that, the loop only
        // reads.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&FTree)); *it; ++it) {
            // Depth is the number of ancestors: the root has 0, and node 4 under 2 under 1 under
            // the root has 3, so its line starts with six spaces.
            int depth = 0;
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                ++depth;
            const TNodeData d = TreeNodeData(*it);
            lines << QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("%1(%2)").arg(d.Caption).arg(d.Id);
        }
        return lines;
    }

    // Returns the first column of the first row, so it also serves to read a single PID or KID.
    // The query must yield a row.
    int64_t Count(const QString &sql)
    {
        TDBQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // The order of these members matters. FDb is built from FConn and FDir, and destruction runs
    // backwards: FUtil goes before the tree and connection it was given, and the folder is removed
    // last.
    QTemporaryDir FDir;
    TDBConnection FConn;
    TAppDatabase FDb{FConn, FDir.path()};
    QTreeWidget FTree;
    std::unique_ptr<TTreeUtils> FUtil;
};

TEST_F(TreeTest, FillMirrorsTheTableDepthFirst)
{
    // With no rows the root is still there: it has id 0 and the caption given in SetUp, and no row
    // of its own.
    Fill();
    EXPECT_EQ(Shape(), QStringList{QStringLiteral("快递(0)")});
    EXPECT_TRUE(FTree.topLevelItem(0)->isExpanded());

    Insert(1, 0, QStringLiteral("顺丰"));
    Insert(2, 1, QStringLiteral("同城"));
    Insert(3, 0, QStringLiteral("圆通"));
    Insert(4, 2, QStringLiteral("加急"));
    Insert(5, 99, QStringLiteral("孤儿")); // parent deleted outside the program
    Fill();
    EXPECT_EQ(Shape(), (QStringList{QStringLiteral("快递(0)"), QStringLiteral("  顺丰(1)"), QStringLiteral("    同城(2)"),
                                    QStringLiteral("      加急(4)"), QStringLiteral("  圆通(3)")}));
    for (QTreeWidgetItemIterator it(&FTree); *it; ++it)
        EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded());
}

// The tree's filler is the program's first worker thread: a report made
// after it gets a printer of its own instead of the shared one.
TEST_F(TreeTest, AReportAfterTheFirstFillHasItsOwnPrinter)
{
    // The note of a second thread outlasts a single test, so an earlier test's fill could have set
    // it. It is cleared here for the first report to get the shared printer, and again at the end
    // for the tests that follow.
    DQNoteSecondThread(false);
    TDQReport before;
    ASSERT_EQ(before.GetPrinter(), DQPrinter());
    Fill();
    TDQReport after;
    EXPECT_NE(after.GetPrinter(), DQPrinter());
    DQNoteSecondThread(false);
}

TEST_F(TreeTest, FillSurvivesALoopInTheTable)
{
    Insert(1, 0, QStringLiteral("a"));
    Insert(2, 1, QStringLiteral("b"));
    // Rows 1 and 2 are now each other's parent, so neither can be reached from the root. The fill
    // must end, leave both out and still show node 3.
    FConn.ExecSQL(QStringLiteral("update wobelname set PID = 2 where Id = 1"));
    Insert(3, 0, QStringLiteral("c"));
    Fill();
    EXPECT_EQ(Shape(), (QStringList{QStringLiteral("快递(0)"), QStringLiteral("  c(3)")}));
}

TEST_F(TreeTest, ALaterFillReplacesAnEarlierOne)
{
    Insert(1, 0, QStringLiteral("a"));
    // No wait between the two calls: the second starts while the first may still be running. If
    // both added their nodes, "a" would appear twice.
    FUtil->FillTree();
    FUtil->FillTree();
    TTreeFill::WaitAll();
    EXPECT_EQ(Shape(), (QStringList{QStringLiteral("快递(0)"), QStringLiteral("  a(1)")}));
}

TEST_F(TreeTest, AddNodeTable)
{
    Insert(1, 0, QStringLiteral("顺丰"));
    Insert(2, 1, QStringLiteral("同城"));
    struct Case
    {
        const char *name;
        int selected; // -1 nothing
        bool child;
        int64_t parent;
    };
    const Case cases[] = {
        {"nothing selected", -1, false, 0},
        {"root selected", 0, false, 0},
        {"first level: sibling", 1, false, 0},
        {"second level: sibling", 2, false, 1},
        {"child of the root", 0, true, 0},
        {"child of a first-level node", 1, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fill();
        // Looked up after the fill, because the item has to belong to the tree as just filled.
        FTree.setCurrentItem(c.selected < 0 ? nullptr : TTreeUtils::FindTreeNode(&FTree, c.selected));
        // Asked before the add, which must use this very id. Nodes added by earlier cases stay in
        // the table, so the id differs from case to case.
        const int64_t expectedId = FDb.NextNodeId(TTreeTable());
        ASSERT_TRUE(c.child ? FUtil->AddChildNode(QStringLiteral("新")) : FUtil->AddNode(QStringLiteral("新")));
        EXPECT_EQ(FUtil->LastMessage, QStringLiteral("执行成功！"));
        QTreeWidgetItem *added = TTreeUtils::FindTreeNode(&FTree, int(expectedId));
        ASSERT_NE(added, nullptr);
        ASSERT_NE(added->parent(), nullptr);
        EXPECT_EQ(TreeNodeData(added->parent()).Id, c.parent);
        EXPECT_EQ(Count(QStringLiteral("select PID from wobelname where Id = %1").arg(expectedId)), c.parent);
    }
}

// A new id is one above the highest in use in either table: 1 to 5 first, 5 again once node 5 and
// its template are gone, then 41 after a template with KID 40. The gap from 6 to 39 is not filled.
TEST_F(TreeTest, NewIdsComeFromTheTable)
{
    Fill();
    ASSERT_TRUE(FUtil->AddNode(QStringLiteral("a")));
    EXPECT_EQ(FUtil->MaxNodeId(), 1);
    for (int i = 2; i <= 5; ++i)
        ASSERT_TRUE(FUtil->AddNode(QStringLiteral("n%1").arg(i)));
    // Node 5 carried a template: deleting it deletes the template too, so
    // the id may be given again without the new node inheriting a picture.
    FDb.SaveTemplate(5, SampleTemplate());
    ASSERT_TRUE(FUtil->DeleteNode(TTreeUtils::FindTreeNode(&FTree, 5)));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelcan")), 0);
    ASSERT_TRUE(FUtil->AddNode(QStringLiteral("again")));
    EXPECT_NE(TTreeUtils::FindTreeNode(&FTree, 5), nullptr);
    EXPECT_FALSE(FDb.LoadTemplate(5).has_value());
    // A template row left behind by another program keeps its id taken.
    FConn.ExecSQL(QStringLiteral("insert into wobelcan (KID) values (40)"));
    ASSERT_TRUE(FUtil->AddNode(QStringLiteral("later")));
    EXPECT_NE(TTreeUtils::FindTreeNode(&FTree, 41), nullptr);
}

TEST_F(TreeTest, CaptionsAreStoredAsTyped)
{
    Fill();
    // Quotes, an apostrophe, a column's name and a piece of SQL must all be stored as plain text,
    // by the insert and by the rename alike.
    for (const QString &caption : {QStringLiteral("顺丰 \"特快\""), QStringLiteral("O'Neil"), QStringLiteral("ID"),
                                   QStringLiteral("'); drop table wobelname; --")}) {
        SCOPED_TRACE(caption.toStdString());
        ASSERT_TRUE(FUtil->AddNode(caption)) << FUtil->LastMessage.toStdString();
        const int id = FUtil->MaxNodeId();
        ASSERT_TRUE(FUtil->RenameNode(caption + QStringLiteral("!"), TTreeUtils::FindTreeNode(&FTree, id)));
    }
    // This shape is what the operations made of the tree; the fill then rebuilds it from the
    // table. Equal shapes mean that both hold the same captions.
    const QStringList before = Shape();
    Fill();
    EXPECT_EQ(Shape(), before);
    EXPECT_TRUE(before.contains(QStringLiteral("  顺丰 \"特快\"!(1)")));
}

TEST_F(TreeTest, AFailedOperationIsReportedAndLeavesTheTreeAsItWas)
{
    Insert(1, 0, QStringLiteral("顺丰"));
    Fill();
    QWidget window;
    TBoxRecorder boxes;
    FUtil->SetErrorWindow(&window);
    QTreeWidgetItem *node = TTreeUtils::FindTreeNode(&FTree, 1);
    // An in-place edit already shows the new text when the rename fails.
    node->setText(0, QStringLiteral("改名"));
    // With the connection closed the four operations below must fail, each returning false and
    // showing one box.
    FConn.Close();
    // Written out with the stored caption instead of taken from the tree, whose item was edited
    // just above.
    const QStringList before = QStringList{QStringLiteral("快递(0)"), QStringLiteral("  顺丰(1)")};

    EXPECT_FALSE(FUtil->RenameNode(QStringLiteral("改名"), node));
    EXPECT_EQ(node->text(0), QStringLiteral("顺丰"));
    EXPECT_FALSE(FUtil->AddNode(QStringLiteral("新")));
    EXPECT_FALSE(FUtil->DeleteNode(node));
    EXPECT_FALSE(FUtil->MoveNode(9, node));
    EXPECT_EQ(Shape(), before);
    EXPECT_EQ(boxes.Texts.size(), 4);
    for (const QString &text : boxes.Texts)
        EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(FUtil->LastMessage, QStringLiteral("执行成功！"));
}

TEST_F(TreeTest, AFillThatCannotReadTheTableSaysSo)
{
    QWidget window;
    TBoxRecorder boxes;
    FUtil->SetErrorWindow(&window);
    FConn.Close();
    Fill();
    // Handles events still queued after the worker has ended, so that a message delivered that way
    // is recorded before the boxes are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(Shape(), QStringList{QStringLiteral("快递(0)")});
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("读取快递模板分类出错"))) << boxes.Texts[0].toStdString();
}

TEST_F(TreeTest, MoveCheckRefusesOnlyMovesIntoTheOwnSubtree)
{
    // 快递 ─ 1 ─ 2 ─ 3
    //      │   └ 4
    //      └ 5 ─ 6
    Insert(1, 0, QStringLiteral("a"));
    Insert(2, 1, QStringLiteral("b"));
    Insert(3, 2, QStringLiteral("c"));
    Insert(4, 1, QStringLiteral("d"));
    Insert(5, 0, QStringLiteral("e"));
    Insert(6, 5, QStringLiteral("f"));
    struct Case
    {
        const char *name;
        int node, newParent;
        bool moves;
    };
    // A move to the present parent is refused too, though it is no loop. Node 4 is the last child
    // of 1, and 6 follows it in tree order without being below it: a check that took the following
    // items for descendants would wrongly refuse that move.
    const Case cases[] = {
        {"root", 0, 5, false},
        {"under itself", 2, 2, false},
        {"under its parent", 2, 1, false},
        {"under its child", 1, 2, false},
        {"under its grandchild", 1, 3, false},
        {"last sibling under a node after it in the tree", 4, 6, true},
        {"last top node under its own last child", 5, 6, false},
        {"under a node of another branch", 3, 5, true},
        {"to the root", 3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The undo at the end of a case changes only the table; this fill brings the tree back in
        // line with it.
        Fill();
        QTreeWidgetItem *node = TTreeUtils::FindTreeNode(&FTree, c.node);
        ASSERT_NE(node, nullptr);
        // The root has no row to read a PID from, so its case checks the return value alone.
        const int64_t before = c.node ? Count(QStringLiteral("select PID from wobelname where Id = %1").arg(c.node)) : 0;
        EXPECT_EQ(FUtil->MoveNode(c.newParent, node), c.moves);
        if (c.node) {
            EXPECT_EQ(Count(QStringLiteral("select PID from wobelname where Id = %1").arg(c.node)),
                      c.moves ? c.newParent : before);
            // Undo, so that every case starts from the same tree.
            FDb.MoveNode(TTreeTable(), c.node, before);
        }
    }
}

TEST_F(TreeTest, DeleteRemovesTheSubtreeAndTheirTemplatesTogether)
{
    Insert(1, 0, QStringLiteral("a"));
    Insert(2, 1, QStringLiteral("b"));
    Insert(3, 2, QStringLiteral("c"));
    Insert(4, 0, QStringLiteral("d"));
    // Node 2 gets no template, so the deletion has to pass through a node without one to reach the
    // template of node 3.
    for (int id : {1, 3, 4})
        FDb.SaveTemplate(id, SampleTemplate());
    Fill();
    EXPECT_THROW(FUtil->DeleteNode(FTree.topLevelItem(0)), Exception);
    // Called once more to read the message. A call that did not throw would slip through this
    // block unnoticed, hence the EXPECT_THROW before it.
    try {
        FUtil->DeleteNode(FTree.topLevelItem(0));
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("禁止删除根分类！"));
    }
    ASSERT_TRUE(FUtil->DeleteNode(TTreeUtils::FindTreeNode(&FTree, 1)));
    EXPECT_EQ(Shape(), (QStringList{QStringLiteral("快递(0)"), QStringLiteral("  d(4)")}));
    // Nodes 1, 2 and 3 are gone from the four rows; node 4 remains, and so does its template.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelcan")), 1);
    EXPECT_EQ(Count(QStringLiteral("select KID from wobelcan")), 4);
}

TEST_F(TreeTest, SelectionQuestions)
{
    Insert(7, 0, QStringLiteral("中通"));
    Fill();
    FTree.setCurrentItem(nullptr);
    // Nothing selected gives -1, because 0 is the root's id.
    EXPECT_EQ(FUtil->SelectedNodeId(), -1);
    EXPECT_EQ(FUtil->SelectedNodeCaption(), QString());
    EXPECT_EQ(FUtil->NodeData(nullptr).Caption, QStringLiteral("快递"));
    FTree.setCurrentItem(TTreeUtils::FindTreeNode(&FTree, 7));
    EXPECT_EQ(FUtil->SelectedNodeId(), 7);
    EXPECT_EQ(FUtil->SelectedNodeCaption(), QStringLiteral("中通"));
    EXPECT_EQ(TTreeUtils::FindTreeNode(&FTree, 8), nullptr);
}

} // namespace
