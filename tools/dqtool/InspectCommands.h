#pragma once
// dqtool subcommand of the object inspector window.
#include <QStringList>
#include <QTextStream>

// inspect TEMPLATE [--page N] [--select A,B] [--localized] [--events]
// [--set PATH=VALUE]... [--save OUT.dqf] [--grab OUT.png] [--interactive]:
// the objects named on page N (1-based; without --select the page itself,
// "Report" the report) in the object inspector window. Each --set types
// VALUE into the row at the dotted PATH ("Font.Style.fsBold") and commits
// it as the grid does; a refused value ends the command with exit code 1
// and nothing is saved. The rows are listed on `out` ("name = value",
// nested rows indented). Needs a QApplication.
int DQToolInspect(const QStringList &Args, QTextStream &out);
