#pragma once
// The designer's undo and redo histories: steps of the page on display
// that name the objects touched by their object ids and, for deletions
// and edits, carry the objects' saved streams. TDQUndoHistory keeps both
// stacks (at most DQUndoBufferSize steps each, the oldest dropped first),
// records and replays steps on its session's page; nothing here draws.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <memory>
#include <vector>

class TDQCustomPage;
class TDQDesignSession;
class TDQReport;
class TDQView;
class TStream;

// What a step undoes.
enum class TDQUndoAction : int {
    Insert,   // objects put on the page: undo takes them away
    Delete,   // objects taken off the page: undo puts them back
    Change,   // objects' properties: undo loads their saved streams
    ZOrder,   // the drawing order: undo puts it back
    CellSize, // the rest are recorded as changes of nothing
    Grid,
    Page
};

// One step of the undo or redo history: the page, the kind of change and
// the objects' saved stream.
struct TDQUndoStep
{
    TDQUndoAction Action = TDQUndoAction::Insert;
    int Page = 0;
    QByteArray Stream;
    QList<int> ObjectIDs;
    // A deletion's objects' places in the page's list.
    QList<int> Positions;
    // An inserted sub-report's page (its index), removed with the undo of
    // the insertion and added again by its redo; -1 for none.
    int AddedPage = -1;
};
constexpr int DQUndoBufferSize = 100;

// The saved-object stream: a 32-bit count, then per object its type code,
// its class name and its own stream in the designing mode.
QByteArray DQSaveObjectRecords(const QList<TDQView *> &Objects);
void DQWriteObjectRecords(TStream *Stream, const QList<TDQView *> &Objects);

// Whether the designer component lets the designer keep a history.
bool DQUndoEnabled();

// A place in the history to go back to (TDQUndoHistory::Checkpoint). It
// holds counts only; the steps a later edit drops are kept aside by the
// history until the checkpoint is restored or released.
struct TDQUndoCheckpoint
{
    unsigned Generation = 0;
    size_t UndoSize = 0;
    size_t Dropped = 0;
    size_t ParkedRedo = 0;
};

class TDQUndoHistory
{
public:
    explicit TDQUndoHistory(TDQDesignSession &Session) : FSession(Session) {}
    TDQUndoHistory(const TDQUndoHistory &) = delete;
    TDQUndoHistory &operator=(const TDQUndoHistory &) = delete;

    // A new step for Objects on the page on display: the redo history is
    // emptied, then the step goes on the undo history (the oldest step is
    // dropped when it is full) and the report is marked modified.
    // Deletions also keep the objects' places in the page's list, so undo
    // puts them back where they were. Nothing while a step is being
    // recorded or replayed.
    void AddStep(TDQUndoAction Action, const QList<TDQView *> &Objects);
    // A step as it is, on the undo history (no redo emptied, nothing
    // marked); for steps built elsewhere.
    void PushStep(TDQUndoStep Step);
    // The newest undo step, or null.
    TDQUndoStep *NewestUndo() { return FUndo.empty() ? nullptr : &FUndo.back(); }
    const TDQUndoStep &UndoStep(int Index) const { return FUndo.at(size_t(Index)); }

    // Replays the newest step of the undo (or redo) history on the page on
    // display and writes its reverse into the other history. False when
    // nothing was replayed (empty history, history off, another page).
    bool Undo() { return Replay(false); }
    bool Redo() { return Replay(true); }
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    int UndoCount() const { return static_cast<int>(FUndo.size()); }
    int RedoCount() const { return static_cast<int>(FRedo.size()); }

    // Empties both histories, or the redo history alone; the commands are
    // shown again.
    void Clear();
    void ClearRedo();

    // A place to come back to when an edit is refused or cancelled: Restore
    // puts both histories back as they were at the checkpoint (the steps
    // the edit added go, the redo steps and the old steps it pushed out
    // come back); Release keeps what the edit did. Either ends the
    // checkpoint. Between the two the edit may only add steps; clearing the
    // histories ends every checkpoint, and a restore then changes nothing.
    TDQUndoCheckpoint Checkpoint();
    void Restore(const TDQUndoCheckpoint &Mark);
    void Release(const TDQUndoCheckpoint &Mark);

private:
    void Record(std::vector<TDQUndoStep> &Stack, TDQUndoAction Action, const QList<TDQView *> &Objects);
    void Push(std::vector<TDQUndoStep> &Stack, TDQUndoStep Step);
    bool Replay(bool Redo);
    void Refresh();
    void EndCheckpoint();

    TDQDesignSession &FSession;
    std::vector<TDQUndoStep> FUndo, FRedo;
    // A step is being recorded or replayed: a recording asked for meanwhile
    // is dropped.
    bool FBusy = false;
    // While checkpoints are open: the redo histories emptied since (one
    // per emptying, the oldest first) and the undo steps pushed out of a
    // full history (the oldest first).
    int FOpen = 0;
    unsigned FGeneration = 1;
    std::vector<std::vector<TDQUndoStep>> FParkedRedo;
    std::vector<TDQUndoStep> FDropped;
};
