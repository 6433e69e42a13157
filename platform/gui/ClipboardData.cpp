/*
 * Keeps copies of graphics bytes in one process-wide queue, oldest first, under a mutex that
 * storing and fetching both take. Storing appends an entry under the next handle and then trims
 * the front; fetching scans for a matching handle and format.
 */
#include "platform/gui/ClipboardData.h"

#include <deque>
#include <mutex>

namespace {

struct TClipboardEntry
{
    uint32_t Handle;
    uint16_t Format;
    QByteArray Bytes;
};

struct TClipboardStore
{
    std::mutex Lock;
    std::deque<TClipboardEntry> Entries;
    qint64 Bytes = 0;
    uint32_t Next = 0;
};

TClipboardStore &clipboardStore()
{
    static TClipboardStore store;
    return store;
}

} // namespace

uint32_t StoreClipboardData(uint16_t Format, const QByteArray &Bytes)
{
    TClipboardStore &s = clipboardStore();
    std::lock_guard lock(s.Lock);
    // Small positive numbers: a handle fits a script's 32-bit integer.
    s.Next = s.Next >= 0x7FFFFFFF ? 1 : s.Next + 1;
    s.Entries.push_back(TClipboardEntry{s.Next, Format, Bytes});
    s.Bytes += Bytes.size();
    // The size test asks for a second entry, so a newest one above the byte limit stays; a 17th
    // small entry pushes out the first.
    while (s.Entries.size() > size_t(kClipboardDataKept) || (s.Entries.size() > 1 && s.Bytes > kClipboardDataBytes)) {
        s.Bytes -= s.Entries.front().Bytes.size();
        s.Entries.pop_front();
    }
    return s.Next;
}

bool FetchClipboardData(uint16_t Format, uint32_t Handle, QByteArray &Bytes)
{
    TClipboardStore &s = clipboardStore();
    std::lock_guard lock(s.Lock);
    for (const TClipboardEntry &e : s.Entries)
        if (e.Handle == Handle && e.Format == Format) {
            Bytes = e.Bytes;
            return true;
        }
    return false;
}
