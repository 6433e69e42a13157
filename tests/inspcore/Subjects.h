#pragma once
// Small published classes for the inspector tests: one property of every
// kind and well-known type the editors handle.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"

enum TTestFruit { tfApple, tfBanana, tfCherry };
using TTestFruits = TSet<TTestFruit>;

const TTypeInfo *TypeInfoTestByte();   // 0..255
const TTypeInfo *TypeInfoTestFruit();  // tfApple, tfBanana, tfCherry
const TTypeInfo *TypeInfoTestFruits(); // set of TTestFruit

class TSubject : public TComponent
{
    DQ_CLASS(TSubject, TComponent)
public:
    explicit TSubject(TComponent *owner = nullptr) : TComponent(owner) {}

    int Byte = 0;
    uint32_t Card = 0;
    int Int = 0;
    int Chr = 65;
    int Fruit = 0;
    TTestFruits Fruits;
    double Float = 0;
    int64_t Big = 0;
    QString Str;
    QString Caption;
    Variant Var;
    int Color = 0;
    int Charset = 134;
    int Cursor = 0;
    int Modal = 0;
    int ShortCut = 0;
    int TabOrder = 0;
    int PenStyle = 0;
    double Date = 0, Time = 0, DateTime = 0;
    TFont FontObj;
    TStringList Lines;
    TComponent *Ref = nullptr;
    int ReadOnlyInt = 7;

    TFont *GetFont() { return &FontObj; }
    void SetFont(TFont *f) { FontObj.Assign(f); }
    TStringList *GetLines() { return &Lines; }
    void SetLines(TStringList *l) { Lines.Assign(l); }
    TNotifyEvent FOnChange;
};

// Another class sharing some names and types with TSubject, and one name
// ("Color") under another type.
class TOther : public TComponent
{
    DQ_CLASS(TOther, TComponent)
public:
    explicit TOther(TComponent *owner = nullptr) : TComponent(owner) {}
    int Int = 0;
    QString Str;
    int Color = 0; // published as a plain Integer
    double Float = 0;
};
