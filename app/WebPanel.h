#pragma once
// The small maker's page beside the login, print and template windows: a
// local HTML file shown with the light rich-text view, without scroll bars,
// network or scripts. A missing file leaves the panel blank.
#include <QTextBrowser>

class TWebPanel : public QTextBrowser
{
public:
    explicit TWebPanel(QWidget *parent = nullptr);
    // Shows the file; false (and a blank panel) when it cannot be read.
    bool Navigate(const QString &fileName);
};
