#include "report/designer/UndoHistory.h"

#include <algorithm>
#include <map>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Stream.h"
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

// A recording asked for while one is being written is dropped.
bool UndoBusy = false;

std::map<int32_t, TDQView *> ById(TDQCustomPage *Page)
{
    std::map<int32_t, TDQView *> m;
    if (Page)
        for (TDQView *v : Page->PageObjects())
            if (v && !m.count(v->ObjectID))
                m[v->ObjectID] = v;
    return m;
}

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

bool DQUndoEnabled() { return !DQDesignerComp || DQDesignerComp->UseUndoRedo; }

void DQAddUndoEntry(TDQDesignSession &Session, std::vector<TDQUndoRec> &Buffer, TDQUndoAction Action,
                    const QList<TDQView *> &Objects)
{
    if (UndoBusy)
        return;
    TRestoreValue busy(UndoBusy, true);
    if (Buffer.size() >= size_t(DQUndoBufferSize))
        Buffer.erase(Buffer.begin(), Buffer.begin() + (Buffer.size() - DQUndoBufferSize + 1));
    TDQUndoRec e;
    e.Action = Action;
    e.Page = Session.CurPage();
    for (TDQView *v : Objects)
        e.ObjectIDs << v->ObjectID;
    if (Action == dqacDelete || Action == dqacEdit)
        e.Stream = DQSaveObjectRecords(Objects);
    if (Action == dqacDelete && Session.Page)
        for (TDQView *v : Objects)
            e.Positions << int(Session.Page->PageObjects().indexOf(v));
    Buffer.push_back(std::move(e));
    Session.SetModified(true);
}

bool DQReplayUndo(TDQDesignSession &Session, bool Redo)
{
    std::vector<TDQUndoRec> &buffer = Redo ? Session.RedoBuffer : Session.UndoBuffer;
    std::vector<TDQUndoRec> &other = Redo ? Session.UndoBuffer : Session.RedoBuffer;
    TDQCustomPage *page = Session.Page;
    if (!DQUndoEnabled() || buffer.empty() || !page || buffer.back().Page != Session.CurPage() || UndoBusy)
        return false;
    const TDQUndoRec e = buffer.back();
    QList<TDQView *> &objects = page->PageObjects();
    const QList<TDQView *> recorded = Lookup(page, e.ObjectIDs);
    switch (e.Action) {
    case dqacInsert:
        DQAddUndoEntry(Session, other, dqacDelete, recorded);
        break;
    case dqacDelete:
        break;
    case dqacEdit:
        DQAddUndoEntry(Session, other, dqacEdit, recorded);
        break;
    case dqacZOrder: {
        // The reverse names the objects in their present order, so that
        // replaying it brings this order back.
        QList<TDQView *> now;
        for (TDQView *v : objects)
            if (recorded.contains(v))
                now << v;
        DQAddUndoEntry(Session, other, dqacZOrder, now);
        break;
    }
    default:
        DQAddUndoEntry(Session, other, dqacEdit, {});
        break;
    }
    switch (e.Action) {
    case dqacInsert:
        for (TDQView *v : recorded) {
            v->SetParentPage(nullptr);
            delete v;
        }
        break;
    case dqacDelete: {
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
        DQAddUndoEntry(Session, other, dqacInsert, ordered.isEmpty() ? back : ordered);
        break;
    }
    case dqacEdit: {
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
                skip->LoadFromStream(&s);
                continue;
            }
            TDQView *v = it->second;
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
    case dqacZOrder: {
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
    if (e.AddedPage >= 0)
        DQReplaySubReportPage(Session, e, other);
    buffer.pop_back();
    Session.ResetSelection();
    if (TDQCustomPageEditor *editor = Session.PageEditor())
        editor->Editor_RedrawPage();
    Session.EnableControls();
    return true;
}
