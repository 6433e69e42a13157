#pragma once
// dqtool preview: the preview window drawn offscreen.
#include <QStringList>

// preview FILE.dqp [--page N] [--zoom PERCENT|width|whole] --grab OUT.png:
// opens the file in the preview window, goes to the page and zoom, grabs
// the window to a PNG. "ERROR: <message>" and 1 when the file cannot be
// loaded or the image cannot be written; 2 for bad arguments.
int DQToolPreview(const QStringList &Args);
