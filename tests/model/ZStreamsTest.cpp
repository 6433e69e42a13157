#include <gtest/gtest.h>

#include <zlib.h>

#include <ostream>
#include <thread>
#include <vector>

#include "platform/core/Deflate.h"
#include "report/model/ZStreams.h"
#include "tests/support/ByteWriter.h"

namespace {

QByteArray Compress(const QByteArray &data, TZCompressionLevel level = zcDefault, int *progress = nullptr)
{
    TMemoryStream out;
    {
        TZCompressionStream z(&out, level);
        struct Counter : TObject
        {
            int *N = nullptr;
            void Hit(TObject *) { ++*N; }
        } counter;
        if (progress) {
            counter.N = progress;
            z.FOnProgress = MakeMethod<&Counter::Hit>(&counter);
        }
        z.WriteBuffer(data.constData(), data.size());
        EXPECT_EQ(z.Seek(0, soFromCurrent), data.size());
        z.Finish();
    }
    return out.Bytes();
}

QByteArray PseudoRandom(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

} // namespace

TEST(ZStreams, EmptyInputGivesACompleteZlibStream)
{
    TMemoryStream out;
    {
        TZCompressionStream z(&out);
        EXPECT_EQ(z.CompressionRate(), 0);
    }
    const QByteArray bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 6);
    EXPECT_EQ(uint8_t(bytes[0]), 0x78) << "RFC 1950 header";
    EXPECT_EQ(((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1])) % 31, 0);
    EXPECT_EQ(bytes.right(4), QByteArray::fromHex("00000001")) << "Adler-32 of nothing";

    out.SetPosition(0);
    TZDecompressionStream d(&out);
    char c;
    EXPECT_EQ(d.Read(&c, 1), 0);
}

TEST(ZStreams, RoundTripAgainstZlibItself)
{
    const QByteArray data = QByteArray("Dovetail ").repeated(5000);
    const QByteArray packed = Compress(data, zcMax);
    uLongf len = data.size();
    QByteArray back(data.size(), 0);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(back.data()), &len,
                         reinterpret_cast<const Bytef *>(packed.constData()), packed.size()),
              Z_OK);
    EXPECT_EQ(back, data);
}

TEST(ZStreams, LargeDataIsWrittenInFullBuffersWithProgress)
{
    const QByteArray data = PseudoRandom(400000); // incompressible: > 128 KB out
    int progress = 0;
    const QByteArray packed = Compress(data, zcMax, &progress);
    EXPECT_GE(progress, 2);
    TMemoryStream in;
    LoadBytes(in, packed);
    TZDecompressionStream d(&in);
    QByteArray back(data.size(), 0);
    d.ReadBuffer(back.data(), back.size());
    EXPECT_EQ(back, data);
}

TEST(ZStreams, TrailingBytesAreLeftToTheCaller)
{
    const QByteArray data("hello hello hello");
    TMemoryStream in;
    LoadBytes(in, ByteWriter().Bytes({0xAA}).Raw(Compress(data)).Bytes({1, 2, 3}).B);
    in.SetPosition(1);
    TZDecompressionStream d(&in);
    QByteArray back(100, 0);
    EXPECT_EQ(d.Read(back.data(), back.size()), data.size());
    EXPECT_EQ(in.Position(), in.Size() - 3);
    char next = 0;
    in.ReadBuffer(&next, 1);
    EXPECT_EQ(next, 1);
}

TEST(ZStreams, SeekRules)
{
    const QByteArray data = QByteArray("0123456789").repeated(3000);
    TMemoryStream in;
    LoadBytes(in, Compress(data));
    TZDecompressionStream d(&in);
    EXPECT_EQ(d.Seek(0, soFromEnd), data.size());
    EXPECT_EQ(d.Size(), data.size());
    EXPECT_EQ(d.Seek(0, soFromBeginning), 0) << "back to the start";
    EXPECT_EQ(d.Seek(20005, soFromBeginning), 20005);
    EXPECT_EQ(d.Seek(3, soFromCurrent), 20008);
    char c;
    d.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '8');
    EXPECT_THROW(d.Seek(-1, soFromCurrent), EZDecompressionError);
    EXPECT_THROW(d.Seek(5, soFromBeginning), EZDecompressionError);
    EXPECT_THROW(d.Seek(100000, soFromCurrent), EReadError);
    try {
        d.Write("x", 1);
        FAIL();
    } catch (const EZDecompressionError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid ZStream operation!"));
    }

    TMemoryStream out;
    TZCompressionStream z(&out);
    EXPECT_THROW(z.Read(&c, 1), EZCompressionError);
    EXPECT_THROW(z.Seek(1, soFromCurrent), EZCompressionError);
    EXPECT_THROW(z.Seek(0, soFromBeginning), EZCompressionError);
}

