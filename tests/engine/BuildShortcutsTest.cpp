// The short ways a build takes through its hot paths give the answers of
// the long ones: memo atoms written in one piece, page compression with a
// checksum of its own, field names answered from a short list, group
// values compared as texts first, and the report's before-print relay
// skipped when it has nothing to do.
#include <gtest/gtest.h>

#include <QStringList>

#include <zlib.h>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/model/Dataset.h"
#include "report/model/RecentNames.h"
#include "report/model/ReportStream.h"
#include "report/model/ZStreams.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

QByteArray ShortcutBytes(TMemoryStream &aStream)
{
    return QByteArray(static_cast<const char *>(aStream.Memory()), static_cast<qsizetype>(aStream.Size()));
}

// Adler-32 the plain way, byte after byte.
uint32_t ShortcutAdler(const QByteArray &aData)
{
    uint32_t s1 = 1, s2 = 0;
    for (const char c : aData) {
        s1 = (s1 + static_cast<unsigned char>(c)) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return s2 << 16 | s1;
}

QByteArray ShortcutNoise(qsizetype aSize, uint32_t aSeed)
{
    QByteArray out(aSize, Qt::Uninitialized);
    uint32_t x = aSeed;
    for (char &c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

QByteArray ShortcutPageText(int aRows)
{
    QByteArray text;
    for (int i = 0; i < aRows; ++i)
        text += "Memo" + QByteArray::number(i) + " Region " + QByteArray::number(i % 5) + " 北京市 " +
                QByteArray::number(i * 7919 % 1000) + "\r\n";
    return text;
}

} // namespace

// Lengths around the 16-byte steps and the blocks after which the sums are
// reduced, bytes that make the sums largest, and text.
TEST(BuildShortcuts, AdlerChecksumMatchesTheBytewaySums)
{
    const struct
    {
        const char *Name;
        QByteArray Data;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("a")},
        {"15 bytes", QByteArray(15, '\x7f')},
        {"16 bytes", QByteArray(16, '\x80')},
        {"17 bytes", QByteArray(17, '\x01')},
        {"one block of 0xFF", QByteArray(5552, '\xff')},
        {"a block and a byte of 0xFF", QByteArray(5553, '\xff')},
        {"a megabyte of 0xFF", QByteArray(1 << 20, '\xff')},
        {"noise", ShortcutNoise(100003, 2463534242u)},
        {"page text", ShortcutPageText(500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DQAdler32(1, c.Data.constData(), size_t(c.Data.size())), ShortcutAdler(c.Data));
        // Going on from a checksum: the halves give the whole.
        const qsizetype half = c.Data.size() / 2 + 3 < c.Data.size() ? c.Data.size() / 2 + 3 : c.Data.size();
        const uint32_t first = DQAdler32(1, c.Data.constData(), size_t(half));
        EXPECT_EQ(DQAdler32(first, c.Data.constData() + half, size_t(c.Data.size() - half)), ShortcutAdler(c.Data));
        // Nothing more, not even a buffer: the sum stands.
        EXPECT_EQ(DQAdler32(first, nullptr, 0), first);
    }
}

// The one-shot compressor writes the bytes of zlib's own one-call
// compression at the zlib levels, and its own deflate data at the fastest
// one; all inflate back through zlib itself and through the stream reader,
// and the deflater a thread keeps is reset or remade as the level changes
// from call to call.
TEST(BuildShortcuts, OneShotCompressionWritesZlibsBytes)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("x"), ShortcutPageText(2000), ShortcutNoise(300000, 7u)};
    const struct
    {
        TZCompressionLevel Level;
        int Zlib;
        bool ZlibBytes;
    } levels[] = {{zcNone, 0, true}, {zcFastest, 1, false}, {zcDefault, Z_DEFAULT_COMPRESSION, true}, {zcMax, 9, true}};
    for (int round = 0; round < 2; ++round)
        for (const auto &level : levels)
            for (const QByteArray &plain : inputs) {
                SCOPED_TRACE(testing::Message() << "round " << round << " level " << level.Zlib << " size "
                                                << plain.size());
                uLongf size = compressBound(static_cast<uLong>(plain.size()));
                QByteArray expected(static_cast<qsizetype>(size), '\0');
                ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(expected.data()), &size,
                                    reinterpret_cast<const Bytef *>(plain.constData()),
                                    static_cast<uLong>(plain.size()), level.Zlib),
                          Z_OK);
                expected.resize(static_cast<qsizetype>(size));
                const QByteArray shot = DQZCompressBuffer(plain.constData(), plain.size(), level.Level);
                if (level.ZlibBytes) {
                    EXPECT_EQ(shot.toHex(), expected.toHex());
                } else {
                    // zlib's header at the level, and no larger than zlib
                    // makes it but for a few bytes.
                    EXPECT_EQ(shot.left(2).toHex(), expected.left(2).toHex());
                    EXPECT_LE(shot.size(), expected.size() + 16);
                    uLongf got = static_cast<uLongf>(plain.size()) + 1;
                    QByteArray byZlib(static_cast<qsizetype>(got), '\0');
                    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(byZlib.data()), &got,
                                         reinterpret_cast<const Bytef *>(shot.constData()),
                                         static_cast<uLong>(shot.size())),
                              Z_OK);
                    byZlib.resize(static_cast<qsizetype>(got));
                    EXPECT_EQ(byZlib, plain);
                }
                TMemoryStream packed;
                packed.WriteBuffer(shot.constData(), shot.size());
                packed.SetPosition(0);
                TZDecompressionStream unz(&packed);
                QByteArray back(plain.size() + 1, '\0');
                EXPECT_EQ(unz.Read(back.data(), back.size()), plain.size());
                back.chop(1);
                EXPECT_EQ(back, plain);
            }
    EXPECT_THROW(DQZCompressBuffer("", -1, zcFastest), EZCompressionError);
}

