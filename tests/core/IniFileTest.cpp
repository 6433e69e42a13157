/*
 * Runs an ini file class on real files in a temporary folder and checks both the values it reads
 * and the exact bytes it leaves on disk. A typical test puts raw bytes in place, opens a TIniFile
 * on them, edits through it and compares the file again, which pins down encoding, line breaks,
 * comments and order. Edits reach the disk during the call, so the file can be compared while the
 * object is still alive. Refused names, unreadable files and a failed write are covered as well.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/IniFile.h"
#include "platform/core/Stream.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own.
class IniFileTest : public ::testing::Test
{
protected:
    QString Path(const char *name = "myini.ini") const { return FDir.filePath(QString::fromUtf8(name)); }

    // Returns void because ASSERT macros need it; a failed ASSERT here leaves only Put, and the
    // calling test runs on.
    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Get(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened from comparing equal to an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QString U(const char *utf8) { return QString::fromUtf8(utf8); }

    // Deletes the folder and its contents when the fixture goes away.
    QTemporaryDir FDir;
};

} // namespace

TEST_F(IniFileTest, ChineseSectionsAndKeysRoundTripLiterally)
{
    {
        TIniFile ini(Path());
        // The file does not exist yet, so the read gives the default.
        EXPECT_EQ(ini.ReadString(U("打印"), U("针打"), U("无")), U("无"));
        // The spaces around the value are not kept: both the file and the later read have it
        // trimmed.
        ini.WriteString(U("打印"), U("针打"), U("  Microsoft 打印机  "));
        ini.WriteInteger(U("打印"), U("份数"), 2);
        ini.WriteBool(QStringLiteral("Print"), QStringLiteral("Color"), true);
    }
    // Written through at once, as UTF-8 with the names as they are.
    EXPECT_EQ(Get(Path()), QByteArray("[打印]\r\n针打=Microsoft 打印机\r\n份数=2\r\n\r\n[Print]\r\nColor=1\r\n"));

    // A second object has to load the file, so these values come from disk and not from the first
    // object's memory.
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(U("打印"), U("针打"), QString()), U("Microsoft 打印机"));
    // Spaces around the asked section name are ignored.
    EXPECT_EQ(ini.ReadInteger(U(" 打印 "), U("份数"), 0), 2);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("PRINT"), QStringLiteral("color"), false));
    // Sections and keys are listed in file order, with the spelling found in the file.
    EXPECT_EQ(ini.ReadSections(), (QStringList{U("打印"), QStringLiteral("Print")}));
    EXPECT_EQ(ini.ReadSection(U("打印")), (QStringList{U("针打"), U("份数")}));
    EXPECT_EQ(ini.ReadSectionValues(U("打印")), (QStringList{U("针打=Microsoft 打印机"), U("份数=2")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("print")));
    EXPECT_TRUE(ini.ValueExists(U("打印"), U("份数")));
    EXPECT_FALSE(ini.ValueExists(U("打印"), U("纸张")));
}

TEST_F(IniFileTest, ReadsGb18030FilesAndRewritesThemAsUtf8)
{
    // "; printer\r\n[打印]\r\n针打=宋体\r\n" in the Chinese Windows code page.
    const QByteArray gbk("; printer\r\n[\xB4\xF2\xD3\xA1]\r\n\xD5\xEB\xB4\xF2=\xCB\xCE\xCC\xE5\r\n");
    // These bytes are not valid UTF-8, which is what lets the reader tell them from a UTF-8 file.
    Put(Path(), gbk);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(U("打印"), U("针打"), QString()), U("宋体"));
    EXPECT_EQ(Get(Path()), gbk); // reading changes nothing

    // The first edit converts the whole file, so the old section and key change encoding too,
    // while the comment line and CRLF breaks stay.
    ini.WriteString(U("打印"), U("份数"), QStringLiteral("1"));
    EXPECT_EQ(Get(Path()), QByteArray("; printer\r\n[打印]\r\n针打=宋体\r\n份数=1\r\n"));
}

TEST_F(IniFileTest, EditsKeepCommentsOrderLineBreaksAndBom)
{
    // Starts with a UTF-8 byte order mark and uses bare LF breaks; both must outlast the edits
    // below.
    Put(Path(), QByteArray("\xEF\xBB\xBF; top\n[A]\nx=1\n; about A\n\n[B]\n  y = 2 \n"));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("y"), QString()), QStringLiteral("2"));

    // The new line goes directly after x=1, ahead of the comment and the blank line that end the
    // section.
    ini.WriteString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));  // after the last key
    // Only the value changes: x=1 becomes x=10, although the caller asked for "X" in section "a".
    ini.WriteString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10")); // stored spelling kept
    // A blank line is put before the new header, and the added lines use LF like the rest of the
    // file.
    ini.WriteString(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("v"));  // new section at the end
    EXPECT_EQ(Get(Path()), QByteArray("\xEF\xBB\xBF; top\n[A]\nx=10\nz=3\n; about A\n\n[B]\n  y = 2 \n\n[C]\nk=v\n"));

    // Removing the only key leaves the [B] header, so the section still exists but lists no keys.
    ini.DeleteKey(QStringLiteral("b"), QStringLiteral("Y"));
    // Everything from the [A] header up to [B] goes, including the comment inside; "; top" stands
    // before the header and stays.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(Get(Path()), QByteArray("\xEF\xBB\xBF; top\n[B]\n\n[C]\nk=v\n"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("B")).isEmpty());
}

TEST_F(IniFileTest, FirstDuplicateWinsAndRemovalTakesAllCopies)
{
    // The headers [S] and [s] name one section in two blocks, and k occurs three times across
    // them.
    Put(Path(), QByteArray("[S]\r\nk=first\r\nk=second\r\n[s]\r\nk=third\r\nj=1\r\n[T]\r\nk=t\r\n"));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("first"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("S")), QStringList{QStringLiteral("k")});
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("S"), QStringLiteral("T")}));

    // All three copies must go, in both blocks; if only the first went, k would read as "second"
    // afterwards.
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("k"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("k")));
    EXPECT_EQ(Get(Path()), QByteArray("[S]\r\n[s]\r\nj=1\r\n[T]\r\nk=t\r\n"));

    ini.EraseSection(QStringLiteral("S"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_EQ(Get(Path()), QByteArray("[T]\r\nk=t\r\n"));
}

TEST_F(IniFileTest, ListingAndRemovalStayLinearOnHugeDamagedFiles)
{
    // Tens of thousands of keys (every other one a differently cased
    // duplicate) and of repeated section headers: listing or erasing must
    // not search back once per line.
    constexpr int Keys = 20000;
    QByteArray bytes("[Big]\n");
    // Writes 40000 key lines for 20000 distinct names, such as k7=7 followed by K7=dup.
    for (int i = 0; i < Keys; ++i) {
        bytes += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
        bytes += "K" + QByteArray::number(i) + "=dup\n";
    }
    for (int i = 0; i < Keys; ++i)
        bytes += "[Rep]\nx=" + QByteArray::number(i) + "\n";
    bytes += "[Last]\nz=1\n";
    Put(Path(), bytes);

    TIniFile ini(Path());
    const QStringList names = ini.ReadSection(QStringLiteral("big"));
    ASSERT_EQ(names.size(), Keys);
    EXPECT_EQ(names.back(), QStringLiteral("k%1").arg(Keys - 1));
    const QStringList values = ini.ReadSectionValues(QStringLiteral("Big"));
    ASSERT_EQ(values.size(), Keys);
    // The first copy wins, so the value is 7 and not dup.
    EXPECT_EQ(values[7], QStringLiteral("k7=7"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Big"), QStringLiteral("Rep"), QStringLiteral("Last")}));

    // Empties all 20000 [Rep] blocks but leaves their headers, so the erase that follows still has
    // every block to find.
    ini.DeleteKey(QStringLiteral("Rep"), QStringLiteral("x"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Rep"), QStringLiteral("x")));
    ini.EraseSection(QStringLiteral("rep"));
    ini.EraseSection(QStringLiteral("Big"));
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Last")});
    EXPECT_EQ(Get(Path()), QByteArray("[Last]\nz=1\n"));
}

TEST_F(IniFileTest, TypedValuesFallBackToTheDefault)
{
    Put(Path(), QByteArray("[V]\nint=12\nhex=$1F\nhex2=0x10\nneg=-3\nword=abc\nempty=\nflt=1.5\nzero=0\n"));
    TIniFile ini(Path());
    struct Case { const char *ident; int32_t integer; bool boolean; double real; };
    // The defaults asked for are -1, true and -1, so a row with these values shows a fallback or
    // agrees with it. $1F and 0x10 are read as integers but not as floats, and 1.5 as a float but
    // not as an integer. Only the zero row proves that a stored boolean overrides the default.
    const Case cases[] = {
        {"int", 12, true, 12},
        {"hex", 31, true, -1},
        {"hex2", 16, true, -1},
        {"neg", -3, true, -3},
        {"word", -1, true, -1},
        {"empty", -1, true, -1},
        {"missing", -1, true, -1},
        {"flt", -1, true, 1.5},
        {"zero", 0, false, 0},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromLatin1(c.ident);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("V"), id, -1), c.integer) << c.ident;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("V"), id, true), c.boolean) << c.ident;
        EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("V"), id, -1), c.real) << c.ident;
    }
    // The float is stored as the short text 0.1, not with the digits of its inexact binary value.
    ini.WriteFloat(QStringLiteral("V"), QStringLiteral("flt"), 0.1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("V"), QStringLiteral("flt"), QString()), QStringLiteral("0.1"));
}

TEST_F(IniFileTest, NamesAndValuesThatWouldNotReadBackAreRefused)
{
    Put(Path(), QByteArray("[S]\nk=v\n"));
    TIniFile ini(Path());
    struct Case { const char *section, *ident, *value; };
    // Each row would read back as something else: "]" ends the header early, "=" ends the key, a
    // leading "[" or ";" makes the line a header or a comment, and a line break adds lines of its
    // own.
    const Case cases[] = {
        {"", "k", "v"},
        {"a]b", "k", "v"},
        {"S\n[T]", "k", "v"},
        {"S", "", "v"},
        {"S", "a=b", "v"},
        {"S", "[T]", "v"},
        {"S", ";k", "v"},
        {"S", "k", "line1\r\n[T]\r\nx=1"},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident),
                                     QString::fromUtf8(c.value)),
                     EIniFileException)
            << c.section << "/" << c.ident;
    // A refused write must leave the file exactly as it was.
    EXPECT_EQ(Get(Path()), QByteArray("[S]\nk=v\n"));
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten)
{
    // A folder in the file's place, and a file beyond the size limit.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.ini")));
    const QString big = Path("big.ini");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be turned away.
        ASSERT_TRUE(f.resize(TIniFile::MaxFileSize + 1)); // sparse: cheap
    }
    for (const QString &path : {Path("folder.ini"), big}) {
        TIniFile ini(path);
        // Reading does not raise: it answers with the default, as for a missing key.
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        // Editing has to fail, because the old contents were never loaded and writing would
        // replace them.
        EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")), EIniFileException);
        EXPECT_THROW(ini.EraseSection(QStringLiteral("S")), EIniFileException);
        EXPECT_THROW(ini.DeleteKey(QStringLiteral("S"), QStringLiteral("k")), EIniFileException);
    }
    EXPECT_TRUE(QFileInfo(Path("folder.ini")).isDir());
    EXPECT_EQ(QFileInfo(big).size(), TIniFile::MaxFileSize + 1);
}

TEST_F(IniFileTest, FailedWriteRaisesAndUpdateFileRetries)
{
    // The folder "later" does not exist yet, so the file cannot be created.
    const QString path = FDir.filePath(QStringLiteral("later/myini.ini"));
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString(U("打印"), U("针打"), QStringLiteral("P1")), EFCreateError);
    // The failed write keeps the new value in memory, which is what UpdateFile has to work from.
    EXPECT_EQ(ini.ReadString(U("打印"), U("针打"), QString()), QStringLiteral("P1"));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("later")));
    // Writes the pending value now that the folder exists, without another WriteString.
    ini.UpdateFile();
    EXPECT_EQ(Get(path), QByteArray("[打印]\r\n针打=P1\r\n"));
}
