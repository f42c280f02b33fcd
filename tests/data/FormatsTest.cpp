/*
 * Checks the text and number helpers in data/Formats: reading the number at the start of a text,
 * day-first date parsing with a two-digit-year window, fixed date patterns, amount formatting and
 * rounding, zero-padded integers, and Windows-1252 lines ending in CRLF. Parameterised suites pair
 * an input with every expected result, and PrintTo overloads make gtest name a failing case by its
 * input. A testsupport::FixedClock built with a chosen date fixes the "today" that two-digit years
 * are read against, both in the fixture and in each loop iteration that builds its own.
 */
#include "data/Formats.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>

namespace {

// One input text and every reading expected from leadingNumber; text is the matched prefix, empty
// when no number starts the input.
struct LeadingCase
{
    const char *input;
    const char *text;
    // The integer part, cut toward zero, so "-9.99" gives -9.
    std::int64_t whole;
    // The value times 10000, rounded half away from zero past the fourth decimal: "1.99995" is
    // 19999.5 units, which rounds to 20000.
    std::int64_t tenThousandths;
    double asDouble;
};

// gtest picks up this overload to print a parameter in failure messages, so a case is shown by its
// quoted input.
void PrintTo(const LeadingCase &c, std::ostream *os)
{
    *os << '"' << c.input << '"';
}

class LeadingNumberTest : public ::testing::TestWithParam<LeadingCase>
{
};

TEST_P(LeadingNumberTest, ReadsTheNumberAtTheStart)
{
    const LeadingCase &c = GetParam();
    const LeadingNumber n = leadingNumber(QString::fromUtf8(c.input));
    EXPECT_EQ(n.text(), QString::fromUtf8(c.text));
    // isEmpty must agree with the expected prefix being empty, so a lone sign or point counts as
    // no number.
    EXPECT_EQ(n.isEmpty(), QByteArray(c.text).isEmpty());
    EXPECT_EQ(n.toInt64(), c.whole);
    EXPECT_EQ(n.toTenThousandths(), c.tenThousandths);
    EXPECT_DOUBLE_EQ(n.toDouble(), c.asDouble);
    // Every case in this suite is small enough to fit in ten-thousandths.
    EXPECT_TRUE(n.fitsTenThousandths());
}

// Leading spaces are skipped ("   42abc" gives 42). A sign counts only directly before a digit or
// point ("- 3" gives nothing). A point needs a digit on at least one side (".5" and "5." are read,
// "-." is not). Reading stops at a comma or a second point, so "1,234.50" reads as 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberTest,
    ::testing::Values(LeadingCase{"12.50", "12.50", 12, 125000, 12.5},
                      LeadingCase{"-3", "-3", -3, -30000, -3.0}, LeadingCase{"1,234.50", "1", 1, 10000, 1.0},
                      LeadingCase{"Not in use", "", 0, 0, 0.0}, LeadingCase{"____.__-", "", 0, 0, 0.0},
                      LeadingCase{"", "", 0, 0, 0.0}, LeadingCase{"   42abc", "42", 42, 420000, 42.0},
                      LeadingCase{"0000000042", "0000000042", 42, 420000, 42.0},
                      LeadingCase{"+7", "+7", 7, 70000, 7.0}, LeadingCase{"-", "", 0, 0, 0.0},
                      LeadingCase{"-.", "", 0, 0, 0.0}, LeadingCase{".5", ".5", 0, 5000, 0.5},
                      LeadingCase{"5.", "5.", 5, 50000, 5.0}, LeadingCase{"1.2.3", "1.2", 1, 12000, 1.2},
                      LeadingCase{"12_", "12", 12, 120000, 12.0}, LeadingCase{"- 3", "", 0, 0, 0.0},
                      LeadingCase{"-9.99", "-9.99", -9, -99900, -9.99},
                      // Beyond four decimals: half away from zero.
                      LeadingCase{"0.00005", "0.00005", 0, 1, 0.00005},
                      LeadingCase{"-0.00005", "-0.00005", 0, -1, -0.00005},
                      LeadingCase{"0.000049", "0.000049", 0, 0, 0.000049},
                      LeadingCase{"1.99995", "1.99995", 1, 20000, 1.99995}));

