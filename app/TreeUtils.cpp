/*
 * Keeps a tree view and its database table in step: adding, renaming and deleting write the table
 * first and touch the items only once the table has accepted. Each item carries its row id and
 * caption in data roles, and these records, not the visible text, decide parents, searches and
 * selection answers. Moving a node changes the table alone, so the view shows it after the next
 * fill, which a worker thread does. Database exceptions are turned into a message and a false
 * result by one shared helper.
 */
#include "app/TreeUtils.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

#include "app/TreeFill.h"
#include "platform/widgets/UiServices.h"

namespace {
const QString Success = QStringLiteral("执行成功！");
}

// The record lives in roles of its own, apart from the display text, so an in-place edit changes
// what is shown but not the stored caption. RenameNode relies on this to restore the text.
void SetTreeNodeData(QTreeWidgetItem *node, const TNodeData &data)
{
    node->setData(0, TreeNodeIdRole, data.Id);
    node->setData(0, TreeNodeCaptionRole, data.Caption);
}

// Call this only once the item hangs in the tree: an item without a parent is taken for the root
// and gets the drive picture.
void SetTreeNodeImages(QTreeWidgetItem *node)
{
    QStyle *style = QApplication::style();
    if (!node->parent()) {
        node->setIcon(0, style->standardIcon(QStyle::SP_DriveHDIcon));
        return;
    }
    QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
    icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    node->setIcon(0, icon);
}

TNodeData TreeNodeData(const QTreeWidgetItem *node)
{
    if (!node)
        return {};
    return {node->data(0, TreeNodeIdRole).toInt(), node->data(0, TreeNodeCaptionRole).toString()};
}

TTreeUtils::TTreeUtils(QTreeWidget *treeView, TDBConnection &conn, const QString &tableName,
                       const QString &idColumn, const QString &parentColumn, const QString &captionColumn,
                       const QString &rootText)
    : FTreeView(treeView), FConn(conn), FDb(conn, QString()), FRootText(rootText)
{
    FTable.Table = tableName;
    FTable.IdColumn = idColumn;
    FTable.ParentColumn = parentColumn;
    FTable.CaptionColumn = captionColumn;
    // Only the courier tree has templates hanging off its nodes.
    if (tableName.compare(QStringLiteral("wobelname"), Qt::CaseInsensitive) != 0)
        FTable.TemplateTable.clear();
}

TTreeUtils::~TTreeUtils() = default;

void TTreeUtils::FillTree()
{
    // The window pointer is copied into the callback, so SetErrorWindow affects only fills started
    // after it.
    QWidget *window = FErrorWindow;
    new TTreeFill(
        FTreeView, FConn, FTable, FRootText,
        [window](const QString &error) {
            if (window)
                DQMessageBox(QStringLiteral("读取快递模板分类出错：%1").arg(error), QStringLiteral("溪栎软件"),
                             mtError, mbOK, window);
        },
        OnFilled);
}

QTreeWidgetItem *TTreeUtils::Root() const
{
    return FTreeView->topLevelItemCount() > 0 ? FTreeView->topLevelItem(0) : nullptr;
}

int TTreeUtils::MaxNodeId() const
{
    // Starting from 0 makes an empty tree, or one holding just the root, give 0.
    int max = 0;
    for (QTreeWidgetItemIterator it(FTreeView); *it; ++it)
        max = std::max(max, TreeNodeData(*it).Id);
    return max;
}

int TTreeUtils::SelectedNodeId() const
{
    QTreeWidgetItem *node = FTreeView->currentItem();
    // -1 keeps "nothing selected" apart from the root, whose id is 0.
    return node ? TreeNodeData(node).Id : -1;
}

QString TTreeUtils::SelectedNodeCaption() const
{
    QTreeWidgetItem *node = FTreeView->currentItem();
    return node ? TreeNodeData(node).Caption : QString();
}

TNodeData TTreeUtils::NodeData(QTreeWidgetItem *node) const
{
    if (!node)
        node = Root();
    if (!node)
        return {0, FRootText};
    return TreeNodeData(node);
}

QTreeWidgetItem *TTreeUtils::FindTreeNode(QTreeWidget *treeView, int id)
{
    QTreeWidgetItem *found = nullptr;
    // The scan runs on after a match, so with duplicate ids the last one wins.
    for (QTreeWidgetItemIterator it(treeView); *it; ++it)
        if (TreeNodeData(*it).Id == id)
            found = *it;
    return found;
}

bool TTreeUtils::Fail(const QString &message)
{
    LastMessage = message;
    if (FErrorWindow)
        DQMessageBox(message, QStringLiteral("溪栎软件"), mtError, mbOK, FErrorWindow);
    return false;
}

