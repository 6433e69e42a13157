#pragma once
// The object atom: a persistent object in the platform's component-stream
// form ("TPF0", class name, name, published properties by name with typed
// values, children). A component is written as itself; any other object is
// wrapped in a TWrapperComponent whose property P refers to it.
#include <QString>

#include "platform/core/Component.h"
#include "platform/core/Stream.h"

class TWrapperComponent : public TComponent
{
    DQ_CLASS(TWrapperComponent, TComponent)
public:
    explicit TWrapperComponent(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    TPersistent *P() const { return fP; }
    void SetP(TPersistent *Value) { fP = Value; }

private:
    TPersistent *fP = nullptr;
};

void DQWriteObjToStream(TStream *Stream, TPersistent *Object);
// Fills Object in place. A damaged stream raises EReadError naming the
// position; an unknown property name raises EReadError naming it.
void DQReadObjFromStream(TStream *Stream, TPersistent *Object);
void DQWriteObjToFile(TPersistent *Object, const QString &FileName);
void DQReadObjFromFile(TPersistent *Object, const QString &FileName);
