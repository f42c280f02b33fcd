/*
 * Checks how a single register event becomes a bar-separated return line, or no line at all. It
 * also checks how dates and amounts stored in other forms are normalised, which malformed fields
 * make eventLine throw RefusedField, and how the header, sent reference, log copy name and default
 * period end are built. The event checks are table-driven: LineCase and RefusalCase each pair an
 * EventFields row with the expected line or the refused field's name, and their PrintTo overloads
 * label each case in gtest output. Event fields always come in the order kind, CRN, DOB, amount,
 * DOD, type, ref, as the event() helper spells out.
 */
#include "returns/periodic/PeriodicReturnFormat.h"

#include <gtest/gtest.h>
#include <limits>

using namespace PeriodicReturnFormat;

namespace {

// Decodes the literal as UTF-8 so the non-ASCII cases reach Value as real characters rather than
// bytes.
Value text(const char *t)
{
    return Value::text(QString::fromUtf8(t));
}

Value day(int y, int m, int d)
{
    return Value::date(QDate(y, m, d));
}

// Amounts are given in ten-thousandths, so amount(2500000) is 250.00 and amount(-123450) is
// -12.345, which the table expects written as -12.35.
Value amount(std::int64_t tenThousandths)
{
    return Value::decimal(tenThousandths);
}

// One row of the line table; name also labels the case in gtest output through PrintTo below.
struct LineCase
{
    const char *name;
    EventFields event;
    const char *line; // nullptr: no line
};

// Without this overload gtest would dump the struct as raw bytes; printing the name identifies the
// failing case.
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
    // A null expected line means eventLine must return nullopt; the streamed value_or shows any
    // line it wrote anyway.
    if (!c.line) {
        EXPECT_FALSE(line.has_value()) << qPrintable(line.value_or(QString()));
        return;
    }
    // ASSERT stops the test here, so the dereference below never touches an empty optional.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->toStdString(), std::string(c.line));
}

// A default-constructed Value stands for a database Null in every table below.
const Value kNull;

// Line shape per kind, as the expectations show: Voucher ends at the amount, RAA adds an empty
// last field, Endowment writes amount, type and ref, ChildDeath writes DOB and DOD, TransferedIn
// stops at DOB, and Exception writes type and ref with no amount. The CRN comes out nine
// characters wide in each case, padded with blanks or cut. The kind is matched without regard to
// case but is not trimmed, so 'Voucher ', an unknown kind and a Null kind give no line.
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
    // Text dates are read day first, so 01/05/2006 is 1 May 2006; any time part is dropped, even
    // 23:59:59.
    EXPECT_EQ(dateField(text("01/05/2006")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("2006-05-01")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("2006-05-01 10:30:00")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("01/05/2006 10:30")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(text("01/05/2006 23:59:59")), QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(Value::date(QDateTime(QDate(2006, 5, 1), QTime(23, 59)))),
              QStringLiteral("2006/05/01"));
    EXPECT_EQ(dateField(Value::integer(38838)), QStringLiteral("2006/05/01")); // a day count
    // Null and empty text both give an empty field, not a refusal.
    EXPECT_EQ(dateField(kNull), QString());
    EXPECT_EQ(dateField(text("")), QString());

    // An integer is a whole amount, so 5 becomes 5.00; text is trimmed before it is read, so '
    // 75.5 ' gives 75.50.
    EXPECT_EQ(amountField(Value::integer(5)), QStringLiteral("5.00"));
    EXPECT_EQ(amountField(text(" 75.5 ")), QStringLiteral("75.50"));
    // 12345678 ten-thousandths is 1234.5678, rounded to two places as 1234.57.
    EXPECT_EQ(amountField(amount(12345678)), QStringLiteral("1234.57"));
    EXPECT_EQ(amountField(kNull), QString());
    EXPECT_EQ(amountField(text("")), QString());
}

// A value that would break its line is refused, naming its field; only the fields that the
// kind's line writes count, and a reference counts as far as its nine characters reach.
struct RefusalCase
{
    const char *name;
    EventFields event;
    const char *field; // nullptr: the line is written
};

