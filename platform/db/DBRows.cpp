/*
 * Packs query rows into byte blocks and decodes them again on demand. Writing runs BeginRow, one
 * Put per column in order, then EndRow; the Puts append a tag and payload at the end of the block
 * FTarget names, and Room grows that block. Reading goes through a view: Decode has Find walk the
 * row once, then builds a text or blob only when that cell is asked for. FStamp ties the two sides
 * together, since a view filled under another stamp is found afresh.
 */
#include "platform/db/DBRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/DBErrors.h"

using namespace dq_rows;

namespace {

// Texts and blobs of more bytes go among the shared values: a long value is
// then copied by reference when read, and a block stays small.
constexpr size_t MaxInPlace = 256;
// Bytes a tag with its varint takes at most.
constexpr size_t MaxTag = 11;

// Counts up from 1 across all row stores, so a stamp given here never equals the 0 a fresh or
// reset view holds, nor one given to another store.
uint64_t NewStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

// Interleaves the signs so small magnitudes give small numbers: 0, -1, 1, -2 become 0, 1, 2, 3.
// Values from -15 to 15 therefore stay below 31 and fit in the tag byte.
uint64_t Zigzag(int64_t v)
{
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}

int64_t Unzigzag(uint64_t u)
{
    return int64_t(u >> 1) ^ -int64_t(u & 1);
}

// Needs room for MaxTag bytes at p and returns the place after the last one written. For 200 the
// tag holds 31, and the remaining 169 goes out low seven bits first as 0xA9, 0x01.
uint8_t *WriteTag(uint8_t *p, unsigned kind, uint64_t number)
{
    if (number < InTag) {
        *p++ = uint8_t(kind | number << 3);
        return p;
    }
    *p++ = uint8_t(kind | InTag << 3);
    number -= InTag;
    while (number >= 0x80) {
        *p++ = uint8_t(number | 0x80);
        number >>= 7;
    }
    *p++ = uint8_t(number);
    return p;
}

// Expects p just past the tag and leaves it at the cell's payload.
uint64_t ReadNumber(uint8_t tag, const uint8_t *&p)
{
    const unsigned inTag = tag >> 3;
    if (inTag < InTag)
        return inTag;
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return InTag + v;
    }
}

// A cell as its bytes give it (Find takes shared cells and numbers itself).
TDBValue DecodeCell(const uint8_t *p)
{
    const uint8_t tag = *p++;
    const uint64_t n = ReadNumber(tag, p);
    switch (tag & 7) {
    case KSpecial:
        if (n == SpecialNullText)
            return TDBValue(QString());
        if (n == SpecialNullBlob)
            return TDBValue(QByteArray());
        return TDBValue();
    case KInteger: return TDBValue(Unzigzag(n));
    case KFloat: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return TDBValue(d);
    }
    case KWhole: return TDBValue(double(Unzigzag(n)));
    case KLatin1: return TDBValue(QString::fromLatin1(QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n))));
    case KUtf16: {
        QString text(qsizetype(n), Qt::Uninitialized);
        // Copied bytewise because cells are packed without alignment, so the code units may start
        // at an odd address.
        std::memcpy(text.data(), p, size_t(2 * n));
        return TDBValue(text);
    }
    case KBlob: return TDBValue(QByteArray(reinterpret_cast<const char *>(p), qsizetype(n)));
    }
    return TDBValue();
}

} // namespace

void TDBRowView::Reset()
{
    // No row has this index, so the next Cell call takes the slow path and Find sizes the emptied
    // vectors again.
    FRow = SIZE_MAX;
    FStamp = 0;
    FCellAt.clear();
    FCells.clear();
    FValues.clear();
}

void TDBRows::Reset(size_t columns)
{
    FColumns = columns;
    // Assigning new containers gives the memory back, which clear() would not. The new stamp below
    // keeps views from following pointers into the shared values dropped here.
    FBlocks = std::vector<TBlock>();
    FRowAt = std::vector<uint32_t>();
    FShared = TSharedValues();
    FTarget = 0;
    FRowStart = 0;
    FStamp = NewStamp();
}

// Does not advance Size; the caller adds what it really wrote. The pointer holds only until the
// next call, which may move the block.
uint8_t *TDBRows::Room(size_t n)
{
    TBlock &b = FBlocks[FTarget];
    if (b.Capacity - b.Size >= n)
        return b.Data.get() + b.Size;
    constexpr size_t most = std::numeric_limits<uint32_t>::max();
    if (n > most - b.Size)
        throw EDatabaseError(QStringLiteral("The rows read are too large to keep in memory"));
    // At least doubles, so repeated small Puts don't copy the block each time, but stops at the
    // largest offset 32 bits can hold.
    const size_t capacity = std::min(most, std::max({size_t(b.Size) + n, size_t(b.Capacity) * 2, size_t(64)}));
    auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (b.Size)
        std::memcpy(data.get(), b.Data.get(), b.Size);
    b.Data = std::move(data);
    b.Capacity = uint32_t(capacity);
    return b.Data.get() + b.Size;
}

