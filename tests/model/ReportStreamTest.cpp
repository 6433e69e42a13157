/*
 * Pins the stored byte format of report data by comparing what the stream functions write with
 * hand-built bytes, then reading it back through the matching readers. Numbers, strings, long
 * texts, fonts and hex text are covered first, along with old layouts and cut-off or out-of-range
 * input. Later tests use the one-atom-at-a-time writers as the reference for the faster routes:
 * the atom writer and record buffer, which hold bytes until they are flushed, and the in-place
 * reads from memory. Tests that write and then read the same stream must set its position back to
 * 0 in between.
 */
#include <gtest/gtest.h>

#include <functional>

#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/PlainStream.h"

namespace {

QByteArray Hex(const char *h) { return QByteArray::fromHex(h); }

} // namespace

// The five atoms take 1 + 1 + 2 + 4 + 4 = 12 bytes, with no padding or type tags between them. A
// reader therefore has to ask for the same kinds in the same order as they were written.
TEST(ReportStream, NumbersAreLittleEndian)
{
    TMemoryStream s;
    DQWriteByte(&s, 0xAB);
    DQWriteBoolean(&s, true);
    DQWriteWord(&s, 0x1234);
    DQWriteInt32(&s, -2);
    DQWriteLongWord(&s, 0x80000001u);
    // Split by atom this is ab, 01, 3412, feffffff and 01000080. The signed -2 is stored as two's
    // complement, and 0x80000001 has its top bit set, so a signed detour in the unsigned pair
    // would show up here.
    EXPECT_EQ(s.Bytes(), Hex("ab013412feffffff01000080"));
    s.SetPosition(0);
    EXPECT_EQ(DQReadByte(&s), 0xAB);
    EXPECT_TRUE(DQReadBoolean(&s));
    EXPECT_EQ(DQReadWord(&s), 0x1234);
    EXPECT_EQ(DQReadInt32(&s), -2);
    EXPECT_EQ(DQReadLongWord(&s), 0x80000001u);

    TMemoryStream b;
    LoadBytes(b, Hex("07"));
    EXPECT_TRUE(DQReadBoolean(&b)) << "any non-zero byte is true";
}

// Each bounded reader at its limit and one past it, behind a one-byte
// prefix so the position the error names is the value's own.
TEST(ReportStream, BoundedReadersAtAndPastTheirLimits)
{
    // tC has the value 2, so a stored byte of 2 is the last one accepted and 3 is the first one
    // refused, the same limits as the untyped enum cases.
    enum TThree { tA, tB, tC };
    struct Case
    {
        const char *Name;
        QByteArray Value;
        std::function<int64_t(TStream *)> Read;
        int64_t Expected; // when Error is null
        const char *Error;
    };
    // The enum readers take one byte, while the bounded and length readers take a signed 32-bit
    // value and check both ends, limits included. Messages carry the caller's word for the value
    // ("kind", "spacing"), the value itself and where it started. The truncated case has two bytes
    // where four are needed, so it has no value to report and only the position is checked.
    const Case cases[] = {
        {"enum at last", ByteWriter().U8(2).B, [](TStream *s) { return DQReadEnumByte(s, 2, "kind"); }, 2, nullptr},
        {"enum past last", ByteWriter().U8(3).B, [](TStream *s) { return DQReadEnumByte(s, 2, "kind"); }, 0,
         "Invalid kind 3 at position 1"},
        {"enum 255", ByteWriter().U8(255).B, [](TStream *s) { return DQReadEnumByte(s, 2, "kind"); }, 0,
         "Invalid kind 255 at position 1"},
        {"typed enum at last", ByteWriter().U8(2).B, [](TStream *s) { return int64_t(DQReadEnum(s, tC, "three")); },
         tC, nullptr},
        {"typed enum past last", ByteWriter().U8(3).B,
         [](TStream *s) { return int64_t(DQReadEnum(s, tC, "three")); }, 0, "Invalid three 3 at position 1"},
        {"int at max", ByteWriter().I32(1000).B,
         [](TStream *s) { return DQReadBoundedInt32(s, -1000, 1000, "spacing"); }, 1000, nullptr},
        {"int past max", ByteWriter().I32(1001).B,
         [](TStream *s) { return DQReadBoundedInt32(s, -1000, 1000, "spacing"); }, 0,
         "Invalid spacing 1001 at position 1"},
        {"int at min", ByteWriter().I32(-1000).B,
         [](TStream *s) { return DQReadBoundedInt32(s, -1000, 1000, "spacing"); }, -1000, nullptr},
        {"int past min", ByteWriter().I32(-1001).B,
         [](TStream *s) { return DQReadBoundedInt32(s, -1000, 1000, "spacing"); }, 0,
         "Invalid spacing -1001 at position 1"},
        {"length at max", ByteWriter().I32(DQMaxStoredLength).B, [](TStream *s) { return DQReadLength(s, "width"); },
         DQMaxStoredLength, nullptr},
        {"length past max", ByteWriter().I32(DQMaxStoredLength + 1).B,
         [](TStream *s) { return DQReadLength(s, "width"); }, 0, "Invalid width 100000001 at position 1"},
        {"length at min", ByteWriter().I32(-DQMaxStoredLength).B, [](TStream *s) { return DQReadLength(s, "left"); },
         -DQMaxStoredLength, nullptr},
        {"length past min", ByteWriter().I32(-DQMaxStoredLength - 1).B,
         [](TStream *s) { return DQReadLength(s, "left"); }, 0, "Invalid left -100000001 at position 1"},
        {"truncated length", ByteWriter().U16(7).B, [](TStream *s) { return DQReadLength(s, "left"); }, 0,
         "position 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s;
        LoadBytes(s, ByteWriter().U8(0xEE).Raw(c.Value).B);
        s.SetPosition(1);
        if (!c.Error) {
            EXPECT_EQ(c.Read(&s), c.Expected);
            // Reaching the end proves the reader took exactly the value's own bytes. One byte too
            // few would leave the next atom of a real record misaligned.
            EXPECT_EQ(s.Position(), s.Size());
            continue;
        }
        // ADD_FAILURE records the failure without leaving the loop, so one reader that accepts a
        // bad value does not hide the results of the remaining cases.
        try {
            c.Read(&s);
            ADD_FAILURE() << "read";
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Error))) << e.Message().toStdString();
        }
    }
}

