#include "report/model/ReportStream.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "platform/core/Codecs.h"
#include "platform/core/SysUtils.h"
#include "platform/core/ThreadTable.h"

namespace {

int64_t Remaining(TStream *Stream)
{
    if (TMemoryStream *m = DQMemoryBytes(Stream))
        return m->Left();
    const int64_t left = Stream->Size() - Stream->Position();
    return left > 0 ? left : 0;
}

// Refuses a count before anything is allocated for it.
void CheckCount(TStream *Stream, int64_t Bytes, const char *What)
{
    if (Bytes < 0 || Bytes > Remaining(Stream))
        throw EReadError(QStringLiteral("Stream read error at position %1: %2 of %3 bytes exceeds the %4 bytes left")
                             .arg(Stream->Position())
                             .arg(QLatin1String(What))
                             .arg(Bytes)
                             .arg(Remaining(Stream)));
}

// Bytes into a stream; straight into a record buffer's memory when it is
// one, the way every object of a build is written.
inline void Put(TStream *Stream, const void *Bytes, int64_t Count)
{
    // The type infos' addresses: equal names behind two addresses (a class
    // seen from two shared libraries) only miss the short way, and a
    // stream of another class is told apart without comparing names.
    if (&typeid(*Stream) == &typeid(TDQRecordBuffer))
        static_cast<TDQRecordBuffer *>(Stream)->Append(Bytes, Count);
    else
        Stream->WriteBuffer(Bytes, Count);
}

template <class T>
void WriteLE(TStream *Stream, T Value)
{
    unsigned char buf[sizeof(T)];
    qToLittleEndian<T>(Value, buf);
    Put(Stream, buf, sizeof(T));
}

QString ReadUtf16(TStream *Stream, int64_t Units, const char *What)
{
    CheckCount(Stream, Units * 2, What);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The stored units are QChars in memory order.
        if (TMemoryStream *m = DQMemoryBytes(Stream)) {
            const char *p = m->InPlace(Units * 2);
            QString text(reinterpret_cast<const QChar *>(p), static_cast<qsizetype>(Units));
            m->Skip(Units * 2);
            return text;
        }
        QString text(static_cast<qsizetype>(Units), Qt::Uninitialized);
        Stream->ReadBuffer(text.data(), Units * 2);
        return text;
    }
    QString text(static_cast<qsizetype>(Units), Qt::Uninitialized);
    QByteArray raw(static_cast<qsizetype>(Units * 2), Qt::Uninitialized);
    Stream->ReadBuffer(raw.data(), raw.size());
    for (qsizetype i = 0; i < Units; ++i)
        text[i] = QChar(qFromLittleEndian<uint16_t>(raw.constData() + 2 * i));
    return text;
}

void WriteUtf16(TStream *Stream, const QString &Text)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // QChar is the UTF-16 code unit in memory order.
        static_assert(sizeof(QChar) == 2);
        Put(Stream, Text.constData(), Text.size() * 2);
        return;
    }
    QByteArray raw(Text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i)
        qToLittleEndian<uint16_t>(Text[i].unicode(), raw.data() + 2 * i);
    Put(Stream, raw.constData(), raw.size());
}

QString ReadAnsi(TStream *Stream, int64_t Bytes, const char *What)
{
    CheckCount(Stream, Bytes, What);
    QByteArray raw(static_cast<qsizetype>(Bytes), Qt::Uninitialized);
    Stream->ReadBuffer(raw.data(), raw.size());
    return GbkToUnicode(raw);
}

} // namespace

void DQWriteByte(TStream *Stream, uint8_t Value) { WriteLE<uint8_t>(Stream, Value); }
void DQWriteBoolean(TStream *Stream, bool Value) { WriteLE<uint8_t>(Stream, Value ? 1 : 0); }
void DQWriteWord(TStream *Stream, uint16_t Value) { WriteLE<uint16_t>(Stream, Value); }
void DQWriteInt32(TStream *Stream, int32_t Value) { WriteLE<int32_t>(Stream, Value); }
void DQWriteLongWord(TStream *Stream, uint32_t Value) { WriteLE<uint32_t>(Stream, Value); }
void DQWriteBytes(TStream *Stream, const void *Bytes, int64_t Count) { Put(Stream, Bytes, Count); }

