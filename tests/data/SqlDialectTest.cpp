/*
 * Tests SQL text rewriting for two database dialects, and a string cleaner, against fixed expected
 * outputs. SQLTranslate, SQLISNULL and SQLDateConvert choose their dialect from the settings
 * object registered with DatabaseSettings::setCurrent, so each test first builds a WithSettings
 * guard that registers its own settings and clears the registration on exit. Parameterised suites
 * pair each input with its expected text, and separate tests check which QelError is raised for
 * malformed input, impossible dates and replacements that never end. CleanString takes no
 * settings; its mode, whitespace mask and run length select the steps it applies.
 */
#include "data/DatabaseSettings.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Scope guard for the global current settings: while it lives, the SQL functions read `settings`,
// and afterwards no settings are registered. Callers can change `settings.sql` after construction,
// because the functions are handed a pointer, not a value.
class WithSettings
{
public:
    explicit WithSettings(int sql)
    {
        settings.sql = sql;
        // The member is fully built before the body runs, so the registered pointer is valid for
        // the guard's whole lifetime.
        DatabaseSettings::setCurrent(&settings);
    }
    ~WithSettings() { DatabaseSettings::setCurrent(nullptr); }

    PlainDatabaseSettings settings;
};

// ---------------------------------------------------------------------------------------------
// SQLTranslate

struct TranslateCase
{
    // Dialect selector copied into `settings.sql`: 1 gives the CONVERT/1/0 rewrites checked below,
    // 0 the IIF rewrite of ISNULL.
    int chkSQL;
    const char *input;
    const char *output;
};

// Used by googletest to name a failing parameter; only the dialect and the input are printed,
// since the expected output already appears in the failure message.
void PrintTo(const TranslateCase &c, std::ostream *os)
{
    *os << "chkSQL " << c.chkSQL << ": \"" << c.input << '"';
}

// In 2024 two-digit years are read as 1945-2044.
class SQLTranslateTest : public ::testing::TestWithParam<TranslateCase>
{
protected:
    // Held by the fixture so the clock stays fixed for each whole test, which keeps the
    // two-digit-year window and so the expected years stable.
    testsupport::FixedClock clock{QDateTime(QDate(2024, 6, 1), QTime(9, 0))};
};

TEST_P(SQLTranslateTest, Translates)
{
    const WithSettings store(GetParam().chkSQL);
    EXPECT_EQ(SQLTranslate(QString::fromUtf8(GetParam().input), false).toStdString(), GetParam().output);
}

// With dialect 1, only #mm/dd/yy# or #mm/dd/yyyy# with two-digit month and day become CONVERT
// calls, month first: #04/05/07# gives 2007-04-05, #01/02/44# gives 2044 and #01/02/45# gives
// 1945. TRUE and FALSE become 1 and 0 in any case, and "DELETE *" loses its star only at the very
// start of the text, as " DELETE * FROM T" shows.
INSTANTIATE_TEST_SUITE_P(
    SqlServer, SQLTranslateTest,
    ::testing::Values(
        TranslateCase{1, "SELECT * FROM T WHERE D <= #04/05/07# ;",
                      "SELECT * FROM T WHERE D <= CONVERT(DATETIME, '2007-04-05 00:00:00', 102) ;"},
        TranslateCase{1, "D = #12/31/2007# OR D = #12/31/07#",
                      "D = CONVERT(DATETIME, '2007-12-31 00:00:00', 102) OR D = CONVERT(DATETIME, "
                      "'2007-12-31 00:00:00', 102)"},
        TranslateCase{1, "D > #01/02/44# OR D < #01/02/45#",
                      "D > CONVERT(DATETIME, '2044-01-02 00:00:00', 102) OR D < CONVERT(DATETIME, "
                      "'1945-01-02 00:00:00', 102)"},
        TranslateCase{1, "D > #02/29/00#", "D > CONVERT(DATETIME, '2000-02-29 00:00:00', 102)"},
        TranslateCase{1, "SELECT * FROM T WHERE D = #4/5/07#", "SELECT * FROM T WHERE D = #4/5/07#"},
        TranslateCase{1, "D = #2007-12-31# OR D = #xyz#", "D = #2007-12-31# OR D = #xyz#"},
        // Exactly the pattern: a line break before the closing sign is no part of it.
        TranslateCase{1, "D = #12/31/07\n# OR D = #12/31/2007\n#", "D = #12/31/07\n# OR D = #12/31/2007\n#"},
        // The signs pair off in order: the first two enclose " b ", the third has no partner.
        TranslateCase{1, "a # b #01/02/03#", "a # b #01/02/03#"},
        TranslateCase{1, "#01/02/03# # x", "CONVERT(DATETIME, '2003-01-02 00:00:00', 102) # x"},
        TranslateCase{1, "UPDATE T SET A = True WHERE B = FALSE", "UPDATE T SET A = 1 WHERE B = 0"},
        TranslateCase{1, "SELECT Trueman FROM T", "SELECT 1man FROM T"},
        TranslateCase{1, "WHERE ProductCode IN ('ATrueX', 'falsey')", "WHERE ProductCode IN ('A1X', '0y')"},
        TranslateCase{1, "delete * from T where X = 1", "DELETE from T where X = 1"},
        TranslateCase{1, "DELETE *", "DELETE"}, TranslateCase{1, "Delete *from T", "DELETEfrom T"},
        TranslateCase{1, "DELETE FROM T", "DELETE FROM T"},
        TranslateCase{1, " DELETE * FROM T", " DELETE * FROM T"},
        TranslateCase{1, "SELECT ISNULL(A, 0) FROM T", "SELECT ISNULL(A, 0) FROM T"},
        TranslateCase{1, "SELECT ISNULL(A) FROM T", "SELECT ISNULL(A) FROM T"}));

