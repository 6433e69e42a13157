/*
 * Exercises TRegIniFile, a registry-like store of named values under backslash-separated keys,
 * kept in a text file. Most tests write through one object and read through another on the same
 * path, so that the values have to pass through the file. They cover naming rules, defaults,
 * awkward characters, erasing, write errors and the process-wide default file name. The fixture
 * gives each test its own temporary folder, so no settings carry over between tests.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/Settings.h"

namespace {

const QString kRoot = QStringLiteral("Software\\Yoll SoftWare\\Dovetail Quire\\DQReport");

class SettingsTest : public ::testing::Test
{
protected:
    // Neither cfg nor Dovetail exists at first, so the first write has to create both levels.
    QString RegFile() const { return FDir.filePath(QStringLiteral("cfg/Dovetail/registry.ini")); }
    QTemporaryDir FDir;
};

} // namespace

TEST_F(SettingsTest, ValuesRoundTripThroughTheFileWithChineseNamesAndPaths)
{
    const QString form = QStringLiteral("Form\\TDQDesignerForm");
    const QString zh = QString::fromUtf8("打印\\设置");
    {
        // The writer is destroyed at the end of this block, before the file is opened and read
        // below.
        TRegIniFile reg(kRoot, RegFile());
        reg.WriteInteger(form, QStringLiteral("XPosition"), -12);
        reg.WriteBool(form, QStringLiteral("Maximized"), true);
        reg.WriteBool(form, QStringLiteral("GridShow"), false);
        reg.WriteFloat(form, QStringLiteral("GridSizeCM"), 0.25);
        reg.WriteString(zh, QString::fromUtf8("针打"), QString::fromUtf8("激光打印机, 2 号"));
        reg.WriteString(QStringLiteral("Last Open Files"), QStringLiteral("File1"), QStringLiteral("C:\\a/b%20.dqr"));
    }
    // The folder is made as needed; key paths and Chinese names are
    // readable in the file.
    QFile file(RegFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The leading line break ties the header to the start of a line, and the value must follow it
    // directly, as plain UTF-8 without escapes.
    EXPECT_TRUE(bytes.contains("\n[Software\\Yoll SoftWare\\Dovetail Quire\\DQReport\\打印\\设置]\n"
                               "针打=激光打印机, 2 号\n"))
        << bytes.constData();

    TRegIniFile reg(kRoot, RegFile());
    EXPECT_EQ(reg.ReadInteger(form, QStringLiteral("XPosition"), 0), -12);
    EXPECT_TRUE(reg.ReadBool(form, QStringLiteral("Maximized"), false));
    EXPECT_FALSE(reg.ReadBool(form, QStringLiteral("GridShow"), true));
    EXPECT_DOUBLE_EQ(reg.ReadFloat(form, QStringLiteral("GridSizeCM"), 0), 0.25);
    // Everything is stored as text: booleans as 1 and 0.
    EXPECT_EQ(reg.ReadString(form, QStringLiteral("Maximized"), QString()), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadString(form, QStringLiteral("GridShow"), QString()), QStringLiteral("0"));
    EXPECT_EQ(reg.ReadString(zh, QString::fromUtf8("针打"), QString()), QString::fromUtf8("激光打印机, 2 号"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Last Open Files"), QStringLiteral("File1"), QString()),
              QStringLiteral("C:\\a/b%20.dqr"));

    // Names match without regard to case; separators may be doubled or trail.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("\\FORM\\\\tdqdesignerform\\"), QStringLiteral("xposition"), 0), -12);
    // This root stops one key higher, in other letter case and with a trailing separator; DQReport
    // moves into the section argument, so both objects reach the same key.
    TRegIniFile parent(QStringLiteral("software\\YOLL SOFTWARE\\Dovetail Quire\\"), RegFile());
    EXPECT_EQ(parent.ReadInteger(QStringLiteral("DQReport\\") + form, QStringLiteral("XPosition"), 0), -12);

    // Only direct subkeys are listed: Form appears because TDQDesignerForm lies below it, although
    // no value was written to Form itself.
    EXPECT_EQ(reg.ReadSections(),
              (QStringList{QStringLiteral("Form"), QStringLiteral("Last Open Files"), QString::fromUtf8("打印")}));
    // Sorted so that the check does not depend on the order in which names are returned.
    QStringList names = reg.ReadSection(form);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("GridShow"), QStringLiteral("GridSizeCM"),
                                  QStringLiteral("Maximized"), QStringLiteral("XPosition")}));
    EXPECT_EQ(reg.ReadSectionValues(zh), QStringList{QString::fromUtf8("针打=激光打印机, 2 号")});
    // A key exists as soon as it has a subkey, even with no values of its own.
    EXPECT_TRUE(reg.SectionExists(QStringLiteral("form")));
    EXPECT_TRUE(reg.SectionExists(form));
    EXPECT_FALSE(reg.SectionExists(QStringLiteral("Form\\Other")));
    EXPECT_TRUE(reg.ValueExists(form, QStringLiteral("GRIDSHOW")));
    EXPECT_FALSE(reg.ValueExists(form, QStringLiteral("Width")));
}

TEST_F(SettingsTest, MissingAndUnreadableValuesGiveTheDefault)
{
    TRegIniFile reg(kRoot, RegFile());
    reg.WriteString(QStringLiteral("S"), QStringLiteral("text"), QStringLiteral("abc"));
    // A leading $ marks hexadecimal, so $10 reads back as 16 rather than the default 7.
    reg.WriteString(QStringLiteral("S"), QStringLiteral("hex"), QStringLiteral("$10"));
    struct Case { const char *ident; int32_t integer; bool boolean; };
    const Case cases[] = {
        {"missing", 7, true},
        {"text", 7, true},
        {"hex", 16, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("S"), QString::fromLatin1(c.ident), 7), c.integer) << c.ident;
        EXPECT_EQ(reg.ReadBool(QStringLiteral("S"), QString::fromLatin1(c.ident), true), c.boolean) << c.ident;
    }
    EXPECT_DOUBLE_EQ(reg.ReadFloat(QStringLiteral("S"), QStringLiteral("text"), 1.5), 1.5);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Nowhere"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(reg.ReadSection(QStringLiteral("Nowhere")).isEmpty());
    // A value must have a name; an empty one is refused with an exception.
    EXPECT_THROW(reg.WriteString(QStringLiteral("S"), QString(), QStringLiteral("v")), ERegistryException);
}

TEST_F(SettingsTest, ValuesKeepLineBreaksQuotesAndEdgeBlanks)
{
    // Blanks at either end, line breaks, quotes, a trailing backslash and the characters = ; [ ]
    // could all be mistaken for file syntax, yet must come back unchanged.
    const QString values[] = {
        QStringLiteral(" lead"), QStringLiteral("tail\t"), QStringLiteral("a\r\nb\nc"), QStringLiteral("\"quoted\""),
        QStringLiteral("\""), QStringLiteral("C:\\dir\\"), QStringLiteral("x=y; [z]"), QString(),
        QStringLiteral("0AFF3C#"),
    };
    {
        TRegIniFile reg(kRoot, RegFile());
        int i = 0;
        for (const QString &v : values)
            reg.WriteString(QStringLiteral("V"), QStringLiteral("v%1").arg(i++), v);
    }
    TRegIniFile reg(kRoot, RegFile());
    int i = 0;
    for (const QString &v : values) {
        // The default "?" equals none of the values, so a lookup that finds nothing cannot pass.
        // Names are numbered from v0 in array order, as in the writing loop.
        EXPECT_EQ(reg.ReadString(QStringLiteral("V"), QStringLiteral("v%1").arg(i), QStringLiteral("?")), v) << i;
        ++i;
    }
}

TEST_F(SettingsTest, SlashesAndPercentSignsInNamesCreateNoSubkeys)
{
    // Only the backslash separates keys, so this is Reports with one subkey named "A/B 100%".
    const QString section = QStringLiteral("Reports\\A/B 100%");
    {
        TRegIniFile reg(kRoot, RegFile());
        // In a value name even the backslash is an ordinary character, and %41 must not be decoded
        // to A.
        reg.WriteString(section, QStringLiteral("x/y\\z%41"), QStringLiteral("v"));
    }
    TRegIniFile reg(kRoot, RegFile());
    // Reports holds no values itself; a slash or backslash wrongly taken as a separator would
    // disturb the lists checked here.
    EXPECT_EQ(reg.ReadSection(QStringLiteral("Reports")), QStringList());
    // ReadSections lists the keys below the root, so the root moves down to Reports to see its
    // subkeys.
    TRegIniFile reports(kRoot + QStringLiteral("\\Reports"), RegFile());
    EXPECT_EQ(reports.ReadSections(), QStringList{QStringLiteral("A/B 100%")});
    EXPECT_EQ(reg.ReadSection(section), QStringList{QStringLiteral("x/y\\z%41")});
    EXPECT_EQ(reg.ReadString(section, QStringLiteral("X/Y\\Z%41"), QString()), QStringLiteral("v"));
}

TEST_F(SettingsTest, EraseSectionRemovesTheSubtreeAndDeleteKeyOneValue)
{
    const QString settingsRoot = QStringLiteral("Software\\Dovetailquire\\ReportSettings\\");
    {
        TRegIniFile reg(settingsRoot, RegFile());
        reg.WriteInteger(QString::fromUtf8("运单"), QStringLiteral("PageCount"), 2);
        // A subkey with its own value, to show that erasing the parent takes the whole subtree.
        reg.WriteInteger(QString::fromUtf8("运单\\Sub"), QStringLiteral("Deep"), 1);
        reg.WriteInteger(QStringLiteral("Other"), QStringLiteral("PageCount"), 1);
        reg.WriteInteger(QStringLiteral("Other"), QStringLiteral("mmPrintOffsetTop"), 500);
    }
    TRegIniFile reg(settingsRoot, RegFile());
    reg.EraseSection(QString::fromUtf8("运单"));
    EXPECT_FALSE(reg.SectionExists(QString::fromUtf8("运单")));
    EXPECT_FALSE(reg.SectionExists(QString::fromUtf8("运单\\Sub")));
    // The default -1 differs from the 2 written earlier, so a surviving value would show.
    EXPECT_EQ(reg.ReadInteger(QString::fromUtf8("运单"), QStringLiteral("PageCount"), -1), -1);
    EXPECT_EQ(reg.ReadSections(), QStringList{QStringLiteral("Other")});

    // Section and value names match without regard to case here too, and the neighbouring
    // mmPrintOffsetTop must survive.
    reg.DeleteKey(QStringLiteral("other"), QStringLiteral("PAGECOUNT"));
    // Deleting a value or section that does not exist is not an error and changes nothing.
    reg.DeleteKey(QStringLiteral("Other"), QStringLiteral("NoSuchValue"));
    reg.EraseSection(QStringLiteral("NoSuchSection"));
    EXPECT_EQ(reg.ReadSection(QStringLiteral("Other")), QStringList{QStringLiteral("mmPrintOffsetTop")});

    // The erasures reached the file.
    TRegIniFile again(settingsRoot, RegFile());
    // reg is still alive here, so the erasures must be in the file without waiting for its
    // destructor.
    EXPECT_EQ(again.ReadSectionValues(QStringLiteral("Other")), QStringList{QStringLiteral("mmPrintOffsetTop=500")});
}

TEST_F(SettingsTest, WriteFailureRaises)
{
    // The settings file's folder cannot exist: its parent is a plain file.
    const QString blocker = FDir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Construction stands outside EXPECT_THROW: the unusable path is reported by the write, not by
    // the constructor.
    TRegIniFile reg(kRoot, blocker + QStringLiteral("/registry.ini"));
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("S"), QStringLiteral("x"), 1), ERegistryException);
}

TEST_F(SettingsTest, DefaultFileIsInTheConfigurationFolderAndCanBeRedirected)
{
    // The file name is shared by the whole process, so it is kept here and put back at the end for
    // other tests.
    const QString saved = RegistryFileName();
    // An empty name selects the default path again.
    SetRegistryFileName(QString());
    EXPECT_TRUE(RegistryFileName().endsWith(QStringLiteral("/Dovetail/registry.ini"))) << RegistryFileName().toStdString();
    SetRegistryFileName(RegFile());
    {
        // No file is passed, so the redirected name applies; the read below names the file
        // explicitly to prove where the value went.
        TRegIniFile reg(kRoot);
        reg.WriteString(QStringLiteral("S"), QStringLiteral("x"), QStringLiteral("y"));
    }
    EXPECT_EQ(TRegIniFile(kRoot, RegFile()).ReadString(QStringLiteral("S"), QStringLiteral("x"), QString()),
              QStringLiteral("y"));
    SetRegistryFileName(saved);
}
