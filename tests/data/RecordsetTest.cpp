/*
 * Exercises Recordset against database files built from the project's SQL scripts. The tests cover
 * field values and their kinds, cursor movement, error messages, and how dates and numbers stored
 * in other programs' forms compare in queries while the column's index is still used. They also
 * cover case-insensitive text, bound parameters, adding, editing and deleting rows (including rows
 * changed meanwhile), and writes to a file that was write-protected when the connection opened.
 * RecordsetFiles makes each file and connects to it. The derived fixtures build their file in
 * SetUp. The parameterised suites run once per declared column type or kind of first write.
 */
#include "data/Recordset.h"
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Transaction.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Cursor = Recordset::CursorType;
using Lock = Recordset::LockType;

// Databases made from the project's scripts on drive K:, opened the way the windows open them.
class RecordsetFiles : public ::testing::Test
{
protected:
    testsupport::Environment env;
    // Initialised from env, so env must stay declared first: members are initialised in
    // declaration order.
    QString drive = env.addDrive('k');

    // Builds the file from the first script, then runs each further script against it in list
    // order, and returns the file's full path. The list must hold at least one script, because
    // first() is taken without a check.
    QString make(const QString &file, const QStringList &scripts)
    {
        const QString path = drive + QLatin1Char('/') + file;
        testsupport::makeDatabase(testsupport::sqlScript(scripts.first()), path);
        for (qsizetype i = 1; i < scripts.size(); ++i) {
            QFile script(testsupport::sqlScript(scripts.at(i)));
            script.open(QIODevice::ReadOnly);
            testsupport::execSql(path, QString::fromUtf8(script.readAll()));
        }
        return path;
    }

    // The file name is put into the K: path, so it must name a file in the root of the drive's
    // directory.
    void connect(Connection &cn, const QString &file)
    {
        cn.open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\%1;Persist Security Info=False")
                .arg(file));
    }

    // The first field of the first row of a query, or nullopt without rows.
    static std::optional<Value> scalar(Connection &cn, const QString &sql,
                                       const QVariantList &parameters = {})
    {
        Recordset rs;
        rs.open(sql, cn, Cursor::ForwardOnly, Lock::ReadOnly, parameters);
        // eof straight after open means the query returned no rows.
        if (rs.eof())
            return std::nullopt;
        return rs.field(0);
    }

    // Opens with the default cursor and lock and collects the named field of every row as text.
    // Ids, product codes and query plan lines are compared as these lists.
    static QStringList column(Connection &cn, const QString &sql, const QString &field)
    {
        Recordset rs;
        rs.open(sql, cn);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.field(field).toText();
        return out;
    }
};

class MorlaineOne : public RecordsetFiles
{
protected:
    // Each test gets Morlaine.mdb freshly built from morlaine1.sql and opened on cn.
    void SetUp() override
    {
        make(QStringLiteral("Morlaine.mdb"), {QStringLiteral("morlaine1.sql")});
        connect(cn, QStringLiteral("Morlaine.mdb"));
    }
    Connection cn;
};

// One sum query with its expected result. The name also becomes the test's name through the
// instantiation's name generator.
struct SumCase
{
    const char *name;
    const char *sql;
    // In ten-thousandths, so 512500 is 51.25.
    std::optional<std::int64_t> tenThousandths; // nullopt: Null
};

// gtest prints a parameter through PrintTo when it reports a failure. Printing only the name keeps
// the report readable instead of showing the struct's raw bytes.
void PrintTo(const SumCase &c, std::ostream *os)
{
    *os << c.name;
}

class MorlaineOneSums : public MorlaineOne, public ::testing::WithParamInterface<SumCase>
{
};

// A date literal stands for midnight at the start of its day, so a transaction later that day
// falls after it.
TEST_P(MorlaineOneSums, DateLiteralsAreMidnight)
{
    const auto value = scalar(cn, QString::fromUtf8(GetParam().sql));
    ASSERT_TRUE(value.has_value()); // a sum without grouping always gives one row
    // nullopt in the case means the sum itself is Null. A sum always returns its one row.
    if (!GetParam().tenThousandths) {
        EXPECT_TRUE(value->isNull()) << value->toText().toStdString();
    } else {
        EXPECT_EQ(value->kind(), Value::Kind::Decimal);
        // Comparing whole ten-thousandths checks the sum exactly to four decimal places, with no
        // floating rounding.
        EXPECT_EQ(value->toTenThousandths(), *GetParam().tenThousandths);
    }
}

// The literals are month first, so #04/06/23# is 6 April 2023. Each case becomes a test named
// after its name field.
INSTANTIATE_TEST_SUITE_P(
    Queries, MorlaineOneSums,
    ::testing::Values(
        // Up to 5 April 2024 takes the midnight deposit of that day and not the one at 10:00.
        SumCase{"balance_to_end_date",
                "Select sum(Tranvalue1) as CurrBal from MemberTrans where Account = 2 and MemberNo = 1001 "
                "and TranDate <= #04/05/24# ;",
                512500},
        SumCase{"four_digit_year_same",
                "Select sum(Tranvalue1) as CurrBal from MemberTrans where Account = 2 and MemberNo = 1001 "
                "and TranDate <= #04/05/2024# ;",
                512500},
        SumCase{"from_start_date_midnight",
                "Select sum(Tranvalue1) from MemberAllTrans where MemberNo = 1001 and Account = 2 and "
                "TranDate >= #04/06/23# and TranDate <= #04/05/24# AND TranValue1 > 0 ;",
                500000},
        SumCase{"day_before_start_left_out",
                "Select sum(Tranvalue1) from MemberTrans where MemberNo = 1009 and TranDate >= #04/06/23# ;",
                std::nullopt},
        SumCase{"no_rows_is_null",
                "Select sum(Tranvalue1) as CurrBal from MemberAllTrans where Account = 2 and MemberNo = 1012 "
                "and TranDate <= #04/05/24# ;",
                std::nullopt},
        SumCase{"thirds_sum_exactly", "Select Sum(TranValue1) from MemberTrans where MemberNo = 1006 ;",
                9990},
        SumCase{"negative", "Select Sum(Tranvalue1) from MemberTrans where MemberNo = 1007 ;", -123000}),
    [](const ::testing::TestParamInfo<SumCase> &info) { return std::string(info.param.name); });

