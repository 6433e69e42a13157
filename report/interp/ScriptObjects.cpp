/*
 * Keeps a list of the objects a running script has made, each with its shared control block, so
 * that a dead one is recognised without touching its memory. Native code reaches the list through
 * a per-thread current owner, which a scope sets and puts back, so scopes may nest. Objects enter
 * when adopted and leave when freed, forgotten, pruned or swept up at the end.
 */
#include "report/interp/ScriptObjects.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "platform/core/Component.h"
#include "report/interp/InterpreterErrors.h"

namespace {
thread_local TScriptObjectOwner *CurrentOwner = nullptr;
}

void TScriptObjectOwner::Adopt(TObject *Obj)
{
    if (!Obj)
        return;
    // After a prune the limit is twice what survived, but at least 64: with 100 still alive, the
    // next prune comes at 200 entries.
    if (FItems.size() >= FPruneAt) {
        // A loop that makes and drops objects must not grow the list.
        Prune();
        FPruneAt = std::max<size_t>(64, FItems.size() * 2);
    }
    FItems.insert_or_assign(Obj, TItem{Obj->ControlBlock(), FNextOrder++});
}

bool TScriptObjectOwner::Owns(const TObject *Obj) const
{
    auto it = FItems.find(Obj);
    return it != FItems.end() && it->second.Alive();
}

bool TScriptObjectOwner::Adopted(const TObject *Obj) const
{
    if (auto *c = dynamic_cast<const TComponent *>(Obj); c && c->Owner())
        return true;
    return Held(Obj);
}

void TScriptObjectOwner::Free(TObject *Obj)
{
    if (!Obj)
        return;
    if (!Owns(Obj) || Held(Obj))
        InterpreterErrorN(59, -1, Obj->ClassName());
    // Erased before the delete, so code run by the destructor no longer finds the object here.
    FItems.erase(Obj);
    delete Obj;
}

void TScriptObjectOwner::Forget(const TObject *Obj)
{
    FItems.erase(Obj);
}

void TScriptObjectOwner::Prune()
{
    std::erase_if(FItems, [](const auto &e) { return !e.second.Alive(); });
}

void TScriptObjectOwner::KeepCurrentDir()
{
    if (FSavedDir.isEmpty())
        FSavedDir = QDir::currentPath();
}

void TScriptObjectOwner::RestoreCurrentDir()
{
    if (FSavedDir.isEmpty())
        return;
    QDir::setCurrent(FSavedDir);
    FSavedDir.clear();
}

void TScriptObjectOwner::FreeAll()
{
    RestoreCurrentDir();
    // Newest first, each checked as its turn comes: freeing one object may
    // free others with it (a component its children).
    std::vector<std::pair<TObject *, TItem>> items;
    items.reserve(FItems.size());
    for (auto &[obj, item] : FItems)
        items.emplace_back(const_cast<TObject *>(obj), std::move(item));
    // Emptied before the first delete, so a destructor that reaches this owner does not disturb a
    // list being walked.
    FItems.clear();
    FPruneAt = 64;
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.second.Order > b.second.Order; });
    for (const auto &[obj, item] : items)
        if (item.Alive() && !Adopted(obj))
            delete obj;
}

int TScriptObjectOwner::Count() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &e) { return e.second.Alive(); }));
}

TScriptObjectOwner *TScriptObjectOwner::Current()
{
    return CurrentOwner;
}

TScriptObjectOwner::TScope::TScope(TScriptObjectOwner *Owner) : FSaved(CurrentOwner)
{
    CurrentOwner = Owner;
}

TScriptObjectOwner::TScope::~TScope()
{
    CurrentOwner = FSaved;
}
