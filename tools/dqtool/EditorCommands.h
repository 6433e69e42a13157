#pragma once
// dqtool subcommand of the object editor dialogs.
#include <QStringList>
#include <QTextStream>

// The options of `dqtool editor KIND TEMPLATE ...`.
struct TEditorOptions
{
    QString Kind, File, Object, Grab, Press, Save;
    QString Choose; // insert-fields: the entries chosen, "ENTRY|FIELD"
    QString Templates;
    int Page = 1;
    int Tab = 0; // dictionary: the page shown first (1 to 3), 0 the first
    bool Interactive = false;
};

// editor KIND TEMPLATE [--object NAME] [--page N] [--grab OUT.png]
// [--press ok|cancel] [--interactive] [--save OUT.dqf]: the editor dialog
// of KIND (expr, format, memo, band, group, calc, highlight, picture,
// strings, frame) on an object of the template; insert-fields shows the
// designer's insert-fields window on the template (--choose ENTRY|FIELD
// chooses entries and prints the dragged text), report-data the report
// data dialog (OK prints the enabled data sets); --db X.db --query
// NAME=SQL give them data sets. OK writes the object (and, with
// --save, the template); Cancel writes nothing. Needs a QApplication.
int DQToolEditor(const QStringList &Args, QTextStream &Out);