bool TTreeUtils::Insert(const QString &caption, QTreeWidgetItem *node, bool asChild)
{
    LastMessage = Success;
    if (!node)
        node = FTreeView->currentItem();
    if (!node)
        node = Root();
    if (!node)
        return Fail(QStringLiteral("快递模板分类还没有读出，请稍后再试。"));
    const bool isRoot = node->parent() == nullptr;
    int64_t parentId = 0;
    // With node 5 under node 2, a child gets parent id 5 and a sibling gets 2. The root can have
    // no sibling, so both kinds of add go under it with parent id 0.
    if (asChild)
        parentId = isRoot ? 0 : TreeNodeData(node).Id;
    else
        parentId = isRoot ? 0 : TreeNodeData(node->parent()).Id;
    TNodeData data;
    data.Caption = caption;
    try {
        // Ids come from the table, not from the tree: a tree still filling
        // or a row left behind by a deleted node never gives a used id.
        const int64_t id = std::max<int64_t>(FDb.NextNodeId(FTable), int64_t(MaxNodeId()) + 1);
        // If the table offers 8 while the tree already shows 9, the new row gets 10.
        data.Id = int32_t(id);
        FDb.InsertNode(FTable, id, parentId, caption);
    } catch (const Exception &e) {
        return Fail(FDb.ErrorMessage(e));
    }
    QTreeWidgetItem *parent = asChild ? node : (isRoot ? node : node->parent());
    auto *item = new QTreeWidgetItem(parent, QStringList(caption));
    SetTreeNodeData(item, data);
    SetTreeNodeImages(item);
    FLastAddedId = data.Id;
    return true;
}

QTreeWidgetItem *TTreeUtils::LastAdded() const
{
    // Looked up by id each time because a refill deletes the items, which would leave a stored
    // pointer dangling.
    return FLastAddedId > 0 ? FindTreeNode(FTreeView, FLastAddedId) : nullptr;
}

bool TTreeUtils::AddNode(const QString &caption, QTreeWidgetItem *node)
{
    return Insert(caption, node, false);
}

bool TTreeUtils::AddChildNode(const QString &caption, QTreeWidgetItem *node)
{
    return Insert(caption, node, true);
}

bool TTreeUtils::RenameNode(const QString &caption, QTreeWidgetItem *node)
{
    LastMessage = Success;
    if (!node)
        return Fail(QStringLiteral("没有选中要改名的分类。"));
    TNodeData data = TreeNodeData(node);
    try {
        FDb.RenameNode(FTable, data.Id, caption);
    } catch (const Exception &e) {
        // An in-place edit may already show the new text: put back the
        // caption the table still holds.
        node->setText(0, data.Caption);
        return Fail(FDb.ErrorMessage(e));
    }
    data.Caption = caption;
    SetTreeNodeData(node, data);
    node->setText(0, caption);
    return true;
}

bool TTreeUtils::MoveNode(int newParentId, QTreeWidgetItem *node)
{
    LastMessage = Success;
    // This refusal and the two below return false without a message, leaving LastMessage at the
    // success text; only a database error goes through Fail.
    if (!node || !node->parent())
        return false;
    const TNodeData data = TreeNodeData(node);
    if (newParentId == TreeNodeData(node->parent()).Id || newParentId == data.Id)
        return false;
    // Refused only when the new parent really lies below the node.
    for (QTreeWidgetItemIterator it(node); *it; ++it) {
        QTreeWidgetItem *item = *it;
        bool inside = false;
        // The iterator starts at the node but runs on past its subtree, so each item's ancestors
        // are climbed to see whether it still lies inside. If node 5 has child 7 and is followed
        // by sibling 8, then 7 is refused as new parent, and the scan ends at 8.
        for (QTreeWidgetItem *up = item; up; up = up->parent())
            if (up == node) {
                inside = true;
                break;
            }
        if (!inside)
            break;
        if (item != node && TreeNodeData(item).Id == newParentId)
            return false;
    }
    try {
        FDb.MoveNode(FTable, data.Id, newParentId);
    } catch (const Exception &e) {
        return Fail(FDb.ErrorMessage(e));
    }
    return true;
}

bool TTreeUtils::DeleteNode(QTreeWidgetItem *node)
{
    LastMessage = Success;
    // A null node raises the same exception as the root, so callers must check the selection or
    // catch it.
    if (!node || !node->parent())
        throw Exception(QStringLiteral("禁止删除根分类！"));
    try {
        FDb.DeleteSubtree(FTable, TreeNodeData(node).Id);
    } catch (const Exception &e) {
        return Fail(FDb.ErrorMessage(e));
    }
    // Deleting the item also removes its child items from the view, matching the rows just
    // deleted; pointers to any of them are invalid afterwards.
    delete node;
    return true;
}
