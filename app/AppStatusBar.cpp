/*
 * Builds a row of label panels from a list of widths and fills them with the maker's texts,
 * addressed by position.
 */
#include "app/AppStatusBar.h"

TAppStatusBar::TAppStatusBar(std::initializer_list<int> widths, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // Counts down to find the last panel: five widths give 4, 3, 2, 1, 0, and only 0 skips the
    // maximum.
    int left = int(widths.size());
    for (const int width : widths) {
        auto *panel = new QLabel(this);
        panel->setMinimumWidth(width);
        // The last panel takes what is left, so the version text shows whole.
        if (--left > 0)
            panel->setMaximumWidth(width);
        addWidget(panel);
        FPanels.push_back(panel);
    }
}

// Needs at least three panels, since Panel throws on a bad index; the fourth and fifth are
// optional.
void TAppStatusBar::ShowMaker()
{
    SetPanelText(0, QStringLiteral("溪栎软件"));
    SetPanelText(1, QString());
    SetPanelText(2, QString());
    if (PanelCount() > 3)
        SetPanelText(3, QString());
    if (PanelCount() > 4)
        SetPanelText(4, QStringLiteral("版本：V1.1"));
}
