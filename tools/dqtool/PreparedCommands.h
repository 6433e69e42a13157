#pragma once
// dqtool subcommands of prepared reports: prepared-report files and
// headless builds.
#include <QStringList>

// dump-dqp FILE: the prepared pages of the file, one "Page=..." line per
// page and one "Object=..." line per object (DQDumpEndPages). "ERROR:
// <message>" and 1 when the file cannot be read.
int DQToolDumpDqp(const QStringList &Args);

// build TEMPLATE [--db FILE.sqlite] [--query NAME=SQL]... [--out X.dqp] [--dump]
// [--png DIR] [--pdf FILE]: each query becomes a report dataset under its
// alias NAME; then prepares
// the template headless (no preview, progress or message box). --dump
// prints the prepared pages as dump-dqp does, --png renders each page to
// DIR/page-N.png at 96 dpi, --pdf writes them through the PDF backend.
// "ERROR: <message>" and 1 when the template does not load or build; the
// template file is never written.
int DQToolBuild(const QStringList &Args);
