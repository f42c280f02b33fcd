#include "returns/periodic/PeriodicReturnFormat.h"

#include <gtest/gtest.h>

using namespace PeriodicReturnFormat;

namespace {

Value text(const char *t)
{
    return Value::text(QString::fromUtf8(t));
}

Value day(int y, int m, int d)
{
    return Value::date(QDate(y, m, d));
}

Value amount(std::int64_t tenThousandths)
{
    return Value::decimal(tenThousandths);
}

struct LineCase
{
    const char *name;
    EventFields event;
    const char *line; // nullptr: no line
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(EventLineTest, WritesTheKindsLine)
{
    const LineCase &c = GetParam();
    const std::optional<QString> line = eventLine(c.event);
    if (!c.line) {
        EXPECT_FALSE(line.has_value()) << qPrintable(line.value_or(QString()));
        return;
    }
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->toStdString(), std::string(c.line));
}

const Value kNull;

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventLineTest,
    ::testing::Values(
        LineCase{
            "voucher ends with the amount",
            {text("Voucher"), text("AB123456C"), day(2012, 5, 14), amount(2500000), kNull, text(""), kNull},
            "Voucher|AB123456C|2012/05/14|250.00"},
        LineCase{"raa ends with a bar",
                 {text("RAA"), text("AB123456C"), day(2012, 5, 14), amount(2500000), kNull, text(""), kNull},
                 "RAA|AB123456C|2012/05/14|250.00|"},
        LineCase{"endowment with type and ref",
                 {text("Endowment"), text("CD654321A"), day(2006, 7, 30), amount(5000), kNull, text("2"),
                  text("End-0042")},
                 "Endowment|CD654321A|2006/07/30|0.50|2|End-0042"},
        LineCase{
            "endowment with empty type and null ref",
            {text("endowment"), text("CD654321A"), day(2006, 7, 30), amount(50000), kNull, text(""), kNull},
            "Endowment|CD654321A|2006/07/30|5.00||"},
        LineCase{"child death",
                 {text("ChildDeath"), text("NP223344H"), day(2013, 8, 19), amount(0), day(2024, 2, 10),
                  text(""), kNull},
                 "ChildDeath|NP223344H|2013/08/19|2024/02/10"},
        LineCase{"child death without a date of death",
                 {text("CHILDDEATH"), text("NP223344H"), day(2013, 8, 19), amount(0), kNull, text(""), kNull},
                 "ChildDeath|NP223344H|2013/08/19|"},
        LineCase{
            "transfer in",
            {text("transferedin"), text("LM990011G"), day(2011, 6, 6), amount(0), kNull, text(""), kNull},
            "TransferedIn|LM990011G|2011/06/06"},
        LineCase{"exception, type stored as a number",
                 {text("Exception"), text("GH445566E"), day(2008, 3, 1), amount(0), kNull, Value::integer(1),
                  text("Ex-17")},
                 "Exception|GH445566E|2008/03/01|1|Ex-17"},
        LineCase{"kind in mixed case",
                 {text("vOuChEr"), text("AB123456C"), kNull, amount(-123450), kNull, kNull, kNull},
                 "Voucher|AB123456C||-12.35"},
        LineCase{"every field null but the kind",
                 {text("RAA"), kNull, kNull, kNull, kNull, kNull, kNull},
                 "RAA|         |||"},
        LineCase{"eight-character reference padded",
                 {text("RAA"), text("AB123457"), day(2007, 1, 31), amount(1000000), kNull, kNull, kNull},
                 "RAA|AB123457 |2007/01/31|100.00|"},
        LineCase{"long reference cut",
                 {text("Voucher"), text("AB1234567XYZ"), kNull, amount(0), kNull, kNull, kNull},
                 "Voucher|AB1234567||0.00"},
        LineCase{"non-ASCII kept for the code page",
                 {text("Exception"), text("GH445566E"), day(2008, 3, 1), kNull, kNull, text("3"),
                  text("Café £5 – ok")},
                 "Exception|GH445566E|2008/03/01|3|Café £5 – ok"},
        LineCase{"voucher with a trailing blank",
                 {text("Voucher "), text("AB123456C"), kNull, amount(0), kNull, kNull, kNull},
                 nullptr},
        LineCase{"another kind",
                 {text("Bonus"), text("QR556677J"), kNull, amount(0), kNull, kNull, kNull},
                 nullptr},
        LineCase{"null kind", {kNull, text("QR556677J"), kNull, amount(0), kNull, kNull, kNull}, nullptr}));