// Labels refusal cases by name in gtest output, as for LineCase.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusalTest, NamesTheFieldThatWouldBreakTheLine)
{
    const RefusalCase &c = GetParam();
    // With no field named, the case only requires that eventLine does not throw; whether it
    // returns a line is not checked, since unknown kinds return none.
    if (!c.field) {
        EXPECT_NO_THROW(eventLine(c.event));
        return;
    }
    // Returning at all fails the case; RefusedField is the expected path, while any other
    // exception type escapes the catch and gtest reports it as an error.
    try {
        const std::optional<QString> line = eventLine(c.event);
        ADD_FAILURE() << "written: " << qPrintable(line.value_or(QStringLiteral("(no line)")));
    } catch (const RefusedField &refused) {
        EXPECT_EQ(refused.field.toStdString(), c.field);
        // A reason must come with the field name so that a refusal can say what is wrong.
        EXPECT_FALSE(refused.reason.isEmpty());
    }
}

// Builds EventFields in the fixed field order, taking the kind as text.
EventFields event(const char *kind, Value crn, Value dob, Value amountValue, Value dod, Value type, Value ref)
{
    return {text(kind), crn, dob, amountValue, dod, type, ref};
}

const Value kCrn = text("AB123456C");
const Value kDob = day(2012, 5, 14);

