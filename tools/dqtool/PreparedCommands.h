#pragma once
// dqtool subcommands of prepared reports: prepared-report files and
// headless builds.
#include <QStringList>

// dump-dqp FILE: the prepared pages of the file, one "Page=..." line per
// page and one "Object=..." line per object (DQDumpEndPages). "ERROR:
// <message>" and 1 when the file cannot be read.
int DQToolDumpDqp(const QStringList &Args);
