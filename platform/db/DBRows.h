#pragma once
// The rows a query keeps, packed. A report walks its rows twice and looks
// back, so they stay in memory while the query is open; a cell is a tag
// byte and a few bytes rather than a value object, and the cells of a row
// are decoded only when read, into a TDBRowView.
//
// Each cell starts with a tag: the low 3 bits its kind, the high 5 bits a
// small number (0..30 in place; 31 means the number less 31 follows as a
// varint):
//   special  number 0 null, 1 a null text, 2 a null blob
//   integer  number the zigzag form of the value
//   float    8 bytes of the double follow
//   whole    a float with an integral value: number its zigzag form
//   shared   number an index into the shared values (texts a column
//            repeats, and values too long to keep in place)
//   latin1   number the length, then one byte per character
//   utf16    number the length in code units, then two bytes each
//   blob     number the length, then the bytes
// Rows come in blocks of 1024, each block one byte buffer; a row is found
// by its offset in its block.
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/DBValue.h"

namespace dq_rows {
// Cell kinds (the tag's low 3 bits) and the numbers of special cells.
enum : unsigned { KSpecial, KInteger, KFloat, KWhole, KShared, KLatin1, KUtf16, KBlob };
enum : unsigned { SpecialNull, SpecialNullText, SpecialNullBlob };
// Numbers below this sit in the tag; from it on a varint follows.
constexpr unsigned InTag = 31;
} // namespace dq_rows

// The cells of one row of a TDBRows decoded so far. A reference to a
// cell's value holds until the view is pointed at another row, or the rows
// change (a row replaced, the rows reset or cleared).
class TDBRowView
{
public:
    // Forgets the row and drops the values decoded.
    void Reset();

private:
    friend class TDBRows;
    size_t FRow = SIZE_MAX;
    uint64_t FStamp = 0;                // the rows' stamp when the row was found
    std::vector<uint32_t> FCellAt;      // each cell's offset in the row's block
    std::vector<const TDBValue *> FCells; // each cell's value once decoded
    std::vector<TDBValue> FValues;      // cells decoded here (not shared)
};

class TDBRows
{
public:
    TDBRows() = default;
    TDBRows(TDBRows &&) noexcept = default;
    TDBRows &operator=(TDBRows &&) noexcept = default;
    TDBRows(const TDBRows &) = delete;
    TDBRows &operator=(const TDBRows &) = delete;

    // No rows, each row to come with columns cells.
    void Reset(size_t columns);
    void Clear() { Reset(0); }
    size_t Count() const { return FRowAt.size(); }
    size_t Columns() const { return FColumns; }

    // A new last row: BeginRow, one Put for each column in order, EndRow.
    // A row left unended is not among the rows.
    void BeginRow();
    void EndRow();
    void PutNull() { PutTag(dq_rows::KSpecial, dq_rows::SpecialNull); }
    void PutInteger(int64_t value) { PutTag(dq_rows::KInteger, (uint64_t(value) << 1) ^ uint64_t(value >> 63)); }
    void PutFloat(double value);
    // A text kept in place when short, else among the shared values; the
    // index it is shared under, or -1 when it was kept in place.
    int64_t PutText(const QString &text);
    // A text whose bytes are all below 0x80 (ASCII, read as Latin-1); as
    // PutText.
    int64_t PutAsciiText(QByteArrayView ascii);
    // No data gives a null blob (QByteArray()).
    void PutBlob(const char *data, size_t size);
    void PutShared(uint32_t index) { PutTag(dq_rows::KShared, index); }
    void PutValue(const TDBValue &value);
    // Keeps a value for many cells to share (PutShared).
    uint32_t Share(TDBValue value);

    // A new last row with columns values.
    void Append(const TDBValue *values);
    // A row's cells replaced by columns values (their old bytes stay
    // unused in the block until the rows are reset).
    void Replace(size_t row, const TDBValue *values);
    // Gives back room held for rows to come; the rows stay as they are.
    void Squeeze();

    // A cell of a row (both in range), decoded through view.
    const TDBValue &Cell(TDBRowView &view, size_t row, size_t column) const
    {
        if (view.FRow == row && view.FStamp == FStamp) [[likely]]
            if (const TDBValue *value = view.FCells[column])
                return *value;
        return Decode(view, row, column);
    }

    // Bytes held by the rows (blocks, offsets, shared values' objects).
    size_t HeldBytes() const;

    static constexpr size_t BlockRows = 1024;

private:
    struct TBlock
    {
        std::unique_ptr<uint8_t[]> Data;
        uint32_t Size = 0;
        uint32_t Capacity = 0;
    };
    // Room for n more bytes in the block written to.
    uint8_t *Room(size_t n);
    void PutTag(unsigned kind, uint64_t number)
    {
        TBlock &b = FBlocks[FTarget];
        if (number < dq_rows::InTag && b.Size != b.Capacity) [[likely]] {
            b.Data[b.Size++] = uint8_t(kind | number << 3);
            return;
        }
        PutLongTag(kind, number);
    }
    void PutLongTag(unsigned kind, uint64_t number);
    void PutBytes(unsigned kind, uint64_t length, const void *data, size_t bytes);
    void Find(TDBRowView &view, size_t row) const;
    const TDBValue &Decode(TDBRowView &view, size_t row, size_t column) const;
    void SqueezeBlock(TBlock &block);

    size_t FColumns = 0;
    std::vector<TBlock> FBlocks;
    std::vector<uint32_t> FRowAt; // each row's offset in its block
    // Values in chunks of a fixed size: a shared value never moves, and a
    // view hands it out as it is.
    class TSharedValues
    {
    public:
        static constexpr size_t ChunkBits = 6;
        size_t Size() const { return FSize; }
        const TDBValue &operator[](size_t i) const { return FChunks[i >> ChunkBits][i & ((1u << ChunkBits) - 1)]; }
        void Add(TDBValue value)
        {
            if ((FSize >> ChunkBits) == FChunks.size())
                FChunks.push_back(std::make_unique<TDBValue[]>(size_t(1) << ChunkBits));
            FChunks.back()[FSize & ((1u << ChunkBits) - 1)] = std::move(value);
            ++FSize;
        }
        size_t HeldBytes() const
        {
            return FChunks.capacity() * sizeof(void *) + FChunks.size() * (sizeof(TDBValue) << ChunkBits);
        }

    private:
        std::vector<std::unique_ptr<TDBValue[]>> FChunks;
        size_t FSize = 0;
    };
    TSharedValues FShared;
    size_t FTarget = 0;            // block the Puts write to
    uint32_t FRowStart = 0;        // offset of the row being written
    uint64_t FStamp = 0;           // changes when rows may read otherwise
};
