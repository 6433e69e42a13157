// Band layouts in every combination: a few hundred generated layouts (every
// pair of choices at least once), each built over its data and checked by
// one checker (LayoutMatrix.h). A failing layout is reported by its
// choices. The layouts come from one fixed seed; DQ_LAYOUT_SEED=n draws
// them from another to look for faults the usual set does not show (the
// check that every known cause still shows holds for the usual seed only).
#include <gtest/gtest.h>

#include <cstdio>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

#include "report/engine/StdFunctions.h"
#include "report/model/AddIns.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/LayoutMatrix.h"

using namespace layoutmatrix;

namespace {

// Faults still known, each for a cause not yet mended (its number in the
// list of layout faults): the layouts it shows in and the faults it makes.
// A layout passes when every fault it shows is one of these.
struct TKnownFailure
{
    int Cause;
    const char *What;
    std::function<bool(const TLayout &)> Layouts;
    const char *Faults; // a pattern over the checker's lines
};

bool Has(const TLayout &l, TFactor f, std::initializer_list<int> aLevels)
{
    return std::find(aLevels.begin(), aLevels.end(), l[f]) != aLevels.end();
}
[[maybe_unused]] bool Kept(const TLayout &l)
{
    return !Has(l, fMasterKeep, {0}) || Has(l, fGroupOpt, {1, 2}) || Has(l, fChild, {2});
}

const std::vector<TKnownFailure> &KnownFailures()
{
    static const std::vector<TKnownFailure> known = {
    };
    return known;
}

// True when every fault is one the known causes make in this layout; the
// causes that excuse them go into aCauses.
bool AllKnown(const TLayout &aLayout, const QStringList &aFaults, QSet<int> &aCauses)
{
    for (const QString &fault : aFaults) {
        bool known = false;
        for (const TKnownFailure &k : KnownFailures())
            if (k.Layouts(aLayout) && QRegularExpression(QLatin1String(k.Faults)).match(fault.trimmed()).hasMatch()) {
                aCauses.insert(k.Cause);
                known = true;
                break;
            }
        if (!known)
            return false;
    }
    return true;
}

} // namespace

using LayoutMatrix = EngineFunctionsTest;

TEST_F(LayoutMatrix, GeneratorCoversEveryPairOfChoices)
{
    const std::vector<TLayout> layouts = CoveringLayouts(1995, 0);
    EXPECT_EQ(UncoveredPairs(layouts), QStringList());
    // The same seed draws the same layouts.
    const std::vector<TLayout> again = CoveringLayouts(1995, 0);
    EXPECT_TRUE(layouts == again);
}

namespace {

// Builds and checks every layout of aLayouts; a failure is reported by its
// choices and faults. With aCheckKnown every known cause must still show.
void ExpectLayoutsHold(const std::vector<TLayout> &aLayouts, bool aCheckKnown)
{
    int failing = 0, known = 0;
    QSet<int> used;
    for (size_t n = qEnvironmentVariableIntValue("DQ_LAYOUT_FROM"); n < aLayouts.size(); ++n) {
        const TLayout &l = aLayouts[n];
        if (qEnvironmentVariableIsSet("DQ_LAYOUT_TRACE"))
            std::fprintf(stderr, "layout %d %s\n", int(n), qPrintable(Describe(l)));
        TLayoutReport r(l);
        QStringList faults;
        if (!r.Build())
            faults << QStringLiteral("build failed: %1").arg(r.Report.ErrorMsg);
        else
            faults = r.Check();
        if (qEnvironmentVariableIntValue("DQ_LAYOUT_DUMP") == int(n) + 1)
            for (const QString &line : DQDumpEndPages(&r.Report))
                std::printf("%s\n", qPrintable(line));
        if (faults.isEmpty())
            continue;
        QSet<int> causes;
        if (AllKnown(l, faults, causes)) {
            // DQ_LAYOUT_KNOWN=1 lists the layouts the known causes excuse.
            if (qEnvironmentVariableIsSet("DQ_LAYOUT_KNOWN"))
            {
                QStringList names;
                for (int c : causes)
                    names << QString::number(c);
                names.sort();
                std::fprintf(stderr, "known %d (causes %s): %s\n  %s\n", int(n), qPrintable(names.join(u',')),
                             qPrintable(Describe(l)), qPrintable(faults.join(QStringLiteral("\n  "))));
            }
            ++known;
            used.unite(causes);
            continue;
        }
        ++failing;
        ADD_FAILURE() << "layout " << n << ": " << Describe(l).toStdString() << "\n  "
                      << faults.join(QStringLiteral("\n  ")).toStdString();
    }
    ::testing::Test::RecordProperty("layouts", int(aLayouts.size()));
    ::testing::Test::RecordProperty("known", known);
    // A cause no layout shows any more leaves the list.
    if (aCheckKnown) {
        for (const TKnownFailure &k : KnownFailures())
            EXPECT_TRUE(used.contains(k.Cause)) << "cause " << k.Cause << " (" << k.What << ") no longer shows";
    }
    EXPECT_EQ(failing, 0) << "of " << aLayouts.size() << " layouts";
}

} // namespace

TEST_F(LayoutMatrix, EveryLayoutHoldsTheRules)
{
    const bool otherSeed = qEnvironmentVariableIsSet("DQ_LAYOUT_SEED");
    const uint32_t seed = otherSeed ? uint32_t(qEnvironmentVariableIntValue("DQ_LAYOUT_SEED")) : 1995;
    std::vector<TLayout> layouts = CoveringLayouts(seed, 240);
    // DQ_LAYOUT="paper=short rows=7 ..." runs that one layout alone (with
    // DQ_LAYOUT_DUMP=1 its pages are printed).
    if (const QString only = qEnvironmentVariable("DQ_LAYOUT"); !only.isEmpty()) {
        TLayout l;
        ASSERT_TRUE(ParseLayout(only, l)) << only.toStdString();
        layouts = {l};
    }
    ExpectLayoutsHold(layouts, layouts.size() > 1 && !otherSeed);
}

// Other seeds draw other combinations of the same choices; the faults they
// found are mended, and these keep them so. (DQ_LAYOUT_SEED and DQ_LAYOUT
// steer the test above; these always run their own seeds.)
class LayoutMatrixSeed : public EngineFunctionsTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(LayoutMatrixSeed, EveryLayoutHoldsTheRules)
{
    ExpectLayoutsHold(CoveringLayouts(GetParam(), 240), false);
}

INSTANTIATE_TEST_SUITE_P(OtherSeeds, LayoutMatrixSeed,
                         ::testing::Values(2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 29u, 31u, 37u, 47u, 53u, 73u, 79u, 89u,
                                           97u, 99u, 101u, 127u, 131u, 151u, 157u, 167u, 173u, 179u, 181u, 191u, 199u,
                                           233u, 239u, 251u, 257u, 457u, 479u, 487u, 496u, 541u, 766u, 816u, 961u,
                                           1010u, 1075u, 1086u, 1127u));
