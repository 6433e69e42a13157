#pragma once
// Where the program finds its shipped resources (string table, font table).
#include <QString>

// The resources folder: $DQ_RESOURCES when set, else "resources" beside the
// executable's folder, else the source tree the program was built from.
QString DQResourceDir();

// Full path of a file below the resources folder.
QString DQResourcePath(const QString &relative);

// Points fontconfig at the project's font table so that the font names the
// report templates use resolve to the same installed fonts on every machine.
// Must run before the first Qt GUI object is created. Keeps an explicit
// FONTCONFIG_FILE that the caller already set.
void DQInitFontConfig();
