// The one list of bound units and the start-up hook that registers them.
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"

namespace DQBind {

namespace {

// Every unit, its table and how it is made, in registration order.
struct TBoundUnit
{
    const TUnit &(*Table)();
    const TUnitSource *Source;
};
const TBoundUnit BoundUnits[] = {
    {&SystemUnit, &SystemSource}, {&SysUtilsUnit, &SysUtilsSource},   {&ClassesUnit, &ClassesSource},
    {&WindowsUnit, &WindowsSource}, {&GraphicsUnit, &GraphicsSource}, {&TypesUnit, &TypesSource},
    {&DbUnit, &DbSource},           {&FormsUnit, &FormsSource},       {&DialogsUnit, &DialogsSource},
    {&DQ_ClassUnit, &DQ_ClassSource}, {&DQ_CommonUnit, &DQ_CommonSource},
};

} // namespace

std::vector<const TUnit *> Units()
{
    std::vector<const TUnit *> units;
    for (const TBoundUnit &b : BoundUnits)
        units.push_back(&b.Table());
    return units;
}

QStringList RegisterAll(TInterpreterAdapter *Adapter)
{
    QStringList names;
    for (const TBoundUnit &b : BoundUnits)
        names << TUnit(*b.Source, Adapter).Name();
    return names;
}

} // namespace DQBind

void DQRegisterScriptBindings()
{
    DQSetScriptBindingsHook(&DQBind::RegisterAll);
}
