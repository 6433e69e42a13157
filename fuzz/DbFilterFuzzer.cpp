// The data sets' filter expressions: any text read as a filter and asked
// about a row of a text, a number and a null field (other names are the
// data layer's error).
#include <QString>

#include "fuzz/FuzzSupport.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DBFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    DQFuzzStart();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const auto field = [](const QString &name) -> TDBValue {
        if (name.compare(u"S", Qt::CaseInsensitive) == 0)
            return TDBValue(QStringLiteral("Wang"));
        if (name.compare(u"N", Qt::CaseInsensitive) == 0)
            return TDBValue(int64_t(7));
        if (name.compare(u"Z", Qt::CaseInsensitive) == 0)
            return TDBValue();
        throw EDatabaseError(QStringLiteral("Field not found"));
    };
    for (const bool caseInsensitive : {false, true})
        DQFuzzSurvive([&] {
            const TDBFilter filter(text, {caseInsensitive, !caseInsensitive});
            filter.Accepts(field);
        });
    return 0;
}
