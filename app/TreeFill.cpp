#include "app/TreeFill.h"

#include "report/engine/DQReport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTreeWidget>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The fill that owns a tree view's contents; an older one's result is
// dropped so that two fills never both rebuild the same view.
const char *const GenerationProperty = "dqTreeFillGeneration";

std::mutex RunningLock;
std::condition_variable RunningDone;
int RunningCount = 0;

} // namespace

TTreeFill::TTreeFill(QTreeWidget *tv, TDBConnection &conn, const TTreeTable &table, const QString &rootText,
                     std::function<void(const QString &)> onError, std::function<void()> onFilled)
    : TV(tv), Conn(conn), FTable(table), RootText(rootText), FOnError(std::move(onError)),
      FOnFilled(std::move(onFilled))
{
    FGeneration = tv->property(GenerationProperty).toULongLong() + 1;
    tv->setProperty(GenerationProperty, FGeneration);
    {
        std::lock_guard guard(RunningLock);
        ++RunningCount;
    }
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // From the first worker on, a report that needs a printer makes its own.
    DQNoteSecondThread();
    start();
}

void TTreeFill::WaitAll()
{
    // Results are handed over through the event loop; keep it turning.
    for (;;) {
        {
            std::unique_lock lock(RunningLock);
            if (RunningCount == 0)
                break;
            RunningDone.wait_for(lock, std::chrono::milliseconds(10));
        }
        QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents();
}

int TTreeFill::Running()
{
    std::lock_guard guard(RunningLock);
    return RunningCount;
}

void TTreeFill::AddTree(int parent, int64_t id, std::vector<TRow> &rows, std::vector<int64_t> &path)
{
    // A table whose parent ids form a loop would recurse without end.
    for (const int64_t above : path)
        if (above == id)
            return;
    path.push_back(id);
    TDBQuery query;
    TAppDatabase db(Conn, QString());
    db.OpenChildNodes(query, FTable, id);
    for (; !query.Eof(); query.Next()) {
        TNodeData data;
        data.Caption = query.FieldByName(FTable.CaptionColumn).AsString();
        data.Id = int32_t(query.FieldByName(FTable.IdColumn).AsInteger());
        rows.push_back({parent, data});
        AddTree(int(rows.size()) - 1, data.Id, rows, path);
    }
    path.pop_back();
}

void TTreeFill::run()
{
    std::vector<TRow> rows;
    QString error;
    try {
        std::vector<int64_t> path;
        AddTree(-1, 0, rows, path);
    } catch (const Exception &e) {
        error = e.Message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    Publish(std::move(rows), error);
    std::lock_guard guard(RunningLock);
    --RunningCount;
    RunningDone.notify_all();
}

void TTreeFill::Publish(std::vector<TRow> rows, const QString &error)
{
    QTreeWidget *tv = TV.data();
    if (!tv)
        return;
    // Runs on the tree view's thread; dropped when the view is gone.
    QMetaObject::invokeMethod(
        tv,
        [tv, rows = std::move(rows), error, root = RootText, generation = FGeneration, onError = FOnError,
         onFilled = FOnFilled]() {
            if (tv->property(GenerationProperty).toULongLong() != generation)
                return;
            // The window shows the selected node's template: the node stays
            // selected, without the window loading it again.
            const int selected = tv->currentItem() ? TreeNodeData(tv->currentItem()).Id : -1;
            const QSignalBlocker quiet(tv);
            tv->clear();
            auto *rootItem = new QTreeWidgetItem(tv, QStringList(root));
            SetTreeNodeData(rootItem, {0, root});
            SetTreeNodeImages(rootItem);
            std::vector<QTreeWidgetItem *> items;
            items.reserve(rows.size());
            for (const TRow &row : rows) {
                QTreeWidgetItem *parent = row.Parent < 0 ? rootItem : items[size_t(row.Parent)];
                auto *item = new QTreeWidgetItem(parent, QStringList(row.Data.Caption));
                SetTreeNodeData(item, row.Data);
                SetTreeNodeImages(item);
                items.push_back(item);
            }
            tv->expandAll();
            if (selected >= 0)
                if (QTreeWidgetItem *again = TTreeUtils::FindTreeNode(tv, selected))
                    tv->setCurrentItem(again);
            if (onFilled)
                onFilled();
            if (!error.isEmpty() && onError)
                onError(error);
        },
        Qt::QueuedConnection);
}
