// The greedy deflate encoder: any bytes compressed into a zlib stream
// inflate with zlib to themselves, whole (header, checksum, nothing left
// over). The input is also compressed in two calls, cut at a point its
// first byte picks, so the second call meets the hash table the first
// left; and stretched to many copies of itself, each shifted by its
// number, which makes long inputs of few matches: several blocks, stored
// ones among them.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/core/FastDeflate.h"

namespace {

void FuzzDeflateRoundTrip(TFastDeflater &Deflater, const unsigned char *Data, size_t Size)
{
    // Exactly the room promised, so that a write past it is caught.
    std::vector<unsigned char> packed(TFastDeflater::ZlibBound(Size));
    const unsigned char *end = Deflater.CompressZlib(Data, Size, packed.data());
    DQFuzzCheck(end > packed.data() && end <= packed.data() + packed.size(), "the stream fits its bound");
    // One byte more than the input: a stream giving more does not fit.
    std::vector<unsigned char> back(Size + 1);
    uLongf backSize = back.size();
    uLong packedSize = static_cast<uLong>(end - packed.data());
    const int rc = uncompress2(back.data(), &backSize, packed.data(), &packedSize);
    DQFuzzCheck(rc == Z_OK, "zlib inflates the stream");
    DQFuzzCheck(packedSize == static_cast<uLong>(end - packed.data()), "the stream ends where it was written");
    DQFuzzCheck(backSize == Size && (Size == 0 || std::memcmp(back.data(), Data, Size) == 0),
                "the stream gives the bytes back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // Kept from input to input, as its users keep it from page to page.
    static TFastDeflater deflater;
    FuzzDeflateRoundTrip(deflater, Data, Size);
    if (Size == 0)
        return 0;
    const size_t cut = Size * Data[0] / 256;
    FuzzDeflateRoundTrip(deflater, Data, cut);
    FuzzDeflateRoundTrip(deflater, Data + cut, Size - cut);
    // Up to 32 copies: past the 32 KB window and the 64 KB of a stored
    // block for inputs of a few kilobytes.
    const size_t copies = 1 + (Size > 1 ? Data[1] % 32 : 0);
    std::vector<unsigned char> stretched;
    stretched.reserve(Size * copies);
    for (size_t c = 0; c < copies; ++c)
        for (size_t i = 0; i < Size; ++i)
            stretched.push_back(static_cast<unsigned char>(Data[i] + c * 37));
    FuzzDeflateRoundTrip(deflater, stretched.data(), stretched.size());
    return 0;
}
