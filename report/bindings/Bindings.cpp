// The one list of bound units and the start-up hook that registers them.
#include "platform/core/Strings.h"
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"

namespace DQBind {

namespace {

template <class F>
void (*Code(F f))()
{
    return reinterpret_cast<void (*)()>(f);
}

} // namespace

const TUnit &ClassesUnit()
{
    static const TUnit unit = [] {
        TUnit u(QStringLiteral("Classes"));
        u.ExtUnit(QStringLiteral("Classes"));
        u.Class(TStringList::StaticClass()).Constructor<TStringList>();
        u.Handler(QStringLiteral("TNotifyEvent"), TInterpreterNotifyEvent::Create, Code(&TInterpreterNotifyEvent::Notify));
        return u;
    }();
    return unit;
}

std::vector<const TUnit *> Units()
{
    // Db, Forms and Dialogs take their places between these as they are
    // built.
    return {&SystemUnit(), &SysUtilsUnit(), &ClassesUnit(), &WindowsUnit(), &GraphicsUnit(), &TypesUnit(),
            &DQ_ClassUnit(), &DQ_CommonUnit()};
}

QStringList RegisterAll(TInterpreterAdapter *Adapter)
{
    QStringList names;
    for (const TUnit *u : Units()) {
        RegisterUnit(Adapter, *u);
        names << u->Name();
    }
    return names;
}

} // namespace DQBind

void DQRegisterScriptBindings()
{
    DQSetScriptBindingsHook(&DQBind::RegisterAll);
}
