/*
 * Checks JetDialect, which rewrites Jet SQL into SQLite SQL and reads the shape of a statement.
 * translate turns #date# literals into ISO texts and True and False into 1 and 0. It maps IsNull,
 * Nz, IsDate and sum to SQLite or qel_ functions. It adds COLLATE NOCASE to the left side of text
 * comparisons and to ORDER BY and GROUP BY terms, and wraps date and number comparisons so they
 * still select rows whose column holds texts. Date literals that cannot be compared as written,
 * and impossible dates, raise QelError. Optional per-parameter flags mark ? parameters bound to
 * numbers. fromTables, selectItems and isSingleTableSelect read the outer FROM list, the select
 * list and whether a query is a plain one-table select.
 */
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One translation case: name becomes the gtest case suffix, and sqlite is the exact expected
// output text.
struct Translation
{
    const char *name;
    const char *jet;
    const char *sqlite;
};

void PrintTo(const Translation &t, std::ostream *os)
{
    *os << t.name;
}

// In 2024 two-digit years are read as 1945-2044.
class JetTranslation : public ::testing::TestWithParam<Translation>
{
protected:
    // Pins today to 2024-06-01, so the two-digit years in literals fall in 1945-2044.
    testsupport::FixedClock clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};
};

TEST_P(JetTranslation, Translates)
{
    const Translation &t = GetParam();
    // Compared as std::string, so a failure prints both SQL texts in full.
    EXPECT_EQ(JetDialect::translate(QString::fromUtf8(t.jet)).toStdString(), t.sqlite);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, JetTranslation,
    ::testing::Values(
        // A date literal outside a comparison is the stored text: two- and four-digit years,
        // the century window and a time.
        Translation{"four_digit_year", "INSERT INTO T VALUES (#12/31/2007#)",
                    "INSERT INTO T VALUES ('2007-12-31')"},
        Translation{"year_44_is_2044", "INSERT INTO T VALUES (#01/02/44#)",
                    "INSERT INTO T VALUES ('2044-01-02')"},
        Translation{"year_45_is_1945", "INSERT INTO T VALUES (#01/02/45#)",
                    "INSERT INTO T VALUES ('1945-01-02')"},
        Translation{"single_digits", "INSERT INTO T VALUES (#4/5/07#)",
                    "INSERT INTO T VALUES ('2007-04-05')"},
        Translation{"with_time", "INSERT INTO T VALUES (#04/05/2024 10:30#)",
                    "INSERT INTO T VALUES ('2024-04-05 10:30:00')"},
        Translation{"not_a_date_kept", "x = #xyz#", "x = #xyz#"},
        // Compared with a date, a column is tested by the point in time its value names, inside
        // spans of texts that an index can serve; any other operand is read by qel_date(), once.
        // (What each form selects, and the plans, are tested on SQLite.)
        Translation{
            "end_date",
            "Select sum(Tranvalue1) as CurrBal from MemberTrans where MemberNo = ? and TranDate <= "
            "#04/05/24# ;",
            "Select qel_sum(Tranvalue1) as CurrBal from MemberTrans where MemberNo COLLATE NOCASE = ? and "
            "((TranDate >= '0000-01-01' AND TranDate < '2024-04-06' OR TranDate BETWEEN '' AND '18/:' "
            "OR TranDate BETWEEN '18:' AND '19/:' OR TranDate BETWEEN '19:' AND '20/:' OR TranDate "
            "BETWEEN '20:' AND '21/:' OR TranDate BETWEEN '21:' AND ':') AND qel_date(TranDate) <= "
            "'2024-04-05') ;"},
        Translation{
            "qualified_name_and_time", "WHERE t.[Tran Date] > #04/06/23 10:30#",
            "WHERE ((t.[Tran Date] >= '2023-04-06' AND t.[Tran Date] < '9999-12-32' OR t.[Tran Date] "
            "BETWEEN '' AND '18/:' OR t.[Tran Date] BETWEEN '18:' AND '19/:' OR t.[Tran Date] BETWEEN "
            "'19:' AND '20/:' OR t.[Tran Date] BETWEEN '20:' AND '21/:' OR t.[Tran Date] BETWEEN '21:' "
            "AND ':') AND qel_date(t.[Tran Date]) > '2023-04-06 10:30:00')"},
        Translation{"literal_first", "WHERE NOT #04/05/24# < Max(d) OR e",
                    "WHERE NOT '2024-04-05' < qel_date(Max(d)) OR e"},
        Translation{"between_and_not_in",
                    "WHERE f(d) BETWEEN #04/06/23# AND ? AND (d) NOT IN (#04/05/24#, 'x') AND e = 'x'",
                    "WHERE qel_date(f(d)) BETWEEN '2023-04-06' AND qel_date(?) AND qel_date((d)) NOT IN "
                    "('2024-04-05', qel_date('x')) AND e COLLATE NOCASE = 'x'"},
        Translation{"operand_translated_too", "WHERE IIf(f = True, d, #01/01/24#) = #04/05/24#",
                    "WHERE qel_date(IIf(f = 1, d, '2024-01-01')) = '2024-04-05'"},
        Translation{"parameter_operand", "WHERE ? <= #04/05/24#", "WHERE qel_date(?) <= '2024-04-05'"},
        Translation{"assignment", "UPDATE T SET d = #04/05/24# WHERE e = 'x'",
                    "UPDATE T SET d = '2024-04-05' WHERE e COLLATE NOCASE = 'x'"},
        Translation{"schema", "CREATE TABLE T (d DATE CHECK (d >= #01/01/1900#))",
                    "CREATE TABLE T (d DATE CHECK (d >= '1900-01-01'))"},
        // Compared with a number, a column is compared as numbers, also where it holds texts.
        Translation{
            "numbers",
            "Select * FROM Qelmoras WHERE ID = 42 AND -1.5 < Amount AND n NOT IN (1, 2) AND m "
            "BETWEEN 0 AND 9 ;",
            "Select * FROM Qelmoras WHERE (ID = 42 AND ID < '' OR ID >= '' AND qel_number(ID) = 42) AND "
            "(Amount > -1.5 AND Amount < '' OR Amount >= '' AND qel_number(Amount) > -1.5) AND (n NOT "
            "IN (1, 2) AND n < '' OR n >= '' AND qel_number(n) NOT IN (1, 2)) AND (m BETWEEN 0 AND 9 AND "
            "m < '' OR m >= '' AND qel_number(m) BETWEEN 0 AND 9) ;"},
        Translation{"expressions_with_numbers_left_alone", "WHERE a + 1 > 2 AND f(b) = 3 AND c = 4 + d",
                    "WHERE a + 1 > 2 AND f(b) = 3 AND c COLLATE NOCASE = 4 + d"},
        // Jet's IsNull(), Nz() and IsDate().
        Translation{"is_null", "SELECT IIF(ISNULL(a), 0, a), Nz(IsNull(b), c) FROM T",
                    "SELECT IIF(((a) IS NULL), 0, a), ifnull(((b) IS NULL), c) FROM T"},
        Translation{"is_date", "SELECT d FROM T WHERE d Is Not Null And Not IsDate(d)",
                    "SELECT d FROM T WHERE d Is Not Null And Not qel_isdate(d)"},
        // True and False, not inside strings or names.
        Translation{"booleans", "SELECT * FROM Qelmoras WHERE RecordOutput = False ORDER BY Entity, CRN;",
                    "SELECT * FROM Qelmoras WHERE RecordOutput = 0 ORDER BY Entity COLLATE NOCASE, CRN "
                    "COLLATE NOCASE;"},
        Translation{"true_in_string_kept", "SELECT * FROM T WHERE Code = 'TRUE' AND Flag = true",
                    "SELECT * FROM T WHERE Code COLLATE NOCASE = 'TRUE' AND Flag = 1"},
        Translation{"word_containing_true_kept", "SELECT Trueman FROM T", "SELECT Trueman FROM T"},
        Translation{"quoted_name_kept", "SELECT [True], \"False\" FROM T", "SELECT [True], \"False\" FROM T"},
        Translation{"hash_in_string_kept", "SELECT * FROM T WHERE Ref = '#01/02/03#'",
                    "SELECT * FROM T WHERE Ref COLLATE NOCASE = '#01/02/03#'"},
        // Case-insensitive comparisons: the left operand carries the collation.
        Translation{"text_equal", "Select * FROM Qelmoras WHERE CRN = 'AB123456_' ;",
                    "Select * FROM Qelmoras WHERE CRN COLLATE NOCASE = 'AB123456_' ;"},
        Translation{"all_comparisons", "a<>'x' AND b!='x' AND c<'x' AND d<='x' AND e>'x' AND f>='x'",
                    "a COLLATE NOCASE<>'x' AND b COLLATE NOCASE!='x' AND c COLLATE NOCASE<'x' AND d COLLATE "
                    "NOCASE<='x' AND e COLLATE NOCASE>'x' AND f COLLATE NOCASE>='x'"},
        Translation{"in_list", "Select * FROM MemberBalances WHERE ProductCode IN ('QEL', 'ABC') ;",
                    "Select * FROM MemberBalances WHERE ProductCode COLLATE NOCASE IN ('QEL', 'ABC') ;"},
        Translation{"not_in_and_between", "WHERE a NOT IN ('x') AND b BETWEEN 'a' AND 'c'",
                    "WHERE a COLLATE NOCASE NOT IN ('x') AND b COLLATE NOCASE BETWEEN 'a' AND 'c'"},
        Translation{"parameter", "WHERE CRN = ?", "WHERE CRN COLLATE NOCASE = ?"},
        Translation{"function_operand", "WHERE upper(a) = b", "WHERE upper(a) COLLATE NOCASE = b"},
        Translation{"qualified_names", "WHERE t.a = u.b", "WHERE t.a COLLATE NOCASE = u.b"},
        Translation{"expression_after_number_collates", "WHERE a = 1 || b",
                    "WHERE a COLLATE NOCASE = 1 || b"},
        Translation{"already_collated", "WHERE a COLLATE BINARY = 'x'", "WHERE a COLLATE BINARY = 'x'"},
        // ORDER BY and GROUP BY terms, with directions and nesting.
        Translation{"order_directions", "select a from T Order by SentRef DESC, Entity asc",
                    "select a from T Order by SentRef COLLATE NOCASE DESC, Entity COLLATE NOCASE asc"},
        Translation{"order_function_term", "SELECT * FROM T ORDER BY lower(a), 2 LIMIT 5",
                    "SELECT * FROM T ORDER BY lower(a) COLLATE NOCASE, 2 COLLATE NOCASE LIMIT 5"},
        Translation{"group_then_order", "SELECT a, count(*) FROM T GROUP BY a HAVING count(*) > 1 ORDER BY a",
                    "SELECT a, count(*) FROM T GROUP BY a COLLATE NOCASE HAVING count(*) > 1 ORDER BY a "
                    "COLLATE NOCASE"},
        Translation{"subquery_order", "SELECT * FROM (SELECT a FROM T ORDER BY a) ORDER BY a",
                    "SELECT * FROM (SELECT a FROM T ORDER BY a COLLATE NOCASE) ORDER BY a COLLATE NOCASE"},
        // Assignments are no comparisons; schema statements are left alone.
        Translation{"update_set", "UPDATE T SET A = 'x', B = True WHERE C = 'y'",
                    "UPDATE T SET A = 'x', B = 1 WHERE C COLLATE NOCASE = 'y'"},
        Translation{"create_table", "CREATE TABLE T (A TEXT CHECK (A = 'x'))",
                    "CREATE TABLE T (A TEXT CHECK (A = 'x'))"},
        Translation{"comments_kept", "SELECT a -- a = 'x'\nFROM T /* b = 'y' */",
                    "SELECT a -- a = 'x'\nFROM T /* b = 'y' */"}),
    [](const ::testing::TestParamInfo<Translation> &info) { return std::string(info.param.name); });

