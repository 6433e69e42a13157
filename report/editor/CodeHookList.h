#pragma once
// Handler lists whose entries belong to whoever added them. Add gives back a
// connection, and the handler stays in the list exactly as long as that
// connection lives: an object that hooks into another keeps its connections
// as members and is unhooked when it goes, whatever it hooked into. Either
// side may go first: a connection whose list is gone does nothing, and a
// list never calls a handler whose connection was dropped, not even one
// dropped by an earlier handler of the same run.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What a connection reaches its list through; it lives exactly as long as
// the list.
class TCodeHookListCore
{
public:
    virtual ~TCodeHookListCore() = default;
    virtual void Remove(uint64_t Id) = 0;
};

class [[nodiscard]] TCodeConnection
{
public:
    TCodeConnection() = default;
    TCodeConnection(std::weak_ptr<TCodeHookListCore> List, uint64_t Id) : FList(std::move(List)), FId(Id) {}
    TCodeConnection(TCodeConnection &&Other) noexcept : FList(std::move(Other.FList)), FId(Other.FId) {}
    TCodeConnection &operator=(TCodeConnection &&Other) noexcept
    {
        if (this != &Other) {
            Disconnect();
            FList = std::move(Other.FList);
            FId = Other.FId;
        }
        return *this;
    }
    TCodeConnection(const TCodeConnection &) = delete;
    TCodeConnection &operator=(const TCodeConnection &) = delete;
    ~TCodeConnection() { Disconnect(); }

    // Takes the handler out of its list; nothing when the list is gone.
    void Disconnect() noexcept
    {
        if (auto list = FList.lock())
            list->Remove(FId);
        FList.reset();
    }
    bool Connected() const { return !FList.expired(); }

private:
    std::weak_ptr<TCodeHookListCore> FList;
    uint64_t FId = 0;
};

template <class Fn>
class TCodeHookList
{
public:
    // One handler as a run sees it: Live turns false when its connection
    // is dropped or the list goes.
    struct Slot
    {
        Fn Call;
        bool Live = true;
    };
    using Snapshot = std::vector<std::shared_ptr<const Slot>>;

    TCodeHookList() : FCore(std::make_shared<Core>()) {}
    ~TCodeHookList()
    {
        for (auto &item : FCore->Items)
            item.second->Live = false;
    }
    TCodeHookList(const TCodeHookList &) = delete;
    TCodeHookList &operator=(const TCodeHookList &) = delete;

    TCodeConnection Add(Fn Call)
    {
        const uint64_t id = ++FCore->LastId;
        FCore->Items.emplace_back(id, std::make_shared<Slot>(Slot{std::move(Call)}));
        return TCodeConnection(std::weak_ptr<TCodeHookListCore>(FCore), id);
    }
    int Count() const { return static_cast<int>(FCore->Items.size()); }
    // The handlers in the order added, as they stand now. A run goes over
    // this copy, so handlers may connect and disconnect while it runs; it
    // skips the slots that are no longer Live.
    Snapshot Handlers() const
    {
        Snapshot s;
        s.reserve(FCore->Items.size());
        for (const auto &item : FCore->Items)
            s.push_back(item.second);
        return s;
    }

private:
    struct Core final : TCodeHookListCore
    {
        std::vector<std::pair<uint64_t, std::shared_ptr<Slot>>> Items;
        uint64_t LastId = 0;
        void Remove(uint64_t Id) override
        {
            for (auto it = Items.begin(); it != Items.end(); ++it)
                if (it->first == Id) {
                    // The handler dies after the erase, so whatever its
                    // captures do on the way out finds the list whole.
                    std::shared_ptr<Slot> slot = std::move(it->second);
                    Items.erase(it);
                    slot->Live = false;
                    return;
                }
        }
    };
    std::shared_ptr<Core> FCore;
};