// With dialect 0, ISNULL(field, value) becomes IIF(ISNULL(field), value, field). The text after
// the comma is kept as written ("isnull(a,b)" keeps "b" unspaced), and dates, TRUE and DELETE *
// are left alone.
INSTANTIATE_TEST_SUITE_P(
    Access, SQLTranslateTest,
    ::testing::Values(TranslateCase{0, "SELECT ISNULL(Amount, 0) FROM T",
                                    "SELECT IIF(ISNULL(Amount), 0, Amount) FROM T"},
                      TranslateCase{0, "isnull(a,b)", "IIF(ISNULL(a),b, a)"},
                      // A field that holds a call is written once, or nesting would double the text.
                      TranslateCase{0, "ISNULL(ISNULL(a, 1), 2)", "Nz(IIF(ISNULL(a), 1, a), 2)"},
                      TranslateCase{0, "ISNULL(f(ISNULL(a, 1)), 2) + ISNULL(b,c)",
                                    "Nz(f(IIF(ISNULL(a), 1, a)), 2) + IIF(ISNULL(b),c, b)"},
                      TranslateCase{0, "ISNULL(a, ISNULL(b, 0))", "IIF(ISNULL(a), ISNULL(b, 0), a)"},
                      TranslateCase{0, "ISNULL(f(x, y), 0)", "IIF(ISNULL(f(x, y)), 0, f(x, y))"},
                      TranslateCase{0, "ISNULL(a, f(b, c))", "IIF(ISNULL(a), f(b, c), a)"},
                      TranslateCase{0, "x = MyIsNull(a, 0) AND ISNULL(b, 1)",
                                    "x = MyIIF(ISNULL(a), 0, a) AND IIF(ISNULL(b), 1, b)"},
                      // Quotes are not looked at: the ")" inside the string closes the call.
                      TranslateCase{0, "ISNULL(x, ')') y", "IIF(ISNULL(x), ', x)') y"},
                      TranslateCase{0, "DELETE * FROM T WHERE A = TRUE AND D < #12/31/07#",
                                    "DELETE * FROM T WHERE A = TRUE AND D < #12/31/07#"}));

struct MalformedCase
{
    int chkSQL;
    // When true the test calls SQLISNULL with its force flag set, which applies the ISNULL rewrite
    // even under dialect 1.
    bool force;
    const char *input;
};

class SQLISNULLErrorTest : public ::testing::TestWithParam<MalformedCase>
{
};

