#pragma once
// The atoms every report file and object stream is made of: fixed-width
// numbers, strings, long texts, fonts, and the hex text form of a whole
// stream. All numbers little-endian. Versions are the callers' business.
//
// Every reader is bounds-checked: a truncated atom or a count larger than
// what is left of the stream raises EReadError naming the position.
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstdint>
#include <cstring>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"

// Bytes of an atom: in place from a memory stream, by ReadBuffer from
// any other stream (and to raise the error of a short one).
inline void DQReadAtomBytes(TStream *Stream, void *Bytes, int Count)
{
    if (TMemoryStream *m = DQMemoryBytes(Stream)) {
        if (const char *p = m->InPlace(Count)) {
            std::memcpy(Bytes, p, size_t(Count));
            m->Skip(Count);
            return;
        }
    }
    Stream->ReadBuffer(Bytes, Count);
}

template <class T>
inline T DQReadLE(TStream *Stream)
{
    unsigned char b[sizeof(T)];
    DQReadAtomBytes(Stream, b, int(sizeof(T)));
    return qFromLittleEndian<T>(b);
}

// A flag as the object dumps show it: "1" or "0".
inline QString DQBoolDigit(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

inline uint8_t DQReadByte(TStream *Stream) { return DQReadLE<uint8_t>(Stream); }
inline bool DQReadBoolean(TStream *Stream) { return DQReadLE<uint8_t>(Stream) != 0; }
inline uint16_t DQReadWord(TStream *Stream) { return DQReadLE<uint16_t>(Stream); }
inline int32_t DQReadInt32(TStream *Stream) { return DQReadLE<int32_t>(Stream); }
inline uint32_t DQReadLongWord(TStream *Stream) { return DQReadLE<uint32_t>(Stream); }

void DQWriteByte(TStream *Stream, uint8_t Value);
void DQWriteBoolean(TStream *Stream, bool Value);
void DQWriteWord(TStream *Stream, uint16_t Value);
void DQWriteInt32(TStream *Stream, int32_t Value);
void DQWriteLongWord(TStream *Stream, uint32_t Value);
// Bytes as they are, into the stream (straight into a record buffer's
// memory when the stream is one).
void DQWriteBytes(TStream *Stream, const void *Bytes, int64_t Count);

// A run of fixed-width atoms gathered and written to the stream in one
// go; the same bytes as the DQWrite* calls one by one. Flush before
// anything else writes to the stream (strings, texts) and at the end.
class TDQAtomWriter
{
public:
    explicit TDQAtomWriter(TStream *aStream) : FStream(aStream) {}
    TDQAtomWriter(const TDQAtomWriter &) = delete;
    TDQAtomWriter &operator=(const TDQAtomWriter &) = delete;

    TDQAtomWriter &Byte(uint8_t aValue) { return Put<1>(&aValue); }
    TDQAtomWriter &Boolean(bool aValue) { return Byte(aValue ? 1 : 0); }
    TDQAtomWriter &Word(uint16_t aValue)
    {
        const unsigned char b[2] = {uint8_t(aValue), uint8_t(aValue >> 8)};
        return Put<2>(b);
    }
    TDQAtomWriter &LongWord(uint32_t aValue)
    {
        const unsigned char b[4] = {uint8_t(aValue), uint8_t(aValue >> 8), uint8_t(aValue >> 16),
                                    uint8_t(aValue >> 24)};
        return Put<4>(b);
    }
    TDQAtomWriter &Int32(int32_t aValue) { return LongWord(static_cast<uint32_t>(aValue)); }
    // A run of bytes made by the caller, of a width known here.
    template <int Count>
    TDQAtomWriter &Block(const unsigned char (&aBytes)[Count])
    {
        static_assert(Count <= int(sizeof FBytes));
        return Put<Count>(aBytes);
    }
    // A string as DQWriteString stores it, with its errors: a text that does
    // not fit the gathered run goes through DQWriteString after the run.
    TDQAtomWriter &String(const QString &aText, const QString &aFieldName);
    // A line list as DQWriteUnicodeMemo stores it, the same way.
    TDQAtomWriter &Lines(TStrings *aLines);
    void Flush()
    {
        if (FCount > 0)
            DQWriteBytes(FStream, FBytes, FCount);
        FCount = 0;
    }
    TStream *Stream() const { return FStream; }

private:
    // Inline with the width known: a store of one to four bytes.
    template <int Count>
    [[gnu::always_inline]] TDQAtomWriter &Put(const unsigned char *aBytes)
    {
        if (FCount + Count > int(sizeof FBytes))
            Flush();
        std::memcpy(FBytes + FCount, aBytes, size_t(Count));
        FCount += Count;
        return *this;
    }
    TStream *FStream;
    // Room for a whole object record of short strings and texts.
    unsigned char FBytes[1024];
    int FCount = 0;
};

// Bounded readers: a stored value outside its range is damage. They raise
// EReadError "Invalid <What> <value> at position <p>", p being where the
// value starts, so every object reader names the field it choked on.
//
// The error of a value Width bytes wide that was read just now.
[[noreturn]] void DQInvalidValue(TStream *Stream, const char *What, int64_t Value, int Width);
// An enumeration byte 0..Last (Last inclusive: the enumeration's last value).
inline uint8_t DQReadEnumByte(TStream *Stream, int Last, const char *What)
{
    const uint8_t v = DQReadByte(Stream);
    if (v > Last)
        DQInvalidValue(Stream, What, v, 1);
    return v;
}
template <class E>
E DQReadEnum(TStream *Stream, E Last, const char *What)
{
    return static_cast<E>(DQReadEnumByte(Stream, static_cast<int>(Last), What));
}
// A 32-bit integer in Min..Max (both inclusive).
inline int32_t DQReadBoundedInt32(TStream *Stream, int32_t Min, int32_t Max, const char *What)
{
    const int32_t v = DQReadInt32(Stream);
    if (v < Min || v > Max)
        DQInvalidValue(Stream, What, v, 4);
    return v;
}
// Stored lengths are thousandths of a millimetre. Nothing on a page comes
// near 100 m; larger values would overflow the pixel sums.
constexpr int32_t DQMaxStoredLength = 100000000;
// A length within -DQMaxStoredLength..DQMaxStoredLength.
inline int32_t DQReadLength(TStream *Stream, const char *What)
{
    return DQReadBoundedInt32(Stream, -DQMaxStoredLength, DQMaxStoredLength, What);
}

// Word n (0: empty), then FF FF and n - 2 UTF-16 units. Strings of older
// files without the marker are n GBK bytes.
QString DQReadString(TStream *Stream);
// The same for names that come back again and again (object names, font
// names): a short text read before on this thread is handed back shared,
// without a new copy of its characters.
QString DQReadName(TStream *Stream);
// A text longer than 65533 units cannot be stored: EWriteError naming
// FieldName (or "string" when none is given).
void DQWriteString(TStream *Stream, const QString &Text, const QString &FieldName = QString());

// Longest text a stored string can hold.
constexpr int DQMaxStringLength = 65533;

// Long text: tag 18 + int32 byte count + UTF-8, or tag 16 + int32 unit
// count + UTF-16, whichever is shorter (a tie goes to UTF-16). The text is
// a line list's whole text (every line followed by CR LF).
QString DQReadUnicodeMemoText(TStream *Stream);
void DQWriteUnicodeMemoText(TStream *Stream, const QString &Text);
// The same for a list of lines; reading replaces Lines.
void DQReadUnicodeMemo(TStream *Stream, QStringList &Lines);
void DQWriteUnicodeMemo(TStream *Stream, const QStringList &Lines);
void DQReadUnicodeMemo(TStream *Stream, TStrings *Lines);
void DQWriteUnicodeMemo(TStream *Stream, TStrings *Lines);
// Whole text of a line list and its inverse (split at CR LF, CR or LF).
QString DQLinesToText(const QStringList &Lines);
QStringList DQTextToLines(const QString &Text);

// Int32 byte count + GBK bytes, only in files of older versions.
QString DQReadAnsiMemo_1(TStream *Stream);

// Name, height (int32), style bits (word), colour (int32), charset (word).
// A stored height of 0 or more is a size in points.
// The largest font a file keeps: 1638 points, 2184 pixels high.
constexpr int DQMaxFontPoints = 1638;
constexpr int DQMaxFontPixels = 2184;
void DQReadFont(TStream *Stream, TFont *Font);
void DQWriteFont(TStream *Stream, TFont *Font);
// The font's numbers after its name (DQWriteFont writes the name, then
// these).
void DQWriteFontNumbers(TDQAtomWriter &Atoms, TFont *Font);
// The height written for Font: a height past the largest font (a script
// may set any) as the largest, so that what is written can be read back.
int32_t DQStoredFontHeight(TFont *Font);
// Stored style bits: 1 italic, 2 bold, 4 underline, 8 strikeout.
int DQGetFontStyle(TFontStyles Style);
TFontStyles DQSetFontStyle(int Bits);

// Hex text: every byte of the stream as two upper-case digits, then "#".
QString DQStream2TXT(TStream *Stream);
// Decodes hex text at the stream's position. False on a bad digit or a
// missing end mark; the bytes decoded up to there stay written.
bool DQTXT2Stream(const QString &Text, TStream *Stream);

// Collects the writes of one object record and hands them to the target
// stream as one write when flushed. A record is written atom by atom, and
// a write into a growing memory stream costs several times an append here.
// Positions are the target's: the record starts at the target's position
// when the buffer is made. Nothing reaches the target before Flush, so a
// record that fails half-way leaves no part of itself behind. Write-only.
class TDQRecordBuffer final : public TStream
{
public:
    explicit TDQRecordBuffer(TStream *Target);
    ~TDQRecordBuffer() override;
    TDQRecordBuffer(const TDQRecordBuffer &) = delete;
    TDQRecordBuffer &operator=(const TDQRecordBuffer &) = delete;

    int64_t Read(void *, int64_t) override { return 0; }
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FBase + FSize; }
    void SetSize(int64_t NewSize) override;
    // Writes the collected bytes at the target's position and leaves the
    // target where this buffer's position is.
    void Flush();
    // WriteBuffer without the calls: the atom writers use it.
    void Append(const void *Bytes, int64_t Count)
    {
        if (FPos == FSize && Count > 0 && Count <= FCapacity - FPos) {
            std::memcpy(FData + FPos, Bytes, size_t(Count));
            FPos = FSize = FPos + Count;
        } else {
            WriteBuffer(Bytes, Count);
        }
    }

private:
    void Reserve(int64_t Bytes);
    TStream *FTarget;
    int64_t FBase;
    int64_t FSize = 0;
    int64_t FPos = 0;
    int64_t FCapacity;
    char *FData;
    char FInline[512];
};
