// The report's prepared pages kept in a database blob field.
#include "platform/core/Stream.h"
#include "platform/db/DBQuery.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

bool TDQReport::LoadPreparedReportFromBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    const QByteArray bytes = Field.AsBytes();
    if (!bytes.isEmpty())
        stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    return LoadPreparedReportFromStream(&stream);
}

void TDQReport::SavePreparedReportToBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    FEndPages->SaveToStream(&stream);
    Field.SetValue(TDBValue(stream.Bytes()));
}
