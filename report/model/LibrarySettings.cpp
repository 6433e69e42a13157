/*
 * Gathers services shared across the process: stored settings, temporary files, a list of global
 * components and helpers built on type information. Settings are opened under DQRegRootKey at each
 * call, so a changed value counts from the next call on. A container has to be registered before
 * its components can be found as "Container.Component"; DQFindComponent, DQGetComponents and
 * DQGetPropValue all draw on that one list. DQInstallScriptPolicies links the stored permission
 * for external functions to the interpreter.
 */
#include "report/model/LibrarySettings.h"

#include <utility>
#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/core/Settings.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/ScriptMemory.h"
#include "report/model/Dataset.h"
#include "report/model/ResourceManager.h"

QString DQRegRootKey = QStringLiteral("Software\\Yoll SoftWare\\Dovetail Quire");

const char DQScriptSettingsSection[] = "Script";

namespace {
// Set by DQAllowScriptExternalsForProcess and not cleared again, so it lasts until the process
// ends and is not written to the settings. Relaxed access is enough because the flag guards no
// other data.
std::atomic<bool> ExternalsForProcess{false};
const QString ExternalsValue = QStringLiteral("AllowExternalFunctions");
} // namespace

bool DQScriptExternalsAllowed()
{
    if (ExternalsForProcess.load(std::memory_order_relaxed))
        return true;
    // Read at every call: a change in the options dialog counts at once.
    return TRegIniFile(DQRegRootKey).ReadBool(QString::fromLatin1(DQScriptSettingsSection), ExternalsValue, false);
}

// Changes the stored setting only. Storing false does not take back a permission already given to
// the running process.
void DQSetScriptExternalsAllowed(bool Value)
{
    TRegIniFile(DQRegRootKey).WriteBool(QString::fromLatin1(DQScriptSettingsSection), ExternalsValue, Value);
}

int64_t DQScriptMemoryBudget()
{
    const int32_t mb = TRegIniFile(DQRegRootKey)
                           .ReadInteger(QString::fromLatin1(DQScriptSettingsSection), QStringLiteral("MemoryBudgetMB"),
                                        int32_t(ScriptMemoryDefaultBudget >> 20));
    // A negative setting counts as 0. The value is widened to 64 bits before the shift from
    // megabytes to bytes, since 4096 MB would already overflow 32 bits.
    return std::max<int64_t>(0, mb) << 20;
}

void DQAllowScriptExternalsForProcess() { ExternalsForProcess.store(true, std::memory_order_relaxed); }

// Installs the function itself, not its present answer, so a later change of the setting still
// reaches the interpreter.
void DQInstallScriptPolicies() { SetInterpreterExternalsPolicy(&DQScriptExternalsAllowed); }

// The name is settled at the first call. If the resource has no text by then, the fallback stays
// for the rest of the process, so resources should be loaded earlier.
QString DQDefaultFontName()
{
    static const QString name = [] {
        const QString s = DQResourceManager()->LoadStr(47444);
        return s.isEmpty() ? QString::fromUtf8("宋体") : s;
    }();
    return name;
}

void DQSaveFormPosition(const QString &aSubKey, const TDQFormPlacement &Form)
{
    // The sub key is appended as it stands, without a separator being added.
    TRegIniFile reg(DQRegRootKey + aSubKey);
    DQSaveFormPosition(reg, Form);
}

void DQRestoreFormPosition(const QString &aSubKey, TDQFormPlacement &Form)
{
    TRegIniFile reg(DQRegRootKey + aSubKey);
    DQRestoreFormPosition(reg, Form);
}

void DQSaveFormPosition(TCustomIniFile &reg, const TDQFormPlacement &Form)
{
    const QString section = QStringLiteral("Form\\") + Form.FormClassName;
    reg.WriteInteger(section, QStringLiteral("XPosition"), Form.Left);
    reg.WriteInteger(section, QStringLiteral("YPosition"), Form.Top);
    reg.WriteInteger(section, QStringLiteral("Width"), Form.Width);
    reg.WriteInteger(section, QStringLiteral("Height"), Form.Height);
    reg.WriteBool(section, QStringLiteral("Maximized"), Form.Maximized);
}

