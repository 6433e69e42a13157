// Random and mutated inputs for every reader of outside bytes and text in
// platform/core. A fixed seed keeps runs repeatable; what is checked is that
// nothing crashes, hangs, allocates without bound or fails with anything but
// this system's own exceptions, plus the round trips that must hold.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/core/Codecs.h"
#include "platform/core/IniFile.h"
#include "platform/core/Stream.h"
#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Variant.h"
#include "tests/support/ByteMutator.h"

namespace {

// Source of all random input in these tests. Every draw advances the one generator, so a call
// added or moved inside a test changes all inputs drawn after it. The standard leaves the
// distributions' algorithms open, so a seed repeats its inputs for a given standard library and
// may not on another.
class TFuzz
{
public:
    explicit TFuzz(uint32_t seed) : FRng(seed) {}

    // Gives 0 to n - 1. n must be at least 1, since the distribution needs a range whose lower end
    // is not above its upper end.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRng); }
    // Chance(30) holds for the draws 0 to 29, which is 30 in 100.
    bool Chance(int percent) { return Below(100) < percent; }

    QByteArray Bytes(int maxLen)
    {
        // The + 1 makes maxLen itself reachable, and a length of 0 gives the empty input its turn.
        QByteArray b(Below(maxLen + 1), '\0');
        for (char &c : b)
            c = static_cast<char>(Below(256));
        return b;
    }

    // A few random edits of a valid input, with the characters the text
    // readers treat specially among the inserted bytes.
    QByteArray Mutate(const QByteArray &b) { return DQMutateBytes(FRng, b, 6, "\r\n[=;\t\\\"'%"); }

    // Text from a small alphabet that exercises a parser's special characters.
    QString Text(const QString &alphabet, int maxLen)
    {
        QString s;
        const int n = Below(maxLen + 1);
        // Picks are uniform over positions, so a character repeated in the alphabet comes up more
        // often. The alphabet must not be empty.
        for (int i = 0; i < n; ++i)
            s += alphabet[Below(int(alphabet.size()))];
        return s;
    }

    double Number()
    {
        // Values that plain random draws would hardly hit: signed zero, a subnormal, numbers near
        // the overflow limit, NaN and the infinities, and two dates beside the limits that the
        // date tests below check.
        static const double specials[] = {0.0, -0.0, 0.5, -2.5, 1e-320, 1e308, -1e308, 1e15, 123456789.125,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(), 2958465.99999999, -693594.5, 1e9};
        if (Chance(30))
            return specials[Below(int(std::size(specials)))];
        // Scales a fraction between -1 and 1 by a power of two from -70 to 69, so tiny and huge
        // magnitudes turn up about equally often.
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(FRng), Below(140) - 70);
    }

private:
    std::mt19937 FRng;
};

// Runs f; only this system's exceptions may come out of it.
template <typename F>
bool OwnErrorsOnly(F &&f)
{
    // An exception ends f at the throwing call, so the checks after it in f do not run for that
    // input. A fatal ASSERT inside f leaves just f, and the result is still true.
    try {
        f();
    } catch (const Exception &) {
    } catch (const std::exception &e) {
        // Records a failure without stopping the test; the false result lets a caller stop by
        // wrapping the call in ASSERT_TRUE.
        ADD_FAILURE() << "foreign exception: " << e.what();
        return false;
    } catch (...) {
        ADD_FAILURE() << "unknown exception";
        return false;
    }
    return true;
}

// The loaders report malformed lines through Qt's log; thousands of them
// would bury the test output.
class TQuietLog
{
public:
    // The message handler is global to the process, so the previous one is kept and put back by
    // the destructor, also when an ASSERT leaves the test early.
    TQuietLog() : FOld(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {})) {}
    ~TQuietLog() { qInstallMessageHandler(FOld); }

private:
    QtMessageHandler FOld;
};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate matters because the same path is written again each round: a shorter input must not
    // keep the tail of a longer one. A failed ASSERT returns from this helper, not from the test
    // that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList Lines(const TStrings &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

} // namespace

