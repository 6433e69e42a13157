#include "report/model/ModelClasses.h"

#include "report/model/LibrarySettings.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"

void DQRegisterModelClasses()
{
    // The model's own classes; the other codes of the table (4, 50 to 70)
    // are registered by the layer that builds their classes.
    const struct
    {
        TDQObjectTypeCode Code;
        TClass Class;
    } classes[] = {
        {dqtcMemo, TDQMemoView::StaticClass()},
        {dqtcPicture, TDQPictureView::StaticClass()},
        {dqtcSubReport, TDQSubReportView::StaticClass()},
        {dqtcLine, TDQLineView::StaticClass()},
        {dqtcShape, TDQShapeView::StaticClass()},
        {dqtcOutline, TDQOutlineView::StaticClass()},
    };
    for (const auto &c : classes)
        DQRegisterObjectClass(c.Code, c.Class);
    // What report scripts may do follows the library's settings.
    DQInstallScriptPolicies();
}
