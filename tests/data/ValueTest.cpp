#include "data/Value.h"
#include "data/QelError.h"
#include "data/StoredForm.h"

#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = Value::Kind;

struct TextCase
{
    const char *name;
    Value value;
    const char *text;
};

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
    EXPECT_EQ(Value::decimal(-125000).toInteger(), -12); // toward zero
    EXPECT_EQ(Value::boolean(true).toInteger(), -1);
    EXPECT_EQ(Value::integer(7).toTenThousandths(), 70000);
    EXPECT_EQ(Value::text(QStringLiteral(" 12.34 ")).toTenThousandths(), 123400);
    EXPECT_EQ(Value::text(QStringLiteral("12abc")).toTenThousandths(), 0);
    EXPECT_DOUBLE_EQ(Value::decimal(5).toDouble(), 0.0005);
    EXPECT_TRUE(Value::decimal(1).toBool());
    EXPECT_TRUE(Value::integer(-1).toBool());
    EXPECT_FALSE(Value().toBool());
    EXPECT_FALSE(Value::integer(5).toDateTime().isValid());
    EXPECT_EQ(Value::integer(5), Value::decimal(50000));
    EXPECT_FALSE(Value::integer(5) == Value::text(QStringLiteral("5")));
    EXPECT_EQ(Value::date(QDate()).kind(), Kind::Null);
}

// A date column declared TEXT, or without a type, gives texts; where a date is needed, a text in
// a stored date form or written day first is that date, and any other text is none.
TEST(Value, TextsInAStoredDateFormAreDates)
{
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
    const Value empty = Value::text(QString());
    EXPECT_EQ(empty.kind(), Kind::Text);
    EXPECT_FALSE(empty.toVariant().toString().isNull()); // would be bound as SQL NULL
}

TEST(StoredForm, DeclaredTypes)
{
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
    EXPECT_EQ(read(QStringLiteral("2024-04-05"), Kind::Date), Value::date(QDate(2024, 4, 5)));
    EXPECT_EQ(read(QStringLiteral("2024-04-05 00:00:00"), Kind::Date), Value::date(QDate(2024, 4, 5)));
    EXPECT_EQ(read(QStringLiteral("2024-04-05 10:00:00"), Kind::Date),
              Value::date(QDateTime(QDate(2024, 4, 5), QTime(10, 0))));
    EXPECT_EQ(read(QStringLiteral("2024-04-05T10:00"), Kind::Date).toDateTime().time(), QTime(10, 0));
    EXPECT_EQ(read(QStringLiteral("2024-04-05T10:00:00.125Z"), Kind::Date).toDateTime().time(),
              QTime(10, 0, 0, 125));
    // A text that is no date stays a text rather than being lost.
    EXPECT_EQ(read(QStringLiteral("05/04/2024"), Kind::Date), Value::text(QStringLiteral("05/04/2024")));
    EXPECT_EQ(read(QStringLiteral("2024-02-30"), Kind::Date).kind(), Kind::Text);

    EXPECT_EQ(read(qlonglong(1), Kind::Boolean), Value::boolean(true));
    EXPECT_EQ(read(qlonglong(-1), Kind::Boolean), Value::boolean(true));
    EXPECT_EQ(read(qlonglong(0), Kind::Boolean), Value::boolean(false));

    EXPECT_EQ(read(0.1 + 0.2, Kind::Decimal).toTenThousandths(), 3000);
    EXPECT_EQ(read(qlonglong(12), Kind::Decimal).kind(), Kind::Decimal);
    EXPECT_EQ(read(qlonglong(12), Kind::Decimal).toTenThousandths(), 120000);
    EXPECT_EQ(read(1e300, Kind::Decimal).toTenThousandths(), std::numeric_limits<std::int64_t>::max());

    EXPECT_EQ(read(12.5, Kind::Integer), Value::decimal(125000)); // nothing lost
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
    const QString f = QStringLiteral("F");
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
    EXPECT_EQ(write(Value::boolean(true), Kind::Boolean, f), QVariant(qlonglong(1)));
    EXPECT_EQ(write(Value::integer(-1), Kind::Boolean, f), QVariant(qlonglong(1)));
    EXPECT_EQ(write(Value::decimal(125000), Kind::Decimal, f), QVariant(12.5));
    EXPECT_EQ(write(Value::decimal(120000), Kind::Decimal, f), QVariant(qlonglong(12)));
    EXPECT_EQ(write(Value::text(QStringLiteral("12.34")), Kind::Decimal, f), QVariant(12.34));
    EXPECT_EQ(write(Value::decimal(125000), Kind::Integer, f), QVariant(qlonglong(13)));
    EXPECT_EQ(write(Value::decimal(1234567890123400), Kind::Decimal, f), QVariant(123456789012.34));
    EXPECT_EQ(write(Value::decimal(9223372036854770000), Kind::Decimal, f),
              QVariant(qlonglong(922337203685477)));
    EXPECT_EQ(write(Value::integer(3), Kind::Text, f), QVariant(QStringLiteral("3")));
    EXPECT_TRUE(write(Value(), Kind::Date, f).isNull());
}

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
    qputenv("TZ", "Europe/London");
    tzset();
    const Value read = StoredForm::read(QStringLiteral("2024-03-31 01:30:00"), Kind::Date);
    const Value fromLocal = Value::date(QDateTime(QDate(2024, 10, 27), QTime(1, 30)));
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
    EXPECT_EQ(StoredForm::parameter(QDate(2024, 4, 5)), QVariant(QStringLiteral("2024-04-05")));
    EXPECT_EQ(StoredForm::parameter(QDateTime(QDate(2024, 4, 5), QTime(10, 0))),
              QVariant(QStringLiteral("2024-04-05 10:00:00")));
    EXPECT_EQ(StoredForm::parameter(true), QVariant(qlonglong(1)));
    EXPECT_EQ(StoredForm::parameter(QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

} // namespace
