/*
 * Reads a byte, an enumeration or a 32-bit integer from a stream and throws EReadError when the
 * value lies outside the range the caller gives. The error names the value and the position where
 * it began, so the position is taken before the read moves the stream on.
 */
#pragma once
// Stand-ins until the bounded readers land on main; removed at rebase.
#include "platform/core/Exception.h"
#include "report/model/ReportStream.h"
inline uint8_t DQReadEnumByte(TStream *Stream, int Last, const char *What)
{
    const int64_t pos = Stream->Position();
    const uint8_t v = DQReadByte(Stream);
    if (v > Last)
        throw EReadError(QStringLiteral("Invalid %1 %2 at position %3").arg(QLatin1String(What)).arg(v).arg(pos));
    return v;
}
template <class E>
E DQReadEnum(TStream *Stream, E Last, const char *What)
{
    return static_cast<E>(DQReadEnumByte(Stream, static_cast<int>(Last), What));
}
inline int32_t DQReadBoundedInt32(TStream *Stream, int32_t Min, int32_t Max, const char *What)
{
    const int64_t pos = Stream->Position();
    const int32_t v = DQReadInt32(Stream);
    if (v < Min || v > Max)
        throw EReadError(QStringLiteral("Invalid %1 %2 at position %3").arg(QLatin1String(What)).arg(v).arg(pos));
    return v;
}
constexpr int32_t DQMaxStoredLength = 100000000;
inline int32_t DQReadLength(TStream *Stream, const char *What)
{
    // Both bounds are inclusive and a negative length passes, so the caller must handle the sign.
    return DQReadBoundedInt32(Stream, -DQMaxStoredLength, DQMaxStoredLength, What);
}
constexpr uint8_t dqtcSubReport = 2;
