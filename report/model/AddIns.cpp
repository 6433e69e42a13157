/*
 * Keeps the process-wide extension lists and gives the rest of the program plain functions to
 * fill, count and index them. The registries are function-local statics, and the vector inside one
 * comes into being at the first registration, so a list that was never made can be told from an
 * empty one. Registering appends an entry that the list then owns; the pointers handed out are
 * borrowed and end when a library is unregistered or the registries are freed.
 */
#include "report/model/AddIns.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/NameCompare.h"

DQ_IMPLEMENT_CLASS(TDQAddInObjectInfo)
DQ_IMPLEMENT_CLASS(TDQPageEditorInfo)
DQ_IMPLEMENT_CLASS(TDQToolsInfo)
DQ_IMPLEMENT_CLASS(TDQAddInReportPageInfo)

TDQAddInObjectInfo::TDQAddInObjectInfo(TClass ClassRef, TClass EditorFormClass, const QString &ButtonBmpRes,
                                       int32_t ButtonHint, bool IsControl, bool IsDataPageControl)
    : FClassRef(ClassRef), FEditorFormClass(EditorFormClass), FButtonBmpRes(ButtonBmpRes), FButtonHint(ButtonHint),
      FIsControl(IsControl), FIsDataPageControl(IsDataPageControl)
{
}

namespace {

// A list created on first registration, owning its entries.
template <class T>
struct TRegistry
{
    // Holding entries by unique_ptr keeps their addresses fixed while the vector grows, so a
    // pointer obtained earlier survives later registrations.
    std::optional<std::vector<std::unique_ptr<T>>> Items;

    std::vector<std::unique_ptr<T>> &List()
    {
        if (!Items)
            Items.emplace();
        return *Items;
    }
    // WhenNone answers for a missing list alone: Count(-1) gives -1 before the first registration,
    // but 0 for a list that exists and holds nothing.
    int Count(int WhenNone) const { return Items ? static_cast<int>(Items->size()) : WhenNone; }
    T *At(int Index) const
    {
        // A missing list fails here too, before Items is dereferenced. With two entries, 0 and 1
        // pass while -1 and 2 throw.
        if (!Items || Index < 0 || Index >= static_cast<int>(Items->size()))
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
        return (*Items)[Index].get();
    }
};

// A static inside the function is built at the first call, so registration also works from static
// initialisers in other source files.
TRegistry<TDQAddInObjectInfo> &AddIns()
{
    static TRegistry<TDQAddInObjectInfo> r;
    return r;
}
TRegistry<TDQAddInReportPageInfo> &AddInPages()
{
    static TRegistry<TDQAddInReportPageInfo> r;
    return r;
}
TRegistry<TDQCustomExportFilter> &Filters()
{
    static TRegistry<TDQCustomExportFilter> r;
    return r;
}
TRegistry<TDQToolsInfo> &Tools()
{
    static TRegistry<TDQToolsInfo> r;
    return r;
}
TRegistry<TDQPageEditorInfo> &PageEditors()
{
    static TRegistry<TDQPageEditorInfo> r;
    return r;
}
TRegistry<TDQToolsInfo> &PageButtons()
{
    static TRegistry<TDQToolsInfo> r;
    return r;
}
TRegistry<TDQCustomFunctionLibrary> &Libraries()
{
    static TRegistry<TDQCustomFunctionLibrary> r;
    return r;
}

} // namespace

void DQRegisterControl(const QString &aPage, const QString &aPageBmpRes, bool aIsControl, bool aIsDataPageControl,
                       TClass aClassRef, const QString &aButtonBmpRes, int32_t aButtonHint, int32_t aDefaultValue)
{
    auto &list = AddIns().List();
    // A page's heading entry goes in once, ahead of the control that first brings a bitmap for it.
    // Two controls registered with a bitmap on a new page thus give three entries: heading,
    // control, control.
    if (!aPageBmpRes.isEmpty()) {
        bool found = false;
        for (const auto &e : list)
            found = found || (e->FIsPage && DQCmp(e->FPage, aPage));
        if (!found) {
            auto page = std::make_unique<TDQAddInObjectInfo>(nullptr, nullptr, aPageBmpRes, -1, aIsControl,
                                                             aIsDataPageControl);
            page->FPage = aPage;
            list.push_back(std::move(page));
        }
    }
    auto entry = std::make_unique<TDQAddInObjectInfo>(aClassRef, nullptr, aButtonBmpRes, aButtonHint, aIsControl,
                                                      aIsDataPageControl);
    entry->FPage = aPage;
    // FIsPage starts out true; left so, this control would pass for its page's heading in the
    // search above.
    entry->FIsPage = false;
    entry->FDefaultValue = aDefaultValue;
    list.push_back(std::move(entry));
}

