/*
 * Keeps the library's text source and its process-wide settings. The manager's flag records
 * whether texts come from the program's own string table or from one loaded out of a file. A
 * module change runs in a fixed order: unload, load, localise hook, then the after-init callback.
 * Units, variables, form path and the naming switch are global, so two application objects share
 * them, while text styles and the default page class belong to each object.
 */
#include "report/model/ResourceManager.h"

#include <QFileInfo>

#include "platform/core/StringTable.h"

DQ_IMPLEMENT_CLASS(TDQResourceManager)

DQ_BEGIN_CLASS(TDQApplication)
    b.Str("DQExtendFormPath", &Self::GetExtendFormPath, &Self::SetExtendFormPath);
    b.Bool("DQLocalizedPropertyNames", &Self::GetLocalizedPropertyNames, &Self::SetLocalizedPropertyNames);
    b.Obj("DQVariables", TDQVariables::StaticClass(), &Self::GetVariables, &Self::SetVariables);
    b.Obj("TextStyles", TDQTextStyles::StaticClass(), &Self::TextStyles, &Self::SetTextStyles);
    b.Str("DefaultPageClassName", &Self::DefaultPageClassName, &Self::SetDefaultPageClassName);
DQ_END_CLASS

QString DQExtendFormPath;
bool DQLocalizedPropertyNames = false;

namespace {

// Held inside a function so that the hook can be installed from another file's static initialiser,
// before this file's own globals are set up.
std::function<void()> &LocalizeGlobals()
{
    static std::function<void()> f;
    return f;
}

} // namespace

TDQVariables *DQVariables()
{
    static TDQVariables variables;
    return &variables;
}

void DQSetLocalizeGlobals(std::function<void()> Localize) { LocalizeGlobals() = std::move(Localize); }

TDQResourceManager *DQResourceManager()
{
    static TDQResourceManager manager;
    return &manager;
}

TDQResourceManager::~TDQResourceManager() = default;

QString TDQResourceManager::LoadStr(int32_t aID) const
{
    const QString text = DQLoadStr(aID);
    // A module's texts went through a buffer of 1024 units.
    return FLoaded ? text.left(1023) : text;
}

void TDQResourceManager::LoadResourceModule(const QString &aResFileName)
{
    if (!QFileInfo::exists(aResFileName))
        return;
    UnloadResourceModule();
    FLoaded = DQStringTable::LoadFromFile(aResFileName);
    // Runs even when the load failed: the earlier module is already gone by then, and captions
    // taken from it would be stale.
    if (LocalizeGlobals())
        LocalizeGlobals()();
    if (FLoaded && FOnAfterInit)
        FOnAfterInit(true);
}

void TDQResourceManager::UnloadResourceModule()
{
    if (FLoaded)
        DQStringTable::Reset();
    FLoaded = false;
}

TDQApplication::TDQApplication(TComponent *AOwner) : TComponent(AOwner), FTextStyles(std::make_unique<TDQTextStyles>()) {}
TDQApplication::~TDQApplication() = default;

TDQUnitType TDQApplication::GetUnitType() const { return DQUnits; }
void TDQApplication::SetUnitType(TDQUnitType Value) { DQUnits = Value; }