// Each case must throw; reaching FAIL means the malformed ISNULL went through unnoticed.
TEST_P(SQLISNULLErrorTest, RaisesItsError)
{
    const WithSettings store(GetParam().chkSQL);
    const QString sql = QString::fromUtf8(GetParam().input);
    try {
        if (GetParam().force)
            SQLISNULL(sql, true);
        else
            SQLTranslate(sql, false);
        FAIL() << "no error for " << GetParam().input;
    } catch (const QelError &e) {
        EXPECT_EQ(e.number(), 0x8004020Du);
        // The same error number read as a signed 32-bit value, so callers comparing against a
        // negative constant still match.
        EXPECT_EQ(static_cast<qint32>(e.number()), -2147220979);
        EXPECT_EQ(e.source(), QStringLiteral("modMorlaine.SQLISNULL"));
        // The description starts with the source, then a carriage return, then the message.
        EXPECT_EQ(e.description(), QStringLiteral("modMorlaine.SQLISNULL\rBadly formatted ISNULL statement. "
                                                  "Should be of the form 'ISNULL(Field, 0)'"));
    }
}

// A missing second argument, a missing ")" and a truncated call all raise the error, even when an
// earlier well-formed ISNULL in the same text has already been rewritten.
INSTANTIATE_TEST_SUITE_P(Malformed, SQLISNULLErrorTest,
                         ::testing::Values(MalformedCase{0, false, "SELECT ISNULL(a) FROM T"},
                                           MalformedCase{0, false, "SELECT ISNULL(a, 0 FROM T"},
                                           MalformedCase{0, false, "SELECT ISNULL("},
                                           MalformedCase{0, false, "ISNULL(a, 0) + ISNULL(f(b, 0))"},
                                           MalformedCase{1, true, "ISNULL(a)"}));

// Guards against output that grows faster than linearly with nesting depth: each added level must
// add the same number of characters, and 40 levels must stay under twice the input length.
TEST(SQLISNULLTest, NestingGrowsTheTextByAsMuchAsItsInput)
{
    const WithSettings store(0);
    // ISNULL(ISNULL(...ISNULL(Amount, 0)..., 0), 0)
    const auto nested = [](int depth) {
        return QStringLiteral("ISNULL(").repeated(depth) + QStringLiteral("Amount") +
               QStringLiteral(", 0)").repeated(depth);
    };
    // Growth from depth 1 to 2 sets the step that every later level must repeat.
    const qsizetype step = SQLISNULL(nested(2), false).size() - SQLISNULL(nested(1), false).size();
    for (int depth = 2; depth <= 40; ++depth)
        EXPECT_EQ(SQLISNULL(nested(depth), false).size() - SQLISNULL(nested(depth - 1), false).size(), step);
    EXPECT_LT(SQLISNULL(nested(40), false).size(), 2 * nested(40).size());
}

// Under dialect 1 SQLISNULL returns its input unchanged unless forced.
TEST(SQLISNULLTest, OnSqlServerOnlyWhenForced)
{
    const WithSettings store(1);
    const QString sql = QStringLiteral("SELECT ISNULL(A, 0) FROM T");
    EXPECT_EQ(SQLISNULL(sql, false), sql);
    EXPECT_EQ(SQLISNULL(sql, true), QStringLiteral("SELECT IIF(ISNULL(A), 0, A) FROM T"));
}

// Shows the dialect is looked up on every call rather than cached: changing the guard's field
// flips the result of the next SQLTranslate or SQLDateConvert call.
TEST(SQLTranslateTest, ReadsTheSettingAtEachCall)
{
    const QString sql = QStringLiteral("A = TRUE");
    {
        WithSettings store(0);
        EXPECT_EQ(SQLTranslate(sql, false), sql);
        // Changed in place through the guard, with no new call to setCurrent.
        store.settings.sql = 1;
        EXPECT_EQ(SQLTranslate(sql, false), QStringLiteral("A = 1"));
        EXPECT_EQ(SQLDateConvert(QStringLiteral("#01/02/03#")),
                  QStringLiteral("CONVERT(DATETIME, '2003-01-02 00:00:00', 102)"));
        store.settings.sql = 0;
        EXPECT_EQ(SQLDateConvert(QStringLiteral("#01/02/03#")), QStringLiteral("#01/02/03#"));
    }
    // Without a main window the data is taken to be on Access files.
    EXPECT_EQ(SQLTranslate(sql, false), sql);
}

