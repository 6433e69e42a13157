#pragma once
// Deflate streams in the zlib format (RFC 1950): a write-only stream that
// compresses into a target stream and a read-only one that inflates a
// source stream.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Deflate.h" // DQAdler32
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"

DQ_DECLARE_EXCEPTION(EZLibError, Exception)
DQ_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
DQ_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)

enum TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };
enum TZStrategy { zsDefault, zsFiltered, zsHuffman, zsRLE };

// Message of a negative zlib result code ("data error" for -3).
QString ZErrorMessage(int Code);

// The zlib stream of Size bytes at the level, made in one call. zcFastest
// has a deflate encoder of its own, made for prepared pages (about twice
// as fast as zlib's fastest level on them, and a little smaller); the other
// levels give byte for byte what zlib's own one-call compression gives at
// 0, 6 and 9. Any zlib reader reads each back. The same bytes always give
// the same stream. Each thread keeps its deflater and output buffer for
// the next call, so that a build compressing page after page makes no
// tables and buffers anew. Raises EZCompressionError on failure (Size
// beyond 2^31 - 1 among them).
QByteArray DQZCompressBuffer(const void *Data, int64_t Size, TZCompressionLevel Level);
// Inflates the zlib stream at Data into Out in one call when it gives
// exactly OutSize bytes and its checksum holds: two to three times faster
// than TZDecompressionStream, which is for data of unknown size. Bytes after
// the zlib stream are left alone, as the stream leaves them. False for
// anything else (damaged data, another size): Out then holds nothing of
// use, and reading the data through TZDecompressionStream tells what is
// wrong. Each thread keeps its own decompressor, so threads may call this
// at once.
bool DQZDecompressExact(const void *Data, size_t Size, void *Out, size_t OutSize);
// Inflates the zlib stream at Data whose plain size is not known, one call
// a try: first into room for a few times its size, then into four times
// more room while it does not fit, up to MaxSize bytes. True with the bytes
// in Out. False for anything else (damaged data, more than MaxSize bytes):
// Out is then left alone, Beyond (when given) tells whether the data
// inflates to more than MaxSize bytes before any damage is met (a
// TZDecompressionStream limited to MaxSize then fails the same way), and
// otherwise reading the data through TZDecompressionStream tells what is
// wrong. Threads may call this at once.
bool DQZDecompressUpTo(const void *Data, size_t Size, size_t MaxSize, QByteArray &Out, bool *Beyond = nullptr);

class TCustomZStream : public TStream
{
    DQ_CLASS(TCustomZStream, TStream)
public:
    ~TCustomZStream() override;

    TNotifyEvent FOnProgress;

    static constexpr int BufferSize = 131072;

protected:
    explicit TCustomZStream(TStream *Stream);
    void DoProgress() { FOnProgress(this); }

    TStream *FStream;
    int64_t FStreamPos;
    struct ZState;
    std::unique_ptr<ZState> FZStream;
    // BufferSize bytes, left uninitialised: zlib writes the compressed
    // output into it, or the source's bytes are read into it, before any
    // byte of it is used.
    std::unique_ptr<unsigned char[]> FBuffer;
};

class TZCompressionStream : public TCustomZStream
{
    DQ_CLASS(TZCompressionStream, TCustomZStream)
public:
    TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel = zcDefault);
    TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel, int WindowBits, int MemLevel,
                        TZStrategy Strategy);
    // Finishes the compressed data. A failure here cannot be reported from
    // a destructor; call Finish first where it must be seen.
    ~TZCompressionStream() override;

    // Writes the end of the compressed data now; later writes raise.
    void Finish();

    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    // Only Seek(0, soFromCurrent): the count of bytes taken in.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return TotalIn(); }
    void SetSize(int64_t NewSize) override;

    double CompressionRate() const;

private:
    int64_t TotalIn() const;
    void FlushBuffer(int64_t Used);
    bool FFinished = false;
};

class TZDecompressionStream : public TCustomZStream
{
    DQ_CLASS(TZDecompressionStream, TCustomZStream)
public:
    explicit TZDecompressionStream(TStream *Source);
    TZDecompressionStream(TStream *Source, int WindowBits);
    ~TZDecompressionStream() override;

    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

    // Most bytes the data may inflate to; a read that would go beyond
    // raises EZDecompressionError. Negative: no limit (the default). A few
    // kilobytes of zlib data can inflate to a thousand times their size.
    void SetOutputLimit(int64_t Limit) { FOutputLimit = Limit; }
    // The error's message when the data inflates beyond Limit.
    static QString BeyondLimitMessage(int64_t Limit);

private:
    int64_t TotalOut() const;
    void Skip(int64_t Count, bool ToEnd);
    bool FEnded = false;
    int64_t FOutputLimit = -1;
};
