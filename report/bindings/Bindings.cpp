// The GUI part of the bound units as this library links it, and the
// start-up hook that registers every unit.
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/StdFunctions.h"
#include "report/model/ObjectStream.h"

namespace DQBind {

namespace {

int32_t DialogMessageBox(const QString &Text, const QString &Caption, int32_t Flags)
{
    IDQFunctionDialogs *dialogs = DQFunctionDialogs();
    if (!dialogs)
        throw Exception(QStringLiteral("No dialogs are available to show"));
    return dialogs->MessageBox(Text, Caption, Flags);
}

} // namespace

const TGuiPart &LinkedGuiPart()
{
    static const TGuiPart part{
        {&GraphicsUnit, &GraphicsSource},
        {&FormsUnit, &FormsSource},
        {&DialogsUnit, &DialogsSource},
        {&DQ_ClassUnit, &DQ_ClassSource},
        &DialogMessageBox,
        &DQReadObjFromStream,
        &DQWriteObjToStream,
        &DQWriteDescendentToStream,
    };
    return part;
}

} // namespace DQBind

void DQRegisterScriptBindings()
{
    DQBind::SetGuiPart(&DQBind::LinkedGuiPart());
    DQSetScriptBindingsHook(&DQBind::RegisterAll);
}

void DQStartReportScripts()
{
    DQRegisterScriptBindings();
    DQInitReportUnit();
}
