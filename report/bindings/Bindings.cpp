// The one list of bound units and the start-up hook that registers them.
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"

namespace DQBind {

std::vector<const TUnit *> Units()
{
    return {&SystemUnit(), &SysUtilsUnit(), &ClassesUnit(), &WindowsUnit(), &GraphicsUnit(), &TypesUnit(),
            &DbUnit(), &FormsUnit(), &DialogsUnit(), &DQ_ClassUnit(), &DQ_CommonUnit()};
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
