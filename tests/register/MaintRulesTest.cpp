/*
 * Tests the pure key and value rules behind the maintenance window's boxes, with no widget
 * involved. ValidValuesOnly takes the amount box's text, its selection and one key. It returns the
 * key to pass on (0 to drop it), whether to beep, and optionally a whole replacement text with a
 * caret place. NumeralsOnly lets digits and backspace through. IsAmountNumber and
 * AmountTenThousandths judge and read the amount on leaving, the latter as a 64-bit count of
 * ten-thousandths or nothing when it overflows. AgeText gives the two-digit age of a day-first
 * date against a given day.
 */
#include "register/MaintRules.h"

#include <gtest/gtest.h>
#include <limits>

using MaintRules::AmountKey;

namespace {

// One key typed into the amount box: the box before, the key, and what the filter decides.
struct AmountCase
{
    const char *name;
    QString text;
    // Caret position and selection length as the box reports them before the key arrives.
    int selStart;
    int selLength;
    int key;
    // The key the filter hands on to the box; 0 means the key is dropped.
    int expectedKey;
    bool beep;
    // Set only when the filter rewrites the whole text itself, as when a point is turned into
    // "0."; otherwise both stay empty.
    std::optional<QString> newText = std::nullopt;
    std::optional<int> newSelStart = std::nullopt;
};

// Lets gtest name a failing case by its name field instead of dumping its bytes.
void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.name;
}

class AmountFilter : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(AmountFilter, decidesTheKey)
{
    const AmountCase &c = GetParam();
    // The filter depends only on text, selection and key, so each case is one call with no box
    // behind it.
    const AmountKey r = MaintRules::ValidValuesOnly(c.text, c.selStart, c.selLength, c.key);
    EXPECT_EQ(r.key, c.expectedKey);
    EXPECT_EQ(r.beep, c.beep);
    EXPECT_EQ(r.newText, c.newText);
    EXPECT_EQ(r.newSelStart, c.newSelStart);
}

// The amount box as clearing leaves it. With the caret at its end and nothing selected, digit,
// sign and point are refused with a beep, while comma and backspace pass.
const QString cleared = QStringLiteral("____.__-");