int DQAddInsCount() { return AddIns().Count(-1); }
TDQAddInObjectInfo *DQAddIns(int Index) { return AddIns().At(Index); }
int DQAddInReportPageCount() { return AddInPages().Count(-1); }
TDQAddInReportPageInfo *DQAddInReportPage(int Index) { return AddInPages().At(Index); }
int DQFiltersCount() { return Filters().Count(-1); }
TDQCustomExportFilter *DQFilters(int Index) { return Filters().At(Index); }

void DQRegisterPageEditor(TClass aPageClass, TClass aPageEditorClass)
{
    PageEditors().List().push_back(std::make_unique<TDQPageEditorInfo>(aPageClass, aPageEditorClass));
}

int DQPageEditorCount() { return PageEditors().Count(0); }
TDQPageEditorInfo *DQPageEditor(int Index) { return PageEditors().At(Index); }

void DQRegisterPageButton(const QString &ACaption, const QString &AButtonBmpRes, bool AIsReportPage,
                          const QString &APageClassName)
{
    auto info = std::make_unique<TDQToolsInfo>(ACaption, AButtonBmpRes, TNotifyEvent());
    info->FIsReportPage = AIsReportPage;
    info->FPageClassName = APageClassName;
    PageButtons().List().push_back(std::move(info));
}

int DQDsgPageButtonCount() { return PageButtons().Count(0); }
TDQToolsInfo *DQDsgPageButton(int Index) { return PageButtons().At(Index); }

void DQRegisterFunctionLibrary(TClass aClass)
{
    // This check is what makes the static_cast below valid, and null is tested before the class is
    // used.
    if (!aClass || !aClass->InheritsFrom(TDQCustomFunctionLibrary::StaticClass()))
        throw EInvalidCast(QStringLiteral("%1 is no function library").arg(aClass ? aClass->ClassName() : QString()));
    auto &list = Libraries().List();
    // A class name already present keeps its existing instance, and no second one is created.
    for (const auto &lib : list)
        if (lib->ClassName() == aClass->ClassName())
            return;
    std::unique_ptr<TObject> obj(aClass->Create());
    list.push_back(std::unique_ptr<TDQCustomFunctionLibrary>(static_cast<TDQCustomFunctionLibrary *>(obj.release())));
}

void DQUnRegisterFunctionLibrary(TClass aClass)
{
    if (!aClass || !Libraries().Items)
        return;
    auto &list = *Libraries().Items;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->ClassName() == aClass->ClassName()) {
            // Erasing destroys the library and invalidates the iterator, hence the immediate
            // return; registration admits one entry per class name, so no further match can
            // follow.
            list.erase(it);
            return;
        }
    }
}

int DQAddInFunctionCount() { return Libraries().Count(0); }

TDQCustomFunctionLibrary *DQAddInFunctions(int Index)
{
    // Checking here turns a bad index into null, where At would throw.
    if (Index < 0 || Index >= DQAddInFunctionCount())
        return nullptr;
    return Libraries().At(Index);
}

void DQFreeAddInRegistries()
{
    // Resetting the optional, rather than clearing the vector, brings back the never-registered
    // counts, and a later registration starts a new list.
    AddIns().Items.reset();
    AddInPages().Items.reset();
    Filters().Items.reset();
    Libraries().Items.reset();
    Tools().Items.reset();
    PageEditors().Items.reset();
    PageButtons().Items.reset();
}
