#include "report/interp/ScriptObjects.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "report/interp/InterpreterErrors.h"

namespace {
thread_local TScriptObjectOwner *CurrentOwner = nullptr;
}

void TScriptObjectOwner::Adopt(TObject *Obj)
{
    if (!Obj || IndexOf(Obj) >= 0)
        return;
    if (FItems.size() >= FPruneAt) {
        // A loop that makes and drops objects must not grow the list.
        Prune();
        FPruneAt = std::max<size_t>(64, FItems.size() * 2);
    }
    FItems.push_back(TItem{Obj, Obj->ControlBlock()});
}

int TScriptObjectOwner::IndexOf(const TObject *Obj) const
{
    // Newest first: an object usually dies soon after it was made.
    for (size_t i = FItems.size(); i-- > 0;)
        if (FItems[i].Obj == Obj && FItems[i].Alive())
            return int(i);
    return -1;
}

bool TScriptObjectOwner::Owns(const TObject *Obj) const
{
    return Obj && IndexOf(Obj) >= 0;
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
    const int i = IndexOf(Obj);
    if (i < 0 || Held(Obj))
        InterpreterErrorN(59, -1, Obj->ClassName());
    FItems.erase(FItems.begin() + i);
    delete Obj;
}

void TScriptObjectOwner::Forget(const TObject *Obj)
{
    const int i = IndexOf(Obj);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

void TScriptObjectOwner::Prune()
{
    std::erase_if(FItems, [](const TItem &t) { return !t.Alive(); });
}

void TScriptObjectOwner::FreeAll()
{
    // Newest first, each checked as its turn comes: freeing one object may
    // free others with it (a component its children).
    std::vector<TItem> items;
    items.swap(FItems);
    FPruneAt = 64;
    for (size_t i = items.size(); i-- > 0;) {
        const TItem &t = items[i];
        if (t.Alive() && !Adopted(t.Obj))
            delete t.Obj;
    }
}

int TScriptObjectOwner::Count() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const TItem &t) { return t.Alive(); }));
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
