#pragma once
// dqtool subcommand of the object editor dialogs.
#include <QStringList>
#include <QTextStream>

// editor KIND TEMPLATE [--object NAME] [--page N] [--grab OUT.png]
// [--press ok|cancel] [--interactive] [--save OUT.dqf]: the editor dialog
// of KIND (expr, format, memo, band, group, calc, highlight, picture,
// strings) on an object of the template. OK writes the object (and, with
// --save, the template); Cancel writes nothing. Needs a QApplication.
int DQToolEditor(const QStringList &Args, QTextStream &Out);
