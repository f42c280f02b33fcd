/*
 * Checks the date and amount rules shared by the annual returns, with the clock fixed where the
 * century matters. It covers reading and writing the two-digit-year box dates, the default
 * tax-year start and end, and rounding and narrative exclusion of each contribution. It also
 * checks how the query for the second transaction table is made from the first. Each case table
 * pairs an input with its expected result and tags any failure with that input.
 */
#include "returns/annual/AnnualReturnRules.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace AnnualReturnRules;

namespace {

// Parses a four-digit, day-first date; the empty text gives an invalid QDate, which is how the
// case tables write "no date".
QDate dmy(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy"));
}

TEST(AnnualReturnRules, BoxDates)
{
    const testsupport::FixedClock clock(QDateTime(QDate(2024, 12, 13), QTime(9, 0))); // 1945-2044
    // Impossible days (31 February, 29 February 2023), blanks, and a zero day or month all give no
    // date rather than a rolled-over one.
    const struct
    {
        const char *shown;
        const char *date; // "" for none
    } cases[] = {
        {"06/04/24", "06/04/2024"}, {"05/04/29", "05/04/2029"}, {"31/12/44", "31/12/2044"},
        {"01/01/45", "01/01/1945"}, {"29/02/24", "29/02/2024"}, {"31/02/24", ""},
        {"29/02/23", ""},           {"06/04/__", ""},           {"__/__/__", ""},
        {"00/04/24", ""},           {"06/13/24", ""},           {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(boxDate(QString::fromLatin1(c.shown)), dmy(c.date)) << c.shown;
    // The box shows the day first with a two-digit year, while the SQL literal puts the month
    // first inside hashes: 5 April 2024 is "05/04/24" in the box and "#04/05/24#" in SQL.
    EXPECT_EQ(boxText(QDate(2024, 4, 5)), QStringLiteral("05/04/24"));
    EXPECT_EQ(sqlDate(QDate(2024, 4, 5)), QStringLiteral("#04/05/24#"));
}

TEST(AnnualReturnRules, TheDefaultsOf2030AreReadIn2030)
{
    const testsupport::FixedClock clock(QDateTime(QDate(2030, 6, 1), QTime(9, 0)));
    // On 1 June 2030 the default start is 6 April 2029; written as "06/04/29" and read back with
    // the clock in 2030, it must come back in this century.
    EXPECT_EQ(boxDate(boxText(startDefault(QDate(2030, 6, 1)))), QDate(2029, 4, 6));
    EXPECT_EQ(boxDate(QStringLiteral("05/04/30")), QDate(2030, 4, 5));
}

TEST(AnnualReturnRules, TaxYearDefaults)
{
    // The default start is the 6 April that opened the last tax year to have ended: 06/04/2023 on
    // 13/12/2024, 06/04/2024 on 10/04/2025. With no start, the default end closes that year. With
    // a start, the end is one year on less a day: 01/01/2020 gives 31/12/2020, and 29/02/2020 goes
    // to 28/02/2021 and back to 27/02/2021.
    const struct
    {
        const char *today;
        const char *start; // the start box as it stands; "" when it holds no date
        const char *defaultStart;
        const char *defaultEnd;
    } cases[] = {
        {"13/12/2024", "", "06/04/2023", "05/04/2024"},
        {"01/03/2025", "", "06/04/2024", "05/04/2025"},
        {"10/04/2025", "", "06/04/2024", "05/04/2025"},
        {"13/12/2024", "01/01/2020", "06/04/2023", "31/12/2020"},
        {"13/12/2024", "29/02/2020", "06/04/2023", "27/02/2021"},
        {"13/12/2024", "06/04/2029", "06/04/2023", "05/04/2030"},
    };
    for (const auto &c : cases) {
        const QDate today = dmy(c.today);
        EXPECT_EQ(startDefault(today), dmy(c.defaultStart)) << c.today;
        EXPECT_EQ(endDefault(dmy(c.start), today), dmy(c.defaultEnd)) << c.today << " " << c.start;
    }
}

TEST(AnnualReturnRules, ContributionsAreRoundedEachAndExcludedByNarrative)
{
    // Amounts are held in ten-thousandths, so 3330 is 0.333; each contribution is rounded to 0.33
    // before adding, and three make 9900.
    const Value third = Value::decimal(3330);
    ExactAmount total;
    for (int i = 0; i < 3; ++i)
        total += contribution(third, Value::text(QStringLiteral("Cash deposit")));
    EXPECT_EQ(total.penceInTenThousandths(), 9900); // 0.99, not 1.00

    // Narratives are matched regardless of case and inside words, as "Individual" shows. A
    // missing, empty or numeric narrative excludes nothing, and an excluded one makes the whole
    // 25.00 count as zero.
    const struct
    {
        Value narrative;
        bool excluded;
    } cases[] = {
        {Value(), false},
        {Value::text(QString()), false},
        {Value::text(QStringLiteral("Standing order")), false},
        {Value::text(QStringLiteral("Individual payment")), true}, // "DIV" inside
        {Value::text(QStringLiteral("voucher")), true},
        {Value::text(QStringLiteral("Endowment top-up")), true},
        {Value::text(QStringLiteral("Dividend 2023")), true},
        {Value::text(QStringLiteral("interest")), true},
        {Value::text(QStringLiteral("Interes")), false},
        {Value::integer(42), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(excludesNarrative(c.narrative), c.excluded) << qPrintable(c.narrative.toText());
        EXPECT_EQ(contribution(Value::decimal(250000), c.narrative).penceInTenThousandths(),
                  c.excluded ? 0 : 250000)
            << qPrintable(c.narrative.toText());
    }
    // Amounts held as texts or whole numbers count the same.
    EXPECT_EQ(contribution(Value::text(QStringLiteral("12.345")), Value()).penceInTenThousandths(), 123500);
    // The whole number 7 counts as 7.00, that is 70000 ten-thousandths.
    EXPECT_EQ(contribution(Value::integer(7), Value()).penceInTenThousandths(), 70000);
    // Rounded once from the stored value: 2.004999 is 2.00, not 2.0050 and then 2.01.
    EXPECT_EQ(contribution(Value::real(2.004999), Value()).penceInTenThousandths(), 20000);
    EXPECT_EQ(contribution(Value::text(QStringLiteral("2.004999")), Value()).penceInTenThousandths(), 20000);
}

TEST(AnnualReturnRules, SecondTableQueryReplacesEveryAllTCaseSensitively)
{
    // Every exact-case "AllT" becomes "T", quoted text included: "MemberAllTrans" becomes
    // "MemberTrans", and "AllTalltALLT" becomes "TalltALLT", with "allt" and "ALLT" left alone.
    EXPECT_EQ(secondTableQuery(QStringLiteral("Select * from MemberAllTrans where x = 'AllTalltALLT' ;")),
              QStringLiteral("Select * from MemberTrans where x = 'TalltALLT' ;"));
}

} // namespace
