/*
 * Lets a native event call a script function through a bridge object. The bridge is the Data part
 * of the method stored in the event property, so the native call arrives in Notify with the bridge
 * as Self, and CallFunction passes the values on to the owning evaluator. The owner is held as a
 * plain pointer and must outlive the calls.
 */
#include "report/interp/InterpreterEvent.h"

#include "platform/core/ScopeGuard.h"
#include "report/interp/InterpreterExpression.h"

TInterpreterEvent::TInterpreterEvent(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    : FOwner(AOwner), FInstance(AInstance), FUnitName(AUnitName), FFunctionName(AFunctionName), FPropName(APropName)
{
}

// The property is cleared only while its method still points at this bridge; a handler bound since
// then stays.
TInterpreterEvent::~TInterpreterEvent()
{
    // A native object must not keep calling a bridge that is gone.
    if (TObject *inst = FInstance.Get())
        if (const TPropInfo *p = GetPropInfo(inst, FPropName))
            if (p->Kind() == tkMethod && p->GetMethod && p->SetMethod && p->GetMethod(inst).Data == this)
                p->SetMethod(inst, TMethod());
}

TInterpreterArgs *TInterpreterEvent::GetArgs()
{
    if (!FArgs)
        FArgs = std::make_unique<TInterpreterArgs>();
    return FArgs.get();
}

Variant TInterpreterEvent::CallFunction(TInterpreterArgs *Args, const QList<Variant> &Params)
{
    // The count goes down through the scope guard, so it stays right when the script function
    // throws.
    ++FRunning;
    const TScopeExit done([this] { --FRunning; });
    TInterpreterArgs *block = Args ? Args : GetArgs();
    block->Clear();
    for (const Variant &p : Params) {
        if (block->Count >= MaxInterpreterArgs)
            break;
        // A native value has no place in the source. The empty name and the -1 range are what
        // UpdateVarParams skips when it writes var arguments back.
        block->FVarNames[size_t(block->Count)].clear();
        block->SetArgText(block->Count, -1, -1);
        block->Values[size_t(block->Count++)] = p;
    }
    return FOwner->CallFunctionEx(FInstance.Get(), FUnitName, FFunctionName, block, {Variant::Null()});
}

// Self must be a TInterpreterNotifyEvent, since the cast is not checked.
void TInterpreterNotifyEvent::Notify(TObject *Self, TObject *Sender)
{
    static_cast<TInterpreterNotifyEvent *>(Self)->CallFunction(nullptr, {O2V(Sender)});
}

TInterpreterEvent *TInterpreterNotifyEvent::Create(TInterpreterExpression *AOwner, TObject *AInstance,
                                                   const QString &AUnitName, const QString &AFunctionName,
                                                   const QString &APropName)
{
    return new TInterpreterNotifyEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
}
