/*
 * Tests the Morlaine II annual return, which reads balance rows and NI numbers from one database
 * and transactions from a second, then writes a header and one pipe-separated line per balance row
 * of the chosen products. Two SQLite files on a test drive serve as the two databases. The fixture
 * makes its settings current, so the run opens both connections by name as the program does, and
 * each test loads rows, runs the return and compares the written bytes. Other cases check the
 * query texts in both SQL dialects, codes bound as parameters, SQL Server connection errors, and
 * that a failed run leaves the previous return byte for byte.
 */
#include "returns/annual/MorlaineTwoReturn.h"
#include "data/AdoConnectionString.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/OdbcConnectionString.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "support/TdsListener.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

// Memberno is declared without a type, so a member number stored as text, such as '8', stays text;
// the first test shows it still matches member 8.
const char *const kMainSchema = R"(
CREATE TABLE MemberMain (MemberNo INTEGER PRIMARY KEY, Forename TEXT, Surname TEXT, DOB DATE, NINumber TEXT);
CREATE TABLE Product (ProductCode TEXT, Description TEXT, ProductType INTEGER);
CREATE TABLE MemberBalances (ID INTEGER PRIMARY KEY, ProductCode TEXT, Memberno, Balance CURRENCY);
)";

// MemberTrans.MemberNo likewise has no declared type, so both number and text member values reach
// the run unchanged.
const char *const kTranSchema = R"(
CREATE TABLE MemberAllTrans (ID INTEGER PRIMARY KEY, MemberNo INTEGER, TranDate DATETIME,
                             TranValue1 CURRENCY, Narrative TEXT, ProductCode TEXT);
CREATE TABLE MemberTrans (ID INTEGER PRIMARY KEY, MemberNo, TranDate DATETIME,
                          TranValue1 CURRENCY, Narrative TEXT, ProductCode TEXT);
)";

// A missing file reads as "<missing>", so a comparison with the expected lines fails showing that,
// rather than an empty text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Each expected line ends in CR LF, as the return writes them.
QByteArray lines(std::initializer_list<const char *> list)
{
    QByteArray out;
    for (const char *line : list)
        out += QByteArray(line) + "\r\n";
    return out;
}

class MorlaineTwoReturnTest : public ::testing::Test
{
protected:
    // Both database files are created from their schemas before each test; the settings are made
    // current so that GetConnectionString can resolve "Morlaine" and "MorlTran" against the M:
    // folder.
    void SetUp() override
    {
        testsupport::execSql(folder + QStringLiteral("/MorlMain.mdb"), QString::fromLatin1(kMainSchema));
        testsupport::execSql(folder + QStringLiteral("/MorlTran.mdb"), QString::fromLatin1(kTranSchema));
        DatabaseSettings::setCurrent(&settings);
        settings.database = QStringLiteral("M:\\");
    }
    // The current settings are cleared because the fixture's settings object is destroyed with the
    // fixture.
    void TearDown() override { DatabaseSettings::setCurrent(nullptr); }

    void main(const char *sql)
    {
        testsupport::execSql(folder + QStringLiteral("/MorlMain.mdb"), QString::fromUtf8(sql));
    }
    void tran(const char *sql)
    {
        testsupport::execSql(folder + QStringLiteral("/MorlTran.mdb"), QString::fromUtf8(sql));
    }

    // Runs the return on connections opened by name, as the window does.
    void run(const QDate &start, const QDate &end, const QStringList &codes)
    {
        // The connections are local and reopened on every call, so each run reads what earlier
        // statements in the test have just written.
        Connection cnMain;
        Connection cnTran;
        cnMain.open(GetConnectionString(QStringLiteral("Morlaine")));
        cnTran.open(GetConnectionString(QStringLiteral("MorlTran")));
        MorlaineTwoReturn(cnMain, cnTran).run(start, end, codes, QStringLiteral("R:\\QELANRTN.txt"));
    }

    // Reads the return as bytes, so line endings and padding are compared exactly.
    QByteArray written() const { return readAll(returns + QStringLiteral("/QELANRTN.txt")); }

