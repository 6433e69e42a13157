/*
 * Builds test streams low byte first, so that readers can be checked against bytes laid down by
 * hand. The writing calls return the writer and can be chained; B holds the result.
 */
#pragma once
// Test-side byte builder, independent of the production stream writers.
#include <QByteArray>
#include <QString>
#include <initializer_list>

#include "platform/core/Stream.h"

struct ByteWriter
{
    QByteArray B;

    ByteWriter &Bytes(std::initializer_list<int> list)
    {
        for (int v : list)
            B.append(char(v));
        return *this;
    }
    ByteWriter &U8(int v) { return Bytes({v & 0xFF}); }
    ByteWriter &U16(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
    // long long lets a caller pass unsigned 32-bit values; higher bits are dropped.
    ByteWriter &I32(long long v)
    {
        return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int((v >> 24) & 0xFF)});
    }
    ByteWriter &Utf16(const QString &s)
    {
        for (QChar c : s)
            U16(c.unicode());
        return *this;
    }
    // The marked string atom.
    ByteWriter &Str(const QString &s)
    {
        // Empty text is a zero word without marker. Otherwise the length counts two extra: Ab
        // gives 04 00 FF FF 41 00 62 00.
        if (s.isEmpty())
            return U16(0);
        return U16(int(s.size()) + 2).Bytes({0xFF, 0xFF}).Utf16(s);
    }
    ByteWriter &Raw(const QByteArray &b)
    {
        B.append(b);
        return *this;
    }
};

inline QByteArray StreamBytes(TMemoryStream &s) { return s.Bytes(); }

// A memory stream holding the bytes, at position 0.
inline void LoadBytes(TMemoryStream &s, const QByteArray &b)
{
    s.Clear();
    s.WriteBuffer(b.constData(), b.size());
    s.SetPosition(0);
}
