#include "report/model/ZStreams.h"

#include "platform/core/DeflateLibrary.h"
#include "platform/core/FastDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>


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

// The thread's raw deflater: the deflate data alone, header and checksum
// being written around it.
struct TRawDeflater
{
    z_stream Z{};
    int Level = -2; // no stream yet
    ~TRawDeflater()
    {
        if (Level != -2)
            deflateEnd(&Z);
    }
    void Prepare(int aLevel)
    {
        if (Level == aLevel && deflateReset(&Z) == Z_OK)
            return;
        if (Level != -2)
            deflateEnd(&Z);
        Level = -2;
        Z = z_stream{};
        // The window and memory of deflateInit, without the zlib wrapper.
        Check<EZCompressionError>(deflateInit2(&Z, aLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
        Level = aLevel;
    }
};

// The two header bytes deflateInit's stream starts with at the level.
void ZlibHeader(int aLevel, unsigned char *aOut)
{
    const int level = aLevel == Z_DEFAULT_COMPRESSION ? 6 : aLevel;
    const unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | flags << 6;
    header += 31 - header % 31;
    aOut[0] = static_cast<unsigned char>(header >> 8);
    aOut[1] = static_cast<unsigned char>(header);
}

} // namespace

QByteArray DQZCompressBuffer(const void *Data, int64_t Size, TZCompressionLevel Level)
{
    if (Size < 0 || Size > std::numeric_limits<int32_t>::max())
        throw EZCompressionError(ZErrorMessage(Z_BUF_ERROR));
    const int level = ZLevel(Level);
    // The thread keeps an output buffer of ordinary sizes; a rare huge
    // input gets one of its own that goes with it.
    constexpr size_t KeptOutput = 8 << 20;
    thread_local std::vector<unsigned char> kept;
    std::vector<unsigned char> once;
    auto room = [&](size_t Bound) -> std::vector<unsigned char> & {
        std::vector<unsigned char> &out = Bound <= KeptOutput ? kept : once;
        if (out.size() < Bound)
            out.resize(Bound);
        return out;
    };
    const auto *in = static_cast<const unsigned char *>(Data);
    if (Level == zcFastest) {
        // The encoder of its own writes the whole zlib stream.
        thread_local TFastDeflater fast;
        std::vector<unsigned char> &out = room(TFastDeflater::ZlibBound(size_t(Size)));
        const size_t n = size_t(fast.CompressZlib(in, size_t(Size), out.data()) - out.data());
        return QByteArray(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(n));
    }
    thread_local TRawDeflater d;
    d.Prepare(level);
    std::vector<unsigned char> &out = room(deflateBound(&d.Z, static_cast<uLong>(Size)) + 6);
    ZlibHeader(level, out.data());
    d.Z.next_in = const_cast<Bytef *>(in);
    d.Z.avail_in = static_cast<uInt>(Size);
    d.Z.next_out = out.data() + 2;
    d.Z.avail_out = static_cast<uInt>(out.size() - 6);
    const int rc = deflate(&d.Z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        d.Level = -2;
        deflateEnd(&d.Z);
        throw EZCompressionError(ZErrorMessage(rc == Z_OK ? Z_BUF_ERROR : rc));
    }
    const size_t n = 2 + d.Z.total_out;
    const uint32_t adler = DQAdler32(1, Data, static_cast<size_t>(Size));
    out[n] = static_cast<unsigned char>(adler >> 24);
    out[n + 1] = static_cast<unsigned char>(adler >> 16);
    out[n + 2] = static_cast<unsigned char>(adler >> 8);
    out[n + 3] = static_cast<unsigned char>(adler);
    return QByteArray(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(n + 4));
}

namespace {

// The thread's decompressor, of the library's table Lib: made on its first
// call, freed when the thread ends; null if it could not be made. A test
// that opens the library anew gets another table, and a decompressor of it.
libdeflate_decompressor *ThreadDecompressor(const TDQDeflateLibrary &Lib)
{
    struct Kept
    {
        const TDQDeflateLibrary *Lib = nullptr;
        libdeflate_decompressor *D = nullptr;
        ~Kept()
        {
            if (D)
                Lib->libdeflate_free_decompressor(D);
        }
    };
    thread_local Kept t;
    if (t.Lib != &Lib) {
        if (t.D)
            t.Lib->libdeflate_free_decompressor(t.D);
        t.D = Lib.libdeflate_alloc_decompressor();
        t.Lib = &Lib;
    }
    return t.D;
}

// zlib in libdeflate's place where it cannot be opened: the same answers
// for the same data. The whole stream, checksum included, or false.
bool ZlibInflateExact(const void *Data, size_t Size, void *Out, size_t OutSize)
{
    uLongf got = OutSize;
    uLong used = Size;
    // uncompress2 stops at the stream's end and leaves the bytes after it.
    return uncompress2(static_cast<Bytef *>(Out), &got, static_cast<const Bytef *>(Data), &used) == Z_OK &&
           got == OutSize;
}

enum class ZlibInflateResult { Done, Damaged, Beyond };

// Inflates into Room bytes at Out: Beyond when the stream has more bytes
// than that (whatever follows them), Damaged for data that stops or does
// not hold before.
ZlibInflateResult ZlibInflateInto(const void *Data, size_t Size, char *Out, size_t Room, size_t &Got)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return ZlibInflateResult::Damaged;
    constexpr size_t Most = std::numeric_limits<uInt>::max();
    auto *in = static_cast<const Bytef *>(Data);
    size_t inLeft = Size, outLeft = Room;
    z.next_out = reinterpret_cast<Bytef *>(Out);
    int rc = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.next_in = const_cast<Bytef *>(in);
            z.avail_in = static_cast<uInt>(std::min(inLeft, Most));
            in += z.avail_in;
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft > 0) {
            z.avail_out = static_cast<uInt>(std::min(outLeft, Most));
            outLeft -= z.avail_out;
        }
        // Until the end, damage, or no progress (out of room or of data).
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK)
            break;
    }
    Got = size_t(z.total_out);
    // Stopped out of room with data still to come: the bytes go on beyond.
    const bool beyond = rc == Z_BUF_ERROR && z.avail_out == 0 && outLeft == 0 && (z.avail_in > 0 || inLeft > 0);
    inflateEnd(&z);
    if (rc == Z_STREAM_END)
        return ZlibInflateResult::Done;
    return beyond ? ZlibInflateResult::Beyond : ZlibInflateResult::Damaged;
}

} // namespace

