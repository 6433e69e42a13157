#include "report/model/ZStreams.h"

#include <libdeflate.h>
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

// ---------------------------------------------------------------------------
// The fastest level's deflate encoder (RFC 1951). Prepared pages are runs of
// object records much alike, so nearly all their bytes lie in long matches:
// a match of four bytes or more is taken at once (greedy) from a hash table
// of one position a bucket, its bytes are compared eight at a time and not
// hashed, and each block is coded with whichever is smallest of its own
// Huffman codes, the fixed codes or stored bytes. On page data that is about
// twice as fast as zlib's or libdeflate's fastest level, and a little
// smaller.
namespace {

constexpr int HashBits = 15;
constexpr uint32_t WindowSize = 32768;
constexpr uint32_t MinMatch = 4;
constexpr uint32_t MaxMatch = 258;
constexpr int LitLenCodes = 286, DistCodes = 30, LenCodes = 19;
constexpr size_t BlockSymbols = size_t(1) << 15;
constexpr uint32_t MatchFlag = 0x80000000u;

struct TTables
{
    uint16_t LenSym[MaxMatch + 1];   // match length -> literal/length code
    uint8_t LenExtra[29];
    uint16_t LenBase[29];
    uint8_t DistSym[512];            // see DistCode
    uint8_t DistExtra[30];
    uint16_t DistBase[30];           // distance - 1 at the code's start
    uint8_t FixedLit[288], FixedDist[30];
    uint8_t Reversed[256]; // a byte's bits in reverse order
    TTables()
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((i >> b) & 1) << (7 - b);
            Reversed[i] = static_cast<uint8_t>(r);
        }
        int len = 3;
        for (int c = 0; c < 29; ++c) {
            LenExtra[c] = static_cast<uint8_t>(c < 8 ? 0 : c < 28 ? (c - 4) / 4 : 0);
            LenBase[c] = static_cast<uint16_t>(c == 28 ? 258 : len);
            if (c < 28)
                for (int i = 0; i < (1 << LenExtra[c]); ++i)
                    LenSym[len++] = static_cast<uint16_t>(257 + c);
        }
        LenSym[258] = 285;
        uint32_t d = 0;
        for (int c = 0; c < 30; ++c) {
            DistExtra[c] = static_cast<uint8_t>(c < 4 ? 0 : (c - 2) / 2);
            DistBase[c] = static_cast<uint16_t>(d);
            d += 1u << DistExtra[c];
        }
        // Distances up to 256 by themselves, longer ones by 128s.
        for (int c = 0; c < 30; ++c)
            for (uint32_t v = DistBase[c]; v < DistBase[c] + (1u << DistExtra[c]); ++v)
                if (v < 256)
                    DistSym[v] = static_cast<uint8_t>(c);
                else
                    DistSym[256 + (v >> 7)] = static_cast<uint8_t>(c);
        for (int i = 0; i < 288; ++i)
            FixedLit[i] = static_cast<uint8_t>(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
        for (uint8_t &l : FixedDist)
            l = 5;
    }
    int DistCode(uint32_t Dist) const
    {
        const uint32_t v = Dist - 1;
        return v < 256 ? DistSym[v] : DistSym[256 + (v >> 7)];
    }
};

const TTables &Tables()
{
    static const TTables t;
    return t;
}