// Values beyond int64 clamp to its maximum or minimum instead of wrapping, and fitsTenThousandths
// reports whether the scaled amount was representable.
TEST(LeadingNumberLimits, SaturatesInsteadOfOverflowing)
{
    const LeadingNumber huge = leadingNumber(QStringLiteral("99999999999999999999999"));
    EXPECT_EQ(huge.toInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(huge.toTenThousandths(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(huge.fitsTenThousandths());

    const LeadingNumber hugeNegative = leadingNumber(QStringLiteral("-99999999999999999999999"));
    EXPECT_EQ(hugeNegative.toInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(hugeNegative.toTenThousandths(), std::numeric_limits<std::int64_t>::min());

    // The largest amount that still fits, and one beyond it.
    EXPECT_TRUE(leadingNumber(QStringLiteral("922337203685477.5807")).fitsTenThousandths());
    // 922337203685477.5807 is the int64 maximum divided by 10000, so one more ten-thousandth is
    // too many.
    EXPECT_FALSE(leadingNumber(QStringLiteral("922337203685477.5808")).fitsTenThousandths());
    // The fifth decimal rounds half away from zero to .5808, which already overflows.
    EXPECT_FALSE(leadingNumber(QStringLiteral("922337203685477.58075")).fitsTenThousandths());
    EXPECT_TRUE(leadingNumber(QStringLiteral("-922337203685477.5808")).fitsTenThousandths());
    // The negative limit is one unit larger in magnitude, so -922337203685477.5808 scales exactly
    // to the int64 minimum.
    EXPECT_EQ(leadingNumber(QStringLiteral("-922337203685477.5808")).toTenThousandths(),
              std::numeric_limits<std::int64_t>::min());
    // The whole part fits an int64 even where the amount does not.
    EXPECT_EQ(leadingNumber(QStringLiteral("9223372036854775807")).toInt64(),
              std::numeric_limits<std::int64_t>::max());
}

struct DateCase
{
    const char *input;
    // An invalid QDate means the text is refused.
    QDate expected; // invalid: refused
};

void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << '"' << c.input << '"';
}

// In 2024 two-digit years are read as 1945-2044.
class ParseDayFirstDateTest : public ::testing::TestWithParam<DateCase>
{
protected:
    // Pins today to 2024-06-01 for every case of the suite.
    testsupport::FixedClock clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};
};

TEST_P(ParseDayFirstDateTest, ReadsDayFirst)
{
    EXPECT_EQ(parseDayFirstDate(QString::fromUtf8(GetParam().input)), GetParam().expected);
}

// Day always comes first. The separator may be '/', '-' or '.', but one text must use only one
// kind ("15/06-2010" is refused). The year must have two or four digits, so "1/2/200" is refused.
// Calendar validity is checked: 29/02 passes only in a leap year, and day 00 fails. Placeholder
// underscores and year-first texts are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDayFirstDateTest,
    ::testing::Values(DateCase{"05/04/2024", QDate(2024, 4, 5)}, DateCase{"5/4/2024", QDate(2024, 4, 5)},
                      DateCase{"05/04/24", QDate(2024, 4, 5)},
                      DateCase{"12/13/2005", QDate()}, // never month first
                      DateCase{"13/12/2005", QDate(2005, 12, 13)}, DateCase{"01/01/00", QDate(2000, 1, 1)},
                      DateCase{"31/12/44", QDate(2044, 12, 31)}, DateCase{"01/01/45", QDate(1945, 1, 1)},
                      DateCase{"31/12/99", QDate(1999, 12, 31)}, DateCase{"15-06-2010", QDate(2010, 6, 15)},
                      DateCase{"15.06.10", QDate(2010, 6, 15)}, DateCase{"15/06-2010", QDate()},
                      DateCase{"29/02/2023", QDate()}, DateCase{"29/02/2024", QDate(2024, 2, 29)},
                      DateCase{"00/01/2024", QDate()}, DateCase{"__/__/____", QDate()},
                      DateCase{"12/05/____", QDate()}, DateCase{"1/2/200", QDate()}, DateCase{"", QDate()},
                      DateCase{"2024/04/05", QDate()}));

// The window is the hundred years ending twenty years after today's year. In 2026 it is 1947-2046,
// so 46 gives 2046 and 47 gives 1947. In 2080 it is 1981-2100, so 00 gives 2100. On 1999-12-31 it
// is 1920-2019.
TEST(TwoDigitYears, AreReadInTheHundredYearsEndingTwentyYearsAhead)
{
    const struct
    {
        QDate today;
        int twoDigits;
        int year;
    } cases[] = {
        {QDate(2026, 3, 1), 46, 2046},   {QDate(2026, 3, 1), 47, 1947}, {QDate(2026, 3, 1), 0, 2000},
        {QDate(2030, 6, 1), 30, 2030},   {QDate(2030, 6, 1), 50, 2050}, {QDate(2030, 6, 1), 51, 1951},
        {QDate(2080, 1, 1), 0, 2100},    {QDate(2080, 1, 1), 1, 2001},  {QDate(1999, 12, 31), 19, 2019},
        {QDate(1999, 12, 31), 20, 1920},
    };
    for (const auto &c : cases) {
        // A fresh clock per case, so each iteration reads years against its own today.
        const testsupport::FixedClock clock(QDateTime(c.today, QTime(12, 0)));
        EXPECT_EQ(expandTwoDigitYear(c.twoDigits), c.year) << c.twoDigits << " in " << c.today.year();
        // Zero-pads the two digits, so 0 becomes "01/02/00", which is 1 February read day first.
        const QString text = QStringLiteral("01/02/%1").arg(c.twoDigits, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(parseDayFirstDate(text), QDate(c.year, 2, 1)) << qPrintable(text);
    }
}

// Each pattern zero-pads day and month and pads the year to its width (999 becomes "0999"). An
// invalid date gives an empty string in every form.
TEST(DateForms, WriteFixedPatterns)
{
    const QDate d(2024, 3, 5);
    EXPECT_EQ(formatDdMmYy(d), QStringLiteral("05/03/24"));
    EXPECT_EQ(formatDdMmYyyy(d), QStringLiteral("05/03/2024"));
    EXPECT_EQ(formatYyyyMmDd(d), QStringLiteral("2024/03/05"));
    EXPECT_EQ(formatMmDdYy(QDate(2024, 4, 5)), QStringLiteral("04/05/24"));
    EXPECT_EQ(formatDdMmYyyyCompact(QDate(2024, 3, 15)), QStringLiteral("15032024"));
    EXPECT_EQ(formatDdMmYy(QDate(2000, 1, 1)), QStringLiteral("01/01/00"));
    EXPECT_EQ(formatYyyyMmDd(QDate(999, 12, 31)), QStringLiteral("0999/12/31"));
    for (const QString &s : {formatDdMmYy(QDate()), formatDdMmYyyy(QDate()), formatYyyyMmDd(QDate()),
                             formatMmDdYy(QDate()), formatDdMmYyyyCompact(QDate())})
        EXPECT_TRUE(s.isEmpty());
}

struct AmountCase
{
    // An amount in ten-thousandths of a unit, the scale leadingNumber produces.
    std::int64_t tenThousandths;
    const char *expected;
};

void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.tenThousandths;
}

class FormatAmountTest : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(FormatAmountTest, WritesTwoDecimals)
{
    EXPECT_EQ(formatAmount(GetParam().tenThousandths), QString::fromLatin1(GetParam().expected));
}

// Rounds to hundredths half away from zero, with no digit grouping. A result that rounds to zero
// loses its sign (-10 gives "0.00"). 19950 is 1.995, which gives "2.00". The int64 limits end in
// 07 and 08 ten-thousandths, both below a half, so they print as .58.
INSTANTIATE_TEST_SUITE_P(
    Amounts, FormatAmountTest,
    ::testing::Values(AmountCase{50000, "5.00"}, AmountCase{5000, "0.50"}, AmountCase{0, "0.00"},
                      AmountCase{12345000, "1234.50"}, AmountCase{12345678900, "1234567.89"}, // no grouping
                      AmountCase{-30000, "-3.00"}, AmountCase{50, "0.01"}, // a half rounds away from zero
                      AmountCase{-50, "-0.01"}, AmountCase{49, "0.00"},
                      AmountCase{-10, "0.00"}, // rounds to zero: no sign
                      AmountCase{-49, "0.00"}, AmountCase{19950, "2.00"}, AmountCase{-19950, "-2.00"},
                      AmountCase{std::numeric_limits<std::int64_t>::max(), "922337203685477.58"},
                      AmountCase{std::numeric_limits<std::int64_t>::min(), "-922337203685477.58"}));

// The result stays in ten-thousandths, rounded to a multiple of 100. The int64 minimum ends in
// ...5808; 08 is under 50, so it rounds toward zero to ...5800, which is the minimum plus 8, and
// nothing overflows.
TEST(RoundToHundredths, HalvesGoAwayFromZero)
{
    EXPECT_EQ(roundToHundredths(12345), 12300);
    EXPECT_EQ(roundToHundredths(12350), 12400);
    EXPECT_EQ(roundToHundredths(-12350), -12400);
    EXPECT_EQ(roundToHundredths(-12349), -12300);
    EXPECT_EQ(roundToHundredths(std::numeric_limits<std::int64_t>::min()),
              std::numeric_limits<std::int64_t>::min() + 8);
}

// The magnitude is padded to at least two digits, with the sign put before the padding (-6 gives
// "-06"). The int minimum prints in full.
TEST(FormatZeroHash, AtLeastTwoDigits)
{
    const std::pair<int, const char *> cases[] = {
        {7, "07"},
        {13, "13"},
        {-6, "-06"},
        {0, "00"},
        {-13, "-13"},
        {123, "123"},
        {std::numeric_limits<int>::min(), "-2147483648"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(formatZeroHash(value), QString::fromLatin1(expected)) << value;
}

TEST(Windows1252, LinesEndInCrLfTheLastIncluded)
{
    // Every line, the last included, gets CRLF; an empty list gives no bytes at all.
    EXPECT_EQ(windows1252Lines({QStringLiteral("Header|2024/03/15"), QStringLiteral("NilReturn")}),
              QByteArray("Header|2024/03/15\r\nNilReturn\r\n"));
    EXPECT_EQ(windows1252Lines({}), QByteArray());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // In Windows-1252 the pound sign is the single byte 0xA3.
    EXPECT_TRUE(writeWindows1252Line(buffer, QStringLiteral("£5")));
    // An empty line still writes its CRLF.
    EXPECT_TRUE(writeWindows1252Line(buffer, QString()));
    EXPECT_EQ(buffer.data(), QByteArray("\xA3"
                                        "5\r\n\r\n"));

    QBuffer closed;
    // A buffer that was never opened cannot be written, so the call returns false.
    EXPECT_FALSE(writeWindows1252Line(closed, QStringLiteral("x")));
}

} // namespace
