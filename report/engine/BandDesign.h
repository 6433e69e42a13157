#pragma once
// Design-time support of bands: the check items a band adds to the
// designer's object menu, and the pictures the band's Draw and clip region
// use in the designer (TDQCustomBandView::Draw and GetClipRgn live in
// BandDesign.cpp). The menu itself is the designer's; the band says which
// flags it offers, with their current values, and a click writes the
// toggled value to every selected object of the open designer's page
// (DQDesigner) as one undo step.
#include <QList>
#include <QString>

class TDQCustomBandView;
class TBitmap;

// Band titles stand in an 18-pixel strip outside the band (above it, left
// of a cross-tab band) instead of inside it. The designer turns it on (BandDesign.cpp).
extern bool DQShowBandTitles;

// The 8 x 8 checker a band is filled with (white where x + y is even,
// silver elsewhere) and the data-set picture of data bands; made on first
// use and kept.
TBitmap *DQBandPatternBitmap();
TBitmap *DQBandBitmap();

struct TDQBandMenuItem
{
    int CaptionId = 0;  // string-table text of the caption
    QString Caption;
    QString Property;   // the band property the item toggles
    bool Checked = false;
};

// The band's items in menu order (after a separator the designer adds).
QList<TDQBandMenuItem> DQBandMenuItems(TDQCustomBandView *Band);
// Toggles the item and writes it to the selected objects of the open
// designer (only the item changes without one).
void DQBandMenuClick(TDQCustomBandView *Band, TDQBandMenuItem &Item);