// Code lengths of at most MaxBits for the frequencies; at least two codes
// get a length, as inflaters want of a distance code and any code.
void HuffmanLengths(const uint32_t *Freq, int N, int MaxBits, uint8_t *Lens)
{
    uint32_t f[LitLenCodes];
    int used = 0;
    for (int i = 0; i < N; ++i) {
        f[i] = Freq[i];
        used += Freq[i] != 0;
    }
    for (int i = 0; used < 2 && i < N; ++i)
        if (f[i] == 0) {
            f[i] = 1;
            ++used;
        }
    for (;;) {
        // Leaves sorted by weight, then inner nodes made in order of weight
        // (two queues: the inner nodes come out already sorted).
        struct Node
        {
            uint64_t Weight;
            int Parent;
        };
        Node nodes[2 * LitLenCodes];
        // Weight and symbol in one key: sorted as numbers, by weight and
        // then by symbol.
        uint64_t keys[LitLenCodes];
        int leaf[LitLenCodes];
        int n = 0;
        for (int i = 0; i < N; ++i)
            if (f[i])
                keys[n++] = uint64_t(f[i]) << 16 | uint64_t(i);
        std::sort(keys, keys + n);
        for (int i = 0; i < n; ++i) {
            leaf[i] = int(keys[i] & 0xFFFF);
            nodes[i] = {keys[i] >> 16, -1};
        }
        int nextLeaf = 0, nextInner = n, end = n;
        auto take = [&]() {
            if (nextLeaf < n && (nextInner == end || nodes[nextLeaf].Weight <= nodes[nextInner].Weight))
                return nextLeaf++;
            return nextInner++;
        };
        for (int k = 0; k < n - 1; ++k) {
            const int a = take(), b = take();
            nodes[end] = {nodes[a].Weight + nodes[b].Weight, -1};
            nodes[a].Parent = nodes[b].Parent = end;
            ++end;
        }
        // Depths from the root down (parents come after their children).
        int depth[2 * LitLenCodes];
        depth[end - 1] = 0;
        int longest = 0;
        for (int i = end - 2; i >= 0; --i) {
            depth[i] = depth[nodes[i].Parent] + 1;
            longest = std::max(longest, depth[i]);
        }
        if (longest <= MaxBits) {
            std::memset(Lens, 0, size_t(N));
            for (int i = 0; i < n; ++i)
                Lens[leaf[i]] = static_cast<uint8_t>(depth[i]);
            return;
        }
        // Too deep: flatten the frequencies and build again.
        for (int i = 0; i < N; ++i)
            if (f[i])
                f[i] = (f[i] >> 1) | 1;
    }
}

// Canonical codes of the lengths, bit-reversed for a writer that puts the
// low bits first.
void HuffmanCodes(const uint8_t *Lens, int N, uint16_t *Codes)
{
    const TTables &t = Tables();
    uint16_t count[16] = {}, next[16];
    for (int i = 0; i < N; ++i)
        ++count[Lens[i]];
    count[0] = 0;
    uint16_t code = 0;
    for (int b = 1; b < 16; ++b) {
        code = static_cast<uint16_t>((code + count[b - 1]) << 1);
        next[b] = code;
    }
    for (int i = 0; i < N; ++i) {
        const int l = Lens[i];
        if (!l) {
            Codes[i] = 0;
            continue;
        }
        const uint32_t c = next[l]++;
        const uint32_t r = uint32_t(t.Reversed[c & 0xFF]) << 8 | t.Reversed[c >> 8];
        Codes[i] = static_cast<uint16_t>(r >> (16 - l));
    }
}

struct TBitWriter
{
    unsigned char *P;
    uint64_t Bits = 0;
    int Count = 0;
    // N up to 32 bits; the buffer holds fewer than 32 before each call.
    void Put(uint32_t Value, int N)
    {
        Bits |= uint64_t(Value) << Count;
        Count += N;
        if (Count >= 32) {
            P[0] = static_cast<unsigned char>(Bits);
            P[1] = static_cast<unsigned char>(Bits >> 8);
            P[2] = static_cast<unsigned char>(Bits >> 16);
            P[3] = static_cast<unsigned char>(Bits >> 24);
            P += 4;
            Bits >>= 32;
            Count -= 32;
        }
    }
    // Pads to a whole byte and writes out what is held.
    void Align()
    {
        while (Count > 0) {
            *P++ = static_cast<unsigned char>(Bits);
            Bits >>= 8;
            Count -= 8;
        }
        Bits = 0;
        Count = 0;
    }
};

// The run-length form of a list of code lengths: symbols 0-18 with the
// repeat counts of 16, 17 and 18 in bits 8 and up.
int RunLengths(const uint8_t *Lens, int N, uint16_t *Out)
{
    int n = 0;
    for (int i = 0; i < N;) {
        const uint8_t l = Lens[i];
        int run = 1;
        while (i + run < N && Lens[i + run] == l)
            ++run;
        i += run;
        if (l == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                Out[n++] = static_cast<uint16_t>(18 | (r - 11) << 8);
                run -= r;
            }
            if (run >= 3) {
                Out[n++] = static_cast<uint16_t>(17 | (run - 3) << 8);
                run = 0;
            }
        } else {
            Out[n++] = l;
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                Out[n++] = static_cast<uint16_t>(16 | (r - 3) << 8);
                run -= r;
            }
        }
        while (run-- > 0)
            Out[n++] = l;
    }
    return n;
}