TEST(ZStreams, CorruptAndTruncatedData)
{
    QByteArray packed = Compress(QByteArray("some text to pack, some text to pack"));
    QByteArray bad = packed;
    bad[0] = char(0x79); // header check fails
    TMemoryStream in;
    LoadBytes(in, bad);
    TZDecompressionStream d(&in);
    char buf[64];
    try {
        d.Read(buf, sizeof buf);
        FAIL();
    } catch (const EZDecompressionError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("data error"));
    }

    // Truncated data delivers what there is, then the next read fails;
    // measuring the size fails too, so a copy never passes as complete.
    for (int cut = 1; cut < packed.size(); cut += 5) {
        TMemoryStream part;
        LoadBytes(part, packed.left(packed.size() - cut));
        TZDecompressionStream t(&part);
        char all[64];
        int64_t total = 0;
        try {
            for (int64_t got; (got = t.Read(all, 7)) > 0;)
                total += got;
            ADD_FAILURE() << "cut " << cut << " read as complete";
        } catch (const EZDecompressionError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("data error"));
        }
        EXPECT_LE(total, 36);
        TMemoryStream again;
        LoadBytes(again, packed.left(packed.size() - cut));
        TZDecompressionStream m(&again);
        EXPECT_THROW(m.Seek(0, soFromEnd), EZDecompressionError) << cut;
    }
    // An empty source holds nothing to unpack.
    TMemoryStream empty;
    TZDecompressionStream e(&empty);
    EXPECT_EQ(e.Read(buf, sizeof buf), 0);
}

