#pragma once
// Test-side byte builder for report streams and files, independent of the
// production stream writers: little-endian numbers, the marked string
// atom, long texts, fonts, and back-patched positions.
#include <QByteArray>
#include <QString>
#include <initializer_list>

#include "platform/core/Stream.h"

struct ByteWriter
{
    QByteArray B;

    int Pos() const { return int(B.size()); }
    ByteWriter &Bytes(std::initializer_list<int> list)
    {
        for (int v : list)
            B.append(char(v));
        return *this;
    }
    ByteWriter &U8(int v) { return Bytes({v & 0xFF}); }
    ByteWriter &Bool(bool v) { return U8(v ? 1 : 0); }
    ByteWriter &U16(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
    ByteWriter &I32(long long v)
    {
        return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int((v >> 24) & 0xFF)});
    }
    // Overwrites four bytes at At with v.
    ByteWriter &Patch32(int At, long long v)
    {
        for (int i = 0; i < 4; ++i)
            B[At + i] = char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    ByteWriter &Utf16(const QString &s)
    {
        for (QChar c : s)
            U16(c.unicode());
        return *this;
    }
    // Length word, FF FF, UTF-16 (empty: a zero word).
    ByteWriter &Str(const QString &s)
    {
        if (s.isEmpty())
            return U16(0);
        return U16(int(s.size()) + 2).Bytes({0xFF, 0xFF}).Utf16(s);
    }
    // Long text in its shorter form: tag 18 UTF-8, or tag 16 UTF-16 (ties).
    ByteWriter &LongText(const QString &s)
    {
        const QByteArray u8 = s.toUtf8();
        if (u8.size() < s.size() * 2)
            return U8(18).I32(u8.size()).Raw(u8);
        return U8(16).I32(s.size()).Utf16(s);
    }
    // Old memo: int32 byte count and the bytes (ASCII here).
    ByteWriter &AnsiMemo(const QByteArray &a) { return I32(a.size()).Raw(a); }
    // Font atom: name, height, style bits, colour, charset.
    ByteWriter &Font(const QString &name, int size, int style, int color, int charset)
    {
        return Str(name).I32(size).U16(style).I32(color).U16(charset);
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
