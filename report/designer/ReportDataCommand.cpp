// The report data command of the designer's report menu.
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"

bool TDQDesignSession::EditReportData()
{
    if (!FReport || !Dialogs.ReportData)
        return false;
    if (!Dialogs.ReportData(FReport, DQ_Dsg_LastDataSet))
        return false;
    SetModified(true);
    return true;
}