QString DQReadString(TStream *Stream)
{
    // In place from a memory stream: the length, the marker and the units
    // in one look, one copy into the new text.
    if (TMemoryStream *m = DQMemoryBytes(Stream)) {
        if (const char *p = m->InPlace(2)) {
            const uint16_t n = qFromLittleEndian<uint16_t>(p);
            if (n == 0) {
                m->Skip(2);
                return QString();
            }
            const int64_t bytes = 2 * int64_t(n); // word, marker, n - 2 units
            if (n >= 2) {
                if (const char *q = m->InPlace(bytes); q && uint8_t(q[2]) == 0xFF && uint8_t(q[3]) == 0xFF) {
                    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                        QString text(reinterpret_cast<const QChar *>(q + 4), n - 2);
                        m->Skip(bytes);
                        return text;
                    }
                }
            }
        }
    }
    const uint16_t n = DQReadWord(Stream);
    if (n >= 2 && Remaining(Stream) >= 2) {
        unsigned char mark[2];
        Stream->ReadBuffer(mark, 2);
        if (mark[0] == 0xFF && mark[1] == 0xFF)
            return ReadUtf16(Stream, n - 2, "string");
        Stream->Seek(-2, soFromCurrent);
    }
    return ReadAnsi(Stream, n, "string");
}

void DQWriteString(TStream *Stream, const QString &Text, const QString &FieldName)
{
    if (Text.isEmpty()) {
        DQWriteWord(Stream, 0);
        return;
    }
    if (Text.size() > DQMaxStringLength)
        throw EWriteError(QStringLiteral("Cannot store %1: %2 characters exceed the limit of %3")
                              .arg(FieldName.isEmpty() ? QStringLiteral("string") : FieldName)
                              .arg(Text.size())
                              .arg(DQMaxStringLength));
    const uint16_t n = static_cast<uint16_t>(Text.size() + 2);
    const unsigned char head[4] = {uint8_t(n), uint8_t(n >> 8), 0xFF, 0xFF};
    Put(Stream, head, sizeof head);
    WriteUtf16(Stream, Text);
}

QString DQReadName(TStream *Stream)
{
    // Short stored strings of a memory stream, compared in place with what
    // this thread read last under the same hash. Only texts go in, and
    // texts are shared safely between threads.
    constexpr int MaxUnits = 40;
    constexpr unsigned Slots = 256;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (TMemoryStream *m = DQMemoryBytes(Stream)) {
            if (const char *p = m->InPlace(2)) {
                const uint16_t n = qFromLittleEndian<uint16_t>(p);
                const int64_t bytes = 2 * int64_t(n); // word, marker, n - 2 units
                const char *q = n >= 3 && n - 2 <= MaxUnits ? m->InPlace(bytes) : nullptr;
                if (q && uint8_t(q[2]) == 0xFF && uint8_t(q[3]) == 0xFF) {
                    const char *units = q + 4;
                    const size_t size = size_t(bytes - 4);
                    // The slot comes from the length and at most the first
                    // and last eight bytes (a name is 2 bytes or more).
                    uint64_t head = 0, tail = 0;
                    std::memcpy(&head, units, std::min<size_t>(size, 8));
                    if (size > 8)
                        std::memcpy(&tail, units + size - std::min<size_t>(size - 8, 8), std::min<size_t>(size - 8, 8));
                    const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ ((tail + size) * 0xC2B2AE3D27D4EB4Full);
                    thread_local TThreadTable<QString, Slots> seen;
                    QString &slot = seen[(h >> 56) & (Slots - 1)];
                    if (size_t(slot.size()) * 2 != size || std::memcmp(slot.constData(), units, size) != 0)
                        slot = QString(reinterpret_cast<const QChar *>(units), qsizetype(n - 2));
                    m->Skip(bytes);
                    return slot;
                }
            }
        }
    }
    return DQReadString(Stream);
}

