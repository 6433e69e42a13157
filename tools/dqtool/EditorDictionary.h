#pragma once
// dqtool editor dictionary: the dictionary editor on a template's report.
#include <QStringList>
#include <QTextStream>

// dictionary TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']...
// [--tab 1|2|3] [--grab OUT.png] [--press ok|cancel] [--interactive]
// [--save OUT.dqf]: each query becomes a data set of an application data
// module under its alias NAME, offered to the dictionary's lists. OK writes
// the report's dictionary and styles (and, with --save, the template);
// Cancel writes nothing. Prints the variables by category afterwards.
int DQToolDictionaryEditor(const QStringList &Args, QTextStream &Out);
