#pragma once
// dqtool subcommands of the report object model. Each takes the arguments
// after the subcommand name, prints to standard output and returns the
// process exit code.
#include <QStringList>

// expr 'EXPRESSION': the reverse-Polish text (characters below 32 as #N),
// then the value as text; "ERROR: <message>" and 1 on a parse error.
int DQToolExpr(const QStringList &Args);
// words money|chinese|english|numtobig|smalltobig|single VALUE [INDEX]
int DQToolWords(const QStringList &Args);
