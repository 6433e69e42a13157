/*
 * Registers the published properties of two test components, pairing names with getters, setters
 * and, where one is passed, a type descriptor. The three descriptors made here are built on the
 * first call and kept in function-local statics, so later calls return the same pointer. The set
 * descriptor calls for the enum descriptor while it is being built, so the enum one exists first
 * whichever a test asks for.
 */
#include "Subjects.h"

const TTypeInfo *TypeInfoTestByte()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TTestByte"), 0, 255, otUByte);
    return t;
}

const TTypeInfo *TypeInfoTestFruit()
{
    // The names must follow the order of TTestFruit, because position alone ties a name to its
    // value: tfCherry stands third and so is 2.
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TTestFruit"), {QStringLiteral("tfApple"), QStringLiteral("tfBanana"), QStringLiteral("tfCherry")});
    return t;
}

const TTypeInfo *TypeInfoTestFruits()
{
    static const TTypeInfo *t = SetTypeInfo(QStringLiteral("TTestFruits"), TypeInfoTestFruit());
    return t;
}

DQ_BEGIN_CLASS(TSubject)
    b.Ord("Byte", TypeInfoTestByte(), &Self::Byte, &Self::Byte);
    b.Ord("Card", TypeInfoCardinal(), &Self::Card, &Self::Card);
    b.Int("Int", &Self::Int, &Self::Int);
    b.Ord("Chr", TypeInfoChar(), &Self::Chr, &Self::Chr);
    b.Ord("Fruit", TypeInfoTestFruit(), &Self::Fruit, &Self::Fruit);
    b.Ord("Fruits", TypeInfoTestFruits(), &Self::Fruits, &Self::Fruits);
    b.Float("Float", &Self::Float, &Self::Float);
    b.Ord("Big", TypeInfoInt64(), &Self::Big, &Self::Big);
    b.Str("Str", &Self::Str, &Self::Str);
    b.Str("Caption", &Self::Caption, &Self::Caption, TypeInfoCaption());
    b.Var("Var", &Self::Var, &Self::Var);
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::Color);
    b.Ord("Charset", TypeInfoFontCharset(), &Self::Charset, &Self::Charset);
    b.Ord("Cursor", TypeInfoCursor(), &Self::Cursor, &Self::Cursor);
    b.Ord("ModalResult", TypeInfoModalResult(), &Self::Modal, &Self::Modal);
    b.Ord("ShortCut", TypeInfoShortCut(), &Self::ShortCut, &Self::ShortCut);
    b.Ord("TabOrder", TypeInfoTabOrder(), &Self::TabOrder, &Self::TabOrder);
    b.Ord("PenStyle", TypeInfoPenStyle(), &Self::PenStyle, &Self::PenStyle);
    b.Float("Date", &Self::Date, &Self::Date, TypeInfoDate());
    b.Float("Time", &Self::Time, &Self::Time, TypeInfoTime());
    b.Float("DateTime", &Self::DateTime, &Self::DateTime, TypeInfoDateTime());
    // SetFont copies into the subject's own FontObj with Assign, so the pointer GetFont returns
    // stays the same after a write. Lines works alike, while Ref stores the pointer itself.
    b.Obj("Font", TFont::StaticClass(), &Self::GetFont, &Self::SetFont);
    b.Obj("Lines", TStringList::StaticClass(), &Self::GetLines, &Self::SetLines);
    b.Obj("Ref", TComponent::StaticClass(), &Self::Ref, &Self::Ref);
    // The null setter is what makes this property read-only.
    b.Int("ReadOnlyInt", &Self::ReadOnlyInt, nullptr);
    b.Event("OnChange", TypeInfoNotifyEvent(), &Self::FOnChange);
DQ_END_CLASS

DQ_BEGIN_CLASS(TOther)
    b.Int("Int", &Self::Int, &Self::Int);
    b.Str("Str", &Self::Str, &Self::Str);
    b.Int("Color", &Self::Color, &Self::Color);
    b.Float("Float", &Self::Float, &Self::Float);
DQ_END_CLASS