// The memo atom written from the lines directly is the one of their joined
// text: plain ASCII up to the 512 characters written without conversion,
// and past it or with other characters the general form.
TEST(BuildShortcuts, MemoLinesWriteTheBytesOfTheirJoinedText)
{
    const struct
    {
        const char *Name;
        QStringList Lines;
    } cases[] = {
        {"no lines", {}},
        {"one empty line", {QString()}},
        {"one line", {QStringLiteral("Region 1")}},
        {"two lines", {QStringLiteral("Customer total"), QStringLiteral("12.5")}},
        {"510 characters and a break", {QString(510, u'a')}},
        {"511 characters and a break", {QString(511, u'a')}},
        {"two lines past 512", {QString(300, u'a'), QString(300, u'b')}},
        {"Chinese", {QString::fromUtf8("北京市"), QStringLiteral("x")}},
        {"a control character", {QStringLiteral("tab\there")}},
        {"Latin-1 past ASCII", {QString::fromUtf8("café")}},
        {"a lone surrogate", {QString(QChar(0xD800))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList list;
        for (const QString &line : c.Lines)
            list.Add(line);
        TMemoryStream direct, joined;
        DQWriteUnicodeMemo(&direct, &list);
        DQWriteUnicodeMemoText(&joined, DQLinesToText(c.Lines));
        EXPECT_EQ(ShortcutBytes(direct).toHex(' '), ShortcutBytes(joined).toHex(' '));
        // The same through a record buffer, which takes the bytes directly.
        TMemoryStream target;
        {
            TDQRecordBuffer buffer(&target);
            DQWriteUnicodeMemo(&buffer, &list);
            buffer.Flush();
        }
        EXPECT_EQ(ShortcutBytes(target), ShortcutBytes(joined));
        direct.SetPosition(0);
        EXPECT_EQ(DQReadUnicodeMemoText(&direct), DQLinesToText(c.Lines));
    }
}

TEST(BuildShortcuts, StringAtomIsItsLengthMarkAndUnits)
{
    const struct
    {
        QString Text;
        const char *Hex;
    } cases[] = {
        {QString(), "0000"},
        {QStringLiteral("AB"), "0400ffff41004200"},
        {QString::fromUtf8("北"), "0300ffff1753"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hex);
        TMemoryStream s;
        DQWriteString(&s, c.Text);
        EXPECT_EQ(ShortcutBytes(s).toHex(), QByteArray(c.Hex));
        s.SetPosition(0);
        EXPECT_EQ(DQReadString(&s), c.Text);
    }
}

namespace {

struct ShortcutFields : TObject
{
    QStringList Names;
    int Lists = 0;
    void Fields(TObject *, TStrings *aList)
    {
        ++Lists;
        for (const QString &n : Names)
            aList->Add(n);
    }
};

} // namespace

// More names than the short list holds, asked round after round in other
// cases and as other string objects: every answer is the one the listed
// names give, and a new use forgets the answers of the last.
TEST(BuildShortcuts, FieldNamesAnsweredFromTheShortListStayRight)
{
    TDQUserDataset ds;
    ShortcutFields ev;
    for (int i = 0; i < 12; ++i)
        ev.Names << QStringLiteral("Field%1").arg(i);
    ds.FOnGetFieldsList = MakeMethod<&ShortcutFields::Fields>(&ev);
    ds.Init();
    const QString kept[] = {QStringLiteral("Field3"), QStringLiteral("FIELD3"), QStringLiteral("Other")};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 11; i >= 0; --i) {
            const QString name = QStringLiteral("field%1").arg(i);
            EXPECT_EQ(ds.FindField(name), name);
        }
        for (const QString &name : kept)
            EXPECT_EQ(ds.FindField(name), name == u"Other" ? QString() : name);
        EXPECT_EQ(ds.FindField(QStringLiteral("Field1")), QStringLiteral("Field1"));
        EXPECT_EQ(ds.FindField(QStringLiteral("Field12")), QString());
    }
    EXPECT_EQ(ev.Lists, 1);
    ds.Exit();
    ev.Names = {QStringLiteral("Other")};
    ds.Init();
    EXPECT_EQ(ds.FindField(QStringLiteral("Field3")), QString());
    EXPECT_EQ(ds.FindField(QStringLiteral("other")), QStringLiteral("other"));
    EXPECT_EQ(ev.Lists, 2);
    ds.Exit();
}

