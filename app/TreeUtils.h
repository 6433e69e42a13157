#pragma once
// The courier tree of a window: a tree view whose nodes mirror the rows of
// a table (id, parent id, caption). TTreeUtils changes table and tree
// together and answers questions about the selection; TTreeFill rebuilds
// the tree from the table on a worker thread.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/AppDatabase.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What every node carries: the row id (0 for the root) and its caption.
struct TNodeData
{
    int32_t Id = 0;
    QString Caption;
};

// Item data roles of the tree nodes.
inline constexpr int TreeNodeIdRole = 0x0100;       // Qt::UserRole
inline constexpr int TreeNodeCaptionRole = 0x0101;

// The pictures of the nodes: the root's, and the others' (a second
// picture while selected).
void SetTreeNodeImages(QTreeWidgetItem *node);

// Puts a node's record on an item, and reads it back.
void SetTreeNodeData(QTreeWidgetItem *node, const TNodeData &data);
TNodeData TreeNodeData(const QTreeWidgetItem *node);

class TTreeUtils
{
public:
    // The tree view and connection are not owned; the names are those of
    // the table the tree mirrors.
    TTreeUtils(QTreeWidget *treeView, TDBConnection &conn, const QString &tableName, const QString &idColumn,
               const QString &parentColumn, const QString &captionColumn, const QString &rootText);
    ~TTreeUtils();

    QTreeWidget *TreeView() const { return FTreeView; }
    QString RootText() const { return FRootText; }
    const TTreeTable &Table() const { return FTable; }
    // The message of the last operation: "执行成功！" or the error text.
    QString LastMessage;

    // Starts a worker that rebuilds the tree from the table and returns.
    void FillTree();

    // The largest id in the tree view (0 when none is above 0).
    int MaxNodeId() const;
    // The selected node's id, -1 when nothing is selected.
    int SelectedNodeId() const;
    QString SelectedNodeCaption() const;
    // A copy of the node's record; the root's record for null.
    TNodeData NodeData(QTreeWidgetItem *node) const;
    // The last node in tree order that carries the id; null when none.
    static QTreeWidgetItem *FindTreeNode(QTreeWidget *treeView, int id);

    // Add a sibling of (or a child under) the given node, the selected one
    // or the root. The new id comes from the table. False, with LastMessage,
    // when the insert failed; the tree is then unchanged.
    bool AddNode(const QString &caption, QTreeWidgetItem *node = nullptr);
    bool AddChildNode(const QString &caption, QTreeWidgetItem *node = nullptr);
    // The node the last successful add made (null before one, or once a
    // refill took it away).
    QTreeWidgetItem *LastAdded() const;
    // Renames in table and tree. When the table refuses, the node keeps (or
    // gets back, after an in-place edit) the caption its record holds.
    bool RenameNode(const QString &caption, QTreeWidgetItem *node);
    // Moves a node under another parent in the table; refused for the root,
    // for its current parent, for itself and for any node of its subtree.
    // The caller refills the tree.
    bool MoveNode(int newParentId, QTreeWidgetItem *node);
    // Deletes the node, its subtree and their templates in one transaction.
    // Raises "禁止删除根分类！" for the root; false, with LastMessage, when the
    // table refused (the tree is then unchanged).
    bool DeleteNode(QTreeWidgetItem *node);

    // When set, a failed operation is also shown to the user in a message
    // box over this window.
    void SetErrorWindow(QWidget *window) { FErrorWindow = window; }
    // Runs when a fill started afterwards shows its nodes.
    std::function<void()> OnFilled;

private:
    QTreeWidgetItem *Root() const;
    bool Insert(const QString &caption, QTreeWidgetItem *node, bool asChild);
    bool Fail(const QString &message);

    QTreeWidget *FTreeView;
    TDBConnection &FConn;
    TAppDatabase FDb;
    TTreeTable FTable;
    QString FRootText;
    QWidget *FErrorWindow = nullptr;
    int FLastAddedId = -1;
};
