// The report's answers to the expression parser and to the script
// program: names in their fixed order, the system variables, dotted object
// paths, the report's own script functions and properties, the value relay
// of text objects and the error record of a failed evaluation.
#include <atomic>
#include <chrono>
#include <QFile>
#include <cmath>
#include <typeinfo>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/EngineUi.h"
#include "report/engine/PageGenerator.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterArgs.h"
#include "report/interp/InterpreterErrors.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptMemory.h"
#include "report/interp/ScriptValues.h"
#include "report/model/AddIns.h"
#include "report/model/Dataset.h"
#include "report/model/DisplayFormat.h"
#include "report/model/LibrarySettings.h"
#include "report/model/ObjectFactory.h"
#include "report/model/Parser.h"
#include "report/model/Units.h"
#include "report/model/ResourceManager.h"
#include "report/model/ReportView.h"
#include "report/model/Variables.h"
#include "report/model/KindCast.h"

namespace {

// A value that counts as zero for hide-zeros; errors of the check are none.
bool IsZero(const Variant &V)
{
    try {
        if (V.IsNull() || V.IsEmpty())
            return false;
        return V.AsDouble() == 0;
    } catch (const Exception &) {
        return false;
    }
}

double Pixels(int32_t aMM) { return DQFromMMThousandths(aMM, dqutScreenPixels); }

Variant Arg(const TInterpreterArgs &aArgs, int aIndex)
{
    return aIndex < aArgs.Count ? aArgs.Values[size_t(aIndex)] : Variant();
}

// A value converted to the declared type of a script function's parameter.
Variant AsDeclared(const Variant &aValue, const QString &aType)
{
    if (DQCmp(aType, u"Integer"))
        return Variant(aValue.AsInteger());
    for (const char16_t *t : {u"Cardinal", u"Shortint", u"Smallint", u"Byte", u"Word", u"Longword", u"Int64"})
        if (DQCmp(aType, t))
            return Variant(static_cast<int64_t>(aValue.AsInt64()));
    if (DQCmp(aType, u"Double"))
        return Variant(aValue.AsDouble());
    return aValue;
}

// A script value as the text of an expression that gives it back: the
// function libraries evaluate their arguments from text.
QString ExprLiteral(const Variant &aValue)
{
    if (aValue.IsNull() || aValue.IsEmpty())
        return QStringLiteral("NULL");
    if (aValue.Type() == varBoolean)
        return aValue.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (aValue.IsString())
        return u'\'' + VarToStr(aValue).replace(u'\'', QStringLiteral("''")) + u'\'';
    try {
        const double d = aValue.AsDouble();
        return QString::number(d, 'g', 17);
    } catch (const Exception &) {
        return u'\'' + VarToStr(aValue).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

} // namespace

void TDQReport::ConnectScriptHooks()
{
    FScriptEngine->OnGetValue = [this](TObject *Sender, const QString &Identifier, Variant &Value,
                                       TInterpreterArgs &Args, bool &Done) {
        ScriptEngine_OnGetValue(Sender, Identifier, Value, Args, Done);
    };
    FScriptEngine->OnSetValue = [this](TObject *Sender, const QString &Identifier, const Variant &Value,
                                       TInterpreterArgs &Args, bool &Done) {
        ScriptEngine_OnSetValue(Sender, Identifier, Value, Args, Done);
    };
    FScriptEngine->OnGetUnitSource = [this](const QString &UnitName, QString &Source, bool &Done) {
        ScriptEngine_OnGetUnitSource(UnitName, Source, Done);
    };
    FScriptEngine->OnStatement = [this](TObject *) { ScriptEngine_OnStatement(); };
    // An object the script placed on a page is the page's from then on.
    FScriptEngine->ScriptObjects().OnHeld = [](const TObject *Obj) {
        auto *view = dynamic_cast<const TDQView *>(Obj);
        return view && view->ParentPage();
    };
}

void TDQReport::BeginOutsideScript()
{
    if (FOutsideScripts++ == 0) {
        // A stop left from an earlier run does not end this one.
        FStopRequested = false;
        FStatementsToClock = 0;
        FScriptPumpClock.start();
    }
}

void TDQReport::EndOutsideScript()
{
    if (FOutsideScripts > 0)
        --FOutsideScripts;
}

void TDQReport::ScriptEngine_OnStatement()
{
    // A statement may add or rename data sets, fields or variables: names
    // known not to be fields are looked up afresh after it.
    DQTouchNames();
    TDQReport *master = MasterReport();
    if (!FBuild.FBusy && !master->Busy() && FBuild.FStatus != dqrsBusy && FOutsideScripts == 0) {
        // A headless command's pages drawn after its build (their
        // OnBeginPrintPage) stay within its time limit too.
        if (DQBuildTimeLimit() > 0 && --FStatementsToClock <= 0) {
            FStatementsToClock = 64;
            CheckBuildTime();
        }
        return;
    }
    if (master->FStopRequested || FStopRequested) [[unlikely]]
        InterpreterError(3, -1);
    // The clock is read only now and then: the hook runs before every
    // statement.
    if (--FStatementsToClock > 0)
        return;
    FStatementsToClock = 64;
    master->CheckBuildTime();
    if (FScriptPumpClock.isValid() && FScriptPumpClock.elapsed() < ScriptPumpIntervalMs)
        return;
    FScriptPumpClock.start();
    CheckScriptMemory();
    // A main block that runs this long shows the progress window before
    // the first page does, so that its Cancel can reach the script.
    if (FScriptMainBlock && FProgressForm && !FProgressForm->Visible() && (!FThreadPrepareReport || !FCurPreview) &&
        WantsProgressWindow())
        ShowProgressForm(DQLoadStr(master->Build().FFinalPass ? 47205 : 47204), false);
    DQRunPendingEvents();
    if (master->FStopRequested || FStopRequested)
        InterpreterError(3, -1);
}

namespace {
std::atomic<int> BuildTimeLimit{0};
// When the limit was set: a command's start, which the drawing of its pages
// counts from (steady clock, nanoseconds).
std::atomic<int64_t> TimeLimitSetAt{0};

int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
} // namespace

void DQSetBuildTimeLimit(int Seconds)
{
    BuildTimeLimit.store(std::max(0, Seconds), std::memory_order_relaxed);
    TimeLimitSetAt.store(SteadyNow(), std::memory_order_relaxed);
}

int DQBuildTimeLimit() { return BuildTimeLimit.load(std::memory_order_relaxed); }

void TDQReport::CheckBuildTime()
{
    const int limit = DQBuildTimeLimit();
    if (limit <= 0)
        return;
    // A build counts from its start; pages drawn or printed outside one,
    // from the command's.
    const bool building = FBuild.FBusy && FBuildClock.isValid();
    const int64_t elapsedMs =
        building ? FBuildClock.elapsed()
                 : (SteadyNow() - TimeLimitSetAt.load(std::memory_order_relaxed)) / 1000000;
    if (elapsedMs < int64_t(limit) * 1000)
        return;
    // The build ends with the script: what follows need not run either.
    FTerminated = true;
    InterpreterErrorN(63, -1, QString::number(limit));
}

void TDQReport::CheckBuildLimits(TDQBuildStep aStep, const TDQView *aBand)
{
    if (!FBuild.FBusy || !FBuildClock.isValid())
        return;
    // Records that make no page (a print condition leaving them out) would
    // keep the windows and their stop button waiting: they are served on
    // the pump's clock here, as a finished page serves them.
    if (aStep == dqbsReadRows && FScriptPumpClock.isValid() && FScriptPumpClock.elapsed() >= ScriptPumpIntervalMs) {
        FScriptPumpClock.start();
        DQRunPendingEvents();
    }
    const qint64 elapsed = FBuildClock.elapsed();
    const int limit = DQBuildTimeLimit();
    const bool late = limit > 0 && elapsed >= qint64(limit) * 1000;
    // The process's size is read from the system at most ten times a second.
    bool grown = false;
    const int64_t budget = ScriptMemoryBudget();
    if (!late && budget > 0 && elapsed - FLimitsMemoryCheckedAt >= 100) {
        FLimitsMemoryCheckedAt = elapsed;
        grown = ScriptMemoryGrowth() > budget;
    }
    if (!late && !grown)
        return;
    const QString band = aBand ? aBand->Name() : QString();
    const qint64 page = qint64(FBuild.FPageNo) + 1;
    QString doing;
    switch (aStep) {
    case dqbsReadRows:
        doing = QStringLiteral("reading the records of band \"%1\" on page %2").arg(band).arg(page);
        break;
    case dqbsPrintBand:
        doing = QStringLiteral("printing band \"%1\" on page %2").arg(band).arg(page);
        break;
    case dqbsNewPage:
        doing = QStringLiteral("starting page %1").arg(page);
        break;
    }
    const QString message =
        late ? QStringLiteral("Time limit of %1 seconds spent: the build was stopped while %2").arg(limit).arg(doing)
             : QStringLiteral("Memory budget of %1 MB spent: the build was stopped while %2 (setting MemoryBudgetMB, "
                              "section Script of the report library's settings file)")
                   .arg(budget >> 20)
                   .arg(doing);
    // Every loop of the build ends on its next look at the flags, and the
    // build fails even when a script's handler swallows the error.
    FTerminated = true;
    if (!FErrorFlag) {
        FErrorFlag = true;
        FErrorMsg = message;
    }
    throw EDQBuildLimit(message);
}

bool TDQReport::IntrpFunction(const QString &Name, TInterpreterArgs &Args, Variant &Value)
{
    TDQReport *master = MasterReport();
    auto *page = dynamic_cast<TDQReportPage *>(FBuild.FCurrentPage);
    // The run printing the page now; outside a run the script functions
    // that move the print position do nothing and it reads as 0.
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (DQCmp(Name, u"Int") || DQCmp(Name, u"Frac")) {
        const double v = Arg(Args, 0).AsDouble();
        const double whole = std::trunc(v);
        Value = Variant(DQCmp(Name, u"Int") ? whole : v - whole);
    } else if (DQCmp(Name, u"Round")) {
        Value = Variant(Arg(Args, 0).AsInteger());
    } else if (DQCmp(Name, u"Str")) {
        Value = Variant(Arg(Args, 0).AsString());
    } else if (DQCmp(Name, u"STOPREPORT")) {
        FTerminated = true;
        master->FTerminated = true;
    } else if (DQCmp(Name, u"NEWCOLUMN")) {
        if (gen) {
            gen->KeepPartInPlace();
            gen->NewColumn(dynamic_cast<TDQBand *>(FBuild.FCurrentBand));
        }
    } else if (DQCmp(Name, u"NEWPAGE")) {
        if (gen)
            gen->NewPage();
    } else if (DQCmp(Name, u"SHOWBAND")) {
        if (gen)
            gen->ShowBandByName(VarToStr(Arg(Args, 0)));
    } else if (DQCmp(Name, u"CurY")) {
        Value = Variant(gen ? Pixels(gen->FmmCurrentY) : 0.0);
    } else if (DQCmp(Name, u"FreeSpace")) {
        Value = Variant(gen ? Pixels(gen->FmmCurrentBottomY - gen->FmmCurrentY) : 0.0);
    } else if (DQCmp(Name, u"FINALPASS")) {
        Value = Variant(master->Build().FFinalPass);
        master->Build().FFinalPassRead = master->Build().FFinalPassRead || master->Build().FFinalPass;
    } else if (DQCmp(Name, u"PAGEHEIGHT")) {
        Value = Variant(gen ? Pixels(gen->FmmCurrentBottomY) : 0.0);
    } else if (DQCmp(Name, u"PAGEWIDTH")) {
        Value = Variant(page ? Pixels(page->GetCurrentRightX()) : 0.0);
    } else if (DQCmp(Name, u"DQCreateObject") || DQCmp(Name, u"DQCreateBand")) {
        // The script owns what it creates, until a page takes it or the
        // build ends.
        std::unique_ptr<TDQCustomView> made =
            DQCmp(Name, u"DQCreateBand") ? DQCreateBand(Arg(Args, 0).AsInteger())
                                         : DQCreateObject(uint8_t(Arg(Args, 0).AsInteger()), VarToStr(Arg(Args, 1)));
        FScriptEngine->ScriptObjects().Adopt(made.get());
        Value = O2V(made.release());
    } else if (DQCmp(Name, u"SetPropValue")) {
        SetIntrpValue(VarToStr(Arg(Args, 0)), VarToStr(Arg(Args, 1)), Arg(Args, 2));
    } else {
        return false;
    }
    return true;
}

bool TDQReport::IntrpSetFunction(const QString &Name, TInterpreterArgs &Args, const Variant &Value)
{
    // Both are taken even when there is no form or window to receive them.
    if (DQCmp(Name, u"MODALRESULT")) {
        if (auto *dialog = dynamic_cast<TDQDialogPage *>(FBuild.FCurrentPage); dialog && dialog->Form())
            dialog->Form()->SetModalResult(Value.AsInteger());
        return true;
    }
    if (DQCmp(Name, u"PROGRESS")) {
        if (IDQProgressWindow *window = MasterReport()->ProgressForm()) {
            window->SetLine(1, VarToStr(Value));
            DQRunPendingEvents();
        }
        return true;
    }
    if (DQCmp(Name, u"CurY")) {
        if (auto *page = dynamic_cast<TDQReportPage *>(FBuild.FCurrentPage); page && page->Generator())
            page->Generator()->FmmCurrentY = DQToMMThousandths(Value.AsDouble(), dqutScreenPixels);
        return true;
    }
    if ((DQCmp(Name, u"SetArray") || DQCmp(Name, u"SetVariable")) && Args.Count == 2) {
        const Variant index = Arg(Args, 1);
        const VarType t = index.Type();
        const bool integer = t == varInteger || t == varSmallint || t == varShortInt || t == varByte ||
                             t == varWord || t == varLongWord || t == varInt64;
        const QString indexText = integer ? QString::number(index.AsInt64()) : VarToStr(index);
        const QString name = QStringLiteral("Arr_") + VarToStr(Arg(Args, 0)) + u'_' + indexText;
        TDQVariables *vars = FDictionary->Variables();
        int i = vars->IndexOf(name);
        if (i < 0)
            i = vars->Add(name, Value);
        if (auto *item = static_cast<TDQVariableItem *>(vars->Items(i))) {
            item->SetValue(Value);
            item->SetIsExpression(false);
        }
        return true;
    }
    return false;
}

namespace {

// The object a script name stands for: a report object, a template page or
// the report itself.
TObject *ReportScriptObject(TDQReport *aReport, const QString &aName)
{
    if (TDQView *v = aReport->FindObject(aName))
        return v;
    for (int i = 0; i < aReport->Pages()->Count(); ++i)
        if (DQCmp(aReport->Pages()->Pages(i)->Name(), aName))
            return aReport->Pages()->Pages(i);
    if (DQCmp(aName, u"Self") || DQCmp(aName, u"DQCurReport") || DQCmp(aName, u"CurReport"))
        return aReport;
    return nullptr;
}

} // namespace

void TDQReport::ScriptEngine_OnGetValue(TObject *, const QString &Identifier, Variant &Value,
                                        TInterpreterArgs &Args, bool &Done)
{
    Value = Variant();
    if (FOnGetValue) {
        FOnGetValue(Identifier, Value);
        if (!Value.IsEmpty()) {
            Done = true;
            return;
        }
    }
    if (Args.Obj) {
        // Member access: only on object values.
        if (Args.ObjTyp != varObject())
            return;
        TObject *obj = Args.Obj;
        const QString upper = Identifier.toUpper();
        QList<Variant> args;
        for (int i = 0; i < Args.Count; ++i)
            args << Args.Values[size_t(i)];
        if (auto *view = dynamic_cast<TDQView *>(obj)) {
            Done = view->GetPropValue(view, upper, Value, args);
        } else if (obj == this) {
            Done = IntrpFunction(Identifier, Args, Value) || GetPropValue(this, upper, Value, args);
        } else if (auto *p = dynamic_cast<TDQPersistent *>(obj)) {
            Done = p->GetPropValue(p, upper, Value, args);
        } else if (auto *c = dynamic_cast<TDQComponent *>(obj)) {
            Done = c->GetPropValue(c, upper, Value, args);
        } else if (auto *component = dynamic_cast<TComponent *>(obj)) {
            if (TComponent *child = DQFindComponent(component, Identifier)) {
                Value = O2V(child);
                Done = true;
            }
        }
        if (!Done && FOnScriptGetValue)
            FOnScriptGetValue(Identifier, Value, Args, Done);
        return;
    }

    Done = true;
    if (TObject *obj = ReportScriptObject(this, Identifier)) {
        Value = O2V(obj);
        return;
    }
    if (IsGetSystemVariables(Identifier, Value))
        return;
    if (TDQVariables *vars = FDictionary->Variables(); vars->IndexOf(Identifier) >= 0) {
        Value = vars->GetValue(vars->IndexOf(Identifier));
        return;
    }
    if (const int i = DQVariables()->IndexOf(Identifier); i >= 0) {
        Value = DQVariables()->GetValue(i);
        return;
    }
    if (DQCmp(Identifier, u"GetFieldValue") || DQCmp(Identifier, u"GetValue")) {
        const QString name = VarToStr(Arg(Args, 0));
        if (FDictionary->IsVariable(name)) {
            TRestoreValue restore(FConvertNulls, true);
            Value = FDictionary->GetValue(name);
            if (FBuild.FFlag_TableEmpty) {
                if (Value.Type() == varBoolean)
                    Value = Variant(false);
                else if (Value.IsString())
                    Value = Variant(QString());
                else
                    Value = Variant(0);
            }
        }
        return;
    }
    if (DQCmp(Identifier, u"GetField")) {
        TDQDataset *ds = nullptr;
        QString field;
        DQGetDataSetAndField(this, VarToStr(Arg(Args, 0)), ds, field);
        if (ds && !field.isEmpty())
            Value = Variant(ds->FieldIsNull(field));
        return;
    }
    if (DQCmp(Identifier, u"FieldIsNull")) {
        const QString name = VarToStr(Arg(Args, 0));
        if (FDictionary->IsVariable(name)) {
            Value = Variant(FDictionary->FieldIsNull(name));
            return;
        }
    }
    if (DQCmp(Identifier, u"ShowReport")) {
        // Linked reports come from nowhere yet: nothing to show.
        return;
    }
    {
        QList<Variant> params;
        for (int i = 0; i < Args.Count; ++i)
            params << Variant(ExprLiteral(Args.Values[size_t(i)]));
        const bool saved = FScriptMode;
        FScriptMode = true;
        bool found = false;
        try {
            found = CallFunction(Identifier.toUpper(), params, Value);
        } catch (...) {
            FScriptMode = saved;
            throw;
        }
        FScriptMode = saved;
        if (found || IntrpFunction(Identifier, Args, Value))
            return;
    }
    for (TComponent *c : DQGlobalComponents())
        if (DQCmp(c->Name(), Identifier)) {
            Value = O2V(c);
            return;
        }
    if (TComponent *c = DQFindComponent(Owner(), Identifier)) {
        Value = O2V(c);
        return;
    }
    Done = false;
    if (FOnScriptGetValue)
        FOnScriptGetValue(Identifier, Value, Args, Done);
}

void TDQReport::ScriptEngine_OnSetValue(TObject *, const QString &Identifier, const Variant &Value,
                                        TInterpreterArgs &Args, bool &Done)
{
    if (Args.Obj) {
        TObject *obj = Args.Obj;
        const QString upper = Identifier.toUpper();
        if (obj == this)
            Done = IntrpSetFunction(Identifier, Args, Value) || SetPropValue(this, upper, Value);
        else if (auto *p = dynamic_cast<TDQPersistent *>(obj))
            Done = p->SetPropValue(p, upper, Value);
        if (!Done && FOnScriptSetValue)
            FOnScriptSetValue(Identifier, Value, Args, Done);
        return;
    }
    TDQVariables *vars = FDictionary->Variables();
    if (const int i = vars->IndexOf(Identifier); i >= 0) {
        auto *item = static_cast<TDQVariableItem *>(vars->Items(i));
        item->SetValue(Value);
        item->SetIsExpression(false);
        Done = true;
        return;
    }
    if (IntrpSetFunction(Identifier, Args, Value)) {
        Done = true;
        return;
    }
    if (FOnScriptSetValue)
        FOnScriptSetValue(Identifier, Value, Args, Done);
}

void TDQReport::ScriptEngine_OnGetUnitSource(const QString &UnitName, QString &Source, bool &Done)
{
    QFile file(DQExtendFormPath + UnitName + QStringLiteral(".pas"));
    if (file.exists() && file.open(QIODevice::ReadOnly))
        Source = QString::fromUtf8(file.readAll());
    Done = true;
}

bool TDQReport::CallFunction(const QString &Name, QList<Variant> &Params, Variant &Value)
{
    if (FFunction->OnFunction(FParser.get(), Name, Params, Value))
        return true;
    for (int i = 0; i < DQAddInFunctionCount(); ++i)
        if (TDQCustomFunctionLibrary *lib = DQAddInFunctions(i))
            if (lib->OnFunction(FParser.get(), Name, Params, Value))
                return true;
    bool found = false;
    if (FOnUserFunction)
        FOnUserFunction(Name, Params, Value, found);
    if (found)
        return true;
    return !FScriptMode && (CallScriptFunction(Name, Params, Value) || CallGlobalFunction(Name, Params, Value));
}

bool TDQReport::CallGlobalFunction(const QString &Name, QList<Variant> &Params, Variant &Value)
{
    // A native function the script units registered (IntToStr, UpperCase
    // ...), called when it takes as many arguments as the text gives.
    TInterpreterAdapter *adapter = GlobalInterpreterAdapter();
    if (!adapter->MayKnowPlainName(Name))
        return false;
    const TInterpreterMethod *function = nullptr;
    for (int i = 0; i < adapter->FFunctionList.Count() && !function; ++i) {
        const auto *m = static_cast<const TInterpreterMethod *>(adapter->FFunctionList.Items(i));
        if (m->GetFunc && m->Identifier.compare(Name, Qt::CaseInsensitive) == 0)
            function = m;
    }
    if (!function)
        return false;
    QList<Variant> values;
    for (const Variant &p : Params) {
        if (VarToStr(p).isEmpty() || values.size() >= int(MaxInterpreterArgs))
            break;
        values << FParser->Calc(p);
    }
    if (function->ParamCount >= 0 && values.size() != function->ParamCount)
        return false;
    TInterpreterArgs args;
    args.Identifier = Name;
    args.Count = int32_t(values.size());
    args.HasResult = true;
    for (int i = 0; i < values.size(); ++i)
        args.Values[size_t(i)] = values[i];
    Variant result;
    if (!adapter->GetValue(nullptr, Name, result, args))
        return false;
    Value = result;
    return true;
}

bool TDQReport::CallScriptFunction(const QString &Name, QList<Variant> &Params, Variant &Value)
{
    TInterpreterFunctionDesc *desc = FScriptEngine->Adapter()->FindFunDesc(QStringLiteral("Report"), Name);
    if (!desc)
        return false;
    QList<Variant> values;
    for (const Variant &p : Params) {
        if (VarToStr(p).isEmpty())
            break;
        values << FParser->Calc(p);
    }
    if (values.size() != desc->FParamCount)
        return false;
    for (int i = 0; i < values.size(); ++i)
        values[i] = AsDeclared(values[i], desc->GetParamTypeNames(i));
    Value = FScriptEngine->CallFunctionEx(nullptr, desc->FUnitName, desc->FIdentifier, nullptr, values);
    return true;
}

bool TDQReport::IsGetSystemVariables(const QString &Name, Variant &Value)
{
    if (!Name.startsWith(u'_') && !DQCmp(Name, u"Value"))
        return false;
    TDQReport *master = MasterReport();
    auto *band = dynamic_cast<TDQBand *>(FBuild.FCurrentBand);
    const double started = master->Build().FPrepareDateTime != 0 ? master->Build().FPrepareDateTime : Now();
    if (DQCmp(Name, u"_DQ_Page")) {
        Value = Variant(master->Build().FPageNo - master->Build().FStartPageNo + 1);
    } else if (DQCmp(Name, u"_DQ_TotalPages")) {
        Value = Variant(master->Build().FTotalPages);
    } else if (DQCmp(Name, u"_DQ_Line") || DQCmp(Name, u"_DQ_Column")) {
        Value = Variant(band ? band->Run().FPositions[0] : 0);
    } else if (DQCmp(Name, u"_DQ_LineThough")) {
        Value = Variant(band ? band->Run().FPositions[1] : 0);
    } else if (DQCmp(Name, u"_DQ_Current")) {
        // Rows the page printed this pass, also between its runs.
        const auto carry = FBuild.FPageCarry.find(FBuild.FCurrentPage);
        Value = Variant(carry != FBuild.FPageCarry.end() ? carry->second.FCurrentPos : 0);
    } else if (DQCmp(Name, u"_DQ_Date")) {
        Value = Variant::FromDate(static_cast<double>(static_cast<int64_t>(started)));
    } else if (DQCmp(Name, u"_DQ_Time")) {
        Value = Variant::FromDate(started - static_cast<double>(static_cast<int64_t>(started)));
    } else if (DQCmp(Name, u"_DQ_DateTime")) {
        Value = Variant::FromDate(started);
    } else if (DQCmp(Name, u"_DQ_ApplicationPath")) {
        Value = Variant(DQApplicationDirPath() + u'/');
    } else if (DQCmp(Name, u"Value")) {
        Value = FBuild.FCurrentValue;
    } else {
        return false;
    }
    return true;
}

bool TDQReport::GetIntrpValue(const QString &Path, Variant &Value)
{
    const qsizetype dot = Path.indexOf(u'.');
    if (dot <= 0 || dot == Path.size() - 1)
        return false;
    const QStringList parts = Path.split(u'.');
    TObject *object = nullptr;
    const QString &first = parts.first();
    if (DQCmp(first, u"DQCurReport") || DQCmp(first, u"CurReport") || DQCmp(first, u"Self"))
        object = this;
    else
        object = FindGlobalObject(first);
    for (int i = 1; object && i < parts.size() - 1; ++i) {
        auto *component = dynamic_cast<TComponent *>(object);
        object = component ? DQFindGlobalComponent(parts[i], component) : nullptr;
    }
    if (!object)
        return false;
    // Report objects, pages and the report answer their own names first;
    // any other component by its published properties.
    Variant v;
    bool found = false;
    if (auto *persistent = dynamic_cast<TDQPersistent *>(object))
        found = persistent->GetPropValue(persistent, parts.last().toUpper(), v);
    else if (auto *component = dynamic_cast<TDQComponent *>(object))
        found = component->GetPropValue(component, parts.last().toUpper(), v) || DQGetPropValue_1(object, parts.last(), v);
    else
        found = DQGetPropValue_1(object, parts.last(), v);
    if (!found)
        return false;
    Value = v;
    return true;
}

void TDQReport::SetIntrpValue(const QString &ObjectName, const QString &PropName, const Variant &Value)
{
    if (TDQView *v = FindObject(ObjectName))
        v->SetPropValue(v, PropName.toUpper(), Value);
}

bool TDQReport::GetValue(const QString &Name, Variant &Value)
{
    if (Name.isEmpty())
        return true;
    Value = Variant();
    if (FOnGetValue) {
        FOnGetValue(Name, Value);
        if (!Value.IsEmpty())
            return true;
    }
    Value = Variant(0);
    if (FDictionary->CachedValue(Name, Value))
        return true;
    if (FDictionary->IsVariable(Name)) {
        Value = FDictionary->GetValue(Name);
        return true;
    }
    if (IsGetSystemVariables(Name, Value))
        return true;
    for (TDQVariables *vars : {DQVariables(), FVariables.get()}) {
        const int i = vars->IndexOf(Name);
        if (i >= 0) {
            Value = static_cast<TDQVariableItem *>(vars->Items(i))->Value();
            return true;
        }
    }
    Value = Variant();
    if (GetIntrpValue(Name, Value))
        return true;
    if (!DQCmp(Name, FBuild.SubValue)) {
        // The name may be an expression of its own; a plain identifier comes
        // back from the parser once and is answered below.
        FBuild.SubValue = Name;
        TScopeExit reset([this] { FBuild.SubValue.clear(); });
        const QString opz = FParser->Str2OPZ(Name);
        if (opz == Name || opz == Name + u' ')
            FBuild.SubValue = opz.trimmed().toUpper();
        Value = FParser->CalcOPZ(opz);
        return true;
    }
    if (FBuild.InDictionary) {
        Value = Variant(Name);
        return true;
    }
    QList<Variant> none;
    if (CallFunction(Name, none, Value))
        return true;
    if (TInterpreterVar *v = FScriptEngine->Adapter()->SrcVarList().FindVar(QString(), Name)) {
        Value = v->Value;
        return true;
    }
    Value = FBuild.FNeedAddBreakedVariable ? Variant(u'[' + Name + u']') : Variant::Null();
    return true;
}

QString TDQReport::InternalOnGetValue(TDQView *View, const QString &Expression)
{
    FBuild.SubValue.clear();
    QString expression = Expression;
    QString formatStr;
    TDQFormat format{};
    auto *rv = DQ_KIND_CAST(TDQReportView, View);
    TDQViewFormat viewFormat;
    if (rv) {
        viewFormat.FormatFlag = rv->FormatFlag;
        viewFormat.FDisplayFormat = rv->FDisplayFormat;
    }
    DQGetFormatStr(rv ? &viewFormat : nullptr, expression, formatStr, format);
    FBuild.FCurrentVariable = expression;
    if (FBuild.FFlag_TableEmpty) {
        FBuild.FCurrentValue = Variant();
        return QString();
    }
    if (View)
        View->FIsStringValue = true;
    FBuild.FCurrentValue = Variant(0);
    GetValue(expression, FBuild.FCurrentValue);
    if (View && View->GetHideZeros()) {
        if (FBuild.FCurrentValue.IsString()) {
            if (VarToStr(FBuild.FCurrentValue) == u"0")
                FBuild.FCurrentValue = Variant(QString());
        } else if (IsZero(FBuild.FCurrentValue)) {
            FBuild.FCurrentValue = Variant(QString());
            View->FIsStringValue = false;
        }
    }
    try {
        return DQFormatValue(FBuild.FCurrentValue, format, formatStr);
    } catch (const Exception &) {
        MasterReport()->FErrorFlag = true;
        return VarToStr(FBuild.FCurrentValue);
    }
}

void TDQReport::DoError(const QString &Message)
{
    FErrorFlag = true;
    QString msg = DQLoadStr(47200);
    QString objectLine;
    if (FBuild.FCurrentView) {
        for (int i = 0; i < FBuild.FCurrentView->Memo()->Count(); ++i)
            msg += u'\r' + FBuild.FCurrentView->Memo()->Strings(i);
        objectLine = DQLoadStr(47202) + u' ' + FBuild.FCurrentView->Name() + u'\r';
    }
    FErrorMsg = msg + QStringLiteral("\r\r") + DQLoadStr(47201) + u' ' + Name() + u'\r' + objectLine + u'\r' + Message;
    MasterReport()->FTerminated = true;
}

// ---------------------------------------------------------------------------
// Text objects: expression values in reverse-Polish form, bound data fields

Variant TDQReport::CalcOPZValue(const QString &OPZ) { return FParser->CalcOPZ(OPZ); }

namespace {

bool SameOPZ(const QString &a, const QString &b)
{
    // A copy kept of the very text needs no comparison: shared characters
    // cannot change.
    return a.size() == b.size() && ((a.constData() == b.constData() && a.data_ptr().isSharedWith(b.data_ptr())) || a == b);
}

} // namespace

bool TDQReport::BoundField(const QString &aOPZ, TDQValueBinding &aBinding, Variant &aValue)
{
    // What evaluating "[name]" comes to (TDQParser::GetValue, then GetValue
    // here) when no event can answer the name first: the value cache's
    // field, read by TDQDictionary::CachedValue.
    // (A class of its own may answer names its own way.)
    TDQParser *parser = FParser.get();
    if (FOnGetValue || parser->FOnGetValue || parser->FParentReport != this || parser->Depth() >= TDQParser::MaxDepth ||
        typeid(*this) != typeid(TDQReport))
        return false;
    const uint64_t stamp = FDictionary->CacheStamp();
    if (aBinding.Stamp != stamp || !SameOPZ(aBinding.OPZ, aOPZ)) {
        aBinding = TDQValueBinding{};
        aBinding.OPZ = aOPZ;
        QString name;
        if (parser->IsSingleName(aOPZ, name) && !name.isEmpty())
            if (const TDQCacheItem *item = FDictionary->CachedItem(name)) {
                aBinding.IsField = true;
                aBinding.DataSet = item->DataSet;
                aBinding.Field = item->DataFieldName;
            }
        // Looking the name up changes no cache.
        aBinding.Stamp = stamp;
    }
    if (!aBinding.IsField)
        return false;
    TDQDataset *ds = aBinding.DataSet;
    // A data set that reads the field through a slot is read so, without
    // its name; the slot is found again whenever the data set's stamp
    // moves on.
    if (ds) {
        if (const uint64_t now = ds->SlotsStamp(); now != 0) {
            if (aBinding.SlotsStamp != now) {
                aBinding.Slot = ds->FieldSlot(aBinding.Field);
                aBinding.SlotsStamp = now;
            }
            // A null is read by name below, with the report's null rule.
            if (aBinding.Slot >= 0) {
                aValue = ds->SlotValue(aBinding.Slot);
                if (!aValue.IsNull())
                    return true;
            }
        }
    }
    // Copies: reading the field may run code that binds again.
    const QString field = aBinding.Field;
    aValue = FDictionary->CachedFieldValue(ds, field);
    return true;
}

Variant TDQReport::CalcBoundOPZ(const QString &aOPZ, TDQValueBinding &aBinding)
{
    Variant v;
    if (BoundField(aOPZ, aBinding, v))
        return v;
    return FParser->CalcOPZ(aOPZ);
}

Variant TDQReport::CalcBoundConverted(const QString &aWritten, const QString &aOPZ, TDQValueBinding &aBinding)
{
    Variant v;
    if (!FParser->FInScript && BoundField(aOPZ, aBinding, v))
        return v;
    return FParser->CalcConverted(aWritten, aOPZ);
}

QString TDQReport::InternalOnGetDataFieldValue(TDQView *View, TObject *DataSet, const QString &Field)
{
    auto *ds = DQ_KIND_CAST(TDQDataset, DataSet);
    if (!ds || FBuild.FFlag_TableEmpty)
        return QString();
    // A bound field has no expression to carry a format suffix: the
    // object's own format applies as it stands.
    auto *rv = DQ_KIND_CAST(TDQReportView, View);
    // Most objects have no format: nothing of it is copied for them.
    const bool formatted = rv && (rv->FormatFlag.FormatIndex1 != 0 || !rv->FDisplayFormat.isEmpty());
    TDQFormat format{};
    QString formatStr;
    if (formatted) {
        format = rv->FormatFlag;
        formatStr = rv->FDisplayFormat;
    }
    // The field is read with the report's null rule, whatever the data
    // set's, which comes back however the read ends.
    Variant value;
    QString text;
    {
        const bool savedNulls = ds->ConvertNulls();
        TScopeExit restore([ds, savedNulls] { ds->SetConvertNulls(savedNulls); });
        ds->SetConvertNulls(FConvertNulls);
        if (formatted)
            value = ds->GetFieldValue(Field);
        else
            text = ds->GetFieldDisplayText(Field);
    }
    if (View) {
        View->FIsStringValue = true;
        if (View->GetHideZeros()) {
            // A display text is a string value.
            if (formatted ? (value.IsString() ? VarToStr(value) == u"0" : IsZero(value)) : text == u"0") {
                View->FIsStringValue = formatted ? value.IsString() : true;
                return QString();
            }
        }
    }
    if (!formatted)
        return text;
    try {
        return DQFormatValue(value, format, formatStr);
    } catch (const Exception &) {
        MasterReport()->FErrorFlag = true;
        return VarToStr(value);
    }
}

void TDQReport::InternalOnBeforePrint(QStringList &aLines, TDQView *aView)
{
    auto *rv = DQ_KIND_CAST(TDQReportView, aView);
    if (rv && rv->OutputOnly)
        return;
    // Whether or not a handler looks at it: nothing else loads a picture's
    // blob, which would otherwise print empty.
    if (rv && rv->IsBlobField)
        rv->GetBlob();
    if (FOnBeforePrint)
        FOnBeforePrint(aLines, aView);
}

bool TDQReport::BeforePrintRelayed(TDQView *aView)
{
    if (FOnBeforePrint)
        return true;
    // Without a handler only a blob field of the object is loaded.
    if (!aView || !aView->IsBlobField)
        return false;
    auto *rv = DQ_KIND_CAST(TDQReportView, aView);
    return rv && !rv->OutputOnly;
}

void TDQReport::InternalOnAfterPrint(TDQView *aView)
{
    if (!FOnAfterPrint)
        return;
    auto *rv = DQ_KIND_CAST(TDQReportView, aView);
    if (!(rv && rv->OutputOnly))
        FOnAfterPrint(aView);
}

bool TDQReport::InternalOnBeforePrintBand(TDQView *aBand)
{
    bool print = true;
    FOnBeforePrintBand(aBand, print);
    return print;
}

void TDQReport::InternalOnPrintColumn(int32_t aColumn, int32_t &aWidth)
{
    if (!FOnPrintColumn)
        return;
    int32_t pixels = int32_t(Round(DQFromMMThousandths(aWidth, dqutScreenPixels)));
    FOnPrintColumn(aColumn, pixels);
    aWidth = DQToMMThousandths(pixels, dqutScreenPixels);
}