    // env is declared before folder and returns, which are built from it during member
    // initialisation; the order must be kept.
    testsupport::Environment env;
    QString folder = env.addDrive('m');
    QString returns = env.addDrive('r');
    PlainDatabaseSettings settings;
    const QDate start{2023, 4, 6};
    const QDate end{2024, 4, 5};
};

// Each code is quoted as it stands: the apostrophe of "O'Neil" is not doubled, an empty code gives
// '' and an empty list gives "()".
TEST(MorlaineTwoListText, QuotesEachCodeAsItStands)
{
    EXPECT_EQ(MorlaineTwoReturn::listText({QStringLiteral("QEL"), QStringLiteral("ABC")}),
              QStringLiteral("('QEL', 'ABC')"));
    EXPECT_EQ(MorlaineTwoReturn::listText({QStringLiteral("AB-1"), QString(), QStringLiteral("O'Neil")}),
              QStringLiteral("('AB-1', '', 'O'Neil')"));
    EXPECT_EQ(MorlaineTwoReturn::listText({}), QStringLiteral("()"));
}

// The texts as they reach each engine: the codes never enter them, so the second-table
// replacement and the SQL Server translation touch only the query's own words.
TEST(MorlaineTwoQueries, TranslatedTexts)
{
    PlainDatabaseSettings settings;
    DatabaseSettings::setCurrent(&settings);
    const QDate s(2023, 4, 6);
    const QDate e(2024, 4, 5);
    // The member query carries one placeholder per chosen code (two for the two codes here), so
    // the codes travel as bound parameters and never enter the text.
    EXPECT_EQ(MorlaineTwoReturn::memberQuery(2),
              QStringLiteral("Select * FROM MemberBalances WHERE ProductCode IN (?, ?) ;"));
    EXPECT_EQ(MorlaineTwoReturn::niQuery(),
              QStringLiteral("Select NINumber from MemberMain where MemberNo = ? ;"));
    const QString contributions = QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and "
                                                 "ProductCode in (?, ?) and TranDate >= #04/06/23# "
                                                 "and TranDate <= #04/05/24# AND TranValue1 > 0 ;");
    EXPECT_EQ(MorlaineTwoReturn::contributionsQuery(2, s, e), contributions);
    // With sql left at 0 the translation returns the text unchanged.
    EXPECT_EQ(SQLTranslate(contributions, false), contributions);

    // With sql set to 1 each #MM/dd/yy# literal becomes a CONVERT to DATETIME with style 102:
    // #04/06/23# turns into '2023-04-06 00:00:00'.
    settings.sql = 1;
    EXPECT_EQ(SQLTranslate(MorlaineTwoReturn::balanceQuery(1, e), false),
              QStringLiteral("Select Sum(TranValue1) as CurrBalance FROM MemberAllTrans WHERE ProductCode IN "
                             "(?) and MemberNo = ? and Trandate <= CONVERT(DATETIME, '2024-04-05 00:00:00', "
                             "102) ;"));
    EXPECT_EQ(SQLTranslate(contributions, false),
              QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and ProductCode in (?, ?) and "
                             "TranDate >= CONVERT(DATETIME, '2023-04-06 00:00:00', 102) and TranDate <= "
                             "CONVERT(DATETIME, '2024-04-05 00:00:00', 102) AND TranValue1 > 0 ;"));
    DatabaseSettings::setCurrent(nullptr);
}

