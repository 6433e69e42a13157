#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/NameCompare.h"
#include "tests/support/Utf8Text.h"

// Properties, classes, types, enumeration values and components are all
// looked up by name; each catalogue must find a name exactly when Cmp calls
// the two spellings the same, or a script and a stored file could disagree
// about which object a name means.
namespace {

struct Spelling
{
    const char *declared;
    const char *asked;
    bool same;
};

// No asked spelling matches another row's declared name.
const Spelling kSpellings[] = {
    {"Caption", "CAPTION", true},
    {"Caption", "caption", true},
    {"Caption", "Captio", false},
    {"Caption", "Caption_", false},
    {"Memo_1", "MEMO_1", true},
    {"ΣΟΦΟΣ", "σοφος", true},        // final sigma folds to sigma
    {"Ёж", "ёЖ", true},
    {"ＡＢ", "ａｂ", true},          // full-width letters fold among themselves...
    {"ＡＢ", "AB", false},           // ...but are not ASCII
    {"Kelvin", "\u212Aelvin", true}, // the Kelvin sign folds to k
    {"straße", "STRASSE", false},    // ß would need full folding
    {"\xF0\x90\x90\x80x", "\xF0\x90\x90\xA8X", true}, // Deseret, outside the BMP
    {"打印", "打印", true},
    {"打印", "针打", false},
};

// The distinct declared names, in table order.
QStringList DeclaredNames()
{
    QStringList names;
    for (const Spelling &s : kSpellings)
        if (!names.contains(U(s.declared)))
            names << U(s.declared);
    return names;
}

// A class whose published properties are the declared names; each property
// reads back its own name.
void DefineNamedProps(TClassInfo &info)
{
    for (const QString &name : DeclaredNames()) {
        TPropInfo p;
        p.Name = name;
        p.PropType = TypeInfoString();
        p.DeclaringClass = &info;
        p.GetStr = [name](TObject *) { return name; };
        info.AddProp(std::move(p));
    }
}

TClass NamedPropsClass()
{
    static const TClassInfo info("TNameLookupProps", TObject::StaticClass(), nullptr, &DefineNamedProps);
    return &info;
}

// Classes registered under the declared names for one test, then removed.
class RegisteredClasses
{
public:
    RegisteredClasses()
    {
        for (const QString &name : DeclaredNames()) {
            FNames.push_back(name.toUtf8());
            const TClassInfo &info =
                FClasses.emplace_back(FNames.back().constData(), TObject::StaticClass(), nullptr, nullptr);
            RegisterClass(&info);
        }
    }
    ~RegisteredClasses()
    {
        for (const TClassInfo &info : FClasses)
            UnRegisterClass(&info);
    }
    const TClassInfo *Named(const QString &name) const
    {
        for (const TClassInfo &info : FClasses)
            if (info.ClassName() == name)
                return &info;
        return nullptr;
    }

private:
    std::deque<QByteArray> FNames; // the class infos keep pointers into these
    std::deque<TClassInfo> FClasses;
};

} // namespace

TEST(NameLookup, EveryCatalogueMatchesNamesAsCmpDoes)
{
    const QStringList declared = DeclaredNames();
    const TClass propsClass = NamedPropsClass();
    const RegisteredClasses classes;
    const TTypeInfo *values = EnumTypeInfo(QStringLiteral("TNameLookupValues"), declared);

    TComponent owner;
    for (const QString &name : declared)
        if (IsValidIdent(name))
            (new TComponent(&owner))->SetName(name);

    for (const Spelling &s : kSpellings) {
        const QString decl = U(s.declared);
        const QString asked = U(s.asked);
        SCOPED_TRACE(s.declared + std::string(" / ") + s.asked);
        ASSERT_EQ(Cmp(decl, asked), s.same);

        const TPropInfo *prop = GetPropInfo(propsClass, asked);
        EXPECT_EQ(prop ? prop->Name : QString(), s.same ? decl : QString());

        EXPECT_EQ(GetClass(asked), s.same ? classes.Named(decl) : nullptr);

        // Every declared name also names a type of its own.
        const TTypeInfo *type = EnumTypeInfo(QStringLiteral("TNameLookup_") + decl, {decl});
        EXPECT_EQ(FindTypeInfo(QStringLiteral("TNameLookup_") + asked), s.same ? type : nullptr);

        EXPECT_EQ(GetEnumValue(values, asked), s.same ? declared.indexOf(decl) : -1);

        if (IsValidIdent(decl)) {
            const TComponent *found = owner.FindComponent(asked);
            EXPECT_EQ(found ? found->Name() : QString(), s.same ? decl : QString());
        }
    }
}
