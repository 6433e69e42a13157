/*
 * Enters the engine's bands, calc memo and pages in the report class list, each page class with a
 * creating function.
 */
#include "report/engine/EngineClasses.h"

#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/Pages.h"
#include "report/model/ObjectFactory.h"

namespace {

// A constructor's address cannot be taken, so each page class registers an instance of this
// instead.
template <class T>
TDQCustomPage *NewPage(TDQReport *aReport)
{
    return new T(aReport);
}

} // namespace

void DQRegisterEngineClasses()
{
    DQRegisterBandClasses();
    DQRegisterObjectClass(dqtcCalcMemo, TDQCalcMemoView::StaticClass());
    DQRegisterPageClass(TDQReportPage::StaticClass(), NewPage<TDQReportPage>);
    DQRegisterPageClass(TDQDialogPage::StaticClass(), NewPage<TDQDialogPage>);
    DQRegisterPageClass(TDQDataPage::StaticClass(), NewPage<TDQDataPage>);
}
