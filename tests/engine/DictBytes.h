#pragma once
// Test-side builder of dictionary bytes, independent of the production
// writer: little-endian numbers, marked strings, long texts.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/Stream.h"

struct DictBytes
{
    QByteArray B;

    DictBytes &U8(int v)
    {
        B.append(char(v & 0xFF));
        return *this;
    }
    DictBytes &U16(int v) { return U8(v).U8(v >> 8); }
    DictBytes &I32(long long v) { return U16(int(v & 0xFFFF)).U16(int((v >> 16) & 0xFFFF)); }
    // Word length (units + 2), FF FF, UTF-16; an empty text is a zero word.
    DictBytes &Str(const QString &s)
    {
        if (s.isEmpty())
            return U16(0);
        U16(int(s.size()) + 2).U8(0xFF).U8(0xFF);
        for (QChar c : s)
            U16(c.unicode());
        return *this;
    }
    // Lines each ending in CR LF; tag 18 with UTF-8 when shorter, else tag
    // 16 with UTF-16 (a tie goes to UTF-16).
    DictBytes &LongText(const QStringList &lines)
    {
        QString text;
        for (const QString &l : lines)
            text += l + QStringLiteral("\r\n");
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * 2) {
            U8(18).I32(utf8.size());
            B.append(utf8);
        } else {
            U8(16).I32(text.size());
            for (QChar c : text)
                U16(c.unicode());
        }
        return *this;
    }
    DictBytes &Header(int version)
    {
        return U16(version).Str(QStringLiteral("Dovetailquire Dictionary File 30") + QChar(26));
    }
    // One variable list entry in the layout of the given version.
    DictBytes &Entry(int version, const QString &name, int type, const QString &text, bool constString = false)
    {
        Str(name);
        if (version <= 60)
            return Str(text);
        U16(type).Str(text);
        if (version >= 67)
            U8(constString ? 1 : 0);
        return *this;
    }
};

// A memory stream holding the bytes, at position 0.
inline void LoadDictBytes(TMemoryStream &s, const QByteArray &b)
{
    s.Clear();
    s.WriteBuffer(b.constData(), b.size());
    s.SetPosition(0);
}
