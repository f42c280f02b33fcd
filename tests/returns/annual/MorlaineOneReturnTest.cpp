#include "returns/annual/MorlaineOneReturn.h"
#include "data/Connection.h"
#include "data/QelError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QDate kStart(2023, 4, 6);
const QDate kEnd(2024, 4, 5);
const QString kReturn = QStringLiteral("R:\\QELANRTN.txt");

// Text rather than bytes, so that a failure prints readably.
std::string lines(std::initializer_list<const char *> list)
{
    std::string out;
    for (const char *line : list)
        out += std::string(line) + "\r\n";
    return out;
}

std::string fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

bool has(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// Morlaine I on K: from the sample script, the returns folder on R:.
class MorlaineOneReturnTest : public ::testing::Test
{
protected:
    testsupport::Environment env;
    QString database = env.addDrive('k') + QStringLiteral("/Morlaine.mdb");
    QString returns = env.addDrive('r');
    Connection cnMain;
    int notified = 0;

    void SetUp() override { makeDatabase(QStringLiteral("morlaine1.sql")); }

    void makeDatabase(const QString &script)
    {
        cnMain.close();
        QFile::remove(database);
        testsupport::makeDatabase(testsupport::sqlScript(script), database);
        cnMain.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
    }
    void sql(const QString &text) { testsupport::execSql(database, text); }
    // MemberTrans with its date and amount columns declared as a converted database may have them.
    void retypeMemberTrans(const char *dateType, const char *amountType)
    {
        sql(QStringLiteral(
                "CREATE TABLE T (ID INTEGER PRIMARY KEY, MemberNo INTEGER, TranDate %1, Tranvalue1 %2,"
                " Narrative TEXT, Account INTEGER);"
                "INSERT INTO T SELECT * FROM MemberTrans; DROP TABLE MemberTrans;"
                "ALTER TABLE T RENAME TO MemberTrans;")
                .arg(QLatin1String(dateType), QLatin1String(amountType)));
    }

    std::string run(int account, const QDate &start = kStart, const QDate &end = kEnd)
    {
        MorlaineOneReturn(cnMain).run(start, end, account, kReturn, [this] { ++notified; });
        return fileText(returns + QStringLiteral("/QELANRTN.txt"));
    }
};

TEST_F(MorlaineOneReturnTest, QueriesAsTheyRun)
{
    EXPECT_EQ(MorlaineOneReturn::memberQuery(2),
              QStringLiteral("Select * from MemberBals where S2Bal > 0 ;"));
    EXPECT_EQ(
        MorlaineOneReturn::contributionsQuery(2, kStart, kEnd),
        QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and Account = 2 and TranDate >= "
                       "#04/06/23# and TranDate <= #04/05/24# AND TranValue1 > 0 ;"));
    EXPECT_EQ(MorlaineOneReturn::balanceQuery(4, kEnd),
              QStringLiteral("Select sum(Tranvalue1) as CurrBal from MemberAllTrans where Account = 4 and "
                             "MemberNo = ? and TranDate <= #04/05/24# ;"));
}

TEST_F(MorlaineOneReturnTest, MonthsToTheEndDateIgnoreTheDays)
{
    const struct
    {
        QDate dob;
        int months;
    } cases[] = {{QDate(2006, 4, 30), 216},
                 {QDate(2006, 3, 31), 217},
                 {QDate(2006, 4, 1), 216},
                 {QDate(2024, 5, 1), -1}};
    for (const auto &c : cases)
        EXPECT_EQ(MorlaineOneReturn::monthsFrom(c.dob, kEnd), c.months) << qPrintable(c.dob.toString());
}