// Names match in any case. Each value carries its kind (integer, date, decimal or text), Null
// reads as isNull, and reading past the end or an unknown name throws.
TEST_F(MorlaineOne, FieldsKnowTheirKindAndMatchNamesRegardlessOfCase)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * from MemberAllTrans where MemberNo = 1002 ORDER BY TranDate ;"), cn);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.field(QStringLiteral("memberNO")), Value::integer(1002));
    EXPECT_EQ(rs.field(QStringLiteral("TRANDATE")), Value::date(QDate(2022, 11, 2)));
    // Value::decimal takes ten-thousandths: 1000000 is 100.
    EXPECT_EQ(rs.field(QStringLiteral("TranValue1")), Value::decimal(1000000));
    EXPECT_EQ(rs.field(QStringLiteral("narrative")), Value::text(QStringLiteral("Individual payment")));
    rs.moveNext();
    EXPECT_TRUE(rs.field(QStringLiteral("Narrative")).isNull());
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    // At eof there is no current row, so even field(0) throws.
    EXPECT_THROW(rs.field(0), QelError);
    EXPECT_THROW(rs.field(QStringLiteral("NoSuchField")), QelError);

    Recordset members;
    members.open(QStringLiteral("Select DOB, NINumber from MemberMain where MemberNo = 1009 ;"), cn);
    // Member 1009 has no date of birth, as the requery tests also find.
    EXPECT_TRUE(members.field(QStringLiteral("DOB")).isNull());
    EXPECT_EQ(members.field(QStringLiteral("ninumber")).toText(), QStringLiteral("JJ890123G"));

    // Aggregates keep their column's kind: Max over a date column reads as a date, Min over an
    // integer column as an integer.
    EXPECT_EQ(*scalar(cn, QStringLiteral("SELECT Max(TranDate) FROM MemberTrans WHERE MemberNo = 1001")),
              Value::date(QDate(2024, 4, 6)));
    EXPECT_EQ(scalar(cn, QStringLiteral("SELECT Min(MemberNo) FROM MemberMain"))->kind(),
              Value::Kind::Integer);
    EXPECT_EQ(scalar(cn, QStringLiteral("SELECT Count(*) FROM MemberMain"))->toInteger(), 12);
}

// An empty result is at bof and eof at once, yet its columns are known, so fieldCount gives the 5
// columns of MemberBals.
TEST_F(MorlaineOne, EmptyResultIsAtBothEnds)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * from MemberBals where S3Bal > 0 ;"), cn);
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(rs.fieldCount(), 5);
    // moveFirst and moveNext on an empty recordset raise nothing.
    rs.moveFirst();
    rs.moveNext(); // harmless at the end
    EXPECT_TRUE(rs.eof());
}

TEST_F(MorlaineOne, MoveFirstRestartsAForwardOnlyRecordset)
{
    Recordset rs;
    rs.open(QStringLiteral("Select Memberno from MemberBals where S2Bal > 0 ORDER BY Memberno ;"), cn);
    while (!rs.eof())
        rs.moveNext();
    // After reading to the end, moveFirst gives the first row again (1001 in Memberno order), so a
    // forward-only cursor does not stop a restart.
    rs.moveFirst();
    EXPECT_EQ(rs.field(0).toInteger(), 1001);
}

// A failed open throws a QelError whose description carries the database's own text naming the
// table, and leaves the recordset closed. Opening on a connection that was never opened throws as
// well.
TEST_F(MorlaineOne, StatementErrorsCarryTheDatabasesText)
{
    Recordset rs;
    try {
        rs.open(QStringLiteral("Select * from NoSuchTable ;"), cn);
        FAIL() << "no error";
    } catch (const QelError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuchTable"))) << e.description().toStdString();
    }
    EXPECT_FALSE(rs.isOpen());
    Connection closed;
    EXPECT_THROW(rs.open(QStringLiteral("Select 1"), closed), QelError);
}

// Another program's table may have lost a column: the message names the column, the tables the
// query reads and the query itself, as the caller gave it.
TEST_F(MorlaineOne, AMissingColumnIsNamedWithItsTablesAndQuery)
{
    // Each case gives a query, a column it does not return and the whole expected message: for one
    // table, for two tables listed in FROM order, and for no table at all.
    const struct
    {
        const char *sql;
        const char *column;
        const char *message;
    } cases[] = {
        {"Select * from MemberAllTrans where MemberNo = ? ;", "Narrativ",
         "The column Narrativ is not among the columns read from the table MemberAllTrans (in the query "
         "\"Select * from MemberAllTrans where MemberNo = ? ;\")."},
        {"Select m.DOB, t.Tranvalue1 from MemberMain m, MemberTrans t where m.MemberNo = t.MemberNo "
         "and m.MemberNo = ?",
         "NINumber",
         "The column NINumber is not among the columns read from the tables MemberMain, MemberTrans (in "
         "the query \"Select m.DOB, t.Tranvalue1 from MemberMain m, MemberTrans t where m.MemberNo = "
         "t.MemberNo and m.MemberNo = ?\")."},
        {"SELECT ? AS One", "Two",
         "The column Two is not among the columns (in the query \"SELECT ? AS One\")."},
    };
    for (const auto &c : cases) {
        Recordset rs;
        // The lambda is called only after open. It returns the message, or a marker when nothing
        // is thrown, so a missing error shows as a plain mismatch of texts.
        const auto message = [&] {
            try {
                rs.field(QString::fromLatin1(c.column));
            } catch (const QelError &e) {
                EXPECT_EQ(e.number(), DataErrors::ItemNotFound);
                return e.description().toStdString();
            }
            return std::string("<no error>");
        };
        // {1001} binds member 1001; in the third query that value is simply selected as One.
        rs.open(QString::fromLatin1(c.sql), cn, Cursor::ForwardOnly, Lock::ReadOnly, {1001});
        ASSERT_FALSE(rs.eof()) << c.sql;
        EXPECT_EQ(message(), c.message);
        // Run again for another member: still the query as the caller gave it.
        rs.requery({1003});
        ASSERT_FALSE(rs.eof()) << c.sql;
        EXPECT_EQ(message(), c.message);
    }
}

TEST_F(RecordsetFiles, MorlaineTwoQueriesMatchCodesAndColumnsRegardlessOfCase)
{
    // The member and transaction data sit in two files, each with its own connection.
    make(QStringLiteral("MorlMain.mdb"), {QStringLiteral("morlaine2-main.sql")});
    make(QStringLiteral("MorlTran.mdb"), {QStringLiteral("morlaine2-tran.sql")});
    Connection main;
    Connection tran;
    connect(main, QStringLiteral("MorlMain.mdb"));
    connect(tran, QStringLiteral("MorlTran.mdb"));

    Recordset members;
    // Product codes are given in upper case and must match rows whatever their stored case.
    members.open(QStringLiteral("Select * FROM MemberBalances WHERE ProductCode IN ('QEL', 'BRK') ;"), main);
    EXPECT_EQ(members.recordCount(), 11);

    Recordset sum;
    sum.open(
        QStringLiteral(
            "Select Sum(TranValue1) as CurrBalance FROM MemberAllTrans WHERE ProductCode IN ('QEL', 'BRK') "
            "and MemberNo = 2002 and Trandate <= #04/05/24# ;"),
        tran);
    // 2050000 ten-thousandths is 205, the sum up to 5 April 2024 for member 2002.
    EXPECT_EQ(sum.field(QStringLiteral("CurrBalance")), Value::decimal(2050000));

    Recordset contributions;
    contributions.open(
        QStringLiteral("Select * from MemberTrans where MemberNo = 2001 and ProductCode in ('QEL') and "
                       "TranDate >= #04/06/23# and TranDate <= #04/05/24# AND TranValue1 > 0 ;"),
        tran);
    QStringList amounts;
    // The column is named Tranvalue1 here while the query wrote TranValue1, so the match is again
    // regardless of case.
    for (; !contributions.eof(); contributions.moveNext())
        amounts << contributions.field(QStringLiteral("Tranvalue1")).toText();
    EXPECT_EQ(amounts, (QStringList{QStringLiteral("20"), QStringLiteral("1.25"), QStringLiteral("30")}));

    // Seven product codes, sorted regardless of case.
    const QStringList codes = column(main, QStringLiteral("Select * FROM Product ORDER BY ProductCode "),
                                     QStringLiteral("ProductCode"));
    ASSERT_EQ(codes.size(), 7);
    EXPECT_EQ(codes.mid(0, 3),
              (QStringList{QStringLiteral("AB-1"), QStringLiteral("BRK"), QStringLiteral("LOAN")}));
    // The two QEL codes differ only in case, and their order between themselves is not fixed by
    // the sort, so both are compared in upper case.
    EXPECT_EQ(codes.mid(3, 2).join(QLatin1Char(',')).toUpper(), QStringLiteral("QEL,QEL"));
    EXPECT_EQ(codes.mid(5), (QStringList{QStringLiteral("S1"), QStringLiteral("XMAS")}));
}

