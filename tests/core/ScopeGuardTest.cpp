/*
 * Exercises TRestoreValue, which puts a variable back to its earlier value when its scope ends,
 * and TScopeExit, which runs a callable at that point. LeaveScope runs a body and swallows the
 * runtime_error, so the same expectations hold for normal and failing exits. The watched variables
 * live outside the body and can be examined once the guards are gone.
 */
#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>
#include <vector>

#include "platform/core/ScopeGuard.h"

namespace {

// Leaves a scope holding the guards either normally or by an exception.
template <typename Body>
void LeaveScope(bool Throw, Body &&body)
{
    try {
        body();
        // Reached only after body has returned and its guards are destroyed; a body that wants
        // them unwound by an exception must throw itself.
        if (Throw)
            throw std::runtime_error("left by an error");
    } catch (const std::runtime_error &) {
    }
}

} // namespace

TEST(ScopeGuard, RestoreValueBringsTheOldValueBackHoweverTheScopeEnds)
{
    struct Case { const char *name; bool setValue; bool throws; };
    const Case cases[] = {
        {"kept only", false, false},
        {"kept only, error", false, true},
        {"set for the scope", true, false},
        {"set for the scope, error", true, true},
    };
    for (const Case &c : cases) {
        int number = 7;
        QString text = QStringLiteral("before");
        LeaveScope(c.throws, [&] {
            if (c.setValue) {
                TRestoreValue keepNumber(number, 42);
                TRestoreValue keepText(text, QStringLiteral("inside"));
                EXPECT_EQ(number, 42) << c.name;
                EXPECT_EQ(text, u"inside") << c.name;
                EXPECT_EQ(keepNumber.Saved(), 7) << c.name;
                number = 99; // a write inside the scope is undone too
                if (c.throws)
                    throw std::runtime_error("inside");
            } else {
                // Without a second argument the guard only remembers the 7, and the later write of
                // 1 is undone.
                TRestoreValue keepNumber(number);
                TRestoreValue keepText(text);
                number = 1;
                text = QStringLiteral("changed");
                if (c.throws)
                    throw std::runtime_error("inside");
            }
        });
        EXPECT_EQ(number, 7) << c.name;
        EXPECT_EQ(text, u"before") << c.name;
    }
}

TEST(ScopeGuard, NestedGuardsOnOneFlagUnwindInTurn)
{
    bool busy = false;
    {
        TRestoreValue outer(busy, true);
        {
            // Saves the true set by outer, not the original false.
            TRestoreValue inner(busy, false);
            EXPECT_FALSE(busy);
        }
        EXPECT_TRUE(busy); // the inner guard gives back the outer one's value
    }
    EXPECT_FALSE(busy);
}

TEST(ScopeGuard, ScopeExitRunsOnceInReverseOrderAlsoOnError)
{
    for (const bool throws : {false, true}) {
        std::vector<int> ran;
        LeaveScope(throws, [&] {
            // Locals are destroyed in reverse order, so second pushes 2 before first pushes 1.
            TScopeExit first([&] { ran.push_back(1); });
            TScopeExit second([&] { ran.push_back(2); });
            EXPECT_TRUE(ran.empty());
            if (throws)
                throw std::runtime_error("inside");
        });
        EXPECT_EQ(ran, (std::vector<int>{2, 1})) << (throws ? "error" : "normal");
    }
}
