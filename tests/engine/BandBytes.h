#pragma once
// A band's stored bytes built by hand: the band part of any version after
// the view part the view writes itself.
#include <QByteArray>

#include "report/model/ReportView.h"
#include "tests/support/ByteWriter.h"

namespace bandbytes {

// The band part of version v, after the view part, storing aColumns band
// columns.
inline QByteArray BandPart(int v, int32_t aColumns = 3)
{
    ByteWriter w;
    w.U16(v).Str(QStringLiteral(" Orders ")).Str(QStringLiteral("x")).Bool(true);
    w.Font(QStringLiteral("Tahoma"), -11, 1, 255, 1);
    w.I32(7).Str(QStringLiteral(" [A] > 2 ")).Str(QStringLiteral(" Master1 ")).U8(1).U8(2).I32(12);
    w.I32(1000).I32(aColumns).I32(40000).Str(QStringLiteral(" [Kind] "));
    if (v >= 1)
        w.I32(500);
    if (v >= 2)
        w.Str(QStringLiteral(" Child1 "));
    if (v >= 3)
        w.I32(0x0C05).Str(QStringLiteral(" Data1 "));
    if (v >= 5)
        w.Str(QStringLiteral(" [Outline] "));
    if (v >= 6)
        w.Str(QStringLiteral("7"));
    return w.B;
}

inline QByteArray ViewPart(TDQReportView &v)
{
    TMemoryStream s;
    v.StreamMode = dqsmDesigning;
    v.TDQReportView::SaveToStream(&s);
    return s.Bytes();
}

} // namespace bandbytes