QString DQReadUnicodeMemoText(TStream *Stream)
{
    const uint8_t tag = DQReadByte(Stream);
    const int32_t count = DQReadInt32(Stream);
    if (count < 0)
        throw EReadError(QStringLiteral("Stream read error at position %1: negative text length %2")
                             .arg(Stream->Position() - 4)
                             .arg(count));
    if (tag == 18) {
        if (TMemoryStream *m = DQMemoryBytes(Stream)) {
            // Decoded straight from the stream's bytes.
            if (const char *p = m->InPlace(count)) {
                QString text = QString::fromUtf8(p, count);
                m->Skip(count);
                return text;
            }
        }
        CheckCount(Stream, count, "text");
        QByteArray raw(count, Qt::Uninitialized);
        Stream->ReadBuffer(raw.data(), raw.size());
        return QString::fromUtf8(raw);
    }
    return ReadUtf16(Stream, count, "text");
}

void DQWriteUnicodeMemoText(TStream *Stream, const QString &Text)
{
    // Plain ASCII (most prepared texts) is its own UTF-8: one byte a
    // character, written without a conversion.
    const qsizetype n = Text.size();
    if (n > 0 && n <= 512) {
        const QChar *u = Text.constData();
        char ascii[512];
        qsizetype i = 0;
        for (; i < n && u[i].unicode() < 0x80; ++i)
            ascii[i] = static_cast<char>(u[i].unicode());
        if (i == n) {
            TDQAtomWriter atoms(Stream);
            atoms.Byte(18).Int32(static_cast<int32_t>(n));
            atoms.Flush();
            Put(Stream, ascii, n);
            return;
        }
    }
    const QByteArray utf8 = Text.toUtf8();
    // UTF-8 only when it is shorter and gives the same text back: a lone
    // surrogate has no UTF-8 form and must keep its UTF-16 code unit.
    // Valid UTF-16 comes back as it was; only a leading byte-order mark is
    // worth the round trip.
    if (utf8.size() < 2 * Text.size() && QStringView(Text).isValidUtf16() &&
        (!Text.startsWith(QChar(0xFEFF)) || QString::fromUtf8(utf8) == Text)) {
        DQWriteByte(Stream, 18);
        DQWriteInt32(Stream, static_cast<int32_t>(utf8.size()));
        Put(Stream, utf8.constData(), utf8.size());
    } else {
        DQWriteByte(Stream, 16);
        DQWriteInt32(Stream, static_cast<int32_t>(Text.size()));
        WriteUtf16(Stream, Text);
    }
}

