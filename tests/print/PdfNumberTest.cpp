// Numbers and bytes of PDF content streams: the fast formatting must give
// exactly the bytes of the plain routine it replaced (kept here as the
// reference), and the growing buffer must keep what was appended.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/print/PdfDocument.h"

namespace {

// The reference: scale, round half away from zero, split, strip zeros.
QByteArray PdfReferenceNumber(double v, int Decimals)
{
    static constexpr long long scales[] = {1, 10, 100, 1000, 10000};
    char buf[40];
    char *p = buf;
    if (!std::isfinite(v) || std::abs(v) > 1e12)
        v = 0;
    const long long scale = scales[std::clamp(Decimals, 0, 4)];
    long long n = std::llround(v * double(scale));
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    long long whole = n / scale;
    long long frac = n % scale;
    p = std::to_chars(p, buf + sizeof buf, whole).ptr;
    if (frac) {
        *p++ = '.';
        for (long long s = scale / 10; s > 0 && frac; s /= 10) {
            *p++ = char('0' + frac / s);
            frac %= s;
        }
    }
    if (p - buf == 2 && buf[0] == '-' && buf[1] == '0')
        return QByteArray("0");
    return QByteArray(buf, p - buf);
}

QByteArray PdfFastNumber(double v, int Decimals)
{
    char buf[PdfNumberMaxLength];
    const int n = PdfFormatNumber(v, Decimals, buf);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, PdfNumberMaxLength);
    return QByteArray(buf, n);
}

struct PdfNumberCase
{
    double Value;
    int Decimals;
    const char *Expected;
};

TEST(PdfNumberTest, FormatsLikeTheReference)
{
    const double inf = std::numeric_limits<double>::infinity();
    const PdfNumberCase cases[] = {
        {0, 3, "0"},
        {-0.0, 3, "0"},
        {0.0004, 3, "0"},
        {-0.0004, 3, "0"},
        {0.0005, 3, "0.001"},
        {-0.0005, 3, "-0.001"},
        {0.00005, 4, "0.0001"},
        {0.00004999, 4, "0"},
        {1e9, 3, "1000000000"},
        {-1e9, 3, "-1000000000"},
        {1e12, 3, "1000000000000"},
        {-1e12, 4, "-1000000000000"},
        {1e12 + 0.5, 3, "0"},  // beyond a trillion
        {1e13, 3, "0"},
        {-1e15, 0, "0"},
        {inf, 3, "0"},
        {-inf, 3, "0"},
        {std::nan(""), 3, "0"},
        {-7, 3, "-7"},
        {-2.5, 3, "-2.5"},
        {2.5, 0, "3"},  // half away from zero
        {-2.5, 0, "-3"},
        {0.1, 3, "0.1"},
        {0.05, 3, "0.05"},
        {0.001, 3, "0.001"},
        {0.01, 3, "0.01"},
        {1.9995, 3, "2"},  // rounds up into the whole part
        {-1.9996, 3, "-2"},
        {1.23449, 3, "1.234"},
        {1.2345, 4, "1.2345"},
        {0.99995, 4, "1"},
        {0.99994, 4, "0.9999"},
        {1.00005, 4, "1.0001"},
        {1.0001, 3, "1"},
        {12.3456789, 1, "12.3"},
        {12.3456789, 2, "12.35"},
        {12.3456789, 7, "12.3457"},  // at most four decimals
        {12.3456789, -2, "12"},      // at least none
        {128 / 255.0, 3, "0.502"},
        {595.2756, 4, "595.2756"},
        {841.8898, 4, "841.8898"},
        {0.75, 3, "0.75"},
        {-0.75, 3, "-0.75"},
        {1000.0 / 3, 3, "333.333"},
        {123456789.0125, 4, "123456789.0125"},
    };
    for (const PdfNumberCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " with " << c.Decimals << " decimals");
        EXPECT_EQ(PdfReferenceNumber(c.Value, c.Decimals), QByteArray(c.Expected));
        EXPECT_EQ(PdfFastNumber(c.Value, c.Decimals), QByteArray(c.Expected));
    }
}

