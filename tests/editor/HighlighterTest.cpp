// Highlighter framework and the Pascal highlighter.
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "report/editor/CodeHighlighterPas.h"
#include "tests/editor/HighlighterScan.h"

namespace {
using P = TCodePasHighlighter;

// Tokens other than blanks.
std::vector<Tok> Words(TCodeCustomHighlighter &h, const QStringList &lines)
{
    // Drops the blanks so the expected lists name only visible tokens. As with Scan, they are the
    // tokens of the last line; earlier lines only set the range.
    return ScanWords(h, lines, P::tkSpace);
}
} // namespace

// Collects the hash of each keyword in a set, where a collision would show as a size below 111,
// then scans each word twice: once where its context makes it reserved and once alone.
TEST(PascalHighlighter, The111KeywordsHashToDistinctSlotsAndScanAsKeywords)
{
    QSet<unsigned> hashSlots;
    for (const char *kw : P::KeyWords)
        hashSlots.insert(P::HashOf(QLatin1String(kw)));
    EXPECT_EQ(hashSlots.size(), 111);
    // With every condition met (property or exports range, package source, newest
    // version) each keyword is a reserved word; in plain code only the 77
    // unconditional ones and the versioned ones are.
    P h;
    int plainKeys = 0;
    for (const char *kw : P::KeyWords) {
        const QString w = QLatin1String(kw);
        // The leading word puts the highlighter into the range where the context words count.
        // "name" needs exports, the others are tried after property.
        auto toks = Scan(h, {(w == "name" ? "exports " : "property ") + w});
        // Leading word, blank and the keyword itself, hence index 2 below.
        ASSERT_EQ(toks.size(), 3u) << kw;
        EXPECT_EQ(toks[2].kind, P::tkKey) << kw;
        // Scan resets the range first, so the property or exports of the line before has no
        // effect. Upper case shows that letter case does not matter.
        toks = Scan(h, {w.toUpper()});
        if (toks[0].kind == P::tkKey)
            ++plainKeys;
    }
    // Not keywords outside property or exports: read write stored nodefault
    // implements readonly writeonly index name.
    EXPECT_EQ(plainKeys, 111 - 9);
}

// Compares text and kind of the visible tokens, with a new highlighter for each row so nothing
// carries over.
TEST(PascalHighlighter, TokenTable)
{
    struct Case
    {
        QStringList lines;
        std::vector<Tok> expect;
    };
    // In rows with several lines only the last one is compared: after "{ open" the text "still }"
    // is a single comment. "1..2" must split into 1, .. and 2 instead of reading "1." as a float,
    // and a doubled quote stays inside its string.
    const Case cases[] = {
        {{"Begin beginx END"}, {{"Begin", P::tkKey}, {"beginx", P::tkIdentifier}, {"END", P::tkKey}}},
        {{"property X: Integer read FX;"},
         {{"property", P::tkKey}, {"X", P::tkIdentifier}, {":", P::tkSymbol}, {"Integer", P::tkIdentifier},
          {"read", P::tkKey}, {"FX", P::tkIdentifier}, {";", P::tkSymbol}}},
        {{"read name"}, {{"read", P::tkIdentifier}, {"name", P::tkIdentifier}}},
        {{"exports F name 'x';"},
         {{"exports", P::tkKey}, {"F", P::tkIdentifier}, {"name", P::tkKey}, {"'x'", P::tkString}, {";", P::tkSymbol}}},
        {{"$5E 1.5e-3 12 #13#10 1..2"},
         {{"$5E", P::tkHex}, {"1.5e-3", P::tkFloat}, {"12", P::tkNumber}, {"#13", P::tkChar}, {"#10", P::tkChar},
          {"1", P::tkNumber}, {"..", P::tkSymbol}, {"2", P::tkNumber}}},
        {{"{$R+} x"}, {{"{$R+}", P::tkDirec}, {"x", P::tkIdentifier}}},
        {{"a := 'it''s' // note"}, {{"a", P::tkIdentifier}, {":=", P::tkSymbol}, {"'it''s'", P::tkString}, {"// note", P::tkComment}}},
        {{"(* c *) (. <> <= >= @@"},
         {{"(* c *)", P::tkComment}, {"(.", P::tkSymbol}, {"<>", P::tkSymbol}, {"<=", P::tkSymbol},
          {">=", P::tkSymbol}, {"@@", P::tkSymbol}}},
        {{"s := '中文'; 中"},
         {{"s", P::tkIdentifier}, {":=", P::tkSymbol}, {"'中文'", P::tkString}, {";", P::tkSymbol}, {"中", P::tkUnknown}}},
        {{"{ open", "still }"}, {{"still }", P::tkComment}}},
        {{"asm", "mov eax, 1 { c }", "end"}, {{"end", P::tkKey}}},
        {{"asm", "mov { c }"}, {{"mov", P::tkAsm}, {"{ c }", P::tkComment}}},
        {{"'open"}, {{"'open", P::tkString}}},
    };
    for (const Case &c : cases) {
        P h;
        EXPECT_EQ(Words(h, c.lines), c.expect) << c.lines.join(" | ").toStdString();
    }
}

