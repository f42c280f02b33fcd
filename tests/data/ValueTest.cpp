/*
 * Tests Value's conversions between kinds and to text, ExactAmount's rounding to pence, and
 * StoredForm's mapping between stored values and the kinds of declared column types. A decimal
 * Value holds ten-thousandths, so Value::decimal(125000) is 12.5. Tables of cases drive
 * parameterised suites whose test names come from each case's name, and PrintTo prints only that
 * name. StoredForm::read turns what a column gives into a Value for the column's kind, and write
 * and parameter turn a Value or plain value back into the form stored; refusals throw QelError
 * naming the field.
 */
#include "data/Value.h"
#include "data/QelError.h"
#include "data/StoredForm.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = Value::Kind;

// One row of the text table: the suite's test name, the Value, and the text toText must give.
struct TextCase
{
    const char *name;
    Value value;
    const char *text;
};

// gtest prints a parameter through PrintTo, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValueText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ValueText, PlainTextForm)
{
    EXPECT_EQ(GetParam().value.toText().toStdString(), GetParam().text);
}

// Test names come from the name field, so names must stay unique identifiers. Decimals are
// ten-thousandths: -5 is -0.0005, and the int64 minimum prints as -922337203685477.5808. Dates
// print day first.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueText,
    ::testing::Values(TextCase{"null", Value(), ""}, TextCase{"integer", Value::integer(-3), "-3"},
                      TextCase{"decimal_trailing_zeros_dropped", Value::decimal(125000), "12.5"},
                      TextCase{"decimal_whole", Value::decimal(-30000), "-3"},
                      TextCase{"decimal_zero", Value::decimal(0), "0"},
                      TextCase{"decimal_small_negative", Value::decimal(-5), "-0.0005"},
                      TextCase{"decimal_smallest", Value::decimal(std::numeric_limits<std::int64_t>::min()),
                               "-922337203685477.5808"},
                      TextCase{"date_midnight", Value::date(QDate(2024, 4, 5)), "05/04/2024"},
                      TextCase{"date_with_time", Value::date(QDateTime(QDate(2024, 4, 5), QTime(10, 0, 7))),
                               "05/04/2024 10:00:07"},
                      TextCase{"true", Value::boolean(true), "True"},
                      TextCase{"false", Value::boolean(false), "False"},
                      TextCase{"text", Value::text(QStringLiteral("AB12_")), "AB12_"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(Value, NumbersConvert)
{
    // -125000 is -12.5, which truncates to -12, and true counts as -1.
    EXPECT_EQ(Value::decimal(-125000).toInteger(), -12); // toward zero
    EXPECT_EQ(Value::boolean(true).toInteger(), -1);
    EXPECT_EQ(Value::integer(7).toTenThousandths(), 70000);
    // Surrounding spaces are trimmed, but trailing junk gives 0 rather than the 12 in front of it.
    EXPECT_EQ(Value::text(QStringLiteral(" 12.34 ")).toTenThousandths(), 123400);
    EXPECT_EQ(Value::text(QStringLiteral("12abc")).toTenThousandths(), 0);
    EXPECT_DOUBLE_EQ(Value::decimal(5).toDouble(), 0.0005);
    EXPECT_TRUE(Value::decimal(1).toBool());
    EXPECT_TRUE(Value::integer(-1).toBool());
    EXPECT_FALSE(Value().toBool());
    EXPECT_FALSE(Value::integer(5).toDateTime().isValid());
    // Equality compares numbers across kinds, so 5 equals 50000 ten-thousandths, but a number
    // never equals a text.
    EXPECT_EQ(Value::integer(5), Value::decimal(50000));
    EXPECT_FALSE(Value::integer(5) == Value::text(QStringLiteral("5")));
    // An invalid date becomes a Null value, not a Date.
    EXPECT_EQ(Value::date(QDate()).kind(), Kind::Null);
}

// An amount is rounded to pence once, half away from zero, from what was stored: a binary
// number as the fifteen significant digits it stands for, a text or an exact amount from every
// digit it has.
struct PenceCase
{
    const char *name;
    Value stored;
    const char *pence; // nullptr: no amount; "beyond": more than an amount field holds
};

void PrintTo(const PenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class AmountInPence : public ::testing::TestWithParam<PenceCase>
{
};

// Each case has one of three outcomes: no amount, an amount beyond what fits, or pence that format
// to the expected text.
TEST_P(AmountInPence, RoundsOnceFromTheStoredValue)
{
    const PenceCase &c = GetParam();
    const std::optional<ExactAmount> amount = c.stored.toAmount();
    if (!c.pence) {
        EXPECT_FALSE(amount.has_value());
        return;
    }
    ASSERT_TRUE(amount.has_value());
    if (std::string(c.pence) == "beyond") {
        EXPECT_FALSE(amount->fits());
        return;
    }
    EXPECT_TRUE(amount->fits());
    EXPECT_EQ(formatAmount(*amount).toStdString(), c.pence);
}

// Builds a Value from a double the way a REAL column would give it.
Value real(double d)
{
    return StoredForm::read(QVariant(d), Kind::Decimal); // as a REAL column gives it
}

// Builds a text Value from a Latin-1 literal.
Value text(const char *t)
{
    return Value::text(QString::fromLatin1(t));
}

// 2.675 held as a double lies below 2.675, but its fifteen significant digits are 2.675, so it
// rounds half away to 2.68. Exact 20050 ten-thousandths is 2.0050 and gives 2.01. Text
// "922337203685477.585" would round to .59, past the largest amount of .5807, so it is beyond.
INSTANTIATE_TEST_SUITE_P(
    Stored, AmountInPence,
    ::testing::Values(
        PenceCase{"real_just_under_a_half", real(2.004999), "2.00"},
        PenceCase{"real_half_held_below_it_in_binary", real(2.675), "2.68"},
        PenceCase{"real_half_held_below_it_negative", real(-2.675), "-2.68"},
        PenceCase{"real_1_005", real(1.005), "1.01"}, PenceCase{"real_0_285", real(0.285), "0.29"},
        PenceCase{"real_sum_with_binary_noise", real(0.1 + 0.2), "0.30"},
        PenceCase{"real_under_a_half_far_down", real(2.00499999999), "2.00"},
        PenceCase{"real_tiny", real(1e-20), "0.00"},
        PenceCase{"real_negative_under_a_half", real(-0.004999), "0.00"},
        PenceCase{"real_large_with_half", real(123456789.125), "123456789.13"},
        PenceCase{"real_whole", real(250.0), "250.00"},
        PenceCase{"real_largest_in_fifteen_digits", real(922337203685477.0), "922337203685477.00"},
        PenceCase{"real_1e20", real(1e20), "beyond"}, PenceCase{"real_minus_1e20", real(-1e20), "beyond"},
        PenceCase{"real_infinite", real(std::numeric_limits<double>::infinity()), "beyond"},
        PenceCase{"exact_ten_thousandths_half", Value::decimal(20050), "2.01"},
        PenceCase{"exact_ten_thousandths_under_half", Value::decimal(20049), "2.00"},
        PenceCase{"exact_negative_half", Value::decimal(-20050), "-2.01"},
        PenceCase{"exact_largest", Value::decimal(std::numeric_limits<std::int64_t>::max()),
                  "922337203685477.58"},
        PenceCase{"exact_smallest", Value::decimal(std::numeric_limits<std::int64_t>::min()),
                  "-922337203685477.58"},
        PenceCase{"text_just_under_a_half", text("2.004999"), "2.00"},
        PenceCase{"text_half", text(" 2.005 "), "2.01"},
        PenceCase{"text_negative_half", text("-0.005"), "-0.01"},
        PenceCase{"text_more_decimals_than_held", text("0.00499999999999999999999999"), "0.00"},
        PenceCase{"text_largest", text("922337203685477.5849"), "922337203685477.58"},
        PenceCase{"text_rounds_beyond", text("922337203685477.585"), "beyond"},
        PenceCase{"text_far_beyond", text("100000000000000000000000000"), "beyond"},
        PenceCase{"text_no_number", text("n/a"), nullptr}, PenceCase{"text_exponent", text("1e3"), "1000.00"},
        PenceCase{"text_exponent_negative", text("-5E-3"), "-0.01"},
        PenceCase{"text_exponent_beyond", text("1e20"), "beyond"},
        PenceCase{"text_exponent_without_digits", text("1e"), nullptr},
        PenceCase{"text_tab_before", text("\t5"), "5.00"}, PenceCase{"text_tab_after", text("5\t"), "5.00"},
        PenceCase{"text_line_breaks_around", text("\r\n5\r\n"), "5.00"},
        PenceCase{"text_blank_inside", text("5 0"), nullptr},
        // Stored as integers in a money column, as SQLite keeps whole amounts: never squeezed.
        PenceCase{"money_integer_1e16", StoredForm::read(qlonglong(10000000000000000), Kind::Decimal),
                  "beyond"},
        PenceCase{"money_integer_minus_1e16", StoredForm::read(qlonglong(-10000000000000000), Kind::Decimal),
                  "beyond"},
        PenceCase{"money_integer_1e15", StoredForm::read(qlonglong(1000000000000000), Kind::Decimal),
                  "beyond"},
        PenceCase{"money_integer_largest_that_fits",
                  StoredForm::read(qlonglong(922337203685477), Kind::Decimal), "922337203685477.00"},
        // A text in a money column keeps every digit it has.
        PenceCase{"money_text_under_a_half",
                  StoredForm::read(QStringLiteral("0.004999999999999999"), Kind::Decimal), "0.00"},
        PenceCase{"integer", Value::integer(7), "7.00"},
        PenceCase{"boolean_true", Value::boolean(true), "-1.00"},
        PenceCase{"date", Value::date(QDate(2024, 4, 5)), nullptr}, PenceCase{"null", Value(), nullptr}),
    [](const ::testing::TestParamInfo<PenceCase> &info) { return std::string(info.param.name); });

// 0.005 plus 0.005 stays 0.0100 and formats 0.01; rounding each half first would give 0.02.
TEST(ExactAmount, SumsStayExactUntilRounded)
{
    // Two stored halves of a penny make a whole one; rounded each first, they would make two.
    ExactAmount sum = real(0.005).toAmount().value();
    sum += real(0.005).toAmount().value();
    EXPECT_EQ(formatAmount(sum), QStringLiteral("0.01"));
    sum = real(2.004999).toAmount().value() + Value::decimal(1).toAmount().value();
    EXPECT_EQ(formatAmount(sum), QStringLiteral("2.01")); // 2.005099
    // Beyond stays beyond, whatever is added.
    sum = real(1e30).toAmount().value() + real(-1e30).toAmount().value();
    EXPECT_FALSE(sum.fits());

    // toWhole gives a number only for amounts with no fractional part that fit, so 1001.000 passes
    // while 1001.5 and a twenty-digit text give nullopt.
    EXPECT_EQ(text("1001").toAmount()->toWhole(), 1001);
    EXPECT_EQ(text("1001.000").toAmount()->toWhole(), 1001);
    EXPECT_EQ(real(1001.5).toAmount()->toWhole(), std::nullopt);
    EXPECT_EQ(real(1001.00001).toAmount()->toWhole(), std::nullopt);
    EXPECT_EQ(text("99999999999999999999").toAmount()->toWhole(), std::nullopt);
}

// A binary number is the decimal of its fifteen significant digits, and an amount goes back to
// the binary number nearest to it, whether or not it is whole ten-thousandths.
TEST(ExactAmount, BinaryNumbersAreTheirFifteenDigits)
{
    // 100000000000.1234 has sixteen significant digits and keeps fifteen, becoming
    // 100000000000.123; -0.0 becomes plain 0.
    const struct
    {
        double binary;
        const char *decimal;
    } cases[] = {
        {2.675, "2.675"},
        {-2.675, "-2.675"},
        {0.1 + 0.2, "0.3"},
        {2.004999, "2.004999"},
        {0.00001, "0.00001"},
        {-0.00005, "-0.00005"},
        {99999999999.9999, "99999999999.9999"},
        {100000000000.1234, "100000000000.123"},
        {123456789.125, "123456789.125"},
        {22.156 + -0.001, "22.155"},
        {1.0 / 3.0, "0.333333333333333"},
        {-0.0, "0"},
        {922337203685477.0, "922337203685477"},
    };
    for (const auto &c : cases) {
        const ExactAmount fromBinary = ExactAmount::fromDouble(c.binary);
        const ExactAmount fromDigits = ExactAmount::fromText(QString::fromLatin1(c.decimal)).value();
        EXPECT_EQ(fromBinary, fromDigits) << c.decimal;
        // Going back to binary must give exactly the double strtod makes from the same digits.
        EXPECT_EQ(fromDigits.toDouble(), std::strtod(c.decimal, nullptr)) << c.decimal;
    }
    // Exact amounts beyond fifteen digits, and beyond what a double holds exactly.
    for (const char *digits :
         {"0.30000000000000004", "12345678901234.5678", "-900719925474.0993", "922337203685477.5807"})
        EXPECT_EQ(ExactAmount::fromText(QString::fromLatin1(digits))->toDouble(),
                  std::strtod(digits, nullptr))
            << digits;
}

// A date column declared TEXT, or without a type, gives texts; where a date is needed, a text in
// a stored date form or written day first is that date, and any other text is none.
TEST(Value, TextsInAStoredDateFormAreDates)
{
    // Accepted forms are ISO dates with a space or T before the time, an optional Z, and fractions
    // cut to milliseconds (.9999999 becomes 999), plus day-first d/m/yy. Leading spaces,
    // impossible days, 24:00 and trailing text give no date.
    const QDate day(2024, 4, 5);
    const struct
    {
        const char *text;
        QDateTime when; // invalid: no date
    } cases[] = {
        {"2010-01-01", QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC)},
        {"2024-04-05 00:00:00", QDateTime(day, QTime(0, 0), Qt::UTC)},
        {"2024-04-05T00:00:00.000Z", QDateTime(day, QTime(0, 0), Qt::UTC)},
        {"2024-04-05T13:00", QDateTime(day, QTime(13, 0), Qt::UTC)},
        {"2024-04-05 13:00:00.25", QDateTime(day, QTime(13, 0, 0, 250), Qt::UTC)},
        {"2024-04-05 23:59:59.9999999", QDateTime(day, QTime(23, 59, 59, 999), Qt::UTC)},
        {"Ann Ash", QDateTime()},
        {"", QDateTime()},
        {"05/04/2024", QDateTime(day, QTime(0, 0), Qt::UTC)}, // day first, as the office writes dates
        {"5/4/24 13:00", QDateTime(day, QTime(13, 0), Qt::UTC)},
        {"31/04/2024", QDateTime()},
        {"2024-02-30", QDateTime()},
        {"2024-04-05 24:00:00", QDateTime()},
        {"2024-04-05 13:00.5", QDateTime()},
        {"2024-04-05 13:00:00.", QDateTime()},
        {" 2024-04-05", QDateTime()},
        {"2024-04-05Z", QDateTime()},
        {"2024-04-05 13:00:00 junk", QDateTime()},
    };
    for (const auto &c : cases) {
        const Value value = Value::text(QString::fromLatin1(c.text));
        EXPECT_EQ(value.toDateTime(), c.when) << c.text;
        EXPECT_EQ(value.toDate(), c.when.date()) << c.text;
        EXPECT_EQ(value.kind(), Kind::Text);
        EXPECT_EQ(value.toText(), QString::fromLatin1(c.text)); // still the text it was
    }
}

TEST(Value, EmptyTextIsNoNull)
{
    // A null QString made into a text stays a Text, not a Null.
    const Value empty = Value::text(QString());
    EXPECT_EQ(empty.kind(), Kind::Text);
    EXPECT_FALSE(empty.toVariant().toString().isNull()); // would be bound as SQL NULL
}

TEST(StoredForm, DeclaredTypes)
{
    // Matching ignores case and any size in parentheses; an empty type and BLOB have no kind.
    const std::pair<const char *, Kind> cases[] = {
        {"DATE", Kind::Date},
        {"datetime", Kind::Date},
        {"BIT", Kind::Boolean},
        {"BOOLEAN", Kind::Boolean},
        {"YESNO", Kind::Boolean},
        {"CURRENCY", Kind::Decimal},
        {"money", Kind::Decimal},
        {"DOUBLE", Kind::Decimal},
        {"REAL", Kind::Decimal},
        {"NUMERIC(10,2)", Kind::Decimal},
        {"DECIMAL", Kind::Decimal},
        {"INTEGER", Kind::Integer},
        {"LONG", Kind::Integer},
        {"INT", Kind::Integer},
        {"UNSIGNED BIG INT", Kind::Integer},
        {"TEXT", Kind::Text},
        {"VARCHAR(50)", Kind::Text},
        {"CHAR(9)", Kind::Text},
        {"", Kind::Null},
        {"BLOB", Kind::Null},
    };
    for (const auto &[type, kind] : cases)
        EXPECT_EQ(StoredForm::kindOfDeclaredType(QString::fromLatin1(type)), kind) << type;
}

TEST(StoredForm, ReadsStoredValuesAsTheColumnKind)
{
    using StoredForm::read;
    EXPECT_EQ(read(QVariant(), Kind::Date).kind(), Kind::Null);
    // A valid ISO text in a Date column reads as a Date, with or without a midnight time.
    EXPECT_EQ(read(QStringLiteral("2024-04-05"), Kind::Date), Value::date(QDate(2024, 4, 5)));
    EXPECT_EQ(read(QStringLiteral("2024-04-05 00:00:00"), Kind::Date), Value::date(QDate(2024, 4, 5)));
    EXPECT_EQ(read(QStringLiteral("2024-04-05 10:00:00"), Kind::Date),
              Value::date(QDateTime(QDate(2024, 4, 5), QTime(10, 0))));
    EXPECT_EQ(read(QStringLiteral("2024-04-05T10:00"), Kind::Date).toDateTime().time(), QTime(10, 0));
    EXPECT_EQ(read(QStringLiteral("2024-04-05T10:00:00.125Z"), Kind::Date).toDateTime().time(),
              QTime(10, 0, 0, 125));
    // A text that is no date stays a text rather than being lost.
    EXPECT_EQ(read(QStringLiteral("05/04/2024"), Kind::Date), Value::text(QStringLiteral("05/04/2024")));
    // An impossible calendar day stays a text.
    EXPECT_EQ(read(QStringLiteral("2024-02-30"), Kind::Date).kind(), Kind::Text);

    // Any nonzero integer reads as true in a Boolean column.
    EXPECT_EQ(read(qlonglong(1), Kind::Boolean), Value::boolean(true));
    EXPECT_EQ(read(qlonglong(-1), Kind::Boolean), Value::boolean(true));
    EXPECT_EQ(read(qlonglong(0), Kind::Boolean), Value::boolean(false));

    // The double sum reads as 3000 ten-thousandths, which is 0.3.
    EXPECT_EQ(read(0.1 + 0.2, Kind::Decimal).toTenThousandths(), 3000);
    EXPECT_EQ(read(qlonglong(12), Kind::Decimal).kind(), Kind::Decimal);
    EXPECT_EQ(read(qlonglong(12), Kind::Decimal).toTenThousandths(), 120000);
    // A double too large for ten-thousandths reads as the int64 maximum.
    EXPECT_EQ(read(1e300, Kind::Decimal).toTenThousandths(), std::numeric_limits<std::int64_t>::max());
    // What ten-thousandths cannot hold keeps its own kind, and with it every digit.
    EXPECT_EQ(read(qlonglong(10000000000000000), Kind::Decimal), Value::integer(10000000000000000));
    // 0.00005 is finer than one ten-thousandth, so it stays a text; 0.0005 is exactly 5.
    EXPECT_EQ(read(QStringLiteral("0.00005"), Kind::Decimal), Value::text(QStringLiteral("0.00005")));
    EXPECT_EQ(read(QStringLiteral("0.0005"), Kind::Decimal), Value::decimal(5));
    EXPECT_EQ(read(QStringLiteral("1e3"), Kind::Decimal), Value::decimal(10000000));

    EXPECT_EQ(read(12.5, Kind::Integer), Value::decimal(125000)); // nothing lost
    // A whole double in an Integer column reads as an integer.
    EXPECT_EQ(read(12.0, Kind::Integer), Value::integer(12));
    EXPECT_EQ(read(qlonglong(3), Kind::Text), Value::text(QStringLiteral("3")));

    // No declared kind: the stored value's own type.
    EXPECT_EQ(read(qlonglong(3), Kind::Null).kind(), Kind::Integer);
    EXPECT_EQ(read(2.5, Kind::Null).kind(), Kind::Decimal);
    EXPECT_EQ(read(QStringLiteral(""), Kind::Null), Value::text(QString()));
}

TEST(StoredForm, WritesTheColumnsStoredForm)
{
    using StoredForm::write;
    // The field name, which refusals put into the error description.
    const QString f = QStringLiteral("F");
    // Day-first texts are written as ISO dates. A midnight time is dropped, and milliseconds
    // appear only when nonzero.
    EXPECT_EQ(write(Value::text(QStringLiteral("05/04/2024")), Kind::Date, f),
              QVariant(QStringLiteral("2024-04-05")));
    EXPECT_EQ(write(Value::text(QStringLiteral("5/4/24")), Kind::Date, f),
              QVariant(QStringLiteral("2024-04-05")));
    EXPECT_EQ(write(Value::text(QStringLiteral("05/04/2024 10:30")), Kind::Date, f),
              QVariant(QStringLiteral("2024-04-05 10:30:00")));
    EXPECT_EQ(write(Value::date(QDateTime(QDate(2024, 4, 5), QTime(0, 0))), Kind::Date, f),
              QVariant(QStringLiteral("2024-04-05")));
    EXPECT_EQ(write(Value::date(QDateTime(QDate(2024, 4, 5), QTime(0, 0, 0, 125))), Kind::Date, f),
              QVariant(QStringLiteral("2024-04-05 00:00:00.125")));
    // Booleans are stored as 1, even when the value is the integer -1.
    EXPECT_EQ(write(Value::boolean(true), Kind::Boolean, f), QVariant(qlonglong(1)));
    EXPECT_EQ(write(Value::integer(-1), Kind::Boolean, f), QVariant(qlonglong(1)));
    // A decimal is written as a double unless it is whole, so 120000 becomes the integer 12.
    EXPECT_EQ(write(Value::decimal(125000), Kind::Decimal, f), QVariant(12.5));
    EXPECT_EQ(write(Value::decimal(120000), Kind::Decimal, f), QVariant(qlonglong(12)));
    EXPECT_EQ(write(Value::text(QStringLiteral("12.34")), Kind::Decimal, f), QVariant(12.34));
    // An Integer column rounds 12.5 up to 13.
    EXPECT_EQ(write(Value::decimal(125000), Kind::Integer, f), QVariant(qlonglong(13)));
    EXPECT_EQ(write(Value::decimal(1234567890123400), Kind::Decimal, f), QVariant(123456789012.34));
    // 9223372036854770000 ten-thousandths is the whole number 922337203685477, so it is written as
    // an integer.
    EXPECT_EQ(write(Value::decimal(9223372036854770000), Kind::Decimal, f),
              QVariant(qlonglong(922337203685477)));
    EXPECT_EQ(write(Value::integer(3), Kind::Text, f), QVariant(QStringLiteral("3")));
    // Integers past what ten-thousandths can hold are written unchanged for both Decimal and
    // Integer columns.
    EXPECT_EQ(write(Value::integer(10000000000000000), Kind::Decimal, f),
              QVariant(qlonglong(10000000000000000)));
    EXPECT_EQ(write(Value::integer(10000000000000000), Kind::Integer, f),
              QVariant(qlonglong(10000000000000000)));
    // A null Value is written as a null QVariant.
    EXPECT_TRUE(write(Value(), Kind::Date, f).isNull());
}

// Each case must throw a QelError whose description names the field. Cases include an empty text
// for a date, a comma decimal, and an integer or date put into the wrong column kind.
TEST(StoredForm, RefusesWhatTheColumnCannotTake)
{
    const struct
    {
        Value value;
        Kind column;
    } cases[] = {
        {Value::text(QStringLiteral("__/__/____")), Kind::Date},
        {Value::text(QStringLiteral("31/04/2024")), Kind::Date},
        {Value::text(QString()), Kind::Date},
        {Value::text(QStringLiteral("05/04/2024 25:00")), Kind::Date},
        {Value::integer(45000), Kind::Date},
        {Value::text(QStringLiteral("12,50")), Kind::Decimal},
        {Value::text(QStringLiteral("abc")), Kind::Integer},
        {Value::text(QStringLiteral("maybe")), Kind::Boolean},
        {Value::date(QDate(2024, 1, 1)), Kind::Decimal},
        // A REAL would hold only a near amount: the pence would change on the way in.
        {Value::decimal(std::numeric_limits<std::int64_t>::max()), Kind::Decimal},
        {Value::decimal(1234567890123456789), Kind::Null},
    };
    for (const auto &c : cases) {
        try {
            StoredForm::write(c.value, c.column, QStringLiteral("DOB"));
            ADD_FAILURE() << "accepted " << c.value.toText().toStdString();
        } catch (const QelError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("DOB")));
        }
    }
}