// No SQL Server runs here: the road is followed up to the server.
TEST(MorlaineTwoSqlServer, ConnectsToBothCatalogsAndNamesTheServerThatDoesNotAnswer)
{
    PlainDatabaseSettings settings;
    settings.sql = 1;
    // The port follows the comma in the server name and becomes a separate Port= entry in the ODBC
    // string.
    settings.database = QStringLiteral("127.0.0.1,1"); // nothing listens on port 1 here
    settings.userName = QStringLiteral("qel");
    settings.password = QStringLiteral("pw");
    // The subset "07" is appended to each catalog name: "Morlaine" maps to MorlMain07 and
    // "MorlTran" to MorlTran07.
    settings.subset = QStringLiteral("07");
    DatabaseSettings::setCurrent(&settings);
    for (const char *name : {"Morlaine", "MorlTran"}) {
        const QString catalog = QString::fromLatin1(name) == QLatin1String("Morlaine")
                                    ? QStringLiteral("MorlMain07")
                                    : QStringLiteral("MorlTran07");
        const QString ado = GetConnectionString(QString::fromLatin1(name));
        EXPECT_EQ(OdbcConnectionString::fromAdo(AdoConnectionString::parse(ado), QStringLiteral("FreeTDS")),
                  QStringLiteral("Driver={FreeTDS};Server=127.0.0.1;Port=1;Database=%1;UID=qel;PWD=pw;"
                                 "TDS_Version=7.4;ClientCharset=UTF-8;")
                      .arg(catalog));
        // Without Qt's ODBC plugin or the FreeTDS driver only the connection string is checked;
        // the failed open is tried only where both are present.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) ||
            !OdbcConnectionString::driverInstalled())
            continue;
        Connection cn;
        try {
            cn.open(ado);
            ADD_FAILURE() << "a server answered";
        } catch (const QelError &e) {
            // The error names the server as the settings hold it, with the catalog the connection
            // was opening.
            EXPECT_TRUE(e.description().contains(
                QStringLiteral("SQL Server '127.0.0.1,1' (database '%1')").arg(catalog)))
                << e.description().toStdString();
        }
    }
    DatabaseSettings::setCurrent(nullptr);
}

// The stand-in server gives member 7 for the member query and drops the connection at the
// first balance query: the failure names the server and the catalog it was reading.
TEST(MorlaineTwoSqlServer, AConnectionLostInTheRunNamesTheServerAndCatalog)
{
    // Unlike the previous test this one cannot run without the driver, since it needs a live
    // conversation with the listener.
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    testsupport::TdsListener server(testsupport::TdsListener::Logins::Accept);
    // The listener answers the balances query with one row for member 7 and drops the connection
    // when MemberAllTrans is queried.
    server.answer(QStringLiteral("MemberBalances"), QStringLiteral("Memberno"), 7);
    server.dropOn(QStringLiteral("MemberAllTrans"));
    testsupport::Office office(server.dataSource(), QDateTime::currentDateTime());
    const QString returns = office.env.addDrive('r');
    office.settings.sql = 1;
    office.settings.userName = QStringLiteral("qel");
    office.settings.password = QStringLiteral("pw");
    office.settings.subset = QStringLiteral("07");
    Connection cnMain;
    Connection cnTran;
    cnMain.open(GetConnectionString(QStringLiteral("Morlaine")));
    cnTran.open(GetConnectionString(QStringLiteral("MorlTran")));
    try {
        MorlaineTwoReturn(cnMain, cnTran)
            .run(QDate(2023, 4, 6), QDate(2024, 4, 5), {QStringLiteral("QEL")},
                 QStringLiteral("R:\\QELANRTN.txt"));
        ADD_FAILURE() << "the run went on without its server";
    } catch (const QelError &e) {
        // The failing query ran on the transaction connection, so its catalog MorlTran07 is the
        // one named.
        EXPECT_TRUE(e.description().contains(
            QStringLiteral("SQL Server '%1' (database 'MorlTran07')").arg(server.dataSource())))
            << e.description().toStdString();
    }
    // One request each shows the run went no further than the first balance query and did not
    // retry it.
    EXPECT_EQ(server.received(QStringLiteral("MemberBalances")), 1);
    EXPECT_EQ(server.received(QStringLiteral("MemberAllTrans")), 1);
    // No earlier return existed on R:, and the failure creates none.
    EXPECT_FALSE(QFile::exists(returns + QStringLiteral("/QELANRTN.txt")));
}