void TDBRows::SqueezeBlock(TBlock &block)
{
    if (block.Capacity == block.Size || block.Size == 0)
        return;
    auto data = std::make_unique_for_overwrite<uint8_t[]>(block.Size);
    std::memcpy(data.get(), block.Data.get(), block.Size);
    block.Data = std::move(data);
    block.Capacity = block.Size;
}

void TDBRows::BeginRow()
{
    // Count takes in ended rows only, so row i stays in block i / 1024 even after a row was begun
    // and abandoned.
    if (Count() == FBlocks.size() * BlockRows) {
        // A full block keeps only what it holds; the next one starts with
        // room for about as much.
        uint32_t guess = 256;
        if (!FBlocks.empty()) {
            SqueezeBlock(FBlocks.back());
            guess = std::max(guess, FBlocks.back().Size + FBlocks.back().Size / 8);
        }
        FBlocks.emplace_back();
        FTarget = FBlocks.size() - 1;
        Room(guess);
    }
    // Replace may have left the target on an earlier block.
    FTarget = FBlocks.size() - 1;
    FRowStart = FBlocks[FTarget].Size;
}

void TDBRows::EndRow()
{
    FRowAt.push_back(FRowStart);
}

void TDBRows::PutLongTag(unsigned kind, uint64_t number)
{
    uint8_t *start = Room(MaxTag);
    FBlocks[FTarget].Size += uint32_t(WriteTag(start, kind, number) - start);
}

// length is the number the tag states, bytes the size of the payload: three UTF-16 units give 3
// and 6, a float 0 and 8.
void TDBRows::PutBytes(unsigned kind, uint64_t length, const void *data, size_t bytes)
{
    uint8_t *start = Room(MaxTag + bytes);
    uint8_t *p = WriteTag(start, kind, length);
    if (bytes)
        std::memcpy(p, data, bytes);
    FBlocks[FTarget].Size += uint32_t(p + bytes - start);
}

void TDBRows::PutFloat(double value)
{
    // Whole numbers (not -0) in a varint; the rest as their 8 bytes.
    if (value > -9.2e18 && value < 9.2e18) {
        // The range check above keeps this cast defined and also turns NaN away. 2.0 then takes
        // one byte, 2.5 nine; -0.0 keeps its 8 bytes because an integer would lose the sign.
        const auto whole = int64_t(value);
        if (double(whole) == value && !(whole == 0 && std::signbit(value))) {
            PutTag(KWhole, Zigzag(whole));
            return;
        }
    }
    PutBytes(KFloat, 0, &value, sizeof value);
}

int64_t TDBRows::PutText(const QString &text)
{
    if (text.isNull()) {
        PutTag(KSpecial, SpecialNullText);
        return -1;
    }
    const qsizetype n = text.size();
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const bool latin1 = std::all_of(units, units + n, [](char16_t c) { return c < 0x100; });
    const size_t bytes = latin1 ? size_t(n) : 2 * size_t(n);
    // The limit counts bytes, not characters: 256 Latin-1 characters stay in place, but 129
    // characters of a wider text take 258 bytes and are shared.
    if (bytes > MaxInPlace) {
        const uint32_t index = Share(TDBValue(text));
        PutShared(index);
        return index;
    }
    if (!latin1) {
        PutBytes(KUtf16, uint64_t(n), units, bytes);
        return -1;
    }
    uint8_t *start = Room(MaxTag + bytes);
    uint8_t *p = WriteTag(start, KLatin1, uint64_t(n));
    for (qsizetype i = 0; i < n; ++i)
        *p++ = uint8_t(units[i]);
    FBlocks[FTarget].Size += uint32_t(p - start);
    return -1;
}

int64_t TDBRows::PutAsciiText(QByteArrayView ascii)
{
    const size_t bytes = size_t(ascii.size());
    if (bytes > MaxInPlace) {
        const uint32_t index = Share(TDBValue(QString::fromLatin1(ascii)));
        PutShared(index);
        return index;
    }
    PutBytes(KLatin1, bytes, ascii.data(), bytes);
    return -1;
}

void TDBRows::PutBlob(const char *data, size_t size)
{
    if (!data) {
        PutTag(KSpecial, SpecialNullBlob);
        return;
    }
    if (size > MaxInPlace) {
        PutShared(Share(TDBValue(QByteArray(data, qsizetype(size)))));
        return;
    }
    PutBytes(KBlob, size, data, size);
}