TEST(ZStreams, OutputLimit)
{
    // 16 KB of zlib data inflating to 16 MB of zeros.
    const QByteArray bomb = Compress(QByteArray(16 << 20, '\0'), zcMax);
    ASSERT_LT(bomb.size(), 20000);
    const QByteArray text = QByteArray("0123456789").repeated(100);
    struct Case
    {
        const char *Name;
        QByteArray Packed;
        int64_t Limit;
        int64_t Chunk;
        bool Refused;
    } cases[] = {
        {"exactly at the limit", Compress(text), 1000, 7, false},
        {"exactly at the limit, read whole", Compress(text), 1000, 5000, false},
        {"one byte beyond", Compress(text), 999, 7, true},
        {"one byte beyond, read whole", Compress(text), 999, 5000, true},
        {"no limit", Compress(text), -1, 64, false},
        {"zeros", bomb, 1 << 20, 65536, true},
        {"nothing inflated", Compress(QByteArray()), 0, 16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream in;
        LoadBytes(in, c.Packed);
        TZDecompressionStream d(&in);
        d.SetOutputLimit(c.Limit);
        QByteArray chunk(int(c.Chunk), Qt::Uninitialized);
        int64_t total = 0;
        try {
            for (int64_t got; (got = d.Read(chunk.data(), c.Chunk)) > 0;)
                total += got;
            EXPECT_FALSE(c.Refused) << total;
        } catch (const EZDecompressionError &e) {
            EXPECT_TRUE(c.Refused);
            EXPECT_EQ(e.Message(), QStringLiteral("the data inflates beyond the limit of %1 bytes").arg(c.Limit));
            // Refused at the limit: not a byte more was inflated for it.
            EXPECT_LE(total, c.Limit);
        }
    }
    // Skipping counts too.
    TMemoryStream in;
    LoadBytes(in, bomb);
    TZDecompressionStream d(&in);
    d.SetOutputLimit(4096);
    EXPECT_THROW(d.Seek(0, soFromEnd), EZDecompressionError);
}

TEST(ZStreams, CompressionRate)
{
    TMemoryStream out;
    TZCompressionStream z(&out, zcMax);
    const QByteArray data(10000, 'a');
    z.WriteBuffer(data.constData(), data.size());
    z.Finish();
    EXPECT_GT(z.CompressionRate(), 90.0);
    EXPECT_LE(z.CompressionRate(), 100.0);
}

TEST(ZStreams, OtherUseOfTheTargetBetweenWritesDoesNoHarm)
{
    TMemoryStream out;
    out.WriteBuffer("abc", 3);
    {
        TZCompressionStream z(&out);
        z.WriteBuffer("first ", 6);
        out.SetPosition(0); // someone else moves the target
        z.WriteBuffer("second", 6);
        out.SetPosition(1);
    }
    EXPECT_EQ(out.Bytes().left(3), QByteArray("abc")) << "the data before the compressed part is kept";
    out.SetPosition(3);
    TZDecompressionStream d(&out);
    char buf[32] = {};
    EXPECT_EQ(d.Read(buf, sizeof buf), 12);
    EXPECT_EQ(QByteArray(buf, 12), QByteArray("first second"));
}

namespace {

// What the stream reader makes of Packed: the bytes, or its error.
struct ExactInflateStreamResult
{
    QByteArray Bytes;
    QString Error;
};

ExactInflateStreamResult ExactInflateByStream(const QByteArray &Packed)
{
    TMemoryStream in;
    LoadBytes(in, Packed);
    ExactInflateStreamResult r;
    try {
        TZDecompressionStream d(&in);
        char buffer[4096];
        for (int64_t n; (n = d.Read(buffer, sizeof buffer)) > 0;)
            r.Bytes.append(buffer, static_cast<qsizetype>(n));
    } catch (const EZLibError &e) {
        r.Error = e.Message();
    }
    return r;
}

QByteArray ExactInflate(const QByteArray &Packed, qsizetype OutSize, bool *Ok)
{
    QByteArray out(OutSize, Qt::Uninitialized);
    *Ok = DQZDecompressExact(Packed.constData(), size_t(Packed.size()), out.data(), size_t(OutSize));
    return out;
}

} // namespace

// The one-call inflater gives the bytes of every size and level, also
// past the stream's own buffers and with bytes after the zlib data.
TEST(ZStreams, ExactInflateRoundTrips)
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "Object=" + QByteArray::number(i) + " Text='北京市 " + QByteArray::number(i * 7919 % 1000) + "'\n";
    const struct
    {
        const char *Name;
        QByteArray Plain;
    } inputs[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"page text", text},
        {"noise beyond the stream buffer", PseudoRandom(TCustomZStream::BufferSize * 2 + 77)},
    };
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.Name);
        for (TZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
            SCOPED_TRACE(int(level));
            for (const QByteArray &packed : {Compress(in.Plain, level), DQZCompressBuffer(in.Plain.constData(), in.Plain.size(), level)}) {
                bool ok = false;
                EXPECT_EQ(ExactInflate(packed, in.Plain.size(), &ok), in.Plain);
                EXPECT_TRUE(ok);
                EXPECT_EQ(ExactInflate(packed + QByteArray("tail"), in.Plain.size(), &ok), in.Plain);
                EXPECT_TRUE(ok);
                // Size unknown: the same bytes, whatever room it takes. An
                // empty input gives no zlib data to inflate.
                QByteArray unknown("untouched");
                EXPECT_TRUE(DQZDecompressUpTo(packed.constData(), size_t(packed.size()), 1 << 30, unknown));
                EXPECT_EQ(unknown, in.Plain);
            }
        }
    }
}