TEST_F(MorlaineTwoReturnTest, OneLinePerRowOfTheChosenProducts)
{
    // Member 8's NI number is longer than nine characters and is cut to nine, while member 3's
    // seven-character one is padded with blanks to nine. Members 4 and 5 (null and empty NI
    // numbers), member 6 (no MemberMain row) and member 7 (only product ZZZ) get no line.
    main(R"(
INSERT INTO MemberMain VALUES
    (1, 'Ann', 'Ash', '2010-01-01', 'AA111111A'),
    (2, 'Ben', 'Birch', '1950-01-01', 'BB222222B'),  -- long past 18: no age test
    (3, 'Cal', 'Cedar', '2012-01-01', 'CC33333'),
    (4, 'Dee', 'Dale', '2012-01-01', NULL),
    (5, 'Eve', 'Elm', '2012-01-01', ''),
    (7, 'Gus', 'Gorse', '2012-01-01', 'GG777777G'),
    (8, 'Hal', 'Holly', NULL, 'HH888888H999');
INSERT INTO MemberBalances (ProductCode, Memberno, Balance) VALUES
    ('QEL', 1, 10), ('ABC', 1, 10), ('QEL', 2, 0), ('QEL', 3, -1), ('QEL', 4, 5), ('ABC', 5, 5),
    ('QEL', 6, 5), ('ZZZ', 7, 5), ('QEL', '8', 1), ('NON', 4, 0), ('NON', 5, 0), ('NON', 6, 0);
)");
    tran(R"(
INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '2022-05-01', 100.00, 'Cash', 'QEL'),
    (1, '2023-04-06', 50.00, 'Cash', 'ABC'),
    (1, '2023-05-01', 999.00, 'Cash', 'ZZZ'),
    (3, '2023-05-01', -20.00, 'Withdrawal', 'QEL'),
    (4, '2023-05-01', 10.00, NULL, 'QEL'),
    (7, '2023-05-01', 10.00, NULL, 'ZZZ');
INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '2023-07-01', 0.333, 'Cash', 'QEL'),
    (1, '2023-08-01', 0.333, NULL, 'QEL'),
    (1, '2023-09-01', 0.333, 'Cash', 'ABC'),
    (1, '2023-10-01', 12.00, 'Dividend', 'QEL'),
    (1, '2024-04-05', 30.00, 'Standing order', 'ABC'),
    (1, '2024-04-06', 40.00, 'Cash', 'ABC'),
    (2, '2023-06-01', 10.00, 'voucher', 'QEL'),
    (2, '2023-07-01', -10.00, 'Withdrawal', 'QEL'),
    (8, '2023-06-01', 1.00, 'Cash', 'QEL');
)");
    const QStringList codes{QStringLiteral("QEL"), QStringLiteral("ABC")};

    // Member 1's balance sums 100 + 50 + 3 × 0.333 + 12 + 30 = 192.999, shown as 193.00; ZZZ and
    // the 2024-04-06 payment are out. The contributions are 50 on the first day, 0.33 three times
    // and 30 on the last day, 80.99, with the Dividend excluded. Member 2's voucher is excluded
    // and the withdrawal is not above zero, yet the zero balance row still gets a line.
    run(start, end, codes);
    // Member 1 holds both products: two lines, each summed over both.
    EXPECT_EQ(written(),
              lines({"Header|2024/04/05", "Account|AA111111A|2|y|193.00|0.00|80.99",
                     "Account|AA111111A|2|y|193.00|0.00|80.99", "Account|BB222222B|2|y|0.00|0.00|0.00",
                     "Account|CC33333  |2|y|-20.00|0.00|0.00", "Account|HH888888H|2|y|1.00|0.00|1.00"}));

    // A start after the end: no contributions, the balances as before.
    run(QDate(2024, 4, 6), end, codes);
    EXPECT_EQ(written(),
              lines({"Header|2024/04/05", "Account|AA111111A|2|y|193.00|0.00|0.00",
                     "Account|AA111111A|2|y|193.00|0.00|0.00", "Account|BB222222B|2|y|0.00|0.00|0.00",
                     "Account|CC33333  |2|y|-20.00|0.00|0.00", "Account|HH888888H|2|y|1.00|0.00|0.00"}));

    // The figures cover the chosen products only.
    run(start, QDate(2024, 4, 4), {QStringLiteral("XYZ"), QStringLiteral("ABC")});
    // With XYZ and ABC chosen and the end on 4 April, member 1 has 50 + 0.333 = 50.333, shown as
    // 50.33, in both figures; the 30.00 of 5 April falls outside. Member 5's ABC row has an empty
    // NI number and gives no line.
    EXPECT_EQ(written(), lines({"Header|2024/04/04", "Account|AA111111A|2|y|50.33|0.00|50.33"}));

    // Members found, but none with an NI number: the header alone.
    run(start, end, {QStringLiteral("NON")});
    // Balance rows were found, so this is a header alone, unlike the NilReturn written when no row
    // is found at all.
    EXPECT_EQ(written(), lines({"Header|2024/04/05"}));
}