// The sample holds a case for each rule: see the comments in sql/morlaine1.sql.
TEST_F(MorlaineOneReturnTest, OneLinePerQualifyingMemberOfTheAccount)
{
    // Born 1 April 2006: eighteen before the end date, yet 216 months by the month count.
    sql(QStringLiteral("INSERT INTO MemberMain VALUES (1014, 'Ruby', 'Hill', '2006-04-01', 'JM123456K');"
                       "INSERT INTO MemberBals VALUES (1014, 0, 1, 0, 0);"));
    EXPECT_EQ(run(2), lines({
                          "Header|2024/04/05",
                          // 300 + 20 + 1.25 + 30 on the last day; the 10:00 and next-year ones are out.
                          // Interest is no contribution, nor is last year's voucher.
                          "Account|JB123456A|2|y|351.25|0.00|100.00",
                          "Account|JC234567B|2|y|125.00|0.00|25.00", // Null narrative counts
                          "Account|JD345678C|2|y|90.00|0.00|0.00",   // 216 months; dividend excluded
                          // 1004 is 217 months old, 1005 has no NI number.
                          "Account|JF567890 |2|y|1.00|0.00|0.99",   // 0.333 three times
                          "Account|JG678901E|2|y|-12.30|0.00|5.00", // balance below zero
                          "Account|JH789012F|2|y|300.00|0.00|300.00",
                          "Account|JJ890123G|2|y|20.00|0.00|0.00", // Null DOB; paid the day before
                          // 1010 has an empty NI number, 1013 no MemberMain row.
                          "Account|JM123456K|2|y|0.00|0.00|0.00",
                      }));
    EXPECT_EQ(notified, 1);
}

TEST_F(MorlaineOneReturnTest, NoMemberGivesNilReturnAndNoQualifierGivesTheHeaderAlone)
{
    EXPECT_EQ(run(3), lines({"Header|2024/04/05", "NilReturn"}));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(run(4), lines({"Header|2024/04/05"})); // only an adult holds account 4
    EXPECT_EQ(notified, 2);
}

TEST_F(MorlaineOneReturnTest, AStartAfterTheEndLeavesOnlyTheBalances)
{
    EXPECT_EQ(run(1, QDate(2024, 4, 6), kEnd), lines({
                                                   "Header|2024/04/05",
                                                   "Account|JB123456A|2|y|15.00|0.00|0.00",
                                                   "Account|JD345678C|2|y|40.00|0.00|0.00",
                                               }));
}

// The member system may post while the return runs (a write-ahead log lets it): the run reads the
// database as it stood when it began.
TEST_F(MorlaineOneReturnTest, ThePostingsOfOtherProgramsDuringTheRunAreNotRead)
{
    cnMain.close();
    sql(QStringLiteral("PRAGMA journal_mode = WAL;"));
    cnMain.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
    int members = 0;
    MorlaineOneReturn(cnMain).run(kStart, kEnd, 2, kReturn, {}, [&] {
        if (++members == 1)
            sql(QStringLiteral("INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) "
                               "VALUES (1002, '2023-06-01', 1000, 'Cash', 2);"));
    });
    const std::string text = fileText(returns + QStringLiteral("/QELANRTN.txt"));
    EXPECT_TRUE(has(text, "Account|JC234567B|2|y|125.00|0.00|25.00\r\n")) << text;
    EXPECT_TRUE(has(run(2), "Account|JC234567B|2|y|1125.00|0.00|1025.00\r\n")); // the next run reads it
}

TEST_F(MorlaineOneReturnTest, DatesOfBirthHeldAsTextTakePartInTheAgeTest)
{
    sql(QStringLiteral("CREATE TABLE MemberMainText (MemberNo INTEGER, DOB TEXT, NINumber TEXT);"
                       "INSERT INTO MemberMainText SELECT MemberNo, DOB, NINumber FROM MemberMain;"
                       "DROP TABLE MemberMain; ALTER TABLE MemberMainText RENAME TO MemberMain;"
                       "UPDATE MemberMain SET DOB = '2006-03-31 00:00:00' WHERE MemberNo = 1003;" // 217
                       "UPDATE MemberMain SET DOB = '30/04/2006' WHERE MemberNo = 1004;"          // 216
                       "UPDATE MemberMain SET DOB = '1980-01-15T08:00:00.000' WHERE MemberNo = 1001;"
                       "UPDATE MemberMain SET DOB = 'unknown' WHERE MemberNo = 1002;")); // no date: no limit
    const std::string out = run(2);
    EXPECT_FALSE(has(out, "JB123456A"));
    EXPECT_TRUE(has(out, "JC234567B"));
    EXPECT_FALSE(has(out, "JD345678C"));
    EXPECT_TRUE(has(out, "Account|JE456789D|2|y|60.00|0.00|60.00"));
}

