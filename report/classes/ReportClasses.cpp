#include "report/classes/ReportClasses.h"

#include "report/engine/EngineClasses.h"
#include "report/model/ModelClasses.h"

void DQRegisterReportClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // One call per layer, lowest first, so a higher layer may replace a
    // class of a lower one for the same type code.
    DQRegisterModelClasses();
    DQRegisterEngineClasses();
}
