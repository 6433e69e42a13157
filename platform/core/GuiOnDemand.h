#pragma once
// A program may start without a GUI application and make one only when
// something needs it: the script tool and the windowless dqtool do, since
// most of their runs never touch a font and the application costs start-up
// time. Such a program installs the maker at start, on its main thread; the
// code that needs the application (fonts and text measuring, the desktop,
// the application's own facts) calls DQNeedGuiApplication() first. A
// program that makes its application at start installs nothing and the
// call does nothing.

#include <QString>

using TDQGuiApplicationMaker = void (*)();

// Installs Maker; called on the main thread, before anything else runs.
void DQSetGuiApplicationMaker(TDQGuiApplicationMaker Maker);
// Runs the installed maker once, on the main thread, when no application
// exists yet. Elsewhere (no maker, an application already made, another
// thread) it returns at once.
void DQNeedGuiApplication();

// The program's file and its folder, as QCoreApplication's
// applicationFilePath() and applicationDirPath() give them, with or
// without an application (without one they come from the system, which
// the application asks too).
QString DQApplicationFilePath();
QString DQApplicationDirPath();