// Checks the state handed to the next line. A comment opened inside asm has a range of its own, so
// closing it returns to assembler: "{ x }" after "asm" ends in rsAsm, while "{ open" alone ends in
// rsBor.
TEST(PascalHighlighter, RangesCarryAcrossLines)
{
    struct Case
    {
        QStringList lines;
        P::TRangeState end;
    };
    const Case cases[] = {
        {{"x := 1;"}, P::rsUnKnown},       {{"{ open"}, P::rsBor},
        {{"(* open"}, P::rsAnsi},          {{"{$IFDEF"}, P::rsDirective},
        {{"asm"}, P::rsAsm},               {{"asm { open"}, P::rsBorAsm},
        {{"asm", "(* x"}, P::rsAnsiAsm},   {{"asm", "{$x"}, P::rsDirectiveAsm},
        {{"asm", "{ x }"}, P::rsAsm},      {{"property A"}, P::rsProperty},
        {{"property A;"}, P::rsUnKnown},   {{"exports"}, P::rsExports},
        {{"{ a", "b }"}, P::rsUnKnown},    {{"asm", "end"}, P::rsUnKnown},
    };
    for (const Case &c : cases) {
        P h;
        TCodeRange r = -2;
        // r is written after every line, so it ends up with the range of the last one.
        Scan(h, c.lines, &r);
        EXPECT_EQ(r, c.end) << c.lines.join(" | ").toStdString();
    }
}

// Version and package source affect each other, so the order of the calls matters here.
TEST(PascalHighlighter, VersionsAndPackageSource)
{
    P h;
    h.SetDelphiVersion(dvDelphi1);
    EXPECT_FALSE(h.PackageSource());
    // In the first version // starts no comment, so the first token is a symbol.
    EXPECT_EQ(Words(h, {"// x"})[0].kind, P::tkSymbol);
    EXPECT_EQ(Words(h, {"cdecl"})[0].kind, P::tkIdentifier);
    EXPECT_EQ(Words(h, {"package"})[0].kind, P::tkIdentifier);
    // Switching package source on also raises the version from 1 to 3, the first check after it.
    h.SetPackageSource(true);
    EXPECT_EQ(h.DelphiVersion(), dvDelphi3);
    EXPECT_EQ(Words(h, {"package cdecl"})[0].kind, P::tkKey);
    // Still a plain name at version 3; it becomes a keyword once the version is set to 8.
    EXPECT_EQ(Words(h, {"sealed"})[0].kind, P::tkIdentifier);
    h.SetDelphiVersion(dvDelphi8);
    EXPECT_EQ(Words(h, {"sealed"})[0].kind, P::tkKey);
}

