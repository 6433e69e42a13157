#include "tools/dqtool/PreparedCommands.h"

#include <cstdio>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

namespace {

void Print(const QString &Line)
{
    const QByteArray b = (Line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
}

int Fail(const QString &Message)
{
    Print(QStringLiteral("ERROR: ") + QString(Message).replace(u'\r', u' ').trimmed());
    return 1;
}

} // namespace

int DQToolDumpDqp(const QStringList &Args)
{
    if (Args.size() != 1) {
        std::fputs("usage: dqtool dump-dqp FILE.dqp\n", stderr);
        return 2;
    }
    TDQReport report;
    if (!report.LoadPreparedReport(Args[0]))
        return Fail(report.ErrorMsg);
    QStringList lines;
    try {
        lines = DQDumpEndPages(&report);
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    for (const QString &line : lines)
        Print(line);
    return 0;
}