TEST(ReportStream, StringAtomBytes)
{
    struct Case { QString text; const char *hex; };
    // The leading word counts the characters plus 2 for the ffff marker that follows it: "AB"
    // stores 2 + 2 = 4 and the single Chinese character 1 + 2 = 3. Empty text is just a zero word,
    // without a marker. The characters themselves are UTF-16, low byte first, so U+4E2D appears as
    // 2d4e.
    const Case cases[] = {
        {QString(), "0000"},
        {QStringLiteral("AB"), "0400ffff41004200"},
        {QString::fromUtf8("中"), "0300ffff2d4e"},
    };
    for (const Case &c : cases) {
        TMemoryStream s;
        DQWriteString(&s, c.text);
        EXPECT_EQ(s.Bytes(), Hex(c.hex)) << c.hex;
        s.SetPosition(0);
        EXPECT_EQ(DQReadString(&s), c.text);
        EXPECT_EQ(s.Position(), s.Size());
    }
}

TEST(ReportStream, OldStringsWithoutMarker)
{
    struct Case { const char *hex; QString text; int consumed; };
    // Without the marker the leading word is a plain byte count, and the bytes are ANSI text. A
    // word of 1 is too small to include a marker, so "010041" is one letter and ends after 2 + 1 =
    // 3 bytes. Word 2 is the ambiguous value: the next two bytes must be looked at to tell a
    // marker from two letters.
    const Case cases[] = {
        {"0300414243", QStringLiteral("ABC"), 5},
        {"010041", QStringLiteral("A"), 3},
        {"02004142", QStringLiteral("AB"), 4},       // word 2, no marker: two ANSI bytes
        {"0200ffff", QString(), 4},                  // word 2 with marker: empty text
        {"0400d6d0cec4", QString::fromUtf8("中文"), 6}, // GBK bytes
    };
    for (const Case &c : cases) {
        TMemoryStream s;
        LoadBytes(s, Hex(c.hex));
        EXPECT_EQ(DQReadString(&s), c.text) << c.hex;
        EXPECT_EQ(s.Position(), c.consumed) << c.hex;
    }
}

TEST(ReportStream, TruncatedAtomsRaiseNamingThePosition)
{
    // In order: 5 - 2 = 3 characters promised but only one present; five ANSI bytes promised but
    // two present; half of a word; and a count of 10 with nothing behind it.
    const char *bad[] = {"0500ffff4100", "05004142", "ff", "0a00"};
    for (const char *hex : bad) {
        TMemoryStream s;
        LoadBytes(s, Hex(hex));
        try {
            // This measures the hex text, not the decoded bytes: two digits are one byte, which is
            // too short even for the count word, so that case goes to the word reader.
            if (QByteArray(hex).size() <= 2)
                DQReadWord(&s);
            else
                DQReadString(&s);
            ADD_FAILURE() << hex;
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("position"))) << e.Message().toStdString();
        }
    }
    // A count far beyond the stream is refused before anything is allocated.
    TMemoryStream s;
    LoadBytes(s, ByteWriter().U8(16).I32(0x7FFFFFF0).B);
    EXPECT_THROW(DQReadUnicodeMemoText(&s), EReadError);
    // A negative count raises for the Unicode memo, whereas the ANSI memo reader treats it as
    // empty text. The two must not share one length check.
    LoadBytes(s, ByteWriter().U8(18).I32(-1).B);
    EXPECT_THROW(DQReadUnicodeMemoText(&s), EReadError);
    // The count promises 1000 bytes and one is there. The ANSI memo has no tag byte, so the 32-bit
    // count comes first.
    LoadBytes(s, ByteWriter().I32(1000).Bytes({0x41}).B);
    EXPECT_THROW(DQReadAnsiMemo_1(&s), EReadError);
}

TEST(ReportStream, OverlongStringIsRefusedNamingTheField)
{
    TMemoryStream s;
    DQWriteString(&s, QString(DQMaxStringLength, u'x'));
    // At the limit the string is still accepted: 2 bytes of count, 2 of marker and 2 for each
    // character.
    EXPECT_EQ(s.Size(), 4 + 2 * DQMaxStringLength);
    // A second stream is used so that its size shows whether the refusal came before the count
    // word went out. A count without its text would make everything after it unreadable.
    TMemoryStream t;
    try {
        // The third argument only serves the error message: it tells the user which field held the
        // text that was too long.
        DQWriteString(&t, QString(DQMaxStringLength + 1, u'x'), QStringLiteral("Memo.Name"));
        FAIL();
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Memo.Name")));
    }
    EXPECT_EQ(t.Size(), 0) << "nothing written";
}

