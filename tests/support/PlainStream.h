#pragma once
// A stream over bytes that is not a memory stream: readers that take a
// shortcut through a memory stream's bytes take their general way (Read,
// Seek) through this one.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"

class TPlainBytesStream final : public TStream
{
public:
    explicit TPlainBytesStream(QByteArray Bytes) : FBytes(std::move(Bytes)) {}
    int64_t Read(void *Buffer, int64_t Count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(Count, FBytes.size() - FPos));
        if (n > 0)
            std::memcpy(Buffer, FBytes.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPos : FBytes.size();
        if (base + Offset < 0)
            throw EStreamError(QStringLiteral("negative position"));
        return FPos = base + Offset;
    }
    void SetSize(int64_t) override {}

private:
    QByteArray FBytes;
    int64_t FPos = 0;
};
