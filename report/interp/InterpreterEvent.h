#pragma once
// Base of the bridges that let native events call script functions.
#include <QString>
#include <memory>

#include "report/interp/InterpreterArgs.h"

class TInterpreterExpression;

class TInterpreterEvent : public TObject
{
public:
    TInterpreterEvent(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                      const QString &AFunctionName, const QString &APropName);
    // Clears the event property that still refers to this bridge.
    ~TInterpreterEvent() override;

    TInterpreterArgs *GetArgs();
    // Calls the script function with Params; Args nil uses the bridge's block.
    Variant CallFunction(TInterpreterArgs *Args, const QList<Variant> &Params);
    // Calls of this bridge running now: a handler may clear or rebind its
    // own event, and the bridge must then outlive the call it serves.
    int Running() const { return FRunning; }

    TInterpreterExpression *FOwner;
    TObjectRef<TObject> FInstance;
    QString FUnitName;
    QString FFunctionName;
    QString FPropName;
    std::unique_ptr<TInterpreterArgs> FArgs;

private:
    int FRunning = 0;
};

// Bridge class with the notify event (Sender) registered as "TNotifyEvent".
class TInterpreterNotifyEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    static void Notify(TObject *Self, TObject *Sender);
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName);
};
