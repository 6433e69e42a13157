// Command names, default key bindings, key translation and handler chains.
#include <gtest/gtest.h>

#include <QSet>

#include "platform/core/Stream.h"
#include "report/editor/CodeEditKeyConst.h"
#include "tests/editor/EditorTestSupport.h"

// Checks the way from a key press to an executed command: the names and numbers of commands, the
// default bindings and their lookup and storage, the handler chains, and the dispatch inside the
// editor. The first tests use the tables and collections alone; the last two go through an
// EditorFixture, where TranslateKeyCode turns key strokes into a command and CommandProcessor
// passes it through the callbacks and hooks. Many command numbers are written out, so a change to
// the numbering shows up here.
TEST(EditorCommands, NameTableHas101UniqueEntriesThatRoundTrip)
{
    QSet<QString> names;
    QSet<int> values;
    for (const auto &e : EditorCommandStrs) {
        names.insert(QString::fromLatin1(e.Name));
        values.insert(e.Value);
        int cmd = -1;
        // Looked up in upper case, while the way back must give the exact spelling of the table.
        ASSERT_TRUE(IdentToEditorCommand(QString::fromLatin1(e.Name).toUpper(), cmd)) << e.Name;
        EXPECT_EQ(cmd, e.Value);
        QString ident;
        ASSERT_TRUE(EditorCommandToIdent(e.Value, ident));
        EXPECT_EQ(ident, QString::fromLatin1(e.Name));
    }
    // Sets drop duplicates, so a repeated name or value would make one of them smaller than 101.
    EXPECT_EQ(names.size(), 101);
    EXPECT_EQ(values.size(), 101);
    // Spot checks on the layout of the numbers.
    const std::pair<const char *, int> pins[] = {
        {"ecSelLeft", 101}, {"ecSelGotoXY", 117}, {"ecSelWord", 198}, {"ecSelectAll", 199}, {"ecCopy", 201},
        {"ecGotoMarker9", 310}, {"ecSetMarker0", 351}, {"ecContextHelp", 490}, {"ecDeleteLastChar", 501},
        {"ecImeStr", 550}, {"ecPaste", 604}, {"ecShiftTab", 613}, {"ecToggleCaseBlock", 627},
        {"ecString", 630}, {"ecAutoCompletion", 650}, {"ecUserFirst", 1001},
    };
    for (const auto &[name, value] : pins) {
        int cmd = -1;
        EXPECT_TRUE(IdentToEditorCommand(QString::fromLatin1(name), cmd));
        EXPECT_EQ(cmd, value) << name;
    }
    QString ident;
    // Some commands have no name: 480 is the number ecGotFocus is processed under further down.
    EXPECT_FALSE(EditorCommandToIdent(480, ident));
    EXPECT_FALSE(EditorCommandToIdent(481, ident));
    int cmd = 0;
    EXPECT_TRUE(IdentToEditorCommand("ecselectall", cmd));
    EXPECT_EQ(cmd, 199);
    EXPECT_FALSE(IdentToEditorCommand("ecNoSuchCommand", cmd));
}

