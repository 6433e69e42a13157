// The one list of bound units in registration order, and the GUI part that
// supplies the units needing the GUI library.
#include <atomic>
#include <mutex>

#include "platform/core/Exception.h"
#include "report/bindings/Units.h"

namespace DQBind {

namespace {

// Looks up bound units by their place in one fixed table and hands them out as kept tables, as
// names, or built straight into an adapter. Each walk goes through UnitAt, which takes a row's own
// table and source or fetches them from the GUI part. GuiPart finds that part on first need: an
// installed pointer wins, else the loader runs under PartLock and its result is kept. A range
// holding no GUI row therefore works with no part installed.
std::atomic<const TGuiPart *> InstalledPart{nullptr};
std::atomic<TGuiPartLoader> PartLoader{nullptr};
// Held only while GuiPart runs the loader, so two threads cannot load at once; the setters store
// without it.
std::mutex PartLock;

// Every unit, its table and how it is made, in registration order; a
// null Table stands for the unit of the GUI part in that place.
struct TBoundUnit
{
    const TUnit &(*Table)();
    const TUnitSource *Source;
    // A pointer to member, because the part's address is unknown until GuiPart returns it.
    TGuiPart::TPartUnit TGuiPart::*Part;
};
const TBoundUnit BoundUnits[] = {
    {&SystemUnit, &SystemSource, nullptr},
    {&SysUtilsUnit, &SysUtilsSource, nullptr},
    {&ClassesUnit, &ClassesSource, nullptr},
    {&WindowsUnit, &WindowsSource, nullptr},
    {nullptr, nullptr, &TGuiPart::Graphics},
    {&TypesUnit, &TypesSource, nullptr},
    {&DbUnit, &DbSource, nullptr},
    {nullptr, nullptr, &TGuiPart::Forms},
    {nullptr, nullptr, &TGuiPart::Dialogs},
    {nullptr, nullptr, &TGuiPart::DQ_Class},
    {&DQ_CommonUnit, &DQ_CommonSource, nullptr},
};
static_assert(std::size(BoundUnits) > UnitsBeforeGraphics);

TGuiPart::TPartUnit UnitAt(int I)
{
    const TBoundUnit &b = BoundUnits[I];
    if (b.Part)
        return GuiPart().*b.Part;
    return {b.Table, b.Source};
}

} // namespace

const TGuiPart &GuiPart()
{
    // The acquire pairs with the release stores, so a thread that sees the pointer also sees the
    // part's contents.
    if (const TGuiPart *part = InstalledPart.load(std::memory_order_acquire))
        return *part;
    std::lock_guard guard(PartLock);
    // Another thread may have finished loading while this one waited for the lock.
    if (const TGuiPart *part = InstalledPart.load(std::memory_order_acquire))
        return *part;
    const TGuiPartLoader loader = PartLoader.load(std::memory_order_acquire);
    const TGuiPart *part = loader ? loader() : nullptr;
    // Nothing has been stored yet, so a later call tries the loader again.
    if (!part)
        throw Exception(QStringLiteral("The script units that need the GUI library are not available"));
    InstalledPart.store(part, std::memory_order_release);
    return *part;
}

void SetGuiPart(const TGuiPart *Part) { InstalledPart.store(Part, std::memory_order_release); }

void SetGuiPartLoader(TGuiPartLoader Loader) { PartLoader.store(Loader, std::memory_order_release); }

int UnitCount() { return int(std::size(BoundUnits)); }

std::vector<const TUnit *> Units()
{
    std::vector<const TUnit *> units;
    for (int i = 0; i < UnitCount(); ++i)
        units.push_back(&UnitAt(i).Table());
    return units;
}

// Last is exclusive, and First equal to Last gives an empty list.
QStringList RegisterUnits(TInterpreterAdapter *Adapter, int First, int Last)
{
    QStringList names;
    for (int i = First; i < Last; ++i)
        names << TUnit(*UnitAt(i).Source, Adapter).Name();
    return names;
}

QStringList UnitNames(int First, int Last)
{
    QStringList names;
    for (int i = First; i < Last; ++i)
        names << QString::fromUtf16(UnitAt(i).Source->Name);
    return names;
}

QStringList RegisterAll(TInterpreterAdapter *Adapter) { return RegisterUnits(Adapter, 0, UnitCount()); }

QStringList RegisteredNames(int First, int Last, bool Plain)
{
    // A scratch adapter takes the registrations, so the caller's adapters stay untouched.
    TInterpreterAdapter adapter;
    RegisterUnits(&adapter, First, Last);
    if (!adapter.FOnGetList.empty() || !adapter.FOnSetList.empty())
        throw Exception(QStringLiteral("a bound unit adds a value hook"));
    QStringList names;
    std::vector<const TInterpreterIdentifierList *> lists = {&adapter.FClassList, &adapter.FConstList,
                                                             &adapter.FFunctionList, &adapter.FExtFunctionList};
    if (!Plain)
        lists.insert(lists.end(), {&adapter.FExtUnitList, &adapter.FGetList, &adapter.FSetList, &adapter.FIGetList,
                                   &adapter.FISetList, &adapter.FIntfGetList, &adapter.FDirectGetList,
                                   &adapter.FRecordList, &adapter.FRecordGetList, &adapter.FRecordSetList,
                                   &adapter.FEventHandlerList, &adapter.FEventList});
    for (const TInterpreterIdentifierList *list : lists)
        for (int i = 0; i < list->Count(); ++i) {
            names << list->Items(i)->Identifier;
            if (!Plain && !list->Items(i)->UnitName.isEmpty())
                names << list->Items(i)->UnitName;
        }
    return names;
}

} // namespace DQBind
