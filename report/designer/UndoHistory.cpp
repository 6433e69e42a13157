/*
 * Turns edits of the designed page into steps and replays them, each replay leaving its reverse on
 * the opposite stack. AddStep empties the redo stack, Record notes object ids and, where needed,
 * streams and list places, and Push enforces the size limit. Replay finds the objects again by id,
 * since pointers do not survive a deletion and reload. While a checkpoint is open, lost steps go
 * to side lists from which Restore rebuilds both stacks.
 */
#include "report/designer/UndoHistory.h"

#include <algorithm>
#include <map>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Stream.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/WorkspaceGeometry.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "report/model/View.h"

namespace {

// If two objects share an id, the first in list order wins. A null page gives an empty map.
std::map<int32_t, TDQView *> ById(TDQCustomPage *Page)
{
    std::map<int32_t, TDQView *> m;
    if (Page)
        for (TDQView *v : Page->PageObjects())
            if (v && !m.count(v->ObjectID))
                m[v->ObjectID] = v;
    return m;
}

// The result follows the order of Ids, not of the page, and leaves out ids whose object is gone,
// so it may be shorter than Ids.
QList<TDQView *> Lookup(TDQCustomPage *Page, const QList<int32_t> &Ids)
{
    const std::map<int32_t, TDQView *> m = ById(Page);
    QList<TDQView *> found;
    for (int32_t id : Ids)
        if (auto it = m.find(id); it != m.end())
            found << it->second;
    return found;
}

// A new object of a record's type, not yet on a page.
std::unique_ptr<TDQView> Create(uint8_t Typ, const QString &ClassName)
{
    std::unique_ptr<TDQCustomView> made = DQCreateObject(Typ, ClassName);
    // Ownership stays with made until the cast has succeeded, so an object of another class is
    // freed when the exception leaves.
    auto *view = dynamic_cast<TDQView *>(made.get());
    if (!view)
        throw EReadError(QStringLiteral("no object class for type %1 (%2)").arg(Typ).arg(ClassName));
    made.release();
    std::unique_ptr<TDQView> v(view);
    v->NeedCreateName = false;
    v->StreamMode = dqsmDesigning;
    return v;
}

} // namespace

// Records carry no length, so a reader must load each object in turn to find where the next
// begins. Replay reads the same fields in the same order; the two must change together.
void DQWriteObjectRecords(TStream *Stream, const QList<TDQView *> &Objects)
{
    DQWriteInt32(Stream, static_cast<int32_t>(Objects.size()));
    for (TDQView *v : Objects) {
        DQWriteByte(Stream, v->Typ);
        DQWriteString(Stream, v->ClassName(), QStringLiteral("object class name"));
        v->StreamMode = dqsmDesigning;
        v->SaveToStream(Stream);
    }
}

QByteArray DQSaveObjectRecords(const QList<TDQView *> &Objects)
{
    TMemoryStream s;
    DQWriteObjectRecords(&s, Objects);
    return s.Bytes();
}

bool DQUndoEnabled()
{
    TDQDesigner *comp = DQDesignerComponent();
    return !comp || comp->UseUndoRedo;
}

void TDQUndoHistory::Refresh()
{
    if (!FSession.Busy() && !FSession.InspectorBusy())
        FSession.EnableControls();
}

void TDQUndoHistory::Clear()
{
    FUndo.clear();
    FRedo.clear();
    // Whatever was open refers to steps that are gone.
    FOpen = 0;
    // Marks taken earlier carry the old number, so a late Release or Restore of one cannot close a
    // checkpoint opened after this.
    ++FGeneration;
    FParkedRedo.clear();
    FDropped.clear();
    Refresh();
}

void TDQUndoHistory::ClearRedo()
{
    // Even an empty redo stack is parked, so the first entry after a mark is the redo stack as it
    // stood at that mark.
    if (FOpen > 0)
        FParkedRedo.push_back(std::move(FRedo));
    FRedo.clear();
    Refresh();
}

void TDQUndoHistory::AddStep(TDQUndoAction Action, const QList<TDQView *> &Objects)
{
    ClearRedo();
    Record(FUndo, Action, Objects);
}

void TDQUndoHistory::PushStep(TDQUndoStep Step) { Push(FUndo, std::move(Step)); }

void TDQUndoHistory::Push(std::vector<TDQUndoStep> &Stack, TDQUndoStep Step)
{
    if (Stack.size() >= size_t(DQUndoBufferSize)) {
        // Makes room for exactly one step: with 100 on the stack, 100 - 100 + 1 = 1 is dropped and
        // 99 remain before the push.
        const auto drop = Stack.begin() + std::ptrdiff_t(Stack.size() - DQUndoBufferSize + 1);
        if (FOpen > 0 && &Stack == &FUndo)
            FDropped.insert(FDropped.end(), std::make_move_iterator(Stack.begin()), std::make_move_iterator(drop));
        Stack.erase(Stack.begin(), drop);
    }
    Stack.push_back(std::move(Step));
}