TEST(JetDialect, ParametersBoundToNumbersAreLeftAlone)
{
    // The flags follow the ? marks in order; true means that parameter is bound to a number.
    const QString sql = QStringLiteral("WHERE MemberNo = ? AND Code IN (?, ?) AND d <= ?");
    // The first and fourth parameters are numbers, so their comparisons gain no collation; the two
    // IN parameters are text, so Code does.
    EXPECT_EQ(JetDialect::translate(sql, {true, false, false, true}),
              QStringLiteral("WHERE MemberNo = ? AND Code COLLATE NOCASE IN (?, ?) AND d <= ?"));
    // Without flags every parameter may be text.
    EXPECT_EQ(JetDialect::translate(sql), QStringLiteral("WHERE MemberNo COLLATE NOCASE = ? AND Code COLLATE "
                                                         "NOCASE IN (?, ?) AND d COLLATE NOCASE <= ?"));
}

// A date compared with a sum, with a number, inside date arithmetic, or through a chained
// comparison or subquery is refused, and the message names the literal.
TEST(JetDialect, ADateThatCannotBeComparedAsWrittenIsRefused)
{
    // Jet counts dates in days: D + 1 is the next day. SQLite would hold a number against a text.
    for (const char *sql :
         {"WHERE D + 1 <= #01/01/24#", "WHERE (D + 1) <= #01/01/24#", "WHERE 5 < #01/01/24#",
          "WHERE d <= #04/05/24# + 1", "SELECT #01/01/24# - 1", "UPDATE T SET d = #01/01/24# + 1",
          "WHERE d BETWEEN #01/01/24# AND 5", "WHERE d IN (#01/01/24#, 1)", "WHERE a = d <= #01/01/24#",
          "WHERE d IN (SELECT x FROM T) = #01/01/24#"}) {
        try {
            JetDialect::translate(QString::fromLatin1(sql));
            // Reached only if translate returned instead of throwing.
            ADD_FAILURE() << "translated: " << sql;
        } catch (const QelError &e) {
            EXPECT_TRUE(
                e.description().startsWith(QStringLiteral("The date #01/01/24# cannot be compared")) ||
                e.description().startsWith(QStringLiteral("The date #04/05/24# cannot be compared")))
                << e.description().toStdString();
        }
    }
    // Two literals compare as ISO texts with no wrapping.
    EXPECT_EQ(JetDialect::translate(QStringLiteral("WHERE #01/01/24# < #02/01/24#")),
              QStringLiteral("WHERE '2024-01-01' < '2024-02-01'"));
}