// --- Dates in the forms other programs store ------------------------------------------------

// One table as another program may have written it: an indexed column declared with the given
// type (or none), holding values in several stored forms.
class StoredForms : public RecordsetFiles, public ::testing::WithParamInterface<const char *>
{
protected:
    // Hides RecordsetFiles::make. It creates the table with the test parameter as the column's
    // declared type (an empty parameter leaves the column undeclared) and indexes that column
    // under the name table plus column, such as DatedD. It then inserts the given rows into
    // Forms.mdb and connects to that file.
    void make(const QString &table, const QString &column, const QString &rows)
    {
        m_table = table;
        testsupport::execSql(drive + QStringLiteral("/Forms.mdb"),
                             QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, %2 %3);"
                                            "CREATE INDEX %1%2 ON %1 (%2);"
                                            "INSERT INTO %1 (ID, %2) VALUES %4;")
                                 .arg(table, column, QString::fromLatin1(GetParam()), rows));
        connect(cn, QStringLiteral("Forms.mdb"));
    }

    // The IDs whose rows meet the condition, joined with commas in ID order; empty when no row
    // matches.
    QString ids(const QString &condition)
    {
        return column(cn, QStringLiteral("SELECT ID FROM %1 WHERE %2 ORDER BY ID").arg(m_table, condition),
                      QStringLiteral("ID"))
            .join(QLatin1Char(','));
    }

    Connection cn;
    // Set by make, so ids knows which table to query.
    QString m_table;
};

// One point in time in several stored forms.
class StoredDates : public StoredForms
{
protected:
    void SetUp() override
    {
        // Rows 1 to 9 are ISO texts around 5 April 2024, with and without a time, a T,
        // milliseconds or a Z. Row 10 is Null. Rows 11 and 14 to 17 are day-first texts. Rows 12
        // and 13 are numbers, and row 18 is text with no date.
        make(QStringLiteral("Dated"), QStringLiteral("D"),
             QStringLiteral(" (1, '2024-04-04 23:59:59'),"
                            " (2, '2024-04-05'),"
                            " (3, '2024-04-05 00:00:00'),"
                            " (4, '2024-04-05T00:00:00'),"
                            " (5, '2024-04-05 00:00:00.000'),"
                            " (6, '2024-04-05T00:00:00.000Z'),"
                            " (7, '2024-04-05 13:00:00'),"
                            " (8, '2024-04-05T13:00'),"
                            " (9, '2024-04-06'),"
                            " (10, NULL),"
                            " (11, '05/04/2024'),"
                            // No dates: a number, a number as text.
                            " (12, 45387),"
                            " (13, '1999'),"
                            // More day-first texts, and one that is no date.
                            " (14, '5/4/24'),"
                            " (15, '05.04.2024 13:00'),"
                            " (16, ' 4-4-2024'),"
                            " (17, '31/12/2023'),"
                            " (18, 'unknown')"));
    }
};

// Every value reads as a UTC date-time. A day alone is midnight and a trailing Z changes nothing.
// Day-first texts with a slash, dot or dash, or with a two-digit year, read as day, month, year;
// so row 16, ' 4-4-2024', is 4 April. Anything else reads as an invalid QDateTime.
TEST_P(StoredDates, EveryStoredFormReadsAsItsDate)
{
    const QDate day(2024, 4, 5);
    const QDateTime expected[] = {
        QDateTime(QDate(2024, 4, 4), QTime(23, 59, 59), Qt::UTC),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(13, 0), Qt::UTC),
        QDateTime(day, QTime(13, 0), Qt::UTC),
        QDateTime(QDate(2024, 4, 6), QTime(0, 0), Qt::UTC),
        QDateTime(),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(),
        QDateTime(),
        QDateTime(day, QTime(0, 0), Qt::UTC),
        QDateTime(day, QTime(13, 0), Qt::UTC),
        QDateTime(QDate(2024, 4, 4), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2023, 12, 31), QTime(0, 0), Qt::UTC),
        QDateTime(),
    };
    Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Dated ORDER BY ID"), cn);
    // Checks the rows in ID order and then that none is left over, so a missing or extra row
    // fails.
    for (const QDateTime &when : expected) {
        ASSERT_FALSE(rs.eof());
        const Value d = rs.field(QStringLiteral("D"));
        EXPECT_EQ(d.toDateTime(), when) << "ID " << rs.field(0).toInteger();
        rs.moveNext();
    }
    EXPECT_TRUE(rs.eof());
}

// Every text that the program reads as a date, whatever its form, is that date here too.
TEST_P(StoredDates, ComparisonsWithDatesTakeThePointInTime)
{
    // Each condition with the IDs it must return. Rows 7, 8 and 15 at 13:00 count as after the
    // midnight literal. Rows 10, 12, 13 and 18 hold no date and meet no date test, not even <> or
    // NOT IN. A BETWEEN whose ends are reversed finds nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"D <= #04/05/24#", "1,2,3,4,5,6,11,14,16,17"},
        {"D < #04/05/24#", "1,16,17"},
        {"D >= #04/05/24#", "2,3,4,5,6,7,8,9,11,14,15"},
        {"D > #04/05/24#", "7,8,9,15"},
        {"D = #04/05/24#", "2,3,4,5,6,11,14"},
        {"D <> #04/05/24#", "1,7,8,9,15,16,17"},
        {"D = #04/05/2024 13:00#", "7,8,15"},
        {"D > #04/04/24 23:59:59# AND D < #04/05/24 13:00#", "2,3,4,5,6,11,14"},
        {"#04/05/24# >= Dated.D", "1,2,3,4,5,6,11,14,16,17"},
        {"D < #01/01/24#", "17"},
        {"D BETWEEN #04/05/24# AND #04/05/24 13:00:00#", "2,3,4,5,6,7,8,11,14,15"},
        {"D BETWEEN #04/06/24# AND #04/05/24#", ""},
        {"D NOT BETWEEN #04/05/24# AND #04/05/24 13:00:00#", "1,9,16,17"},
        {"D IN (#04/06/24#, #04/04/24 23:59:59#)", "1,9"},
        {"D NOT IN (#04/05/24#)", "1,7,8,9,15,16,17"},
        {"trim(D) = #04/05/24#", "2,3,4,5,6,11,14"}, // an operand that is no column
        {"IIf(D <= #04/05/24#, D, '2000-01-01') >= #04/05/24#", "2,3,4,5,6,11,14"}, // nested
        {"ID > 8 OR D IS NULL", "9,10,11,12,13,14,15,16,17,18"}, // no date test: rows as they are
    };
    for (const auto &[condition, expected] : cases)
        EXPECT_EQ(ids(QString::fromLatin1(condition)), QString::fromLatin1(expected)) << condition;
}

