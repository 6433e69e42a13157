#pragma once
// dqtool preview: the preview window drawn offscreen.
#include <QStringList>

// preview FILE.dqp|TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']...
// [--page N] [--zoom PERCENT|width|whole] --grab OUT.png: opens a prepared
// report in the preview window, or shows a template the way the program
// does (the window opens and the build runs inside it, with the data
// options of dqtool build), waits for the build to end, goes to the page
// and zoom, grabs the window to a PNG. "ERROR: <message>" and 1 when the
// file cannot be loaded or built or the image cannot be written; 2 for bad
// arguments.
int DQToolPreview(const QStringList &Args);