QString DQLinesToText(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QStringList DQTextToLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(Text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

void DQReadUnicodeMemo(TStream *Stream, QStringList &Lines)
{
    Lines.clear();
    Lines = DQTextToLines(DQReadUnicodeMemoText(Stream));
}

void DQWriteUnicodeMemo(TStream *Stream, const QStringList &Lines)
{
    DQWriteUnicodeMemoText(Stream, DQLinesToText(Lines));
}

namespace {

// A stored text of one plain ASCII line (its break, if any, last) read in
// place from a memory stream: the line is made from the bytes directly,
// without decoding the whole text and cutting the break off. Empty is set
// for a text of no characters at all (no line). False, and nothing read,
// for any other text.
bool ReadOneAsciiLine(TStream *Stream, QString &Line, bool &Empty)
{
    TMemoryStream *m = DQMemoryBytes(Stream);
    const char *head = m ? m->InPlace(5) : nullptr;
    if (!head || uint8_t(head[0]) != 18)
        return false;
    const int32_t count = qFromLittleEndian<int32_t>(head + 1);
    const char *p = count >= 0 ? m->InPlace(5 + int64_t(count)) : nullptr;
    if (!p)
        return false;
    const auto *t = reinterpret_cast<const unsigned char *>(p + 5);
    int32_t end = 0;
    while (end < count && t[end] < 0x80 && t[end] != '\r' && t[end] != '\n')
        ++end;
    int32_t next = end;
    if (next < count && t[next] == '\r')
        ++next;
    if (next < count && t[next] == '\n')
        ++next;
    if (next != count)
        return false;
    Line = QString::fromLatin1(p + 5, end);
    Empty = count == 0;
    m->Skip(5 + int64_t(count));
    return true;
}

// The texts of a report's objects repeat (a region, a customer, a
// heading on every page), and a text beyond plain ASCII costs a decoding
// and an allocation of its own. A short one-line text is kept (per thread)
// with the bytes it was read from, in a slot chosen by a hash of them; the
// same bytes read again hand the line back shared. Only texts go in, and
// texts are shared safely between threads.
struct TKeptLine
{
    QByteArray Stored; // tag, count and text as stored
    QString Line;      // never empty
};
constexpr int64_t MaxKeptTextBytes = 128;
constexpr unsigned KeptLineSlots = 512;

// The stored text at the stream's position when it is short enough to be
// kept: its bytes (tag and count included) and their slot. Null when it is
// not (or not all there, or no memory stream).
const char *KeptLineBytes(TStream *Stream, int64_t &Size, TKeptLine *&Slot)
{
    thread_local TThreadTable<TKeptLine, KeptLineSlots> kept;
    TMemoryStream *m = DQMemoryBytes(Stream);
    const char *head = m ? m->InPlace(5) : nullptr;
    if (!head || (uint8_t(head[0]) != 16 && uint8_t(head[0]) != 18))
        return nullptr;
    const int32_t count = qFromLittleEndian<int32_t>(head + 1);
    const int64_t bytes = uint8_t(head[0]) == 16 ? 2 * int64_t(count) : count;
    if (count < 0 || bytes > MaxKeptTextBytes)
        return nullptr;
    const char *p = m->InPlace(5 + bytes);
    if (!p)
        return nullptr;
    Size = 5 + bytes;
    uint64_t h = 0x9E3779B97F4A7C15ull * uint64_t(Size);
    int64_t at = 0;
    for (; at + 8 <= Size; at += 8) {
        uint64_t word;
        std::memcpy(&word, p + at, 8);
        h = (h ^ word) * 0xC2B2AE3D27D4EB4Full;
    }
    uint64_t rest = 0;
    std::memcpy(&rest, p + at, size_t(Size - at));
    h = (h ^ rest) * 0xC2B2AE3D27D4EB4Full;
    Slot = &kept[(h >> 40) % KeptLineSlots];
    return p;
}

} // namespace

void DQReadUnicodeMemo(TStream *Stream, TStrings *Lines)
{
    QString text;
    bool empty = false;
    int64_t keptSize = 0;
    TKeptLine *kept = nullptr;
    const char *keptBytes = nullptr;
    if (ReadOneAsciiLine(Stream, text, empty)) {
        // Plain ASCII: made from the bytes directly, as cheap as a look-up.
    } else if ((keptBytes = KeptLineBytes(Stream, keptSize, kept)) && kept->Stored.size() == keptSize &&
               std::memcmp(kept->Stored.constData(), keptBytes, size_t(keptSize)) == 0) {
        text = kept->Line;
        DQMemoryBytes(Stream)->Skip(keptSize);
    } else {
        text = DQReadUnicodeMemoText(Stream);
        // Most texts are one line (or none): the line keeps the text's own
        // characters, cut before its break, instead of a copy.
        const qsizetype n = text.size();
        qsizetype end = 0;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        qsizetype next = end;
        if (next < n && text.at(next) == u'\r')
            ++next;
        if (next < n && text.at(next) == u'\n')
            ++next;
        if (next < n) {
            Lines->Clear();
            Lines->SetText(text);
            return;
        }
        empty = n == 0;
        if (end < n)
            text.truncate(end);
        if (keptBytes && !empty) {
            // The slot's own key bytes are reused when they have the room.
            kept->Stored.resize(keptSize);
            std::memcpy(kept->Stored.data(), keptBytes, size_t(keptSize));
            kept->Line = text;
        }
    }
    Lines->ReplaceWithLine(std::move(text), empty);
}

namespace {

// The bytes DQWriteUnicodeMemoText writes for Lines' joined text (each
// line ended by CR LF), put at Out, which has room for 5 + MaxText bytes:
// the UTF-8 form when it is shorter than the UTF-16 one (always, for plain
// ASCII), otherwise the UTF-16 form, encoded straight from the lines
// without joining them or converting the joined text. Their count, or 0
// for no lines, a text of more than MaxText bytes, one with a lone
// surrogate (kept as its code unit) or a leading byte-order mark, which
// take the general way.
int32_t PackMemo(TStrings *Lines, unsigned char *Out, int32_t MaxText)
{
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return 0;
    // Both forms are made in one reading of the lines: the UTF-8 bytes in
    // place, the UTF-16 units aside; the one chosen at the end is kept.
    constexpr int MaxUnits = 512;
    char16_t wide[MaxUnits];
    const int maxUnits = std::min<int>(MaxUnits, MaxText / 2);
    unsigned char *const utf8Start = Out + 5;
    unsigned char *out = utf8Start;
    int64_t units = 0, utf8 = 0;
    bool utf8Fits = true, ascii = true;
    const int count = Lines->Count();
    for (int i = 0; i < count; ++i) {
        const QString line = Lines->Strings(i);
        const char16_t *u = reinterpret_cast<const char16_t *>(line.constData());
        const qsizetype len = line.size();
        if (i == 0 && len > 0 && u[0] == 0xFEFF)
            return 0;
        if (units + len + 2 > MaxText)
            return 0;
        const bool wideFits = units + len + 2 <= maxUnits;
        qsizetype k = 0;
        if (ascii) {
            // Plain ASCII so far: its bytes are its UTF-8 and, one to a
            // unit, its UTF-16, which is made only once another character
            // comes (the bytes fit: they are as many as the units).
            for (; k < len && u[k] < 0x80; ++k)
                out[k] = uint8_t(u[k]);
            out += k;
            utf8 += k;
            if (k < len) {
                ascii = false;
                if (wideFits)
                    for (int64_t b = 0; b < units; ++b)
                        wide[b] = char16_t(utf8Start[b]);
            }
        }
        if (!ascii && wideFits) {
            std::memcpy(wide + units, u, size_t(2 * len));
            wide[units + len] = u'\r';
            wide[units + len + 1] = u'\n';
        }
        units += len + 2;
        for (; k < len; ++k) {
            char32_t c = u[k];
            int bytes;
            if (c < 0x80) {
                bytes = 1;
            } else if (c < 0x800) {
                bytes = 2;
            } else if (QChar::isHighSurrogate(c) && k + 1 < len && QChar::isLowSurrogate(u[k + 1])) {
                bytes = 4;
            } else if (QChar::isSurrogate(c)) {
                return 0;
            } else {
                bytes = 3;
            }
            utf8 += bytes;
            utf8Fits = utf8Fits && utf8 + 2 <= MaxText;
            if (!utf8Fits) {
                k += bytes == 4 ? 1 : 0;
                continue;
            }
            switch (bytes) {
            case 1:
                *out++ = uint8_t(c);
                break;
            case 2:
                *out++ = uint8_t(0xC0 | (c >> 6));
                *out++ = uint8_t(0x80 | (c & 0x3F));
                break;
            case 3:
                *out++ = uint8_t(0xE0 | (c >> 12));
                *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
                *out++ = uint8_t(0x80 | (c & 0x3F));
                break;
            default:
                c = QChar::surrogateToUcs4(u[k], u[k + 1]);
                ++k;
                *out++ = uint8_t(0xF0 | (c >> 18));
                *out++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
                *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
                *out++ = uint8_t(0x80 | (c & 0x3F));
                break;
            }
        }
        utf8Fits = utf8Fits && utf8 + 2 <= MaxText;
        utf8 += 2;
        if (utf8Fits) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    if (units == 0)
        return 0;
    const bool asUtf8 = utf8 < 2 * units;
    if (asUtf8 ? !utf8Fits : units > maxUnits)
        return 0;
    const int64_t size = asUtf8 ? utf8 : 2 * units;
    Out[0] = asUtf8 ? 18 : 16;
    const uint32_t stored = uint32_t(asUtf8 ? utf8 : units);
    for (int b = 0; b < 4; ++b)
        Out[1 + b] = uint8_t(stored >> (8 * b));
    // QChar is the UTF-16 code unit in memory order.
    if (!asUtf8)
        std::memcpy(utf8Start, wide, size_t(size));
    return int32_t(5 + size);
}

} // namespace

void DQWriteUnicodeMemo(TStream *Stream, TStrings *Lines)
{
    // Short lines (most prepared texts) go straight into the bytes
    // DQWriteUnicodeMemoText writes for their joined text.
    {
        unsigned char bytes[5 + 512];
        if (const int32_t size = PackMemo(Lines, bytes, 512)) {
            Put(Stream, bytes, size);
            return;
        }
    }
    // The lines as DQLinesToText joins them, without the list between.
    QString text;
    for (int i = 0; i < Lines->Count(); ++i) {
        text += Lines->Strings(i);
        text += QStringLiteral("\r\n");
    }
    DQWriteUnicodeMemoText(Stream, text);
}

TDQAtomWriter &TDQAtomWriter::String(const QString &aText, const QString &aFieldName)
{
    const qsizetype n = aText.size();
    if (n == 0)
        return Word(0);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (n <= 256) {
            const qsizetype bytes = 4 + 2 * n;
            if (FCount + bytes > qsizetype(sizeof FBytes))
                Flush();
            const uint16_t units = static_cast<uint16_t>(n + 2);
            unsigned char *out = FBytes + FCount;
            out[0] = uint8_t(units);
            out[1] = uint8_t(units >> 8);
            out[2] = out[3] = 0xFF;
            std::memcpy(out + 4, aText.constData(), size_t(2 * n));
            FCount += int(bytes);
            return *this;
        }
    }
    Flush();
    DQWriteString(FStream, aText, aFieldName);
    return *this;
}

TDQAtomWriter &TDQAtomWriter::Lines(TStrings *aLines)
{
    // The short plain ASCII form of DQWriteUnicodeMemo, made in place.
    constexpr int MaxText = 512;
    if (FCount + 5 + MaxText > int(sizeof FBytes))
        Flush();
    if (const int32_t size = PackMemo(aLines, FBytes + FCount, MaxText)) {
        FCount += size;
        return *this;
    }
    Flush();
    DQWriteUnicodeMemo(FStream, aLines);
    return *this;
}

QString DQReadAnsiMemo_1(TStream *Stream)
{
    const int32_t n = DQReadInt32(Stream);
    if (n <= 0)
        return QString();
    return ReadAnsi(Stream, n, "text");
}

int DQGetFontStyle(TFontStyles Style)
{
    int bits = 0;
    if (Style.Contains(fsItalic))
        bits |= 1;
    if (Style.Contains(fsBold))
        bits |= 2;
    if (Style.Contains(fsUnderline))
        bits |= 4;
    if (Style.Contains(fsStrikeOut))
        bits |= 8;
    return bits;
}

TFontStyles DQSetFontStyle(int Bits)
{
    TFontStyles s;
    if (Bits & 1)
        s.Include(fsItalic);
    if (Bits & 2)
        s.Include(fsBold);
    if (Bits & 4)
        s.Include(fsUnderline);
    if (Bits & 8)
        s.Include(fsStrikeOut);
    return s;
}

void DQReadFont(TStream *Stream, TFont *Font)
{
    // Read every field first so a truncated atom leaves the font as it was.
    const QString name = DQReadName(Stream);
    const int32_t height = DQReadInt32(Stream);
    const uint16_t style = DQReadWord(Stream);
    const int32_t color = DQReadInt32(Stream);
    const uint16_t charset = DQReadWord(Stream);
    Font->SetStored(name, height, DQSetFontStyle(style), color, static_cast<TFontCharset>(charset & 0xFF));
}

void DQWriteFont(TStream *Stream, TFont *Font)
{
    DQWriteString(Stream, Font->Name(), QStringLiteral("font name"));
    TDQAtomWriter atoms(Stream);
    DQWriteFontNumbers(atoms, Font);
    atoms.Flush();
}

int32_t DQStoredFontHeight(TFont *Font) { return std::clamp(Font->Height(), -DQMaxFontPixels, DQMaxFontPoints); }

void DQWriteFontNumbers(TDQAtomWriter &Atoms, TFont *Font)
{
    Atoms.Int32(DQStoredFontHeight(Font))
        .Word(static_cast<uint16_t>(DQGetFontStyle(Font->Style())))
        .Int32(Font->Color())
        .Word(Font->Charset());
}

QString DQStream2TXT(TStream *Stream)
{
    Stream->SetPosition(0);
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(Stream->Size() * 2 + 1));
    unsigned char buf[4096];
    for (;;) {
        const int64_t got = Stream->Read(buf, sizeof buf);
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i) {
            text += QLatin1Char(digits[buf[i] >> 4]);
            text += QLatin1Char(digits[buf[i] & 15]);
        }
    }
    text += u'#';
    return text;
}