struct TPageDeflater
{
    // Positions a bucket, offset by Base: entries below it are from
    // earlier calls and count as empty, so that the table need not be
    // cleared call after call.
    std::vector<uint32_t> Head = std::vector<uint32_t>(size_t(1) << HashBits);
    uint32_t Base = 1;
    std::vector<uint32_t> Syms = std::vector<uint32_t>(BlockSymbols);

    static uint32_t Load32(const unsigned char *P)
    {
        uint32_t v;
        std::memcpy(&v, P, 4);
        return v;
    }
    static uint32_t Hash(uint32_t V) { return (V * 2654435761u) >> (32 - HashBits); }

    // Most bytes Compress writes for Size bytes: no block is written larger
    // than its bytes stored, which takes five bytes more a 65535 and a
    // block (of 32768 bytes or more, the last aside).
    static size_t Bound(size_t Size) { return Size + Size / 2048 + 16; }

    // The deflate data of Data[0..Size) at Out, in blocks, the last one
    // final; returns the end of what it wrote. The same bytes give the same
    // data whatever was compressed before.
    unsigned char *Compress(const unsigned char *Data, size_t Size, unsigned char *Out)
    {
        const TTables &t = Tables();
        TBitWriter w{Out};
        if (Base > UINT32_MAX - Size - 1) {
            std::fill(Head.begin(), Head.end(), 0u);
            Base = 1;
        }
        const uint32_t base = Base;
        Base += static_cast<uint32_t>(Size) + 1;
        uint32_t litFreq[LitLenCodes], distFreq[DistCodes];
        size_t pos = 0, blockStart = 0, nsym = 0;
        std::memset(litFreq, 0, sizeof litFreq);
        std::memset(distFreq, 0, sizeof distFreq);
        uint32_t *syms = Syms.data();
        auto flush = [&](bool Final) {
            WriteBlock(w, Data + blockStart, pos - blockStart, syms, nsym, litFreq, distFreq, Final);
            blockStart = pos;
            nsym = 0;
            std::memset(litFreq, 0, sizeof litFreq);
            std::memset(distFreq, 0, sizeof distFreq);
        };
        while (pos + MinMatch <= Size) {
            if (nsym == BlockSymbols)
                flush(false);
            const uint32_t v = Load32(Data + pos);
            uint32_t &slot = Head[Hash(v)];
            const uint32_t entry = slot;
            slot = base + static_cast<uint32_t>(pos);
            const size_t cand = entry - base, dist = pos - cand;
            if (entry >= base && dist <= WindowSize && Load32(Data + cand) == v) {
                const size_t most = std::min<size_t>(MaxMatch, Size - pos);
                size_t len = MinMatch;
                while (len + 8 <= most) {
                    uint64_t a, b;
                    std::memcpy(&a, Data + pos + len, 8);
                    std::memcpy(&b, Data + cand + len, 8);
                    if (a != b) {
                        len += static_cast<size_t>(__builtin_ctzll(a ^ b)) >> 3;
                        goto found;
                    }
                    len += 8;
                }
                while (len < most && Data[pos + len] == Data[cand + len])
                    ++len;
            found:
                syms[nsym++] = MatchFlag | uint32_t(len) << 16 | uint32_t(dist);
                ++litFreq[t.LenSym[len]];
                ++distFreq[t.DistCode(uint32_t(dist))];
                pos += len;
                // The match's last position starts the next look-ups.
                if (pos + MinMatch <= Size + 1)
                    Head[Hash(Load32(Data + pos - 1))] = base + static_cast<uint32_t>(pos - 1);
            } else {
                syms[nsym++] = Data[pos];
                ++litFreq[Data[pos]];
                ++pos;
            }
        }
        while (pos < Size) {
            if (nsym == BlockSymbols)
                flush(false);
            syms[nsym++] = Data[pos];
            ++litFreq[Data[pos]];
            ++pos;
        }
        flush(true);
        w.Align();
        return w.P;
    }

