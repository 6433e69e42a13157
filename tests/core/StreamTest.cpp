/*
 * Tests the memory, file and string streams, the atomic file save and the size-limited device
 * read. The helpers read and write files through plain QFile, so a stream's result on disk is
 * checked by something other than the streams themselves. Tests that save files work in a
 * temporary folder of their own and leave nothing behind for one another. Byte arrays are built
 * with explicit lengths wherever the expected bytes contain zeros. The disk-refusal test changes a
 * process-wide limit and signal handler and has to restore both before it checks its results.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "platform/core/Stream.h"

namespace {

// Returns a marker for a file that cannot be opened, so a comparison can tell an absent file from
// an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// The ASSERT macros return from the enclosing function, which must therefore return void. A
// failure here ends the helper and marks the test failed, but the calling test runs on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Takes Size() bytes from the start of the memory whatever the position is, so a check never
// disturbs the stream. The explicit length keeps embedded zeros.
QByteArray Contents(TMemoryStream &s)
{
    return QByteArray(s.Memory(), qsizetype(s.Size()));
}

} // namespace

TEST(Stream, MemoryStreamGrowsAndZeroFillsGaps)
{
    TMemoryStream s;
    EXPECT_EQ(s.Size(), 0);
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.Position(), 3);
    // Past the end: reading gives nothing, writing fills the gap with zeros.
    EXPECT_EQ(s.Seek(2, soFromEnd), 5);
    char c = 'x';
    // Position 5 lies beyond the size of 3. The read returns 0 instead of raising, and neither the
    // seek nor the read makes the stream longer; the write below does.
    EXPECT_EQ(s.Read(&c, 1), 0);
    EXPECT_EQ(s.Size(), 3);
    s.WriteBuffer("Z", 1);
    // Three bytes, a gap of two zeros at 3 and 4, then Z at 5. Without the length of 6 the literal
    // would end at its first zero.
    EXPECT_EQ(Contents(s), QByteArray("abc\0\0Z", 6));

    // Many small writes, and writing a part of the stream's own memory.
    for (int i = 0; i < 10000; ++i)
        s.WriteBuffer("0123456789", 10);
    // 6 bytes from before plus 10000 writes of 10.
    EXPECT_EQ(s.Size(), 100006);
    s.Seek(0, soFromEnd);
    // The source points into the very memory that this write may have to enlarge and move, so the
    // bytes must survive a reallocation.
    s.WriteBuffer(s.Memory(), 3);
    EXPECT_EQ(Contents(s).right(3), QByteArray("abc"));
    // Over bytes there are, from an overlapping part of its own memory, and
    // across the end.
    s.SetPosition(1);
    // Source bytes 0 to 2 overlap target bytes 1 to 3. A plain forward copy, byte by byte, would
    // smear the first one and give "aaaa" instead of "aabc".
    s.WriteBuffer(s.Memory(), 3);
    EXPECT_EQ(Contents(s).left(6), QByteArray("aabc\0Z", 6));
    EXPECT_EQ(s.Position(), 4);
    // The size is 100009 here, so this goes to 100007. Two of the three bytes replace the old "bc"
    // and the third extends the stream to 100010.
    s.Seek(-2, soFromEnd);
    s.WriteBuffer("xyz", 3);
    EXPECT_EQ(Contents(s).right(4), QByteArray("axyz"));
    EXPECT_EQ(s.Size(), 100010);

    // Shrinking moves a position beyond the new end to that end.
    s.SetSize(4);
    EXPECT_EQ(s.Position(), 4);
    // Byte 5 held Z before the cut. Growing again must give zeros there, not the bytes that were
    // cut off, and must leave the position at 4.
    s.SetSize(6);
    EXPECT_EQ(Contents(s), QByteArray("aabc\0\0", 6));
    EXPECT_EQ(s.Position(), 4);

    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(Stream, SeekOriginsAndNegativeTargets)
{
    TMemoryStream s;
    s.WriteBuffer("0123456789", 10);
    // Each case runs on the same ten bytes: 3 back from the end gives 10 - 3 = 7, and a target of
    // 20 is allowed although it is past the end.
    struct Case { int64_t start, offset; TSeekOrigin origin; int64_t result; };
    const Case cases[] = {
        {5, 2, soFromBeginning, 2},
        {5, 2, soFromCurrent, 7},
        {5, -2, soFromCurrent, 3},
        {5, -3, soFromEnd, 7},
        {5, 20, soFromBeginning, 20},
        {5, 0, soFromEnd, 10},
    };
    for (const Case &c : cases) {
        s.SetPosition(c.start);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.result) << c.offset << " from " << int(c.origin);
        EXPECT_EQ(s.Position(), c.result);
    }
    // The targets are 4 - 5 = -1, 10 - 11 = -1, and a sum of 10 and INT64_MAX that does not fit 64
    // bits. A refused seek must leave the position at 4.
    s.SetPosition(4);
    EXPECT_THROW(s.Seek(-5, soFromCurrent), EStreamError);
    EXPECT_THROW(s.Seek(-11, soFromEnd), EStreamError);
    EXPECT_THROW(s.Seek(INT64_MAX, soFromEnd), EStreamError);
    EXPECT_EQ(s.Position(), 4);
}

TEST(Stream, ReadBufferPastTheEndNamesThePositionAndKeepsIt)
{
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    // The message counts what is left from the position. At 9, past the size of 6, that is 0 and
    // not -3, and a negative count has a wording of its own.
    struct Case { int64_t pos, count; const char *message; };
    const Case cases[] = {
        {4, 3, "Stream read error at position 4: 3 bytes wanted, 2 available"},
        {6, 1, "Stream read error at position 6: 1 bytes wanted, 0 available"},
        {9, 4, "Stream read error at position 9: 4 bytes wanted, 0 available"},
        {0, -1, "Stream read error at position 0: invalid byte count -1"},
    };
    for (const Case &c : cases) {
        s.SetPosition(c.pos);
        char buf[8] = {};
        try {
            s.ReadBuffer(buf, c.count);
            ADD_FAILURE() << "no error at " << c.pos;
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        // Checked after the failed read: ReadBuffer is all or nothing, so even the case with 2 of
        // 3 bytes available must not advance.
        EXPECT_EQ(s.Position(), c.pos);
    }
    char buf[2] = {};
    // Exactly the last two bytes: a request that ends at the size is still granted.
    s.SetPosition(4);
    s.ReadBuffer(buf, 2);
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("ef"));
}

// The in-place view of a memory stream's bytes: what is left from the
// position, never more, and nothing from a position past the end.
TEST(Stream, MemoryBytesInPlaceStopAtTheEnd)
{
    const QByteArray bytes("abcdef");
    TMemoryStream s(bytes);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Size(), 6);
    // Compares addresses, not contents, so a stream that made its own copy of the bytes would
    // fail.
    EXPECT_EQ(s.Bytes().constData(), bytes.constData()) << "shared, not copied";
    ASSERT_EQ(DQMemoryBytes(&s), &s);
    // A null expectation means the view is refused. Zero bytes are granted at the end (6) but not
    // past it (9), and the bytes left never go below 0.
    struct Case { int64_t pos, count; const char *expect; int64_t left; };
    const Case cases[] = {
        {0, 6, "abcdef", 6}, {4, 2, "ef", 2}, {4, 3, nullptr, 2}, {6, 0, "", 0},
        {6, 1, nullptr, 0},  {9, 0, nullptr, 0}, {9, 1, nullptr, 0}, {2, -1, nullptr, 4},
    };
    for (const Case &c : cases) {
        s.SetPosition(c.pos);
        EXPECT_EQ(s.Left(), c.left) << c.pos;
        const char *p = s.InPlace(c.count);
        if (!c.expect || c.pos > s.Size()) {
            EXPECT_EQ(p, nullptr) << c.pos << "+" << c.count;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.pos << "+" << c.count;
        EXPECT_EQ(QByteArray(p, qsizetype(c.count)), QByteArray(c.expect));
        // InPlace only hands out a pointer; Skip is what moves on. If both moved, position 4 with
        // 2 bytes would end at 8 instead of 6.
        s.Skip(c.count);
        EXPECT_EQ(s.Position(), c.pos + c.count);
    }
    // Writing detaches the stream from the bytes it was given.
    s.SetPosition(0);
    // The stream shares the caller's byte array until now, so it has to take its own copy before
    // it changes a byte.
    s.WriteBuffer("X", 1);
    EXPECT_EQ(bytes, QByteArray("abcdef"));
    EXPECT_EQ(Contents(s), QByteArray("Xbcdef"));

    TStringStream text;
    EXPECT_TRUE(text.IsMemoryStream()) << "every memory stream class";
}

TEST(Stream, CopyFromCopiesWholeOrPartAndRefusesShortSources)
{
    TMemoryStream src;
    // The bytes run through i * 7 modulo 256, so a block that is lost or put in the wrong place
    // shows up unless it is off by a multiple of 256.
    QByteArray big(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    src.WriteBuffer(big.constData(), big.size());

    TMemoryStream all;
    // Writing left the source at its end. A count of 0 has to rewind it first, or there would be
    // nothing to copy.
    EXPECT_EQ(all.CopyFrom(&src, 0), big.size()); // 0: everything, from the start
    EXPECT_EQ(all.Bytes(), big);

    TMemoryStream part;
    src.SetPosition(10);
    EXPECT_EQ(part.CopyFrom(&src, 5), 5);
    EXPECT_EQ(part.Bytes(), big.mid(10, 5));
    EXPECT_EQ(src.Position(), 15);

    // Three bytes are left and four are wanted: a short source raises an error instead of giving a
    // shorter copy.
    src.SetPosition(big.size() - 3);
    EXPECT_THROW(part.CopyFrom(&src, 4), EReadError);
}

TEST(Stream, MemoryStreamLoadsAndSavesStreamsAndFiles)
{
    QTemporaryDir dir;
    // The name is not ASCII, so the way the path reaches the file system is tested along with the
    // contents.
    const QString path = dir.filePath(QStringLiteral("数据.bin"));
    TMemoryStream s;
    s.WriteBuffer("\x00\x01\xFFxyz", 6);
    s.SaveToFile(path);
    EXPECT_EQ(ReadAll(path), QByteArray("\x00\x01\xFFxyz", 6));

    TMemoryStream t;
    // These bytes must be gone after the load, which replaces the contents and sets the position
    // to 0.
    t.WriteBuffer("old", 3);
    t.LoadFromFile(path);
    EXPECT_EQ(t.Bytes(), s.Bytes());
    EXPECT_EQ(t.Position(), 0);

    // SaveToStream writes at the target's position.
    TMemoryStream u;
    // Leaves the target at position 2, so the six saved bytes follow the two marks and make eight.
    u.WriteBuffer("##", 2);
    t.SaveToStream(&u);
    EXPECT_EQ(u.Bytes(), QByteArray("##\x00\x01\xFFxyz", 8));

    // A failed load leaves the stream as it was.
    try {
        t.LoadFromFile(dir.filePath(QStringLiteral("missing.bin")));
        ADD_FAILURE() << "loaded a missing file";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(dir.filePath(QStringLiteral("missing.bin")), qt_error_string(ENOENT)));
    }
    EXPECT_EQ(t.Bytes(), s.Bytes());
}

TEST(Stream, FileStreamModes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    {
        // A created file can also be read back through the same stream. Each block closes its
        // stream at the end, so the next one opens the finished file.
        TFileStream f(path, fmCreate);
        f.WriteBuffer("hello world", 11);
        EXPECT_EQ(f.Size(), 11);
        f.SetPosition(6);
        char buf[5];
        f.ReadBuffer(buf, 5);
        EXPECT_EQ(QByteArray(buf, 5), QByteArray("world"));
        EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
        EXPECT_EQ(f.Position(), 11);
    }
    {
        // Opening for writing keeps the contents; writing past the end fills zeros.
        TFileStream f(path, fmOpenWrite | fmShareDenyWrite);
        EXPECT_EQ(f.Size(), 11);
        // An opened stream starts at position 0, so J replaces the h. The seek then goes to 11 + 2
        // = 13, and the mark written there makes the length 14.
        f.WriteBuffer("J", 1);
        f.Seek(2, soFromEnd);
        f.WriteBuffer("!", 1);
        char c;
        // Reading from a stream opened only for writing raises an error; it does not return 0 as
        // it would at the end of a file.
        EXPECT_THROW(f.Read(&c, 1), EReadError);
    }
    EXPECT_EQ(ReadAll(path), QByteArray("Jello world\0\0!", 14));
    {
        TFileStream f(path, fmOpenRead);
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
        f.SetPosition(0);
        char c;
        f.ReadBuffer(&c, 1);
        EXPECT_EQ(c, 'J');
    }
    {
        TFileStream f(path, fmOpenReadWrite);
        // Cuts the 14 bytes to "Jello", so the mark lands at index 5 directly behind it.
        f.SetSize(5);
        f.Seek(0, soFromEnd);
        f.WriteBuffer("?", 1);
    }
    EXPECT_EQ(ReadAll(path), QByteArray("Jello?"));
    {
        TFileStream f(path, fmCreate); // truncates
        EXPECT_EQ(f.Size(), 0);
    }
    EXPECT_EQ(ReadAll(path), QByteArray());
}

TEST(Stream, FileStreamOpenErrorsNameTheFileAndReason)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const QString noFolder = dir.filePath(QStringLiteral("none/x.bin"));
    // The reason is the system's own text, in the user's language.
    const QString noEntry = qt_error_string(ENOENT);
    const QString isDir = qt_error_string(EISDIR);
    // The flag tells which exception class a case expects. Each handler below checks it, so the
    // right message on the wrong class still fails.
    struct Case { QString path; uint16_t mode; bool create; QString message; };
    const Case cases[] = {
        {missing, fmOpenRead, false, QStringLiteral("Cannot open file \"%1\". %2").arg(missing, noEntry)},
        {missing, fmOpenReadWrite, false, QStringLiteral("Cannot open file \"%1\". %2").arg(missing, noEntry)},
        {dir.path(), fmOpenRead, false, QStringLiteral("Cannot open file \"%1\". %2").arg(dir.path(), isDir)},
        {noFolder, fmCreate, true, QStringLiteral("Cannot create file \"%1\". %2").arg(noFolder, noEntry)},
    };
    for (const Case &c : cases) {
        try {
            TFileStream f(c.path, c.mode);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const EFCreateError &e) {
            EXPECT_TRUE(c.create);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EFOpenError &e) {
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_FALSE(QFile::exists(missing)); // opening never creates
}

TEST(Stream, StringStreamHoldsAnsiText)
{
    TStringStream s(QStringLiteral("abc"));
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.DataString(), QStringLiteral("abc"));

    TStringStream zh(QString::fromUtf8("中文"));
    // The text is held in the GBK encoding, two bytes for each of these characters.
    EXPECT_EQ(zh.Bytes(), QByteArray("\xD6\xD0\xCE\xC4"));
    // ReadString counts bytes, so 2 gives one character. Asking for 10 with 2 left gives the rest,
    // and at the end the result is empty, without an error.
    EXPECT_EQ(zh.ReadString(2), QString::fromUtf8("中"));
    EXPECT_EQ(zh.ReadString(10), QString::fromUtf8("文"));
    EXPECT_EQ(zh.ReadString(10), QString());
    zh.WriteString(QStringLiteral("!"));
    EXPECT_EQ(zh.DataString(), QString::fromUtf8("中文!"));
    EXPECT_TRUE(zh.InheritsFrom(TStream::StaticClass()));
    EXPECT_EQ(zh.ClassName(), QStringLiteral("TStringStream"));
}

TEST(Stream, SaveFileAtomicallyReplacesOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("模板.dqr"));
    WriteAll(path, "old contents");

    SaveFileAtomically(path, QByteArray("new"));
    EXPECT_EQ(ReadAll(path), QByteArray("new"));

    SaveFileAtomically(path, [](TStream &s) {
        // The writer gets a stream it can seek in, so it may go back and patch what it has
        // written: byte 1 changes from 2 to X.
        s.WriteBuffer("12345", 5);
        s.Seek(1, soFromBeginning);
        s.WriteBuffer("X", 1);
    });
    EXPECT_EQ(ReadAll(path), QByteArray("1X345"));

    // A writer that fails half way leaves the old file and no temporary.
    EXPECT_THROW(SaveFileAtomically(path,
                                    [](TStream &s) {
                                        s.WriteBuffer("partial", 7);
                                        throw EConvertError(QStringLiteral("bad value"));
                                    }),
                 EConvertError);
    EXPECT_EQ(ReadAll(path), QByteArray("1X345"));
    // The listing has to show the target alone; a temporary file left in the folder would appear
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("模板.dqr")});

    // A missing folder.
    EXPECT_THROW(SaveFileAtomically(dir.filePath(QStringLiteral("none/x")), QByteArray("x")), EFCreateError);
}

TEST(Stream, SaveFileAtomicallyKeepsTheOldFileWhenTheDiskRefuses)
{
    // A file size limit makes writing the temporary file fail like a full
    // disk; unlike folder permissions it holds for root too. Nothing is
    // printed while the limit is on.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    WriteAll(path, "old contents");
    const QByteArray big(256 * 1024, 'x');

    rlimit old {};
    // Asserted before anything is changed, so a failure here leaves the process as it was.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. With it ignored, a write past the limit fails with an
    // error that the code under test can report. It has to be ignored before the limit is set.
    auto *oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    bool created = false;
    // The outcome is only noted in variables here. The catch-all below makes sure that the limit
    // is lifted whatever is thrown.
    try {
        SaveFileAtomically(path, big);
    } catch (const EFCreateError &e) {
        created = true;
        error = e.Message();
    } catch (...) {
    }
    // The limit goes first and the handler second, so the default action is never active while the
    // limit is low.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(created);
    // Only the start is compared, because the reason after it is the system's text for the error.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path))) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.bin")});
}

TEST(Stream, LimitedDeviceReadsStopOneBytePastTheLimit)
{
    // The expected size is the smaller of the size and the limit plus one: 200000 bytes with a
    // limit of 10 give 11. That extra byte tells "too large" from "exactly full".
    struct Case { qint64 size; qint64 limit; qint64 expected; };
    const Case cases[] = {
        {0, 10, 0},
        {10, 10, 10},           // exactly the limit: all of it
        {11, 10, 11},           // one more: the caller sees "too large"
        {200000, 10, 11},       // never more than limit + 1
        {200000, 150000, 150001},
        {5, 0, 1},
    };
    for (const Case &c : cases) {
        QByteArray source(qsizetype(c.size), 'x');
        QBuffer buffer(&source);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // Old contents must be replaced, which the case with an empty source shows: its result has
        // size 0, not 3.
        QByteArray bytes("old");
        EXPECT_TRUE(ReadDeviceLimited(buffer, c.limit, bytes));
        EXPECT_EQ(bytes.size(), c.expected) << c.size << " " << c.limit;
    }
    // A device that never ends (and reports size 0) stops too.
    QFile zero(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    QByteArray bytes;
    EXPECT_TRUE(ReadDeviceLimited(zero, 100000, bytes));
    EXPECT_EQ(bytes.size(), 100001);
    // Not open for reading: an error, not an empty success.
    QBuffer closed;
    EXPECT_FALSE(ReadDeviceLimited(closed, 10, bytes));
}