TEST(ReportStream, LongTextChoosesTheShorterForm)
{
    // Latin: UTF-8; Chinese: UTF-16; the tie (two-byte UTF-8 letters) UTF-16.
    TMemoryStream a;
    // Each line is ended with CR LF, the last one too, so "Hi" becomes four characters. That is 4
    // bytes as UTF-8 against 8 as UTF-16, hence tag 18 with a count of 4.
    DQWriteUnicodeMemo(&a, {QStringLiteral("Hi")});
    EXPECT_EQ(a.Bytes(), ByteWriter().U8(18).I32(4).Raw("Hi\r\n").B);

    TMemoryStream c;
    // Two characters take 6 bytes as UTF-8 and 4 as UTF-16, so tag 16 is chosen. Under that tag
    // the count is in characters, here 2, while under tag 18 it is in bytes.
    DQWriteUnicodeMemoText(&c, QString::fromUtf8("中文"));
    EXPECT_EQ(c.Bytes(), ByteWriter().U8(16).I32(2).Utf16(QString::fromUtf8("中文")).B);

    TMemoryStream tie;
    DQWriteUnicodeMemoText(&tie, QString::fromUtf8("éé"));
    EXPECT_EQ(tie.Bytes(), ByteWriter().U8(16).I32(2).Utf16(QString::fromUtf8("éé")).B);

    // A lone surrogate has no UTF-8 form: the text stays UTF-16 and reads back whole.
    QString lone = QStringLiteral("abcdef");
    // By length alone UTF-8 would win for these six characters, but the conversion would replace
    // the unpaired surrogate and the original could not be restored. The choice of form therefore
    // has to check for this before comparing sizes.
    lone[2] = QChar(0xD800);
    TMemoryStream surrogate;
    DQWriteUnicodeMemoText(&surrogate, lone);
    EXPECT_EQ(surrogate.Bytes(), ByteWriter().U8(16).I32(6).Utf16(lone).B);
    surrogate.SetPosition(0);
    EXPECT_EQ(DQReadUnicodeMemoText(&surrogate), lone);

    // A leading byte-order mark reads back as it was written.
    const QString bom = QChar(0xFEFF) + QStringLiteral("abcdefgh");
    // The mark takes 3 bytes and the letters 8, so UTF-8 needs 11 against 18 for UTF-16 and is the
    // form used. QString::fromUtf8 drops a leading mark, so the reader must make up for that.
    TMemoryStream marked;
    DQWriteUnicodeMemoText(&marked, bom);
    marked.SetPosition(0);
    EXPECT_EQ(DQReadUnicodeMemoText(&marked), bom);

    TMemoryStream empty;
    DQWriteUnicodeMemo(&empty, QStringList());
    // No lines means zero bytes in either form, which counts as a tie: tag 16 (hex 10) and a zero
    // count.
    EXPECT_EQ(empty.Bytes(), Hex("1000000000"));

    // Read back; any tag other than 18 is UTF-16.
    QStringList lines{QStringLiteral("old")};
    // The list already holds "old", and the comparison below passes only if reading replaces the
    // contents instead of adding to them.
    a.SetPosition(0);
    DQReadUnicodeMemo(&a, lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Hi")});
    TMemoryStream other;
    LoadBytes(other, ByteWriter().U8(99).I32(3).Utf16(QStringLiteral("a\r\nb")).B);
    LoadBytes(other, ByteWriter().U8(99).I32(4).Utf16(QStringLiteral("a\r\nb")).B);
    DQReadUnicodeMemo(&other, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // The same through a string list object.
    TStringList sl;
    sl.Add(QString::fromUtf8("第一行"));
    sl.Add(QString());
    TMemoryStream m;
    DQWriteUnicodeMemo(&m, &sl);
    // The UTF-8 form wins by a single byte: 9 for the three characters plus 4 for two line breaks
    // is 13, while UTF-16 needs 7 * 2 = 14.
    EXPECT_EQ(m.Bytes(), ByteWriter().U8(18).I32(13).Raw(QString::fromUtf8("第一行\r\n\r\n").toUtf8()).B);
    TStringList back;
    back.Add(QStringLiteral("old"));
    m.SetPosition(0);
    DQReadUnicodeMemo(&m, &back);
    // The final CR LF ends the second, empty line and does not open a third one.
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Strings(0), QString::fromUtf8("第一行"));
}

TEST(ReportStream, LongTextFormAroundThePlainAsciiShortcut)
{
    // Plain ASCII up to 512 characters is written without conversion;
    // longer or mixed texts go the general way. Same bytes either side.
    const QString e = QString::fromUtf8("é");
    // All of these are shorter as UTF-8, so the tag is 18 throughout and only the route differs.
    // The 511 letters with an accented one at the end are 512 characters but 513 bytes: the length
    // alone would admit them to the shortcut, so the scan has to look at the very last character.
    const struct
    {
        const char *Name;
        QString Text;
    } cases[] = {
        {"512 ASCII", QString(512, u'a')},
        {"513 ASCII", QString(513, u'b')},
        {"ASCII then a two-byte letter last", QString(511, u'c') + e},
        {"two-byte letter first", e + QString(20, u'd')},
        {"one character", QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s;
        DQWriteUnicodeMemoText(&s, c.Text);
        const QByteArray utf8 = c.Text.toUtf8();
        EXPECT_EQ(s.Bytes(), ByteWriter().U8(18).I32(int32_t(utf8.size())).Raw(utf8).B);
        s.SetPosition(0);
        EXPECT_EQ(DQReadUnicodeMemoText(&s), c.Text);
    }
}

TEST(ReportStream, LinesBeyondAsciiAreTheJoinedTextsBytes)
{
    // Lines with other characters are encoded from the lines themselves;
    // the bytes are those of their joined text written the general way,
    // whichever form it takes.
    const QString han = QString::fromUtf8("运单号码");
    const QString e = QString::fromUtf8("é");
    const QString emoji = QString::fromUtf8("😀");
    QString lone = QStringLiteral("ab");
    lone[1] = QChar(0xDC00);
    const QString bom = QChar(0xFEFF) + QStringLiteral("abcdefgh");
    // The sizes near 512 count the text with its line breaks. 254 characters and a CR LF are 256
    // units or 512 bytes, and one more character gives 514. In the last case 200 accented letters
    // and a break take 402 bytes, and 60 empty lines add 120 more, so the limit is crossed while
    // there are only breaks left to write.
    const struct
    {
        const char *Name;
        QStringList Lines;
    } cases[] = {
        {"Chinese only (UTF-16)", {han}},
        {"both forms the same size (UTF-16)", {QString::fromUtf8("中文")}},
        {"Chinese with digits (UTF-16)", {QString::fromUtf8("客户 12"), han}},
        {"mostly ASCII (UTF-8)", {QStringLiteral("Customer 12 ") + han, QStringLiteral("abcdefghijklmnop")}},
        {"two-byte letters", {e + e, QStringLiteral("xyz") + e}},
        {"surrogate pair", {QStringLiteral("smile ") + emoji, QString()}},
        {"lone surrogate", {lone}},
        {"leading byte-order mark", {bom}},
        {"byte-order mark after the first line", {QStringLiteral("a"), bom}},
        {"empty lines around", {QString(), han, QString()}},
        {"UTF-16 just within 512 bytes", {QString(254, QChar(0x4E2D))}},
        {"UTF-16 past 512 bytes", {QString(255, QChar(0x4E2D))}},
        {"UTF-8 past 512 bytes", {QString(600, u'a') + han}},
        {"UTF-8 past 512 bytes through empty lines",
         QStringList{QString(200, QChar(0xE9))} + QStringList(60, QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream expected;
        // The reference joins the lines first and writes the result as one text, so it does not
        // depend on the line-by-line encoding under test.
        DQWriteUnicodeMemoText(&expected, DQLinesToText(c.Lines));
        TStringList list;
        for (const QString &l : c.Lines)
            list.Add(l);
        TMemoryStream direct, gathered;
        DQWriteUnicodeMemo(&direct, &list);
        TDQAtomWriter atoms(&gathered);
        // The bytes 7 and 9 fence the lines in. If the lines were sent to the stream ahead of the
        // pending 7, or the count were off, the comparison with the fenced reference would fail.
        atoms.Byte(7).Lines(&list).Byte(9);
        atoms.Flush();
        EXPECT_EQ(direct.Bytes(), expected.Bytes());
        EXPECT_EQ(gathered.Bytes(), QByteArray(1, 7) + expected.Bytes() + QByteArray(1, 9));
        direct.SetPosition(0);
        EXPECT_EQ(DQReadUnicodeMemoText(&direct), DQLinesToText(c.Lines));
    }
}

TEST(ReportStream, AtomWriterGivesTheBytesOfTheAtomsOneByOne)
{
    // Enough atoms to pass the writer's own buffer more than once, with
    // a string between two runs.
    TMemoryStream single, gathered;
    // The same values go through both routes. The writer holds its atoms back, so gathered is
    // complete only after Flush.
    TDQAtomWriter atoms(&gathered);
    for (int i = 0; i < 40; ++i) {
        DQWriteByte(&single, uint8_t(i));
        DQWriteBoolean(&single, i % 2 == 0);
        DQWriteWord(&single, uint16_t(0xFF00 + i));
        DQWriteInt32(&single, -i * 70000);
        DQWriteLongWord(&single, 0x80000000u + uint32_t(i));
        atoms.Byte(uint8_t(i)).Boolean(i % 2 == 0).Word(uint16_t(0xFF00 + i)).Int32(-i * 70000);
        atoms.LongWord(0x80000000u + uint32_t(i));
        if (i == 20) {
            DQWriteString(&single, QStringLiteral("between"));
            // The string is written straight to the stream, past the writer. Without this Flush,
            // atoms still held by the writer would come after the string instead of before it.
            atoms.Flush();
            DQWriteString(&gathered, QStringLiteral("between"));
        }
    }
    atoms.Flush();
    EXPECT_EQ(gathered.Bytes(), single.Bytes());
    // Each round is 1 + 1 + 2 + 4 + 4 = 12 bytes. The one string adds its count, its marker and
    // seven characters of two bytes each.
    EXPECT_EQ(gathered.Size(), 40 * 12 + 2 + 2 + 14);
}

TEST(ReportStream, AtomWriterStringsAndLinesAreTheDirectWritersBytes)
{
    // Strings and line lists gathered with the atoms, at several fillings
    // of the writer's buffer (empty, nearly full), in their short forms and
    // past them: the bytes of DQWriteString and DQWriteUnicodeMemo.
    const QString han = QString::fromUtf8("运单号码");
    const QString strings[] = {QString(), QStringLiteral("x"), QString(256, u's'), QString(257, u't'), han,
                               QString(DQMaxStringLength, u'm')};
    // With their CR LF, 510 letters make 512 bytes and 511 make 513, one on each side of the short
    // form's limit. The two lines of 300 stay below it singly and pass it only together, at 604
    // bytes.
    const QStringList lineLists[] = {{},
                                     {QString()},
                                     {QStringLiteral("Customer 12")},
                                     {QStringLiteral("one"), QString(), QStringLiteral("three")},
                                     {QString(510, u'a')},
                                     {QString(511, u'b')},
                                     {QStringLiteral("abc"), han},
                                     {QString(300, u'c'), QString(300, u'd')}};
    // Every string is tried with every line list at each filling, 5 * 6 * 8 = 240 combinations.
    // The high fillings leave so little room that the next atom or its header has to be handled at
    // the buffer's edge.
    for (int filled : {0, 1, 700, 1019, 1023}) {
        for (const QString &text : strings) {
            for (const QStringList &lines : lineLists) {
                SCOPED_TRACE(testing::Message() << filled << " bytes before, string of " << text.size()
                                                << ", lines " << lines.join(u'|').left(20).toStdString());
                TStringList list;
                for (const QString &l : lines)
                    list.Add(l);
                TMemoryStream direct, gathered;
                TDQAtomWriter atoms(&gathered);
                for (int i = 0; i < filled; ++i) {
                    DQWriteByte(&direct, uint8_t(i));
                    atoms.Byte(uint8_t(i));
                }
                DQWriteString(&direct, text);
                DQWriteUnicodeMemo(&direct, &list);
                DQWriteString(&direct, text);
                DQWriteInt32(&direct, 0x01020304);
                // The string is written before and after the lines so that it also starts at a
                // filling other than the chosen one. The closing integer shows that the writer
                // still places its atoms correctly afterwards.
                atoms.String(text, QString()).Lines(&list).String(text, QString()).Int32(0x01020304);
                atoms.Flush();
                ASSERT_EQ(gathered.Bytes(), direct.Bytes());
            }
        }
    }

    // An overlong string is refused as DQWriteString refuses it, after the
    // atoms gathered before it reached the stream.
    TMemoryStream s;
    TDQAtomWriter atoms(&s);
    atoms.Int32(7).String(QStringLiteral("kept"), QString());
    try {
        atoms.String(QString(DQMaxStringLength + 1, u'x'), QStringLiteral("Memo.Name"));
        FAIL();
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Memo.Name")));
    }
    // No Flush is called after the refusal, so the 7 and "kept" must have been handed over by the
    // refused call or earlier. Nothing of the overlong string itself may follow them.
    EXPECT_EQ(s.Bytes(), ByteWriter().I32(7).Str(QStringLiteral("kept")).B);
}

TEST(ReportStream, RecordBufferWritesTheRecordAsOneAtTheTargetsPosition)
{
    // Takes a plain TStream, so the same calls can run against the real stream and against the
    // record buffer that stands in for it.
    auto atoms = [](TStream *s) {
        DQWriteByte(s, 7);
        DQWriteInt32(s, -2);
        DQWriteString(s, QString::fromUtf8("名称"));
        DQWriteUnicodeMemoText(s, QStringLiteral("line\r\n"));
    };
    TMemoryStream direct;
    direct.WriteBuffer("XY", 2);
    atoms(&direct);

    TMemoryStream target;
    target.WriteBuffer("XY", 2);
    {
        // The buffer takes the target's current position, here 2 after "XY", as the start of the
        // record. Code that stores or compares positions therefore works the same whether it is
        // given the buffer or the target.
        TDQRecordBuffer record(&target);
        EXPECT_EQ(record.Position(), 2) << "positions are the target's";
        atoms(&record);
        EXPECT_EQ(target.Size(), 2) << "nothing before Flush";
        EXPECT_EQ(record.Position(), direct.Size());
        record.Flush();
    }
    EXPECT_EQ(target.Bytes(), direct.Bytes());
    EXPECT_EQ(target.Position(), direct.Size());

    // A record that fails half-way leaves nothing behind.
    const QByteArray before = target.Bytes();
    try {
        // The integer is already in the buffer when the string throws, and Flush is skipped.
        // Leaving the block destroys the buffer, which must drop its bytes and not write them on
        // the way out.
        TDQRecordBuffer record(&target);
        DQWriteInt32(&record, 1);
        DQWriteString(&record, QString(DQMaxStringLength + 1, u'x'), QStringLiteral("name"));
        record.Flush();
        ADD_FAILURE() << "an overlong string was written";
    } catch (const EWriteError &) {
    }
    EXPECT_EQ(target.Bytes(), before);

    // Patching back inside the record, a gap past its end, growth past the
    // inline bytes; the bytes before it stay out of reach.
    TMemoryStream t2;
    t2.WriteBuffer("AB", 2);
    TDQRecordBuffer record(&t2);
    record.WriteBuffer("0123456789", 10);
    // The record begins at 2 and ten bytes bring it to 12, so going back 8 lands on 4. "xy" then
    // replaces the digits 2 and 3, leaving "01xy456789".
    record.Seek(-8, soFromCurrent);
    record.WriteBuffer("xy", 2);
    // Position 1 belongs to bytes already in the target, which the record does not hold. The next
    // line shows that the failed seek leaves the buffer usable, with its end still at 12.
    EXPECT_THROW(record.Seek(1, soFromBeginning), EStreamError);
    EXPECT_EQ(record.Seek(0, soFromEnd), 12);
    // From 12 this goes to 15, and writing "!" there makes the end 16. Positions 12 to 14 were not
    // written and come out as zero bytes.
    record.Seek(3, soFromCurrent);
    record.WriteBuffer("!", 1);
    EXPECT_EQ(record.Size(), 16);
    QByteArray big(600, 'q');
    record.WriteBuffer(big.constData(), big.size());
    // Flush writes the whole record even though the position is back at its start, and then gives
    // the target that same position. A caller that patched a header last must seek to the end
    // before writing more.
    record.Seek(2, soFromBeginning);
    record.Flush();
    EXPECT_EQ(t2.Position(), 2);
    // The explicit length 16 is needed because the literal contains zero bytes, at which a plain
    // conversion from text would stop.
    EXPECT_EQ(t2.Bytes(), QByteArray("AB01xy456789\0\0\0!", 16) + big);
}

TEST(ReportStream, AnsiMemo)
{
    TMemoryStream s;
    // Three memos in a row: two GBK bytes, a zero count and a negative count. The last two both
    // give empty text and consume just their four count bytes, which the final position check
    // confirms.
    LoadBytes(s, ByteWriter().I32(2).Bytes({0xD6, 0xD0}).I32(0).I32(-5).B);
    EXPECT_EQ(DQReadAnsiMemo_1(&s), QString::fromUtf8("中"));
    EXPECT_EQ(DQReadAnsiMemo_1(&s), QString());
    EXPECT_EQ(DQReadAnsiMemo_1(&s), QString());
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(ReportStream, FontAtom)
{
    TFont f;
    f.SetName(QStringLiteral("Arial"));
    f.SetHeight(-16);
    f.SetStyle({fsBold, fsUnderline});
    f.SetColor(0x000000FF);
    f.SetCharset(134);
    TMemoryStream s;
    DQWriteFont(&s, &f);
    // The order is name, height, style word, colour and charset word. Bold is 2 and underline 4,
    // so the style is stored as 6.
    EXPECT_EQ(s.Bytes(),
              ByteWriter().Str(QStringLiteral("Arial")).I32(-16).U16(6).I32(0xFF).U16(134).B);

    TFont g;
    s.SetPosition(0);
    DQReadFont(&s, &g);
    EXPECT_EQ(g.Name(), QStringLiteral("Arial"));
    EXPECT_EQ(g.Height(), -16);
    EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(g.Color(), 0xFF);
    EXPECT_EQ(g.Charset(), 134);

    // Older files stored the point size.
    TMemoryStream old;
    // A positive number here is a point size, while a negative one is a height as in the first
    // font. 9 points become 9 * 96 / 72 = 12 pixels, read back as -12. Only the low byte of the
    // charset word counts: 0x0186 gives 0x86, or 134.
    LoadBytes(old, ByteWriter().Str(QStringLiteral("X")).I32(9).U16(15).I32(0).U16(0x0186).B);
    DQReadFont(&old, &g);
    EXPECT_EQ(g.Size(), 9);
    EXPECT_EQ(g.Height(), -12);
    EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));
    EXPECT_EQ(g.Charset(), 0x86);

    // A truncated font leaves the font untouched.
    TMemoryStream cut;
    // Style, colour and charset are absent. The old name survives only if the reader collects
    // every field before it changes the font, so setting fields one by one while reading would
    // break this.
    LoadBytes(cut, ByteWriter().Str(QStringLiteral("Y")).I32(-20).B);
    EXPECT_THROW(DQReadFont(&cut, &g), EReadError);
    EXPECT_EQ(g.Name(), QStringLiteral("X"));
}

TEST(ReportStream, FontStyleBits)
{
    // The stored bits are italic 1, bold 2, underline 4 and strike-out 8, which need not follow
    // the order of the style enum. Bits above these four, such as 0x30, are ignored on reading.
    EXPECT_EQ(DQGetFontStyle({fsBold}), 2);
    EXPECT_EQ(DQGetFontStyle({fsItalic}), 1);
    EXPECT_EQ(DQGetFontStyle({fsUnderline, fsStrikeOut}), 12);
    EXPECT_EQ(DQSetFontStyle(15), (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));
    EXPECT_EQ(DQSetFontStyle(0x30), TFontStyles());
}

TEST(ReportStream, HexText)
{
    TMemoryStream s;
    LoadBytes(s, Hex("0aff"));
    // The conversion starts from the beginning whatever the position is: both bytes appear in the
    // text, and the stream is left at its end.
    s.SetPosition(1);
    EXPECT_EQ(DQStream2TXT(&s), QStringLiteral("0AFF#"));
    EXPECT_EQ(s.Position(), 2);

    TMemoryStream t;
    EXPECT_TRUE(DQTXT2Stream(QStringLiteral("0aff#"), &t));
    EXPECT_EQ(t.Bytes(), Hex("0aff"));

    TMemoryStream u;
    // Empty text counts as success and needs no end mark. Any other text must end with "#" to
    // succeed.
    EXPECT_TRUE(DQTXT2Stream(QString(), &u));
    EXPECT_FALSE(DQTXT2Stream(QStringLiteral("0G#"), &u));
    EXPECT_EQ(u.Size(), 0);
    EXPECT_FALSE(DQTXT2Stream(QStringLiteral("0102"), &u)) << "no end mark";
    // The stream was still empty before the call above, so both bytes come from it. A false result
    // therefore does not mean the stream is unchanged, and callers have to discard what was
    // decoded.
    EXPECT_EQ(u.Bytes(), Hex("0102")) << "decoded bytes stay";
    EXPECT_FALSE(DQTXT2Stream(QStringLiteral("1"), &u));
}

namespace {

// What a reader gave: its value as text, or its error, and where the
// stream was left.
struct TReportStreamOutcome
{
    QString Value;
    QString Error;
    int64_t Position = 0;
};

// Only read errors are turned into an outcome; any other exception escapes and fails the test. The
// position is taken after the catch, so a failed read is compared by where it stopped as well.
TReportStreamOutcome ReadOutcome(TStream &S, const std::function<QString(TStream *)> &Read)
{
    TReportStreamOutcome o;
    try {
        o.Value = Read(&S);
    } catch (const EReadError &e) {
        o.Error = e.Message();
    }
    o.Position = S.Position();
    return o;
}

} // namespace

// Memory streams are read in place, every other stream through its calls:
// the values, the errors (with their positions) and the position after the
// read must not tell the two apart.
TEST(ReportStream, ReadersGiveTheSameFromMemoryAndOtherStreams)
{
    using R = std::function<QString(TStream *)>;
    const R str = [](TStream *s) { return DQReadString(s); };
    const R name = [](TStream *s) { return DQReadName(s); };
    const R text = [](TStream *s) { return DQReadUnicodeMemoText(s); };
    const R numbers = [](TStream *s) {
        // The byte and the word are read in statements of their own, which fixes their order.
        // Reads placed together in one expression could depend on the order of evaluation.
        const int b = DQReadByte(s);
        const int w = DQReadWord(s);
        return QStringLiteral("%1 %2 %3").arg(b).arg(w).arg(DQReadInt32(s));
    };
    const R bounded = [](TStream *s) { return QString::number(DQReadLength(s, "width")); };
    const R lines = [](TStream *s) {
        // Starts with one line so that a reader which fails to clear the list is noticed, and puts
        // the count before the text because different line counts can be hard to tell from the
        // text alone.
        TStringList l;
        l.Add(QStringLiteral("old"));
        DQReadUnicodeMemo(s, &l);
        return QStringLiteral("%1:").arg(l.Count()) + l.Text();
    };
    const QString forty(40, u'n'), fortyOne(41, u'n');
    // No expected values are given here: each case only demands that both kinds of stream agree.
    // What the values should be is pinned by the other tests.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        R Read;
    } cases[] = {
        {"string", ByteWriter().Str(QStringLiteral("Memo12")).U8(7).B, str},
        {"empty string", ByteWriter().U16(0).U8(7).B, str},
        {"marker, no units", ByteWriter().U16(2).Bytes({0xFF, 0xFF}).B, str},
        {"old ANSI string", Hex("0300414243"), str},
        {"one ANSI byte", Hex("010041"), str},
        {"units cut short", Hex("0500ffff4100"), str},
        {"ANSI cut short", Hex("05004142"), str},
        {"length word cut short", Hex("05"), str},
        {"name", ByteWriter().Str(QString::fromUtf8("宋体")).U8(7).B, name},
        {"name of the longest shared size", ByteWriter().Str(forty).B, name},
        {"name one longer", ByteWriter().Str(fortyOne).B, name},
        {"empty name", ByteWriter().U16(0).B, name},
        {"old ANSI name", Hex("0300414243"), name},
        {"name cut short", Hex("0600ffff41004200"), name},
        {"UTF-8 text", ByteWriter().U8(18).I32(5).Raw(QString::fromUtf8("中\r\n").toUtf8()).B, text},
        {"UTF-16 text", ByteWriter().U8(16).I32(2).Utf16(QStringLiteral("ab")).B, text},
        {"UTF-8 text cut short", ByteWriter().U8(18).I32(9).Raw("abc").B, text},
        {"UTF-16 text cut short", ByteWriter().U8(16).I32(3).Utf16(QStringLiteral("ab")).B, text},
        {"negative text length", ByteWriter().U8(18).I32(-1).B, text},
        {"numbers", ByteWriter().U8(1).U16(0x1234).I32(-5).B, numbers},
        {"numbers cut short", ByteWriter().U8(1).U16(0x1234).U16(1).B, numbers},
        {"bounded", ByteWriter().I32(DQMaxStoredLength).B, bounded},
        {"out of bounds", ByteWriter().I32(DQMaxStoredLength + 1).B, bounded},
        {"no lines", ByteWriter().U8(16).I32(0).B, lines},
        {"one line", ByteWriter().U8(18).I32(5).Raw("abc\r\n").B, lines},
        {"one line without break", ByteWriter().U8(18).I32(3).Raw("abc").B, lines},
        {"one empty line", ByteWriter().U8(18).I32(2).Raw("\r\n").B, lines},
        {"CR alone", ByteWriter().U8(18).I32(4).Raw("abc\r").B, lines},
        {"two lines", ByteWriter().U8(18).I32(6).Raw("a\r\nb\r\n").B, lines},
        {"LF lines", ByteWriter().U8(18).I32(4).Raw("a\nb\n").B, lines},
        {"empty line between", ByteWriter().U8(18).I32(6).Raw("a\r\n\r\nb").B, lines},
        {"LF then CR", ByteWriter().U8(18).I32(5).Raw("abc\n\r").B, lines},
        {"one line of another script", ByteWriter().U8(18).I32(5).Raw(QString::fromUtf8("é\r\n").toUtf8()).B, lines},
        {"a NUL in the line", ByteWriter().U8(18).I32(4).Raw(QByteArray("a\0b\n", 4)).B, lines},
        {"no characters", ByteWriter().U8(18).I32(0).B, lines},
        {"lines cut short", ByteWriter().U8(18).I32(9).Raw("abc").B, lines},
        {"negative lines length", ByteWriter().U8(18).I32(-2).Raw("abc").B, lines},
        {"lines tag cut short", ByteWriter().U8(18).U16(5).B, lines},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Behind a prefix byte, so that positions count from 1.
        const QByteArray bytes = QByteArray(1, '\xEE') + c.Bytes;
        TMemoryStream memory(bytes);
        memory.SetPosition(1);
        TPlainBytesStream plain(bytes);
        plain.SetPosition(1);
        // If both streams took the same route, the comparison below would prove nothing. These two
        // checks make sure one is read in place and the other through its calls.
        ASSERT_TRUE(memory.IsMemoryStream());
        ASSERT_FALSE(plain.IsMemoryStream());
        const TReportStreamOutcome m = ReadOutcome(memory, c.Read);
        const TReportStreamOutcome p = ReadOutcome(plain, c.Read);
        EXPECT_EQ(m.Value, p.Value);
        EXPECT_EQ(m.Error, p.Error);
        EXPECT_EQ(m.Position, p.Position);
    }
}

// Lines read into a list are the lines of the text set as the list's text.
TEST(ReportStream, LinesReadIntoAListAreTheTextsLines)
{
    // The endings matter most here: a text with or without a final break, a break on its own, a
    // lone CR, and an empty line at the start or the end. Each is a place where a reader that
    // splits lines itself could count one too many or too few.
    const QString texts[] = {
        QString(),
        QStringLiteral("abc\r\n"),
        QStringLiteral("abc"),
        QStringLiteral("\r\n"),
        QStringLiteral("\n"),
        QStringLiteral("abc\r"),
        QStringLiteral("a\r\nb\r\n"),
        QStringLiteral("a\r\n\r\n"),
        QStringLiteral("\r\nb"),
        QString::fromUtf8("第一行\r\n第二行"),
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        TMemoryStream s;
        DQWriteUnicodeMemoText(&s, t);
        s.SetPosition(0);
        TStringList read;
        read.Add(QStringLiteral("old"));
        DQReadUnicodeMemo(&s, &read);
        TStringList expected;
        // Setting the whole text at once is the reference for how lines are split, so a change to
        // SetText must be matched in the reader.
        expected.SetText(t);
        EXPECT_EQ(read.Count(), expected.Count());
        EXPECT_EQ(read.Text(), expected.Text());
        EXPECT_EQ(s.Position(), s.Size());
    }
}

// Names read again come back sharing the characters of the first read, and
// names that meet in the table read back each as stored.
TEST(ReportStream, NamesReadAgainAreSharedAndNeverMixedUp)
{
    // Holds the 600 names twice and then Memo7 once more, 1201 in all. The second pass meets names
    // that were already read, and Memo7 comes back after many others have been through the table.
    ByteWriter w;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 600; ++i)
            w.Str(QStringLiteral("Memo%1").arg(i));
    w.Str(QStringLiteral("Memo7"));
    TMemoryStream s(w.B);
    QList<QString> first;
    for (int i = 0; i < 600; ++i)
        first.append(DQReadName(&s));
    for (int round = 1; round < 2; ++round)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(DQReadName(&s), QStringLiteral("Memo%1").arg(i));
    // Checked again after the second pass: the kept strings must still hold their own characters
    // even if their places in the table were since taken by other names.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(first[i], QStringLiteral("Memo%1").arg(i));
    const QString again = DQReadName(&s);
    EXPECT_EQ(again, QStringLiteral("Memo7"));
    // Read from a different stream that is gone by the time of the check, so the sharing belongs
    // to the name reader and not to one stream. Equal text would not be enough: isSharedWith asks
    // whether both strings use the same character data.
    const QString third = [] {
        TMemoryStream t(ByteWriter().Str(QStringLiteral("Memo7")).B);
        return DQReadName(&t);
    }();
    EXPECT_TRUE(third.isSharedWith(again)) << "read again right after: the same characters";
    EXPECT_EQ(s.Position(), s.Size());
}