TEST(ByteReaderFuzz, TextDecodersTakeAnyBytes)
{
    TFuzz fuzz(20261212);
    // One valid text for each encoding the decoders are tried on, so that edits land close to real
    // input. The UTF-16 sample passes its length of 4 because it contains zero bytes, which would
    // end a plain C string.
    const QByteArray seeds[] = {
        UnicodeToGbk(QString::fromUtf8("宋体 打印机 €½ abc")),
        QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("针打=宋体\r\n").toUtf8(),
        QByteArray("\xFF\xFE") + QByteArray("a\0b\0", 4),
        QByteArray("\x81\x30\x81\x30\x95\x32\x82\x36"), // four-byte GB18030 sequences
    };
    for (int i = 0; i < 3000; ++i) {
        // Below(4) must match the number of seeds above.
        const QByteArray bytes = fuzz.Chance(50) ? fuzz.Bytes(64) : fuzz.Mutate(seeds[fuzz.Below(4)]);
        OwnErrorsOnly([&] {
            const QString gbk = GbkToUnicode(bytes);
            // At most one UTF-16 unit per byte.
            EXPECT_LE(gbk.size(), bytes.size());
            const QString text = DecodeText(bytes);
            EXPECT_LE(text.size(), bytes.size());
            // Valid UTF-8 without a byte order mark decodes losslessly.
            if (IsValidUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE")) {
                EXPECT_EQ(text.toUtf8(), bytes);
            }
            // Whatever GBK can hold comes back unchanged.
            const QByteArray again = UnicodeToGbk(gbk);
            // The first decoding may hold characters that GBK cannot store, so the original is not
            // compared. After one trip through GBK the text must be stable: a further trip has to
            // return the same text.
            EXPECT_EQ(GbkToUnicode(UnicodeToGbk(GbkToUnicode(again))), GbkToUnicode(again));
        });
    }
}

TEST(ByteReaderFuzz, StringListsReadAnyStreamAndRoundTrip)
{
    TFuzz fuzz(7);
    const QString alphabet = QString::fromUtf8("ab ,\"\t\r\n\x01=宋");
    for (int i = 0; i < 1500; ++i) {
        TMemoryStream stream;
        const QByteArray bytes = fuzz.Bytes(80);
        stream.WriteBuffer(bytes.constData(), bytes.size());
        // Positions run from 0 to one past the end, so loading also starts in mid-stream, at the
        // end and beyond it.
        stream.SetPosition(fuzz.Below(int(bytes.size()) + 2));
        TStringList list;
        ASSERT_TRUE(OwnErrorsOnly([&] { list.LoadFromStream(&stream); }));
        // Every line but the last needs at least one byte for its break, hence bytes + 1 at most.
        EXPECT_LE(list.Count(), bytes.size() + 1);

        // Text and CommaText give back the lines they were made from.
        QStringList lines;
        const int n = fuzz.Below(5);
        for (int k = 0; k < n; ++k)
            lines << fuzz.Text(alphabet, 6);
        TStringList source, copy;
        for (const QString &s : lines)
            source.Add(s);
        // CommaText must carry commas, quotes, blanks and even line breaks inside a line, so the
        // list has to come back exactly.
        copy.SetCommaText(source.CommaText());
        EXPECT_EQ(Lines(copy), lines) << source.CommaText().toStdString();
        copy.SetText(source.Text());
        QStringList split;
        // Text cannot tell a break inside a line from one between lines, so the expected lines are
        // split first. The pair \r\n stands first in the pattern to count as one break: a\r\nb
        // gives 2 pieces, not 3. The lines a\rb and c together give 3.
        for (const QString &s : lines)
            split << s.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        EXPECT_EQ(Lines(copy).size(), split.size()) << source.Text().toStdString();

        // Parsing arbitrary delimited text always ends.
        TStringList parsed;
        OwnErrorsOnly([&] { parsed.SetDelimitedText(fuzz.Text(alphabet, 20)); });
    }
}

