#pragma once
// A fast greedy deflate encoder (RFC 1951), alone or in the zlib wrapper
// (RFC 1950). Made for data of many long repeats, such as prepared pages
// and PDF page content: there it takes about half the time of zlib's or
// libdeflate's fastest level and writes a little less. Any inflater reads
// its output back.
#include <cstddef>
#include <cstdint>
#include <memory>

class TFastDeflater
{
public:
    TFastDeflater();
    ~TFastDeflater();
    TFastDeflater(const TFastDeflater &) = delete;
    TFastDeflater &operator=(const TFastDeflater &) = delete;

    // Most bytes Deflate writes for Size bytes: no block is written larger
    // than its bytes stored, which takes five bytes more a 65535 and a
    // block (of 32768 bytes or more, the last aside).
    static size_t DeflateBound(size_t Size) { return Size + Size / 2048 + 16; }
    // Most bytes CompressZlib writes for Size bytes.
    static size_t ZlibBound(size_t Size) { return DeflateBound(Size) + 6; }

    // The deflate data of Size bytes at Data, written at Out (room for
    // DeflateBound(Size) bytes); returns the end of what it wrote. The same
    // bytes give the same data whatever was compressed before: the hash
    // table kept from call to call only spares clearing it.
    unsigned char *Deflate(const void *Data, size_t Size, unsigned char *Out);
    // The same as a zlib stream (the header of the fastest level, the
    // deflate data and the Adler-32 of the bytes) at Out, with room for
    // ZlibBound(Size) bytes; returns the end of what it wrote.
    unsigned char *CompressZlib(const void *Data, size_t Size, unsigned char *Out);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
