#pragma once
// What the highlight editor shows and answers: a header of its own, as the
// dialog's colour pickers and the canvas of the report objects name their
// alignments alike and cannot share a source file.
#include <QString>

#include "platform/gui/Colors.h"

struct TDQHighlightEdit
{
    QString Condition;
    TColor FontColor = clBlack;
    bool Bold = false, Italic = false, Underline = false;
    bool Transparent = true;
    TColor Background = clNone;
};
