#pragma once
// dqtool subcommands that take a prepared-report file outside: printing and
// export.
#include <QStringList>

// print FILE.dqp --printer NAME|--pdf OUT.pdf [--pages TEXT] [--copies N]
// [--collate]: prints the prepared pages; 1 when refused or failed (the
// reason on stderr), 2 for a usage error.
int DQToolPrint(const QStringList &Args);
// export FILE.dqp --filter NAME --out FILE: exports the prepared pages
// through a registered export filter ("text").
int DQToolExport(const QStringList &Args);