// The rows in an ISO form are found through the index by the span of their dates, and day-first
// texts through five spans that hold no ISO date of 1800-2199: no row is read by a scan.
TEST_P(StoredDates, AnIndexOnTheDateColumnStillServes)
{
    // Each condition is only planned through EXPLAIN QUERY PLAN, never run.
    const char *conditions[] = {
        "D <= #04/05/24#", "D >= #04/06/23# AND D <= #04/05/24#", "D = #04/05/24#",
        "#04/05/24# < D",  "D BETWEEN #04/06/23# AND #04/05/24#", "D IN (#04/05/24#, #04/06/24#)",
    };
    // One range search on the DatedD index, bounded on both sides; a plan line that scans the
    // table would not match.
    const QRegularExpression search(
        QStringLiteral("^SEARCH Dated USING (COVERING )?INDEX DatedD \\(D>\\? AND D<\\?\\)$"));
    for (const char *condition : conditions) {
        const QStringList plan =
            column(cn, QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM Dated WHERE %1").arg(condition),
                   QStringLiteral("detail"));
        const QString shown = plan.join(QStringLiteral("; "));
        // 13 lines are one MULTI-INDEX OR header and then, for each of six spans, an INDEX n line
        // followed by its search line: 1 + 2 × 6.
        ASSERT_EQ(plan.size(), 13) << condition << ": " << shown.toStdString();
        EXPECT_EQ(plan.first(), QStringLiteral("MULTI-INDEX OR")) << condition;
        for (int span = 0; span < 6; ++span) {
            EXPECT_EQ(plan.at(1 + 2 * span), QStringLiteral("INDEX %1").arg(span + 1)) << condition;
            EXPECT_TRUE(plan.at(2 + 2 * span).contains(search)) << condition << ": " << shown.toStdString();
        }
    }
}

// Runs every StoredDates test for a column declared DATE, DATETIME, TEXT or with no type. The
// empty parameter is named none, because a test name cannot be empty.
INSTANTIATE_TEST_SUITE_P(DeclaredTypes, StoredDates, ::testing::Values("DATE", "DATETIME", "TEXT", ""),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return *info.param ? std::string(info.param) : std::string("none");
                         });

// --- Text compares and sorts regardless of case ---------------------------------------------

class Register : public RecordsetFiles
{
protected:
    void SetUp() override
    {
        path = make(QStringLiteral("QEL.mdb"),
                    {QStringLiteral("qel-register.sql"), QStringLiteral("sample-register.sql")});
        connect(cn, QStringLiteral("QEL.mdb"));
    }
    QString path;
    Connection cn;
};

TEST_F(Register, TextComparesAndSortsRegardlessOfCase)
{
    // Adds one Entity in lower case and one in upper case beside the script's rows, each with a
    // CRN of its own.
    testsupport::execSql(path, QStringLiteral("INSERT INTO Qelmoras (Entity, CRN, RecordOutput) VALUES "
                                              "('raa', 'zz000001_', 0), ('VOUCHER', 'ab000002_', 0)"));
    // 'voucher' must find the rows stored as Voucher and as VOUCHER alike.
    EXPECT_EQ(
        column(cn, QStringLiteral("select * from Qelmoras where Entity = 'voucher' order by ID"),
               QStringLiteral("CRN")),
        (QStringList{QStringLiteral("AB123456C"), QStringLiteral("EF112233B"), QStringLiteral("ab000002_")}));
    // Binary order would put "raa" after "Voucher" and leave it out of "< 'S'".
    EXPECT_EQ(
        column(cn,
               QStringLiteral(
                   "select Entity from Qelmoras where Entity < 'S' and Entity > 'q' order by Entity, ID"),
               QStringLiteral("Entity")),
        (QStringList{QStringLiteral("RAA"), QStringLiteral("RAA"), QStringLiteral("raa")}));
    // The IN list gives the CRNs in upper case and still finds their lower-case rows; DESC puts zz
    // before ab.
    EXPECT_EQ(column(cn,
                     QStringLiteral("select CRN from Qelmoras where RecordOutput = False and CRN in "
                                    "('AB000002_', 'ZZ000001_') Order by CRN DESC"),
                     QStringLiteral("CRN")),
              (QStringList{QStringLiteral("zz000001_"), QStringLiteral("ab000002_")}));
    const QStringList entities = column(
        cn, QStringLiteral("select ID, Entity,CRN from Qelmoras WHERE RecordOutput = 0 Order by Entity, CRN"),
        QStringLiteral("Entity"));
    // A stable case-insensitive sort must leave the list unchanged, which holds only if the query
    // itself sorted regardless of case.
    QStringList sorted = entities;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(entities, sorted);
    EXPECT_EQ(entities.first(), QStringLiteral("Bonus"));
}

TEST_F(Register, ParametersAreValuesNeverStatementText)
{
    // One CRN holds a quote; the other is written as an injected condition. Bound as a parameter,
    // that text must match its own row only, and not every row.
    testsupport::execSql(path, QStringLiteral("INSERT INTO Qelmoras (Entity, CRN) VALUES ('Voucher', "
                                              "'O''BRIEN_'), ('RAA', 'x'' OR ''1''=''1')"));
    Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Qelmoras WHERE CRN = ?"), cn, Cursor::Static, Lock::ReadOnly,
            {QStringLiteral("x' OR '1'='1")});
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(QStringLiteral("Entity")).toText(), QStringLiteral("RAA"));
    // The lower-case 'o'brien_' finds O'BRIEN_, with its quote, regardless of case.
    rs.open(QStringLiteral("SELECT * FROM Qelmoras WHERE CRN = ?"), cn, Cursor::Static, Lock::ReadOnly,
            {QStringLiteral("o'brien_")});
    EXPECT_EQ(rs.recordCount(), 1);
    // A date and a Boolean bound as values compare as the stored forms do.
    rs.open(QStringLiteral("SELECT * FROM Qelmoras WHERE DOB >= ? AND RecordOutput = ?"), cn, Cursor::Static,
            Lock::ReadOnly, {QDate(2012, 5, 14), true});
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(QStringLiteral("CRN")).toText(), QStringLiteral("AB123456C"));
}

