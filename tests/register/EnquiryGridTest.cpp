// qel: gui
#include "register/EnquiryGrid.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// --- the sort-state rule of a header click ---

struct SortStep
{
    // These are the column and order of the sort before the click, followed by the column clicked
    // now.
    qint16 lastColumn, lastOrder, currentColumn;
    // This is the state nextSortState should return; order 1 is ascending and 2 is descending, as
    // the case comments say.
    qint16 column, order;
};

class NextSortState : public ::testing::TestWithParam<SortStep>
{
};

TEST_P(NextSortState, FollowsTheLastSort)
{
    const SortStep s = GetParam();
    const EnquiryGrid::SortState next =
        EnquiryGrid::nextSortState({s.lastColumn, s.lastOrder}, s.currentColumn);
    EXPECT_EQ(next.column, s.column);
    EXPECT_EQ(next.order, s.order);
}

// Clicking the column of the last sort flips 1 and 2. Any other column starts at 1, and so does
// the same column when the last order was 0.
INSTANTIATE_TEST_SUITE_P(Cases, NextSortState,
                         ::testing::Values(SortStep{0, 0, 3, 3, 1}, // the first sort is ascending
                                           SortStep{3, 1, 3, 3, 2}, // the same column turns round
                                           SortStep{3, 2, 3, 3, 1}, // and back again
                                           SortStep{3, 2, 5, 5, 1}, // another column starts ascending
                                           SortStep{3, 1, 5, 5, 1},
                                           SortStep{0, 0, 0, 0, 1})); // column 0 is still a column

// --- the generic order ---

struct CellPair
{
    const char *a;
    const char *b;
    int sign; // of compareCells(a, b)
};

class GenericOrder : public ::testing::TestWithParam<CellPair>
{
};

int signOf(int v)
{
    // Reduces any comparison result to -1, 0 or 1, since compareCells need only give the right
    // sign; for example, 7 gives 1 - 0 = 1.
    return (v > 0) - (v < 0);
}

TEST_P(GenericOrder, ComparesNumbersByValueAndTextByText)
{
    const CellPair p = GetParam();
    const QString a = QString::fromUtf8(p.a);
    const QString b = QString::fromUtf8(p.b);
    EXPECT_EQ(signOf(EnquiryGrid::compareCells(a, b)), p.sign) << p.a << " vs " << p.b;
    // Swapping the cells must flip the sign, so each pair is checked both ways, and an equal pair
    // must give 0 both ways.
    EXPECT_EQ(signOf(EnquiryGrid::compareCells(b, a)), -p.sign) << p.b << " vs " << p.a;
}

// Numbers compare by value once blanks are trimmed, so '12.50' equals '12.5', and any number comes
// before any text. Texts compare without regard to case, and an empty cell comes before both.
// '1E3', '2a' and the dates are not numbers, so they sort as text, with dates read day first.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericOrder,
    ::testing::Values(CellPair{"2", "10", -1}, // by value, not "10" before "2"
                      CellPair{"-3", "2", -1}, CellPair{"1.5", "1.25", 1}, CellPair{"12.50", "12.5", 0},
                      CellPair{" 7 ", "10", -1},                                    // blanks round a number
                      CellPair{"10", "2a", -1},                                     // numbers before texts
                      CellPair{"Voucher", "RAA", 1},                                // texts by text
                      CellPair{"raa", "RAB", -1},                                   // without regard to case
                      CellPair{"Endowment", "endowment", 0}, CellPair{"", "0", -1}, // empty cells first
                      CellPair{"", "Voucher", -1},
                      CellPair{"1E3", "2", 1}, // no exponent: a reference stays text
                      CellPair{"AB123456_", "AB123456C", -1},
                      CellPair{"From ID 10 to 12", "From ID 2 to 5", -1},
                      CellPair{"02/01/2020", "10/12/2019", -1})); // dates are texts, day first

// --- sorting whole rows ---

class GridSort : public ::testing::Test
{
protected:
    // The rows hold deliberate ties: Amount '2' in rows 1 and 3, Entity 'RAA' in rows 1 and 4, and
    // 'Voucher' against 'voucher' once case is ignored. Row 2 has an empty Amount.
    EnquiryGrid grid{{"ID", "Entity", "Amount"},
                     {{"1", "Voucher", "10"},
                      {"2", "RAA", "2"},
                      {"3", "voucher", ""},
                      {"4", "Exception", "2"},
                      {"5", "RAA", "9.5"}}};

    // Reads one field down all the rows, in their current order.
    QStringList column(int field) const
    {
        QStringList c;
        for (int r = 0; r < grid.rowCount(); ++r)
            c << grid.cell(r, field);
        return c;
    }
};

TEST_F(GridSort, AscendingByNumbersMovesWholeRowsAndKeepsTiesInOrder)
{
    // sort returns, for each new row, the index it had before the sort; row 0 is now old row 2,
    // the one with the empty amount.
    const std::vector<int> from = grid.sort(2, EnquiryGrid::Ascending);
    EXPECT_EQ(column(2), (QStringList{"", "2", "2", "9.5", "10"}));
    EXPECT_EQ(column(0), (QStringList{"3", "2", "4", "5", "1"}));
    EXPECT_EQ(grid.row(0), (QStringList{"3", "voucher", ""}));
    EXPECT_EQ(from, (std::vector<int>{2, 1, 3, 4, 0}));
}