// Each extra IIf level must add the same length to the output. If the compound operand were copied
// into each generated span, the step would grow with depth; here the depth-30 output stays under
// twice its input.
TEST(JetDialect, NestedComparisonsGrowTheTextByAsMuchAsTheirInput)
{
    // IIf(IIf(d <= #...#, d, e) <= #...#, d, e) ... >= #...#
    const auto nested = [](int depth) {
        QString operand = QStringLiteral("d");
        for (int i = 0; i < depth; ++i)
            operand = QStringLiteral("IIf(%1 <= #04/05/24#, d, e)").arg(operand);
        return QStringLiteral("SELECT * FROM T WHERE ") + operand + QStringLiteral(" >= #04/06/23#");
    };
    // The growth from depth 1 to 2 is the step every later level must match.
    const qsizetype step = JetDialect::translate(nested(2)).size() - JetDialect::translate(nested(1)).size();
    for (int depth = 2; depth <= 30; ++depth)
        EXPECT_EQ(JetDialect::translate(nested(depth)).size() -
                      JetDialect::translate(nested(depth - 1)).size(),
                  step);
    EXPECT_LT(JetDialect::translate(nested(30)).size(), 2 * nested(30).size());
}

// Month first and validated: 30 February, month 13 and hour 24 are each refused.
TEST(JetDialect, ImpossibleDateLiteralIsRefused)
{
    EXPECT_THROW(JetDialect::translate(QStringLiteral("x = #02/30/24#")), QelError);
    EXPECT_THROW(JetDialect::translate(QStringLiteral("x = #13/01/2024#")), QelError);
    EXPECT_THROW(JetDialect::translate(QStringLiteral("x = #01/01/2024 24:00#")), QelError);
}