TEST(ByteReaderFuzz, IniFilesAndStringTablesLoadAnyBytes)
{
    TQuietLog quiet;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("fuzz.ini"));
    const QString tablePath = dir.filePath(QStringLiteral("fuzz.tsv"));
    // The string table is shared by the whole process. Resetting it in a destructor keeps fuzzed
    // texts out of later tests, even after a failed ASSERT.
    struct TRestoreTable
    {
        ~TRestoreTable() { DQStringTable::Reset(); }
    } restore;

    TFuzz fuzz(42);
    // Holds the awkward forms on purpose: blanks around the equals sign, k written twice, a
    // reversed line break, an empty section name, an empty key and a bracket inside a name.
    const QByteArray iniSeed = QString::fromUtf8("; c\r\n[打印]\r\n针打 = 宋体\r\n[S]\nk=1\n k = 2 \n\r[]\n=x\n[a]b]\nz=\n")
                                   .toUtf8();
    // Tab-separated lines with escapes, mixed line ends and the edge of the identifier range:
    // 65535 fits in 16 bits and 70000 does not.
    const QByteArray tableSeed("# c\n45000\t\xE6\x9F\xA5\\t\\n\tchosen\n45001\tx\\\\y\r\n65535\tlast\n70000\tbad\n");
    for (int i = 0; i < 400; ++i) {
        const QByteArray ini = fuzz.Chance(30) ? fuzz.Bytes(120) : fuzz.Mutate(iniSeed);
        WriteFile(iniPath, ini);
        OwnErrorsOnly([&] {
            TIniFile file(iniPath);
            for (const QString &section : file.ReadSections()) {
                EXPECT_TRUE(file.SectionExists(section));
                const QStringList names = file.ReadSection(section);
                const QStringList values = file.ReadSectionValues(section);
                // Guards the indexing of values below; on a mismatch it leaves the lambda and the
                // loop goes on with the next input.
                ASSERT_EQ(names.size(), values.size());
                for (qsizetype k = 0; k < names.size(); ++k) {
                    EXPECT_TRUE(file.ValueExists(section, names[k]));
                    // Ties the two ways of reading together: whatever the loader makes of a
                    // damaged line or a repeated key, the section listing and the single lookup
                    // must agree.
                    EXPECT_EQ(values[k], names[k] + u'=' + file.ReadString(section, names[k], QString()));
                }
            }
        });

        const QByteArray table = fuzz.Chance(30) ? fuzz.Bytes(120) : fuzz.Mutate(tableSeed);
        WriteFile(tablePath, table);
        OwnErrorsOnly([&] {
            QStringList warnings;
            if (DQStringTable::LoadFromFile(tablePath, &warnings)) {
                // Never more texts than lines, identifiers ascending and 16-bit.
                EXPECT_LE(DQStringTable::Count(), table.count('\n') + 1);
                const QList<int> ids = DQStringTable::Ids();
                for (qsizetype k = 0; k < ids.size(); ++k) {
                    EXPECT_TRUE(ids[k] >= 0 && ids[k] <= DQStringTable::MaxId);
                    if (k > 0) {
                        // Strictly less, so a repeated identifier fails as well as a wrong order.
                        EXPECT_LT(ids[k - 1], ids[k]);
                    }
                }
            }
        });
    }
}

TEST(ByteReaderFuzz, NumberAndDateParsersTakeAnyText)
{
    TFuzz fuzz(1899);
    const QString alphabet = QStringLiteral("0123456789+-.,eE$xX :AMPamp\t/");
    for (int i = 0; i < 4000; ++i) {
        const QString s = fuzz.Text(alphabet, 14);
        OwnErrorsOnly([&] {
            int32_t i32 = 0;
            // The Try form and the throwing form must agree on every text: the same value on
            // success, EConvertError on refusal.
            if (TryStrToInt(s, i32))
                EXPECT_EQ(StrToInt(s), i32);
            else
                EXPECT_THROW(StrToInt(s), EConvertError);
            int64_t i64 = 0;
            if (TryStrToInt64(s, i64)) {
                EXPECT_EQ(StrToInt64(IntToStr(i64)), i64);
            }
            double d = 0;
            if (TryStrToFloat(s, d)) {
                // Words and overflowing exponents must not get through as NaN or infinity.
                EXPECT_TRUE(std::isfinite(d)) << s.toStdString();
                EXPECT_EQ(StrToFloat(s), d);
            } else {
                EXPECT_THROW(StrToFloat(s), EConvertError);
            }
            int64_t curr = 0;
            if (TryStrToCurr(s, curr)) {
                EXPECT_EQ(StrToCurr(CurrToStr(curr)), curr);
            }
            bool b = false;
            // The result is not looked at; the call is there to show that no foreign exception
            // comes out.
            TryStrToBool(s, b);
            double dt = 0;
            if (TryStrToDateTime(s, dt)) {
                EXPECT_TRUE(std::isfinite(dt));
                // Accepted dates lie from -693594 up to, but not including, 2958466, so a time of
                // day on the last day still fits.
                EXPECT_GE(dt, -693594.0);
                EXPECT_LT(dt, 2958466.0);
            }
            if (TryStrToDate(s, dt)) {
                EXPECT_EQ(StrToDate(DateToStr(dt)), dt) << s.toStdString();
            }
            if (TryStrToTime(s, dt)) {
                // A time is a fraction of a day, 18:00 being 0.75, so it stays below 1.
                EXPECT_GE(dt, 0.0);
                EXPECT_LT(dt, 1.0);
            }
        });
    }
}

