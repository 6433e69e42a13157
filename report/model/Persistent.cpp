/*
 * Reads and writes published properties by name through run-time type information, and ties event
 * properties to script procedures. TDQPersistent resolves a dotted path with WalkPath and hands
 * its last part to DQGetPropValue_1 or DQSetPropValue, which convert between Variant and the
 * property's kind. Event bindings live in a variable list made on first use: SaveEventInfo and
 * LoadEventInfo stream it, and SetObjectEvent turns its entries into handlers once a script
 * program exists. TDQComponent keeps such a list too, but its own property access handles no name.
 */
#include "report/model/Persistent.h"

#include "platform/core/Rounding.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptValues.h"
#include "report/model/ReportStream.h"

DQ_IMPLEMENT_CLASS(TDQPersistent)
DQ_IMPLEMENT_CLASS(TDQComponent)
DQ_IMPLEMENT_CLASS(TDQCustomReport)
DQ_IMPLEMENT_CLASS(TDQCustomView)

const TPenStyle DQPenStyles[7] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};

// Built on the first call, so an object that registers itself during static initialisation finds
// the list ready, whatever the order of the source files.
QList<TObject *> &DQDataSetList()
{
    static QList<TObject *> list;
    return list;
}

namespace {

// Walks the dotted path: every part before the last must be a published
// object property that refers to an object.
TObject *WalkPath(TObject *Object, QString &Name)
{
    qsizetype dot;
    // On success Name is left holding just the last part, for the caller to look up on the
    // returned object: "A.B.C" follows A, then B, and leaves "C". A null sub-object ends the loop
    // and is returned as null.
    while (Object && (dot = Name.indexOf(u'.')) >= 0) {
        const TPropInfo *prop = GetPropInfo(Object, Name.left(dot));
        if (!prop || prop->Kind() != tkClass || !prop->IsReadable())
            return nullptr;
        Object = GetObjectProp(Object, prop);
        Name.remove(0, dot + 1);
    }
    return Object;
}

int64_t TruncValue(const Variant &Value)
{
    // Ordinals bypass the double, which cannot hold every integer beyond 2^53 exactly. Other
    // values are cut toward zero: 2.9 gives 2, -2.9 gives -2.
    if (VarIsOrdinal(Value))
        return Value.AsInt64();
    return Trunc(Value.AsDouble());
}

} // namespace

bool DQHavePropertyName(TObject *Object, const QString &Name)
{
    return Object && GetPropInfo(Object, Name) != nullptr;
}

bool DQGetPropValue_1(TObject *Object, const QString &Name, Variant &Value)
{
    // Value stays untouched whenever the result is false: null object, unknown name, unreadable
    // property or a kind the switch does not list.
    const TPropInfo *prop = Object ? GetPropInfo(Object, Name) : nullptr;
    if (!prop || !prop->IsReadable())
        return false;
    switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
        Value = Variant(static_cast<int32_t>(GetOrdProp(Object, prop)));
        return true;
    case tkClass:
        // An object value, so scripts and paths can use the object itself.
        Value = O2V(GetObjectProp(Object, prop));
        return true;
    case tkFloat:
        Value = Variant(GetFloatProp(Object, prop));
        return true;
    case tkString:
    case tkLString:
    case tkUString:
        Value = Variant(GetStrProp(Object, prop));
        return true;
    case tkWString:
        Value = Variant::FromString(GetStrProp(Object, prop), varOleStr);
        return true;
    case tkMethod:
        // The name of the event's type, not of the handler assigned to it.
        Value = Variant(prop->PropType->Name);
        return true;
    case tkVariant:
        Value = GetVariantProp(Object, prop);
        return true;
    case tkInt64:
        // Kept apart from the ordinals above, which are narrowed to 32 bits.
        Value = Variant(static_cast<int64_t>(GetOrdProp(Object, prop)));
        return true;
    default:
        return false;
    }
}

bool DQSetPropValue(TObject *Object, const QString &Name, const Variant &Value)
{
    // Object and event properties have no case below, so writing to them returns false.
    const TPropInfo *prop = Object ? GetPropInfo(Object, Name) : nullptr;
    if (!prop || !prop->IsWritable())
        return false;
    switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
        SetOrdProp(Object, prop, TruncValue(Value));
        return true;
    case tkEnumeration:
        // A string is first looked up as an enumeration name; when that fails it is converted as a
        // number, so "2" selects ordinal 2.
        if (Value.IsString()) {
            const int64_t ord = GetEnumValue(prop->PropType, Value.AsString());
            SetOrdProp(Object, prop, ord >= 0 ? ord : TruncValue(Value));
        } else if (Value.Type() == varBoolean) {
            // Mapped by hand, so True is 1 whatever number the variant itself would convert to.
            SetOrdProp(Object, prop, Value.AsBoolean() ? 1 : 0);
        } else {
            SetOrdProp(Object, prop, TruncValue(Value)); // range-checked by the setter
        }
        return true;
    case tkFloat:
        SetFloatProp(Object, prop, Value.AsDouble());
        return true;
    case tkString:
    case tkLString:
    case tkUString:
    case tkWString:
        SetStrProp(Object, prop, VarToStr(Value));
        return true;
    case tkVariant:
        SetVariantProp(Object, prop, Value);
        return true;
    case tkSet:
        // An integer is taken as the set's bits; the unsigned cast keeps bit 31 from spreading
        // into the upper half of a 64-bit value. Other types are parsed as set text.
        if (Value.Type() == varInteger)
            SetOrdProp(Object, prop, static_cast<uint32_t>(Value.AsInteger()));
        else
            SetOrdProp(Object, prop, StringToSet(prop->PropType, VarToStr(Value)));
        return true;
    case tkInt64:
        SetOrdProp(Object, prop, TruncValue(Value));
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------


bool TDQPersistent::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                 const QList<Variant> &)
{
    // WalkPath shortens the string it is given, so it works on a copy.
    QString name = aPropName;
    TObject *target = WalkPath(aObject, name);
    return target && DQGetPropValue_1(target, name, aValue);
}

