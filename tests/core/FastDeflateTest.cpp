/*
 * Feeds a range of byte patterns to a fast deflate compressor and lets zlib judge the result. Raw
 * deflate data goes through inflate and the zlib-wrapped stream through uncompress2, and both must
 * give the input back exactly. One deflater serves the whole run, so state left behind by one
 * input would show as a difference from a fresh deflater. Inputs come from fixed seeds and fixed
 * text, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/core/FastDeflate.h"

namespace {

// Wrapping 32-bit arithmetic makes the same n and seed give the same bytes on every platform.
std::vector<unsigned char> FastDeflateNoise(size_t n, uint32_t seed)
{
    std::vector<unsigned char> b(n);
    for (unsigned char &c : b) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods, which a compressor could exploit.
        c = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

// Raw deflate data inflated by zlib; empty with Ok false when it does not
// inflate whole.
std::vector<unsigned char> FastDeflateInflateRaw(const unsigned char *Data, size_t Size, size_t Plain, bool &Ok)
{
    // One byte of spare room lets output longer than Plain show up as a wrong size instead of
    // being cut to the right one.
    std::vector<unsigned char> out(Plain + 1);
    z_stream z{};
    // Negative window bits tell zlib to expect bare deflate data, with no header or checksum.
    Ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    z.next_in = const_cast<unsigned char *>(Data);
    z.avail_in = static_cast<uInt>(Size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END means the final block was reached, and avail_in of 0 that no stray bytes follow
    // it.
    Ok = Ok && inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

std::vector<unsigned char> FastDeflateBytes(const unsigned char *From, const unsigned char *To)
{
    return std::vector<unsigned char>(From, To);
}

} // namespace

// Each case through one deflater, kept from case to case as its users keep
// it: the raw data and the zlib stream inflate to the bytes, within the
// bounds, and a fresh deflater writes the same bytes.
TEST(FastDeflate, RawAndZlibStreamsInflateBackWithinTheirBounds)
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "1 0 0 -1 0 " + std::to_string(i * 7 % 1000) + " Tm [<0036>-29.97<0044>] TJ\n";
    std::vector<unsigned char> mixed = FastDeflateNoise(100000, 3);
    // The last run starts at 98304 and ends at 99804, so it still fits into the 100000 bytes.
    for (size_t i = 0; i < mixed.size(); i += 4096)
        std::fill_n(mixed.begin() + long(i), 1500, static_cast<unsigned char>('x'));
    // An earlier stretch repeated and broken off after every length a
    // match can have, so a match's end falls at each place of the steps
    // its bytes are compared in.
    const std::vector<unsigned char> stretch = FastDeflateNoise(300, 7);
    std::vector<unsigned char> broken = stretch;
    // Lengths go up to 299, past the 258 bytes that one deflate match can cover.
    for (size_t length = 4; length < stretch.size(); ++length) {
        broken.insert(broken.end(), stretch.begin(), stretch.begin() + long(length));
        // XOR with a nonzero value always changes the byte, so the repeat stops after exactly
        // length bytes.
        broken.push_back(static_cast<unsigned char>(stretch[length] ^ 0x5A));
        const std::vector<unsigned char> gap = FastDeflateNoise(5, uint32_t(length));
        broken.insert(broken.end(), gap.begin(), gap.end());
    }
    const struct
    {
        const char *Name;
        std::vector<unsigned char> Plain;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {'A'}},
        {"shorter than a match", {'a', 'b', 'a'}},
        {"one byte repeated past the longest match", std::vector<unsigned char>(70000, 'z')},
        {"page text, several blocks", std::vector<unsigned char>(text.begin(), text.end())},
        {"noise, stored blocks over 64 KB", FastDeflateNoise(200000, 1)},
        {"noise with runs", mixed},
        {"repeats broken off after every length", broken},
    };
    TFastDeflater kept;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t n = c.Plain.size();
        // The buffer has just the promised size, so the end pointer shows whether the bound holds.
        std::vector<unsigned char> raw(TFastDeflater::DeflateBound(n));
        const unsigned char *rawEnd = kept.Deflate(c.Plain.data(), n, raw.data());
        ASSERT_LE(rawEnd, raw.data() + raw.size());
        bool ok = false;
        EXPECT_EQ(FastDeflateInflateRaw(raw.data(), size_t(rawEnd - raw.data()), n, ok), c.Plain);
        EXPECT_TRUE(ok);

        std::vector<unsigned char> zlib(TFastDeflater::ZlibBound(n));
        const unsigned char *zEnd = kept.CompressZlib(c.Plain.data(), n, zlib.data());
        ASSERT_LE(zEnd, zlib.data() + zlib.size());
        // Dropping the 2-byte zlib header and the 4-byte Adler-32 trailer leaves the deflate data
        // alone.
        EXPECT_EQ(FastDeflateBytes(zlib.data() + 2, zEnd - 4),
                  FastDeflateBytes(raw.data(), rawEnd))
            << "the zlib stream wraps the same deflate data";
        std::vector<unsigned char> back(n + 1);
        uLongf backSize = back.size();
        // uncompress2 changes both sizes: backSize becomes the plain length, packed the number of
        // input bytes it used.
        uLong packed = uLong(zEnd - zlib.data());
        ASSERT_EQ(uncompress2(back.data(), &backSize, zlib.data(), &packed), Z_OK);
        EXPECT_EQ(packed, uLong(zEnd - zlib.data()));
        back.resize(backSize);
        EXPECT_EQ(back, c.Plain);

        TFastDeflater fresh;
        std::vector<unsigned char> again(zlib.size());
        const unsigned char *againEnd = fresh.CompressZlib(c.Plain.data(), n, again.data());
        EXPECT_EQ(FastDeflateBytes(again.data(), againEnd), FastDeflateBytes(zlib.data(), zEnd));
    }
    const std::string page = text.substr(0, 40000);
    std::vector<unsigned char> packed(TFastDeflater::ZlibBound(page.size()));
    const size_t size = size_t(kept.CompressZlib(page.data(), page.size(), packed.data()) - packed.data());
    // For 40000 bytes of page text the stream must stay under 8000 bytes.
    EXPECT_LT(size, page.size() / 5) << "page text packs";
}
