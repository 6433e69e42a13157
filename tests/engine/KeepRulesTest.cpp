// Keep rules of a band as it prints: a band kept with its chain of child
// bands, a group header kept with its first row and the footers that close
// it, and a band taller than the page that the rules move only once. Read
// back from the prepared pages as "name@top" per page.
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

using KeepRules = EngineTest;

// Two rows of M, each followed by its child C and C's child C2, below a
// title of TitleMM.
TEST_F(KeepRules, BandKeptWithItsChildChain)
{
    const struct
    {
        const char *Name;
        double TitleMM, BandMM;
        bool KeepChild, ChildVisible;
        const char *Expected;
    } cases[] = {
        {"apart", 55, 10, false, true, "t@0 m@55 c@65 | c2@0 m@10 c@20 c2@30"},
        {"kept", 55, 10, true, true, "t@0 | m@0 c@10 c2@20 m@30 c@40 c2@50"},
        // An invisible child prints nothing, nor its own child: M fits alone.
        {"invisible child", 55, 10, true, false, "t@0 m@55 m@65"},
        // A chain taller than a page cannot be kept: it does not move off a
        // page that holds nothing yet (that would only leave it empty).
        {"taller than a page", 0, 30, true, true, "m@0 c@30 | c2@0 | m@0 c@30 | c2@0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OnePageReport w;
        if (c.TitleMM > 0)
            LabelBand<TDQBandReportTitle>(w.Page, "T", 0, c.TitleMM);
        auto *m = LabelBand<TDQBandMasterData>(w.Page, "M", 100, c.BandMM);
        m->SetDataSetName("2");
        m->SetKeepChild(c.KeepChild);
        m->SetChildBandName("C");
        auto *child = LabelBand<TDQBandChild>(w.Page, "C", 200, c.BandMM);
        child->SetChildBandName("C2");
        child->SetVisible(c.ChildVisible);
        LabelBand<TDQBandChild>(w.Page, "C2", 300, c.BandMM);
        EXPECT_EQ(w.Places(), c.Expected);
    }
}

// A group header with KeepFooter needs room for itself, the headers inside
// it, one row of its data band and every footer of those groups; otherwise
// it starts on the next page. Two rows under a title of TitleMM.
TEST_F(KeepRules, GroupHeaderKeptWithRowAndFooters)
{
    const struct
    {
        const char *Name;
        double TitleMM;
        bool KeepFooter, Inner;
        const char *Expected;
    } cases[] = {
        // Without the rule the header stays and the rows go on below it.
        {"apart", 55, false, false, "t@0 g@55 m@65 | m@0 gf@10"},
        {"kept", 55, true, false, "t@0 | g@0 m@10 m@20 gf@30"},
        // 45 + header, row and footer fit ...
        {"room for one group", 45, true, false, "t@0 g@45 m@55 | m@0 gf@10"},
        // ... but not with an inner group's header and footer as well.
        {"inner group counted", 45, true, true, "t@0 | g@0 i@10 m@20 m@30 if@40 gf@50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OnePageReport w;
        LabelBand<TDQBandReportTitle>(w.Page, "T", 0, c.TitleMM);
        auto *g = LabelBand<TDQBandGroupHeader>(w.Page, "G", 100);
        g->SetGroupCondition(QStringLiteral("1"));
        g->SetKeepFooter(c.KeepFooter);
        if (c.Inner)
            LabelBand<TDQBandGroupHeader>(w.Page, "I", 110)->SetGroupCondition(QStringLiteral("2"));
        LabelBand<TDQBandMasterData>(w.Page, "M", 120)->SetDataSetName("2");
        if (c.Inner)
            LabelBand<TDQBandGroupFooter>(w.Page, "IF", 130)->SetGroupHeaderBandName(QStringLiteral("I"));
        LabelBand<TDQBandGroupFooter>(w.Page, "GF", 140)->SetGroupHeaderBandName(QStringLiteral("G"));
        EXPECT_EQ(w.Places(), c.Expected);
    }
}

// A band that may split and does not fit even on a fresh page: the keep
// rule takes it to the next page, where it starts splitting at once rather
// than moving on again and leaving that page empty.
TEST_F(KeepRules, MovedBandThatCannotFitSplitsWhereItLands)
{
    OnePageReport w;
    LabelBand<TDQBandReportTitle>(w.Page, "T", 0, 55);
    auto *m = LabelBand<TDQBandMasterData>(w.Page, "M", 100, 90);
    m->SetDataSetName("1");
    m->SetAllowSplit(true);
    m->SetKeepChild(true);
    m->SetChildBandName("C");
    LabelBand<TDQBandChild>(w.Page, "C", 200);
    EXPECT_EQ(w.Places(), "t@0 | m@0 | c@0");
}
