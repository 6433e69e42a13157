#pragma once
// dqtool subcommands for single report objects: the stream of one object in
// its prepared-page form, as the type code's class reads it.
#include <QStringList>

// render-object FILE.bin --type CODE [--class NAME] --png OUT.png: draws the
// object at 96 dpi on a white image sized to it (with a small margin for the
// frame) and writes the PNG.
int DQToolRenderObject(const QStringList &Args);
// dump-object FILE.bin --type CODE [--class NAME]: Key=value lines of what
// the stream held; "ERROR: <message>" and 1 for a damaged stream.
int DQToolDumpObject(const QStringList &Args);
