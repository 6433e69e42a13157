/*
 * Packs and unpacks the private clipboard block that carries a selection mode together with the
 * copied text. Decoding checks the length, then the mode, then the end byte before it builds a
 * result, so a bad block raises an exception rather than yielding partial data.
 */
#include "report/editor/CodeEditClipboard.h"

#include "platform/core/Codecs.h"

QByteArray EncodeCodeEditClipboardBlock(TCodeSelectionMode Mode, const QString &Text)
{
    QByteArray ansi = UnicodeToGbk(Text);
    QByteArray block;
    block.reserve(ansi.size() + 2);
    block.append(static_cast<char>(Mode));
    block.append(ansi);
    block.append('\0');
    return block;
}

TCodeEditClipboardBlock DecodeCodeEditClipboardBlock(const QByteArray &Bytes)
{
    if (Bytes.size() < 2)
        throw ECodeEditClipboard(QStringLiteral("Editor clipboard block: %1 bytes, at least 2 expected (mode and end byte)")
                                     .arg(Bytes.size()));
    const uint8_t mode = static_cast<uint8_t>(Bytes[0]);
    if (mode > smColumn)
        throw ECodeEditClipboard(QStringLiteral("Editor clipboard block: selection mode %1 at offset 0, 0 to 2 expected").arg(mode));
    // The platform may hand back a block rounded up in size: the text ends
    // at the first 0 byte.
    const qsizetype end = Bytes.indexOf('\0', 1);
    if (end < 0)
        throw ECodeEditClipboard(QStringLiteral("Editor clipboard block: no end byte after the text (offsets 1 to %1)")
                                     .arg(Bytes.size() - 1));
    TCodeEditClipboardBlock r;
    r.Mode = static_cast<TCodeSelectionMode>(mode);
    // For the bytes 01 61 62 00 the end is at offset 3, so two bytes are taken and the result is
    // "ab" in line mode.
    r.Text = GbkToUnicode(Bytes.mid(1, end - 1));
    return r;
}
