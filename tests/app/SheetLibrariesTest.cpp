// The spreadsheet libraries are opened when a workbook is first read: a
// missing one fails that read with the file and the library named, nothing
// else, and the next read after it is back loads it.
#include <gtest/gtest.h>

#include "app/SheetImport.h"
#include "tests/support/TestFiles.h"

TEST(SheetLibraries, AMissingLibraryFailsTheReadNamingIt)
{
    const QString sheets = DQFixturePath(QStringLiteral("sheets")) + QLatin1Char('/');
    const struct
    {
        const char *File;
        QByteArray Freexl;
        QByteArray Libzip;
        const char *Missing;
    } cases[] = {
        {"jsb.xls", "libdq-no-such-freexl.so.1", {}, "libdq-no-such-freexl.so.1"},
        {"jsb.xlsx", {}, "libdq-no-such-zip.so.4", "libdq-no-such-zip.so.4"},
        // A library without the functions is refused as well.
        {"jsb.xlsx", {}, "libc.so.6", "zip_discard"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = sheets + QString::fromLatin1(c.File);
        DQSetSheetLibraryFiles(c.Freexl, c.Libzip);
        try {
            ReadSheetRows(file, 6);
            ADD_FAILURE() << "read without its library";
        } catch (const ESheetError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("文件“%1”无法读取：").arg(QString::fromLatin1(c.File))))
                << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Missing))) << e.what();
        }
        DQSetSheetLibraryFiles({}, {});
        EXPECT_EQ(ReadSheetRows(file, 6).size(), 3u);  // the three rows of jsb
    }
}
