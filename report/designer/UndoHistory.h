#pragma once
// The designer's undo and redo histories: steps of the page on display
// that name the objects touched by their object ids and, for deletions
// and edits, carry the objects' saved streams. Recording and replaying
// work on the design session's two buffers (at most DQUndoBufferSize
// entries each, the oldest dropped first); nothing here draws.
#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

#include "report/designer/DesignSession.h"

class TDQCustomPage;
class TDQReport;
class TDQView;
class TStream;

enum TDQUndoAction : int {
    dqacInsert,
    dqacDelete,
    dqacEdit,
    dqacZOrder,
    dqacChangeCellSize,
    dqacChangeGrid,
    dqacChangePage
};

// The saved-object stream: a 32-bit count, then per object its type code,
// its class name and its own stream in the designing mode.
QByteArray DQSaveObjectRecords(const QList<TDQView *> &Objects);
void DQWriteObjectRecords(TStream *Stream, const QList<TDQView *> &Objects);

// Whether the designer component lets the designer keep a history.
bool DQUndoEnabled();

// Writes one entry for Objects at the end of Buffer (the oldest entry is
// dropped when the buffer is full). Deletions also keep the objects'
// places in the page's list, so undo puts them back where they were.
void DQAddUndoEntry(TDQDesignSession &Session, std::vector<TDQUndoRec> &Buffer, TDQUndoAction Action,
                    const QList<TDQView *> &Objects);
// Replays the newest entry of the undo (Redo false) or redo buffer on the
// page on display and writes its reverse into the other buffer. False
// when nothing was replayed (empty buffer, history off, another page).
bool DQReplayUndo(TDQDesignSession &Session, bool Redo);