void TDQUndoHistory::Record(std::vector<TDQUndoStep> &Stack, TDQUndoAction Action, const QList<TDQView *> &Objects)
{
    if (FBusy)
        return;
    TRestoreValue busy(FBusy, true);
    TDQUndoStep e;
    e.Action = Action;
    e.Page = FSession.CurPage();
    for (TDQView *v : Objects)
        e.ObjectIDs << v->ObjectID;
    // Insert and ZOrder need ids alone; the stream that redoes an insertion is saved when the
    // insertion is undone.
    if (Action == TDQUndoAction::Delete || Action == TDQUndoAction::Change)
        e.Stream = DQSaveObjectRecords(Objects);
    // A deletion has to be recorded while its objects are still in the page's list. One not found
    // there gets -1, and Replay then assigns it no place.
    if (Action == TDQUndoAction::Delete && FSession.CurrentPage())
        for (TDQView *v : Objects)
            e.Positions << int(FSession.CurrentPage()->PageObjects().indexOf(v));
    Push(Stack, std::move(e));
    FSession.SetModified(true);
}

TDQUndoCheckpoint TDQUndoHistory::Checkpoint()
{
    ++FOpen;
    return TDQUndoCheckpoint{FGeneration, FUndo.size(), FDropped.size(), FParkedRedo.size()};
}

void TDQUndoHistory::EndCheckpoint()
{
    // Nested checkpoints share the side lists, so these are emptied when the last open one ends.
    if (FOpen > 0 && --FOpen == 0) {
        FParkedRedo.clear();
        FDropped.clear();
    }
}

void TDQUndoHistory::Release(const TDQUndoCheckpoint &Mark)
{
    if (Mark.Generation == FGeneration)
        EndCheckpoint();
}

void TDQUndoHistory::Restore(const TDQUndoCheckpoint &Mark)
{
    if (Mark.Generation != FGeneration)
        return;
    // The steps pushed out since went from the front: what is left of the
    // old steps comes first, the edit's steps after them. Of the steps
    // pushed out, the old ones come first (a long edit may push out its
    // own steps too; those stay gone).
    const size_t since = FDropped.size() > Mark.Dropped ? FDropped.size() - Mark.Dropped : 0;
    // With 100 steps at the mark and 3 added since, 3 old ones were pushed out: kept is 97 and the
    // 3 return in front. With 120 added, only the first 100 pushed out are old, so kept is 0 and
    // the whole stack is replaced.
    const size_t dropped = std::min(since, Mark.UndoSize);
    const size_t kept = Mark.UndoSize - dropped;
    if (FUndo.size() > kept)
        FUndo.erase(FUndo.begin() + std::ptrdiff_t(kept), FUndo.end());
    if (since > 0) {
        const auto from = FDropped.begin() + std::ptrdiff_t(Mark.Dropped);
        FUndo.insert(FUndo.begin(), std::make_move_iterator(from), std::make_move_iterator(from + std::ptrdiff_t(dropped)));
        // Cutting back to the mark discards the edit's own pushed-out steps but leaves the entries
        // an outer checkpoint counts on.
        FDropped.erase(from, FDropped.end());
    }
    // The redo history as it was when the first emptying after the mark
    // took it.
    if (FParkedRedo.size() > Mark.ParkedRedo) {
        FRedo = std::move(FParkedRedo[Mark.ParkedRedo]);
        FParkedRedo.erase(FParkedRedo.begin() + std::ptrdiff_t(Mark.ParkedRedo), FParkedRedo.end());
    }
    EndCheckpoint();
}

