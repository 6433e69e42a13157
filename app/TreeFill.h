#pragma once
// The tree-fill worker: reads the tree table depth first, one query per
// node, on a thread of its own, and hands the nodes to the user-interface
// thread, which alone touches the tree view. A later fill of the same tree
// view replaces an earlier one that is still running. The worker frees
// itself when it ends.
#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>
#include <vector>

#include "app/TreeUtils.h"

class TTreeFill : public QThread
{

public:
    // Created running. Errors are handed to `onError` on the
    // user-interface thread after the nodes read so far are shown. The node
    // selected before stays selected when it is still there (quietly: the
    // view's signals are blocked meanwhile); `onFilled` runs when the nodes
    // are shown.
    TTreeFill(QTreeWidget *tv, TDBConnection &conn, const TTreeTable &table, const QString &rootText,
              std::function<void(const QString &)> onError = {}, std::function<void()> onFilled = {});

    // Waits for every running worker (program end, tests).
    static void WaitAll();
    // Number of workers that have not finished.
    static int Running();

protected:
    void run() override;

private:
    struct TRow
    {
        int Parent; // index into the rows, -1 for the root
        TNodeData Data;
    };
    void AddTree(int parent, int64_t id, std::vector<TRow> &rows, std::vector<int64_t> &path);
    void Publish(std::vector<TRow> rows, const QString &error);

    QPointer<QTreeWidget> TV;
    TDBConnection &Conn;
    TTreeTable FTable;
    QString RootText;
    std::function<void(const QString &)> FOnError;
    std::function<void()> FOnFilled;
    quint64 FGeneration;
};