TEST_F(MorlaineOne, ANumberBoundAsAParameterKeepsTheIndex)
{
    // The per-member queries of the annual return run once per member: a comparison that loses
    // the member number's index turns each into a scan of the whole table.
    cn.close(); // a plan is made from the schema the connection read when it opened
    testsupport::execSql(drive + QStringLiteral("/Morlaine.mdb"),
                         QStringLiteral("CREATE INDEX TransMember ON MemberAllTrans (MemberNo)"));
    connect(cn, QStringLiteral("Morlaine.mdb"));
    const QString sql = QStringLiteral("EXPLAIN QUERY PLAN Select * from MemberAllTrans where MemberNo = ?");
    // Plans the query with the value bound and returns the detail of the plan's first line.
    const auto plan = [&](const QVariant &value) {
        Recordset rs;
        rs.open(sql, cn, Cursor::ForwardOnly, Lock::ReadOnly, {value});
        return rs.field(QStringLiteral("detail")).toText();
    };
    // An int and a qint64 both bind as integers, and the plan uses TransMember for both.
    EXPECT_TRUE(plan(1001).contains(QLatin1String("USING INDEX TransMember"))) << plan(1001).toStdString();
    EXPECT_TRUE(plan(qint64(1001)).contains(QLatin1String("USING INDEX TransMember")));
    // Text still compares regardless of case, which an index in binary order cannot serve.
    EXPECT_FALSE(plan(QStringLiteral("1001")).contains(QLatin1String("USING INDEX")));
}

// --- Numbers held as text ------------------------------------------------------------------

// Numbers and numbers as text.
class StoredNumbers : public StoredForms
{
protected:
    void SetUp() override
    {
        // IDs 1 to 4 are zero as numbers and as texts, padded text included. IDs 5 to 7 are 2,
        // '2.0' and '10'. ID 8 is a negative text, 9 a word, 10 Null and 11 an empty text.
        make(QStringLiteral("Amounts"), QStringLiteral("N"),
             QStringLiteral(" (1, 0), (2, 0.00), (3, '0.00'), (4, ' 0 '), (5, 2), (6, '2.0'), (7, '10'),"
                            " (8, '-1.5'), (9, 'ten'), (10, NULL), (11, '')"));
    }
};

TEST_P(StoredNumbers, ComparisonsWithNumbersCompareNumbers)
{
    // Texts that hold numbers, padded ones included, compare by their value. 'ten', Null and the
    // empty text meet no numeric test at all.
    const std::pair<const char *, const char *> cases[] = {
        {"N > 0", "5,6,7"},
        {"N = 0", "1,2,3,4"},
        {"0 < N", "5,6,7"},
        {"N <= -1", "8"},
        {"N = 2", "5,6"},
        {"N < 3", "1,2,3,4,5,6,8"}, // "10" as text is ten, not a text after "3"
        {"N BETWEEN 1 AND 10", "5,6,7"},
        {"N NOT IN (0, 2)", "7,8"},
        {"N <> 0", "5,6,7,8"}, // a text that is no number is no number at all
    };
    for (const auto &[condition, expected] : cases)
        EXPECT_EQ(ids(QString::fromLatin1(condition)), QString::fromLatin1(expected)) << condition;
}

// The numbers are found through the index; only the texts are read one by one.
TEST_P(StoredNumbers, AnIndexStillServesTheNumbers)
{
    // Five lines are the MULTI-INDEX OR header and two INDEX branches, each followed by its
    // search. The first searches for the number itself. The second reads the index above it, where
    // SQLite's order puts the texts after every number.
    const QStringList plan = column(
        cn, QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM Amounts WHERE N = 2"), QStringLiteral("detail"));
    const QString shown = plan.join(QStringLiteral("; "));
    EXPECT_EQ(plan.size(), 5) << shown.toStdString();
    EXPECT_EQ(plan.value(0), QStringLiteral("MULTI-INDEX OR")) << shown.toStdString();
    EXPECT_TRUE(plan.value(2).contains(QRegularExpression(
        QStringLiteral("^SEARCH Amounts USING (COVERING )?INDEX AmountsN \\(N=\\?( AND N<\\?)?\\)$"))))
        << shown.toStdString();
    EXPECT_TRUE(plan.value(4).contains(
        QRegularExpression(QStringLiteral("^SEARCH Amounts USING (COVERING )?INDEX AmountsN \\(N>\\?\\)$"))))
        << shown.toStdString();
}

// Runs every StoredNumbers test for INTEGER, CURRENCY, TEXT and an undeclared column; the empty
// parameter is named none.
INSTANTIATE_TEST_SUITE_P(DeclaredTypes, StoredNumbers, ::testing::Values("INTEGER", "CURRENCY", "TEXT", ""),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return *info.param ? std::string(info.param) : std::string("none");
                         });

