#include "platform/core/FastDeflate.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <zlib.h>

#include "platform/core/DeflateLibrary.h"
#include "platform/core/LazyLibrary.h"

// The encoder. Prepared pages are runs of object records much alike, and PDF
// page content runs of text operators, so nearly all their bytes lie in
// long matches:
// a match of four bytes or more is taken at once (greedy) from a hash table
// of one position a bucket, its bytes are compared eight at a time and not
// hashed, and each block is coded with whichever is smallest of its own
// Huffman codes, the fixed codes or stored bytes.
namespace {

constexpr int HashBits = 15;
constexpr uint32_t WindowSize = 32768;
constexpr uint32_t MinMatch = 4;
constexpr uint32_t MaxMatch = 258;
constexpr int LitLenCodes = 286, DistCodes = 30, LenCodes = 19;
constexpr size_t BlockSymbols = size_t(1) << 15;
// A block's symbols: a literal byte, or a match with its length in bits
// 16-24, its distance in bits 0-15 and the distance's code from bit 25 on.
constexpr uint32_t MatchFlag = 0x80000000u;
constexpr int DistCodeShift = 25;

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

// The encoder's tables, zeroed, in one mapping the system fills at once.
// Touched page by page, fresh memory costs a trap into the system for each
// 4 kB page, and in a virtual machine a trap costs about as much as
// compressing a whole prepared page: the tables of a new encoder (one per
// thread that compresses) would cost more than its first pages.
class TEncoderTables
{
public:
    static constexpr size_t HeadEntries = size_t(1) << HashBits;

    TEncoderTables()
    {
        void *p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        FHead = static_cast<uint32_t *>(p);
    }
    ~TEncoderTables() { munmap(FHead, Bytes); }
    TEncoderTables(const TEncoderTables &) = delete;
    TEncoderTables &operator=(const TEncoderTables &) = delete;

    uint32_t *Head() const { return FHead; }
    uint32_t *Syms() const { return FHead + HeadEntries; }

private:
    static constexpr size_t Bytes = (HeadEntries + BlockSymbols) * sizeof(uint32_t);
    uint32_t *FHead;
};

struct TDeflateCore
{
    TEncoderTables FTables;
    // Positions a bucket, offset by Base: entries below it are from
    // earlier calls and count as empty, so that the table need not be
    // cleared call after call.
    uint32_t *const Head = FTables.Head();
    uint32_t Base = 1;
    uint32_t *const Syms = FTables.Syms();

    static uint32_t Load32(const unsigned char *P)
    {
        uint32_t v;
        std::memcpy(&v, P, 4);
        return v;
    }
    static uint32_t Hash(uint32_t V) { return (V * 2654435761u) >> (32 - HashBits); }

    // The deflate data of Data[0..Size) at Out, in blocks, the last one
    // final; returns the end of what it wrote. The same bytes give the same
    // data whatever was compressed before.
    unsigned char *Compress(const unsigned char *Data, size_t Size, unsigned char *Out)
    {
        const TTables &t = Tables();
        TBitWriter w{Out};
        if (Base > UINT32_MAX - Size - 1) {
            std::fill(Head, Head + TEncoderTables::HeadEntries, 0u);
            Base = 1;
        }
        const uint32_t base = Base;
        Base += static_cast<uint32_t>(Size) + 1;
        uint32_t litFreq[LitLenCodes], distFreq[DistCodes];
        size_t pos = 0, blockStart = 0, nsym = 0;
        std::memset(litFreq, 0, sizeof litFreq);
        std::memset(distFreq, 0, sizeof distFreq);
        uint32_t *syms = Syms;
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
#if defined(__SSE2__)
                // Sixteen bytes a step while they fit: most matches are a
                // few dozen bytes long.
                while (len + 16 <= most) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data + pos + len));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data + cand + len));
                    const unsigned differ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) ^ 0xFFFFu;
                    if (differ) {
                        len += static_cast<size_t>(__builtin_ctz(differ));
                        goto found;
                    }
                    len += 16;
                }
