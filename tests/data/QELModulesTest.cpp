/*
 * Tests three routines: CheckDate's two-letter answers for date texts, GetConnectionString's
 * building of connection strings from the current DatabaseSettings, and GetReturnsPath's reading
 * of a folder from a settings file. The connection fixtures install a PlainDatabaseSettings
 * through DatabaseSettings::setCurrent before each test and clear it afterwards, so the routine
 * reads their fields and writes its caption back into them. testsupport::Environment supplies the
 * program folder, extra drives and a root folder. Connection strings are checked both literally
 * and by reading them back with AdoConnectionString::parse, so quoting must survive a round trip.
 * Each GetReturnsPath case writes the settings file first and then calls the routine.
 */
#include "data/QELModules.h"
#include "data/AdoConnectionString.h"
#include "data/DatabaseSettings.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Truncate makes a second write replace the file rather than extend it, which
// ReadsTheFileAgainOnEveryCall relies on. A failed open returns only from this helper, not from
// the calling test, so the caller carries on and fails on its own expectation.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// ---------------------------------------------------------------------------------------------
// CheckDate

struct DateCheckCase
{
    // The date text handed to CheckDate; answer is the exact two-letter string it must return.
    const char *text;
    const char *answer;
};

// gtest calls this to name a parameter in test names and failure output; only the quoted text is
// shown, so blanks and underscores stay visible.
void PrintTo(const DateCheckCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

// Carries no state of its own; each instantiation below supplies one table of cases.
class CheckDateTest : public ::testing::TestWithParam<DateCheckCase>
{
};

TEST_P(CheckDateTest, Answers)
{
    // The answer is compared as a whole string, so a change of letter case in CheckDate's answers
    // fails every case.
    EXPECT_EQ(CheckDate(QString::fromUtf8(GetParam().text)), QString::fromLatin1(GetParam().answer));
}

// Blanks or underscores in the eight-character layout give MT. The same fillers in the
// ten-character layout give id instead, so a four-digit-year text made only of fillers is not
// treated as empty.
INSTANTIATE_TEST_SUITE_P(Empty, CheckDateTest,
                         ::testing::Values(DateCheckCase{"", "MT"}, DateCheckCase{"  /  /  ", "MT"},
                                           DateCheckCase{"__/__/__", "MT"},
                                           DateCheckCase{"__/__/____",
                                                         "id"}, // not empty: its parts are no numbers
                                           DateCheckCase{"  /  /    ", "id"}));

// "290204" shows that the separators are not needed: day 29, month 02, year 04 gives OK. The two-
// and four-digit years are read alike. The expected answers take every year divisible by four as
// leap, 1900 and 2100 included, so 29/02 in those years is OK while 29/02/2003 is id.
INSTANTIATE_TEST_SUITE_P(
    Leap, CheckDateTest,
    ::testing::Values(DateCheckCase{"290204", "OK"}, DateCheckCase{"29/02/04", "OK"},
                      DateCheckCase{"29/02/2004", "OK"}, DateCheckCase{"29/02/2000", "OK"},
                      DateCheckCase{"29/02/2003", "id"}, DateCheckCase{"29/02/03", "id"},
                      DateCheckCase{"29/02/1900", "OK"}, DateCheckCase{"29/02/2100", "OK"},
                      DateCheckCase{"30/02/2004", "id"}, DateCheckCase{"28/02/2003", "OK"},
                      // A year that is no number counts as leap.
                      DateCheckCase{"29/02/20__", "OK"}, DateCheckCase{"30/02/20__", "id"}));

// Day 31 in April, June, September or November gives id. A zero day or month gives NG. Month 13
// with a valid day gives im, but "32/13/05" gives id, so the day's range is judged before the
// month's. The separator positions are never read, and a blank before a single digit still reads
// as a number.
INSTANTIATE_TEST_SUITE_P(
    DaysAndMonths, CheckDateTest,
    ::testing::Values(
        DateCheckCase{"31/04/05", "id"}, DateCheckCase{"30/04/05", "OK"}, DateCheckCase{"31/12/2005", "OK"},
        DateCheckCase{"31/01/05", "OK"}, DateCheckCase{"32/01/05", "id"}, DateCheckCase{"31/06/05", "id"},
        DateCheckCase{"31/09/05", "id"}, DateCheckCase{"31/11/05", "id"}, DateCheckCase{"31/07/05", "OK"},
        DateCheckCase{"32/07/05", "id"}, DateCheckCase{"00/12/05", "NG"}, DateCheckCase{"12/00/05", "NG"},
        DateCheckCase{"12/12/00", "OK"}, DateCheckCase{"31/13/05", "im"}, DateCheckCase{"12/13/2005", "im"},
        DateCheckCase{"32/13/05", "id"}, DateCheckCase{"12-05-2003", "OK"}, // separators are never looked at
        DateCheckCase{"12x05y2003", "OK"}, DateCheckCase{" 1/ 2/05", "OK"}));

// Every text here is neither 8 nor 10 characters long, e.g. "1/02/05" has 7 and "01/02/20055" has
// 11. The answer is NG whatever the characters are, even all fillers.
INSTANTIATE_TEST_SUITE_P(Incomplete, CheckDateTest,
                         ::testing::Values(DateCheckCase{"1/02/05", "NG"}, DateCheckCase{"1/02/2005", "NG"},
                                           DateCheckCase{"01/02/20055", "NG"}, DateCheckCase{"1", "NG"},
                                           DateCheckCase{" /  /  ", "NG"}, DateCheckCase{"___/__/__", "NG"}));

// A part that is no number makes each comparison on it hold.
INSTANTIATE_TEST_SUITE_P(NotNumbers, CheckDateTest,
                         ::testing::Values(DateCheckCase{"1/2/2005", "id"}, // day "1/" and month "/2"
                                           DateCheckCase{"ab/05/05",
                                                         "id"}, // a day that is no number: always id
                                           DateCheckCase{"15/ab/05", "im"}, // month no number, day within 28
                                           DateCheckCase{"29/ab/05", "id"}, // above 28, not a leap year
                                           DateCheckCase{"29/ab/04", "im"}, // within 29 in a leap year
                                           DateCheckCase{"30/ab/04", "id"}, DateCheckCase{"15/__/2005", "im"},
                                           DateCheckCase{"__/__/2005", "id"}));

// ---------------------------------------------------------------------------------------------
// GetConnectionString

class ConnectionStringTest : public ::testing::Test
{
protected:
    // The pointer goes to a member, so it stays valid for the whole test. TearDown sets it back to
    // null before the fixture and its settings are destroyed.
    void SetUp() override { DatabaseSettings::setCurrent(&settings); }
    void TearDown() override { DatabaseSettings::setCurrent(nullptr); }

    // Declared before settings, so it is built first and destroyed last.
    testsupport::Environment env;
    PlainDatabaseSettings settings;
};

TEST_F(ConnectionStringTest, RegisterInTheProgramFolderNamesTheFolderInTheCaption)
{
    // addDrive gives a local folder that stands for drive C. The program folder is then set as a
    // Windows path, C:\Apps\Reg, which GetConnectionString must resolve to that folder to find the
    // file.
    const QString drive = env.addDrive('c');
    ASSERT_TRUE(QDir(drive).mkpath(QStringLiteral("Apps/Reg")));
    // The file on disk is named in upper case, yet the expected Data Source ends in QEL.mdb: the
    // routine spells the file name its own way, whatever the case on disk.
    writeFile(drive + QStringLiteral("/Apps/Reg/QEL.MDB"), "x");
    platform::Paths::setProgramFolder(QStringLiteral("C:\\Apps\\Reg"));

    EXPECT_EQ(GetConnectionString(QStringLiteral("QEL")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Apps\\Reg\\QEL.mdb;"
                             "Persist Security Info=False"));
    // The caption opens with a blank and names the folder in the same form it was given, without
    // the file name.
    EXPECT_EQ(settings.caption, QStringLiteral(" QEL administration (QEL.mdb location is C:\\Apps\\Reg)"));
}

TEST_F(ConnectionStringTest, RegisterFoundWhateverTheCaseOfItsName)
{
    // Only a lower-case qel.mdb exists here. The expected Data Source joins the program folder and
    // "/QEL.mdb" with a forward slash, unlike the backslash form used for K:.
    writeFile(env.programFolder() + QStringLiteral("/qel.mdb"), "x");
    EXPECT_EQ(GetConnectionString(QStringLiteral("QEL")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + env.programFolder() +
                  QStringLiteral("/QEL.mdb;Persist Security Info=False"));
    EXPECT_EQ(settings.caption, QStringLiteral(" QEL administration (QEL.mdb location is ") +
                                    env.programFolder() + QLatin1Char(')'));
}

TEST_F(ConnectionStringTest, WithoutTheRegisterHereItIsLookedForOnK)
{
    // A folder of that name is no register.
    ASSERT_TRUE(QDir(env.programFolder()).mkdir(QStringLiteral("QEL.MDB")));
    EXPECT_EQ(GetConnectionString(QStringLiteral("QEL")),
              QStringLiteral(
                  "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\QEL.mdb;Persist Security Info=False"));
    EXPECT_EQ(settings.caption, QStringLiteral(" QEL administration (QEL.mdb location is K:\\)"));
}

// The first call finds the file and names the program folder in the caption. After the file is
// removed, the next call must rewrite the caption to K:\, so the caption is never kept from an
// earlier call.
TEST_F(ConnectionStringTest, EveryCallForTheRegisterSetsTheCaptionAgain)
{
    const QString file = env.programFolder() + QStringLiteral("/QEL.mdb");
    writeFile(file, "x");
    GetConnectionString(QStringLiteral("QEL"));
    ASSERT_TRUE(settings.caption.contains(env.programFolder()));
    QFile::remove(file);
    GetConnectionString(QStringLiteral("QEL"));
    EXPECT_EQ(settings.caption, QStringLiteral(" QEL administration (QEL.mdb location is K:\\)"));

    // The caption is overwritten only for exactly "QEL". Lower-case "qel", the other database
    // names and the empty name all leave the marker text in place.
    settings.caption = QStringLiteral("unchanged");
    for (const char *other : {"qel", "morlaine", "", "Morlaine", "MorlTran", "MorlMain"})
        GetConnectionString(QString::fromLatin1(other));
    EXPECT_EQ(settings.caption, QStringLiteral("unchanged"));
}

struct ConnectionCase
{
    // Groups the cases in test output; the routine never reads it.
    const char *label;
    const char *database;
    // 0 picks the Provider::Jet file form and 1 the SQL Server form, as the tables below show.
    int sql;
    // Under the SQL Server form, 0 gives a trusted connection. Any other value logs in, and with
    // an empty userName it logs in as sa.
    int admin;
    const char *userName;
    const char *password;
    // Appended to the catalog name under the SQL Server form, e.g. "01" turns MorlTran into
    // MorlTran01.
    const char *subset;
    const char *name;
    // The whole string expected back; empty for names the routine does not know.
    const char *expected;
};

// Label and name together tell apart the rows that share a label.
void PrintTo(const ConnectionCase &c, std::ostream *os)
{
    *os << c.label << " / " << c.name;
}

class ConnectionStringTableTest : public ::testing::TestWithParam<ConnectionCase>
{
};

TEST_P(ConnectionStringTableTest, BuildsTheString)
{
    const ConnectionCase &c = GetParam();
    // A local settings object for each case, so no field leaks from one row into the next.
    PlainDatabaseSettings s;
    s.database = QString::fromUtf8(c.database);
    s.sql = c.sql;
    s.admin = c.admin;
    s.userName = QString::fromUtf8(c.userName);
    s.password = QString::fromUtf8(c.password);
    s.subset = QString::fromUtf8(c.subset);
    DatabaseSettings::setCurrent(&s);
    const QString result = GetConnectionString(QString::fromUtf8(c.name));
    // Cleared before the checks, since s is destroyed at the end of this body while the current
    // pointer would otherwise still point at it.
    DatabaseSettings::setCurrent(nullptr);
    EXPECT_EQ(result, QString::fromUtf8(c.expected));
    // None of the names in these tables is "QEL", so the caption must stay untouched.
    EXPECT_TRUE(s.caption.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Access, ConnectionStringTableTest,
    ::testing::Values(
        ConnectionCase{
            "Morlaine I", "K:\\", 0, 1, "", "", "", "Morlaine",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb;Persist Security Info=False"},
        ConnectionCase{
            "Morlaine I", "K:\\", 0, 1, "", "", "", "MorlTran",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb;Persist Security Info=False"},
        ConnectionCase{
            "Morlaine I", "K:\\", 0, 1, "", "", "", "MorlMain",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\MorlMain.mdb;Persist Security Info=False"},
        ConnectionCase{"folder", "D:\\Data\\", 0, 1, "", "", "", "Morlaine",
                       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\Data\\MorlMain.mdb;Persist Security "
                       "Info=False"},
        ConnectionCase{"folder", "D:\\Data\\", 0, 1, "", "", "", "MorlMain",
                       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\Data\\MorlMain.mdb;Persist Security "
                       "Info=False"},
        ConnectionCase{"folder", "D:\\Data\\", 0, 1, "", "", "", "MorlTran",
                       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\Data\\MorlTran.mdb;Persist Security "
                       "Info=False"},
        ConnectionCase{
            "no backslash", "D:\\Data", 0, 1, "", "", "", "Morlaine",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\DataMorlMain.mdb;Persist Security Info=False"},
        ConnectionCase{
            "small k", "k:\\", 0, 1, "", "", "", "Morlaine",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=k:\\MorlMain.mdb;Persist Security Info=False"},
        ConnectionCase{
            "small k", "k:\\", 0, 1, "", "", "", "MorlTran",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=k:\\MorlTran.mdb;Persist Security Info=False"},
        ConnectionCase{
            "K without backslash", "K:", 0, 1, "", "", "", "Morlaine",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:MorlMain.mdb;Persist Security Info=False"}));

// The SQL Server form maps Morlaine to catalog MorlMain; "K:\" as the server gets no special
// treatment. The trusted form ends in a semicolon while the login form does not, and "User Id ="
// keeps its blank before "=". A value containing a semicolon, opening with a double quote, or with
// blanks at its ends is wrapped in double quotes, with each inner quote doubled: "a"b becomes
// """a""b". admin 2 acts like 1.
INSTANTIATE_TEST_SUITE_P(
    SqlServer, ConnectionStringTableTest,
    ::testing::Values(
        ConnectionCase{"trusted", "SRV01", 1, 0, "", "", "", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;Trusted_Connection=Yes;"},
        ConnectionCase{"trusted", "SRV01", 1, 0, "", "", "", "MorlMain",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;Trusted_Connection=Yes;"},
        ConnectionCase{"subset", "SRV01", 1, 0, "", "", "01", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain01;Data Source=SRV01;Trusted_Connection=Yes;"},
        ConnectionCase{"subset", "SRV01", 1, 0, "", "", "01", "MorlTran",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlTran01;Data Source=SRV01;Trusted_Connection=Yes;"},
        ConnectionCase{"server K", "K:\\", 1, 0, "", "", "", "MorlTran",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlTran;Data Source=K:\\;Trusted_Connection=Yes;"},
        ConnectionCase{"sa", "SRV01", 1, 1, "", "pw", "", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =sa;Password=pw"},
        ConnectionCase{"password with a semicolon", "SRV01", 1, 1, "", "pw;Data Source=X", "", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =sa;"
                       "Password=\"pw;Data Source=X\""},
        ConnectionCase{"password opening with a quote", "SRV01", 1, 1, "", "\"a\"b", "", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =sa;"
                       "Password=\"\"\"a\"\"b\""},
        ConnectionCase{"no password", "SRV01", 1, 1, "", "", "", "MorlTran",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlTran;Data Source=SRV01;User Id =sa;Password="},
        ConnectionCase{"named login", "SRV01", 1, 1, "qeluser", "secret", "", "Morlaine",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =qeluser;Password=secret"},
        ConnectionCase{"admin not 0 or 1", "SRV01", 1, 2, "u", "p", "", "MorlMain",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =u;Password=p"},
        ConnectionCase{"user name and server with semicolons", "SRV;x=1", 1, 1, "u;Data Source=X", "p", "",
                       "MorlMain",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=\"SRV;x=1\";User Id =\"u;Data "
                       "Source=X\";Password=p"},
        ConnectionCase{"password with blanks at its ends", "SRV01", 1, 1, "", " pw ", "", "MorlMain",
                       "provider=SQLOLEDB.1;Persist Security Info=False;Initial "
                       "Catalog=MorlMain;Data Source=SRV01;User Id =sa;Password=\" pw \""}));

// Names are matched exactly: a change of case or a trailing blank gives an empty string under
// either form.
INSTANTIATE_TEST_SUITE_P(OtherNames, ConnectionStringTableTest,
                         ::testing::Values(ConnectionCase{"any", "K:\\", 0, 1, "", "", "", "morlaine", ""},
                                           ConnectionCase{"any", "K:\\", 0, 1, "", "", "", "", ""},
                                           ConnectionCase{"any", "SRV01", 1, 1, "", "", "", "Morltran", ""},
                                           ConnectionCase{"any", "K:\\", 0, 1, "", "", "", "Morlaine ", ""}));

// Each password must come back unchanged from the parser, and Data Source must still read SRV01,
// so a quoted semicolon cannot end the value early.
TEST_F(ConnectionStringTest, APasswordStaysWholeWhenTheStringIsRead)
{
    settings.database = QStringLiteral("SRV01");
    settings.sql = 1;
    settings.admin = 1;
    // The single quote followed by a semicolon checks that only double quotes are needed to
    // protect the value.
    for (const QString &password : {QStringLiteral("pw;Data Source=X"), QStringLiteral("\"a\"b"),
                                    QStringLiteral("'x;"), QStringLiteral("plain")}) {
        settings.password = password;
        const AdoConnectionString parsed =
            AdoConnectionString::parse(GetConnectionString(QStringLiteral("MorlTran")));
        EXPECT_EQ(parsed.value(QStringLiteral("Password")), password);
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), QStringLiteral("SRV01"));
    }
}

TEST_F(ConnectionStringTest, EveryValueStaysWholeWhenTheStringIsRead)
{
    // Each value is tried in every field in turn: leading and trailing blanks, both quote kinds,
    // and a semicolon that would otherwise start a new key.
    const QString awkward[] = {QStringLiteral("u;Data Source=X"),
                               QStringLiteral(" lead"),
                               QStringLiteral("trail "),
                               QStringLiteral("\"q\""),
                               QStringLiteral("'q;"),
                               QStringLiteral("a\"b;c'd"),
                               QStringLiteral("plain")};
    // Building and reading back in one step lets each check look at a single key.
    const auto read = [](const QString &name) {
        return AdoConnectionString::parse(GetConnectionString(name));
    };
    for (const QString &value : awkward) {
        SCOPED_TRACE(value.toStdString());
        // Assigning into the same member keeps the pointer installed by SetUp valid while clearing
        // every field set in the previous pass.
        settings = PlainDatabaseSettings();
        settings.sql = 1;
        settings.admin = 1;
        settings.database = QStringLiteral("SRV01");

        settings.userName = value;
        AdoConnectionString parsed = read(QStringLiteral("MorlTran"));
        EXPECT_EQ(parsed.value(QStringLiteral("User Id")), value);
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), QStringLiteral("SRV01"));
        EXPECT_EQ(parsed.value(QStringLiteral("Initial Catalog")), QStringLiteral("MorlTran"));
        // Cleared so the next block has only one awkward field, and sa is used again as the login.
        settings.userName.clear();

        settings.password = value;
        parsed = read(QStringLiteral("MorlTran"));
        EXPECT_EQ(parsed.value(QStringLiteral("Password")), value);
        EXPECT_EQ(parsed.value(QStringLiteral("User Id")), QStringLiteral("sa"));
        settings.password.clear();

        settings.subset = value;
        parsed = read(QStringLiteral("MorlTran"));
        // The subset is appended to MorlTran even when it holds quotes or semicolons, and the
        // whole catalog value must still read back intact.
        EXPECT_EQ(parsed.value(QStringLiteral("Initial Catalog")), QStringLiteral("MorlTran") + value);
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), QStringLiteral("SRV01"));
        settings.subset.clear();

        settings.database = value;
        parsed = read(QStringLiteral("MorlTran"));
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), value);
        EXPECT_EQ(parsed.value(QStringLiteral("User Id")), QStringLiteral("sa"));
        // Even an awkward server name must not change which provider the parser sees.
        EXPECT_EQ(parsed.provider(), AdoConnectionString::Provider::SqlServer);

        // An Access folder, and the register's own folder.
        settings.sql = 0;
        // The folder is not "K:\", so MorlTran keeps its own file name; the result is expected to
        // be the folder text followed directly by MorlTran.mdb.
        settings.database = QStringLiteral("D:\\") + value + QStringLiteral("\\");
        parsed = read(QStringLiteral("MorlTran"));
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")),
                  settings.database + QStringLiteral("MorlTran.mdb"));
        EXPECT_EQ(parsed.value(QStringLiteral("Persist Security Info")), QStringLiteral("False"));
        EXPECT_EQ(parsed.provider(), AdoConnectionString::Provider::Jet);

        // A real folder is made only for values without a double quote; the other values are used
        // as folder names on disk as they stand.
        if (!value.contains(QLatin1Char('"'))) { // no such name for a folder
            const QString folder = env.root() + QLatin1Char('/') + value;
            ASSERT_TRUE(QDir().mkpath(folder));
            writeFile(folder + QStringLiteral("/QEL.mdb"), "x");
            // The program folder is a local path here, and it stays set for later passes until the
            // next pass replaces it.
            platform::Paths::setProgramFolder(folder);
            EXPECT_EQ(read(QStringLiteral("QEL")).value(QStringLiteral("Data Source")),
                      folder + QStringLiteral("/QEL.mdb"));
        }
    }
}

TEST(ConnectionStringWithoutStore, ReadsAsEmptySettings)
{
    // With no settings installed, the routine behaves as if every field were empty. The folder is
    // then an empty string, not "K:\", so Morlaine is mapped to a bare MorlMain.mdb.
    DatabaseSettings::setCurrent(nullptr);
    EXPECT_EQ(GetConnectionString(QStringLiteral("Morlaine")),
              QStringLiteral(
                  "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=MorlMain.mdb;Persist Security Info=False"));
    // Made before the QEL call so the program folder lookup has a folder to search; it holds no
    // QEL.mdb, so the answer falls back to K:\.
    testsupport::Environment env;
    EXPECT_EQ(GetConnectionString(QStringLiteral("QEL")),
              QStringLiteral(
                  "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\QEL.mdb;Persist Security Info=False"));
}

// The settings are read again at every call: changing the folder moves both the path and the
// Morlaine mapping, and then switching to sql 1 with admin 0 makes the next call build the trusted
// form.
TEST_F(ConnectionStringTest, ReadsTheStoreAtEachCall)
{
    settings.database = QStringLiteral("K:\\");
    EXPECT_TRUE(GetConnectionString(QStringLiteral("Morlaine")).contains(QStringLiteral("K:\\Morlaine.mdb")));
    settings.database = QStringLiteral("E:\\M2\\");
    EXPECT_TRUE(
        GetConnectionString(QStringLiteral("Morlaine")).contains(QStringLiteral("E:\\M2\\MorlMain.mdb")));
    settings.sql = 1;
    settings.admin = 0;
    EXPECT_TRUE(
        GetConnectionString(QStringLiteral("Morlaine")).endsWith(QStringLiteral("Trusted_Connection=Yes;")));
}

// ---------------------------------------------------------------------------------------------
// GetReturnsPath

class ReturnsPathTest : public ::testing::Test
{
protected:
    // The local program folder takes a separator of its own form.
    QString defaultPrefix() const { return env.programFolder() + QStringLiteral("/"); }

    // The settings file where the submission program keeps it; the folders carry their own
    // letter case, which the lookup must not mind.
    QString settingsFile()
    {
        // settingsFile is called several times in one test, but drive C must be added only once,
        // so the empty drive field marks the first call.
        if (drive.isEmpty()) {
            drive = env.addDrive('c');
            // The folder names keep their mixed case on disk; GetReturnsPath has to find the file
            // without matching that case.
            QDir(drive).mkpath(QStringLiteral("Program Files/Qelmora Interface"));
        }
        return drive + QStringLiteral("/Program Files/Qelmora Interface/settings.ini");
    }

    testsupport::Environment env;
    QString drive;
};

TEST_F(ReturnsPathTest, WithoutTheSettingsFileItIsTheProgramFolder)
{
    // The first call runs before any drive C exists, the second with the drive present but no
    // file; both give the program folder with a slash.
    EXPECT_EQ(GetReturnsPath(), defaultPrefix()); // no drive C at all
    env.addDrive('c');
    EXPECT_EQ(GetReturnsPath(), defaultPrefix()); // drive, but no file
}

TEST_F(ReturnsPathTest, AFolderInPlaceOfTheFileCountsAsNoFile)
{
    // mkpath builds a directory at the file's own path, which must be treated like a missing file.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    EXPECT_EQ(GetReturnsPath(), defaultPrefix());
}

struct ReturnsCase
{
    const char *label;
    // A QByteArray, so a case can hold NUL and other raw bytes that a C string would cut short.
    QByteArray content;
    const char *expected; // nullptr: the program folder's default
};

void PrintTo(const ReturnsCase &c, std::ostream *os)
{
    *os << c.label;
}

// Inherits the fixture so the table cases share settingsFile, defaultPrefix and the environment.
class ReturnsPathTableTest : public ReturnsPathTest, public ::testing::WithParamInterface<ReturnsCase>
{
};

TEST_P(ReturnsPathTableTest, TakesTheFirstReturnsPathLine)
{
    // The file is written before the call, since each call reads the file afresh.
    writeFile(settingsFile(), GetParam().content);
    const QString expected = GetParam().expected ? QString::fromUtf8(GetParam().expected) : defaultPrefix();
    EXPECT_EQ(GetReturnsPath(), expected);
}

// In the expected values every blank is gone, even inside a folder name, and every "ReturnsPath="
// is removed, including a second one inside the value and text before it ("OldD:\R\"). The match
// is case-sensitive, the first matching line wins, an empty value gives an empty string rather
// than the default, and no backslash is added. Bytes are decoded as Windows-1252, so 0xE9 becomes
// é and 0xA0 stays as a no-break space.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReturnsPathTableTest,
    ::testing::Values(
        ReturnsCase{"blanks removed", "ReturnsPath = D:\\IR Returns\\\r\n", "D:\\IRReturns\\"},
        ReturnsCase{"no backslash added", "ReturnsPath=D:\\Returns\r\n", "D:\\Returns"},
        ReturnsCase{"case counts", "returnspath=D:\\R\\\r\n", nullptr},
        ReturnsCase{"anywhere in the line", "OldReturnsPath=D:\\R\\\r\n", "OldD:\\R\\"},
        ReturnsCase{"first of two", "ReturnsPath=D:\\One\\\r\nReturnsPath=D:\\Two\\\r\n", "D:\\One\\"},
        ReturnsCase{"empty value", "ReturnsPath=\r\n", ""},
        ReturnsCase{"among other lines", "[Settings]\r\nServer = X\r\nReturnsPath=E:\\Out\\\r\nLog=1\r\n",
                    "E:\\Out\\"},
        ReturnsCase{"last line without CR LF", "[Settings]\r\nReturnsPath=E:\\Out\\", "E:\\Out\\"},
        ReturnsCase{"LF line ends", "[Settings]\nReturnsPath=E:\\Out\\\nLog=1\n", "E:\\Out\\"},
        ReturnsCase{"no such line", "[Settings]\r\nServer=X\r\n", nullptr},
        ReturnsCase{"empty file", "", nullptr},
        ReturnsCase{"every occurrence removed", "ReturnsPath=D:\\ReturnsPath=\\\r\n", "D:\\\\"},
        ReturnsCase{"only blanks go",
                    "ReturnsPath=\xA0"
                    "D:\\R\\ \r\n",
                    "\xC2\xA0"
                    "D:\\R\\"},
        ReturnsCase{"Windows-1252 text", "ReturnsPath=D:\\R\xE9sultats\\\r\n", "D:\\R\xC3\xA9sultats\\"}));

// A file that is not text: the line holding the word names no folder, and the default stands.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, ReturnsPathTableTest,
    ::testing::Values(ReturnsCase{"tab", "ReturnsPath=\tD:\\R\\\r\n", nullptr},
                      ReturnsCase{"NUL", QByteArray("ReturnsPath=D:\\R\0\\\r\n", 20), nullptr},
                      ReturnsCase{"binary around the word", "\x01\x7F\x02ReturnsPath=\x1B[0m\x90\r\n",
                                  nullptr},
                      ReturnsCase{"DEL", "ReturnsPath=D:\\R\x7F\r\n", nullptr},
                      ReturnsCase{"undefined Windows-1252 byte", "ReturnsPath=D:\\R\x81\r\n", nullptr},
                      ReturnsCase{"only the first such line is read",
                                  "ReturnsPath=\x01\r\nReturnsPath=D:\\Later\\\r\n", nullptr}));

// The file is rewritten and then removed between calls; each result follows the file as it stands,
// so nothing from an earlier call is kept.
TEST_F(ReturnsPathTest, ReadsTheFileAgainOnEveryCall)
{
    writeFile(settingsFile(), "ReturnsPath=D:\\A\\\r\n");
    EXPECT_EQ(GetReturnsPath(), QStringLiteral("D:\\A\\"));
    writeFile(settingsFile(), "ReturnsPath=D:\\B\\\r\n");
    EXPECT_EQ(GetReturnsPath(), QStringLiteral("D:\\B\\"));
    QFile::remove(settingsFile());
    EXPECT_EQ(GetReturnsPath(), defaultPrefix());
}

} // namespace
