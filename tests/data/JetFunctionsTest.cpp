#include "data/JetFunctions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// qel_sum over the values of one column, as SQLite gives its result back.
QVariant sumOf(const char *values)
{
    JetFunctions::install();
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sums"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (x)")));
        if (*values) {
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES ") + QString::fromUtf8(values)));
        }
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT qel_sum(x) FROM t")));
        EXPECT_TRUE(q.next());
        result = q.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sums"));
    return result;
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

} // namespace
