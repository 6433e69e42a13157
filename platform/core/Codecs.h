#pragma once
// Text codecs. Old "ANSI" text in stored files, settings and the clipboard is
// the Chinese desktop's code page (GBK, read as its superset GB18030).
#include <QByteArray>
#include <QString>

// GBK/GB18030 bytes to text. Bytes that form no character become U+FFFD
// (one per bad byte; a truncated sequence at the end gives one U+FFFD).
QString GbkToUnicode(const QByteArray &bytes);

// Text to GBK bytes. Characters GBK cannot hold become "?" (one per
// character, a surrogate pair counting as one).
QByteArray UnicodeToGbk(const QString &text);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence.
bool IsValidUtf8(const QByteArray &bytes);

// Text of a file whose encoding is not recorded: UTF-8 (a leading BOM is
// skipped) when the bytes are valid UTF-8 or start with the UTF-8 BOM,
// UTF-16LE after its BOM, GBK otherwise.
QString DecodeText(const QByteArray &bytes);
