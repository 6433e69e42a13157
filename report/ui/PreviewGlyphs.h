#pragma once
// The pictures of the preview window's tool buttons: nineteen 16 x 16
// glyphs drawn in code, in the image list's order (1 whole page, 2 100 %,
// 3 page width, 4 first, 5 previous, 6 next, 7 last page, 8 find, 9 open,
// 10 save, 11 print, 12 page setup, 13 design, 14 close, 15 spreadsheet,
// 16 margin outline, 18 outline; 0 and 17 are blank sheets the toolbar does
// not use).
#include <QImage>

class QObject;
class TDQImageList;

inline constexpr int DQPreviewGlyphCount = 19;

// Glyph Index (blank and transparent outside 0..18).
QImage DQPreviewGlyph(int Index);
// A new image list holding the nineteen glyphs, owned by Parent.
TDQImageList *DQMakePreviewImages(QObject *Parent);