TEST(JetDialect, FromTables)
{
    using JetDialect::fromTables;
    // Renders each table as name or name/alias and joins them with commas, so a whole FROM list
    // can be checked in one comparison.
    auto names = [](const QString &sql) {
        QStringList out;
        for (const auto &t : fromTables(sql))
            out << (t.alias.isEmpty() ? t.name : t.name + QLatin1Char('/') + t.alias);
        return out.join(QLatin1Char(','));
    };
    // Parsing stops at WHERE and a trailing semicolon.
    EXPECT_EQ(names(QStringLiteral("Select * FROM Qelmoras WHERE CRN = 'x' ;")), QStringLiteral("Qelmoras"));
    // Brackets and double quotes are removed from names, and an alias counts with or without AS.
    EXPECT_EQ(names(QStringLiteral("select a from [Member Main] m, \"T2\" AS u where 1")),
              QStringLiteral("Member Main/m,T2/u"));
    // Joined tables are listed in order, and ON conditions and ORDER BY are skipped.
    EXPECT_EQ(names(QStringLiteral(
                  "SELECT * FROM A INNER JOIN B ON A.x = B.x LEFT JOIN C c ON c.y = A.y ORDER BY 1")),
              QStringLiteral("A,B,C/c"));
    // Only the outermost FROM counts; a subquery's table in the select list is not listed.
    EXPECT_EQ(names(QStringLiteral("SELECT (SELECT 1 FROM Inner1) FROM Outer1")), QStringLiteral("Outer1"));
    // A statement without FROM yields no tables.
    EXPECT_EQ(names(QStringLiteral("UPDATE T SET a = 1")), QString());
}

