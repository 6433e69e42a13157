/*
 * Reaches a parser's report through its data interface, by run-time cast.
 */
#include "report/engine/ReportData.h"

#include "report/model/Parser.h"

IDQReportData *DQReportData(TDQParser *aParser)
{
    if (!aParser || !aParser->FParentReport)
        return nullptr;
    auto *data = dynamic_cast<IDQReportData *>(aParser->FParentReport);
    // Null here means an unsuitable report; a missing one returned above.
    if (!data)
        throw EInvalidCast(QStringLiteral("The report %1 offers no data services").arg(aParser->FParentReport->Name()));
    return data;
}