// As under Morlaine I: amounts rounded once from the stored numbers, and a line that would break
// the return refused, naming the member.
TEST_F(MorlaineTwoReturnTest, AmountsAreRoundedOnceAndABreakingLineIsRefused)
{
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A'), (2, 'Ben', 'Birch', NULL, "
         "'BB|22222B');"
         "INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1);");
    tran("INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES"
         " (1, '2023-05-01', 2.004999, NULL, 'QEL');"
         "INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES"
         " (1, '2023-06-01', 0.0025, NULL, 'QEL'), (1, '2023-07-01', 0.0025, NULL, 'QEL');");
    // Both 0.0025 contributions round to 0.00 on their own, although together with 2.004999 they
    // lift the balance to 2.01.
    run(start, end, {QStringLiteral("QEL")});
    // The balance 2.009999 in all; each contribution rounded on its own: 2.00 + 0.00 + 0.00.
    const QByteArray previous = lines({"Header|2024/04/05", "Account|AA111111A|2|y|2.01|0.00|2.00"});
    EXPECT_EQ(written(), previous);

    main("INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 2);");
    try {
        // Member 2's NI number holds a bar; the run is refused before the file is replaced.
        run(start, end, {QStringLiteral("QEL")});
        ADD_FAILURE() << "a bar in an NI number was written";
    } catch (const QelError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("for member 2, the NI number \"BB|22222B\"")))
            << qPrintable(e.description());
    }
    EXPECT_EQ(written(), previous);
}

// A transaction dated as text counts by the date it names, day first as well, in both sums.
TEST_F(MorlaineTwoReturnTest, TransactionsDatedAsTextCountByTheirDate)
{
    main(R"(
INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', '2010-01-01', 'AA111111A');
INSERT INTO MemberBalances (ProductCode, Memberno, Balance) VALUES ('QEL', 1, 10);
)");
    tran(R"(
INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '2024-04-05T00:00:00.000', 1.00, NULL, 'QEL'),
    (1, '05/04/2024', 2.00, NULL, 'QEL');
INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '05/04/2024', 4.00, NULL, 'QEL'),
    (1, '06/04/2024', 8.00, NULL, 'QEL'),
    (1, '05.04.2023', 16.00, NULL, 'QEL'),
    (1, '6/4/23', 32.00, NULL, 'QEL');
)");
    // Member 1's balance is 1 + 2 + 4 + 16 + 32 = 55, leaving out 8 (6 April 2024). The
    // contributions drop 16 (5 April 2023, before the period) and count 32 ("6/4/23", the first
    // day), giving 39. Dotted and short day-first texts are read as well as ISO ones.
    run(start, end, {QStringLiteral("QEL")});
    EXPECT_EQ(written(), lines({"Header|2024/04/05", "Account|AA111111A|2|y|55.00|0.00|39.00"}));
}