void TDBRows::PutValue(const TDBValue &value)
{
    switch (value.Kind()) {
    case TDBValueKind::Null: PutNull(); break;
    case TDBValueKind::Integer: PutInteger(value.AsInteger()); break;
    case TDBValueKind::Float: PutFloat(value.AsFloat()); break;
    case TDBValueKind::Text: PutText(value.AsString()); break;
    case TDBValueKind::Blob: {
        const QByteArray bytes = value.AsBytes();
        // constData() of a null QByteArray is not a null pointer, so null must be passed on
        // explicitly to stay distinct from an empty blob.
        PutBlob(bytes.isNull() ? nullptr : bytes.constData(), size_t(bytes.size()));
        break;
    }
    }
}

// Equal values are not looked for; a caller wanting one copy must keep the index and reuse it.
uint32_t TDBRows::Share(TDBValue value)
{
    if (FShared.Size() >= std::numeric_limits<uint32_t>::max())
        throw EDatabaseError(QStringLiteral("The rows read are too large to keep in memory"));
    FShared.Add(std::move(value));
    return uint32_t(FShared.Size() - 1);
}

void TDBRows::Append(const TDBValue *values)
{
    BeginRow();
    for (size_t i = 0; i < FColumns; ++i)
        PutValue(values[i]);
    EndRow();
}

void TDBRows::Replace(size_t row, const TDBValue *values)
{
    FTarget = row / BlockRows;
    const uint32_t start = FBlocks[FTarget].Size;
    for (size_t i = 0; i < FColumns; ++i)
        PutValue(values[i]);
    // Set only after every cell is written, so if a Put throws the row still reads its old cells.
    // The new cells must go in the same block, as the block is worked out from the row number.
    FRowAt[row] = start;
    FStamp = NewStamp();
}

void TDBRows::Squeeze()
{
    // Earlier blocks were squeezed in BeginRow when they filled up.
    if (!FBlocks.empty())
        SqueezeBlock(FBlocks.back());
    FRowAt.shrink_to_fit();
}

// Cells vary in length and no offsets are stored per cell, so the whole row is walked to find
// where each begins.
void TDBRows::Find(TDBRowView &view, size_t row) const
{
    view.FRow = row;
    view.FStamp = FStamp;
    if (view.FCells.size() != FColumns) {
        view.FCellAt.resize(FColumns);
        view.FCells.resize(FColumns);
        view.FValues.resize(FColumns);
    }
    // Shared cells and numbers are found on the way; texts and blobs kept
    // in place decode when read, as making them costs an allocation.
    const uint8_t *base = FBlocks[row / BlockRows].Data.get();
    const uint8_t *p = base + FRowAt[row];
    for (size_t c = 0; c < FColumns; ++c) {
        const uint8_t *start = p;
        const uint8_t tag = *p++;
        const uint64_t n = ReadNumber(tag, p);
        TDBValue &value = view.FValues[c];
        const TDBValue *cell = &value;
        switch (tag & 7) {
        // Points straight at the shared value without copying, which relies on shared values never
        // moving.
        case KShared: cell = &FShared[size_t(n)]; break;
        case KInteger: value = TDBValue(Unzigzag(n)); break;
        case KWhole: value = TDBValue(double(Unzigzag(n))); break;
        case KFloat: {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            value = TDBValue(d);
            break;
        }
        case KSpecial:
            if (n == SpecialNull)
                value = TDBValue();
            else
                cell = nullptr;
            break;
        default:
            // The number counts code units for UTF-16 and bytes for the other kinds.
            p += (tag & 7) == KUtf16 ? 2 * n : n;
            cell = nullptr;
            break;
        }
        // The offset is kept only for cells left undecoded; Decode reads it for no others.
        if (!cell)
            view.FCellAt[c] = uint32_t(start - base);
        view.FCells[c] = cell;
    }
}

const TDBValue &TDBRows::Decode(TDBRowView &view, size_t row, size_t column) const
{
    if (view.FRow != row || view.FStamp != FStamp) {
        Find(view, row);
        if (const TDBValue *value = view.FCells[column])
            return *value;
    }
    // Reached only for a text or blob kept in place, or a null one. Once stored, later reads
    // return from Cell directly.
    TDBValue &value = view.FValues[column];
    value = DecodeCell(FBlocks[row / BlockRows].Data.get() + view.FCellAt[column]);
    view.FCells[column] = &value;
    return value;
}

// An estimate that visits every shared value, so its cost grows with their number.
size_t TDBRows::HeldBytes() const
{
    size_t bytes = FBlocks.capacity() * sizeof(TBlock) + FRowAt.capacity() * sizeof(uint32_t) + FShared.HeldBytes();
    for (const TBlock &b : FBlocks)
        bytes += b.Capacity;
    // About what a shared text or blob takes beside its value object.
    for (size_t i = 0; i < FShared.Size(); ++i) {
        const TDBValue &v = FShared[i];
        if (v.Kind() == TDBValueKind::Text)
            bytes += 2 * size_t(v.AsString().size()) + 2 * sizeof(void *);
        else if (v.Kind() == TDBValueKind::Blob)
            bytes += size_t(v.AsBytes().size()) + 2 * sizeof(void *);
    }
    return bytes;
}
