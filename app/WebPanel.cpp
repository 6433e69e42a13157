#include "app/WebPanel.h"

#include <QFile>
#include <QFileInfo>

namespace {
// A page is a few kilobytes; anything much larger is not the maker's page.
constexpr qint64 MaxPageBytes = 256 * 1024;
}

TWebPanel::TWebPanel(QWidget *parent) : QTextBrowser(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setFixedSize(70, 70);
}

bool TWebPanel::Navigate(const QString &fileName)
{
    clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPageBytes)
        return false;
    // Pictures of the page resolve beside it, never over the network.
    setSearchPaths({QFileInfo(fileName).absolutePath()});
    setHtml(QString::fromUtf8(file.readAll()));
    return true;
}