TEST(HighlighterFramework, CaseCharClassesAndExpandedTokens)
{
    P h;
    // The first token is ready after SetLine, with no call to Next.
    h.SetLine("BEGIN end", 0);
    EXPECT_EQ(h.GetToken(), QString("BEGIN"));
    EXPECT_TRUE(h.IsCurrentToken("begin"));
    for (QChar c : {QChar('%'), QChar('_'), QChar('a'), QChar('5'), QChar(0x4E2D)})
        EXPECT_FALSE(h.IsWordBreakChar(c)) << int(c.unicode());
    // The two questions are answered independently: % and U+4E2D do not break a word and yet count
    // as white here.
    for (QChar c : {QChar(' '), QChar('\t'), QChar(0), QChar('%'), QChar(0x4E2D)})
        EXPECT_TRUE(h.IsWhiteChar(c)) << int(c.unicode());
    // A filler cell before a wide glyph belongs to the glyph's token.
    const QString line = QString::fromUtf8("a中");
    // The line has 2 characters and its expanded form 3, with the filler at index 1. The token is
    // therefore one character long in the line but starts at 1 and covers two cells when expanded,
    // and position 2, the end of the line, maps to 3.
    const QString expanded = QString("a") + QChar(0xE000) + QString::fromUtf8("中");
    h.SetLineExpandedAtWideGlyphs(line, expanded, 0);
    h.Next(); // past "a"
    EXPECT_EQ(h.GetToken(), QString::fromUtf8("中"));
    EXPECT_EQ(h.GetExpandedTokenPos(), 1);
    EXPECT_EQ(h.GetExpandedToken().size(), 2);
    EXPECT_EQ(h.PosToExpandedPos(2), 3);
}

TEST(HighlighterFramework, ChangeNotificationsAreDeferredInUpdates)
{
    P h;
    int fired = 0;
    // Starts as neither of the two senders expected below, so a callback that fails to set it is
    // noticed.
    void *lastSender = reinterpret_cast<void *>(1);
    TCodeConnection hook = h.HookAttrChangeEvent([&](void *s) {
        ++fired;
        lastSender = s;
    });
    h.EndUpdate(); // without a BeginUpdate: nothing
    EXPECT_EQ(fired, 0);
    // Outside an update a change is reported at once, with the attribute as sender.
    h.KeyAttri->SetForeground(0x0000FF);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(lastSender, h.KeyAttri);
    // Calls nest, and only the outermost EndUpdate reports. The two changes inside become one
    // event, whose sender is null because it stands for no single attribute.
    h.BeginUpdate();
    h.BeginUpdate();
    h.KeyAttri->SetForeground(0x00FF00);
    h.CommentAttri->SetStyle({});
    h.EndUpdate();
    EXPECT_EQ(fired, 1);
    h.EndUpdate();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(lastSender, nullptr);
    hook.Disconnect();
    h.KeyAttri->SetForeground(0);
    EXPECT_EQ(fired, 2);
    // Attributes come in alphabetical order of storage names.
    EXPECT_EQ(h.GetAttribCount(), 12);
    EXPECT_EQ(h.GetAttribute(0)->Name(), QString("Assembler"));
    EXPECT_EQ(h.GetAttribute(11)->Name(), QString("Symbol"));
    // Valid indexes run from 0 to 11; one past the end gives null instead of failing.
    EXPECT_EQ(h.GetAttribute(12), nullptr);
}

// All entries share key 3, so the chain order depends on word length alone. Words of equal length
// keep the order they were added in: "cd" goes behind "ab" but before "abc".
TEST(HighlighterFramework, KeywordBucketsOrderByLength)
{
    TCodeHashEntryList l;
    l.Put(3, std::make_unique<TCodeHashEntry>("ab", 1));
    l.Put(3, std::make_unique<TCodeHashEntry>("abc", 2));
    l.Put(3, std::make_unique<TCodeHashEntry>("cd", 3));
    l.Put(3, std::make_unique<TCodeHashEntry>("cde", 4));
    QStringList order;
    for (TCodeHashEntry *e = l.Get(3); e; e = e->Next.get())
        order << e->Keyword;
    EXPECT_EQ(order, QStringList({"ab", "cd", "abc", "cde"}));
    try {
        // Differs from "abc" in case only and must be refused; the message names the word already
        // stored.
        l.Put(3, std::make_unique<TCodeHashEntry>("ABC", 5));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QString("Keyword \"abc\" already in list"));
    }
    EXPECT_EQ(l.Get(99), nullptr);
    QStringList words;
    // A character the callback rejects separates words, and runs of separators such as ", "
    // produce no empty word. Each word is passed on with the given kind, 7.
    EnumerateKeywords(7, " one, two ,three", [](QChar c) { return c.isLetter(); },
                      [&](const QString &w, int k) { words << QString("%1:%2").arg(w).arg(k); });
    EXPECT_EQ(words, QStringList({"one:7", "two:7", "three:7"}));
}
