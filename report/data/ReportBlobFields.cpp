// The report's template and prepared pages kept in database fields: bytes
// in a blob field, the template also as hexadecimal text in a text field.
#include "platform/core/Stream.h"
#include "platform/db/DBQuery.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

namespace {

// The field's bytes as a stream at its start.
void FieldToStream(const TDBField &Field, TMemoryStream &Stream)
{
    const QByteArray bytes = Field.AsBytes();
    if (!bytes.isEmpty())
        Stream.WriteBuffer(bytes.constData(), bytes.size());
    Stream.SetPosition(0);
}

} // namespace

bool TDQReport::LoadPreparedReportFromBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    FieldToStream(Field, stream);
    return LoadPreparedReportFromStream(&stream);
}

void TDQReport::SavePreparedReportToBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    FEndPages->SaveToStream(&stream);
    Field.SetValue(TDBValue(stream.Bytes()));
}

bool TDQReport::LoadFromBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    FieldToStream(Field, stream);
    return LoadFromStreamChecked(&stream);
}

void TDQReport::SaveToBlobField(const TDBField &Field)
{
    TMemoryStream stream;
    SaveToStream(&stream);
    Field.SetValue(TDBValue(stream.Bytes()));
}

bool TDQReport::LoadFromMemoField(const TDBField &Field) { return LoadFromAnsiString(Field.AsString()); }

void TDQReport::SaveToMemoField(const TDBField &Field) { Field.SetAsString(SaveToAnsiString()); }
