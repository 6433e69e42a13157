#pragma once
// The pictures of the designer's tool buttons and menu items, drawn in
// code at 16 x 16 pixels so no button is blank.
#include <QIcon>

#include "report/designer/CommandState.h"

QIcon DQDesignerGlyph(TDQDesignerCommand Command);
