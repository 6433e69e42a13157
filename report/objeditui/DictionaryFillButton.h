#pragma once
// The dictionary editor's fill-colour button. Kept apart from the dialog:
// the colour pickers' widgets and the report objects' canvas name their
// alignments alike, so no file may see both.
#include <functional>

#include "platform/gui/Colors.h"

class QWidget;
class TDQColorPickerButton;

// A fill-colour picker "FillColor" of a fixed size in Parent (whose layout
// places it); Changed runs with each colour the user picks.
TDQColorPickerButton *DQMakeDictionaryFillButton(QWidget *Parent, std::function<void(TColor)> Changed);
// Shows a style's colour without reporting it as picked.
void DQShowDictionaryFillColor(TDQColorPickerButton *Button, TColor Color);