TEST_F(MorlaineOneReturnTest, TransactionsDatedAsTextCountAsThePointInTimeTheyName)
{
    // Dates in the forms that tools copying data into SQLite write.
    sql(QStringLiteral(
        "DELETE FROM MemberAllTrans; DELETE FROM MemberTrans;"
        "INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1002, '2024-04-05 00:00:00', 1.00, NULL, 2),"     // the last day: in
        " (1002, '2024-04-05T00:00:00', 2.00, NULL, 2),"     // in
        " (1002, '2024-04-05 00:00:00.000', 4.00, NULL, 2)," // in
        " (1002, '2024-04-05 00:00:01', 8.00, NULL, 2),"     // after midnight: out
        " (1002, '2023-04-06 00:00:00', 16.00, NULL, 2),"    // the first day: in
        " (1002, '2023-04-05 23:59:59.5', 32.00, NULL, 2),"  // before the period, in the balance
        // Day first, as the program reads dates that are typed.
        " (1002, '05/04/2024', 64.00, NULL, 2),"  // the last day: in both sums
        " (1002, '06/04/2024', 128.00, NULL, 2)," // the next day: in neither
        " (1002, '5/4/23', 256.00, NULL, 2),"     // before the period, in the balance
        " (1002, NULL, 512.00, NULL, 2);"));      // no date at all: in neither
    EXPECT_TRUE(has(run(2), "Account|JC234567B|2|y|375.00|0.00|87.00\r\n"));
}

// A transaction whose date is no date would be left out of both figures without a word: the run
// is refused, naming the member and the date, unless the member gets no line.
TEST_F(MorlaineOneReturnTest, TransactionsWhoseDateIsNoDateRefuseTheRun)
{
    const std::string previous = run(2);
    const struct
    {
        const char *rows; // into MemberTrans with a TEXT date, or MemberAllTrans
        const char *named;
    } cases[] = {
        {"INSERT INTO MemberTrans VALUES (NULL, 1002, '31/02/2024', 100, NULL, 2)",
         "for member 1002, the date \"31/02/2024\" of a transaction is no date"},
        {"INSERT INTO MemberAllTrans VALUES (NULL, 1001, 'not yet', -5, 'Voucher', 2)",
         "for member 1001, the date \"not yet\" of a transaction is no date"},
        {"INSERT INTO MemberAllTrans VALUES (NULL, 1007, '2023-02-30', 1, NULL, 2)",
         "for member 1007, the date \"2023-02-30\" of a transaction is no date"},
        {"INSERT INTO MemberTrans VALUES (NULL, 1009, 45000, 1, NULL, 2)",
         "for member 1009, the date \"45000\" of a transaction is no date"},
    };
    for (const auto &c : cases) {
        makeDatabase(QStringLiteral("morlaine1.sql"));
        retypeMemberTrans("TEXT", "CURRENCY");
        sql(QString::fromLatin1(c.rows));
        try {
            run(2);
            ADD_FAILURE() << "no refusal after " << c.rows;
        } catch (const QelError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.named))) << qPrintable(e.description());
        }
        EXPECT_EQ(fileText(returns + QStringLiteral("/QELANRTN.txt")), previous) << c.rows;
    }
    // Another account's transaction, and a member without a line (no NI number), change nothing.
    makeDatabase(QStringLiteral("morlaine1.sql"));
    retypeMemberTrans("TEXT", "CURRENCY");
    sql(QStringLiteral("INSERT INTO MemberTrans VALUES (NULL, 1002, '31/02/2024', 100, NULL, 1),"
                       " (NULL, 1005, '31/02/2024', 100, NULL, 2)"));
    EXPECT_EQ(run(2), previous);
}

// A number held as text counts by its own digits in the balance and the contributions alike:
// with an exponent, with blanks on either side.
TEST_F(MorlaineOneReturnTest, NumberTextsCountTheSameInBothFigures)
{
    retypeMemberTrans("DATETIME", "TEXT");
    sql(QStringLiteral(
        "INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1002, '2023-06-01', '0.004999999999999999', NULL, 2), (1002, '2023-06-02', '1', NULL, 2),"
        " (1007, '2023-05-01', '1e3', NULL, 2), (1007, '2023-06-01', char(9) || '5', NULL, 2);"));
    const std::string out = run(2);
    // 125 + 1.004999999999999999: rounded once, 126.00; each contribution rounded on its own.
    EXPECT_TRUE(has(out, "Account|JC234567B|2|y|126.00|0.00|26.00\r\n")) << out;
    // 5 - 17.30 + 1000 + 5, and 5 + 1000 + 5 paid in.
    EXPECT_TRUE(has(out, "Account|JG678901E|2|y|992.70|0.00|1010.00\r\n")) << out;
}

