#pragma once
// The band-type chooser of the band tool: the ordinary band kinds in one
// group, the cross-tab kinds in another, one radio button each; kinds the
// page may not take any more are off, the first ordinary kind on offer is
// chosen. A double click on a kind is OK.
#include <QDialog>
#include <QList>

#include "report/designer/BandChooser.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

class TDQBandTypesForm : public QDialog
{
public:
    TDQBandTypesForm(const TDQBandChoice &Choice, QWidget *Parent = nullptr);
    int SelectedTyp() const { return FSelectedTyp; }
    QRadioButton *KindButton(int Kind) const { return FButtons.value(Kind); }
    QPushButton *OkButton() const { return FOk; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int FSelectedTyp = -1;
    QList<QRadioButton *> FButtons;
    QGroupBox *grbBands = nullptr;
    QGroupBox *grbCrossBands = nullptr;
    QPushButton *FOk = nullptr;
};

// Runs the chooser modally; true after OK with the chosen kind.
bool DQRunBandChooser(QWidget *Parent, const TDQBandChoice &Choice, int &Kind);