// Jet's IsNull() and the Nz() that a nested ISNULL becomes run on SQLite, each field read once.
TEST_F(MorlaineOne, NestedIsNullGivesJetsValues)
{
    // The four rows cover each mix of Null and value in a and b.
    testsupport::execSql(
        drive + QStringLiteral("/Morlaine.mdb"),
        QStringLiteral("CREATE TABLE Pairs (ID INTEGER PRIMARY KEY, a, b);"
                       "INSERT INTO Pairs (a, b) VALUES (NULL, NULL), (NULL, 5), (1, NULL), (1, 5);"));
    // ISNULL(ISNULL(...ISNULL(ISNULL(a, b), 2)..., 11), 12): a, else b, else 2.
    QString sql = QStringLiteral("ISNULL(a, b)");
    // Wraps the expression eleven more times, so the defaults 2 to 12 lie outside ISNULL(a, b) and
    // 2 is the innermost.
    for (int depth = 2; depth <= 12; ++depth)
        sql = QStringLiteral("ISNULL(%1, %2)").arg(sql).arg(depth);
    const QString translated =
        SQLTranslate(QStringLiteral("SELECT %1 AS v FROM Pairs ORDER BY ID").arg(sql), false);
    // The translation must stay under twice the source's length. A form that copied the inner
    // expression at each of the twelve levels would grow far past that.
    EXPECT_LT(translated.size(), 2 * sql.size());
    // Both Null gives 2, the innermost default; a Null alone gives b's 5; otherwise a's 1.
    EXPECT_EQ(
        column(cn, translated, QStringLiteral("v")),
        (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1")}));
}

TEST_F(Register, NonZeroBooleansReadTrue)
{
    // -1 is the value Jet stores for true, and Null leaves the flag unset.
    testsupport::execSql(path, QStringLiteral("UPDATE Qelmoras SET RecordOutput = -1 WHERE ID = 1; "
                                              "UPDATE Qelmoras SET RecordOutput = NULL WHERE ID = 2"));
    Recordset rs;
    rs.open(QStringLiteral("SELECT RecordOutput FROM Qelmoras WHERE ID <= 3 ORDER BY ID"), cn);
    EXPECT_EQ(rs.field(0), Value::boolean(true));
    rs.moveNext();
    EXPECT_TRUE(rs.field(0).isNull());
    rs.moveNext();
    // The third row keeps the value the script gave it.
    EXPECT_EQ(rs.field(0), Value::boolean(true));
}

// --- Adding, editing and deleting through a recordset ----------------------------------------

// The stored text of one field, as any SQLite tool shows it.
QString storedText(Connection &cn, int id, const QString &field)
{
    // Gives text:type for one column of one row as SQLite holds it. || '' turns the value into
    // text and leaves Null as Null, which shows as an empty text. typeof names the storage class.
    // The field name goes into the statement text, and only the ID is bound.
    Recordset rs;
    rs.open(QStringLiteral("SELECT %1 || '' AS t, typeof(%1) AS k FROM Qelmoras WHERE ID = ?").arg(field), cn,
            Cursor::ForwardOnly, Lock::ReadOnly, {id});
    if (rs.eof())
        return QStringLiteral("<no row>");
    return rs.field(QStringLiteral("t")).toText() + QLatin1Char(':') + rs.field(QStringLiteral("k")).toText();
}

// After update on a new row, the recordset stands on that row, with the ID the database gave it
// and the table's defaults filled in.
TEST_F(Register, AddNewGivesTheDatabasesIdAndStoredForms)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * FROM Qelmoras WHERE CRN = 'NEW00001_' ;"), cn, Cursor::Static,
            Lock::Optimistic);
    ASSERT_TRUE(rs.eof());
    rs.addNew();
    rs.setField(QStringLiteral("CRN"), Value::text(QStringLiteral("NEW00001_")));
    rs.setField(QStringLiteral("Entity"), Value::text(QStringLiteral("Endowment")));
    rs.setField(QStringLiteral("Memberno"), Value::integer(0));
    // Text given for the date is read day first, so 05/04/2012 is 5 April 2012.
    rs.setField(QStringLiteral("DOB"), Value::text(QStringLiteral("05/04/2012")));
    rs.setField(QStringLiteral("Amount"), Value::decimal(123400));
    rs.setField(QStringLiteral("Type"), Value::integer(3));
    rs.setField(QStringLiteral("RecordOutput"), Value::boolean(false));
    rs.setField(QStringLiteral("PeriodEndSent"), Value());
    rs.update();

    EXPECT_FALSE(rs.eof());
    const std::int64_t id = rs.field(QStringLiteral("ID")).toInteger();
    // The scripts leave ten rows, so the new row's ID is 11.
    EXPECT_EQ(id, 11);
    EXPECT_EQ(rs.field(QStringLiteral("DOB")), Value::date(QDate(2012, 4, 5)));
    EXPECT_TRUE(rs.field(QStringLiteral("SentRef")).isNull()); // the table's default

    // The date is stored as ISO text and 123400 ten-thousandths as the real 12.34. Integer 3 is
    // stored as text, false as integer 0 and an empty Value as Null.
    EXPECT_EQ(storedText(cn, id, QStringLiteral("DOB")), QStringLiteral("2012-04-05:text"));
    EXPECT_EQ(storedText(cn, id, QStringLiteral("Amount")), QStringLiteral("12.34:real"));
    EXPECT_EQ(storedText(cn, id, QStringLiteral("Type")), QStringLiteral("3:text"));
    EXPECT_EQ(storedText(cn, id, QStringLiteral("RecordOutput")), QStringLiteral("0:integer"));
    EXPECT_EQ(storedText(cn, id, QStringLiteral("PeriodEndSent")), QStringLiteral(":null"));

    // Found again by its reference, regardless of case.
    Recordset again;
    again.open(QStringLiteral("Select * FROM Qelmoras WHERE CRN = 'new00001_' ;"), cn, Cursor::Static,
               Lock::Optimistic);
    EXPECT_EQ(again.field(QStringLiteral("ID")).toInteger(), id);
}

TEST_F(Register, EditWritesOnlyTheFieldsSet)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * FROM Qelmoras WHERE ID = 3 ;"), cn, Cursor::Static, Lock::Optimistic);
    // Only Amount, Type and DOB are set here, so Ref and SentRef keep the values the script gave
    // row 3.
    rs.edit();
    rs.setField(QStringLiteral("Amount"), Value::text(QStringLiteral("99.5")));
    rs.setField(QStringLiteral("Type"), Value::text(QString()));
    // A date-time at midnight is stored as the date alone.
    rs.setField(QStringLiteral("DOB"), Value::date(QDateTime(QDate(2006, 7, 30), QTime(0, 0))));
    EXPECT_EQ(rs.field(QStringLiteral("Amount")), Value::decimal(995000)); // the pending value shows
    rs.update();

    EXPECT_EQ(storedText(cn, 3, QStringLiteral("Amount")), QStringLiteral("99.5:real"));
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("Type")), QStringLiteral(":text")); // empty, not Null
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("DOB")), QStringLiteral("2006-07-30:text"));
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("Ref")), QStringLiteral("End-0042:text"));
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("SentRef")), QStringLiteral("From ID 1 to 3:text"));
}

TEST_F(Register, RefusedDateWritesNothing)
{
    // As the entry window saves: a new record whose date of birth box is empty.
    Recordset rs;
    rs.open(QStringLiteral("Select * FROM Qelmoras WHERE CRN = 'NEW00002_' ;"), cn, Cursor::Static,
            Lock::Optimistic);
    rs.addNew();
    rs.setField(QStringLiteral("CRN"), Value::text(QStringLiteral("NEW00002_")));
    rs.setField(QStringLiteral("Entity"), Value::text(QStringLiteral("Voucher")));
    // An input-mask text with no digits is refused at setField itself, and the field keeps its
    // earlier Null.
    EXPECT_THROW(rs.setField(QStringLiteral("DOB"), Value::text(QStringLiteral("__/__/____"))), QelError);
    EXPECT_TRUE(rs.field(QStringLiteral("DOB")).isNull()); // the refused text is not kept for later
    // Still the ten rows the scripts made: the refused new record was never written.
    EXPECT_EQ(scalar(cn, QStringLiteral("SELECT Count(*) FROM Qelmoras"))->toInteger(), 10);

    // And an existing record: the row keeps every value.
    Recordset found;
    found.open(QStringLiteral("Select * FROM Qelmoras WHERE ID = 4 ;"), cn, Cursor::Static, Lock::Optimistic);
    found.edit();
    found.setField(QStringLiteral("CRN"), Value::text(QStringLiteral("CHANGED__")));
    // 31 February is refused, and DOB keeps the stored 28 February 2015. Closing without update
    // drops the pending CRN too.
    EXPECT_THROW(found.setField(QStringLiteral("DOB"), Value::text(QStringLiteral("31/02/2015"))), QelError);
    EXPECT_EQ(found.field(QStringLiteral("DOB")), Value::date(QDate(2015, 2, 28)));
    found.close(); // the window moves on to another look-up
    EXPECT_EQ(storedText(cn, 4, QStringLiteral("CRN")), QStringLiteral("EF112233B:text"));
    EXPECT_EQ(storedText(cn, 4, QStringLiteral("DOB")), QStringLiteral("2015-02-28:text"));
}