TEST_F(GridSort, DescendingByTextKeepsTiesInOrder)
{
    // A descending sort still keeps equal rows in their old order: 'Voucher' (row 0) stays before
    // 'voucher' (row 2), and RAA row 1 stays before RAA row 4.
    grid.sort(1, EnquiryGrid::Descending);
    EXPECT_EQ(column(1), (QStringList{"Voucher", "voucher", "RAA", "RAA", "Exception"}));
    EXPECT_EQ(column(0), (QStringList{"1", "3", "2", "5", "4"}));
}

TEST_F(GridSort, ASecondSortStartsFromTheFirstOnesRows)
{
    grid.sort(2, EnquiryGrid::Ascending);
    // After the first sort the IDs run 3, 2, 4, 5, 1, so ID 5 came from position 3 and ID 1 from
    // position 4.
    const std::vector<int> from = grid.sort(0, EnquiryGrid::Descending);
    EXPECT_EQ(column(0), (QStringList{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(from, (std::vector<int>{3, 2, 0, 1, 4})); // positions after the first sort
}

TEST_F(GridSort, NoSortLeavesTheRows)
{
    const QStringList before = column(0);
    // A field of -1, a field of 3 (past the last of three fields) and NotSorted each leave the
    // rows as they were and return the identity mapping.
    for (const auto &[field, order] :
         {std::pair{-1, EnquiryGrid::Ascending}, std::pair{3, EnquiryGrid::Ascending},
          std::pair{1, EnquiryGrid::NotSorted}}) {
        const std::vector<int> from = grid.sort(field, order);
        EXPECT_EQ(column(0), before);
        EXPECT_EQ(from, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST(GridSortEmpty, AGridWithoutRowsSorts)
{
    // With no rows, sort returns an empty mapping and the field names remain.
    EnquiryGrid grid({"ID"}, {});
    EXPECT_TRUE(grid.sort(0, EnquiryGrid::Ascending).empty());
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.fieldName(0), QStringLiteral("ID"));
}

// --- filling from the register ---

class GridFill : public ::testing::Test
{
protected:
    testsupport::Environment env;
    // env is declared before file because file's initialiser calls env.programFolder(); SetUp then
    // builds the register from the SQL script before each test.
    QString file = env.programFolder() + QStringLiteral("/QEL.mdb");

    void SetUp() override { testsupport::makeDatabase(testsupport::sqlScript("qel-register.sql"), file); }

    // Opens a connection to that file, runs the query through a Recordset and fills a grid from
    // it, taking the field names and every row as text.
    EnquiryGrid read(const QString &sql)
    {
        Connection cn;
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                QStringLiteral(";Persist Security Info=False"));
        Recordset rs;
        rs.open(sql, cn);
        EnquiryGrid grid;
        grid.fill(rs);
        return grid;
    }
};

TEST_F(GridFill, TakesFieldNamesAndCellTexts)
{
    // The second insert leaves out DOD and Ref, so both stay NULL, as they are in the first row.
    testsupport::execSql(
        file,
        QStringLiteral(
            "INSERT INTO Qelmoras (ID, Entity, CRN, DOB, Amount, DOD, MemberNo, PeriodEndSent, RecordOutput, "
            "Ref, "
            "SentRef, Type) VALUES (7, 'Endowment', 'AB123456C', '2011-03-04', 250.5, NULL, 1234, NULL, 0, "
            "NULL, NULL, '3');"
            "INSERT INTO Qelmoras (ID, Entity, CRN, DOB, Amount, MemberNo, PeriodEndSent, RecordOutput, "
            "SentRef, Type) "
            "VALUES (8, 'Voucher', 'CD000001_', '2012-12-25', 0, 0, '01/02/24', 1, 'From ID 1 to 8', '');"));

    const EnquiryGrid grid = read(EnquiryGrid::allQuery());
    ASSERT_EQ(grid.fieldCount(), 12);
    QStringList names;
    for (int f = 0; f < grid.fieldCount(); ++f)
        names << grid.fieldName(f);
    EXPECT_EQ(names, (QStringList{"ID", "Entity", "CRN", "DOB", "Amount", "DOD", "MemberNo", "PeriodEndSent",
                                  "RecordOutput", "Ref", "SentRef", "Type"}));
    ASSERT_EQ(grid.rowCount(), 2);
    // Null SentRef sorts first in "See all".
    EXPECT_EQ(grid.row(0), (QStringList{"7", "Endowment", "AB123456C", "04/03/2011", "250.5", "", "1234", "",
                                        "False", "", "", "3"}));
    // Cells come back as display text: dates day first, booleans as 'True' or 'False' and NULL as
    // an empty string. PeriodEndSent keeps the text it was stored with.
    EXPECT_EQ(grid.row(1), (QStringList{"8", "Voucher", "CD000001_", "25/12/2012", "0", "", "0", "01/02/24",
                                        "True", "", "From ID 1 to 8", ""}));
}

TEST_F(GridFill, AnEmptyResultStillHasItsFieldNames)
{
    // pendingQuery finds no rows in this data, yet the grid still takes all 12 field names.
    const EnquiryGrid grid = read(EnquiryGrid::pendingQuery());
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.fieldCount(), 12);
}

} // namespace