    static void WriteBlock(TBitWriter &W, const unsigned char *Plain, size_t PlainSize, const uint32_t *Syms,
                           size_t NSym, uint32_t *LitFreq, uint32_t *DistFreq, bool Final)
    {
        const TTables &t = Tables();
        LitFreq[256] = 1;
        uint8_t litLen[LitLenCodes], distLen[DistCodes];
        HuffmanLengths(LitFreq, LitLenCodes, 15, litLen);
        HuffmanLengths(DistFreq, DistCodes, 15, distLen);
        int hlit = LitLenCodes, hdist = DistCodes;
        while (hlit > 257 && litLen[hlit - 1] == 0)
            --hlit;
        while (hdist > 1 && distLen[hdist - 1] == 0)
            --hdist;
        uint16_t runs[LitLenCodes + DistCodes];
        const int nl = RunLengths(litLen, hlit, runs);
        const int nruns = nl + RunLengths(distLen, hdist, runs + nl);
        uint32_t lenFreq[LenCodes] = {};
        for (int i = 0; i < nruns; ++i)
            ++lenFreq[runs[i] & 0xFF];
        uint8_t lenLen[LenCodes];
        HuffmanLengths(lenFreq, LenCodes, 7, lenLen);
        static const uint8_t order[LenCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int hclen = LenCodes;
        while (hclen > 4 && lenLen[order[hclen - 1]] == 0)
            --hclen;

        // Bits of each form: extra bits count alike in the two coded ones.
        uint64_t extra = 0, dynamicBits = 3 + 5 + 5 + 4 + 3 * uint64_t(hclen), fixedBits = 3;
        for (int c = 0; c < 29; ++c)
            extra += uint64_t(LitFreq[257 + c]) * t.LenExtra[c];
        for (int c = 0; c < DistCodes; ++c)
            extra += uint64_t(DistFreq[c]) * t.DistExtra[c];
        for (int i = 0; i < LitLenCodes; ++i) {
            dynamicBits += uint64_t(LitFreq[i]) * litLen[i];
            fixedBits += uint64_t(LitFreq[i]) * t.FixedLit[i];
        }
        for (int i = 0; i < DistCodes; ++i) {
            dynamicBits += uint64_t(DistFreq[i]) * distLen[i];
            fixedBits += uint64_t(DistFreq[i]) * 5;
        }
        for (int i = 0; i < LenCodes; ++i)
            dynamicBits += uint64_t(lenFreq[i]) * lenLen[i];
        dynamicBits += uint64_t(lenFreq[16]) * 2 + uint64_t(lenFreq[17]) * 3 + uint64_t(lenFreq[18]) * 7 + extra;
        fixedBits += extra;
        // Stored: a header, padding and the two lengths a 65535 bytes.
        const uint64_t storedBits = (PlainSize / 65535 + 1) * (3 + 7 + 32) + uint64_t(PlainSize) * 8;

        if (storedBits <= dynamicBits && storedBits <= fixedBits) {
            size_t left = PlainSize;
            do {
                const size_t n = std::min<size_t>(left, 65535);
                left -= n;
                W.Put((Final && left == 0) ? 1 : 0, 3);
                W.Align();
                W.P[0] = static_cast<unsigned char>(n);
                W.P[1] = static_cast<unsigned char>(n >> 8);
                W.P[2] = static_cast<unsigned char>(~n);
                W.P[3] = static_cast<unsigned char>(~n >> 8);
                std::memcpy(W.P + 4, Plain, n);
                W.P += 4 + n;
                Plain += n;
            } while (left > 0);
            return;
        }
        uint16_t litCode[288], distCode[DistCodes];
        const uint8_t *lens = litLen, *dlens = distLen;
        int nlit = LitLenCodes;
        if (fixedBits < dynamicBits) {
            nlit = 288; // the fixed code's canonical order counts all its codes
            W.Put(Final ? 3 : 2, 3);
            lens = t.FixedLit;
            dlens = t.FixedDist;
        } else {
            W.Put(Final ? 5 : 4, 3);
            W.Put(uint32_t(hlit - 257), 5);
            W.Put(uint32_t(hdist - 1), 5);
            W.Put(uint32_t(hclen - 4), 4);
            for (int i = 0; i < hclen; ++i)
                W.Put(lenLen[order[i]], 3);
            uint16_t lenCode[LenCodes];
            HuffmanCodes(lenLen, LenCodes, lenCode);
            static const uint8_t runExtra[3] = {2, 3, 7};
            for (int i = 0; i < nruns; ++i) {
                const int s = runs[i] & 0xFF;
                W.Put(lenCode[s], lenLen[s]);
                if (s >= 16)
                    W.Put(runs[i] >> 8, runExtra[s - 16]);
            }
        }
        HuffmanCodes(lens, nlit, litCode);
        HuffmanCodes(dlens, DistCodes, distCode);
        for (size_t i = 0; i < NSym; ++i) {
            const uint32_t s = Syms[i];
            if (!(s & MatchFlag)) {
                W.Put(litCode[s], lens[s]);
                continue;
            }
            const uint32_t len = (s >> 16) & 0x1FF, dist = s & 0xFFFF;
            const int ls = t.LenSym[len], lc = ls - 257;
            W.Put(litCode[ls] | (len - t.LenBase[lc]) << lens[ls], lens[ls] + t.LenExtra[lc]);
            const int dc = t.DistCode(dist);
            W.Put(distCode[dc] | (dist - 1 - t.DistBase[dc]) << dlens[dc], dlens[dc] + t.DistExtra[dc]);
        }
        W.Put(litCode[256], lens[256]);
    }
};

} // namespace

