#include "data/JetFunctions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// One expression evaluated by SQLite with the functions installed: its value, or the error that
// ended the statement.
struct Evaluated
{
    QVariant value;
    QString error;
};

Evaluated evaluate(const QString &expression)
{
    JetFunctions::install();
    Evaluated result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("one"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT ") + expression) && q.next())
            result.value = q.value(0);
        else
            result.error = q.lastError().databaseText();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("one"));
    return result;
}

// qel_sum over the values of one column (a VALUES list such as "(1), ('2')"), as SQLite gives
// its result back.
QVariant sumOf(const char *values)
{
    const QString rows = *values ? QStringLiteral("(VALUES %1)").arg(QString::fromUtf8(values))
                                 : QStringLiteral("(SELECT NULL AS column1 WHERE 0)");
    const Evaluated got = evaluate(QStringLiteral("qel_sum(column1) FROM ") + rows);
    EXPECT_TRUE(got.error.isEmpty()) << values << ": " << got.error.toStdString();
    return got.value;
}

TEST(QelSum, AddsTheStoredValuesAsDecimals)
{
    struct Case
    {
        const char *values;
        double expected;
    } cases[] = {
        // SQLite's own sum gives 5.551115123125783e-17 and -0.00100000000009004.
        {"(0.1), (0.2), (-0.3)", 0.0},
        {"(1000.334), (-1000.335)", -0.001},
        {"(22.156), (NULL), (-0.001)", 22.155},
        // A text that is wholly a number counts as that number.
        {"('0.10'), (0.2)", 0.3},
        {"(2.004999), (1)", 3.004999},
    };
    for (const Case &c : cases) {
        const QVariant sum = sumOf(c.values);
        EXPECT_EQ(sum.typeId(), QMetaType::Double) << c.values;
        EXPECT_EQ(sum.toDouble(), c.expected) << c.values;
    }
}

TEST(QelSum, IntegersGiveAnIntegerAndNoValueGivesNull)
{
    const QVariant whole = sumOf("(1), (2), ('3')");
    EXPECT_EQ(whole.typeId(), QMetaType::LongLong);
    EXPECT_EQ(whole.toLongLong(), 6);
    EXPECT_TRUE(sumOf("").isNull());
    EXPECT_TRUE(sumOf("(NULL), (NULL)").isNull());
}

// The expression gives the value without an error (invalid: Null).
void expectValue(const char *expression, const QVariant &expected)
{
    const Evaluated got = evaluate(QString::fromLatin1(expression));
    EXPECT_TRUE(got.error.isEmpty()) << expression << ": " << got.error.toStdString();
    if (expected.isValid())
        EXPECT_EQ(got.value, expected) << expression << " gave " << got.value.toString().toStdString();
    else
        EXPECT_TRUE(got.value.isNull()) << expression << " gave " << got.value.toString().toStdString();
}

// A text that is wholly a number is that number, every digit of it; any other text is none.
TEST(QelNumber, ReadsATextAsTheNumberItHolds)
{
    JetFunctions::install();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("numbers"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT qel_number(' 12 '), qel_number('0.00004') > 0, "
                                          "qel_number('-2.5'), qel_number('12abc'), qel_number(7.25)")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).typeId(), QMetaType::LongLong);
        EXPECT_EQ(q.value(0).toLongLong(), 12);
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_EQ(q.value(2).toDouble(), -2.5);
        EXPECT_TRUE(q.value(3).isNull());
        EXPECT_EQ(q.value(4).toDouble(), 7.25);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("numbers"));
}

