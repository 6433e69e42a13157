#pragma once
// The source of the library's localised texts (the program's string table,
// or a loaded resource module: a string table file in the same format),
// and the library's application object with its process-wide settings.
#include <QString>
#include <functional>
#include <memory>

#include "platform/core/Component.h"
#include "report/model/Styles.h"
#include "report/model/Variables.h"

class TDQResourceManager : public TObject
{
    DQ_CLASS(TDQResourceManager, TObject)
public:
    TDQResourceManager() = default;
    ~TDQResourceManager() override;

    // From the module when one is loaded (cut at 1023 units), else from
    // the program's string table; empty when the id has no text.
    QString LoadStr(int32_t aID) const;
    // Nothing when the file does not exist. Otherwise the current module
    // is unloaded first; a file that cannot be read leaves none loaded.
    void LoadResourceModule(const QString &aResFileName);
    void UnloadResourceModule();
    bool Loaded() const { return FLoaded; }

    std::function<void(bool)> FOnAfterInit;

private:
    bool FLoaded = false;
};

// The process-wide manager, created on first use.
TDQResourceManager *DQResourceManager();
// Re-localises the library's global captions after a module change; the
// function library installs it.
void DQSetLocalizeGlobals(std::function<void()> Localize);

// Process-wide settings the application object publishes.
extern QString DQExtendFormPath;
extern bool DQLocalizedPropertyNames;
TDQVariables *DQVariables();

class TDQApplication : public TComponent
{
    DQ_CLASS(TDQApplication, TComponent)
public:
    explicit TDQApplication(TComponent *AOwner = nullptr);
    ~TDQApplication() override;

    QString GetExtendFormPath() const { return DQExtendFormPath; }
    void SetExtendFormPath(const QString &Value) { DQExtendFormPath = Value; }
    bool GetLocalizedPropertyNames() const { return DQLocalizedPropertyNames; }
    void SetLocalizedPropertyNames(bool Value) { DQLocalizedPropertyNames = Value; }
    TDQVariables *GetVariables() const { return DQVariables(); }
    void SetVariables(TDQVariables *Value) { DQVariables()->Assign(Value); }
    TDQTextStyles *TextStyles() const { return FTextStyles.get(); }
    void SetTextStyles(TDQTextStyles *Value) { FTextStyles->Assign(Value); }
    QString DefaultPageClassName() const { return FDefaultPageClass; }
    void SetDefaultPageClassName(const QString &Value) { FDefaultPageClass = Value; }
    TDQUnitType GetUnitType() const;
    void SetUnitType(TDQUnitType Value);

private:
    std::unique_ptr<TDQTextStyles> FTextStyles;
    QString FDefaultPageClass;
};
