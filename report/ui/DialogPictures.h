#pragma once
// Pictures the dialogs draw for themselves: the printer icon of the
// printer lists, the collated and uncollated copies, the page orientations.
#include <QImage>

QImage DQPrinterIcon();                   // 18 x 16
QImage DQCollatePicture(bool Collated);   // 102 x 53
QImage DQOrientationPicture(bool Landscape);  // 36 x 40
