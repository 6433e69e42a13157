// dqtool dump-dqd as reviewers see it: the exact lines for the sample
// dictionary files, and "ERROR: ..." with exit code 1 for files it
// cannot read.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DictBytes.h"
#include "tests/support/TestFiles.h"

namespace {

// Drives dqtool from the outside: a test picks a dictionary path, passes it to RunTool with the
// dump-dqd command, and judges the exit code and text that come back. Good input comes from the
// sample folder or is assembled in memory with DictBytes, while bad input is mostly derived from a
// good sample. Files made here live in a QTemporaryDir, which has to outlast the runs that read
// them.
QString Fixture(const char *Name)
{
    return DQFixturePath(QStringLiteral("dqd/") + QLatin1String(Name));
}

TEST(DumpDqdTool, LinesOfTheSampleFiles)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const struct
    {
        const char *file;
        const char *text;
    } cases[] = {
        {"full-v69.dqd", "Version=69\n"
                         "Variable= Totals Type=258 Value= Const=0\n"
                         "Variable=Title Type=258 Value=运单 Const=1\n"
                         "Variable=Total Type=258 Value=[Count] + 1 Const=0\n"
                         "Variable=Count Type=3 Value=42 Const=0\n"
                         "Variable=When Type=7 Value=41998 Const=0\n"
                         "Variable=Nothing Type=1 Value= Const=0\n"
                         "Alias=Orders Type=258 Value=订单 Const=0\n"
                         "Alias=Orders.\"Amt\" Type=258 Value=金额 Const=0\n"
                         "Enabled=Orders\n"},
        {"text-v60.dqd", "Version=60\n"
                         "Variable= Main Type=258 Value= Const=0\n"
                         "Variable=Name Type=258 Value=Acme Const=0\n"},
        {"empty-v69.dqd", "Version=69\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun r = RunTool({QStringLiteral("dump-dqd"), Fixture(c.file)});
        EXPECT_EQ(r.Code, 0);
        EXPECT_EQ(r.Out, QString::fromUtf8(c.text));
    }

    // Backslashes and line breaks keep every entry on one line.
    QTemporaryDir dir;
    DictBytes b;
    // One variable, so the count 1 precedes its entry; the 0 on the next line stands for no
    // aliases, and the enabled names come last.
    b.Header(69).I32(1).Entry(69, QStringLiteral("Path"), 258, QStringLiteral("C:\\dir\r\nnext\rend"));
    b.I32(0).LongText({QStringLiteral("A\\B")});
    QFile f(dir.filePath(QStringLiteral("escapes.dqd")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.B);
    // Closing flushes QFile's buffer, so the tool finds the complete file on disk.
    f.close();
    const ToolRun r = RunTool({QStringLiteral("dump-dqd"), f.fileName()});
    EXPECT_EQ(r.Code, 0);
    // The CR LF pair comes out as a single \n, the lone CR as \r, and each backslash is doubled.
    EXPECT_EQ(r.Out, QStringLiteral("Version=69\n"
                                    "Variable=Path Type=258 Value=C:\\\\dir\\nnext\\rend Const=0\n"
                                    "Enabled=A\\\\B\n"));
}

TEST(DumpDqdTool, UnreadableFilesSayWhy)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    QFile full(Fixture("full-v69.dqd"));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    // The local QFile closes on return, so the bytes are on disk before the path is used.
    auto write = [&](const char *name, const QByteArray &b) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(b);
        return f.fileName();
    };
    QByteArray newer = bytes;
    // The version sits in the first byte: 69 becomes 70, and the rest stays valid. Writing through
    // newer detaches it, leaving bytes unchanged for the cut case.
    newer[0] = char(70);
    const struct
    {
        QString file;
        const char *start;
    } cases[] = {
        {write("cut.dqd", bytes.left(100)), "ERROR: damaged file at offset "},
        {write("newer.dqd", newer), "ERROR: Dictionary version 70 is newer"},
        {write("foreign.dqd", "plain text, not a dictionary"), "ERROR: 不是Dovetailquire数据字典文件!"},
        {dir.filePath(QStringLiteral("missing.dqd")), "ERROR: cannot open "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const ToolRun r = RunTool({QStringLiteral("dump-dqd"), c.file});
        EXPECT_EQ(r.Code, 1);
        // Only the start is compared, since a message may go on with details such as the offset.
        EXPECT_TRUE(r.Out.startsWith(QString::fromUtf8(c.start))) << r.Out.toStdString();
        // One line break in total means no dumped entries accompany the error.
        EXPECT_EQ(r.Out.count(u'\n'), 1);
    }
}

} // namespace
