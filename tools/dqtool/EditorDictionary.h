#pragma once
// dqtool editor dictionary: the dictionary editor on a template's report.
#include <QTextStream>

#include "tools/dqtool/EditorCommands.h"

// dictionary TEMPLATE [--tab 1|2|3] [--grab OUT.png] [--press ok|cancel]
// [--interactive] [--save OUT.dqf] (the editor command has already made
// the data sets of --db/--query): OK writes the report's dictionary and
// styles (and, with --save, the template); Cancel writes nothing. Prints the
// variables by category afterwards.
int DQToolDictionaryEditor(const TEditorOptions &o, QTextStream &Out);
