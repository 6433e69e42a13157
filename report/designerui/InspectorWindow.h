#pragma once
// The designer's object inspector: the inspector window "对象查看器" of
// report/inspector behind the core's inspector link. The window is a tool
// window of the designer window; it shows with the designer window and goes
// with it.
#include <memory>

#include "report/designer/InspectorLink.h"

class QWidget;

// An inspector link over a new inspector window owned by `DesignerWindow`
// (null: a free-standing window the link owns).
std::unique_ptr<IDQInspectorLink> DQCreateInspectorWindowLink(QWidget *DesignerWindow);
