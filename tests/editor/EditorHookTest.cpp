// Hooks between the editor's parts: handler lists whose entries belong to a
// connection, the notify chain's order and error routing, and an editor and
// its highlighter going in either order.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "report/editor/CodeHighlighterPas.h"
#include "tests/editor/EditorTestSupport.h"

TEST(EditorHooks, NotifyChainRunsInOrderAndRoutesErrors)
{
    enum Route { NoHandler, Continue, Stop, HandlerThrows };
    struct Case
    {
        Route route;
        QStringList ran;
        bool throwsOwn;    // the handler's error passes on
        bool throwsChain;  // the chain's own error
    };
    const Case cases[] = {
        {NoHandler, {"first", "failing"}, true, false},
        {Continue, {"first", "failing", "last"}, false, false},
        {Stop, {"first", "failing"}, false, false},
        {HandlerThrows, {"first", "failing"}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.route));
        int sender = 0;
        TCodeNotifyEventChain chain(&sender);
        QStringList ran;
        void *seenSender = nullptr;
        TCodeConnection a = chain.Add([&](void *s) {
            ran << "first";
            seenSender = s;
        });
        TCodeConnection b = chain.Add([&](void *) {
            ran << "failing";
            throw Exception(QStringLiteral("bad handler"));
        });
        TCodeConnection d = chain.Add([&](void *) { ran << "last"; });
        if (c.route != NoHandler)
            chain.ExceptionHandler = [&](void *, const Exception &e, bool &go) {
                EXPECT_EQ(e.Message(), QString("bad handler"));
                if (c.route == HandlerThrows)
                    throw Exception(QStringLiteral("again"));
                go = c.route == Continue;
            };
        bool own = false, chainError = false;
        try {
            chain.Fire();
        } catch (const ECodeMethodChain &) {
            chainError = true;
        } catch (const Exception &e) {
            own = e.Message() == QString("bad handler");
        }
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(seenSender, &sender);
        EXPECT_EQ(own, c.throwsOwn);
        EXPECT_EQ(chainError, c.throwsChain);
    }
}

TEST(EditorHooks, AConnectionOwnsItsEntryWhicheverSideGoesFirst)
{
    auto chain = std::make_unique<TCodeNotifyEventChain>();
    QStringList ran;
    TCodeConnection a = chain->Add([&](void *) { ran << "a"; });
    // Moved, the entry stays; assigned over, the old entry goes.
    TCodeConnection moved = std::move(a);
    TCodeConnection b = chain->Add([&](void *) { ran << "b"; });
    b = chain->Add([&](void *) { ran << "c"; });
    EXPECT_EQ(chain->Count(), 2);
    chain->Fire();
    EXPECT_EQ(ran, QStringList({"a", "c"}));
    // A handler dropped by an earlier one of the same run is not called,
    // nor is one added during the run.
    TCodeConnection victim, added;
    TCodeConnection dropper = chain->Add([&](void *) {
        victim.Disconnect();
        added = chain->Add([&](void *) { ran << "added"; });
    });
    victim = chain->Add([&](void *) { ran << "victim"; });
    ran.clear();
    chain->Fire();
    EXPECT_EQ(ran, QStringList({"a", "c"}));
    EXPECT_FALSE(victim.Connected());
    // The list goes first: its connections are left with nothing to undo.
    EXPECT_TRUE(moved.Connected());
    chain.reset();
    EXPECT_FALSE(moved.Connected());
    moved.Disconnect();
}

// A highlighter kept while editors come and go: one that outlives its
// editor must no longer call it.
TEST(EditorHooks, AHighlighterOutlivesItsEditor)
{
    TCodePasHighlighter hl;
    FakeHost host;
    TCodeDefaultMetrics metrics{8, 16};
    auto edit = std::make_unique<TCustomCodeEdit>(&host, &metrics);
    edit->SetHighlighter(&hl);
    edit.reset();
    const size_t before = host.Invalidated.size();
    hl.KeywordAttribute()->SetForeground(0x0000FF);
    hl.SetEnabled(false);
    EXPECT_EQ(host.Invalidated.size(), before);
    // A later editor is hooked as usual.
    EditorFixture f;
    f.setLines({"begin end"});
    f.edit.SetHighlighter(&hl);
    f.host.Invalidated.clear();
    hl.SetEnabled(true);
    EXPECT_FALSE(f.host.Invalidated.empty());
}

TEST(EditorHooks, AnEditorOutlivesItsHighlighter)
{
    EditorFixture f;
    f.setLines({"{ open comment", "x := 1;"});
    auto hl = std::make_unique<TCodePasHighlighter>();
    f.edit.SetHighlighter(hl.get());
    EXPECT_EQ(f.edit.Lines()->Ranges(1), TCodePasHighlighter::rsBor);
    hl.reset();
    EXPECT_EQ(f.edit.Highlighter(), nullptr);
    // Editing and bracket matching go on without one.
    f.edit.SetCaretXY({1, 2});
    f.type("(a)");
    EXPECT_EQ(f.lines(), QStringList({"{ open comment", "(a)x := 1;"}));
    EXPECT_EQ(f.edit.GetMatchingBracketEx({1, 2}), BufferCoord(3, 2));
}