// It declines whatever is not a whole stream of exactly the size asked,
// and takes what the stream reader takes: damaged data fails there too,
// and another size is what the stream reader gives.
TEST(ZStreams, ExactInflateDeclinesDamageAndOtherSizes)
{
    const QByteArray plain = QByteArray("some text to pack, ").repeated(400) + PseudoRandom(3000);
    const QByteArray packed = DQZCompressBuffer(plain.constData(), plain.size(), zcFastest);
    auto flipped = [&](qsizetype At, char Mask) {
        QByteArray b = packed;
        b[At] = char(b[At] ^ Mask);
        return b;
    };
    const struct
    {
        const char *Name;
        QByteArray Packed;
        qsizetype OutSize;
        bool StreamFails; // else the stream reader gives bytes of another size
    } cases[] = {
        {"empty input", QByteArray(), plain.size(), false},
        {"header only", packed.left(2), plain.size(), true},
        {"cut in the deflate data", packed.left(packed.size() / 2), plain.size(), true},
        {"cut in the checksum", packed.chopped(2), plain.size(), true},
        {"header check", flipped(1, 0x01), plain.size(), true},
        {"preset dictionary flag", [&] { QByteArray b = packed; b[1] = char(b[1] | 0x20); b[1] = char(b[1] - (((uint8_t(b[0]) << 8) | uint8_t(b[1])) % 31)); return b; }(), plain.size(), true},
        {"flipped byte in the data", flipped(packed.size() / 2, 0x55), plain.size(), true},
        {"wrong checksum", flipped(packed.size() - 1, 0x01), plain.size(), true},
        {"asked for one byte more", packed, plain.size() + 1, false},
        {"asked for one byte less", packed, plain.size() - 1, false},
        {"asked for nothing", packed, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok = true;
        ExactInflate(c.Packed, c.OutSize, &ok);
        EXPECT_FALSE(ok);
        const ExactInflateStreamResult byStream = ExactInflateByStream(c.Packed);
        // Of unknown size, damaged data is declined as well and the output
        // left alone; whole data gives what the stream reader gives.
        QByteArray unknown("untouched");
        bool beyond = true;
        const bool unknownOk = DQZDecompressUpTo(c.Packed.constData(), size_t(c.Packed.size()), 1 << 20, unknown, &beyond);
        EXPECT_EQ(unknownOk, !c.StreamFails && !c.Packed.isEmpty());
        EXPECT_FALSE(beyond);
        EXPECT_EQ(unknown, unknownOk ? byStream.Bytes : QByteArray("untouched"));
        if (c.StreamFails) {
            EXPECT_EQ(byStream.Error, QStringLiteral("data error"));
        } else {
            EXPECT_TRUE(byStream.Error.isEmpty()) << byStream.Error.toStdString();
            EXPECT_NE(byStream.Bytes.size(), c.OutSize);
        }
    }
}

// Data of unknown size is inflated into growing room up to the most bytes
// allowed, and declined beyond, which it tells: the stream reader, given
// that limit, then refuses it too, with the message it names.
TEST(ZStreams, InflateOfUnknownSizeUpToALimit)
{
    const QByteArray text = QByteArray("Object=1 Text='a line of a page'\n").repeated(1000);
    const struct
    {
        const char *Name;
        QByteArray Plain;
        size_t MaxSize;
        bool Fits;
    } cases[] = {
        {"in the first room", text, 1 << 30, true},
        // 12 MB of zeros pack to about 12 KB: the room grows several
        // times, past what a thread keeps.
        {"zeros, room grown past the kept one", QByteArray(12 << 20, '\0'), size_t(1) << 30, true},
        {"zeros, exactly at the limit", QByteArray(3 << 20, '\0'), 3 << 20, true},
        {"zeros, a byte beyond the limit", QByteArray((3 << 20) + 1, '\0'), 3 << 20, false},
        {"text, a byte beyond a limit below the first room", text, size_t(text.size()) - 1, false},
        {"text, exactly at a limit below the first room", text, size_t(text.size()), true},
        {"noise, larger than it packs", PseudoRandom(300000), size_t(1) << 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray packed = DQZCompressBuffer(c.Plain.constData(), c.Plain.size(), zcFastest);
        QByteArray out("untouched");
        bool beyond = c.Fits;
        EXPECT_EQ(DQZDecompressUpTo(packed.constData(), size_t(packed.size()), c.MaxSize, out, &beyond), c.Fits);
        EXPECT_EQ(beyond, !c.Fits);
        EXPECT_EQ(out, c.Fits ? c.Plain : QByteArray("untouched"));
        if (!c.Fits) {
            TMemoryStream in;
            LoadBytes(in, packed);
            TZDecompressionStream d(&in);
            d.SetOutputLimit(int64_t(c.MaxSize));
            QByteArray sink(int(c.Plain.size()), Qt::Uninitialized);
            try {
                d.ReadBuffer(sink.data(), sink.size());
                ADD_FAILURE() << "read beyond the limit";
            } catch (const EZDecompressionError &e) {
                EXPECT_EQ(e.Message(), TZDecompressionStream::BeyondLimitMessage(int64_t(c.MaxSize)));
            }
        }
    }
}

// Threads inflate at once, each with its own decompressor and room.
TEST(ZStreams, ExactInflateOnSeveralThreadsAtOnce)
{
    std::vector<QByteArray> plains, packs;
    for (int t = 0; t < 6; ++t) {
        plains.push_back(QByteArray("thread ").repeated(1000 * (t + 1)) + PseudoRandom(500 * t));
        packs.push_back(DQZCompressBuffer(plains.back().constData(), plains.back().size(), zcFastest));
    }
    std::vector<int> wrong(plains.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < plains.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                bool ok = false;
                if (ExactInflate(packs[t], plains[t].size(), &ok) != plains[t] || !ok)
                    ++wrong[t];
                QByteArray unknown;
                if (!DQZDecompressUpTo(packs[t].constData(), size_t(packs[t].size()), 1 << 30, unknown) ||
                    unknown != plains[t])
                    ++wrong[t];
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(plains.size(), 0));
}

namespace {

// Inflated by zlib itself, told the size to expect; an error code in place
// of the bytes when zlib refuses the data.
QByteArray FastestInflateByZlib(const QByteArray &Packed, qsizetype PlainSize)
{
    uLongf got = static_cast<uLongf>(PlainSize) + 1;
    QByteArray out(static_cast<qsizetype>(got), '\0');
    const int rc = uncompress(reinterpret_cast<Bytef *>(out.data()), &got,
                              reinterpret_cast<const Bytef *>(Packed.constData()), static_cast<uLong>(Packed.size()));
    if (rc != Z_OK)
        return "zlib error " + QByteArray::number(rc);
    out.resize(static_cast<qsizetype>(got));
    return out;
}

QByteArray FastestRecords(int Rows)
{
    QByteArray text;
    for (int i = 0; i < Rows; ++i)
        text += "Object=Memo" + QByteArray::number(i % 40) + " Left=" + QByteArray::number(i * 37 % 9000) +
                " Text='" + QByteArray::number(i * 7919 % 100000) + " 北京市'\n";
    return text;
}

// Bytes drawn from a few letters: short matches among many literals.
QByteArray FastestFewLetters(int Size)
{
    QByteArray b(Size, Qt::Uninitialized);
    uint32_t x = 2463534242u;
    for (int i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = "acgt"[x & 3];
    }
    return b;
}

} // namespace

// The fastest level's own encoder makes zlib data that zlib and the
// one-call inflater read back to the same bytes, whatever mix of matches,
// literals and stored blocks the data asks for.
TEST(ZStreams, FastestLevelRoundTripsThroughBothInflaters)
{
    const QByteArray noise = PseudoRandom(32769);
    const struct
    {
        const char *Name;
        QByteArray Plain;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"shorter than a match", QByteArray("abcab")},
        {"a few high bytes: the fixed code's longer codes", QByteArray("\xc3\xa9\xff\x90")},
        {"a megabyte of one byte: longest matches one byte back", QByteArray(1 << 20, 'a')},
        {"records over several blocks", FastestRecords(30000)},
        {"noise: stored blocks", PseudoRandom(200000)},
        // The copy of the first bytes lies one byte past the window: the
        // encoder must not reach for it.
        {"a copy just beyond the window", noise + noise.left(3000)},
        {"a copy at the window's edge", noise.left(32768) + noise.left(3000)},
        {"noise then records", PseudoRandom(70000) + FastestRecords(3000)},
        {"few letters over several blocks", FastestFewLetters(300000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray packed = DQZCompressBuffer(c.Plain.constData(), c.Plain.size(), zcFastest);
        ASSERT_GE(packed.size(), 6);
        EXPECT_EQ(packed.left(2).toHex(), "7801"); // zlib header: deflate, fastest
        EXPECT_EQ(FastestInflateByZlib(packed, c.Plain.size()), c.Plain);
        bool ok = false;
        EXPECT_EQ(ExactInflate(packed, c.Plain.size(), &ok), c.Plain);
        EXPECT_TRUE(ok);
        // Never much beyond the bytes stored.
        EXPECT_LE(packed.size(), c.Plain.size() + c.Plain.size() / 2048 + 22);
    }
}

// The encoder's output depends on the bytes alone: not on what the thread
// compressed before nor on the thread; and on records it packs no worse
// than zlib's fastest level.
TEST(ZStreams, FastestLevelIsRepeatableAndPacksRecords)
{
    const QByteArray records = FastestRecords(2000), letters = FastestFewLetters(50000);
    const QByteArray first = DQZCompressBuffer(records.constData(), records.size(), zcFastest);
    DQZCompressBuffer(letters.constData(), letters.size(), zcFastest);
    DQZCompressBuffer(records.constData() + 7, records.size() - 7, zcFastest);
    EXPECT_EQ(DQZCompressBuffer(records.constData(), records.size(), zcFastest), first);
    QByteArray onThread;
    std::thread([&] { onThread = DQZCompressBuffer(records.constData(), records.size(), zcFastest); }).join();
    EXPECT_EQ(onThread, first);

    uLongf size = compressBound(static_cast<uLong>(records.size()));
    QByteArray byZlib(static_cast<qsizetype>(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(byZlib.data()), &size,
                        reinterpret_cast<const Bytef *>(records.constData()), static_cast<uLong>(records.size()), 1),
              Z_OK);
    EXPECT_LE(first.size(), qsizetype(size));
    EXPECT_LT(first.size(), records.size() / 4);
}

// Inputs made of copies at every distance and length (some overlapping
// themselves, some from just beyond the window), runs, noise and few
// letters, cut at random sizes: each reads back through both inflaters.
TEST(ZStreams, FastestLevelRoundTripsRandomMixes)
{
    uint32_t x = 88172645u;
    auto next = [&x](uint32_t Below) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % Below;
    };
    for (int round = 0; round < 60; ++round) {
        const qsizetype size = next(4) == 0 ? qsizetype(next(300)) : qsizetype(next(160000));
        QByteArray plain;
        plain.reserve(size + 400);
        while (plain.size() < size) {
            switch (next(5)) {
            case 0: // noise
                for (uint32_t n = 1 + next(60); n > 0; --n)
                    plain.append(char(next(256)));
                break;
            case 1: // a run of one byte
                plain.append(qsizetype(1 + next(400)), char(next(256)));
                break;
            case 2: // few letters
                for (uint32_t n = 1 + next(200); n > 0; --n)
                    plain.append("xyz"[next(3)]);
                break;
            default: { // a copy, near or up to a little beyond the window
                if (plain.isEmpty())
                    break;
                const qsizetype most = std::min<qsizetype>(plain.size(), 32768 + 64);
                const qsizetype dist = next(2) ? 1 + qsizetype(next(uint32_t(std::min<qsizetype>(most, 300))))
                                               : 1 + qsizetype(next(uint32_t(most)));
                for (uint32_t n = 3 + next(300); n > 0; --n)
                    plain.append(plain.at(plain.size() - dist));
                break;
            }
            }
        }
        plain.truncate(size);
        SCOPED_TRACE(testing::Message() << "round " << round << " size " << size);
        const QByteArray packed = DQZCompressBuffer(plain.constData(), plain.size(), zcFastest);
        ASSERT_EQ(FastestInflateByZlib(packed, plain.size()), plain);
        bool ok = false;
        ASSERT_EQ(ExactInflate(packed, plain.size(), &ok), plain);
        ASSERT_TRUE(ok);
    }
}

namespace {

// What the one-call inflaters and the fastest level give for one input.
struct WithoutLibdeflateResult
{
    bool ExactOk = false;
    QByteArray Exact;
    bool UpToOk = false;
    bool Beyond = false;
    QByteArray UpTo;
    uint32_t Adler = 0;

    bool operator==(const WithoutLibdeflateResult &) const = default;
};

void PrintTo(const WithoutLibdeflateResult &r, std::ostream *os)
{
    *os << "exact " << r.ExactOk << " (" << r.Exact.size() << " bytes), up to " << r.UpToOk << " beyond " << r.Beyond
        << " (" << r.UpTo.size() << " bytes), adler " << r.Adler;
}

} // namespace

// Where libdeflate cannot be opened (no such file, or a library without
// its functions) zlib inflates in its place: the same answers, bytes, limit
// and checksums for whole, damaged and cut data, of every size asked.
TEST(ZStreams, WithoutLibdeflateZlibGivesTheSameResults)
{
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    const QByteArray text = QByteArray("Object=1 Text='a line of a page'\n").repeated(1000);
    const QByteArray plain = QByteArray("some text to pack, ").repeated(400) + PseudoRandom(3000);
    const QByteArray packed = DQZCompressBuffer(plain.constData(), plain.size(), zcFastest);
    const QByteArray maxText = DQZCompressBuffer(text.constData(), text.size(), zcMax);
    const QByteArray zeros = DQZCompressBuffer(QByteArray(3 << 20, '\0').constData(), 3 << 20, zcDefault);
    const QByteArray packedText = Compress(text, zcMax);
    auto flipped = [&](qsizetype At, char Mask) {
        QByteArray b = packed;
        b[At] = char(b[At] ^ Mask);
        return b;
    };
    const struct
    {
        const char *Name;
        QByteArray Packed;
        qsizetype OutSize;
        size_t MaxSize;
    } cases[] = {
        {"whole", packed, plain.size(), 1 << 20},
        {"bytes after the stream", packed + "tail", plain.size(), 1 << 20},
        {"empty input", QByteArray(), plain.size(), 1 << 20},
        {"header only", packed.left(2), plain.size(), 1 << 20},
        {"cut in the deflate data", packed.left(packed.size() / 2), plain.size(), 1 << 20},
        {"cut in the checksum", packed.chopped(2), plain.size(), 1 << 20},
        {"header check", flipped(1, 0x01), plain.size(), 1 << 20},
        {"flipped byte in the data", flipped(packed.size() / 2, 0x55), plain.size(), 1 << 20},
        {"wrong checksum", flipped(packed.size() - 1, 0x01), plain.size(), 1 << 20},
        {"asked for one byte more", packed, plain.size() + 1, 1 << 20},
        {"asked for one byte less", packed, plain.size() - 1, 1 << 20},
        {"asked for nothing", packed, 0, 1 << 20},
        {"zeros, exactly at the limit", zeros, 3 << 20, 3 << 20},
        {"zeros, a byte beyond the limit", zeros, 3 << 20, (3 << 20) - 1},
        {"zeros, room grown several times", zeros, 3 << 20, size_t(1) << 30},
        {"text, a byte beyond a limit below the first room", packedText, text.size(), size_t(text.size()) - 1},
        {"text, exactly at a limit below the first room", packedText, text.size(), size_t(text.size())},
        {"an empty stream", Compress(QByteArray()), 0, 1 << 20},
    };
    auto run = [](const auto &c) {
        WithoutLibdeflateResult r;
        r.Exact = ExactInflate(c.Packed, c.OutSize, &r.ExactOk);
        if (!r.ExactOk)
            r.Exact.clear(); // nothing of use
        r.UpTo = "untouched";
        r.UpToOk = DQZDecompressUpTo(c.Packed.constData(), size_t(c.Packed.size()), c.MaxSize, r.UpTo, &r.Beyond);
        r.Adler = DQAdler32(7, c.Packed.constData(), size_t(c.Packed.size()));
        return r;
    };
    for (const char *file : {"libdq-no-such-deflate.so.0", "libc.so.6"}) {
        SCOPED_TRACE(file);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            DQSetDeflateLibraryFile(DQDeflateLibraryFile);
            const WithoutLibdeflateResult withLib = run(c);
            EXPECT_TRUE(DQDeflateLibraryError().isEmpty()) << DQDeflateLibraryError().toStdString();
            DQSetDeflateLibraryFile(file);
            const WithoutLibdeflateResult withZlib = run(c);
            EXPECT_TRUE(DQDeflateLibraryError().contains(QString::fromLatin1(file)))
                << DQDeflateLibraryError().toStdString();
            EXPECT_EQ(withZlib, withLib);
        }
        // The checksums of the streams made in one call too: the same streams.
        EXPECT_EQ(DQZCompressBuffer(plain.constData(), plain.size(), zcFastest), packed);
        EXPECT_EQ(DQZCompressBuffer(text.constData(), text.size(), zcMax), maxText);
    }
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    // And the cases say what they should: the whole stream inflates, the
    // limits hold.
    bool ok = false;
    EXPECT_EQ(ExactInflate(packed, plain.size(), &ok), plain);
    EXPECT_TRUE(ok);
    QByteArray out;
    bool beyond = false;
    EXPECT_FALSE(DQZDecompressUpTo(zeros.constData(), size_t(zeros.size()), (3 << 20) - 1, out, &beyond));
    EXPECT_TRUE(beyond);
}
