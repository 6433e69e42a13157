/*
 * Turns designer objects into a byte block and back. Writing is left to DQSaveObjectRecords, so
 * the reader here must follow the layout that function produces. Objects gather in a local vector
 * and reach the caller only after the last record has been read.
 */
#include "report/designer/ObjectClipboard.h"

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "report/designer/UndoHistory.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "report/model/View.h"

QByteArray DQEncodeClipboardObjects(const QList<TDQView *> &Objects) { return DQSaveObjectRecords(Objects); }

bool DQDecodeClipboardObjects(const QByteArray &Block, std::vector<std::unique_ptr<TDQView>> &Objects,
                              QString &Error, TDQCustomReport *Report)
{
    Objects.clear();
    std::vector<std::unique_ptr<TDQView>> read;
    try {
        TMemoryStream s;
        s.WriteBuffer(Block.constData(), Block.size());
        s.SetPosition(0);
        const int64_t size = s.Size();
        // With four bytes for the count and at least three per record, a 34-byte block can hold 10
        // objects at most.
        const int32_t count = DQReadInt32(&s);
        // A record is at least a type byte and a string's length word.
        if (count < 0 || count > (size - 4) / 3)
            throw EReadError(QStringLiteral("%1 objects cannot fit %2 bytes").arg(count).arg(size));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t typ = DQReadByte(&s);
            const QString className = DQReadString(&s);
            std::unique_ptr<TDQCustomView> made = DQCreateObject(typ, className);
            // Null both when the factory made nothing and when it made another kind of view; made
            // still owns the object then and frees it.
            auto *view = dynamic_cast<TDQView *>(made.get());
            if (!view)
                throw EReadError(QStringLiteral("object %1: no class for type %2 (%3)").arg(i).arg(typ).arg(className));
            made.release();
            std::unique_ptr<TDQView> v(view);
            // Set before LoadFromStream, because the records are written in the designing mode.
            v->NeedCreateName = false;
            v->StreamMode = dqsmDesigning;
            if (Report)
                v->SetParentReport(Report);
            v->LoadFromStream(&s);
            if (s.Position() > size)
                throw EReadError(QStringLiteral("object %1 reads past the block").arg(i));
            read.push_back(std::move(v));
        }
    } catch (const Exception &e) {
        Error = e.Message();
        // Objects read so far are freed with the local vector.
        return false;
    }
    Objects = std::move(read);
    return true;
}
