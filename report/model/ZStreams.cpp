#include "report/model/ZStreams.h"

#include <zlib.h>

#include <cstring>

struct TCustomZStream::ZState
{
    z_stream Z;
    bool Initialised = false;
    ZState() { std::memset(&Z, 0, sizeof Z); }
};

namespace {

const QString InvalidOp = QStringLiteral("Invalid ZStream operation!");

int ZLevel(TZCompressionLevel Level)
{
    switch (Level) {
    case zcNone: return 0;
    case zcFastest: return 1;
    case zcMax: return 9;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

template <class E>
int Check(int Code)
{
    if (Code < 0)
        throw E(ZErrorMessage(Code));
    return Code;
}

} // namespace

QString ZErrorMessage(int Code)
{
    switch (Code) {
    case -1: return QStringLiteral("file error");
    case -2: return QStringLiteral("stream error");
    case -3: return QStringLiteral("data error");
    case -4: return QStringLiteral("insufficient memory");
    case -5: return QStringLiteral("buffer error");
    case -6: return QStringLiteral("incompatible version");
    default: return QStringLiteral("zlib error %1").arg(Code);
    }
}

DQ_IMPLEMENT_CLASS(TCustomZStream)
DQ_IMPLEMENT_CLASS(TZCompressionStream)
DQ_IMPLEMENT_CLASS(TZDecompressionStream)

TCustomZStream::TCustomZStream(TStream *Stream)
    : FStream(Stream), FStreamPos(Stream->Position()), FZStream(std::make_unique<ZState>()), FBuffer(BufferSize)
{
}

TCustomZStream::~TCustomZStream() = default;

// ---------------------------------------------------------------------------

TZCompressionStream::TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel)
    : TCustomZStream(Dest)
{
    Check<EZCompressionError>(deflateInit(&FZStream->Z, ZLevel(CompressionLevel)));
    FZStream->Initialised = true;
    FZStream->Z.next_out = FBuffer.data();
    FZStream->Z.avail_out = BufferSize;
}

TZCompressionStream::TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel, int WindowBits,
                                         int MemLevel, TZStrategy Strategy)
    : TCustomZStream(Dest)
{
    Check<EZCompressionError>(deflateInit2(&FZStream->Z, ZLevel(CompressionLevel), Z_DEFLATED, WindowBits,
                                           MemLevel, static_cast<int>(Strategy)));
    FZStream->Initialised = true;
    FZStream->Z.next_out = FBuffer.data();
    FZStream->Z.avail_out = BufferSize;
}

TZCompressionStream::~TZCompressionStream()
{
    try {
        Finish();
    } catch (...) {
        // Nothing can be reported from here; Finish is public for callers
        // that need to see the failure.
    }
    if (FZStream->Initialised)
        deflateEnd(&FZStream->Z);
}

void TZCompressionStream::FlushBuffer(int64_t Used)
{
    if (Used > 0)
        FStream->WriteBuffer(FBuffer.data(), Used);
    FZStream->Z.next_out = FBuffer.data();
    FZStream->Z.avail_out = BufferSize;
    FStreamPos = FStream->Position();
}

void TZCompressionStream::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    z_stream &z = FZStream->Z;
    z.next_in = nullptr;
    z.avail_in = 0;
    if (FStream->Position() != FStreamPos)
        FStream->SetPosition(FStreamPos);
    for (;;) {
        const int rc = Check<EZCompressionError>(deflate(&z, Z_FINISH));
        FlushBuffer(BufferSize - z.avail_out);
        if (rc == Z_STREAM_END)
            break;
    }
}

int64_t TZCompressionStream::Read(void *, int64_t)
{
    throw EZCompressionError(InvalidOp);
}

int64_t TZCompressionStream::Write(const void *Buffer, int64_t Count)
{
    if (FFinished)
        throw EZCompressionError(InvalidOp);
    if (Count <= 0)
        return 0;
    z_stream &z = FZStream->Z;
    if (FStream->Position() != FStreamPos)
        FStream->SetPosition(FStreamPos);
    auto *in = static_cast<const unsigned char *>(Buffer);
    int64_t left = Count;
    while (left > 0) {
        const uInt chunk = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
        z.next_in = const_cast<unsigned char *>(in);
        z.avail_in = chunk;
        while (z.avail_in > 0) {
            Check<EZCompressionError>(deflate(&z, Z_NO_FLUSH));
            if (z.avail_out == 0) {
                FlushBuffer(BufferSize);
                DoProgress();
            }
        }
        in += chunk;
        left -= chunk;
    }
    return Count;
}

int64_t TZCompressionStream::TotalIn() const { return static_cast<int64_t>(FZStream->Z.total_in); }

int64_t TZCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (Offset == 0 && Origin == soFromCurrent)
        return TotalIn();
    throw EZCompressionError(InvalidOp);
}

void TZCompressionStream::SetSize(int64_t) { throw EZCompressionError(InvalidOp); }