bool TDQPersistent::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    QString name = aPropName;
    TObject *target = WalkPath(aObject, name);
    return target && DQSetPropValue(target, name, aValue);
}

TDQVariables *TDQPersistent::GetEventPropVars()
{
    // Created on demand, so HasEventPropVars stays false for items nobody has bound an event on.
    if (!FEventPropVars)
        FEventPropVars = std::make_unique<TDQVariables>(this);
    return FEventPropVars.get();
}

void TDQPersistent::SaveEventInfo(TStream *Stream)
{
    const int n = FEventPropVars ? FEventPropVars->Count() : 0;
    // Checked before the first write, because the count is stored in 16 bits: 65536 bindings would
    // be stored as 0 and the pairs after it misread.
    if (n > 0xFFFF)
        throw EWriteError(QStringLiteral("Cannot store %1 event bindings of %2").arg(n).arg(FName));
    DQWriteWord(Stream, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        DQWriteString(Stream, FEventPropVars->GetName(i), QStringLiteral("event name"));
        DQWriteString(Stream, VarToStr(FEventPropVars->GetItem(i)->Value()), QStringLiteral("event procedure"));
    }
}

void TDQPersistent::LoadEventInfo(TStream *Stream)
{
    // Bindings already present are not cleared first. A count of 0 creates no list.
    const int n = DQReadWord(Stream);
    for (int i = 0; i < n; ++i) {
        const QString name = DQReadString(Stream);
        const QString proc = DQReadString(Stream);
        GetEventPropVars()->SetVariable(name, Variant(proc));
    }
}

// ---------------------------------------------------------------------------

TDQComponent::TDQComponent(TComponent *AOwner) : TComponent(AOwner) {}
TDQComponent::~TDQComponent() = default;

TDQVariables *TDQComponent::GetEventPropVars()
{
    if (!FEventPropVars)
        FEventPropVars = std::make_unique<TDQVariables>(this);
    return FEventPropVars.get();
}

bool TDQComponent::GetPropValue(TObject *, const QString &, Variant &, const QList<Variant> &) { return false; }
bool TDQComponent::SetPropValue(TObject *, const QString &, const Variant &) { return false; }

TDQCustomReport::TDQCustomReport(TComponent *AOwner) : TDQComponent(AOwner) {}
TDQCustomReport::~TDQCustomReport() = default;

void TDQCustomReport::DoError(const QString &Message)
{
    // The flag is kept apart from the text, so even an empty message counts as an error. Two
    // messages "A" and "B" are joined by one line break, with none before the first.
    FErrorFlag = true;
    if (!FErrorMsg.isEmpty())
        FErrorMsg += QStringLiteral("\r\n");
    FErrorMsg += Message;
}

void TDQPersistent::SetObjectEvent(QList<TObject *> &List, TInterpreterProgram *Program)
{
    // Without a list or a program there is nothing to bind. Events whose procedure is empty or
    // absent from the unit keep the handler they had.
    if (!FEventPropVars || !Program)
        return;
    static const QString unitName = QStringLiteral("Report");
    for (int i = 0; i < FEventPropVars->Count(); ++i) {
        const QString proc = VarToStr(FEventPropVars->GetItem(i)->Value());
        if (proc.isEmpty() || !Program->FunctionExists(unitName, proc))
            continue;
        try {
            const TPropInfo *prop = GetPropInfo(this, FEventPropVars->GetName(i));
            if (!prop || prop->Kind() != tkMethod || !prop->PropType)
                continue;
            // The property's type name tells the program which kind of event to make, so the kind
            // check above has to come first.
            const TMethod handler = Program->NewEvent(unitName, proc, prop->PropType->Name, this, prop->Name);
            if (!handler)
                continue;
            SetMethodProp(this, prop, handler);
            // The event property goes on using this object, so it must outlive the last call of
            // the event.
            List.append(handler.Data);
        } catch (const Exception &) {
            // A binding that cannot be made is skipped; the others still work.
        }
    }
}