// Values of every size and sign near whole numbers and rounding steps: the
// fast and the reference routine must agree byte for byte.
TEST(PdfNumberTest, AgreesWithTheReferenceOverASweep)
{
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const double magnitudes[] = {1e-5, 1e-3, 1, 100, 1e4, 1e6, 1e9, 1e11, 1e12, 2e12};
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 5; ++i) {
        const uint64_t r = next();
        const double unit = double(r >> 11) / double(1ULL << 53);  // [0, 1)
        double v = unit * magnitudes[r % std::size(magnitudes)];
        switch ((r >> 4) % 4) {
        case 0: v = std::round(v); break;                     // whole
        case 1: v = std::round(v * 2000) / 2000; break;       // on a half step of 3 decimals
        case 2: v = std::round(v * 20000) / 20000; break;     // of 4 decimals
        default: break;
        }
        if (r & 8)
            v = -v;
        for (int decimals = 0; decimals <= 4; ++decimals) {
            const QByteArray expected = PdfReferenceNumber(v, decimals);
            const QByteArray actual = PdfFastNumber(v, decimals);
            if (expected != actual) {
                ++mismatches;
                ADD_FAILURE() << QByteArray::number(v, 'g', 17).constData() << " with " << decimals << " decimals: expected "
                              << expected.constData() << ", got " << actual.constData();
            }
        }
    }
}

TEST(PdfNumberTest, BufferKeepsWhatWasAppendedAcrossGrowth)
{
    PdfBytes bytes;
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        bytes.AppendNumber(i * 0.37 - 500);
        expected += PdfReferenceNumber(i * 0.37 - 500, 3);
        bytes += ' ';
        expected += ' ';
        bytes.AppendInt(i % 7 == 0 ? std::numeric_limits<long long>::min() + i : -i * 1000003LL);
        expected += QByteArray::number(i % 7 == 0 ? std::numeric_limits<long long>::min() + i : -i * 1000003LL);
        bytes += " <";
        expected += " <";
        bytes.AppendHex4(unsigned(i * 40503));
        expected += QByteArray::number(uint(i * 40503) & 0xFFFF, 16).toUpper().rightJustified(4, '0');
        bytes += "> TJ\n";
        expected += "> TJ\n";
    }
    ASSERT_EQ(bytes.View(), QByteArrayView(expected));

    // A glyph string reopened: the closing bracket chopped, more appended.
    bytes.Clear();
    bytes += "[<0041>";
    bytes.Chop(1);
    bytes.AppendHex4(0x1F600);  // the low 16 bits only
    bytes += '>';
    EXPECT_EQ(bytes.View(), QByteArrayView("[<0041F600>"));
    bytes.Chop(100);
    EXPECT_EQ(bytes.Size(), 0u);
}

// Whole numbers take the integer writer: every digit count and sign, the
// ends of its range and the values just past them, as numbers and as
// integers, must read as the reference writes them.
TEST(PdfNumberTest, WholeNumbersAndIntegersOfEveryLength)
{
    QList<long long> values = {0, 999999999, -999999999, 1000000000, -1000000000, 1000000001, -1000000001,
                               std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (long long p = 1; p <= 100000000; p *= 10)
        for (long long v : {p - 1, p, p + 1, 7 * p + 3})
            values << v << -v;
    PdfBytes bytes;
    QByteArray expected;
    for (long long v : values) {
        bytes.AppendNumber(double(v));
        expected += PdfReferenceNumber(double(v), 3);
        bytes += '|';
        expected += '|';
        bytes.AppendInt(v);
        expected += QByteArray::number(v);
        bytes += '\n';
        expected += '\n';
    }
    bytes.AppendNumber(-0.0);
    expected += "0";
    EXPECT_EQ(bytes.View(), QByteArrayView(expected));
}

TEST(PdfNumberTest, GlyphsOpenOrJoinAString)
{
    PdfBytes bytes;
    bytes += '[';
    bytes.AppendGlyph(0x0041, false);
    bytes.AppendGlyph(0x1F600, true);  // the low 16 bits only
    bytes += ' ';
    bytes.AppendGlyph(0xABCD, false);
    EXPECT_EQ(bytes.View(), QByteArrayView("[<0041F600> <ABCD>"));
}

} // namespace
