#pragma once
// Graphics handed over in a clipboard format. There is no system clipboard
// behind it: saving a graphic in a clipboard format keeps a copy of its
// stored bytes under a numbered data handle, and loading from that format
// and handle reads the copy back. Only the most recent handles are kept, up
// to a count and a total size, so a script that saves in a loop cannot
// exhaust memory; a handle that is no longer kept (or never was) is refused
// when loaded.
#include <QByteArray>

#include <cstdint>

// The clipboard formats graphics use.
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_METAFILEPICT = 3;
constexpr uint16_t CF_ENHMETAFILE = 14;

// How many data handles are kept at once, and how many bytes all of them
// may hold together (the latest one is kept whatever its size).
constexpr int kClipboardDataKept = 16;
constexpr qint64 kClipboardDataBytes = qint64(256) * 1024 * 1024;

// A new non-zero handle holding a copy of Bytes in Format.
uint32_t StoreClipboardData(uint16_t Format, const QByteArray &Bytes);
// The bytes kept under Handle in Format; false when there are none.
bool FetchClipboardData(uint16_t Format, uint32_t Handle, QByteArray &Bytes);
