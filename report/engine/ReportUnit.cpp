#include "report/engine/ReportUnit.h"

#include <QCoreApplication>
#include <QDir>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/ScriptValues.h"
#include "report/model/AddIns.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ResourceManager.h"

namespace {

const QString BindingUnit = QStringLiteral("DQ_Class");

int InitCount = 0;
QStringList Steps;
std::unique_ptr<TDQApplication> Application;

TDQReportPageEvent *Bridge(TObject *Self) { return static_cast<TDQReportPageEvent *>(Self); }

template <class F>
void (*Code(F f))()
{
    return reinterpret_cast<void (*)()>(f);
}

void DoInit()
{
    Application = std::make_unique<TDQApplication>();
    DQVariables();
    DQExtendFormPath = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    DQLocalizedPropertyNames = false;
    DQUnits = dqutScreenPixels;
    DQRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
    DQLocalizeGlobals();
    Steps << QStringLiteral("DoInit");
}

void DoExit()
{
    Application.reset();
    DQVariables()->Clear();
}

} // namespace

TInterpreterEvent *TDQReportPageEvent::Create(TInterpreterExpression *AOwner, TObject *AInstance,
                                              const QString &AUnitName, const QString &AFunctionName,
                                              const QString &APropName)
{
    return new TDQReportPageEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
}

void TDQReportPageEvent::OnBeginPageEvent(TObject *Self, TObject *, int32_t PageNo)
{
    Bridge(Self)->CallFunction(nullptr, {Variant(PageNo)});
}

void TDQReportPageEvent::OnEndPageEvent(TObject *Self, TObject *, int32_t PageNo)
{
    Bridge(Self)->CallFunction(nullptr, {Variant(PageNo)});
}

void TDQReportPageEvent::OnPreviewClickEvent(TObject *Self, TObject *Sender, bool &Modified)
{
    TDQReportPageEvent *b = Bridge(Self);
    b->CallFunction(nullptr, {O2V(Sender), Variant(int32_t(0)), Variant(int32_t(0)), Variant(Modified)});
    TInterpreterArgs *args = b->GetArgs();
    if (args->Count > 3)
        Modified = args->Values[3].AsBoolean();
}

void TDQReportPageEvent::OnPreviewClickUrlEvent(TObject *Self, TObject *Sender, const QString &, bool &)
{
    Bridge(Self)->CallFunction(nullptr, {O2V(Sender)});
}

void TDQReportPageEvent::OnBandBeforePrintRecordEvent(TObject *Self, TObject *, int32_t &Value)
{
    // The handler sees the count it is asked about, not whatever an
    // earlier call left in the bridge's argument block.
    const Variant result = Bridge(Self)->CallFunction(nullptr, {Variant(Value)});
    if (!result.IsNull() && !result.IsEmpty())
        Value = result.AsInteger();
}

void DQ_RegisterScriptAdapter(TInterpreterAdapter *Adapter)
{
    const TClass classes[] = {
        TDQReport::StaticClass(),           TDQCustomPage::StaticClass(),      TDQReportPage::StaticClass(),
        TDQDialogPage::StaticClass(),       TDQDataPage::StaticClass(),        TDQPages::StaticClass(),
        TDQCustomBandView::StaticClass(),   TDQBand::StaticClass(),            TDQBandReportTitle::StaticClass(),
        TDQBandReportSummary::StaticClass(), TDQBandPageHeader::StaticClass(), TDQBandPageFooter::StaticClass(),
        TDQBandColumnHeader::StaticClass(), TDQBandColumnFooter::StaticClass(), TDQBandHeader::StaticClass(),
        TDQBandFooter::StaticClass(),       TDQBandGroupHeader::StaticClass(), TDQBandGroupFooter::StaticClass(),
        TDQBandMasterData::StaticClass(),   TDQBandDetailData::StaticClass(),  TDQBandChild::StaticClass(),
        TDQBandCrossHeader::StaticClass(),  TDQBandCrossMasterData::StaticClass(),
        TDQBandCrossFooter::StaticClass(),  TDQBandOverlay::StaticClass(),     TDQBandCrossDetailData::StaticClass(),
        TDQBandCrossGroupHeader::StaticClass(), TDQBandCrossGroupFooter::StaticClass(),
        TDQBandCrossChild::StaticClass()};
    for (TClass cls : classes)
        Adapter->AddClass(BindingUnit, cls, cls->ClassName());
    Adapter->AddHandler(BindingUnit, QStringLiteral("TDQBeginPageEvent"), TDQReportPageEvent::Create,
                        Code(&TDQReportPageEvent::OnBeginPageEvent));
    Adapter->AddHandler(BindingUnit, QStringLiteral("TDQEndPageEvent"), TDQReportPageEvent::Create,
                        Code(&TDQReportPageEvent::OnEndPageEvent));
    Adapter->AddHandler(BindingUnit, QStringLiteral("TDQPreviewClickEvent"), TDQReportPageEvent::Create,
                        Code(&TDQReportPageEvent::OnPreviewClickEvent));
    Adapter->AddHandler(BindingUnit, QStringLiteral("TDQPreviewClickUrlEvent"), TDQReportPageEvent::Create,
                        Code(&TDQReportPageEvent::OnPreviewClickUrlEvent));
    Adapter->AddHandler(BindingUnit, QStringLiteral("TDQBandBeforePrintRecordEvent"), TDQReportPageEvent::Create,
                        Code(&TDQReportPageEvent::OnBandBeforePrintRecordEvent));
}

void DQInitReportUnit()
{
    if (InitCount++ > 0)
        return;
    TInterpreterAdapter *adapter = GlobalInterpreterAdapter();
    // The binding units in their fixed order. Of the runtime library only
    // the interpreter's own System unit exists so far; the others (string
    // and date functions, classes, Windows types, graphics, further types,
    // data access, forms, dialogs) join here in that order.
    RegisterInterpreterSystem(adapter);
    Steps << QStringLiteral("System");
    DQ_RegisterScriptAdapter(adapter);
    Steps << QStringLiteral("DQ_Class");
    DoInit();
}

void DQDoneReportUnit()
{
    if (InitCount == 0 || --InitCount > 0)
        return;
    DoExit();
    Steps.clear();
}

const QStringList &DQReportUnitSteps() { return Steps; }

TDQApplication *DQApplication() { return Application.get(); }