// Transactions as a converted database holds them, dates and amounts in TEXT columns: a number
// text counts by its own digits in both figures, and a date that is no date refuses the run,
// naming the member, rather than leave the transaction out.
TEST_F(MorlaineTwoReturnTest, TextValuesCountExactlyOrRefuseTheRun)
{
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A'), (2, 'Ben', 'Birch', NULL, "
         "'BB222222B');"
         "INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1), ('QEL', 2);");
    // MemberTrans is rebuilt with TEXT dates and amounts, so every value reaches the run as text.
    tran("DROP TABLE MemberTrans;"
         "CREATE TABLE MemberTrans (ID INTEGER PRIMARY KEY, MemberNo, TranDate TEXT, TranValue1 TEXT,"
         " Narrative TEXT, ProductCode TEXT);"
         "INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, ProductCode) VALUES"
         " (1, '01/06/2023', '0.004999999999999999', 'QEL'), (1, '02/06/2023', '1', 'QEL'),"
         " (2, '2023-05-01', '1e3', 'QEL'), (2, '2023-05-02', '14.51 ', 'QEL'), (2, '2022-05-02', '-1000', "
         "'QEL');");
    // Member 1 has 0.004999999999999999 + 1, which rounds once to 1.00 in both figures. Member 2
    // has a balance of 1000 + 14.51 − 1000 = 14.51, the −1000 dating from 2022; the contributions
    // are 1000 + 14.51 = 1014.51, and the trailing blank in "14.51 " is accepted.
    run(start, end, {QStringLiteral("QEL")});
    const QByteArray previous = lines({"Header|2024/04/05", "Account|AA111111A|2|y|1.00|0.00|1.00",
                                       "Account|BB222222B|2|y|14.51|0.00|1014.51"});
    EXPECT_EQ(written(), previous);

    const struct
    {
        const char *rows;
        const char *named;
    } refused[] = {
        {"INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, ProductCode) VALUES (2, '30/02/2024', "
         "100, "
         "'QEL')",
         "for member 2, the date \"30/02/2024\" of a transaction is no date"},
        {"INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, ProductCode) VALUES (1, 'pending', 1, "
         "'QEL')",
         "for member 1, the date \"pending\" of a transaction is no date"},
        {"INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, ProductCode) VALUES (1, '2023-05-01', "
         "1000000000000000, 'QEL')",
         "for member 1, the balance is more"},
    };
    // Each refused row is added to the sound data, the run must throw, and the previous return
    // must stay as it was.
    for (const auto &c : refused) {
        tran(c.rows);
        try {
            run(start, end, {QStringLiteral("QEL")});
            ADD_FAILURE() << "no refusal after " << c.rows;
        } catch (const QelError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.named))) << qPrintable(e.description());
        }
        EXPECT_EQ(written(), previous) << c.rows;
        // The five rows inserted above get IDs 1 to 5, so deleting beyond ID 5 removes only the
        // refused row; MemberAllTrans held nothing before the cases and is emptied.
        tran("DELETE FROM MemberTrans WHERE ID > 5; DELETE FROM MemberAllTrans;");
    }
    // A transaction of a product not chosen changes nothing.
    tran(
        "INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, ProductCode) VALUES (2, '30/02/2024', 100, "
        "'ABC')");
    // The invalid date belongs to ABC, which is not chosen, so the row is never read and the run
    // succeeds.
    run(start, end, {QStringLiteral("QEL")});
    EXPECT_EQ(written(), previous);
}

TEST_F(MorlaineTwoReturnTest, NoRowOfTheChosenProductsIsANilReturn)
{
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A');"
         "INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1);");
    // No balance row has the code ABC, so the return holds NilReturn after the header.
    run(start, end, {QStringLiteral("ABC")});
    EXPECT_EQ(written(), lines({"Header|2024/04/05", "NilReturn"}));
}

// Codes that the credit union's database may hold, each looked up exactly as it stands. Beside
// each, a code that a query text built around the code would have looked up in its place.
struct CodeCase
{
    // The code under test; the empty text stands for a Null product code.
    const char *code;
    // The code that the lookup would have hit had the code been spliced into the query text before
    // quoting, replacement or translation.
    const char *lookalike;
};

// Prints just the code in test names and failure messages, in place of the raw bytes of the
// struct.
void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.code;
}

class MorlaineTwoCodeTest : public MorlaineTwoReturnTest, public ::testing::WithParamInterface<CodeCase>
{
};