TEST(ByteReaderFuzz, FormattersTakeAnyPatternAndValue)
{
    TFuzz fuzz(45000);
    // The percent sign is repeated so that format specifiers, and not just plain text, come up
    // often.
    const QString formatChars = QStringLiteral("%%%%:-*.0123456789dusxefgnmpDSX a'");
    const QString floatChars = QStringLiteral("#0.,;E+-e'\"x %");
    const QString dateChars = QStringLiteral("yymmddhhnnsszzaAmMpP/:ctT'\" ge");
    for (int i = 0; i < 3000; ++i) {
        // One argument of each kind, so a specifier meets both fitting and wrong types. Shifting a
        // number below 100000 by 40 bits goes far past 32 bits and still fits in 64.
        const TVarRecList args = {
            TVarRec(fuzz.Below(2000) - 1000), TVarRec(fuzz.Number()), TVarRec(QStringLiteral("ab")),
            TVarRec(static_cast<long long>(fuzz.Below(100000)) << 40), TVarRec::Currency(fuzz.Below(1 << 30)),
            TVarRec(QChar(u'z')), TVarRec(true)};
        const QString fmt = fuzz.Text(formatChars, 12);
        OwnErrorsOnly([&] {
            try {
                const QString out = Format(fmt, args);
                // Widths and precisions are capped, so the text is too.
                EXPECT_LE(out.size(), fmt.size() + fmt.count(u'%') * 1000400) << fmt.toStdString();
            } catch (const EConvertError &) {
            }
        });

        const double value = fuzz.Number();
        const QString pattern = fuzz.Text(floatChars, 14);
        OwnErrorsOnly([&] {
            const QString out = FormatFloat(pattern, value);
            EXPECT_LE(out.size(), pattern.size() * 4 + 700) << pattern.toStdString();
            FormatCurr(pattern, static_cast<int64_t>(fuzz.Below(1 << 30)) * (fuzz.Chance(50) ? -77 : 13));
            // Precision and digits run from -10 to 29, so negative and oversized requests are
            // included.
            FloatToStrF(value, TFloatFormat(fuzz.Below(5)), fuzz.Below(40) - 10, fuzz.Below(40) - 10);
        });

        const QString datePattern = fuzz.Text(dateChars, 14);
        // Most values are scaled up so that more of them land on distant days; the rest stay as
        // drawn.
        const double when = fuzz.Chance(70) ? fuzz.Number() * 1e5 : fuzz.Number();
        OwnErrorsOnly([&] {
            const QString out = FormatDateTime(datePattern, when);
            EXPECT_LE(out.size(), datePattern.size() * 60 + 60) << datePattern.toStdString();
            // Inside the calendar, the day decodes and encodes back (a time
            // that rounds to midnight moves on to the next day).
            int y = 0, m = 0, d = 0;
            DecodeDate(when, y, m, d);
            // Outside this range the day is decoded but not compared. NaN fails both comparisons
            // and is left out too.
            if (std::fabs(when) < 2958465.0 && when >= -693593.0) {
                double back = 0;
                ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << when;
                // The whole part is the day, cut towards zero. A value such as 45000.9999999999
                // may round to midnight and decode as 45001, which is why one day more is
                // accepted.
                EXPECT_TRUE(back == std::trunc(when) || back == std::trunc(when) + 1) << when;
            }
        });
    }
}

TEST(ByteReaderFuzz, VariantConversionsAndOperationsTakeAnyText)
{
    TFuzz fuzz(30);
    const QString alphabet = QStringLiteral("0123456789+-.,eE$x TrueFals");
    const VarType codes[] = {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varBoolean,
                             varShortInt, varByte, varWord, varLongWord, varInt64, varUString, varOleStr};
    const TVarOp ops[] = {opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus, opShiftLeft,
                          opShiftRight, opAnd, opOr, opXor, opCmpEQ, opCmpLT};
    // Draws from the same generator by reference, so both operands continue the test's one
    // sequence.
    auto randomValue = [&]() -> Variant {
        switch (fuzz.Below(6)) {
        case 0: return Variant(fuzz.Text(alphabet, 10));
        case 1: return Variant(fuzz.Number());
        case 2: return Variant(int32_t(fuzz.Below(2000) - 1000));
        // The number is below 2^30 and the shift at most 32, so the result stays below 2^62 and
        // cannot overflow.
        case 3: return Variant::FromCurrency(int64_t(fuzz.Below(1 << 30)) << fuzz.Below(33));
        case 4: return Variant::FromDate(fuzz.Number());
        default: return fuzz.Chance(50) ? Variant::Null() : Variant(fuzz.Chance(50));
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const Variant a = randomValue();
        const Variant b = randomValue();
        // Each operation has its own wrapper: a refused cast must not keep the operations after it
        // from running on the same two values.
        OwnErrorsOnly([&] { a.CastTo(codes[fuzz.Below(int(std::size(codes)))]); });
        OwnErrorsOnly([&] { VarBinaryOp(a, b, ops[fuzz.Below(int(std::size(ops)))]); });
        OwnErrorsOnly([&] { VarCompareValue(a, b); });
        OwnErrorsOnly([&] { VarUnaryOp(a, fuzz.Chance(50) ? opNegate : opNot); });
    }
}
