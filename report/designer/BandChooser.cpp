/*
 * Decides which band kinds the current page may still take and translates between kind numbers and
 * keywords. The session supplies the page facts, and the rules themselves run in the header's
 * template, which asks back through a callback.
 */
#include "report/designer/BandChooser.h"

#include "report/designer/DesignSession.h"
#include "report/model/OutlineSubReport.h"

bool DQIsCrossBandKind(int BandType) { return BandType >= 13 && BandType <= 19; }

TDQBandChoice DQBandChoices(TDQDesignSession &Session)
{
    TDQSubReportView *sub = Session.IsSubreport(Session.CurPage());
    // A page without a sub-report view gives null here, and it then counts as an ordinary page.
    const bool child = sub && sub->SubReportType() == dqstChild;
    return DQBandChoicesOf(child, [&Session](int t) { return Session.DQCheckBand(t); });
}

QStringList DQBandKindKeywords()
{
    // The order is the numbering: DQBandKindOfKeyword returns the list index as the kind, so
    // "crossheader" gives 13 and "Child" gives 20.
    return {QStringLiteral("ReportTitle"),      QStringLiteral("ReportSummary"),   QStringLiteral("PageHeader"),
            QStringLiteral("PageFooter"),       QStringLiteral("Header"),          QStringLiteral("Footer"),
            QStringLiteral("MasterData"),       QStringLiteral("DetailData"),      QStringLiteral("Overlay"),
            QStringLiteral("ColumnHeader"),     QStringLiteral("ColumnFooter"),    QStringLiteral("GroupHeader"),
            QStringLiteral("GroupFooter"),      QStringLiteral("CrossHeader"),     QStringLiteral("CrossFooter"),
            QStringLiteral("CrossMasterData"),  QStringLiteral("CrossDetailData"), QStringLiteral("CrossGroupHeader"),
            QStringLiteral("CrossGroupFooter"), QStringLiteral("CrossChild"),      QStringLiteral("Child")};
}

int DQBandKindOfKeyword(const QString &Keyword)
{
    const QStringList k = DQBandKindKeywords();
    for (int i = 0; i < k.size(); ++i)
        if (k[i].compare(Keyword, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
