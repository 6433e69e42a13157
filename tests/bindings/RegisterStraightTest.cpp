// A start-up registers each unit straight from how it is made, keeping no
// table. The adapter must end up as replaying the stored tables leaves it:
// every list with the same entries in the same order, each with the same
// class, functions, counts and type words.
#include <gtest/gtest.h>

#include <QSet>

#include "BindingsTestSupport.h"
#include "platform/core/NameCompare.h"

using namespace DQBind;

namespace {

QString StraightEntryText(const char *List, TInterpreterIdentifier *Item)
{
    QString text = QStringLiteral("%1 %2.%3").arg(QLatin1String(List), Item->UnitName, Item->Identifier);
    if (auto *m = dynamic_cast<TInterpreterMethod *>(Item)) {
        text += QStringLiteral(" %1 %2 %3 %4 %5")
                    .arg(m->FClassType ? m->FClassType->ClassName() : QStringLiteral("-"))
                    .arg(int(m->ParamCount))
                    .arg(int(m->ResTyp))
                    .arg(quintptr(m->GetFunc), 0, 16)
                    .arg(quintptr(m->SetFunc), 0, 16);
        for (int i = 0; i < MaxInterpreterArgs; ++i)
            text += QStringLiteral(" %1").arg(m->ParamTypes[size_t(i)]);
    }
    return text;
}

QStringList StraightAdapterText(TInterpreterAdapter &A)
{
    QStringList out;
    const std::pair<const char *, const TInterpreterIdentifierList *> lists[] = {
        {"unit", &A.FExtUnitList},  {"get", &A.FGetList},         {"set", &A.FSetList},
        {"iget", &A.FIGetList},     {"iset", &A.FISetList},       {"idget", &A.FIDGetList},
        {"idset", &A.FIDSetList},   {"class", &A.FClassList},     {"const", &A.FConstList},
        {"function", &A.FFunctionList}, {"record", &A.FRecordList}, {"recget", &A.FRecordGetList},
        {"recset", &A.FRecordSetList}, {"handler", &A.FEventHandlerList}, {"event", &A.FEventList},
    };
    for (const auto &[name, list] : lists)
        for (int i = 0; i < list->Count(); ++i)
            out << StraightEntryText(name, list->Items(i));
    return out;
}

} // namespace

TEST(RegisterStraight, SameAdapterAsReplayingTheTables)
{
    TInterpreterAdapter straight;
    const QStringList names = RegisterAll(&straight);

    TInterpreterAdapter replayed;
    QStringList tableNames;
    for (const TUnit *u : Units()) {
        RegisterUnit(&replayed, *u);
        tableNames << u->Name();
    }
    EXPECT_EQ(names, tableNames);

    const QStringList a = StraightAdapterText(straight);
    const QStringList b = StraightAdapterText(replayed);
    EXPECT_FALSE(a.isEmpty());
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "entry " << i;
}

namespace {

// The names the units before Graphics and the units from Graphics on
// register, as the script tool's tables hold them.
QSet<QString> &StraightFirstNames()
{
    static QSet<QString> names;
    return names;
}
QSet<QString> &StraightLaterNames()
{
    static QSet<QString> names;
    return names;
}
QSet<QString> &StraightFirstPlainNames()
{
    static QSet<QString> names;
    return names;
}
QSet<QString> &StraightLaterPlainNames()
{
    static QSet<QString> names;
    return names;
}
void StraightCollectNames(QSet<QString> &Names, int First, int Last, bool Plain)
{
    for (const QString &name : RegisteredNames(First, Last, Plain))
        Names.insert(CaseFoldName(name));
}
bool StraightIsLaterName(QStringView Identifier) { return StraightLaterNames().contains(CaseFoldName(Identifier)); }
bool StraightIsLaterPlainName(QStringView Identifier)
{
    return StraightLaterPlainNames().contains(CaseFoldName(Identifier));
}
bool StraightIsName(QStringView Identifier)
{
    return StraightFirstNames().contains(CaseFoldName(Identifier)) || StraightIsLaterName(Identifier);
}
bool StraightIsPlainName(QStringView Identifier)
{
    return StraightFirstPlainNames().contains(CaseFoldName(Identifier)) || StraightIsLaterPlainName(Identifier);
}
void StraightRegisterLater(TInterpreterAdapter *A) { RegisterUnits(A, UnitsBeforeGraphics, UnitCount()); }
const TInterpreterDeferredUnits StraightLaterUnits{&StraightIsLaterName, &StraightIsLaterPlainName,
                                                   &StraightRegisterLater};
void StraightRegisterFirst(TInterpreterAdapter *A)
{
    RegisterUnits(A, 0, UnitsBeforeGraphics);
    A->SetDeferredUnits(&StraightLaterUnits);
}
const TInterpreterDeferredUnits StraightFirstUnits{&StraightIsName, &StraightIsPlainName, &StraightRegisterFirst};

} // namespace

// A start with no unit, the units before Graphics registered on the first
// lookup of one of their names and the rest on the first lookup of one of
// theirs (as the script tool starts), ends with the adapter that
// registering everything at once makes.
TEST(RegisterStraight, UnitsInStagesEndAsRegisteredAtOnce)
{
    TInterpreterAdapter atOnce;
    RegisterAll(&atOnce);
    StraightCollectNames(StraightFirstNames(), 0, UnitsBeforeGraphics, false);
    StraightCollectNames(StraightLaterNames(), UnitsBeforeGraphics, UnitCount(), false);
    StraightCollectNames(StraightFirstPlainNames(), 0, UnitsBeforeGraphics, true);
    StraightCollectNames(StraightLaterPlainNames(), UnitsBeforeGraphics, UnitCount(), true);

    TInterpreterAdapter started;
    started.SetDeferredUnits(&StraightFirstUnits);
    EXPECT_FALSE(started.MayKnowPlainName(QStringLiteral("NoUnitHasThis")));
    EXPECT_EQ(started.FFunctionList.Count(), 0);
    // A name of the first units registers them alone.
    EXPECT_TRUE(started.MayKnowPlainName(QStringLiteral("IntToStr")));
    EXPECT_TRUE(started.UnitExists(QStringLiteral("Windows")));
    EXPECT_TRUE(started.HasDeferredUnits());
    EXPECT_FALSE(started.UnitExists(QStringLiteral("NoSuchUnit")));
    EXPECT_TRUE(started.HasDeferredUnits());
    EXPECT_TRUE(started.MayKnowPlainName(QStringLiteral("clRed")));
    EXPECT_FALSE(started.HasDeferredUnits());

    atOnce.Sort();
    started.Sort();
    const QStringList a = StraightAdapterText(atOnce);
    const QStringList b = StraightAdapterText(started);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "entry " << i;

    // A name of a later unit, first of all, registers both stages in order.
    TInterpreterAdapter direct;
    direct.SetDeferredUnits(&StraightFirstUnits);
    EXPECT_TRUE(direct.MayKnowPlainName(QStringLiteral("clRed")));
    EXPECT_FALSE(direct.HasDeferredUnits());
    direct.Sort();
    EXPECT_EQ(StraightAdapterText(direct), a);
}