TEST(JetDialect, SelectItems)
{
    const auto items =
        JetDialect::selectItems(QStringLiteral("select ID, t.Entity, Sum(Amount) as Total, Max(t.DOB) "
                                               "Latest, *, t.*, a + b AS c, count(*) FROM T t"));
    // The trailing "FROM T t" ends the list, so exactly eight items are read.
    ASSERT_EQ(items.size(), 8);
    using W = JetDialect::SelectItem::What;
    EXPECT_EQ(items[0].what, W::Column);
    EXPECT_EQ(items[0].column, QStringLiteral("ID"));
    EXPECT_EQ(items[1].qualifier, QStringLiteral("t"));
    EXPECT_EQ(items[1].column, QStringLiteral("Entity"));
    // A plain qualified column is not an aggregate.
    EXPECT_FALSE(items[1].aggregate);
    EXPECT_EQ(items[2].column, QStringLiteral("Amount"));
    // A column inside Sum is reported as that column, flagged as an aggregate; the AS alias does
    // not replace it.
    EXPECT_TRUE(items[2].aggregate);
    // The alias "Latest" without AS is likewise skipped, and the qualifier inside Max is kept.
    EXPECT_EQ(items[3].column, QStringLiteral("DOB"));
    EXPECT_EQ(items[3].qualifier, QStringLiteral("t"));
    EXPECT_EQ(items[4].what, W::AllColumns);
    EXPECT_EQ(items[5].what, W::AllColumns);
    EXPECT_EQ(items[5].qualifier, QStringLiteral("t"));
    EXPECT_EQ(items[6].what, W::Expression);
    // Arithmetic with an alias, and count(*), are expressions, not columns.
    EXPECT_EQ(items[7].what, W::Expression);
}

TEST(JetDialect, SingleTableSelect)
{
    using JetDialect::isSingleTableSelect;
    // WHERE and ORDER BY do not stop a select on one table from counting.
    EXPECT_TRUE(
        isSingleTableSelect(QStringLiteral("SELECT * FROM Qelmoras WHERE RecordOutput = 0 ORDER BY Entity")));
    // A comma join, GROUP BY, DISTINCT, UNION, a subquery in FROM and a non-SELECT statement each
    // disqualify.
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("SELECT * FROM A, B")));
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("SELECT a FROM A GROUP BY a")));
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("SELECT DISTINCT a FROM A")));
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("SELECT a FROM A UNION SELECT a FROM B")));
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("SELECT a FROM (SELECT a FROM A)")));
    EXPECT_FALSE(isSingleTableSelect(QStringLiteral("DELETE FROM A")));
}

} // namespace