// Compares by position, so moving a binding fails as surely as changing one.
TEST(EditorKeyBindings, The82DefaultsInOrder)
{
    TCodeEditKeyStrokes k;
    k.ResetDefaults();
    ASSERT_EQ(k.Count(), 82);
    // Short names keep the rows below readable: CS is Ctrl with Shift, AS is Alt with Shift.
    const TShiftState N = ssNone, S = ssShift, C = ssCtrl, A = ssAlt, CS = ssCtrl | ssShift, AS = ssAlt | ssShift;
    struct Row
    {
        uint16_t key;
        TShiftState shift;
        TCodeEditorCommand cmd;
    };
    // Each row is key code, modifiers and command number. {67, C, 201} is Ctrl+C for ecCopy, and
    // the same command is also bound to Ctrl with key 45, so a command may occur more than once.
    const Row rows[82] = {
        {38, N, 3}, {38, S, 103}, {38, C, 211}, {40, N, 4}, {40, S, 104}, {40, C, 212},
        {37, N, 1}, {37, S, 101}, {37, C, 5}, {37, CS, 105}, {39, N, 2}, {39, S, 102}, {39, C, 6}, {39, CS, 106},
        {34, N, 10}, {34, S, 110}, {34, C, 14}, {34, CS, 114}, {33, N, 9}, {33, S, 109}, {33, C, 13}, {33, CS, 113},
        {36, N, 7}, {36, S, 107}, {36, C, 15}, {36, CS, 115}, {35, N, 8}, {35, S, 108}, {35, C, 16}, {35, CS, 116},
        {45, N, 223}, {45, C, 201}, {46, S, 603}, {45, S, 604}, {46, N, 502}, {8, N, 501}, {8, S, 501},
        {8, C, 504}, {8, A, 601}, {8, AS, 602}, {13, N, 509}, {13, S, 509}, {9, N, 612}, {9, S, 613},
        {112, N, 490}, {65, C, 199}, {67, C, 201}, {86, C, 604}, {88, C, 603}, {73, CS, 610}, {85, CS, 611},
        {77, C, 509}, {78, C, 510}, {84, C, 503}, {89, C, 507}, {89, CS, 506}, {90, C, 601}, {90, CS, 602},
        {48, C, 301}, {49, C, 302}, {50, C, 303}, {51, C, 304}, {52, C, 305}, {53, C, 306}, {54, C, 307},
        {55, C, 308}, {56, C, 309}, {57, C, 310}, {48, CS, 351}, {49, CS, 352}, {50, CS, 353}, {51, CS, 354},
        {52, CS, 355}, {53, CS, 356}, {54, CS, 357}, {55, CS, 358}, {56, CS, 359}, {57, CS, 360},
        {78, CS, 231}, {67, CS, 232}, {76, CS, 233}, {66, CS, 250},
    };
    for (int i = 0; i < 82; ++i) {
        const TCodeEditKeyStroke *s = k.Items(i);
        EXPECT_EQ(s->Key(), rows[i].key) << "binding " << i + 1;
        EXPECT_EQ(s->Shift(), rows[i].shift) << "binding " << i + 1;
        EXPECT_EQ(s->Command(), rows[i].cmd) << "binding " << i + 1;
        // None of the defaults is a two-stroke chord.
        EXPECT_EQ(s->Key2(), 0) << "binding " << i + 1;
    }
}

TEST(EditorKeyBindings, LookupsShortcutsAndConflicts)
{
    TCodeEditKeyStrokes k;
    k.ResetDefaults();
    // Lookups return an index into the collection, or -1 when nothing matches, so the result must
    // be checked before it goes to Items.
    EXPECT_EQ(k.Items(k.FindKeycode(67, ssCtrl))->Command(), ecCopy);
    EXPECT_EQ(k.Items(k.FindKeycode(67, ssCtrl | ssShift))->Command(), ecColumnSelect);
    EXPECT_EQ(k.FindKeycode(67, ssAlt), -1);
    // A chord whose first key matches is never a single-key hit.
    TCodeEditKeyStroke *chord = k.Add();
    chord->SetKey(81);
    chord->SetShift(ssCtrl);
    chord->SetKey2(75);
    chord->SetCommand(ecUserFirst);
    EXPECT_EQ(k.FindKeycode(81, ssCtrl), -1);
    // The chord was added last, so its index is Count() - 1.
    EXPECT_EQ(k.FindKeycode2(81, ssCtrl, 75, ssNone), k.Count() - 1);
    // The modifiers sit above the key code: 0x4000 for Ctrl plus 0x2000 for Shift gives 0x6000. A
    // key that does not fit in the low byte, such as 300, gives 0.
    EXPECT_EQ(ShortCut(67, ssCtrl | ssShift), 0x6000 + 67);
    EXPECT_EQ(ShortCut(300, ssCtrl), 0);
    // Own value and 0 never conflict; another binding's pair does.
    TCodeEditKeyStroke *copy = k.Items(k.FindCommand(ecCopy));
    EXPECT_NO_THROW(copy->SetShortCut(copy->GetShortCut()));
    TCodeEditKeyStroke *fresh = k.Add();
    EXPECT_NO_THROW(fresh->SetShortCut(0));
    try {
        // Ctrl with key 67 already belongs to ecCopy.
        fresh->SetShortCut(ShortCut(67, ssCtrl));
        ADD_FAILURE() << "no conflict reported";
    } catch (const ECodeKeyError &e) {
        EXPECT_EQ(e.Message(), QString("Shortcut already exists"));
    }
    // The refused call must leave the binding as it was, with no key set.
    EXPECT_EQ(fresh->Key(), 0);
}