void DQRestoreFormPosition(const TCustomIniFile &reg, TDQFormPlacement &Form)
{
    const QString section = QStringLiteral("Form\\") + Form.FormClassName;
    if (!reg.ReadBool(section, QStringLiteral("Maximized"), true))
        Form.Maximized = false;
    // The form's present values serve as defaults, so a form with nothing stored keeps its
    // placement.
    Form.Left = reg.ReadInteger(section, QStringLiteral("XPosition"), Form.Left);
    Form.Top = reg.ReadInteger(section, QStringLiteral("YPosition"), Form.Top);
    Form.Width = reg.ReadInteger(section, QStringLiteral("Width"), Form.Width);
    Form.Height = reg.ReadInteger(section, QStringLiteral("Height"), Form.Height);
}

// Creates an empty file and returns its name, or an empty string on failure, which the caller has
// to check. The file stays on disk until someone deletes it.
QString DQGetTmpFileName()
{
    // One folder per user, so nobody else can place or read our files.
    const QString dir = QDir::tempPath() + QStringLiteral("/Dovetailquire-") + QString::number(getuid());
    const QByteArray dirPath = QFile::encodeName(dir);
    // A folder left from an earlier run is fine; the checks below decide whether it can be used.
    if (mkdir(dirPath.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st;
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test.
    if (lstat(dirPath.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return QString();
    // The mask picks the rights of group and others: a folder with mode 0755 has 055 left and is
    // narrowed to 0700.
    if ((st.st_mode & 077) != 0 && chmod(dirPath.constData(), 0700) != 0)
        return QString();
    QByteArray pattern = dirPath + "/_dq_XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X characters, hence the
    // modifiable byte array.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return QString();
    close(fd);
    return QFile::decodeName(pattern);
}

QString DQGetWindowsVersion() { return QStringLiteral("NT"); }

namespace {

// Built at first use, so a component can be registered even while other static objects are still
// being constructed.
QList<TObjectRef<TComponent>> &Globals()
{
    static QList<TObjectRef<TComponent>> list;
    return list;
}

// Names compare without regard to case. Of two components with the same name the one registered
// first is found.
TComponent *FindGlobal(const QString &Name)
{
    for (const auto &ref : Globals())
        if (TComponent *c = ref.Get(); c && AnsiCompareText(c->Name(), Name) == 0)
            return c;
    return nullptr;
}

TComponent *Find(TComponent *aOwner, const QString &aName)
{
    if (aName.isEmpty())
        return nullptr;
    const qsizetype dot = aName.indexOf(u'.');
    // "Main.Table1" looks up the global component Main and then Table1 inside it, and aOwner plays
    // no part. An unknown Main passes null on, which ends in null instead of an error.
    if (dot >= 0)
        return Find(FindGlobal(aName.left(dot)), aName.mid(dot + 1));
    return aOwner ? aOwner->FindComponent(aName) : nullptr;
}

} // namespace

void DQRegisterGlobalComponent(TComponent *Component)
{
    // Removing it first keeps the list free of duplicates; registering again moves the component
    // to the end.
    DQUnregisterGlobalComponent(Component);
    Globals().append(TObjectRef<TComponent>(Component));
}

void DQUnregisterGlobalComponent(TComponent *Component)
{
    // Entries whose reference has become null are cleared out on the same pass.
    Globals().removeIf([Component](const TObjectRef<TComponent> &r) { return !r.Get() || r.Get() == Component; });
}

QList<TComponent *> DQGlobalComponents()
{
    QList<TComponent *> list;
    for (const auto &ref : std::as_const(Globals()))
        if (TComponent *c = ref.Get())
            list.append(c);
    return list;
}

// A name that is not found gives null. EClassNotFound is thrown only when the lookup itself raises
// an exception.
TComponent *DQFindComponent(TComponent *aOwner, const QString &aName)
{
    try {
        return Find(aOwner, aName);
    } catch (const Exception &) {
        throw EClassNotFound(QStringLiteral("Missing ") + aName);
    }
}

bool DQClassIsOk(TObject *Component, TClass aClass)
{
    if (!Component || !aClass)
        return false;
    for (TClass c = Component->ClassType(); c; c = c->ClassParent())
        if (c == aClass || c->ClassName() == aClass->ClassName())
            return true;
    return false;
}

void DQGetComponents(TComponent *aOwner, TClass aClass, TStrings *aList, TComponent *aSkip)
{
    aList->Clear();
    for (TComponent *container : DQGlobalComponents()) {
        for (int i = 0; i < container->ComponentCount(); ++i) {
            TComponent *c = container->Components(i);
            auto *ds = dynamic_cast<TDQDataset *>(c);
            // Datasets are offered only while visible and with a source; other components need
            // only fit the class and not be aSkip.
            if ((ds && (!ds->Visible() || !ds->HasSource())) || c == aSkip || !DQClassIsOk(c, aClass))
                continue;
            const bool alias = ds && !ds->AliasName().isEmpty();
            if (c->Name().isEmpty() && !alias)
                continue;
            // Table1 in the container Main is listed as "Table1" when Main is the owner and as
            // "Main.Table1" otherwise, both forms DQFindComponent can resolve. An alias replaces
            // the whole name, prefix included, and lets a dataset without a name be listed.
            QString name = container == aOwner ? c->Name() : container->Name() + u'.' + c->Name();
            if (alias)
                name = ds->AliasName();
            aList->AddObject(name, c);
        }
    }
}

// Does nothing if the text, the object or a writable property is lacking, so the property keeps
// its value. Properties of other than string kinds are left alone too.
void DQSetStrProp(TObject *Object, const QString &PropName, int Id)
{
    const QString text = DQResourceManager()->LoadStr(Id);
    const TPropInfo *prop = Object ? GetPropInfo(Object, PropName) : nullptr;
    if (text.isEmpty() || !prop || !prop->IsWritable())
        return;
    if (prop->Kind() == tkString || prop->Kind() == tkLString || prop->Kind() == tkWString || prop->Kind() == tkUString)
        SetStrProp(Object, prop, text);
}

// Gives 0 for an unknown object, an unreadable property or an unsupported kind, which a caller
// cannot tell from a real 0. Without a report only dotted names can be found, as there is no owner
// to search.
Variant DQGetPropValue(TDQCustomReport *aReport, const QString &aObjectName, const QString &aPropName)
{
    TComponent *obj = DQFindComponent(aReport ? aReport->Owner() : nullptr, aObjectName);
    const TPropInfo *prop = obj ? GetPropInfo(obj, aPropName) : nullptr;
    if (!prop || !prop->IsReadable())
        return Variant(0);
    switch (prop->Kind()) {
    case tkInteger:
    case tkEnumeration:
        return Variant(static_cast<int32_t>(GetOrdProp(obj, prop)));
    case tkFloat:
        return Variant(GetFloatProp(obj, prop));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return Variant(GetStrProp(obj, prop));
    default:
        return Variant(0);
    }
}

// Builds a declaration without a method name, such as "function (const A: Integer; var B: Double):
// Boolean;". Kinds other than mkFunction are written as procedures, and null gives an empty
// string.
QString GetMethodDefinition(const TTypeInfo *TypeInfo)
{
    if (!TypeInfo)
        return QString();
    QString s = TypeInfo->MethodKind == mkFunction ? QStringLiteral("function ") : QStringLiteral("procedure ");
    if (!TypeInfo->Params.empty()) {
        QStringList params;
        for (const TParamInfo &p : TypeInfo->Params) {
            QString one;
            if (p.Flags & pfVar)
                one += QStringLiteral("var ");
            if (p.Flags & pfConst)
                one += QStringLiteral("const ");
            if (p.Flags & pfArray)
                one += QStringLiteral("array of ");
            if (p.Flags & pfOut)
                one += QStringLiteral("out ");
            one += p.Name + QStringLiteral(": ") + p.TypeName;
            params.append(one);
        }
        s += u'(' + params.join(QStringLiteral("; ")) + u')';
    }
    if (TypeInfo->MethodKind == mkFunction)
        s += QStringLiteral(": ") + TypeInfo->ResultType + u';';
    else
        s += u';';
    return s;
}
