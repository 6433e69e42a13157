// The report's answers to the expression parser: names in their fixed
// order, the system variables, dotted object paths, the value relay of text
// objects and the error record of a failed evaluation.
#include <QCoreApplication>

#include "platform/core/NameCompare.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/FieldLookup.h"
#include "report/model/Dataset.h"
#include "report/model/DisplayFormat.h"
#include "report/model/Parser.h"
#include "report/model/ResourceManager.h"
#include "report/model/ReportView.h"
#include "report/model/Variables.h"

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

} // namespace

bool TDQReport::IsGetSystemVariables(const QString &Name, Variant &Value)
{
    if (!Name.startsWith(u'_') && !DQCmp(Name, u"Value"))
        return false;
    TDQReport *master = MasterReport();
    auto *band = dynamic_cast<TDQBand *>(FCurrentBand);
    const double started = master->FPrepareDateTime != 0 ? master->FPrepareDateTime : Now();
    if (DQCmp(Name, u"_DQ_Page")) {
        Value = Variant(master->FPageNo - master->FStartPageNo + 1);
    } else if (DQCmp(Name, u"_DQ_TotalPages")) {
        Value = Variant(master->FTotalPages);
    } else if (DQCmp(Name, u"_DQ_Line") || DQCmp(Name, u"_DQ_Column")) {
        Value = Variant(band ? band->FPositions[0] : 0);
    } else if (DQCmp(Name, u"_DQ_LineThough")) {
        Value = Variant(band ? band->FPositions[1] : 0);
    } else if (DQCmp(Name, u"_DQ_Current")) {
        auto *page = dynamic_cast<TDQReportPage *>(FCurrentPage);
        Value = Variant(page ? page->FCurrentPos : 0);
    } else if (DQCmp(Name, u"_DQ_Date")) {
        Value = Variant::FromDate(static_cast<double>(static_cast<int64_t>(started)));
    } else if (DQCmp(Name, u"_DQ_Time")) {
        Value = Variant::FromDate(started - static_cast<double>(static_cast<int64_t>(started)));
    } else if (DQCmp(Name, u"_DQ_DateTime")) {
        Value = Variant::FromDate(started);
    } else if (DQCmp(Name, u"_DQ_ApplicationPath")) {
        Value = Variant(QCoreApplication::applicationDirPath() + u'/');
    } else if (DQCmp(Name, u"Value")) {
        Value = FCurrentValue;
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
    if (DQCmp(first, u"DQCurReport") || DQCmp(first, u"CurReport"))
        object = this;
    else
        object = FindGlobalObject(first);
    for (int i = 1; object && i < parts.size() - 1; ++i) {
        auto *component = dynamic_cast<TComponent *>(object);
        object = component ? DQFindGlobalComponent(parts[i], component) : nullptr;
    }
    auto *persistent = dynamic_cast<TDQPersistent *>(object);
    if (!persistent)
        return false;
    Variant v;
    if (!persistent->GetPropValue(persistent, parts.last().toUpper(), v))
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
    if (!DQCmp(Name, SubValue)) {
        // The name may be an expression of its own; a plain identifier comes
        // back from the parser once and is answered below.
        SubValue = Name;
        struct Reset
        {
            QString &S;
            ~Reset() { S.clear(); }
        } reset{SubValue};
        const QString opz = FParser->Str2OPZ(Name);
        if (opz == Name || opz == Name + u' ')
            SubValue = opz.trimmed().toUpper();
        Value = FParser->CalcOPZ(opz);
        return true;
    }
    if (InDictionary) {
        Value = Variant(Name);
        return true;
    }
    QList<Variant> none;
    if (CallFunction(Name, none, Value))
        return true;
    Value = FNeedAddBreakedVariable ? Variant(u'[' + Name + u']') : Variant::Null();
    return true;
}

QString TDQReport::InternalOnGetValue(TDQView *View, const QString &Expression)
{
    SubValue.clear();
    QString expression = Expression;
    QString formatStr;
    TDQFormat format{};
    auto *rv = dynamic_cast<TDQReportView *>(View);
    TDQViewFormat viewFormat;
    if (rv) {
        viewFormat.FormatFlag = rv->FormatFlag;
        viewFormat.FDisplayFormat = rv->FDisplayFormat;
    }
    DQGetFormatStr(rv ? &viewFormat : nullptr, expression, formatStr, format);
    FCurrentVariable = expression;
    if (FFlag_TableEmpty) {
        FCurrentValue = Variant();
        return QString();
    }
    if (View)
        View->FIsStringValue = true;
    FCurrentValue = Variant(0);
    GetValue(expression, FCurrentValue);
    if (View && View->GetHideZeros()) {
        if (FCurrentValue.IsString()) {
            if (VarToStr(FCurrentValue) == u"0")
                FCurrentValue = Variant(QString());
        } else if (IsZero(FCurrentValue)) {
            FCurrentValue = Variant(QString());
            View->FIsStringValue = false;
        }
    }
    try {
        return DQFormatValue(FCurrentValue, format, formatStr);
    } catch (const Exception &) {
        MasterReport()->FErrorFlag = true;
        return VarToStr(FCurrentValue);
    }
}

void TDQReport::DoError(const QString &Message)
{
    FErrorFlag = true;
    QString msg = DQLoadStr(47200);
    QString objectLine;
    if (FCurrentView) {
        for (int i = 0; i < FCurrentView->Memo()->Count(); ++i)
            msg += u'\r' + FCurrentView->Memo()->Strings(i);
        objectLine = DQLoadStr(47202) + u' ' + FCurrentView->Name() + u'\r';
    }
    FErrorMsg = msg + QStringLiteral("\r\r") + DQLoadStr(47201) + u' ' + Name() + u'\r' + objectLine + u'\r' + Message;
    MasterReport()->FTerminated = true;
}

// ---------------------------------------------------------------------------
// Text objects: expression values in reverse-Polish form, bound data fields

Variant TDQReport::CalcOPZValue(const QString &OPZ) { return FParser->CalcOPZ(OPZ); }

QString TDQReport::InternalOnGetDataFieldValue(TDQView *View, TObject *DataSet, const QString &Field)
{
    auto *ds = dynamic_cast<TDQDataset *>(DataSet);
    if (!ds || FFlag_TableEmpty)
        return QString();
    auto *rv = dynamic_cast<TDQReportView *>(View);
    QString expression, formatStr;
    TDQFormat format{};
    TDQViewFormat viewFormat;
    if (rv) {
        viewFormat.FormatFlag = rv->FormatFlag;
        viewFormat.FDisplayFormat = rv->FDisplayFormat;
    }
    DQGetFormatStr(rv ? &viewFormat : nullptr, expression, formatStr, format);
    const bool formatted = format.FormatIndex1 != 0 || !formatStr.isEmpty();
    // The field is read with the report's null rule, whatever the data set's.
    const bool savedNulls = ds->ConvertNulls();
    ds->SetConvertNulls(FConvertNulls);
    Variant value;
    QString text;
    try {
        if (formatted)
            value = ds->GetFieldValue(Field);
        else {
            text = ds->GetFieldDisplayText(Field);
            value = Variant(text);
        }
    } catch (...) {
        ds->SetConvertNulls(savedNulls);
        throw;
    }
    ds->SetConvertNulls(savedNulls);
    if (View) {
        View->FIsStringValue = true;
        if (View->GetHideZeros()) {
            if (value.IsString() ? VarToStr(value) == u"0" : IsZero(value)) {
                View->FIsStringValue = value.IsString();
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