bool TDQUndoHistory::Replay(bool Redo)
{
    std::vector<TDQUndoStep> &buffer = Redo ? FRedo : FUndo;
    std::vector<TDQUndoStep> &other = Redo ? FUndo : FRedo;
    TDQDesignSession &Session = FSession;
    TDQCustomPage *page = Session.CurrentPage();
    if (!DQUndoEnabled() || buffer.empty() || !page || buffer.back().Page != Session.CurPage() || FBusy)
        return false;
    const TDQUndoStep e = buffer.back();
    QList<TDQView *> &objects = page->PageObjects();
    const QList<TDQView *> recorded = Lookup(page, e.ObjectIDs);
    // The reverse is recorded before the page changes, because it has to capture the present
    // streams, places or order. Delete is the exception: its objects do not exist until the second
    // switch has rebuilt them.
    switch (e.Action) {
    case TDQUndoAction::Insert:
        Record(other, TDQUndoAction::Delete, recorded);
        break;
    case TDQUndoAction::Delete:
        break;
    case TDQUndoAction::Change:
        Record(other, TDQUndoAction::Change, recorded);
        break;
    case TDQUndoAction::ZOrder: {
        // The reverse names the objects in their present order, so that
        // replaying it brings this order back.
        QList<TDQView *> now;
        for (TDQView *v : objects)
            if (recorded.contains(v))
                now << v;
        Record(other, TDQUndoAction::ZOrder, now);
        break;
    }
    default:
        Record(other, TDQUndoAction::Change, {});
        break;
    }
    switch (e.Action) {
    case TDQUndoAction::Insert:
        for (TDQView *v : recorded) {
            v->SetParentPage(nullptr);
            delete v;
        }
        break;
    case TDQUndoAction::Delete: {
        TMemoryStream s;
        s.Write(e.Stream.constData(), e.Stream.size());
        s.SetPosition(0);
        const int32_t count = DQReadInt32(&s);
        struct TMade
        {
            TDQView *View;
            int Position;
        };
        QList<TMade> made;
        bool band = false;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t typ = DQReadByte(&s);
            const QString className = DQReadString(&s);
            std::unique_ptr<TDQView> v = Create(typ, className);
            v->SetParentPage(page);
            // No smart pointer holds the object from here on, so a failed load must detach and
            // delete it by hand.
            TDQView *raw = v.release();
            try {
                raw->LoadFromStream(&s);
            } catch (...) {
                raw->SetParentPage(nullptr);
                delete raw;
                throw;
            }
            // Ids are 32-bit; the designing stream keeps only 16 of them.
            raw->ObjectID = e.ObjectIDs.value(i, raw->ObjectID);
            band = band || raw->FIsBand;
            made << TMade{raw, e.Positions.value(i, -1)};
        }
        // Back at their places in the drawing order, lowest place first.
        std::stable_sort(made.begin(), made.end(), [](const TMade &a, const TMade &b) { return a.Position < b.Position; });
        for (const TMade &m : made)
            if (m.Position >= 0) {
                // Removed first so that it is not listed twice. If B and D of A, B, C, D were
                // deleted, the list is now A, C plus the two; B goes to 1 and D to 3, giving A, B,
                // C, D. The limit covers a list that has become shorter since.
                objects.removeOne(m.View);
                objects.insert(std::min<qsizetype>(m.Position, objects.size()), m.View);
            }
        if (band)
            DQSendBandsToDown(objects);
        QList<TDQView *> back;
        for (const TMade &m : made)
            back << m.View;
        // The reverse step names them in the entry's order.
        QList<TDQView *> ordered = Lookup(page, e.ObjectIDs);
        Record(other, TDQUndoAction::Insert, ordered.isEmpty() ? back : ordered);
        break;
    }
    case TDQUndoAction::Change: {
        TMemoryStream s;
        s.Write(e.Stream.constData(), e.Stream.size());
        s.SetPosition(0);
        const int32_t count = DQReadInt32(&s);
        const std::map<int32_t, TDQView *> m = ById(page);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t typ = DQReadByte(&s);
            const QString className = DQReadString(&s);
            auto it = m.find(e.ObjectIDs.value(i, -1));
            if (it == m.end()) {
                // Gone since: its bytes are read into a stand-in.
                std::unique_ptr<TDQView> skip = Create(typ, className);
                // Without this load the next type byte would be read from the middle of this
                // record.
                skip->LoadFromStream(&s);
                continue;
            }
            TDQView *v = it->second;
            // Loading overwrites the id with a 16-bit one, which cannot hold 70000, for instance.
            // Other steps name the object by its full id, so that is put back afterwards.
            const int32_t id = v->ObjectID;
            const bool need = v->NeedCreateName;
            v->NeedCreateName = false;
            v->StreamMode = dqsmDesigning;
            v->LoadFromStream(&s);
            v->NeedCreateName = need;
            v->ObjectID = id;
        }
        break;
    }
    case TDQUndoAction::ZOrder: {
        // Named objects take the first places: C, A replayed on A, B, C gives C, A, B.
        int at = 0;
        for (TDQView *v : recorded) {
            objects.removeOne(v);
            objects.insert(at++, v);
        }
        break;
    }
    default:
        break;
    }
    // An inserted sub-report's page goes and comes back with it.
    if (e.AddedPage >= 0) {
        const int kept = DQReplaySubReportPage(Session, e);
        // The newest entry of the other stack is the reverse recorded above, so the next replay
        // finds the page through it.
        if (kept >= 0 && !other.empty())
            other.back().AddedPage = kept;
    }
    buffer.pop_back();
    // The selection may still name objects deleted above, so it is reset before the redraw.
    Session.ResetSelection();
    if (TDQCustomPageEditor *editor = Session.PageEditor())
        editor->Editor_RedrawPage();
    Session.EnableControls();
    return true;
}