// Balances held as text in a column declared TEXT, or with no type, are compared as numbers.
TEST_F(MorlaineOneReturnTest, BalancesHeldAsTextCompareAsNumbers)
{
    const std::string expected = run(2);
    for (const char *type : {"TEXT", ""}) {
        makeDatabase(QStringLiteral("morlaine1.sql"));
        sql(QStringLiteral(
                "CREATE TABLE MemberBalsText (Memberno INTEGER, S1Bal %1, S2Bal %1, S3Bal %1, S4Bal %1);"
                "INSERT INTO MemberBalsText SELECT Memberno, printf('%.2f', S1Bal), "
                "printf('%.2f', S2Bal), printf('%.2f', S3Bal), printf('%.2f', S4Bal) FROM MemberBals;"
                "DROP TABLE MemberBals; ALTER TABLE MemberBalsText RENAME TO MemberBals;"
                // Member 1012 holds "0.00": no line of zeros for them.
                "UPDATE MemberBals SET S2Bal = ' 0.99 ' WHERE Memberno = 1006;")
                .arg(QString::fromLatin1(type)));
        EXPECT_EQ(run(2), expected) << "declared " << (*type ? type : "without a type");
    }
}

// A member number that is no whole number matches no member, rather than member 0 or the whole
// part of it.
TEST_F(MorlaineOneReturnTest, AMemberNumberThatIsNoWholeNumberMatchesNoMember)
{
    sql(QStringLiteral(
        "INSERT INTO MemberMain VALUES (0, 'Nobody', 'Zero', '2012-01-01', 'JZ000000Z');"
        "DROP TABLE MemberBals;"
        "CREATE TABLE MemberBals (Memberno TEXT, S1Bal CURRENCY, S2Bal CURRENCY, S3Bal CURRENCY,"
        " S4Bal CURRENCY);"
        "INSERT INTO MemberBals VALUES ('abc', 0, 5, 0, 0), ('1001.5', 0, 5, 0, 0),"
        " ('', 0, 5, 0, 0), ('1002', 0, 5, 0, 0), (' 1003.0 ', 0, 5, 0, 0);"));
    EXPECT_EQ(run(2), lines({
                          "Header|2024/04/05",
                          "Account|JC234567B|2|y|125.00|0.00|25.00",
                          "Account|JD345678C|2|y|90.00|0.00|0.00",
                      }));
}

// Amounts are rounded to pence once, from the stored numbers: each contribution on its own, the
// balance from the sum of both tables.
TEST_F(MorlaineOneReturnTest, AmountsAreRoundedOnceFromTheStoredNumbers)
{
    sql(QStringLiteral(
        "DELETE FROM MemberAllTrans; DELETE FROM MemberTrans;"
        "INSERT INTO MemberAllTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1002, '2023-05-01', 2.004999, NULL, 2), (1003, '2023-05-01', 0.0025, NULL, 2);"
        "INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1003, '2023-06-01', 0.0025, NULL, 2);"));
    const std::string out = run(2);
    EXPECT_TRUE(has(out, "Account|JC234567B|2|y|2.00|0.00|2.00\r\n")) << out;
    // Two stored quarters of a penny: half a penny in the balance, nothing in each contribution.
    EXPECT_TRUE(has(out, "Account|JD345678C|2|y|0.01|0.00|0.00\r\n")) << out;
}

// Each table's balance is the decimal sum of its amounts: added as binary numbers, 1000.334 and
// -1000.335 make -0.00100000000009004, which with 22.156 falls below half a penny.
TEST_F(MorlaineOneReturnTest, TheBalanceIsTheDecimalSumOfTheStoredNumbers)
{
    sql(QStringLiteral(
        "DELETE FROM MemberAllTrans; DELETE FROM MemberTrans;"
        "INSERT INTO MemberAllTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1002, '2023-05-01', 22.156, 'Voucher', 2);"
        "INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES"
        " (1002, '2023-06-01', 1000.334, 'Voucher', 2), (1002, '2023-07-01', -1000.335, NULL, 2);"));
    const std::string out = run(2);
    EXPECT_TRUE(has(out, "Account|JC234567B|2|y|22.16|0.00|0.00\r\n")) << out;
}