// Month 13, day 30 of February and month 00 all throw, both when converting a date directly and
// when the date comes through SQLTranslate.
TEST(SQLDateConvertTest, AnImpossibleDateIsAnError)
{
    const WithSettings store(1);
    for (const char *sql : {"#13/01/07#", "#02/30/2024#", "#00/10/07#"}) {
        EXPECT_THROW(SQLDateConvert(QString::fromLatin1(sql)), QelError) << sql;
        EXPECT_THROW(SQLTranslate(QString::fromLatin1(sql), false), QelError) << sql;
    }
}

// ---------------------------------------------------------------------------------------------
// CleanString

struct CleanCase
{
    const char *input;
    // Bit flags: 1 upper-cases, 2 replaces find by replaceWith, 4 and 8 trim the left and right,
    // 64 removes whitespace, 128 collapses runs; 32 is added as 64, as the Replace suite shows.
    qint32 mode;
    const char *find;
    const char *replaceWith;
    // Mask of whitespace kinds acted on: 1 spaces, 4 tabs, 8 and 32 line breaks; 0 acts on spaces
    // and tabs when removing and on spaces when collapsing runs.
    qint32 whiteSpace;
    // Number of repeats that collapse to one; 0 or a negative value leaves runs as they are.
    qint32 runLength;
    const char *output;
};

// Prints the numeric arguments and the input so a failing case can be told apart in googletest
// output.
void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << "mode " << c.mode << " ws " << c.whiteSpace << " run " << c.runLength << ": \"" << c.input << '"';
}

class CleanStringTest : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanStringTest, Cleans)
{
    const CleanCase &c = GetParam();
    EXPECT_EQ(CleanString(QString::fromUtf8(c.input), c.mode, QString::fromUtf8(c.find),
                          QString::fromUtf8(c.replaceWith), c.whiteSpace, c.runLength)
                  .toStdString(),
              c.output);
}

// Replacement ignores case and repeats until no occurrence is left: "AABB" with AB to A gives
// "AAB", then "AA". An empty find string changes nothing.
INSTANTIATE_TEST_SUITE_P(Replace, CleanStringTest,
                         ::testing::Values(CleanCase{"AABB", 2, "AB", "A", 0, 0,
                                                     "AA"}, // a replacement forms a new one
                                           CleanCase{"xTrUey true", 2, "TRUE", "1", 0, 0, "x1y 1"},
                                           CleanCase{"a b", 2, "", "x", 0, 0, "a b"},
                                           CleanCase{"a b a", 32, "a", "c", 0, 0, "c b c"},
                                           CleanCase{"a b\ta", 32, "a", "c", 1, 0, "cb\tc"},
                                           // 32 adds 64 to a mode that holds 64 already: it carries into 128.
                                           CleanCase{"a  b\t\tc", 96, "x", "y", 1, 2, "a b\t\tc"},
                                           CleanCase{"a b", 16, "a", "c", 0, 0, "a b"}));

// Trimming respects the mask: with mask 4 only tabs are trimmed from "\t a \t", leaving " a ".
// Removal also works on non-ASCII text, dropping only the space.
INSTANTIATE_TEST_SUITE_P(Whitespace, CleanStringTest,
                         ::testing::Values(CleanCase{"  a  b  ", 4, "", "", 0, 0, "a  b  "},
                                           CleanCase{"  a  b  ", 8, "", "", 0, 0, "  a  b"},
                                           CleanCase{"  a  b  ", 12, "", "", 0, 0, "a  b"},
                                           CleanCase{"\t a \t", 12, "", "", 4, 0, " a "},
                                           CleanCase{"\r\n a\r\n", 12, "", "", 40, 0, " a"},
                                           CleanCase{"a b\tc", 65, "", "", 0, 0, "ABC"},
                                           CleanCase{"a b\tc\r\nd", 64, "", "", 1, 0, "ab\tc\r\nd"},
                                           CleanCase{"a b\tc\r\nd", 64, "", "", 40, 0, "a b\tcd"},
                                           CleanCase{"é ñ€", 64, "", "", 0, 0, "éñ€"}));

