#pragma once
// dqtool waybill: the print action of the waybill program run headless
// against a database, the page written as PNG or PDF.
#include <QStringList>
#include <QTextStream>

// `args` are the arguments after "waybill". Messages go to `out`; a
// failure prints "ERROR: <message>" to `err` and returns 1.
int DQToolWaybill(const QStringList &args, QTextStream &out, QTextStream &err);