#endif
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
                const uint32_t dc = uint32_t(t.DistCode(uint32_t(dist)));
                syms[nsym++] = MatchFlag | dc << DistCodeShift | uint32_t(len) << 16 | uint32_t(dist);
                ++litFreq[t.LenSym[len]];
                ++distFreq[dc];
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
        // Each match length's code and extra bits, and each distance code's
        // code and bit count, looked up once for the block.
        uint32_t lenBits[MaxMatch + 1];
        uint8_t lenCount[MaxMatch + 1];
        for (uint32_t len = 3; len <= MaxMatch; ++len) {
            const int ls = t.LenSym[len], lc = ls - 257;
            lenBits[len] = litCode[ls] | (len - t.LenBase[lc]) << lens[ls];
            lenCount[len] = static_cast<uint8_t>(lens[ls] + t.LenExtra[lc]);
        }
        uint8_t distCount[DistCodes];
        for (int dc = 0; dc < DistCodes; ++dc)
            distCount[dc] = static_cast<uint8_t>(dlens[dc] + t.DistExtra[dc]);
        for (size_t i = 0; i < NSym; ++i) {
            const uint32_t s = Syms[i];
            if (!(s & MatchFlag)) {
                W.Put(litCode[s], lens[s]);
                continue;
            }
            const uint32_t len = (s >> 16) & 0x1FF, dist = s & 0xFFFF, dc = (s >> DistCodeShift) & 0x1F;
            W.Put(lenBits[len], lenCount[len]);
            W.Put(distCode[dc] | (dist - 1 - t.DistBase[dc]) << dlens[dc], distCount[dc]);
        }
        W.Put(litCode[256], lens[256]);
    }
};

} // namespace

struct TFastDeflater::TState : TDeflateCore
{
};

TFastDeflater::TFastDeflater() : F(std::make_unique<TState>()) {}

TFastDeflater::~TFastDeflater() = default;

unsigned char *TFastDeflater::Deflate(const void *Data, size_t Size, unsigned char *Out)
{
    return F->Compress(static_cast<const unsigned char *>(Data), Size, Out);
}

unsigned char *TFastDeflater::CompressZlib(const void *Data, size_t Size, unsigned char *Out)
{
    // The header zlib writes at its fastest level: deflate with a 32 KB
    // window, level hint 0, check bits making it a multiple of 31.
    Out[0] = 0x78;
    Out[1] = 0x01;
    unsigned char *end = Deflate(Data, Size, Out + 2);
    const uint32_t adler = DQAdler32(1, Data, Size);
    end[0] = static_cast<unsigned char>(adler >> 24);
    end[1] = static_cast<unsigned char>(adler >> 16);
    end[2] = static_cast<unsigned char>(adler >> 8);
    end[3] = static_cast<unsigned char>(adler);
    return end + 4;
}

// libdeflate opened on first use, and zlib in its place (Deflate.h).

const char *const DQDeflateLibraryFile = "libdeflate.so.0";

namespace {

const char *ResolveDeflate(void *Handle, TDQDeflateLibrary &Lib)
{
#define DQ_DEFLATE_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_DEFLATE_FUNCTIONS(DQ_DEFLATE_RESOLVE)
#undef DQ_DEFLATE_RESOLVE
    return nullptr;
}

// Never destroyed: threads ending after the statics free their
// decompressors through it.
TDQLazyLibrary<TDQDeflateLibrary> &DeflateLoader()
{
    static auto *loader = new TDQLazyLibrary<TDQDeflateLibrary>(DQDeflateLibraryFile, "compression", &ResolveDeflate);
    return *loader;
}

} // namespace

const TDQDeflateLibrary *DQDeflateLibrary() { return DeflateLoader().Load(); }

QString DQDeflateLibraryError() { return DeflateLoader().Error(); }

void DQSetDeflateLibraryFile(const QByteArray &File) { DeflateLoader().SetFile(File); }

uint32_t DQAdler32(uint32_t Adler, const void *Data, size_t Size)
{
    // Given no buffer, libdeflate answers a new checksum's 1, not the sum
    // it was given.
    if (Size == 0)
        return Adler;
    // libdeflate picks the widest vector code the processor runs.
    if (const TDQDeflateLibrary *lib = DQDeflateLibrary())
        return lib->libdeflate_adler32(Adler, Data, Size);
    return static_cast<uint32_t>(adler32_z(Adler, static_cast<const Bytef *>(Data), Size));
}

TDQZlibCompressor::TDQZlibCompressor(int Level) : FLib(DQDeflateLibrary()), FLevel(Level)
{
    if (FLib)
        FCompressor = FLib->libdeflate_alloc_compressor(Level);
}

TDQZlibCompressor::~TDQZlibCompressor()
{
    if (FCompressor)
        FLib->libdeflate_free_compressor(FCompressor);
}

size_t TDQZlibCompressor::Bound(size_t Size) const
{
    if (FLib)
        return FLib->libdeflate_zlib_compress_bound(FCompressor, Size);
    return compressBound(Size);
}

size_t TDQZlibCompressor::Compress(const void *Data, size_t Size, void *Out, size_t OutSize)
{
    if (FLib)
        return FCompressor ? FLib->libdeflate_zlib_compress(FCompressor, Data, Size, Out, OutSize) : 0;
    uLongf n = OutSize;
    if (compress2(static_cast<Bytef *>(Out), &n, static_cast<const Bytef *>(Data), Size, FLevel) != Z_OK)
        return 0;
    return n;
}
