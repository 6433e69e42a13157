/*
 * Checks run-time reflection, where classes and property types have descriptors and published
 * properties are found by name and then read or written through generic accessors. A small class
 * family publishes properties of many kinds in the class blocks below. The tests fetch a property
 * info from a class or an object, pass values through it and compare them with the object's own
 * getters. Type descriptors and the class catalogue are shared by name across the program, so the
 * catalogue test takes its own test classes out again when it ends.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Component.h"

// A small class family with one published property of each kind.
namespace {

// The ordinals 0 to 2 are positions in the name list of TypeInfoTestAlign, so a new value must be
// added in both places.
enum TTestAlign { taLeft, taCenter, taRight };
// Each ordinal is a bit number in TTestStyles: tsBold counts 1, tsItalic 2 and tsUnderline 4.
enum TTestStyle { tsBold, tsItalic, tsUnderline };
using TTestStyles = TSet<TTestStyle>;

const TTypeInfo *TypeInfoTestAlign()
{
    // A name's position is its ordinal, so the order must follow the enum: taCenter comes second
    // and stands for 1.
    return EnumTypeInfo(QStringLiteral("TTestAlign"),
                        {QStringLiteral("taLeft"), QStringLiteral("taCenter"), QStringLiteral("taRight")});
}

const TTypeInfo *TypeInfoTestStyles()
{
    // Built on the first call and kept, so every caller gets the same descriptor.
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TTestStyles"),
        EnumTypeInfo(QStringLiteral("TTestStyle"),
                     {QStringLiteral("tsBold"), QStringLiteral("tsItalic"), QStringLiteral("tsUnderline")}));
    return t;
}

const TTypeInfo *TypeInfoCloseQuery()
{
    // The parameters must follow the signature of FOnCloseQuery: pfVar marks CanClose, which the
    // event passes as bool &.
    return MethodTypeInfo(QStringLiteral("TTestCloseQueryEvent"),
                          {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")},
                           {QStringLiteral("CanClose"), pfVar, QStringLiteral("Boolean")}});
}

// Holds one value, enough to show whether an object property copies the object or takes over the
// pointer.
class TTestFont : public TPersistent
{
    DQ_CLASS(TTestFont, TPersistent)
public:
    int Size = 9;
    void Assign(TPersistent *Source) override
    {
        // A matching source is handled completely here; any other class is left to the base.
        if (auto *f = dynamic_cast<TTestFont *>(Source)) {
            Size = f->Size;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// The accessors back the published properties in the class block below. The starting values of
// Width, Visible, Align and Styles equal the defaults declared there and have to change together
// with them.
class TTestShape : public TPersistent
{
    DQ_CLASS(TTestShape, TPersistent)
public:
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TTestAlign Align() const { return FAlign; }
    void SetAlign(TTestAlign v) { FAlign = v; }
    TTestStyles Styles() const { return FStyles; }
    void SetStyles(TTestStyles v) { FStyles = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    TTestFont *Font() const { return FFont.get(); }
    // Copies the contents into the font the shape already owns, so the caller keeps v and the
    // pointer returned by Font() stays the same.
    void SetFont(TTestFont *v) { FFont->Assign(v); }
    Variant Value() const { return FValue; }
    void SetValue(const Variant &v) { FValue = v; }
    // Has no setter, which makes the published Count read-only.
    int Count() const { return 42; }
    // Published straight from the field, with no getter or setter.
    int64_t Big = 0;

    // The event fields are public so that tests can fire them directly.
    TNotifyEvent FOnClick;
    TEvent<TObject *, bool &> FOnCloseQuery;

private:
    int FWidth = 0;
    bool FVisible = true;
    TTestAlign FAlign = taLeft;
    TTestStyles FStyles;
    double FRatio = 0;
    QString FCaption;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
    Variant FValue;
};

// Adds a single property, so its full list is the twelve of the shape followed by Text.
class TTestLabel : public TTestShape
{
    DQ_CLASS(TTestLabel, TTestShape)
public:
    QString FText;
};

// Same name as TTestLabel, different class: the catalogue must refuse it.
class TTestImpostor : public TObject
{
public:
    static TClass StaticClass()
    {
        // A class is identified by the address of its descriptor, so there must be just one, and
        // it must outlive its use in the catalogue.
        static const TClassInfo info("TTestLabel", TObject::StaticClass(), nullptr, nullptr);
        return &info;
    }
    TClass ClassType() const override { return StaticClass(); }
};

// The pure virtual method makes instances impossible, yet the class still has a descriptor that
// can be registered.
class TTestAbstract : public TPersistent
{
    DQ_CLASS(TTestAbstract, TPersistent)
public:
    virtual void Draw() = 0;
};

// Receives events through MakeMethod.
class TTestListener : public TObject
{
public:
    int Clicks = 0;
    TObject *LastSender = nullptr;
    // The count and the last sender show whether the handler ran and what it was given.
    void Clicked(TObject *Sender)
    {
        ++Clicks;
        LastSender = Sender;
    }
    // Clears the caller's variable through the reference; a copy would leave the caller's flag
    // true.
    void CloseQuery(TObject *, bool &CanClose) { CanClose = false; }
};

} // namespace

// The font publishes no properties of its own, so it needs no class block.
DQ_IMPLEMENT_CLASS(TTestFont)

DQ_BEGIN_CLASS(TTestShape)
    DQ_PROP_INT("Width", Width, SetWidth, 0);
    // The last argument is the declared default, here the same as the starting value of FVisible.
    DQ_PROP_BOOL("Visible", Visible, SetVisible, true);
    DQ_PROP_ENUM("Align", TypeInfoTestAlign(), Align, SetAlign, taLeft);
    // 0 is the ordinal of the empty set.
    DQ_PROP_SET("Styles", TypeInfoTestStyles(), Styles, SetStyles, 0);
    DQ_PROP_FLOAT("Ratio", Ratio, SetRatio);
    DQ_PROP_STR("Caption", Caption, SetCaption);
    // Names the class that a written object is checked against before SetFont receives it.
    DQ_PROP_OBJ("Font", TTestFont, Font, SetFont);
    DQ_PROP_VAR("Value", Value, SetValue);
    // The null setter is what makes IsWritable return false and writes raise EPropertyError.
    b.Int("Count", &Self::Count, nullptr);
    // The same member pointer serves for reading and for writing.
    b.Ord("Big", TypeInfoInt64(), &Self::Big, &Self::Big);
    DQ_PROP_EVENT("OnClick", TypeInfoNotifyEvent(), FOnClick);
    DQ_PROP_EVENT("OnCloseQuery", TypeInfoCloseQuery(), FOnCloseQuery);
DQ_END_CLASS

DQ_BEGIN_CLASS(TTestLabel)
    b.Str("Text", &Self::FText, &Self::FText);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TTestAbstract)

namespace {

// Turns property infos into plain names in list order, so one comparison checks both content and
// order.
QStringList Names(const std::vector<const TPropInfo *> &props)
{
    QStringList names;
    for (const TPropInfo *p : props)
        names << p->Name;
    return names;
}

} // namespace

TEST(ObjectReflection, ClassIdentityAndInheritance)
{
    TTestLabel label;
    EXPECT_EQ(label.ClassName(), QStringLiteral("TTestLabel"));
    EXPECT_EQ(label.ClassType(), TTestLabel::StaticClass());
    EXPECT_EQ(label.ClassParent(), TTestShape::StaticClass());
    EXPECT_TRUE(label.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_TRUE(label.InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(label.InheritsFrom(TComponent::StaticClass()));
    // Inheritance runs one way: the label is a shape, but the shape is not a label.
    EXPECT_FALSE(TTestShape::StaticClass()->InheritsFrom(TTestLabel::StaticClass()));
    // The root class has no parent, which ends any walk up the ancestors.
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
}

TEST(ObjectReflection, LookupIsCaseInsensitiveAndFindsInheritedProperties)
{
    TTestLabel label;
    const TPropInfo *width = GetPropInfo(&label, QStringLiteral("wIDTH"));
    ASSERT_NE(width, nullptr);
    // The info carries the declared spelling, not the one asked for.
    EXPECT_EQ(width->Name, QStringLiteral("Width"));
    // An inherited property still names the class that declared it, not the class it was looked up
    // on.
    EXPECT_EQ(width->DeclaringClass, TTestShape::StaticClass());
    EXPECT_EQ(width->Default, 0);
    EXPECT_EQ(GetPropInfo(TTestLabel::StaticClass(), QStringLiteral("TEXT"))->DeclaringClass,
              TTestLabel::StaticClass());
    // The whole name must match; a leading part of it does not.
    EXPECT_EQ(GetPropInfo(&label, QStringLiteral("Widt")), nullptr);
    // A null object gives no property instead of an error; the cast selects the overload that
    // takes an object.
    EXPECT_EQ(GetPropInfo(static_cast<TObject *>(nullptr), QStringLiteral("Width")), nullptr);
    // A shape does not see its descendant's property.
    TTestShape shape;
    EXPECT_EQ(GetPropInfo(&shape, QStringLiteral("Text")), nullptr);

    // Ancestors' properties come first, each class in declaration order, so Text stands last.
    EXPECT_EQ(Names(GetPropList(&label)),
              QStringList({"Width", "Visible", "Align", "Styles", "Ratio", "Caption", "Font", "Value", "Count",
                           "Big", "OnClick", "OnCloseQuery", "Text"}));
    // The filter keeps just the two kinds, and their order in the set does not matter: Font, the
    // class property, is listed first.
    EXPECT_EQ(Names(GetPropList(&label, TTypeKinds{tkMethod, tkClass}, true)),
              QStringList({"Font", "OnClick", "OnCloseQuery"}));
    EXPECT_EQ(Names(GetPropList(TComponent::StaticClass())), QStringList({"Name", "Tag"}));
}

TEST(ObjectReflection, TypeInfosAreSharedByName)
{
    // A type is found by name once it exists; ask for it first.
    const TTypeInfo *boolean = TypeInfoBoolean();
    const TTypeInfo *align = TypeInfoTestAlign();
    EXPECT_EQ(FindTypeInfo(QStringLiteral("boolean")), boolean);
    EXPECT_EQ(FindTypeInfo(QStringLiteral("TTestAlign")), align);
    // The property uses the shared descriptor of its class, so comparing pointers is enough.
    EXPECT_EQ(GetPropInfo(TTestShape::StaticClass(), QStringLiteral("Font"))->PropType,
              ClassTypeInfo(TTestFont::StaticClass()));
    EXPECT_EQ(FindTypeInfo(QStringLiteral("NoSuchType")), nullptr);
    EXPECT_EQ(TypeInfoInteger()->Name, QStringLiteral("Integer"));
    EXPECT_EQ(TypeInfoCardinal()->OrdType, otULong);
}

TEST(ObjectReflection, WellKnownTypesAreTheirOwnDescriptors)
{
    // The inspector picks editors by descriptor identity, so each named
    // type is distinct from its base type and shared by every user.
    struct TCase
    {
        const TTypeInfo *Type;
        const char *Name;
        TTypeKind Kind;
        // The general type of the same kind, which the named type must not be confused with.
        const TTypeInfo *Base;
    };
    const TCase cases[] = {
        {TypeInfoComponentName(), "TComponentName", tkUString, TypeInfoString()},
        {TypeInfoCaption(), "TCaption", tkUString, TypeInfoString()},
        {TypeInfoImeName(), "TImeName", tkUString, TypeInfoString()},
        {TypeInfoDate(), "TDate", tkFloat, TypeInfoDouble()},
        {TypeInfoTime(), "TTime", tkFloat, TypeInfoDouble()},
        {TypeInfoDateTime(), "TDateTime", tkFloat, TypeInfoDouble()},
        {TypeInfoModalResult(), "TModalResult", tkInteger, TypeInfoInteger()},
        {TypeInfoCursor(), "TCursor", tkInteger, TypeInfoInteger()},
        {TypeInfoTabOrder(), "TTabOrder", tkInteger, TypeInfoInteger()},
        {TypeInfoShortCut(), "TShortCut", tkInteger, TypeInfoInteger()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Type->Name, QString::fromLatin1(c.Name));
        EXPECT_EQ(c.Type->Kind, c.Kind);
        // An alias that returned its base descriptor would have the right kind but fail here.
        EXPECT_NE(c.Type, c.Base);
        EXPECT_EQ(FindTypeInfo(QString::fromLatin1(c.Name)), c.Type);
    }
    // Tab order accepts -1 as its lowest value.
    EXPECT_EQ(TypeInfoTabOrder()->MinValue, -1);
    // 65535 is the largest value of 16 bits.
    EXPECT_EQ(TypeInfoShortCut()->MaxValue, 65535);
    EXPECT_EQ(GetPropInfo(TComponent::StaticClass(), QStringLiteral("Name"))->PropType, TypeInfoComponentName());
}

TEST(ObjectReflection, BooleanIsAnEnumeration)
{
    const TTypeInfo *t = TypeInfoBoolean();
    EXPECT_EQ(t->Kind, tkEnumeration);
    EXPECT_EQ(t->Name, QStringLiteral("Boolean"));
    EXPECT_EQ(t->EnumNames, QStringList({"False", "True"}));
    EXPECT_EQ(GetEnumValue(t, QStringLiteral("TRUE")), 1);
    // An unknown name gives -1, which is not the ordinal of any value.
    EXPECT_EQ(GetEnumValue(t, QStringLiteral("yes")), -1);
    EXPECT_EQ(GetEnumName(t, 0), QStringLiteral("False"));
    // Boolean has the ordinals 0 and 1, so 2 gives an empty name instead of an error.
    EXPECT_EQ(GetEnumName(t, 2), QString());

    TTestShape shape;
    EXPECT_EQ(GetOrdProp(&shape, QStringLiteral("Visible")), 1);
    SetOrdProp(&shape, QStringLiteral("visible"), 0);
    EXPECT_FALSE(shape.Visible());
    // Passing false asks for the value in its own type, a boolean variant; without it the same
    // property reads as the text "False" below.
    const Variant v = GetPropValue(&shape, QStringLiteral("Visible"), false);
    EXPECT_EQ(v.Type(), varBoolean);
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(GetPropValue(&shape, QStringLiteral("Visible")).AsString(), QStringLiteral("False"));
}

TEST(ObjectReflection, EnumerationByNameAndRangeCheckedWrites)
{
    TTestShape shape;
    // Names are accepted in any case and are read back in the declared spelling.
    SetEnumProp(&shape, QStringLiteral("Align"), QStringLiteral("TACENTER"));
    EXPECT_EQ(shape.Align(), taCenter);
    EXPECT_EQ(GetEnumProp(&shape, QStringLiteral("Align")), QStringLiteral("taCenter"));
    EXPECT_EQ(GetOrdProp(&shape, QStringLiteral("Align")), 1);

    // Three values allow 0 to 2, so 3 and -1 are the nearest ordinals outside.
    EXPECT_THROW(SetOrdProp(&shape, QStringLiteral("Align"), 3), ERangeError);
    EXPECT_THROW(SetOrdProp(&shape, QStringLiteral("Align"), -1), ERangeError);
    // An unknown name is a conversion error, whereas a number out of range is a range error.
    EXPECT_THROW(SetEnumProp(&shape, QStringLiteral("Align"), QStringLiteral("taMiddle")), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&shape, QStringLiteral("Align"), Variant(7)), ERangeError);
    // None of the refused writes may have touched the value set before them.
    EXPECT_EQ(shape.Align(), taCenter);

    SetPropValue(&shape, QStringLiteral("Align"), Variant(QStringLiteral("taRight")));
    EXPECT_EQ(shape.Align(), taRight);
    // 0.7 is cut to 0, which is taLeft; rounding would give 1, taCenter.
    SetPropValue(&shape, QStringLiteral("Align"), Variant(0.7)); // truncated
    EXPECT_EQ(shape.Align(), taLeft);
}

TEST(ObjectReflection, SetPropertyBits)
{
    TTestShape shape;
    // The text form allows brackets, spaces and names in any case.
    SetSetProp(&shape, QStringLiteral("Styles"), QStringLiteral("[tsBold, TSUNDERLINE]"));
    EXPECT_EQ(shape.Styles(), (TTestStyles{tsBold, tsUnderline}));
    // tsBold is bit 0 and tsUnderline bit 2, so the ordinal is 1 + 4 = 5.
    EXPECT_EQ(GetOrdProp(&shape, QStringLiteral("Styles")), 0b101);
    // Passing true adds the brackets, while reading through GetPropValue below leaves them out.
    EXPECT_EQ(GetSetProp(&shape, QStringLiteral("Styles"), true), QStringLiteral("[tsBold,tsUnderline]"));
    EXPECT_EQ(GetPropValue(&shape, QStringLiteral("Styles")).AsString(), QStringLiteral("tsBold,tsUnderline"));

    // A number is taken as the whole set: 2 has only bit 1, so tsItalic replaces both earlier
    // styles.
    SetPropValue(&shape, QStringLiteral("Styles"), Variant(2));
    EXPECT_EQ(shape.Styles(), TTestStyles{tsItalic});
    SetPropValue(&shape, QStringLiteral("Styles"), Variant(QStringLiteral("[]")));
    EXPECT_TRUE(shape.Styles().Empty());

    // With three elements the highest valid ordinal is 0b111; bit 3 belongs to no element.
    EXPECT_THROW(SetOrdProp(&shape, QStringLiteral("Styles"), 0b1000), ERangeError);
    EXPECT_THROW(SetSetProp(&shape, QStringLiteral("Styles"), QStringLiteral("[tsBold,tsStrike]")),
                 EPropertyConvertError);
    // One unknown name refuses the whole text, so tsBold was not set either.
    EXPECT_TRUE(shape.Styles().Empty());
}

TEST(ObjectReflection, ClassPropertyReadsAndTypedWrites)
{
    TTestShape shape;
    const TPropInfo *font = GetPropInfo(&shape, QStringLiteral("Font"));
    EXPECT_EQ(font->Kind(), tkClass);
    EXPECT_EQ(font->PropType->ClassType, TTestFont::StaticClass());
    EXPECT_EQ(GetObjectProp(&shape, font), shape.Font());
    // The inspector reads object references as ordinals.
    EXPECT_EQ(GetOrdProp(&shape, font), static_cast<int64_t>(reinterpret_cast<intptr_t>(shape.Font())));

    TTestFont other;
    other.Size = 20;
    // The write goes through SetFont, which copies: the size follows, while the shape keeps its
    // own font object.
    SetObjectProp(&shape, font, &other);
    EXPECT_EQ(shape.Font()->Size, 20);
    EXPECT_NE(shape.Font(), &other);

    TTestLabel wrong;
    // A label is persistent but not a TTestFont, so the write is refused before it can reach the
    // setter as the wrong type.
    EXPECT_THROW(SetObjectProp(&shape, font, &wrong), EInvalidCast);
    // A number never becomes an object pointer.
    EXPECT_THROW(SetOrdProp(&shape, font, 12345), EPropertyError);
    EXPECT_THROW(SetPropValue(&shape, QStringLiteral("Font"), Variant(1)), EPropertyError);
}

TEST(ObjectReflection, MethodPropertyStoresAndFiresHandler)
{
    TTestShape shape;
    TTestListener listener;
    const TPropInfo *onClick = GetPropInfo(&shape, QStringLiteral("onclick"));
    ASSERT_EQ(onClick->Kind(), tkMethod);
    EXPECT_EQ(onClick->PropType->Name, QStringLiteral("TNotifyEvent"));
    ASSERT_EQ(onClick->PropType->Params.size(), 1u);
    EXPECT_EQ(onClick->PropType->Params[0].TypeName, QStringLiteral("TObject"));
    EXPECT_EQ(onClick->PropType->MethodKind, mkProcedure);

    // A method value with no handler converts to false.
    EXPECT_FALSE(GetMethodProp(&shape, onClick));
    shape.FOnClick(&shape); // unassigned: nothing happens

    // A method value pairs an object with one of its member functions; Data holds the object.
    const TMethod m = MakeMethod<&TTestListener::Clicked>(&listener);
    SetMethodProp(&shape, onClick, m);
    EXPECT_EQ(GetMethodProp(&shape, onClick), m);
    EXPECT_EQ(m.Data, &listener);
    shape.FOnClick(&shape);
    // The count of 1 also shows that firing the unassigned event earlier reached no handler.
    EXPECT_EQ(listener.Clicks, 1);
    EXPECT_EQ(listener.LastSender, &shape);
    // Reading an event by value gives its type name.
    EXPECT_EQ(GetPropValue(&shape, QStringLiteral("OnClick")).AsString(), QStringLiteral("TNotifyEvent"));

    // A var parameter reaches the handler by reference.
    const TPropInfo *onClose = GetPropInfo(&shape, QStringLiteral("OnCloseQuery"));
    EXPECT_EQ(onClose->PropType->Params[1].Flags, unsigned(pfVar));
    SetMethodProp(&shape, onClose, MakeMethod<&TTestListener::CloseQuery>(&listener));
    // Starts as true so that the handler's change can be seen.
    bool canClose = true;
    shape.FOnCloseQuery(&shape, canClose);
    EXPECT_FALSE(canClose);

    // An empty method value removes the handler, so the next firing leaves the count at 1.
    SetMethodProp(&shape, onClick, TMethod{});
    shape.FOnClick(&shape);
    EXPECT_EQ(listener.Clicks, 1);
}

TEST(ObjectReflection, PropValueConversionsByKind)
{
    struct Case
    {
        const char *prop;
        Variant in;
        Variant expected;
    };
    // Each row writes in and expects to read expected. Integers are cut toward zero, so -3.9 gives
    // -3 and not -4, and true counts as 1. Null becomes an empty string in a string property but
    // stays null in a variant one. The Big row needs more than 32 bits.
    const Case cases[] = {
        {"Width", Variant(3.9), Variant(3)},
        {"Width", Variant(-3.9), Variant(-3)},
        {"Width", Variant(QStringLiteral("12")), Variant(12)},
        {"Width", Variant(true), Variant(1)},
        {"Ratio", Variant(QStringLiteral("2.5")), Variant(2.5)},
        {"Ratio", Variant(4), Variant(4.0)},
        {"Caption", Variant(17), Variant(QStringLiteral("17"))},
        {"Caption", Variant::Null(), Variant(QStringLiteral(""))},
        {"Value", Variant::Null(), Variant::Null()},
        {"Value", Variant(QStringLiteral("x")), Variant(QStringLiteral("x"))},
        {"Big", Variant(int64_t(1) << 40), Variant(int64_t(1) << 40)},
    };
    for (const Case &c : cases) {
        // A new shape for every row keeps a value written earlier from passing for the result.
        TTestShape shape;
        const QString name = QString::fromLatin1(c.prop);
        SCOPED_TRACE(c.prop);
        SetPropValue(&shape, name, c.in);
        const Variant out = GetPropValue(&shape, name);
        // The type is checked apart from the value: Ratio must read as a double even after the
        // integer 4 was written.
        EXPECT_EQ(out.Type(), c.expected.Type());
        // Null is matched by IsNull on both sides and not by the equality operator.
        EXPECT_TRUE(out.IsNull() ? c.expected.IsNull() : out == c.expected) << VarToStr(out).toStdString();
    }

    TTestShape shape;
    EXPECT_THROW(SetPropValue(&shape, QStringLiteral("Width"), Variant(QStringLiteral("abc"))), EVariantError);
    // 1e300 is a valid number but fits no integer type, so it is refused instead of wrapped.
    EXPECT_THROW(SetPropValue(&shape, QStringLiteral("Width"), Variant(1e300)), EVariantError);
    // Both conversions failed before the setter was called, so the width keeps its starting value.
    EXPECT_EQ(shape.Width(), 0);
}

TEST(ObjectReflection, AccessErrors)
{
    TTestShape shape;
    EXPECT_THROW(GetOrdProp(&shape, QStringLiteral("Nope")), EPropertyError);
    EXPECT_THROW(GetPropValue(&shape, QStringLiteral("Nope")), EPropertyError);
    EXPECT_THROW(SetPropValue(&shape, QStringLiteral("Nope"), Variant(1)), EPropertyError);
    try {
        SetStrProp(&shape, QStringLiteral("Nope"), QString());
        // Reached only if nothing was thrown; the try block is used so that the message can be
        // checked too.
        FAIL();
    } catch (const EPropertyError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Property Nope does not exist"));
    }
    // Wrong accessor for the kind, and a read-only property.
    EXPECT_THROW(GetFloatProp(&shape, QStringLiteral("Width")), EPropertyError);
    EXPECT_THROW(GetStrProp(&shape, QStringLiteral("Ratio")), EPropertyError);
    EXPECT_EQ(GetOrdProp(&shape, QStringLiteral("Count")), 42);
    EXPECT_FALSE(GetPropInfo(&shape, QStringLiteral("Count"))->IsWritable());
    EXPECT_THROW(SetOrdProp(&shape, QStringLiteral("Count"), 1), EPropertyError);
    EXPECT_TRUE(IsPublishedProp(&shape, QStringLiteral("count")));
    EXPECT_TRUE(PropIsType(&shape, QStringLiteral("Caption"), tkUString));
}

TEST(ObjectReflection, ClassCatalogueAndFactory)
{
    // Registering an abstract class is allowed; only creating an object from it fails.
    RegisterClasses({TTestLabel::StaticClass(), TComponent::StaticClass(), TTestAbstract::StaticClass()});
    RegisterClass(TTestLabel::StaticClass()); // again: harmless
    EXPECT_EQ(FindClass(QStringLiteral("ttestlabel")), TTestLabel::StaticClass());
    // GetClass answers an unknown name with null, while FindClass below raises an error.
    EXPECT_EQ(GetClass(QStringLiteral("TNoSuchClass")), nullptr);
    try {
        FindClass(QStringLiteral("TNoSuchClass"));
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TNoSuchClass not found"));
    }
    EXPECT_THROW(RegisterClass(TTestImpostor::StaticClass()), EInvalidOperation);
    // The refused registration must not have replaced the class that already held the name.
    EXPECT_EQ(GetClass(QStringLiteral("TTestLabel")), TTestLabel::StaticClass());

    // Created without an owner, the object belongs to the caller, here to the unique_ptr.
    std::unique_ptr<TObject> made(FindClass(QStringLiteral("TTestLabel"))->Create());
    EXPECT_EQ(made->ClassName(), QStringLiteral("TTestLabel"));
    EXPECT_NE(dynamic_cast<TTestLabel *>(made.get()), nullptr);

    // CanCreate lets a caller ask first, since Create on an abstract class raises an error.
    EXPECT_FALSE(TTestAbstract::StaticClass()->CanCreate());
    EXPECT_THROW(TTestAbstract::StaticClass()->Create(), EInvalidOperation);

    // A component made through its class gets the owner, which frees it.
    TComponent owner;
    TObject *child = FindClass(QStringLiteral("TComponent"))->Create(&owner);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), child);

    // The catalogue outlives the test, so both test classes are removed; TComponent stays
    // registered.
    UnRegisterClass(TTestLabel::StaticClass());
    EXPECT_EQ(GetClass(QStringLiteral("TTestLabel")), nullptr);
    UnRegisterClass(TTestAbstract::StaticClass());
}

TEST(ObjectReflection, SetTemplateAndEventHolder)
{
    TTestStyles s{tsBold};
    // Include and Exclude give back the set itself, so calls can be chained.
    s.Include(tsUnderline).Exclude(tsBold);
    EXPECT_FALSE(s.Contains(tsBold));
    EXPECT_TRUE(s.Contains(tsUnderline));
    // Plus is the union: bit 2 and bit 1 give 4 + 2 = 6. The star below is the intersection, and
    // these sets share nothing.
    EXPECT_EQ((s + TTestStyles{tsItalic}).ToOrd(), 0b110u);
    EXPECT_EQ((s * TTestStyles{tsItalic}).ToOrd(), 0u);
    EXPECT_EQ(tkAny.Contains(tkProcedure), true);

    TTestListener a, b;
    TNotifyEvent e1 = MakeMethod<&TTestListener::Clicked>(&a);
    TNotifyEvent e2 = MakeMethod<&TTestListener::Clicked>(&b);
    // The same function on two different objects makes two different handlers; object and function
    // must both match.
    EXPECT_FALSE(e1 == e2);
    EXPECT_TRUE(e1 == TNotifyEvent(MakeMethod<&TTestListener::Clicked>(&a)));
    // Assigning nullptr clears the event, after which it converts to false.
    e2 = nullptr;
    EXPECT_FALSE(e2);
}
