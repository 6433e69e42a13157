#pragma once
// Dictionary layouts on the engine tests' byte writer: the header, one
// variable-list entry of a given version and the list of enabled
// datasets. The atoms chain as DictBytes so a layout reads in one line.
#include <QStringList>

#include "tests/support/ByteWriter.h"

struct DictBytes : ByteWriter
{
    DictBytes &U8(int v) { return Self(ByteWriter::U8(v)); }
    DictBytes &U16(int v) { return Self(ByteWriter::U16(v)); }
    DictBytes &I32(long long v) { return Self(ByteWriter::I32(v)); }
    DictBytes &Str(const QString &s) { return Self(ByteWriter::Str(s)); }
    // Lines each ending in CR LF, as one long text.
    DictBytes &LongText(const QStringList &lines)
    {
        QString text;
        for (const QString &l : lines)
            text += l + QStringLiteral("\r\n");
        return Self(ByteWriter::LongText(text));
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

private:
    DictBytes &Self(ByteWriter &) { return *this; }
};

inline void LoadDictBytes(TMemoryStream &s, const QByteArray &b) { LoadBytes(s, b); }