// A second point or minus beeps unless the selection covers the one already there. With "12.50",
// selecting "50" from 3 and typing '.' beeps because the point at 2 stays, while selecting 1
// character from 2 covers it and '.' passes. Once two decimals exist, a third decimal beeps, and
// so does a digit before the point.
INSTANTIATE_TEST_SUITE_P(
    MaintRules, AmountFilter,
    ::testing::Values(
        // Entering the box selects all of it, so the typed key replaces everything.
        AmountCase{"pointIntoWholeSelectionGivesZeroPoint", cleared, 0, 8, '.', 0, false,
                   QStringLiteral("0."), 2},
        AmountCase{"pointIntoEmptyBox", QString(), 0, 0, '.', 0, false, QStringLiteral("0."), 2},
        AmountCase{"digitIntoWholeSelection", cleared, 0, 8, '5', '5', false},
        AmountCase{"firstDecimal", QStringLiteral("0."), 2, 0, '5', '5', false},
        AmountCase{"secondDecimal", QStringLiteral("0.5"), 3, 0, '0', '0', false},
        AmountCase{"thirdDecimalBeeps", QStringLiteral("0.50"), 4, 0, '1', 0, true},
        AmountCase{"digitBeforePointBeepsOnceTwoDecimals", QStringLiteral("0.50"), 0, 0, '7', 0, true},
        AmountCase{"pointAfterWholeNumber", QStringLiteral("12"), 2, 0, '.', '.', false},
        AmountCase{"pointAtStartReplacesWholeText", QStringLiteral("12"), 0, 0, '.', 0, false,
                   QStringLiteral("0."), 2},
        AmountCase{"secondPointBeepsEvenIfDecimalsSelected", QStringLiteral("12.50"), 3, 2, '.', 0, true},
        AmountCase{"pointOverSelectedPointPasses", QStringLiteral("12.50"), 2, 1, '.', '.', false},
        AmountCase{"digitOverSelectedDecimalsPasses", QStringLiteral("12.50"), 3, 2, '9', '9', false},
        AmountCase{"secondMinusBeeps", QStringLiteral("-5"), 2, 0, '-', 0, true},
        AmountCase{"minusAtEndPasses", QStringLiteral("5"), 1, 0, '-', '-', false},
        AmountCase{"minusOverSelectedMinusPasses", QStringLiteral("-5"), 0, 1, '-', '-', false},
        AmountCase{"commaAnywhere", QStringLiteral("1,2"), 1, 0, ',', ',', false},
        AmountCase{"backspace", QStringLiteral("12.50"), 5, 0, 8, 8, false},
        AmountCase{"letterBeeps", QStringLiteral("12"), 2, 0, 'a', 0, true},
        AmountCase{"plusBeeps", QString(), 0, 0, '+', 0, true},
        // Enter has already been turned into a Tab and reaches the filter as code 0.
        AmountCase{"codeZeroBeeps", QStringLiteral("12"), 2, 0, 0, 0, true},
        AmountCase{"clearedTextDigitBeeps", cleared, 8, 0, '3', 0, true},
        AmountCase{"clearedTextMinusBeeps", cleared, 8, 0, '-', 0, true},
        AmountCase{"clearedTextPointBeeps", cleared, 8, 0, '.', 0, true},
        AmountCase{"clearedTextComma", cleared, 8, 0, ',', ',', false},
        AmountCase{"clearedTextBackspace", cleared, 8, 0, 8, 8, false}),
    [](const ::testing::TestParamInfo<AmountCase> &info) { return std::string(info.param.name); });

TEST(MaintRules, NumeralsOnlyPassesDigitsAndBackspace)
{
    // Every key from 1 to 255 is tried: '0' to '9' and backspace come back unchanged, and every
    // other key returns 0.
    for (int key = 1; key < 256; ++key) {
        const bool passes = (key >= '0' && key <= '9') || key == 8;
        EXPECT_EQ(MaintRules::NumeralsOnly(key), passes ? key : 0) << key;
    }
    EXPECT_EQ(MaintRules::NumeralsOnly(13), 0);
}

struct NumberCase
{
    QString text;
    // The test and the reading are separate. Text that fails the test can still be read, as "5-"
    // reads as 50000 without its sign.
    bool isNumber;
    std::optional<std::int64_t> stored; // ten-thousandths; nothing when too large to hold
};

class AmountOnLeaving : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(AmountOnLeaving, testsAndReads)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(MaintRules::IsAmountNumber(c.text), c.isNumber) << c.text.toStdString();
    EXPECT_EQ(MaintRules::AmountTenThousandths(c.text), c.stored) << c.text.toStdString();
}