TEST(StoredForm, DatesKeepTheirWallClockTimeAcrossDaylightSaving)
{
    // 01:30 on 31 March 2024 does not exist in UK local time; a stored value must still read
    // back as written.
    const QByteArray oldTz = qgetenv("TZ");
    // TZ is switched only around the read and the construction from local time, and it is restored
    // before the checks so other tests keep their zone.
    qputenv("TZ", "Europe/London");
    // tzset makes the C library reread TZ after each change.
    tzset();
    const Value read = StoredForm::read(QStringLiteral("2024-03-31 01:30:00"), Kind::Date);
    // 01:30 on the day the UK clocks go back is a local time that occurs twice.
    const Value fromLocal = Value::date(QDateTime(QDate(2024, 10, 27), QTime(1, 30)));
    // Puts back the previous zone, or unsets TZ if there was none.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    EXPECT_EQ(read.toText(), QStringLiteral("31/03/2024 01:30:00"));
    EXPECT_EQ(StoredForm::write(read, Kind::Date, QStringLiteral("TranDate")),
              QVariant(QStringLiteral("2024-03-31 01:30:00")));
    EXPECT_EQ(fromLocal.toText(), QStringLiteral("27/10/2024 01:30:00"));
    EXPECT_EQ(fromLocal, StoredForm::read(QStringLiteral("2024-10-27 01:30:00"), Kind::Date));
}

TEST(StoredForm, DateParametersTakeTheStoredForm)
{
    // Bound query values take the stored forms: dates as ISO text, booleans as 1, and texts
    // unchanged.
    EXPECT_EQ(StoredForm::parameter(QDate(2024, 4, 5)), QVariant(QStringLiteral("2024-04-05")));
    EXPECT_EQ(StoredForm::parameter(QDateTime(QDate(2024, 4, 5), QTime(10, 0))),
              QVariant(QStringLiteral("2024-04-05 10:00:00")));
    EXPECT_EQ(StoredForm::parameter(true), QVariant(qlonglong(1)));
    EXPECT_EQ(StoredForm::parameter(QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

} // namespace