// Only the fields a kind writes are checked: a voucher's ref, a transfer's DOD, an exception's
// amount and every field of an unknown kind pass unchecked. A bar, CR or LF refuses a text field.
// Dates must exist in the calendar, and 2015 has no 29 February while April has no 31st. Amounts
// must parse and fit, which 1e20 does not in either sign.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusalTest,
    ::testing::Values(
        RefusalCase{"bar in the reference",
                    event("Voucher", text("AB|23456C"), kDob, amount(0), kNull, kNull, kNull), "CRN"},
        RefusalCase{"line break in the reference",
                    event("RAA", text("R-1\r\nNilR"), kDob, amount(0), kNull, kNull, kNull), "CRN"},
        RefusalCase{"bar past the ninth character is cut away",
                    event("RAA", text("AB123456C|X"), kDob, amount(0), kNull, kNull, kNull), nullptr},
        RefusalCase{"line break in the ref of an endowment",
                    event("Endowment", kCrn, kDob, amount(0), kNull, text("1"), text("R-1\r\nNilReturn")),
                    "Ref"},
        RefusalCase{"lone line feed in the ref of an exception",
                    event("Exception", kCrn, kDob, kNull, kNull, text("1"), text("R-1\nX")), "Ref"},
        RefusalCase{"lone carriage return in the type",
                    event("Exception", kCrn, kDob, kNull, kNull, text("1\r"), kNull), "Type"},
        RefusalCase{"bar in the type of an endowment",
                    event("Endowment", kCrn, kDob, amount(0), kNull, text("1|2"), kNull), "Type"},
        RefusalCase{"a voucher writes no ref",
                    event("Voucher", kCrn, kDob, amount(0), kNull, kNull, text("a|b\r\n")), nullptr},
        RefusalCase{"no real date of birth",
                    event("Voucher", kCrn, text("2015-02-29"), amount(0), kNull, kNull, kNull), "DOB"},
        RefusalCase{"a date of birth that is no date",
                    event("TransferedIn", kCrn, text("unknown"), kNull, kNull, kNull, kNull), "DOB"},
        RefusalCase{"day count beyond the calendar",
                    event("RAA", kCrn, Value::integer(999999999), amount(0), kNull, kNull, kNull), "DOB"},
        RefusalCase{"no real date of death",
                    event("ChildDeath", kCrn, kDob, kNull, text("31/04/2020"), kNull, kNull), "DOD"},
        RefusalCase{"a transfer writes no date of death",
                    event("TransferedIn", kCrn, kDob, kNull, text("31/04/2020"), kNull, kNull), nullptr},
        RefusalCase{"amount beyond the field",
                    event("Voucher", kCrn, kDob, Value::real(1e20), kNull, kNull, kNull), "Amount"},
        RefusalCase{"negative amount beyond the field",
                    event("Endowment", kCrn, kDob, Value::real(-1e20), kNull, text("1"), kNull), "Amount"},
        RefusalCase{"amount that is no number", event("RAA", kCrn, kDob, text("n/a"), kNull, kNull, kNull),
                    "Amount"},
        RefusalCase{"an exception writes no amount",
                    event("Exception", kCrn, kDob, Value::real(1e20), kNull, text("1"), kNull), nullptr},
        RefusalCase{"another kind writes nothing",
                    event("Bonus", text("A|\r\n"), text("x"), text("y"), kNull, kNull, kNull), nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
        // gtest accepts only letters, digits and underscores in parameter names, so blanks become
        // underscores.
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(FieldForms, AmountsAreRoundedOnceAndTheLargestIsWritten)
{
    // 2.004999 is rounded once, to 2.00; rounding first to three places would give 2.005 and then
    // 2.01.
    EXPECT_EQ(amountField(Value::real(2.004999)), QStringLiteral("2.00"));
    // The nearest double to 2.675 lies just below it, yet 2.68 is expected, so the rounding must
    // follow the decimal digits.
    EXPECT_EQ(amountField(Value::real(2.675)), QStringLiteral("2.68"));
    // The largest count, 9223372036854775807 ten-thousandths, is 922337203685477.5807 and must
    // round up to .58 without overflowing.
    EXPECT_EQ(amountField(amount(std::numeric_limits<std::int64_t>::max())),
              QStringLiteral("922337203685477.58"));
}

// A character outside the basic plane is written as one byte, so it counts as one of the nine.
TEST(FieldForms, TheReferenceIsNineBytesWhateverItsCharacters)
{
    // Each emoji is two UTF-16 units in QString but counts as one character: AB, two emoji and
    // 456C make eight, padded with one blank to nine.
    const QString wide = QString::fromUtf8("AB\U0001F600\U0001F600456C");
    // Each emoji comes out as a single '?' byte in the code page.
    EXPECT_EQ(toWindows1252(crn9(Value::text(wide))), QByteArray("AB??456C "));
    // Appending XYZ makes eleven characters; the cut keeps nine, ending at X.
    EXPECT_EQ(toWindows1252(crn9(Value::text(wide + QStringLiteral("XYZ")))), QByteArray("AB??456CX"));
}

TEST(FileParts, HeaderMarksAndLogCopyName)
{
    // The header date is written year first with slashes, like the event dates.
    EXPECT_EQ(headerLine(QDate(2024, 3, 15)), QStringLiteral("Header|2024/03/15"));
    // sentRef writes both IDs as plain integers, including zero, a negative and the int32 maximum.
    EXPECT_EQ(sentRef(101, 157), QStringLiteral("From ID 101 to 157"));
    EXPECT_EQ(sentRef(0, 0), QStringLiteral("From ID 0 to 0"));
    EXPECT_EQ(sentRef(-5, 2147483647), QStringLiteral("From ID -5 to 2147483647"));
    // The name takes day, month and year, then hour and minute; the seconds of 09:31:59 are
    // dropped, not rounded.
    EXPECT_EQ(logCopyName(QDate(2024, 3, 15), QTime(9, 31, 59)),
              QStringLiteral("C:\\temp\\ZV15032024-0931.log"));
    EXPECT_EQ(logCopyName(QDate(2023, 12, 31), QTime(23, 5)),
              QStringLiteral("C:\\temp\\ZV31122023-2305.log"));
}

// Pairs a run date with the period end the window should propose.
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

// The cases pin down the rule: before the 15th the proposal is the last day of the previous month,
// and from the 15th on it is the 15th of the current month. So 14 March 2024 gives 29 February in
// a leap year, and 1 March 2023 gives 28 February.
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