// Values are ten-thousandths, so "12.50" is 12.5 × 10000 = 125000 and "0.12345" rounds 1234.5 up
// to 1235. "1,234.50" reads as 1234.5, while failing text is read up to where it goes wrong:
// "12,5" gives 12 and "1.2.3" gives 1.2. The int64 limits sit at ±922337203685477.5807/.5808. One
// step past them, or a fifth decimal that rounds past the maximum, gives nothing.
INSTANTIATE_TEST_SUITE_P(
    MaintRules, AmountOnLeaving,
    ::testing::Values(
        NumberCase{QStringLiteral("12.50"), true, 125000}, NumberCase{QStringLiteral("-5"), true, -50000},
        NumberCase{QStringLiteral("0."), true, 0}, NumberCase{QStringLiteral(".25"), true, 2500},
        NumberCase{QStringLiteral(" 7 "), true, 70000},
        NumberCase{QStringLiteral("1,234.50"), true, 12345000},
        NumberCase{QStringLiteral("12,345,678"), true, 123456780000},
        NumberCase{QStringLiteral("0.12345"), true, 1235}, NumberCase{QString(), false, 0},
        NumberCase{QStringLiteral("-"), false, 0}, NumberCase{QStringLiteral("."), false, 0},
        NumberCase{QStringLiteral("____.__-"), false, 0},
        // A trailing sign would be stored without it.
        NumberCase{QStringLiteral("5-"), false, 50000}, NumberCase{QStringLiteral("12,5"), false, 120000},
        NumberCase{QStringLiteral("1.2.3"), false, 12000},
        // The limits of an amount, and one step beyond them.
        NumberCase{QStringLiteral("922337203685477.5807"), true, std::numeric_limits<std::int64_t>::max()},
        NumberCase{QStringLiteral("-922337203685477.5808"), true, std::numeric_limits<std::int64_t>::min()},
        NumberCase{QStringLiteral("922337203685477.5808"), true, {}},
        NumberCase{QStringLiteral("922337203685477.58075"), true, {}},
        NumberCase{QStringLiteral("12345678901234567890"), true, {}},
        NumberCase{QStringLiteral("9,223,372,036,854,775"), true, {}},
        NumberCase{QStringLiteral("99999999999999999999-"), false, {}}));

struct AgeCase
{
    const char *dob;
    // The day the age is counted to, passed in so each case fixes its own today.
    QDate today;
    QString shown;
};

class AgeShown : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(AgeShown, fromDateOfBirth)
{
    const AgeCase &c = GetParam();
    EXPECT_EQ(MaintRules::AgeText(QString::fromLatin1(c.dob), c.today), c.shown) << c.dob;
}

// Ages are whole years padded to two digits: 15/06/2010 is 13 on 14/06/2024 and 14 a day later. A
// 29 February birthday counts on 1 March in common years, giving 02 on 28/02/2023 and 03 a day
// later. A future birth gives a negative age, -07 when the birthday is a day beyond the years'
// difference.
INSTANTIATE_TEST_SUITE_P(MaintRules, AgeShown,
                         ::testing::Values(AgeCase{"15/06/2010", QDate(2024, 6, 14), QStringLiteral("13")},
                                           AgeCase{"15/06/2010", QDate(2024, 6, 15), QStringLiteral("14")},
                                           AgeCase{"16/06/2017", QDate(2024, 6, 15), QStringLiteral("06")},
                                           AgeCase{"15/06/2024", QDate(2024, 6, 15), QStringLiteral("00")},
                                           AgeCase{"29/02/2020", QDate(2023, 2, 28), QStringLiteral("02")},
                                           AgeCase{"29/02/2020", QDate(2023, 3, 1), QStringLiteral("03")},
                                           AgeCase{"29/02/2020", QDate(2024, 2, 29), QStringLiteral("04")},
                                           AgeCase{"01/03/2020", QDate(2024, 2, 29), QStringLiteral("03")},
                                           AgeCase{"15/06/2030", QDate(2024, 6, 15), QStringLiteral("-06")},
                                           AgeCase{"16/06/2030", QDate(2024, 6, 15), QStringLiteral("-07")},
                                           // Past 2029 the age still counts from the real year.
                                           AgeCase{"01/01/2025", QDate(2035, 1, 1), QStringLiteral("10")},
                                           // No age for what is no complete day-first date.
                                           AgeCase{"12/13/2005", QDate(2024, 6, 15), QString()},
                                           AgeCase{"31/04/2005", QDate(2024, 6, 15), QString()},
                                           AgeCase{"29/02/2023", QDate(2024, 6, 15), QString()},
                                           AgeCase{"15/06/20__", QDate(2024, 6, 15), QString()},
                                           AgeCase{"__/__/____", QDate(2024, 6, 15), QString()},
                                           AgeCase{"00/06/2010", QDate(2024, 6, 15), QString()}));

} // namespace