TEST_P(MorlaineTwoCodeTest, IsComputedUnderItsOwnCode)
{
    // An empty code comes from a Product row whose code is Null.
    const QString code = *GetParam().code ? QString::fromUtf8(GetParam().code) : QString();
    // Each lookalike is plain text with no quote in it, so it can be inserted inside quotes as it
    // stands.
    const QString lookalike = QString::fromUtf8(GetParam().lookalike);
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A'), (2, 'Ben', 'Birch', NULL, "
         "'BB222222B');");
    // Apostrophes are doubled here, so the test data itself holds the code exactly.
    const QString codeSql = QStringLiteral("'") +
                            QString(code).replace(QStringLiteral("'"), QStringLiteral("''")) +
                            QStringLiteral("'");
    const QString lookalikeSql = QStringLiteral("'") + lookalike + QStringLiteral("'");
    // Member 1 holds the code and member 2 the lookalike; only member 1 may get a line.
    testsupport::execSql(
        folder + QStringLiteral("/MorlMain.mdb"),
        QStringLiteral("INSERT INTO MemberBalances (ProductCode, Memberno) VALUES (%1, 1), (%2, 2);")
            .arg(codeSql, lookalikeSql));
    // The 100 and 5 lie under the code, the 1000 and 7 under the lookalike. The 2023-01-01 rows
    // count only in the balance, the 2023-06-01 ones in both figures.
    testsupport::execSql(
        folder + QStringLiteral("/MorlTran.mdb"),
        QStringLiteral("INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, ProductCode) "
                       "VALUES (1, '2023-01-01', 100, %1), (1, '2023-01-01', 1000, %2);"
                       "INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, ProductCode) "
                       "VALUES (1, '2023-06-01', 5, %1), (1, '2023-06-01', 7, %2);")
            .arg(codeSql, lookalikeSql));
    run(start, end, {code});
    // Only the code's own rows count: 100 + 5 = 105.00 in the balance and 5.00 in contributions,
    // and member 2's lookalike row gives no line.
    EXPECT_EQ(written(), lines({"Header|2024/04/05", "Account|AA111111A|2|y|105.00|0.00|5.00"}));
}

INSTANTIATE_TEST_SUITE_P(Codes, MorlaineTwoCodeTest,
                         ::testing::Values(CodeCase{"O'NEIL", "ONEIL"}, CodeCase{"SmAllTin", "SmTin"},
                                           CodeCase{"True1", "11"}, CodeCase{"FALSEx", "0x"},
                                           CodeCase{"AB-1", "A"}, CodeCase{"", "X"}));

// MemberTrans is dropped, so the run fails at the balance query, after a return has been written
// by hand.
TEST_F(MorlaineTwoReturnTest, AFailingQueryKeepsThePreviousReturn)
{
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A');"
         "INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1);");
    tran("DROP TABLE MemberTrans;");
    QFile previous(returns + QStringLiteral("/QELANRTN.txt"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("last year's return\r\n");
    previous.close();

    try {
        run(start, end, {QStringLiteral("QEL")});
        // FAIL() returns from the test, so the check of the file below runs only after the error
        // has been caught.
        FAIL() << "no error";
    } catch (const QelError &e) {
        // The error carries the database's own message and the query that raised it.
        EXPECT_TRUE(e.description().contains(QStringLiteral("no such table: MemberTrans")))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("in the query \"Select Sum(TranValue1)")))
            << e.description().toStdString();
    }
    // The hand-written file is left byte for byte.
    EXPECT_EQ(written(), QByteArray("last year's return\r\n"));
}

// A column that a member table has lost is named with its table and the query that read it.
TEST_F(MorlaineTwoReturnTest, AMissingColumnNamesItsTableAndQuery)
{
    main("INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', NULL, 'AA111111A');"
         "INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1);");
    tran("INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, ProductCode) "
         "VALUES (1, '2023-06-01', 5, 'QEL');"
         "ALTER TABLE MemberTrans RENAME COLUMN Narrative TO Note;");
    // Renaming Narrative leaves Select * without that column, and the run reports it at the
    // contributions query.
    try {
        run(start, end, {QStringLiteral("QEL")});
        FAIL() << "no error";
    } catch (const QelError &e) {
        // The whole message is compared, including the query text as it reached the engine with
        // its placeholders and date literals.
        EXPECT_EQ(
            e.description().toStdString(),
            "The column Narrative is not among the columns read from the table MemberTrans (in the "
            "query \"Select * from MemberTrans where MemberNo = ? and ProductCode in (?) and TranDate >= "
            "#04/06/23# and TranDate <= #04/05/24# AND TranValue1 > 0 ;\").");
    }
}

} // namespace