TEST_F(MorlaineOneReturnTest, AFailedRunLeavesThePreviousReturn)
{
    const std::string previous = run(2);
    const struct
    {
        const char *damage;
        const char *named;
        const char *alsoNamed = "";
    } cases[] = {
        {"DROP TABLE MemberTrans", "MemberTrans"},
        {"ALTER TABLE MemberMain RENAME COLUMN NINumber TO NINo", "NINumber"},
        {"DROP TABLE MemberBals", "MemberBals"},
        // A column that a member table has lost: named with its table and query.
        {"ALTER TABLE MemberTrans RENAME COLUMN Narrative TO Note",
         "The column Narrative is not among the columns read from the table MemberTrans (in the query "
         "\"Select * from MemberTrans where MemberNo = ? and Account = 2 and TranDate >= #04/06/23# and "
         "TranDate <= #04/05/24# AND TranValue1 > 0 ;\")."},
        {"ALTER TABLE MemberBals RENAME COLUMN Memberno TO Member",
         "The column Memberno is not among the columns read from the table MemberBals (in the query "
         "\"Select * from MemberBals where S2Bal > 0 ;\")."},
        // A line that would break the return, refused naming the member and the field.
        {"UPDATE MemberMain SET NINumber = 'JC|34567B' WHERE MemberNo = 1002",
         "for member 1002, the NI number \"JC|34567B\" holds a \"|\""},
        {"UPDATE MemberMain SET NINumber = 'JC2' || char(13, 10) || 'NilRet' WHERE MemberNo = 1002",
         "for member 1002, the NI number holds a line break"},
        // Beyond what any amount reaches: named with the member rather than added up as a made-up
        // number.
        {"UPDATE MemberTrans SET Tranvalue1 = 1e20 WHERE MemberNo = 1003",
         "The value 1e+20 has more than 19 digits", ", for member 1003)"},
        {"UPDATE MemberAllTrans SET Tranvalue1 = -1e20 WHERE MemberNo = 1002",
         "The value -1e+20 has more than 19 digits", ", for member 1002)"},
        // Whole amounts are kept as integers: one beyond what the return holds is never written as
        // the largest that it does.
        {"UPDATE MemberTrans SET Tranvalue1 = 1000000000000000 WHERE MemberNo = 1003",
         "for member 1003, the balance is more"},
        {"UPDATE MemberAllTrans SET Tranvalue1 = -1000000000000000 WHERE MemberNo = 1002 AND Narrative IS "
         "NULL;"
         "INSERT INTO MemberTrans VALUES (NULL, 1002, '2023-06-01', 1000000000000000, NULL, 2)",
         "for member 1002, the sum of the contributions is more"},
    };
    for (const auto &c : cases) {
        makeDatabase(QStringLiteral("morlaine1.sql"));
        sql(QString::fromLatin1(c.damage));
        try {
            run(2);
            ADD_FAILURE() << "no error after " << c.damage;
        } catch (const QelError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.named), Qt::CaseInsensitive))
                << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains(QLatin1String(c.alsoNamed))) << qPrintable(e.description());
        }
        EXPECT_EQ(fileText(returns + QStringLiteral("/QELANRTN.txt")), previous) << c.damage;
        EXPECT_EQ(QDir(returns).entryList(QDir::Files | QDir::Hidden), QStringList{"QELANRTN.txt"});
    }
    // A bar beyond the ninth character is cut away with the rest of the NI number.
    makeDatabase(QStringLiteral("morlaine1.sql"));
    sql(QStringLiteral("UPDATE MemberMain SET NINumber = 'JC234567B|X' WHERE MemberNo = 1002"));
    EXPECT_EQ(run(2), previous);
}

TEST_F(MorlaineOneReturnTest, AMissingReturnsFolderIsReportedBeforeAnyQuery)
{
    try {
        MorlaineOneReturn(cnMain).run(kStart, kEnd, 2, QStringLiteral("R:\\Gone\\QELANRTN.txt"),
                                      [this] { ++notified; });
        ADD_FAILURE() << "no error";
    } catch (const QelError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("R:\\Gone\\QELANRTN.txt")));
    }
    EXPECT_EQ(notified, 0);
}

} // namespace
