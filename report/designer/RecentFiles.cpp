// Shortened recent-file captions and the help file's place.
#include "report/designer/RecentFiles.h"

#include <QFileInfo>

QString DQMinimizeName(const QString &FileName, const std::function<int(const QString &)> &TextWidth, int MaxWidth)
{
    QString result = FileName;
    // The separator this name uses; "\" when it has none.
    const QChar sep = FileName.contains(u'\\') || !FileName.contains(u'/') ? QChar(u'\\') : QChar(u'/');
    const qsizetype cut = std::max(FileName.lastIndexOf(u'\\'), FileName.lastIndexOf(u'/'));
    QString dir = FileName.left(cut + 1);
    const QString name = FileName.mid(cut + 1);
    QString drive;
    if (dir.size() >= 2 && dir[1] == u':' && dir[0].isLetter()) {
        drive = dir.left(2);
        dir = dir.mid(2);
    }
    const QString ellipsisDir = sep + QStringLiteral("...") + sep;
    const QString ellipsis = QStringLiteral("...") + sep;
    // "C:\a\b\c.txt" becomes in turn "C:\...\b\c.txt", "C:\...\c.txt", "...\c.txt" and "c.txt",
    // stopping at the first that fits. When folders and drive are both gone the loop ends, so the
    // name alone may still be wider than MaxWidth.
    while ((!dir.isEmpty() || !drive.isEmpty()) && TextWidth(result) > MaxWidth) {
        if (dir == ellipsisDir) {
            drive.clear();
            dir = ellipsis;
        } else if (dir.isEmpty()) {
            drive.clear();
        } else if (dir == QString(sep) || dir == ellipsis) {
            // Only the root or the last ellipsis is left of the folders. "C:\c.txt" becomes
            // "C:c.txt" here and "c.txt" in the next round.
            dir.clear();
        } else {
            QString lead;
            if (dir.startsWith(sep)) {
                lead = sep;
                dir = dir.mid(1);
            }
            // From the second round on, dir begins with the ellipsis of the round before, four
            // characters that must go before the next folder can be cut.
            if (dir.startsWith(u'.'))
                dir = dir.mid(4);
            const qsizetype next = dir.indexOf(sep);
            dir = next < 0 ? QString() : ellipsis + dir.mid(next + 1);
            dir = lead + dir;
        }
        result = drive + dir + name;
    }
    return result;
}

QString DQDesignerHelpFile()
{
    const QFileInfo help(QStringLiteral("dqhelp.chm"));
    return help.isFile() && help.isReadable() ? help.absoluteFilePath() : QString();
}
