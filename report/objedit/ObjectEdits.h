#pragma once
// What the band, group, aggregate, highlight and picture editors read from
// their objects and write back, and the name lists the inspector's
// report-specific rows offer. Widget-free: the dialogs only move these
// values between their controls and the objects.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "platform/gui/Colors.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/objedit/HighlightEdit.h"

class TDQView;
class TDQCustomMemoView;

// An editor may change the object: false when its restrictions hold
// dqrtDontModify (the dialog then opens read-only and OK writes nothing).
bool DQObjectModifiable(const TDQView *View);

// --- band data source -------------------------------------------------------
// Rows: "[无]", "虚拟数据集", then the data sets, and the band's own data
// set last when they do not hold it.
struct TDQBandSourceEdit
{
    QStringList Rows;
    int Row = 0;
    int RecordCount = 1; // row 1 only
};
TDQBandSourceEdit DQBandSourceLoad(const TDQCustomBandView *Band, const QStringList &DataSets);
// Writes the choice; a record count below 1 is refused (EDQObjEditor).
// Returns the data set to remember for the field pickers (empty for none
// and for a virtual data set).
QString DQBandSourceApply(TDQCustomBandView *Band, const TDQBandSourceEdit &Edit);

// --- group header -------------------------------------------------------------
struct TDQGroupEdit
{
    QString Condition;
    bool KeepFooter = false, KeepTogether = false, NewPageAfter = false, Outline = false;
};
TDQGroupEdit DQGroupLoad(const TDQCustomBandView *Band);
void DQGroupApply(TDQCustomBandView *Band, const TDQGroupEdit &Edit);

// --- aggregate of a calculated text ---------------------------------------
struct TDQCalcEdit
{
    QStringList BandRows;  // "[无]", data bands with " (Master Data)" / " (Detail Data)"
    QStringList GroupRows; // "[无]", group headers
    int CalcType = 0;
    int BandRow = 0, GroupRow = 0;
    bool ResetAfterPrint = true, CalcNoVisible = false;
    QString Filter, InitialValue, AggregateValue;
};
TDQCalcEdit DQCalcLoad(const TDQCalcMemoView *View, const QList<TDQView *> &PageObjects);
// To every calculated text of Targets; the user-calculation values are
// stored too.
void DQCalcApply(const TDQCalcEdit &Edit, const QList<TDQCalcMemoView *> &Targets);

// --- highlight ---------------------------------------------------------------
TDQHighlightEdit DQHighlightLoad(const TDQCustomMemoView *View);
void DQHighlightApply(const TDQHighlightEdit &Edit, const QList<TDQCustomMemoView *> &Targets);

// --- picture preview -------------------------------------------------------------
// Where a picture of W x H is drawn in a box of BoxW x BoxH: natural size
// centred when it fits, else scaled to fit at the top-left corner keeping
// its aspect (the scaled side rounded). Empty for an empty picture.
QRect DQPicturePreviewRect(int W, int H, int BoxW, int BoxH);

// --- the inspector's name lists ------------------------------------------------
enum TDQBandListKind { dqblChild, dqblDataBands, dqblGroupHeaders };
// Bands of the page other than Edited of the kinds the list takes (cross
// kinds for a cross band), in page order.
QStringList DQBandNamesFor(TDQBandListKind Kind, const TDQView *Edited, const QList<TDQView *> &PageObjects);
// Text objects other than Edited.
QStringList DQMemoViewNames(const TDQView *Edited, const QList<TDQView *> &PageObjects);
// Stretchable, stretched objects within the first object whose vertical
// extent holds Edited's, other than Edited.
QStringList DQShiftWithNames(const TDQView *Edited, const QList<TDQView *> &PageObjects);
// Child sub-reports of the page.
QStringList DQChildSubReportNames(const QList<TDQView *> &PageObjects);