// Saves the defaults, loads them into a second collection, then offers that collection a stream
// too short for its count.
TEST(EditorKeyBindings, StreamRoundTripAndDamagedCount)
{
    TCodeEditKeyStrokes k;
    k.ResetDefaults();
    TMemoryStream ms;
    k.SaveToStream(&ms);
    // A four-byte count, then 10 bytes for each binding: 824 in all.
    EXPECT_EQ(ms.Size(), 4 + 82 * 10);
    // Writing leaves the position at the end, so the stream is rewound before reading.
    ms.SetPosition(0);
    TCodeEditKeyStrokes back;
    back.LoadFromStream(&ms);
    ASSERT_EQ(back.Count(), 82);
    EXPECT_EQ(back.Items(81)->Command(), ecMatchBracket);
    // A count the stream cannot hold is refused before anything is read.
    TMemoryStream bad;
    // After the four bytes of the count only two are left, too few for even one binding.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    bad.WriteBuffer(bytes, sizeof bytes);
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(&bad), EReadError);
    // back held 82 bindings before; a refused load leaves it empty, not with the old ones.
    EXPECT_EQ(back.Count(), 0);
}

// Records which handlers ran, in order, while the chain is changed between and during runs.
TEST(EditorKeyBindings, HandlerChainsRunNewestFirstAndStopOnConsumedKey)
{
    TCodeEditKbdHandler h;
    QStringList seen;
    // The returned connection decides how long the handler stays in the chain, so it has to be
    // kept in a variable.
    TCodeConnection oldest = h.KeyDown.Add([&](void *, uint16_t &, TShiftState) { seen << "old"; });
    // Added later and so called first; setting the key to 0 marks it as consumed and ends the run
    // before "old".
    TCodeConnection consumer = h.KeyDown.Add([&](void *, uint16_t &key, TShiftState) {
        seen << "new";
        key = 0;
    });
    uint16_t key = 65;
    h.ExecuteKeyDown(nullptr, key, 0);
    EXPECT_EQ(seen, QStringList({"new"}));
    // Dropping a connection takes out its own entry only.
    consumer.Disconnect();
    {
        // Leaves the chain at the closing brace, when the connection is destroyed.
        TCodeConnection scoped = h.KeyDown.Add([&](void *, uint16_t &, TShiftState) { seen << "scoped"; });
        seen.clear();
        // The key is passed by reference and an earlier handler set it to 0, so it is set again
        // for each run.
        key = 65;
        h.ExecuteKeyDown(nullptr, key, 0);
        EXPECT_EQ(seen, QStringList({"scoped", "old"}));
    }
    seen.clear();
    key = 65;
    h.ExecuteKeyDown(nullptr, key, 0);
    EXPECT_EQ(seen, QStringList({"old"}));
    EXPECT_EQ(h.KeyDown.Count(), 1);
    // A handler dropped by an earlier one of the same run is not called,
    // nor is one added during the run.
    TCodeConnection victim = h.KeyPress.Add([&](void *, QChar &) { seen << "victim"; });
    // Declared outside the handler: a connection local to it would drop the added handler as soon
    // as the handler returned.
    TCodeConnection adder;
    // Added after victim and therefore run before it, which is what lets it drop victim in time.
    TCodeConnection dropper = h.KeyPress.Add([&](void *, QChar &) {
        seen << "dropper";
        victim.Disconnect();
        adder = h.KeyPress.Add([&](void *, QChar &) { seen << "added"; });
    });
    seen.clear();
    QChar ch('a');
    h.ExecuteKeyPress(nullptr, ch);
    EXPECT_EQ(seen, QStringList({"dropper"}));
    // A handler that raises the same event again is not re-entered.
    int runs = 0;
    // Raises the event it is handling. Without the guard in the chain this would recurse without
    // end; with it the inner call runs nothing.
    TCodeConnection reentrant = h.MouseDown.Add([&](void *, int, TShiftState, int, int) {
        ++runs;
        h.ExecuteMouseDown(nullptr, 0, 0, 0, 0);
    });
    h.ExecuteMouseDown(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(runs, 1);
}

// A stroke that may start a chord gives ecNone and is kept as pending. The next stroke either
// completes the chord or is translated by itself, and in both cases the pending one is used up.
TEST(EditorDispatch, ChordsTranslateAndPendingKeyRules)
{
    EditorFixture f;
    f.edit.AddKey(ecUserFirst + 5, 81, ssCtrl, 75, ssNone); // Ctrl+Q, K
    void *data = nullptr;
    EXPECT_EQ(f.edit.TranslateKeyCode(81, ssCtrl, data), ecNone); // remembered
    EXPECT_EQ(f.edit.TranslateKeyCode(75, ssNone, data), ecUserFirst + 5);
    // A first stroke followed by one that completes nothing is translated alone.
    f.edit.TranslateKeyCode(81, ssCtrl, data);
    EXPECT_EQ(f.edit.TranslateKeyCode(67, ssCtrl, data), ecCopy);
    // Keys outside 48..145 clear the pending key instead of becoming it.
    f.edit.TranslateKeyCode(81, ssCtrl, data);
    // 146 lies just above the range and 47 further down just below it. The K that follows gives
    // ecNone, which shows the pending stroke is gone; otherwise it would complete the chord.
    EXPECT_EQ(f.edit.TranslateKeyCode(146, ssNone, data), ecNone);
    EXPECT_EQ(f.edit.TranslateKeyCode(75, ssNone, data), ecNone);
    f.edit.TranslateKeyCode(81, ssCtrl, data);
    EXPECT_EQ(f.edit.TranslateKeyCode(47, ssNone, data), ecNone);
    EXPECT_EQ(f.edit.TranslateKeyCode(75, ssNone, data), ecNone);
}

// Each callback and hook writes to one log, so the comparison checks both which of them ran and in
// what order.
TEST(EditorDispatch, CommandProcessorOrderAndHookedHandlers)
{
    EditorFixture f;
    f.setLines({"abc"});
    QStringList log;
    int data = 0;
    f.edit.OnProcessCommand = [&](TCustomCodeEdit *, TCodeEditorCommand &c, QChar &, void *) { log << QString("process %1").arg(c); };
    f.edit.OnProcessUserCommand = [&](TCustomCodeEdit *, TCodeEditorCommand &c, QChar &, void *) { log << QString("user %1").arg(c); };
    f.edit.OnCommandProcessed = [&](TCustomCodeEdit *, TCodeEditorCommand &c, QChar &, void *) { log << QString("processed %1").arg(c); };
    bool swallow = false;
    // The pointer given at registration comes back as the last argument of each call. It is read
    // when the hook runs, so the value 7 set after registration is the one logged.
    TCodeConnection hook1 = f.edit.RegisterCommandHandler([&](TCustomCodeEdit *, bool after, bool &handled, TCodeEditorCommand &c, QChar &, void *, void *hd) {
        log << QString("hook1 %1 %2 %3").arg(after).arg(c).arg(*static_cast<int *>(hd));
        if (swallow && !after)
            handled = true;
    }, &data);
    TCodeConnection hook2 = f.edit.RegisterCommandHandler([&](TCustomCodeEdit *, bool after, bool &, TCodeEditorCommand &c, QChar &, void *, void *) {
        log << QString("hook2 %1 %2").arg(after).arg(c);
    }, nullptr);
    // A null handler is not registered: the connection is not connected and the count stays at 2.
    TCodeConnection none = f.edit.RegisterCommandHandler(nullptr, nullptr);
    EXPECT_FALSE(none.Connected());
    EXPECT_EQ(f.edit.HookedCommandHandlersCount(), 2);
    data = 7;
    f.cmd(ecGotFocus);
    // Hooks run twice around the command, in the order they were registered: first with after = 0,
    // then with after = 1.
    EXPECT_EQ(log, QStringList({"process 480", "hook1 0 480 7", "hook2 0 480", "hook1 1 480 7", "hook2 1 480", "processed 480"}));
    EXPECT_EQ(f.lines(), QStringList({"abc"}));
    log.clear();
    f.cmd(ecUserFirst + 3);
    // Numbers in the user range go to OnProcessUserCommand in place of OnProcessCommand; the hooks
    // and the final callback are the same.
    EXPECT_EQ(log, QStringList({"user 1004", "hook1 0 1004 7", "hook2 0 1004", "hook1 1 1004 7", "hook2 1 1004", "processed 1004"}));
    log.clear();
    swallow = true; // every handler still runs; the command then does nothing
    f.cmd(ecChar, 'x');
    // A handled command reaches OnCommandProcessed as 0, and the second round of hooks is left
    // out.
    EXPECT_EQ(log, QStringList({"process 511", "hook1 0 511 7", "hook2 0 511", "processed 0"}));
    EXPECT_EQ(f.lines(), QStringList({"abc"}));
    swallow = false;
    hook1.Disconnect();
    hook2.Disconnect();
    EXPECT_EQ(f.edit.HookedCommandHandlersCount(), 0);
    // A process handler may turn one command into another.
    f.edit.OnProcessCommand = [](TCustomCodeEdit *, TCodeEditorCommand &c, QChar &, void *) {
        if (c == ecChar)
            c = ecSelectAll;
    };
    f.cmd(ecChar, 'y');
    EXPECT_EQ(f.lines(), QStringList({"abc"}));
    EXPECT_EQ(f.edit.SelText(), QString("abc"));
}
