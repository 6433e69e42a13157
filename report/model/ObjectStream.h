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

// A component's owned components follow it as children, recursively. A
// property referring to a component is stored by name: the dotted name
// path below the root, or "Owner" for the root itself.
void DQWriteObjToStream(TStream *Stream, TPersistent *Object);
// The same, writing only what differs from Ancestor (a component of the
// same kind, or none: all): the properties whose stored form is not the
// ancestor's, and for a child the ancestor has under its name, what
// differs from that child. Read back into a copy of the ancestor, it
// gives the instance.
void DQWriteDescendentToStream(TStream *Stream, TComponent *Instance, TComponent *Ancestor);
// Fills Object in place. Children the receiver already owns under the
// stored name are filled in place; others are created from the class
// catalogue (RegisterClass). References are resolved once the whole tree
// is read. A damaged stream, an unknown property or class, or a reference
// to nothing raises EReadError naming the position; a child that fails is
// not kept.
void DQReadObjFromStream(TStream *Stream, TPersistent *Object);
void DQWriteObjToFile(TPersistent *Object, const QString &FileName);
void DQReadObjFromFile(TPersistent *Object, const QString &FileName);
