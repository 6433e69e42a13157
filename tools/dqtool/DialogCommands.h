#pragma once
// dqtool subcommand of the report library's dialogs.
#include <QImage>
#include <QStringList>

class QWidget;

// A window's picture with a title bar carrying its caption above it.
QImage DQToolFramed(QWidget *w);

// dialog print|page-setup|progress|filter [TEMPLATE] --grab OUT.png
// [--tab N]: shows the dialog offscreen, filled from the template's first
// report page and settings (or the defaults), and writes a picture of it
// with a title bar carrying its caption. Needs a QApplication.
int DQToolDialog(const QStringList &Args);
