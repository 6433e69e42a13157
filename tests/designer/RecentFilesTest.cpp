// Shortened recent-file captions and the help file the Help item needs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "report/designer/RecentFiles.h"

// Runs the caption shortener over a table of paths and looks up the help file in a temporary
// current folder, both without a session or window.
TEST(DesignerRecentFiles, NamesAreShortenedFromTheLeftFolderFirst)
{
    // Width is measured in characters, so the table can be checked by hand: the full path has 27,
    // the form with the first folder replaced has 23 and fits 24, and the next one has 18 and fits
    // 20.
    const auto chars = [](const QString &T) { return int(T.size()); };
    const struct
    {
        const char *Name;
        int Width;
        const char *Shown;
    } cases[] = {
        {"C:\\Reports\\2026\\waybill.dqf", 100, "C:\\Reports\\2026\\waybill.dqf"},     // fits
        {"C:\\Reports\\2026\\waybill.dqf", 24, "C:\\...\\2026\\waybill.dqf"},         // first folder goes
        {"C:\\Reports\\2026\\waybill.dqf", 20, "C:\\...\\waybill.dqf"},
        {"C:\\Reports\\2026\\waybill.dqf", 16, "...\\waybill.dqf"},                   // then the drive
        {"C:\\Reports\\2026\\waybill.dqf", 5, "waybill.dqf"},                         // the name stays
        {"/home/user/reports/waybill.dqf", 24, "/.../reports/waybill.dqf"},
        {"waybill.dqf", 3, "waybill.dqf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQMinimizeName(QString::fromUtf8(c.Name), chars, c.Width), QString::fromUtf8(c.Shown))
            << c.Name << " " << c.Width;
}

TEST(DesignerRecentFiles, HelpFileOnlyWhenItCanBeRead)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // The lookup goes by the process's current folder, which later tests share, so it is restored
    // at the end.
    QDir::setCurrent(dir.path());
    EXPECT_TRUE(DQDesignerHelpFile().isEmpty());
    QDir().mkdir(QStringLiteral("dqhelp.chm")); // a folder of that name is no help file
    EXPECT_TRUE(DQDesignerHelpFile().isEmpty());
    QDir().rmdir(QStringLiteral("dqhelp.chm"));
    {
        // The inner block closes the file, and so writes it out, before the lookup.
        QFile f(QStringLiteral("dqhelp.chm"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("help");
    }
    EXPECT_EQ(DQDesignerHelpFile(), QDir(dir.path()).absoluteFilePath(QStringLiteral("dqhelp.chm")));
    QDir::setCurrent(old);
}
