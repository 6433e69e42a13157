#pragma once
// libdeflate, opened on first use rather than linked: the vector Adler-32,
// the one-call inflate of prepared pages and the compression of PDF
// pictures. It is a speed-up only: where it cannot be opened, zlib (loaded
// in every process with Qt) does the same work with the same results.
// Its table (DeflateLibrary.h) is for the few files that call it directly;
// both are defined with the fast encoder, in FastDeflate.cpp.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

struct TDQDeflateLibrary;
struct libdeflate_compressor;

// The Adler-32 checksum of the zlib format, going on from Adler (1 for a
// new one).
uint32_t DQAdler32(uint32_t Adler, const void *Data, size_t Size);

// The zlib stream of bytes at a level (0 to 9), made in one call: through
// libdeflate, or zlib's compress2 where it cannot be opened. The library is
// picked when the compressor is made; one compressor serves one thread at
// a time.
class TDQZlibCompressor
{
public:
    explicit TDQZlibCompressor(int Level);
    ~TDQZlibCompressor();
    TDQZlibCompressor(const TDQZlibCompressor &) = delete;
    TDQZlibCompressor &operator=(const TDQZlibCompressor &) = delete;

    // Most bytes Compress writes for Size bytes.
    size_t Bound(size_t Size) const;
    // The stream of Size bytes at Data written at Out (room for OutSize
    // bytes); its length, or 0 when it could not be made.
    size_t Compress(const void *Data, size_t Size, void *Out, size_t OutSize);

private:
    const TDQDeflateLibrary *FLib;
    libdeflate_compressor *FCompressor = nullptr;
    int FLevel;
};

// Why libdeflate could not be opened ("the compression library FILE cannot
// be loaded (REASON)"); empty while it could, or before its first use.
QString DQDeflateLibraryError();
// The file libdeflate is opened from; the next use opens it anew. For tests
// (a file that is not there makes the zlib paths run).
void DQSetDeflateLibraryFile(const QByteArray &File);
// The file it is opened from by default.
extern const char *const DQDeflateLibraryFile;