// Registers written by other programs hold dates and amounts in other forms than this one's.
TEST(FieldForms, DatesAndAmountsInOtherStoredForms)
{
    EXPECT_EQ(dateField(text("01/05/2006")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("2006-05-01")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("2006-05-01 10:30:00")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("01/05/2006 10:30")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("01/05/2006 23:59:59")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(Value::date(QDateTime(QDate(2006, 5, 1), QTime(23, 59)))),
              QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(Value::integer(38838)), QStringLiteral("2006/05/01")); // a day count
    EXPECT_EQ(dateField(text("unknown")), QStringLiteral("unknown"));
    EXPECT_EQ(dateField(kNull), QString());

    EXPECT_EQ(amountField(Value::integer(5)), QStringLiteral("5.00"));
    EXPECT_EQ(amountField(text(" 75.5 ")), QStringLiteral("75.50"));
    EXPECT_EQ(amountField(text("n/a")), QStringLiteral("n/a"));
    EXPECT_EQ(amountField(amount(12345678)), QStringLiteral("1234.57"));
    EXPECT_EQ(amountField(kNull), QString());
}

TEST(FileParts, HeaderMarksAndLogCopyName)
{
    EXPECT_EQ(headerLine(QDate(2024, 3, 15)), QStringLiteral("Header|2024/03/15"));
    EXPECT_EQ(sentRef(101, 157), QStringLiteral("From ID 101 to 157"));
    EXPECT_EQ(sentRef(0, 0), QStringLiteral("From ID 0 to 0"));
    EXPECT_EQ(sentRef(-5, 2147483647), QStringLiteral("From ID -5 to 2147483647"));
    EXPECT_EQ(logCopyName(QDate(2024, 3, 15), QTime(9, 31, 59)),
              QStringLiteral("C:\\temp\\ZV15032024-0931.log"));
    EXPECT_EQ(logCopyName(QDate(2023, 12, 31), QTime(23, 5)),
              QStringLiteral("C:\\temp\\ZV31122023-2305.log"));
}

struct PeriodEndCase
{
    QDate today;
    QDate proposed;
};

class DefaultPeriodEndTest : public ::testing::TestWithParam<PeriodEndCase>
{
};

TEST_P(DefaultPeriodEndTest, Proposes)
{
    EXPECT_EQ(defaultPeriodEnd(GetParam().today), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(Days, DefaultPeriodEndTest,
                         ::testing::Values(PeriodEndCase{QDate(2024, 1, 1), QDate(2023, 12, 31)},
                                           PeriodEndCase{QDate(2024, 6, 14), QDate(2024, 5, 31)},
                                           PeriodEndCase{QDate(2024, 6, 15), QDate(2024, 6, 15)},
                                           PeriodEndCase{QDate(2024, 6, 16), QDate(2024, 6, 15)},
                                           PeriodEndCase{QDate(2024, 7, 31), QDate(2024, 7, 15)},
                                           PeriodEndCase{QDate(2024, 3, 14), QDate(2024, 2, 29)},
                                           PeriodEndCase{QDate(2023, 3, 1), QDate(2023, 2, 28)},
                                           PeriodEndCase{QDate(2024, 2, 29), QDate(2024, 2, 15)}));

} // namespace
