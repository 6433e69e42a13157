#pragma once
// Reads back what the tests need of a PDF file without the production
// code: the page boxes and whether the cross-reference table points at the
// objects.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>

#include <algorithm>

namespace pdfprobe {

// Width and height (points) of each /MediaBox, in file order.
inline QList<QSizeF> PageSizes(const QByteArray &pdf)
{
    QList<QSizeF> sizes;
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])"));
    auto it = box.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                            m.captured(4).toDouble() - m.captured(2).toDouble()));
    }
    return sizes;
}

// True when startxref names the table and every used entry points at
// "<n> 0 obj".
inline bool CrossReferenceIsConsistent(const QByteArray &pdf)
{
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0)
        return false;
    bool ok = false;
    const qsizetype table = pdf.mid(sx + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || !pdf.mid(table).startsWith("xref"))
        return false;
    const QList<QByteArray> lines = pdf.mid(table).split('\n');
    if (lines.size() < 3)
        return false;
    const QList<QByteArray> header = lines[1].trimmed().split(' ');
    const int count = header.value(1).toInt();
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = lines.value(2 + i).trimmed();
        if (!entry.endsWith('n'))
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        if (!pdf.mid(offset).startsWith(QByteArray::number(header.value(0).toInt() + i) + " 0 obj"))
            return false;
    }
    return count > 0;
}

// The /FlateDecode streams of the file, each taken as its /Length bytes and
// inflated strictly (zlib header and checksum checked, nothing left over).
// Count is how many there are; the result how many do not inflate so.
inline int BadFlateStreams(const QByteArray &pdf, int *Count)
{
    static const QRegularExpression head(QStringLiteral(R"(/Filter /FlateDecode /Length (\d+)>>\nstream\n)"));
    const QString text = QString::fromLatin1(pdf);
    int bad = 0;
    *Count = 0;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        ++*Count;
        const qsizetype length = m.captured(1).toLongLong();
        const QByteArray packed = pdf.mid(m.capturedEnd(), length);
        const bool ends = pdf.mid(m.capturedEnd() + length, 10) == "\nendstream";
        // Qt's form: the plain size (big-endian) ahead of the zlib stream; a
        // guess does, the buffer grows as needed.
        const quint32 guess = quint32(std::max<qsizetype>(packed.size() * 16, 4096));
        QByteArray framed;
        for (int shift = 24; shift >= 0; shift -= 8)
            framed += char((guess >> shift) & 0xFF);
        const QByteArray plain = qUncompress(framed + packed);
        if (packed.size() != length || !ends || plain.isEmpty())
            ++bad;
    }
    return bad;
}

// The /FlateDecode streams of the file inflated, in file order (empty for
// one that does not inflate).
inline QList<QByteArray> InflatedStreams(const QByteArray &pdf)
{
    static const QRegularExpression head(QStringLiteral(R"(/Filter /FlateDecode /Length (\d+)>>\nstream\n)"));
    const QString text = QString::fromLatin1(pdf);
    QList<QByteArray> streams;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QByteArray packed = pdf.mid(m.capturedEnd(), m.captured(1).toLongLong());
        const quint32 guess = quint32(std::max<qsizetype>(packed.size() * 16, 4096));
        QByteArray framed;
        for (int shift = 24; shift >= 0; shift -= 8)
            framed += char((guess >> shift) & 0xFF);
        streams.append(qUncompress(framed + packed));
    }
    return streams;
}

} // namespace pdfprobe