bool DQZDecompressExact(const void *Data, size_t Size, void *Out, size_t OutSize)
{
    const TDQDeflateLibrary *lib = DQDeflateLibrary();
    if (!lib)
        return ZlibInflateExact(Data, Size, Out, OutSize);
    libdeflate_decompressor *d = ThreadDecompressor(*lib);
    if (!d)
        return false;
    // A null size result: the data must fill Out exactly.
    return lib->libdeflate_zlib_decompress(d, Data, Size, Out, OutSize, nullptr) == LIBDEFLATE_SUCCESS;
}

bool DQZDecompressUpTo(const void *Data, size_t Size, size_t MaxSize, QByteArray &Out, bool *Beyond)
{
    if (Beyond)
        *Beyond = false;
    const TDQDeflateLibrary *lib = DQDeflateLibrary();
    libdeflate_decompressor *d = lib ? ThreadDecompressor(*lib) : nullptr;
    if ((lib && !d) || Size == 0)
        return false;
    // The thread keeps a room of ordinary page sizes for the next call (a
    // fresh large block would be mapped and its pages faulted in anew each
    // time); a larger room is made for the call alone.
    constexpr size_t KeptRoom = 8 << 20;
    thread_local std::unique_ptr<char[]> kept;
    thread_local size_t keptSize = 0;
    // Page streams pack to about a tenth of their size.
    size_t room = std::min(MaxSize, std::max<size_t>(size_t(64) << 10, Size > MaxSize / 16 ? MaxSize : Size * 16));
    for (;;) {
        std::unique_ptr<char[]> once;
        char *out;
        if (room <= KeptRoom) {
            if (keptSize < room) {
                kept.reset();
                keptSize = 0;
                kept.reset(new char[room]);
                keptSize = room;
            }
            out = kept.get();
        } else {
            once.reset(new char[room]);
            out = once.get();
        }
        size_t got = 0;
        bool beyondRoom;
        if (lib) {
            const libdeflate_result rc = lib->libdeflate_zlib_decompress(d, Data, Size, out, room, &got);
            if (rc == LIBDEFLATE_SUCCESS) {
                Out = QByteArray(out, static_cast<qsizetype>(got));
                return true;
            }
            beyondRoom = rc == LIBDEFLATE_INSUFFICIENT_SPACE;
        } else {
            const ZlibInflateResult rc = ZlibInflateInto(Data, Size, out, room, got);
            if (rc == ZlibInflateResult::Done) {
                Out = QByteArray(out, static_cast<qsizetype>(got));
                return true;
            }
            beyondRoom = rc == ZlibInflateResult::Beyond;
        }
        if (!beyondRoom)
            return false;
        if (room >= MaxSize) {
            // The bytes up to the limit inflated, and more follow.
            if (Beyond)
                *Beyond = true;
            return false;
        }
        room = room > MaxSize / 4 ? MaxSize : room * 4;
    }
}

QString TZDecompressionStream::BeyondLimitMessage(int64_t Limit)
{
    return QStringLiteral("the data inflates beyond the limit of %1 bytes").arg(Limit);
}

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
    : FStream(Stream), FStreamPos(Stream->Position()), FZStream(std::make_unique<ZState>()),
      FBuffer(new unsigned char[BufferSize])
{
}

TCustomZStream::~TCustomZStream() = default;

// ---------------------------------------------------------------------------

TZCompressionStream::TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel)
    : TCustomZStream(Dest)
{
    Check<EZCompressionError>(deflateInit(&FZStream->Z, ZLevel(CompressionLevel)));
    FZStream->Initialised = true;
    FZStream->Z.next_out = FBuffer.get();
    FZStream->Z.avail_out = BufferSize;
}

TZCompressionStream::TZCompressionStream(TStream *Dest, TZCompressionLevel CompressionLevel, int WindowBits,
                                         int MemLevel, TZStrategy Strategy)
    : TCustomZStream(Dest)
{
    Check<EZCompressionError>(deflateInit2(&FZStream->Z, ZLevel(CompressionLevel), Z_DEFLATED, WindowBits,
                                           MemLevel, static_cast<int>(Strategy)));
    FZStream->Initialised = true;
    FZStream->Z.next_out = FBuffer.get();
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
        FStream->WriteBuffer(FBuffer.get(), Used);
    FZStream->Z.next_out = FBuffer.get();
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
    FZStream->Z.next_in = FBuffer.get();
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
            const int64_t got = FStream->Read(FBuffer.get(), BufferSize);
            if (got <= 0) {
                // The source ended inside the compressed data. What came out
                // is delivered; the next read tells that the rest is missing,
                // so that a truncated stream never passes as a whole one.
                if (delivered == 0 && z.total_in > 0)
                    throw EZDecompressionError(ZErrorMessage(Z_DATA_ERROR));
                break;
            }
            z.next_in = FBuffer.get();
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
            throw EZDecompressionError(BeyondLimitMessage(FOutputLimit));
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
        z.next_in = FBuffer.get();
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
        z.next_in = FBuffer.get();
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
