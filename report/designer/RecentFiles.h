#pragma once
// Helpers of the designer's File menu: the shortened captions of recent
// files and the help file the Help item opens.
#include <QString>
#include <functional>

// A file name shortened until it fits MaxWidth as TextWidth measures it:
// first the folders from the left give way to "...\", then the drive; the
// file-name part always stays. Both "\" and "/" separate folders.
QString DQMinimizeName(const QString &FileName, const std::function<int(const QString &)> &TextWidth, int MaxWidth);

// The designer's help file "dqhelp.chm" in the working folder, absolute,
// when it exists and can be read; empty otherwise.
QString DQDesignerHelpFile();