// A number text reads the same in a sum, in a comparison and in the program: by its own digits,
// with an exponent, blanks on either side alike.
TEST(NumberTexts, ReadTheSameInSumsAndComparisons)
{
    const struct
    {
        const char *expression;
        QVariant expected;
    } cases[] = {
        {"qel_sum(x) FROM (SELECT '0.004999999999999999' AS x UNION ALL SELECT 1)",
         QStringLiteral("1.004999999999999999")},
        {"qel_sum(x) FROM (SELECT '1e3' AS x UNION ALL SELECT 14.51)", 1014.51},
        {"qel_number('1e3')", qlonglong(1000)},
        {"qel_number('2.5E-2')", 0.025},
        {"qel_number(char(9) || '5')", qlonglong(5)},
        {"qel_number('5' || char(9))", qlonglong(5)},
        {"qel_number(char(10) || ' -5 ' || char(13))", qlonglong(-5)},
        {"qel_sum(char(9) || '5')", qlonglong(5)},
        {"qel_number('1e')", QVariant()},
        {"qel_number('e3')", QVariant()},
        {"qel_number('1e3x')", QVariant()},
    };
    for (const auto &c : cases)
        expectValue(c.expression, c.expected);
}

// A value that no amount can reach is carried exactly where it can be, and otherwise ends the
// statement with an error naming it: never a made-up number in its place.
TEST(NumberTexts, NoValueIsSqueezedToALimit)
{
    const struct
    {
        const char *expression;
        QVariant expected;
    } carried[] = {
        {"qel_sum(x) FROM (SELECT 1e18 AS x UNION ALL SELECT -1e18)", 0.0},
        {"qel_sum(1e18)", 1e18},
        {"qel_sum(x) FROM (SELECT 9223372036854775807 AS x UNION ALL SELECT -9223372036854775807)",
         qlonglong(0)},
        {"qel_number('9999999999999999999')", 9999999999999999999.0},
    };
    for (const auto &c : carried)
        expectValue(c.expression, c.expected);
    const struct
    {
        const char *expression;
        const char *named;
    } refused[] = {
        {"qel_number('12345678901234567890')", "\"12345678901234567890\" has more than 19 digits"},
        {"qel_sum(1e19)", "1e+19 has more than 19 digits"},
        {"qel_sum(x) FROM (SELECT 1e19 AS x UNION ALL SELECT -1e19)", "1e+19 has more than 19 digits"},
        {"qel_sum('-1e40')", "\"-1e40\" has more than 19 digits"},
        {"qel_sum(x) FROM (SELECT 9e18 AS x UNION ALL SELECT 9e18)", "The sum has more than 19 digits"},
        {"qel_sum(x) FROM (SELECT 1 AS x UNION ALL SELECT '12abc')", "\"12abc\" is no number"},
        {"qel_sum('')", "\"\" is no number"},
    };
    for (const auto &c : refused) {
        const Evaluated got = evaluate(QString::fromLatin1(c.expression));
        EXPECT_TRUE(got.error.contains(QString::fromLatin1(c.named)))
            << c.expression << " gave \"" << got.value.toString().toStdString() << "\", error \""
            << got.error.toStdString() << '"';
    }
}

// A stored date text whose year is no digits is no date, as the program reads it; qel_isdate
// says of a value what qel_date reads in it.
TEST(QelDate, AYearOfOtherCharactersIsNoDate)
{
    for (const char *text : {"2!24-03-15", "abcd-03-15 00:00:00", "-024-03-15", "0000-03-15"}) {
        EXPECT_TRUE(evaluate(QStringLiteral("qel_date('%1')").arg(QLatin1String(text))).value.isNull())
            << text;
        EXPECT_EQ(evaluate(QStringLiteral("qel_isdate('%1')").arg(QLatin1String(text))).value, 0) << text;
    }
    EXPECT_EQ(evaluate(QStringLiteral("qel_date('2024-03-15 00:00:00')")).value,
              QStringLiteral("2024-03-15"));
    for (const char *date : {"'2024-03-15 00:00:00'", "'15/03/2024'", "'2024-03-15T10:00:00Z'"})
        EXPECT_EQ(evaluate(QStringLiteral("qel_isdate(%1)").arg(QLatin1String(date))).value, 1) << date;
    for (const char *other : {"NULL", "45000", "'31/02/2024'", "''"})
        EXPECT_EQ(evaluate(QStringLiteral("qel_isdate(%1)").arg(QLatin1String(other))).value, 0) << other;
}

} // namespace
