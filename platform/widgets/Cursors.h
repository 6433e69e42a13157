#pragma once
// The report library's cursor numbers (an object's Cursor, the preview's
// hands) as the platform's cursor shapes: 0 crDefault, -1 crNone, -2
// crArrow ... -22 crSizeAll, and the application's own 13 (open hand) and
// 14 (closed hand).
#include <Qt>

// The shape of cursor number Cursor; the arrow for 0 and numbers not known.
Qt::CursorShape DQCursorShape(int Cursor);
