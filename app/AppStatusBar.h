#pragma once
// The five-panel status bar the program's windows share.
#include <QLabel>
#include <QStatusBar>
#include <initializer_list>
#include <vector>

class TAppStatusBar : public QStatusBar
{
public:
    TAppStatusBar(std::initializer_list<int> widths, QWidget *parent = nullptr);
    int PanelCount() const { return int(FPanels.size()); }
    QLabel *Panel(int index) const { return FPanels.at(size_t(index)); }
    void SetPanelText(int index, const QString &text) { Panel(index)->setText(text); }
    // Panel 0 the maker, 1 and 2 the contact number and address (none
    // given), 4 the version.
    void ShowMaker();

private:
    std::vector<QLabel *> FPanels;
};