using BuildShortcutsReport = EngineTest;

// A group breaks where its value changes, however little: texts that
// differ only in case or by a blank break it, a number equal to the text
// before it does not.
TEST_F(BuildShortcutsReport, GroupsBreakOnEveryChangeOfTheirValue)
{
    const struct
    {
        const char *Name;
        QList<Variant> Regions;
        const char *Headers;
    } cases[] = {
        {"same text", {Variant("North"), Variant("North"), Variant("North")}, "North"},
        {"case", {Variant("North"), Variant("north"), Variant("north"), Variant("NORTH")}, "North,north,NORTH"},
        {"trailing blank", {Variant("x"), Variant("x "), Variant("x")}, "x,x ,x"},
        {"number after its text", {Variant("1"), Variant(1), Variant(1.0), Variant("2")}, "1,2"},
        {"numbers", {Variant(1), Variant(1), Variant(2.5), Variant(2.5)}, "1,2.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        QList<QList<Variant>> rows;
        for (const Variant &region : c.Regions)
            rows.append({region, Variant(1)});
        Sales sales(rows);
        auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
        g->SetGroupCondition(QStringLiteral("[Sales.Region]"));
        w.Memo(g, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 10, 5);
        m->SetDataSetName("Sales");
        w.Memo(m, "m", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("g"), c.Headers);
    }
}

namespace {

struct ShortcutRelay : TObject
{
    int Calls = 0;
    QString Replace;
    void Before(QStringList &aLines, TDQView *)
    {
        ++Calls;
        if (!Replace.isEmpty())
            aLines = QStringList{Replace};
    }
};

} // namespace

// Without a handler the lines expand; a handler sees every object placed,
// and lines it changes print as they stand, brackets and all.
TEST_F(BuildShortcutsReport, ReportBeforePrintRelaySeesEveryObjectWhenSet)
{
    const struct
    {
        const char *Name;
        bool Set;
        const char *Replace;
        const char *Texts;
    } cases[] = {
        {"no handler", false, "", "1,2,3"},
        {"handler leaving the lines", true, "", "1,2,3"},
        {"handler replacing them", true, "[raw]", "[raw],[raw],[raw]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        ShortcutRelay relay;
        relay.Replace = QString::fromLatin1(c.Replace);
        if (c.Set)
            w.Report.FOnBeforePrint = MakeMethod<&ShortcutRelay::Before>(&relay);
        auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
        band->SetDataSetName("3");
        w.Memo(band, "t", "[_DQ_Line]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("t"), c.Texts);
        EXPECT_EQ(relay.Calls, c.Set ? 3 : 0);
    }
}

namespace {

struct ShortcutValues : TObject
{
    QStringList Asked;
    void Value(TObject *, const QString &aName, Variant &aValue)
    {
        Asked << aName;
        aValue = aName.compare(u"Amount", Qt::CaseInsensitive) == 0 ? Variant(12.5) : Variant(aName + u'!');
    }
};

} // namespace

// Display text without a text event is the value as text: the plain class
// asks its value event with the real name (an alias translated), a
// subclass answers values its own way.
TEST(BuildShortcuts, DisplayTextIsTheValueOfTheRealField)
{
    TDQUserDataset plain;
    ShortcutValues ev;
    plain.FOnGetFieldValue = MakeMethod<&ShortcutValues::Value>(&ev);
    plain.FieldList()->Add(QStringLiteral("Amount"));
    plain.FieldList()->Add(QStringLiteral("Region"));
    plain.FieldAlias()->Add(QStringLiteral("Region=Area"));
    plain.Init();
    EXPECT_EQ(plain.GetFieldDisplayText(QStringLiteral("Area")), QStringLiteral("Region!"));
    EXPECT_EQ(plain.GetFieldDisplayText(QStringLiteral("amount")), QStringLiteral("12.5"));
    EXPECT_EQ(plain.GetFieldDisplayText(QStringLiteral("Missing")), QStringLiteral("!"));
    EXPECT_EQ(ev.Asked, (QStringList{"Region", "amount", ""}));
    plain.Exit();

    Sales sales({{Variant("North"), Variant(7)}});
    sales.Init();
    sales.First();
    EXPECT_EQ(sales.GetFieldDisplayText(QStringLiteral("Region")), QStringLiteral("North"));
    EXPECT_EQ(sales.GetFieldDisplayText(QStringLiteral("Amount")), QStringLiteral("7"));
    sales.Exit();
}

// The short list answers by characters, whichever string object asks; it
// forgets the oldest answer for a new one and everything when cleared.
TEST(BuildShortcuts, RecentNamesAnswerByCharactersAndForgetTheOldest)
{
    TDQRecentNames<int, 3> recent;
    const QString a = QStringLiteral("Region").toLower(), b = QStringLiteral("Amount"), c = QStringLiteral("Id");
    EXPECT_EQ(recent.Find(a), nullptr);
    recent.Remember(a, 1);
    recent.Remember(b, 2);
    recent.Remember(c, 3);
    const struct
    {
        const char *Name;
        QString Key;
        int Expected; // 0: none
    } asks[] = {
        {"the string itself", a, 1},
        {"a copy", QString(a), 1},
        {"the same characters made anew", QStringLiteral("region"), 1},
        {"another case", QStringLiteral("Region"), 0},
        {"a literal", QStringLiteral("Amount"), 2},
        {"same length, other characters", QStringLiteral("Amounx"), 0},
        {"empty", QString(), 0},
    };
    for (const auto &ask : asks) {
        SCOPED_TRACE(ask.Name);
        const int *found = recent.Find(ask.Key);
        EXPECT_EQ(found ? *found : 0, ask.Expected);
    }
    recent.Remember(QStringLiteral("Item"), 4);
    EXPECT_EQ(recent.Find(a), nullptr) << "the oldest made room";
    ASSERT_NE(recent.Find(QStringLiteral("Item")), nullptr);
    EXPECT_EQ(*recent.Find(QStringLiteral("Item")), 4);
    EXPECT_EQ(*recent.Find(c), 3);
    recent.Clear();
    EXPECT_EQ(recent.Find(c), nullptr);
    EXPECT_EQ(recent.Find(QStringLiteral("Item")), nullptr);
}