double TZCompressionStream::CompressionRate() const
{
    const double in = static_cast<double>(FZStream->Z.total_in);
    if (in == 0)
        return 0;
    return (1.0 - static_cast<double>(FZStream->Z.total_out) / in) * 100.0;
}

// ---------------------------------------------------------------------------

TZDecompressionStream::TZDecompressionStream(TStream *Source) : TZDecompressionStream(Source, MAX_WBITS) {}

TZDecompressionStream::TZDecompressionStream(TStream *Source, int WindowBits)
    : TCustomZStream(Source)
{
    Check<EZDecompressionError>(inflateInit2(&FZStream->Z, WindowBits));
    FZStream->Initialised = true;
    FZStream->Z.next_in = FBuffer.data();
    FZStream->Z.avail_in = 0;
}

TZDecompressionStream::~TZDecompressionStream()
{
    if (FZStream->Initialised)
        inflateEnd(&FZStream->Z);
}

int64_t TZDecompressionStream::TotalOut() const { return static_cast<int64_t>(FZStream->Z.total_out); }

int64_t TZDecompressionStream::Read(void *Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    z_stream &z = FZStream->Z;
    if (FStream->Position() != FStreamPos)
        FStream->SetPosition(FStreamPos);
    auto *out = static_cast<unsigned char *>(Buffer);
    int64_t delivered = 0;
    while (delivered < Count && !FEnded) {
        if (z.avail_in == 0) {
            const int64_t got = FStream->Read(FBuffer.data(), BufferSize);
            if (got <= 0) {
                // The source ended inside the compressed data. What came out
                // is delivered; the next read tells that the rest is missing,
                // so that a truncated stream never passes as a whole one.
                if (delivered == 0 && z.total_in > 0)
                    throw EZDecompressionError(ZErrorMessage(Z_DATA_ERROR));
                break;
            }
            z.next_in = FBuffer.data();
            z.avail_in = static_cast<uInt>(got);
            FStreamPos = FStream->Position();
            DoProgress();
        }
        int64_t room = Count - delivered;
        // One byte past the limit tells that the data goes on beyond it.
        if (FOutputLimit >= 0)
            room = std::min(room, FOutputLimit + 1 - TotalOut());
        const uInt want = static_cast<uInt>(std::min<int64_t>(room, 1 << 30));
        z.next_out = out + delivered;
        z.avail_out = want;
        const int rc = inflate(&z, Z_NO_FLUSH);
        delivered += want - z.avail_out;
        if (FOutputLimit >= 0 && TotalOut() > FOutputLimit)
            throw EZDecompressionError(
                QStringLiteral("the data inflates beyond the limit of %1 bytes").arg(FOutputLimit));
        if (rc == Z_NEED_DICT)
            throw EZDecompressionError(ZErrorMessage(Z_DATA_ERROR));
        if (rc == Z_BUF_ERROR) {
            // No progress possible: input used up (read more) or nothing to do.
            if (z.avail_in != 0)
                throw EZDecompressionError(ZErrorMessage(rc));
            continue;
        }
        Check<EZDecompressionError>(rc);
        if (rc == Z_STREAM_END)
            FEnded = true;
    }
    if (FEnded && z.avail_in > 0) {
        // Leave the bytes after the compressed data to the caller.
        FStream->Seek(-static_cast<int64_t>(z.avail_in), soFromCurrent);
        FStreamPos = FStream->Position();
        z.avail_in = 0;
        z.next_in = FBuffer.data();
    }
    return delivered;
}

int64_t TZDecompressionStream::Write(const void *, int64_t)
{
    throw EZDecompressionError(InvalidOp);
}

void TZDecompressionStream::SetSize(int64_t) { throw EZDecompressionError(InvalidOp); }

void TZDecompressionStream::Skip(int64_t Count, bool ToEnd)
{
    unsigned char chunk[16384];
    while (ToEnd || Count > 0) {
        const int64_t want = ToEnd ? int64_t(sizeof chunk) : std::min<int64_t>(Count, sizeof chunk);
        const int64_t got = Read(chunk, want);
        if (ToEnd) {
            if (got <= 0)
                return;
            continue;
        }
        if (got != want)
            throw EReadError(QStringLiteral("Stream read error at uncompressed position %1: the compressed data ends")
                                 .arg(TotalOut()));
        Count -= got;
    }
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    z_stream &z = FZStream->Z;
    if (Offset == 0 && Origin == soFromBeginning) {
        Check<EZDecompressionError>(inflateReset(&z));
        z.next_in = FBuffer.data();
        z.avail_in = 0;
        FEnded = false;
        FStream->SetPosition(0);
        FStreamPos = 0;
    } else if ((Offset >= 0 && Origin == soFromCurrent) || (Origin == soFromBeginning && Offset >= TotalOut())) {
        const int64_t distance = Origin == soFromCurrent ? Offset : Offset - TotalOut();
        Skip(distance, false);
    } else if (Offset == 0 && Origin == soFromEnd) {
        Skip(0, true);
    } else {
        throw EZDecompressionError(InvalidOp);
    }
    return TotalOut();
}