TEST_F(Register, DeleteRemovesTheCurrentRowOnly)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * FROM Qelmoras WHERE Entity = 'Voucher' ORDER BY ID ;"), cn,
            Cursor::Static, Lock::Optimistic);
    ASSERT_EQ(rs.field(QStringLiteral("ID")).toInteger(), 1);
    // After deleteCurrent there is no current row until the next move; recordCount drops to the
    // one Voucher row left, which moveNext reaches as ID 4.
    rs.deleteCurrent();
    EXPECT_THROW(rs.field(QStringLiteral("ID")), QelError); // the deleted row is gone
    EXPECT_EQ(rs.recordCount(), 1);
    rs.moveNext();
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toInteger(), 4);
    EXPECT_EQ(storedText(cn, 1, QStringLiteral("CRN")), QStringLiteral("<no row>"));
    EXPECT_EQ(scalar(cn, QStringLiteral("SELECT Count(*) FROM Qelmoras"))->toInteger(), 9);
}

TEST_F(Register, ReadOnlyAndMultiTableRecordsetsRefuseChanges)
{
    // A recordset opened with the defaults is read-only. Grouped queries and computed columns
    // refuse changes even under an Optimistic lock.
    Recordset ro;
    ro.open(QStringLiteral("Select * FROM Qelmoras"), cn);
    EXPECT_THROW(ro.setField(QStringLiteral("CRN"), Value::text(QStringLiteral("X"))), QelError);
    EXPECT_THROW(ro.deleteCurrent(), QelError);
    Recordset grouped;
    grouped.open(QStringLiteral("Select Entity, Count(*) AS n FROM Qelmoras GROUP BY Entity"), cn,
                 Cursor::Static, Lock::Optimistic);
    EXPECT_THROW(grouped.addNew(), QelError);
    Recordset expression;
    expression.open(QStringLiteral("Select ID, Amount * 2 AS Twice FROM Qelmoras"), cn, Cursor::Static,
                    Lock::Optimistic);
    EXPECT_THROW(expression.setField(QStringLiteral("Twice"), Value::integer(1)), QelError);
}

TEST_F(Register, ChangedOrDeletedRowsAreNotOverwritten)
{
    Recordset snapshot;
    snapshot.open(QStringLiteral("SELECT * FROM Qelmoras WHERE RecordOutput = False ORDER BY Entity, CRN;"),
                  cn, Cursor::Static, Lock::Optimistic);
    // Ordered by Entity then CRN, ID 10 comes first among the pending rows.
    ASSERT_EQ(snapshot.field(QStringLiteral("ID")).toInteger(), 10);
    testsupport::execSql(
        path,
        QStringLiteral(
            "UPDATE Qelmoras SET SentRef = 'elsewhere' WHERE ID = 10; DELETE FROM Qelmoras WHERE ID = 9"));

    // SentRef was changed elsewhere after the open, so writing it is refused. cancelUpdate drops
    // the pending value so the recordset can move on.
    snapshot.setField(QStringLiteral("SentRef"), Value::text(QStringLiteral("From ID 4 to 10")));
    EXPECT_THROW(snapshot.update(), QelError);
    snapshot.cancelUpdate();
    EXPECT_EQ(storedText(cn, 10, QStringLiteral("SentRef")), QStringLiteral("elsewhere:text"));

    // A change to a field that is not being written does not stand in the way.
    testsupport::execSql(path, QStringLiteral("UPDATE Qelmoras SET Amount = 1 WHERE ID = 8"));
    snapshot.moveNext(); // ChildDeath, ID 9: deleted meanwhile
    snapshot.setField(QStringLiteral("RecordOutput"), Value::boolean(true));
    EXPECT_THROW(snapshot.update(), QelError);
    snapshot.cancelUpdate();
    snapshot.moveNext(); // Endowment, ID 7
    snapshot.moveNext(); // Exception, ID 6
    snapshot.moveNext(); // RAA, ID 5
    snapshot.moveNext(); // TransferedIn, ID 8
    EXPECT_EQ(snapshot.field(QStringLiteral("ID")).toInteger(), 8);
    // Only Amount of row 8 changed meanwhile, and RecordOutput is the field being written, so this
    // update goes through.
    snapshot.setField(QStringLiteral("RecordOutput"), Value::boolean(true));
    snapshot.update();
    EXPECT_EQ(storedText(cn, 8, QStringLiteral("RecordOutput")), QStringLiteral("1:integer"));
}

TEST_F(Register, SnapshotIsMarkedAndCanBeMarkedAgain)
{
    // The periodic return's run: every pending row marked through the snapshot, twice.
    Recordset snapshot;
    snapshot.open(QStringLiteral("SELECT * FROM Qelmoras WHERE RecordOutput = False ORDER BY Entity, CRN;"),
                  cn, Cursor::Static, Lock::Optimistic);
    // Seven rows are pending: IDs 4 to 10.
    ASSERT_EQ(snapshot.recordCount(), 7);
    // The second pass rewrites rows this same recordset already updated. Those writes must not be
    // taken for someone else's change, as the update refused above was.
    for (const QString &day : {QStringLiteral("14/03/24"), QStringLiteral("15/03/24")}) {
        int marked = 0;
        for (snapshot.moveFirst(); !snapshot.eof(); snapshot.moveNext()) {
            snapshot.setField(QStringLiteral("RecordOutput"), Value::boolean(true));
            snapshot.setField(QStringLiteral("PeriodEndSent"), Value::text(day));
            snapshot.setField(QStringLiteral("SentRef"), Value::text(QStringLiteral("From ID 4 to 10")));
            snapshot.update();
            ++marked;
        }
        EXPECT_EQ(marked, 7);
        // Every row from ID 4 on carries only the day just written.
        EXPECT_EQ(column(cn, QStringLiteral("SELECT DISTINCT PeriodEndSent FROM Qelmoras WHERE ID >= 4"),
                         QStringLiteral("PeriodEndSent")),
                  QStringList{day});
    }
    // No row is left pending: Min over no rows is Null, and toInteger reads that Null as 0.
    EXPECT_FALSE(
        scalar(cn, QStringLiteral("SELECT Min(ID) FROM Qelmoras WHERE RecordOutput = False ;"))->toInteger());
    EXPECT_TRUE(
        scalar(cn, QStringLiteral("SELECT Min(ID) FROM Qelmoras WHERE RecordOutput = False ;"))->isNull());
}

TEST_F(Register, ReadsAHundredThousandRows)
{
    // Adds 100000 generated rows to the ten from the scripts. Each DOB is an ISO date up to 3999
    // days after 1 January 2010 and each Amount is i/100.
    testsupport::execSql(
        path,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                       "INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, DOD, MemberNo, PeriodEndSent, "
                       "RecordOutput, Ref, SentRef, Type) "
                       "SELECT 'Voucher', printf('AB%06d_', i), date('2010-01-01', '+' || (i % 4000) || ' "
                       "days'), i / 100.0, NULL, i, "
                       "'16/01/24', i % 2, 'Ref', 'From ID 1 to 3', '' FROM n"));
    Recordset rs;
    rs.open(QStringLiteral(
                "select ID, Entity,CRN,DOB,Amount,DOD,MemberNo,PeriodEndSent,RecordOutput,Ref,SentRef,Type "
                "from Qelmoras Order by SentRef, Entity"),
            cn);
    std::int64_t total = 0;
    for (; !rs.eof(); rs.moveNext()) {
        // Reads every field of every row. Field 3 is DOB, and a count of 100010 shows each of them
        // read as a date.
        for (int f = 0; f < rs.fieldCount(); ++f) {
            const Value v = rs.field(f);
            total += f == 3 && v.kind() == Value::Kind::Date ? 1 : 0;
        }
    }
    EXPECT_EQ(rs.recordCount(), 100010);
    EXPECT_EQ(total, 100010);
}

