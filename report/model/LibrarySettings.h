#pragma once
// Small process-wide services of the library: its registry root and the
// saving of window positions, the default font name, temporary files, and
// finding components by (dotted) name.
#include <QList>
#include <QString>

#include "platform/core/Component.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"

class TCustomIniFile;
class TDQCustomReport;

// "Software\Yoll SoftWare\Dovetail Quire" while the library runs.
extern QString DQRegRootKey;

// What report scripts may do to the machine, kept in the section "Script"
// of the library's key. "AllowExternalFunctions" (off unless set): whether
// scripts may call functions of shared libraries.
extern const char DQScriptSettingsSection[];
bool DQScriptExternalsAllowed();
void DQSetScriptExternalsAllowed(bool Value);
// "MemoryBudgetMB": how far a script's run may grow the process, in MB
// (ScriptMemoryDefaultBudget unless set; 0: no budget).
int64_t DQScriptMemoryBudget();
// A tool's --allow-externals: allowed for this process whatever the
// setting says.
void DQAllowScriptExternalsForProcess();
// Makes the interpreter ask DQScriptExternalsAllowed before every call of
// an external function.
void DQInstallScriptPolicies();

// Text 47444 ("宋体"): the font of new text objects.
QString DQDefaultFontName();

// What the registry keeps of a window. The window layer fills it from its
// form and applies it back.
struct TDQFormPlacement
{
    QString FormClassName;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};
// Section "Form\" + class name under DQRegRootKey + aSubKey.
void DQSaveFormPosition(const QString &aSubKey, const TDQFormPlacement &Form);
// Missing values keep Form's; Maximized defaults to true (the state is
// left alone unless "Maximized" reads false).
void DQRestoreFormPosition(const QString &aSubKey, TDQFormPlacement &Form);
// The same in an open settings object (its key already chosen).
void DQSaveFormPosition(TCustomIniFile &Ini, const TDQFormPlacement &Form);
void DQRestoreFormPosition(const TCustomIniFile &Ini, TDQFormPlacement &Form);

// A new empty file "_dq_..." in the user's own folder below the temporary
// folder (created with owner-only access); empty when that fails.
QString DQGetTmpFileName();
// The platform family text; this system counts as "NT".
QString DQGetWindowsVersion();

// Forms and data modules the application knows by name (the roots of
// dotted component names). Registered by the window layer; a destroyed
// component drops out by itself.
void DQRegisterGlobalComponent(TComponent *Component);
void DQUnregisterGlobalComponent(TComponent *Component);
QList<TComponent *> DQGlobalComponents();

// Null for an empty name; "Form1.Memo1" starts at the global Form1; a plain
// name is looked up among aOwner's components. A failing lookup raises
// EClassNotFound "Missing " + name.
TComponent *DQFindComponent(TComponent *aOwner, const QString &aName);
// Of the class, or of a class with the same name somewhere in its ancestry.
bool DQClassIsOk(TObject *Component, TClass aClass);
// Display names and objects of the components of aClass on the global
// components (aOwner's own ones by their plain names); data sets that are
// hidden or have nothing behind them are left out.
void DQGetComponents(TComponent *aOwner, TClass aClass, TStrings *aList, TComponent *aSkip);
// Sets the string property to text Id when both exist.
void DQSetStrProp(TObject *Object, const QString &PropName, int Id);
// A property of a component named from the report's owner: ordinal,
// float or text; the integer 0 otherwise.
Variant DQGetPropValue(TDQCustomReport *aReport, const QString &aObjectName, const QString &aPropName);
// "procedure (Sender: TObject);" for a method type.
QString GetMethodDefinition(const TTypeInfo *TypeInfo);
