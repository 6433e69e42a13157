#pragma once
// Ownership of the objects a script creates, and the process's working
// folder it changes. An object the script made
// (an exception, a report object, an instance of a bound class) belongs to
// the interpreter running it until the script frees it, something takes it
// over, or the interpreter lets go of its program. Everything else a script
// can name (report objects, pages, the report, an event's sender) belongs
// to the host, so the script may not free it.
#include <QString>
#include <functional>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/Object.h"

class TScriptObjectOwner
{
public:
    TScriptObjectOwner() = default;
    TScriptObjectOwner(const TScriptObjectOwner &) = delete;
    TScriptObjectOwner &operator=(const TScriptObjectOwner &) = delete;
    ~TScriptObjectOwner() { FreeAll(); }

    // Obj was just made for the script, which owns it from now on.
    void Adopt(TObject *Obj);
    // Whether the script made Obj and it is still alive.
    bool Owns(const TObject *Obj) const;
    // Whether something else frees Obj: a component owner, or a holder the
    // host knows of (OnHeld).
    bool Adopted(const TObject *Obj) const;
    // A script's Free. Only an object the script made that no holder keeps
    // is freed (a component leaves its owner as it goes); anything else is
    // interpreter error 59 naming its class, and nothing is freed.
    void Free(TObject *Obj);
    // Drops Obj from the list without freeing it.
    void Forget(const TObject *Obj);
    // Frees every object the script still owns; those something else took
    // over are left to it.
    void FreeAll();
    // Objects made by the script that are still alive.
    int Count() const;

    // The script is about to change the process's working folder: the
    // first time, the folder it had is kept, and FreeAll (the end of a
    // report's build, the program's next run or its end) goes back to it.
    // The host's relative file names keep meaning what they meant.
    void KeepCurrentDir();
    void RestoreCurrentDir();

    // Set by the host: whether a holder keeps a plain reference to Obj and
    // frees it itself (a report object placed on a page). Such an object
    // cannot be freed by the script and is left to its holder.
    std::function<bool(const TObject *Obj)> OnHeld;

    // The owner of the objects native calls on this thread make now.
    static TScriptObjectOwner *Current();
    class TScope
    {
    public:
        explicit TScope(TScriptObjectOwner *Owner);
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        TScriptObjectOwner *FSaved;
    };

private:
    struct TItem
    {
        std::shared_ptr<TObjectControlBlock> Block;
        uint64_t Order; // when it was adopted: the newest go first
        bool Alive() const { return Block->Alive.load(std::memory_order_acquire); }
    };
    bool Held(const TObject *Obj) const { return OnHeld && OnHeld(Obj); }
    // Drops the entries of objects destroyed elsewhere.
    void Prune();

    // An address whose object died may come back with a new object: an
    // entry counts only while its object lives.
    std::unordered_map<const TObject *, TItem> FItems;
    uint64_t FNextOrder = 0;
    size_t FPruneAt = 64;
    QString FSavedDir; // empty while the script has not changed it
};

// A new object made for the running script: adopted by the current owner
// when there is one. Native constructors of bound classes return this.
template <class T>
T *DQScriptCreated(T *Obj)
{
    if (TScriptObjectOwner *owner = TScriptObjectOwner::Current())
        owner->Adopt(Obj);
    return Obj;
}