uint32_t DQAdler32(uint32_t Adler, const void *Data, size_t Size)
{
    // libdeflate picks the widest vector code the processor runs. Given no
    // buffer it answers a new checksum's 1, not the sum it was given.
    return Size == 0 ? Adler : libdeflate_adler32(Adler, Data, Size);
}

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
    size_t n;
    std::vector<unsigned char> *used;
    if (Level == zcFastest) {
        thread_local TPageDeflater fast;
        std::vector<unsigned char> &out = room(TPageDeflater::Bound(size_t(Size)) + 6);
        ZlibHeader(level, out.data());
        n = size_t(fast.Compress(in, size_t(Size), out.data() + 2) - out.data());
        used = &out;
    } else {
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
        n = 2 + d.Z.total_out;
        used = &out;
    }
    std::vector<unsigned char> &out = *used;
    const uint32_t adler = DQAdler32(1, Data, static_cast<size_t>(Size));
    out[n] = static_cast<unsigned char>(adler >> 24);
    out[n + 1] = static_cast<unsigned char>(adler >> 16);
    out[n + 2] = static_cast<unsigned char>(adler >> 8);
    out[n + 3] = static_cast<unsigned char>(adler);
    return QByteArray(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(n + 4));
}

namespace {

// The thread's decompressor: made on its first call, freed when the thread
// ends; null if it could not be made.
libdeflate_decompressor *ThreadDecompressor()
{
    struct Kept
    {
        libdeflate_decompressor *D = libdeflate_alloc_decompressor();
        ~Kept()
        {
            if (D)
                libdeflate_free_decompressor(D);
        }
    };
    thread_local Kept t;
    return t.D;
}

} // namespace

bool DQZDecompressExact(const void *Data, size_t Size, void *Out, size_t OutSize)
{
    libdeflate_decompressor *d = ThreadDecompressor();
    if (!d)
        return false;
    // A null size result: the data must fill Out exactly.
    return libdeflate_zlib_decompress(d, Data, Size, Out, OutSize, nullptr) == LIBDEFLATE_SUCCESS;
}

bool DQZDecompressUpTo(const void *Data, size_t Size, size_t MaxSize, QByteArray &Out)
{
    libdeflate_decompressor *d = ThreadDecompressor();
    if (!d || Size == 0)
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
        const libdeflate_result rc = libdeflate_zlib_decompress(d, Data, Size, out, room, &got);
        if (rc == LIBDEFLATE_SUCCESS) {
            Out = QByteArray(out, static_cast<qsizetype>(got));
            return true;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room >= MaxSize)
            return false;
        room = room > MaxSize / 4 ? MaxSize : room * 4;
    }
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
