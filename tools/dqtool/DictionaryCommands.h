#pragma once
// dqtool subcommands of the report dictionary.
#include <QStringList>

// dump-dqd FILE: "Version=<n>", then one line per variable and per alias
// ("Variable=<name> Type=<code> Value=<text> Const=<0|1>", "Alias=..." the
// same) and per enabled dataset ("Enabled=<name>"), in stored order.
// "ERROR: <message>" and 1 when the file cannot be read.
int DQToolDumpDqd(const QStringList &Args);