bool DQTXT2Stream(const QString &Text, TStream *Stream)
{
    if (Text.isEmpty())
        return true;
    qsizetype i = 0;
    for (;;) {
        if (i < Text.size() && Text[i] == u'#')
            return true;
        if (i + 1 >= Text.size())
            return false;
        const int hi = HexDigitValue(Text[i]);
        const int lo = HexDigitValue(Text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        DQWriteByte(Stream, static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
    }
}

void DQInvalidValue(TStream *Stream, const char *What, int64_t Value, int Width)
{
    throw EReadError(QStringLiteral("Invalid %1 %2 at position %3")
                         .arg(QLatin1String(What))
                         .arg(Value)
                         .arg(Stream->Position() - Width));
}

// ---------------------------------------------------------------------------
// TDQRecordBuffer

TDQRecordBuffer::TDQRecordBuffer(TStream *Target)
    : FTarget(Target), FBase(Target->Position()), FCapacity(sizeof(FInline)), FData(FInline)
{
}

TDQRecordBuffer::~TDQRecordBuffer()
{
    if (FData != FInline)
        std::free(FData);
}

void TDQRecordBuffer::Reserve(int64_t Bytes)
{
    if (Bytes <= FCapacity)
        return;
    if (Bytes > std::numeric_limits<qsizetype>::max() / 2)
        throw EWriteError(QStringLiteral("Stream write error at position %1: %2 bytes is too much")
                              .arg(FBase + FPos)
                              .arg(Bytes));
    const int64_t capacity = std::max(Bytes, FCapacity * 2);
    char *data = static_cast<char *>(std::malloc(size_t(capacity)));
    if (!data)
        throw EWriteError(QStringLiteral("Out of memory: cannot grow a memory stream to %1 bytes").arg(Bytes));
    std::memcpy(data, FData, size_t(FSize));
    if (FData != FInline)
        std::free(FData);
    FData = data;
    FCapacity = capacity;
}

int64_t TDQRecordBuffer::Write(const void *Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(FPos, Count, &end))
        throw EWriteError(QStringLiteral("Stream write error at position %1: %2 bytes is too much")
                              .arg(FBase + FPos)
                              .arg(Count));
    // The buffer's memory is its own: no source can lie in it.
    Reserve(end);
    // A gap after a seek past the end reads as zero bytes.
    if (FPos > FSize)
        std::memset(FData + FSize, 0, size_t(FPos - FSize));
    std::memcpy(FData + FPos, Buffer, size_t(Count));
    FPos = end;
    FSize = std::max(FSize, end);
    return Count;
}

int64_t TDQRecordBuffer::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = 0;
    switch (Origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = FBase + FPos; break;
    case soFromEnd: base = FBase + FSize; break;
    default: throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(int(Origin)));
    }
    int64_t target = 0;
    // Only the record's own bytes can be reached: those before it are the
    // target's.
    if (__builtin_add_overflow(base, Offset, &target) || target < FBase)
        throw EStreamError(QStringLiteral("Invalid stream position: offset %1 from position %2").arg(Offset).arg(base));
    FPos = target - FBase;
    return target;
}

void TDQRecordBuffer::SetSize(int64_t NewSize)
{
    if (NewSize < FBase)
        throw EStreamError(QStringLiteral("Invalid stream size %1").arg(NewSize));
    const int64_t size = NewSize - FBase;
    Reserve(size);
    if (size > FSize)
        std::memset(FData + FSize, 0, size_t(size - FSize));
    FSize = size;
    FPos = std::min(FPos, FSize);
}

void TDQRecordBuffer::Flush()
{
    FTarget->WriteBuffer(FData, FSize);
    if (FPos != FSize)
        FTarget->Seek(FPos - FSize, soFromCurrent);
    FSize = FPos = 0;
    FBase = FTarget->Position();
}
