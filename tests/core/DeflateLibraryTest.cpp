// libdeflate is opened on first use; where it cannot be (no such file, or a
// library without its functions) zlib does the same work: the checksums and
// the fast encoder's streams are the same bytes, and the one-call
// compressor's streams inflate to the same bytes. The file is named by a
// test hook; the real one is opened again afterwards.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/core/Deflate.h"
#include "platform/core/FastDeflate.h"

namespace {

std::vector<unsigned char> DeflateLibraryNoise(size_t n, uint32_t seed)
{
    std::vector<unsigned char> b(n);
    for (unsigned char &c : b) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

struct DeflateLibraryInput
{
    const char *Name;
    std::vector<unsigned char> Bytes;
};

std::vector<DeflateLibraryInput> DeflateLibraryInputs()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "1 0 0 -1 0 " + std::to_string(i * 7 % 1000) + " Tm [<0036>-29.97<0044>] TJ\n";
    return {
        {"empty", {}},
        {"one byte", {0xFF}},
        // zlib sums 5552 bytes before it reduces: around that, and all
        // bytes 0xFF, the largest sums.
        {"ones just below a reduction", std::vector<unsigned char>(5551, 0xFF)},
        {"ones at a reduction", std::vector<unsigned char>(5552, 0xFF)},
        {"ones just past a reduction", std::vector<unsigned char>(5553, 0xFF)},
        {"page text", std::vector<unsigned char>(text.begin(), text.end())},
        {"noise", DeflateLibraryNoise(300007, 11)},
    };
}

// What each path gives for one input.
struct DeflateLibraryResults
{
    uint32_t Whole = 0;
    uint32_t Halves = 0;        // the second half going on from the first
    uint32_t FromOddStart = 0;  // from byte 1 on, going on from a sum not 1
    std::vector<unsigned char> FastZlib;
    std::vector<unsigned char> Compressed;
};

DeflateLibraryResults DeflateLibraryRun(const std::vector<unsigned char> &In)
{
    DeflateLibraryResults r;
    const size_t half = In.size() / 2;
    r.Whole = DQAdler32(1, In.data(), In.size());
    r.Halves = DQAdler32(DQAdler32(1, In.data(), half), In.data() + half, In.size() - half);
    r.FromOddStart = In.empty() ? 0 : DQAdler32(0x12345678u % 65521u, In.data() + 1, In.size() - 1);
    TFastDeflater fast;
    r.FastZlib.resize(TFastDeflater::ZlibBound(In.size()));
    r.FastZlib.resize(size_t(fast.CompressZlib(In.data(), In.size(), r.FastZlib.data()) - r.FastZlib.data()));
    TDQZlibCompressor c(1);
    r.Compressed.resize(c.Bound(In.size()));
    r.Compressed.resize(c.Compress(In.data(), In.size(), r.Compressed.data(), r.Compressed.size()));
    return r;
}

std::vector<unsigned char> DeflateLibraryInflate(const std::vector<unsigned char> &Packed, size_t Plain)
{
    std::vector<unsigned char> out(Plain + 1);
    uLongf got = out.size();
    if (uncompress(out.data(), &got, Packed.data(), uLong(Packed.size())) != Z_OK)
        return {0xEE};
    out.resize(got);
    return out;
}

} // namespace

class DeflateWithoutLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void TearDown() override { DQSetDeflateLibraryFile(DQDeflateLibraryFile); }
};

TEST_P(DeflateWithoutLibrary, ZlibGivesTheSameResults)
{
    for (const DeflateLibraryInput &in : DeflateLibraryInputs()) {
        SCOPED_TRACE(in.Name);
        DQSetDeflateLibraryFile(DQDeflateLibraryFile);
        const DeflateLibraryResults withLib = DeflateLibraryRun(in.Bytes);
        EXPECT_TRUE(DQDeflateLibraryError().isEmpty()) << DQDeflateLibraryError().toStdString();

        DQSetDeflateLibraryFile(GetParam());
        const DeflateLibraryResults withZlib = DeflateLibraryRun(in.Bytes);
        EXPECT_TRUE(DQDeflateLibraryError().contains(QString::fromLatin1(GetParam())))
            << DQDeflateLibraryError().toStdString();

        const uint32_t byZlib = uint32_t(adler32_z(1, in.Bytes.data(), in.Bytes.size()));
        EXPECT_EQ(withLib.Whole, byZlib);
        EXPECT_EQ(withZlib.Whole, byZlib);
        EXPECT_EQ(withLib.Halves, byZlib);
        EXPECT_EQ(withZlib.Halves, byZlib);
        EXPECT_EQ(withZlib.FromOddStart, withLib.FromOddStart);
        EXPECT_EQ(withZlib.FastZlib, withLib.FastZlib);
        EXPECT_EQ(DeflateLibraryInflate(withLib.FastZlib, in.Bytes.size()), in.Bytes);
        // The compressors write streams of their own; each reads back.
        ASSERT_FALSE(withLib.Compressed.empty());
        ASSERT_FALSE(withZlib.Compressed.empty());
        EXPECT_EQ(DeflateLibraryInflate(withLib.Compressed, in.Bytes.size()), in.Bytes);
        EXPECT_EQ(DeflateLibraryInflate(withZlib.Compressed, in.Bytes.size()), in.Bytes);
        // Without the library the stream is zlib's own.
        std::vector<unsigned char> own(compressBound(uLong(in.Bytes.size())));
        uLongf ownSize = own.size();
        ASSERT_EQ(compress2(own.data(), &ownSize, in.Bytes.data(), uLong(in.Bytes.size()), 1), Z_OK);
        own.resize(ownSize);
        EXPECT_EQ(withZlib.Compressed, own);
    }
}

// A file that does not exist, and a library that lacks the functions.
INSTANTIATE_TEST_SUITE_P(Files, DeflateWithoutLibrary, ::testing::Values("libdq-no-such-deflate.so.0", "libc.so.6"));

// A compressor keeps the library it was made with: one made before the file
// is changed goes on, and one made after uses zlib.
TEST(DeflateLibraryLoad, CompressorsKeepTheirLibraryAndItLoadsAgain)
{
    const std::vector<unsigned char> in = DeflateLibraryNoise(5000, 5);
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    TDQZlibCompressor before(1);
    DQSetDeflateLibraryFile("libdq-no-such-deflate.so.0");
    TDQZlibCompressor after(1);
    for (TDQZlibCompressor *c : {&before, &after}) {
        std::vector<unsigned char> out(c->Bound(in.size()));
        out.resize(c->Compress(in.data(), in.size(), out.data(), out.size()));
        EXPECT_EQ(DeflateLibraryInflate(out, in.size()), in);
        // Too little room: no stream, rather than a cut one.
        std::vector<unsigned char> small(100);
        EXPECT_EQ(c->Compress(in.data(), in.size(), small.data(), small.size()), 0u);
    }
    EXPECT_FALSE(DQDeflateLibraryError().isEmpty());
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    EXPECT_EQ(DQAdler32(1, in.data(), in.size()), uint32_t(adler32_z(1, in.data(), in.size())));
    EXPECT_TRUE(DQDeflateLibraryError().isEmpty()) << DQDeflateLibraryError().toStdString();
}