// --- A register that could not be written when it was opened ---------------------------------

enum class FirstWrite { Edit, AddNew, Delete, Statement };

void PrintTo(FirstWrite w, std::ostream *os)
{
    // Indexed by the enum's order, so the names must follow it.
    const char *names[] = {"edit", "add new", "delete", "statement"};
    *os << names[int(w)];
}

class WriteProtectedRegister : public Register, public ::testing::WithParamInterface<FirstWrite>
{
protected:
    // Runs the write that the parameter names; it throws as the recordset does.
    void write(Recordset &rs)
    {
        // The recordset's first write: edit row 3 and update it, add a row, delete row 3, or run
        // an UPDATE statement through open.
        switch (GetParam()) {
        case FirstWrite::Edit:
            rs.open(QStringLiteral("Select * FROM Qelmoras WHERE ID = 3 ;"), cn, Cursor::Static,
                    Lock::Optimistic);
            rs.edit();
            rs.setField(QStringLiteral("Ref"), Value::text(QStringLiteral("Edited")));
            rs.update();
            break;
        case FirstWrite::AddNew:
            rs.open(QStringLiteral("Select * FROM Qelmoras WHERE CRN = 'NEW00003_' ;"), cn, Cursor::Static,
                    Lock::Optimistic);
            rs.addNew();
            rs.setField(QStringLiteral("CRN"), Value::text(QStringLiteral("NEW00003_")));
            rs.setField(QStringLiteral("Ref"), Value::text(QStringLiteral("Edited")));
            rs.update();
            break;
        case FirstWrite::Delete:
            rs.open(QStringLiteral("Select * FROM Qelmoras WHERE ID = 3 ;"), cn, Cursor::Static,
                    Lock::Optimistic);
            rs.deleteCurrent();
            break;
        case FirstWrite::Statement:
            rs.open(QStringLiteral("UPDATE Qelmoras SET Ref = 'Edited' WHERE ID = 3"), cn);
            break;
        }
    }

    // What the write leaves in the table: the rows holding "Edited" and the number of rows.
    QString outcome()
    {
        // Counts through scalar, whose result is dereferenced without a check. Count(*) always
        // returns its one row.
        return QStringLiteral("%1 edited, %2 rows")
            .arg(
                scalar(cn, QStringLiteral("SELECT Count(*) FROM Qelmoras WHERE Ref = 'Edited'"))->toInteger())
            .arg(scalar(cn, QStringLiteral("SELECT Count(*) FROM Qelmoras"))->toInteger());
    }
};

TEST_P(WriteProtectedRegister, WritesOnceTheFileIsWritableWithoutANewConnection)
{
    // Closed before the file is protected, so the connection then opens a file it cannot write.
    cn.close();
    testsupport::WriteProtection protection(path);
    if (!protection.holds())
        GTEST_SKIP() << "this system cannot write-protect a file against the tests";
    connect(cn, QStringLiteral("QEL.mdb"));

    // Refused while the file is protected; the connection stays open for reading.
    Recordset refused;
    try {
        write(refused);
        FAIL() << "written to a protected file";
    } catch (const QelError &e) {
        // The refusal carries the database's text, which contains "readonly".
        EXPECT_TRUE(e.description().contains(QStringLiteral("readonly"))) << e.description().toStdString();
    }
    EXPECT_TRUE(cn.isOpen());
    EXPECT_EQ(outcome(), QStringLiteral("0 edited, 10 rows"));

    // The file becomes writable while the test keeps the same connection. From ten rows, delete
    // leaves nine, add makes eleven with one edited, and edit or statement edits one of ten.
    protection.release();
    Recordset rs;
    write(rs);
    const QString expected = GetParam() == FirstWrite::Delete   ? QStringLiteral("0 edited, 9 rows")
                             : GetParam() == FirstWrite::AddNew ? QStringLiteral("1 edited, 11 rows")
                                                                : QStringLiteral("1 edited, 10 rows");
    EXPECT_EQ(outcome(), expected);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteProtectedRegister,
                         ::testing::Values(FirstWrite::Edit, FirstWrite::AddNew, FirstWrite::Delete,
                                           FirstWrite::Statement));

TEST_F(Register, ATransactionBegunOnceTheFileIsWritableWrites)
{
    // The periodic return marks its rows inside one transaction, where a refused write can no
    // longer reopen the file: the transaction itself must find the file writable again.
    cn.close();
    testsupport::WriteProtection protection(path);
    if (!protection.holds())
        GTEST_SKIP() << "this system cannot write-protect a file against the tests";
    connect(cn, QStringLiteral("QEL.mdb"));
    Recordset rs;
    // The recordset is read while the file is still protected, and the protection is lifted before
    // the transaction begins.
    rs.open(QStringLiteral("SELECT * FROM Qelmoras WHERE ID = 3"), cn, Cursor::Static, Lock::Optimistic);
    protection.release();

    {
        Transaction transaction(cn);
        // The write happens inside the transaction and must still reach the file, which the
        // committed value then shows.
        rs.updateAll({{QStringLiteral("Ref"), Value::text(QStringLiteral("Edited"))}});
        transaction.commit();
    }
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("Ref")), QStringLiteral("Edited:text"));
}

TEST_F(Register, AWriteRefusedInsideATransactionLeavesTheTransactionAlone)
{
    cn.close();
    testsupport::WriteProtection protection(path);
    if (!protection.holds())
        GTEST_SKIP() << "this system cannot write-protect a file against the tests";
    connect(cn, QStringLiteral("QEL.mdb"));
    // Protection is lifted at once, but the connection opened while the file was protected.
    protection.release();

    // Reopening would end the transaction, and the writes after it would no longer go together.
    QSqlDatabase db = cn.database();
    // The transaction is begun straight on the QSqlDatabase that the Connection uses.
    ASSERT_TRUE(db.transaction());
    Recordset rs;
    EXPECT_THROW(rs.open(QStringLiteral("UPDATE Qelmoras SET Ref = 'Edited' WHERE ID = 3"), cn), QelError);
    EXPECT_TRUE(db.rollback()); // the transaction was still open

    // With the transaction rolled back, the same statement now writes.
    rs.open(QStringLiteral("UPDATE Qelmoras SET Ref = 'Edited' WHERE ID = 3"), cn);
    EXPECT_EQ(storedText(cn, 3, QStringLiteral("Ref")), QStringLiteral("Edited:text"));
}

} // namespace
