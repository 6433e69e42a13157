/*
 * Tests the process-wide table that gives the text for a numeric identifier, both with the shipped
 * file and with small tab-separated files written by the tests. Loading a file replaces the table
 * that every later lookup in the process sees, so the fixture resets it after each test. The
 * shipped file is checked twice, as plain lines split by hand and through the real loader, and the
 * two counts must agree. Other tests cover escapes, refused lines, files that cannot be loaded and
 * first use from several threads.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

#include "platform/core/StringTable.h"

namespace {

// Every test leaves the process-wide table as the shipped one.
class StringTable : public ::testing::Test
{
protected:
    // GoogleTest calls this after a failed ASSERT as well, so a test that stops half way does not
    // leave its table to the next one.
    void TearDown() override { DQStringTable::Reset(); }

    // Reports a failed write with ADD_FAILURE because ASSERT cannot be used in a function that
    // returns a value. The name is returned even then.
    QString writeFile(const QByteArray &bytes)
    {
        const QString name = dir.filePath(QStringLiteral("table%1.tsv").arg(++files));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << name.toStdString();
        return name;
    }

    QTemporaryDir dir;
    // Raised before use, so the files of one test are table1.tsv, table2.tsv and so on, and a
    // second file never overwrites the first.
    int files = 0;
};

// The shipped file as plain lines, read without the production parser.
QList<QByteArray> shippedDataLines()
{
    // A file that cannot be opened gives an empty list, which the caller asserts against;
    // otherwise its loop would pass without checking a line.
    QFile f(DQStringTable::DefaultFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    // Splitting leaves an empty piece after the last line break, which is dropped here. Carriage
    // returns are not removed, so a shipped file with CR LF endings would fail the check of the
    // third field.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            lines.append(line);
    return lines;
}

} // namespace

TEST_F(StringTable, ShippedTextsAreTheProgramsOwn)
{
    // The texts are compared exactly. The trailing blank of 47375 and the double blanks in 47027
    // and 47036 are part of them.
    struct Case { int id; const char *text; };
    const Case cases[] = {
        {45000, "查找文本"},
        {45047, "页(&P):"},
        {45048, "输入页号或页范围,逗号分隔.例如: 1,3,5-12"},
        {45213, "有一处或多处页边距设置了页面的可打印区域之外，是否自动调整页边距？"},
        {45217, "查找&&替换..."},
        {45375, "不打印背景图"},
        {45480, "Band 数据源"},
        {45837, "将报表中所有的%s\"%s\"%s替换成%s\"%s\"?"},
        {45954, "Diagonal line"},
        {46856, "有%d篇文档正在等待打印"},
        {47000, "确认"},
        {47001, "取消"},
        {47004, "页"},
        {47007, "默认打印机"},
        {47008, "Letter, 8 1/2 x 11\""},
        {47027, "#10 Envelope, 4 1/8  x 9 1/2\""},
        {47036, "C3 Envelope,  324 x 458 mm"},
        {47074, "自定义"},
        {47119, "总页数(需要选择'两遍报表')"},
        {47180, "dddd yyyy'年'M'月'd'日'"},
        {47184, "h:nn"},
        {47172, "False;True"},
        {47206, "错误"},
        {47207, "预览"},
        {47209, "Untitled"},
        {47210, "所选打印机错误"},
        {47337, "134"},
        {47371, "NameCase(<String>)|转换<String>符号为小写,\"首字符大写."},
        {47375, "Trim(<String>)|返回去掉<String>前后空格的字符串 "},
        {47444, "宋体"},
        {47445, "9"},
        {47490, "16开(18.4 x 26 厘米)"},
        {47495, "虚拟打印机"},
        {47499, "不是Dovetailquire报表文件！"},
        {47501, "不是Dovetailquire报表文件!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQLoadStr(c.id), QString::fromUtf8(c.text)) << c.id;
}

TEST_F(StringTable, ShippedFileIsWellFormed)
{
    const QList<QByteArray> lines = shippedDataLines();
    ASSERT_FALSE(lines.isEmpty()) << DQStringTable::DefaultFileName().toStdString();

    QSet<int> seen;
    int previous = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Exactly two tabs are needed on each line, so one without a mark still ends in a tab. The
        // ASSERT also guards the indexing below.
        ASSERT_EQ(fields.size(), 3) << line.constData();
        bool ok = false;
        const int id = fields[0].toInt(&ok);
        ASSERT_TRUE(ok) << line.constData();
        EXPECT_GE(id, 45000) << line.constData();
        EXPECT_LE(id, DQStringTable::MaxId) << line.constData();
        EXPECT_FALSE(seen.contains(id)) << "duplicate " << id;
        // Strictly rising order would already exclude duplicates; the set exists so that a
        // repeated identifier is named as such.
        EXPECT_GT(id, previous) << "not sorted at " << id;
        EXPECT_FALSE(fields[1].isEmpty()) << id;
        EXPECT_TRUE(fields[2].isEmpty() || fields[2] == "chosen") << line.constData();
        seen.insert(id);
        previous = id;
    }

    QStringList warnings;
    // The same file now goes through the real loader. No warnings and an equal count show that it
    // neither dropped nor merged a line.
    ASSERT_TRUE(DQStringTable::LoadFromFile(DQStringTable::DefaultFileName(), &warnings));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(DQStringTable::Count(), lines.size());
}

// Callers index these runs by offset (paper rows, format tables, system
// variables, property names), so a gap would shift or cut what they show.
TEST_F(StringTable, RunsThatCallersIndexAreComplete)
{
    // Both ends belong to the run, so 47008 to 47074 stands for 67 texts.
    struct Run { int first, last; };
    const Run runs[] = {
        {47008, 47074}, {47490, 47494}, {47110, 47119}, {47130, 47134},
        {47150, 47184}, {47077, 47089}, {50001, 50246},
    };
    for (const Run &r : runs)
        for (int id = r.first; id <= r.last; ++id)
            EXPECT_FALSE(DQLoadStr(id).isEmpty()) << id;
    // The property-name run ends where the inspector stops reading.
    EXPECT_TRUE(DQLoadStr(50247).isEmpty());
}

TEST_F(StringTable, PropertyNamesHaveNameEqualsLocalName)
{
    // Name=local name, then optionally ;hint and ;class the entry is kept for.
    const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9]*=[^=;]+(;[^=;]*(;T[A-Za-z0-9]+)?)?$"));
    QSet<QString> names;
    bool autoWidthSeen = false;
    // Stops at 50245: entry 50246 must exist, as the runs above say, but is not held to this
    // shape.
    for (int id = 50001; id <= 50245; ++id) {
        const QString text = DQLoadStr(id);
        EXPECT_TRUE(shape.match(text).hasMatch()) << id << " " << text.toStdString();
        // The key is the name and the class it is kept for, in lower case: "AutoWidth=..." without
        // a class gives "autowidth;". The same name may therefore occur again for another class,
        // but not twice for one.
        const QString name =
            (text.section(QLatin1Char('='), 0, 0) + u';' + text.section(QLatin1Char(';'), 2, 2)).toLower();
        EXPECT_FALSE(names.contains(name)) << "property named twice: " << name.toStdString();
        names.insert(name);
        if (text == QStringLiteral("AutoWidth=自动宽度;如果内容过多，可以自动变宽"))
            autoWidthSeen = true;
    }
    EXPECT_TRUE(autoWidthSeen);
}

TEST_F(StringTable, UnknownIdentifiersGiveEmptyText)
{
    // 45273 and 45297 are left out on purpose: their controls keep their captions.
    for (int id : {-1, 0, 44999, 45008, 45273, 45278, 45297, 50247, 65535, 65536, 1 << 30}) {
        EXPECT_TRUE(DQLoadStr(id).isEmpty()) << id;
        // An empty text alone proves little, since a known identifier may have one too (see 103
        // below). Contains tells the two apart.
        EXPECT_FALSE(DQStringTable::Contains(id)) << id;
    }
    EXPECT_TRUE(DQStringTable::Contains(45000));
}

TEST_F(StringTable, EscapesCommentsAndLineEndings)
{
    const QString name = writeFile(
        "\xEF\xBB\xBF# first line is a comment after the byte-order mark\n"
        "\n"
        "100\ta\\tb\\nc\\\\d\\re\t\n"
        "101\t  blanks kept  \tchosen\r\n"
        "102\t\\\\t is not a tab\n"
        "103\t\t\n"
        "104\t宋体\n"
        "   # an indented hash is not a comment\n");
    QStringList warnings;
    ASSERT_TRUE(DQStringTable::LoadFromFile(name, &warnings));
    // The one warning belongs to the indented hash, which is read as a data line without a tab.
    // The comment after the byte-order mark and the blank line give none.
    EXPECT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_EQ(DQLoadStr(100), QStringLiteral("a\tb\nc\\d\re"));
    EXPECT_EQ(DQLoadStr(101), QStringLiteral("  blanks kept  "));
    EXPECT_EQ(DQLoadStr(102), QStringLiteral("\\t is not a tab"));
    EXPECT_TRUE(DQStringTable::Contains(103));
    EXPECT_TRUE(DQLoadStr(103).isEmpty());
    EXPECT_EQ(DQLoadStr(104), QStringLiteral("宋体"));
    EXPECT_EQ(DQStringTable::Ids(), (QList<int>{100, 101, 102, 103, 104}));
}

TEST_F(StringTable, MalformedLinesAreSkippedWithAWarning)
{
    struct Case { const char *line; const char *why; };
    // Each line breaks one rule and is paired with a word that its warning must contain. In the
    // UTF-8 case, C3 opens a two-byte character but 28 cannot continue it.
    const Case bad[] = {
        {"no tab at all", "no text field"},
        {"12a\ttext", "identifier"},
        {"-5\ttext", "identifier"},
        {"65536\ttext", "identifier"},
        {"999999999999\ttext", "identifier"},
        {"\ttext", "identifier"},
        {"7\tbad \\q escape", "escape"},
        {"8\ttrailing backslash\\", "escape"},
        {"9\ttext\tchosen\textra", "too many fields"},
        {"10\t\xC3\x28 broken utf-8", "UTF-8"},
        {"11\tsecond", "more than once"},
    };
    QByteArray bytes = "11\tfirst\n";
    for (const Case &c : bad)
        bytes += QByteArray(c.line) + "\n";
    bytes += "12\tlast line without newline";
    const QString name = writeFile(bytes);

    QStringList warnings;
    ASSERT_TRUE(DQStringTable::LoadFromFile(name, &warnings));
    // An ASSERT, because the loop indexes the warnings by case. They have to come in the order of
    // the lines.
    ASSERT_EQ(warnings.size(), qsizetype(std::size(bad))) << warnings.join('\n').toStdString();
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_TRUE(warnings[qsizetype(i)].contains(QLatin1StringView(bad[i].why)))
            << warnings[qsizetype(i)].toStdString();
    // Line numbers point at the offending line.
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("line 2"))) << warnings[0].toStdString();

    EXPECT_EQ(DQStringTable::Ids(), (QList<int>{11, 12}));
    EXPECT_EQ(DQLoadStr(11), QStringLiteral("first"));
    EXPECT_EQ(DQLoadStr(12), QStringLiteral("last line without newline"));
    EXPECT_TRUE(DQLoadStr(10).isEmpty());
}

TEST_F(StringTable, UnreadableFileKeepsTheCurrentTable)
{
    const QString good = writeFile("1\tone\n");
    // A table of one line, which is easy to tell from the shipped one: if a failed load fell back
    // to that, the count below would not be 1.
    ASSERT_TRUE(DQStringTable::LoadFromFile(good));

    QStringList warnings;
    EXPECT_FALSE(DQStringTable::LoadFromFile(dir.filePath(QStringLiteral("missing.tsv")), &warnings));
    EXPECT_EQ(warnings.size(), 1);

    // An oversized file is refused before it is read.
    const QString huge = writeFile("2\ttwo\n");
    {
        QFile f(huge);
        // Stretches the file to one byte over the limit. The valid line stays at its front, so a
        // load that went ahead would be seen in the table.
        ASSERT_TRUE(f.resize(DQStringTable::MaxFileSize + 1));
    }
    EXPECT_FALSE(DQStringTable::LoadFromFile(huge, &warnings));
    // Two and not one: a load adds its warnings to the caller's list and does not clear it.
    EXPECT_EQ(warnings.size(), 2);

    EXPECT_EQ(DQStringTable::Count(), 1);
    EXPECT_EQ(DQLoadStr(1), QStringLiteral("one"));

    // Reset goes back to the shipped table.
    DQStringTable::Reset();
    EXPECT_EQ(DQLoadStr(47206), QStringLiteral("错误"));
}

TEST_F(StringTable, FirstUseFromManyThreadsSeesOneTable)
{
    // Resets before the threads start, so that their lookups are the first ones after it.
    DQStringTable::Reset();
    const int threads = 8;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<QString> results(threads);
    std::vector<int> counts(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            results[i] = DQLoadStr(47444);
            counts[i] = DQStringTable::Count();
        });
    // The results may be read only after the joins. A std::thread destroyed while still joinable
    // would also end the process.
    for (std::thread &t : pool)
        t.join();
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(results[i], QStringLiteral("宋体"));
        EXPECT_EQ(counts[i], counts[0]);
    }
    // Equal counts could also mean that all threads saw a table that was equally incomplete; the
    // lower bound rules that out.
    EXPECT_GT(counts[0], 900);
}