// Each group of runLength repeats becomes one, repeated until none is left: four spaces with run 2
// go to 2 and then 1, while with run 3 they go to 2 and stop. The find string also counts as a run
// character, without regard to case.
INSTANTIATE_TEST_SUITE_P(Runs, CleanStringTest,
                         ::testing::Values(CleanCase{"a    b", 128, "", "", 1, 2, "a b"},
                                           CleanCase{"a    b", 128, "", "", 1, 3, "a  b"},
                                           CleanCase{"a,,,b", 128, ",", "", 4, 2, "a,b"},
                                           CleanCase{"a b c", 128, "", "", 1, 1, "abc"},
                                           CleanCase{"a    b", 128, "", "", 1, 0, "a    b"},
                                           CleanCase{"a    b", 128, "", "", 1, -1, "a    b"},
                                           CleanCase{"a\t\t  b", 128, "", "", 4, 2, "a\t  b"},
                                           CleanCase{"a\r\n\r\n\r\nb", 128, "", "", 8, 2, "a\r\nb"},
                                           CleanCase{"a\r\n\r\nb", 128, "", "", 32, 2, "a\r\nb"},
                                           CleanCase{"XxxXb", 128, "x", "", 1, 2,
                                                     "Xb"}, // without regard to case
                                           CleanCase{"a  b", 129, "", "", 0, 2, "A B"}));

// Traced for the first case: "aab" with ab to bbb gives "abbb", then "bbbbb", which holds no "ab".
// Occurrences are taken left to right without overlap, so "abababa" with aba to ab gives "abbab".
INSTANTIATE_TEST_SUITE_P(
    ReplacementsThatFormNewOnes, CleanStringTest,
    ::testing::Values(CleanCase{"aab", 2, "ab", "bbb", 0, 0, "bbbbb"},        // longer, and ends
                      CleanCase{"bbaa", 2, "BA", "ab", 0, 0, "aabb"},         // as long
                      CleanCase{"aaab", 2, "ab", "bba", 0, 0, "bbbbbbbbaaa"}, // doubles, and ends
                      CleanCase{"xAbAbAby", 2, "aba", "c", 0, 0, "xcbAby"},
                      CleanCase{"abababa", 2, "aba", "ab", 0, 0, "abbab"}));

// Returns the QelError thrown for a mode-2 replacement, or nothing when the call returns normally.
TEST(CleanStringTest, AReplacementThatNeverEndsIsRefused)
{
    const auto error = [](const char *text, const char *find,
                          const char *replaceWith) -> std::optional<QelError> {
        try {
            CleanString(QString::fromUtf8(text), 2, QString::fromUtf8(find), QString::fromUtf8(replaceWith),
                        0, 0);
        } catch (const QelError &e) {
            return e;
        }
        return std::nullopt;
    };
    // The replacement holds what it replaces; or it forms it again with its neighbours, for ever.
    const auto holds = error("a", "a", "bA");
    // "aab" gives "abbaa", which holds "ab" again, and the text keeps growing.
    const auto formsAgain = error("aab", "ab", "bbaa");
    ASSERT_TRUE(holds && formsAgain);
    EXPECT_EQ(formsAgain->number(), holds->number());
    EXPECT_EQ(formsAgain->source(), holds->source());
    // Both kinds of endless replacement raise the same number and source, and the description
    // names the find and replace strings.
    EXPECT_EQ(formsAgain->number(), 0x800A0005u);
    EXPECT_TRUE(formsAgain->description().contains(QStringLiteral("'ab' by 'bbaa' never ends")))
        << formsAgain->description().toStdString();
    // Without an occurrence nothing is replaced.
    EXPECT_EQ(CleanString(QStringLiteral("b"), 2, QStringLiteral("a"), QStringLiteral("bA"), 0, 0),
              QStringLiteral("b"));
    // The refusal depends on an occurrence being present: "ba" holds no "ab", so it comes back
    // unchanged instead of raising.
    EXPECT_EQ(CleanString(QStringLiteral("ba"), 2, QStringLiteral("ab"), QStringLiteral("bbaa"), 0, 0),
              QStringLiteral("ba"));
}

} // namespace
