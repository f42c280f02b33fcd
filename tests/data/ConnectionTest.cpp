/*
 * Tests how Connection opens databases from ADO-style connection strings. It covers file databases
 * reached through drive letters that testsupport::Environment maps to directories, and SQL Server
 * reached through the ODBC string that OdbcConnectionString builds. File tests write a database or
 * raw bytes under the mapped directory, open it with a Jet provider string and read it back
 * through Recordset. Failures go through openError, which demands a QelError and a closed
 * connection. Tests that expect a real login attempt skip without the ODBC driver, and the
 * UncarriedLogin tests expect refusal before any connection is made.
 */
#include "data/Connection.h"
#include "data/AdoConnectionString.h"
#include "data/DatabaseSettings.h"
#include "data/OdbcConnectionString.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TdsListener.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Wraps a path written in Windows form, such as K:\QEL.mdb, in a Jet provider string; the
// Connection resolves the drive letter itself.
QString jetString(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
        .arg(path);
}

// The description of the QelError that opening raises; fails the test when none is raised.
QString openError(Connection &cn, const QString &connectionString)
{
    try {
        cn.open(connectionString);
    } catch (const QelError &e) {
        // A failed open must leave the connection closed, which also lets ProviderMustBeKnown
        // reuse one Connection for a second failing open.
        EXPECT_FALSE(cn.isOpen());
        return e.description();
    }
    // The open succeeded, so the test is marked failed but carries on; the empty result then makes
    // any EXPECT_TRUE(contains(...)) on it fail as well.
    ADD_FAILURE() << "opened " << connectionString.toStdString();
    return QString();
}

// Maps drive letter K to a fresh directory. env must stay declared before drive, because members
// initialise in declaration order and drive is computed from env.
class ConnectionFiles : public ::testing::Test
{
protected:
    testsupport::Environment env;
    QString drive = env.addDrive('k');
};

// The file is written as QEL.mdb and opened as K:\qel.MDB, so both the drive letter and the file
// name are matched without regard to case, and the dialect stays Jet even though the file is
// SQLite.
TEST_F(ConnectionFiles, OpensAnSqliteFileThroughItsDriveLetterWhateverTheCase)
{
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")),
                              drive + QStringLiteral("/QEL.mdb"));
    Connection cn;
    cn.open(jetString(QStringLiteral("K:\\qel.MDB")));
    EXPECT_TRUE(cn.isOpen());
    EXPECT_EQ(cn.dialect(), Connection::Dialect::Jet);
    Recordset rs;
    rs.open(QStringLiteral("SELECT Count(*) FROM Qelmoras"), cn);
    // The register script is expected to create Qelmoras with no rows, so the count is 0.
    EXPECT_EQ(rs.field(0).toInteger(), 0);
    rs.close();
    cn.close();
    EXPECT_FALSE(cn.isOpen());
}

// The name holds '#', '?' and '%20', which a URI would read as a fragment, a query and an escaped
// blank. The folder is also asked for as "data folder" against the stored "Data Folder".
TEST_F(ConnectionFiles, OddCharactersInThePathAreNoUriSyntax)
{
    QDir(drive).mkpath(QStringLiteral("Data Folder"));
    const QString file = drive + QStringLiteral("/Data Folder/MorlMain #1?%20.mdb");
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine2-main.sql")), file);
    Connection cn;
    cn.open(jetString(QStringLiteral("K:\\data folder\\MorlMain #1?%20.mdb")));
    Recordset rs;
    rs.open(QStringLiteral("Select * FROM Control"), cn);
    EXPECT_EQ(rs.field(QStringLiteral("cuname")).toText(),
              QStringLiteral("Quillfen Community Credit Union"));
    // Exactly one file in the folder shows that the open created nothing beside the database.
    EXPECT_EQ(QDir(drive + QStringLiteral("/Data Folder")).entryList(QDir::Files).size(), 1);
}

TEST_F(ConnectionFiles, EachConnectionIsItsOwn)
{
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")),
                              drive + QStringLiteral("/QEL.mdb"));
    Connection a;
    Connection b;
    a.open(jetString(QStringLiteral("K:\\QEL.mdb")));
    b.open(jetString(QStringLiteral("K:\\QEL.mdb")));
    // QSqlDatabase keeps connections by name, so each Connection needs a distinct name for closing
    // one to leave the other open.
    EXPECT_NE(a.database().connectionName(), b.database().connectionName());
    a.close();
    EXPECT_TRUE(b.isOpen());
}

TEST_F(ConnectionFiles, MissingFileIsNamedAndNeverCreated)
{
    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("K:\\Morlaine.mdb")));
    // The path is quoted exactly as written in the connection string, not as the mapped directory
    // path.
    EXPECT_TRUE(error.contains(QStringLiteral("Could not find file 'K:\\Morlaine.mdb'")))
        << error.toStdString();
    // The drive directory stays empty, so the open did not create the file, as a default SQLite
    // open would.
    EXPECT_TRUE(QDir(drive).isEmpty());
}

// Drive Q is never added to env, so the error must name both the full path and the unmapped drive.
TEST_F(ConnectionFiles, UnlinkedDriveIsNamed)
{
    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("Q:\\Data\\MorlMain.mdb")));
    EXPECT_TRUE(error.contains(QStringLiteral("'Q:\\Data\\MorlMain.mdb'"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("drive Q:"))) << error.toStdString();
}

// One kind of file content that must be refused: name labels the test, content is written as
// QEL.mdb, and expected is text the error must contain.
struct NotADatabase
{
    const char *name;
    QByteArray content;
    const char *expected;
};

// Lets gtest print a case by its name rather than dumping the bytes of content.
void PrintTo(const NotADatabase &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectionRejects : public ConnectionFiles, public ::testing::WithParamInterface<NotADatabase>
{
};

TEST_P(ConnectionRejects, AFileItCannotReadClearly)
{
    QFile file(drive + QStringLiteral("/QEL.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
    file.close();
    // A copy of what was written, compared at the end to show that the failed open left the file
    // unchanged.
    const QByteArray before = GetParam().content;

    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("K:\\QEL.mdb")));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().expected))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("'K:\\QEL.mdb'"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // untouched
}

// Builds a 2048-byte header: a four-byte prefix, then the kind text, then zeros. For "Standard Jet
// DB" that is 4 + 15 = 19 bytes followed by 2029 zeros.
QByteArray jetHeader(const char *kind)
{
    // The explicit length is needed because the literal starts with a NUL byte, and the
    // char-pointer constructor would stop there and give an empty array.
    QByteArray head("\x00\x01\x00\x00", 4);
    head += kind;
    head += QByteArray(2048 - head.size(), '\0');
    return head;
}

// The two Access headers must fail as unreadable Access files, text and empty content as
// non-databases, and a bare SQLite header as a database that cannot be opened. The damaged_sqlite
// case passes 16 so the trailing NUL of the header is kept. Case names become test-name suffixes,
// so they use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ConnectionRejects,
    ::testing::Values(NotADatabase{"jet", jetHeader("Standard Jet DB"), "Could not read the Access file"},
                      NotADatabase{"ace", jetHeader("Standard ACE DB"), "Could not read the Access file"},
                      NotADatabase{"text", QByteArray("ID|Entity|CRN\r\n1|Voucher|AB123456C\r\n"),
                                   "is not a database file"},
                      NotADatabase{"empty", QByteArray(), "is not a database file"},
                      NotADatabase{"damaged_sqlite",
                                   QByteArray("SQLite format 3\0", 16) + QByteArray(4096, 'x'),
                                   "Could not open the database file"}),
    [](const ::testing::TestParamInfo<NotADatabase> &info) { return std::string(info.param.name); });

// An unknown provider is named in the error, and an empty string still yields a non-empty
// description.
TEST_F(ConnectionFiles, ProviderMustBeKnown)
{
    Connection cn;
    EXPECT_TRUE(openError(cn, QStringLiteral("Provider=MSDASQL;DSN=x")).contains(QStringLiteral("MSDASQL")));
    EXPECT_FALSE(openError(cn, QString()).isEmpty());
}

// --- SQL Server ---------------------------------------------------------------------------

struct OdbcCase
{
    // One ADO string paired with the ODBC text expected after the Driver part; name labels the
    // test.
    const char *name;
    const char *ado;
    const char *odbc; // after the Driver part
};

void PrintTo(const OdbcCase &c, std::ostream *os)
{
    *os << c.name;
}

class OdbcString : public ::testing::TestWithParam<OdbcCase>
{
};

// With a fixed driver path the output always begins Driver={path}. Server, Port, Database and the
// login follow in that order, then TDS_Version and ClientCharset, while Provider and Persist
// Security Info are dropped.
TEST_P(OdbcString, FromAdo)
{
    const QString odbc = OdbcConnectionString::fromAdo(
        AdoConnectionString::parse(QString::fromUtf8(GetParam().ado)), QStringLiteral("/lib/tds.so"));
    EXPECT_EQ(odbc.toStdString(), std::string("Driver={/lib/tds.so};") + GetParam().odbc);
}

// "tcp:host,1533" splits into Server and Port, and a backslash instance stays inside Server. A
// double-quoted ADO password holding ';' and '{' is re-wrapped in braces, while '=' alone is left
// bare.
INSTANTIATE_TEST_SUITE_P(
    Logins, OdbcString,
    ::testing::Values(
        OdbcCase{
            "trusted",
            "provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=MorlMain;Data "
            "Source=SRV01;Trusted_Connection=Yes;",
            "Server=SRV01;Database=MorlMain;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;"},
        OdbcCase{"user_and_password",
                 "provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=MorlTran01;Data "
                 "Source=SRV01;User Id =sa;Password=s3cret",
                 "Server=SRV01;Database=MorlTran01;UID=sa;PWD=s3cret;TDS_Version=7.4;ClientCharset=UTF-8;"},
        OdbcCase{"empty_password",
                 "provider=SQLOLEDB.1;Initial Catalog=MorlMain;Data Source=SRV01;User Id =clerk;Password=",
                 "Server=SRV01;Database=MorlMain;UID=clerk;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;"},
        OdbcCase{"port_and_instance",
                 "provider=SQLOLEDB.1;Initial Catalog=MorlMain;Data "
                 "Source=tcp:db.example.test,1533;Trusted_Connection=Yes;",
                 "Server=db.example.test;Port=1533;Database=MorlMain;Trusted_Connection=Yes;TDS_Version=7.4;"
                 "ClientCharset=UTF-8;"},
        OdbcCase{"named_instance",
                 "provider=SQLOLEDB.1;Initial Catalog=MorlMain;Data "
                 "Source=SRV01\\SQLEXPRESS;Trusted_Connection=Yes;",
                 "Server=SRV01\\SQLEXPRESS;Database=MorlMain;Trusted_Connection=Yes;TDS_Version=7.4;"
                 "ClientCharset=UTF-8;"},
        // A value holding a separator is kept whole in braces.
        OdbcCase{
            "password_with_separators",
            "provider=SQLOLEDB.1;Initial Catalog=MorlMain;Data Source=SRV01;User Id "
            "=sa;Password=\"a;Driver={x\"",
            "Server=SRV01;Database=MorlMain;UID=sa;PWD={a;Driver={x};TDS_Version=7.4;ClientCharset=UTF-8;"},
        OdbcCase{
            "catalog_with_equals",
            "provider=SQLOLEDB.1;Initial Catalog=Morl=Main;Data Source=SRV01;Trusted_Connection=Yes;",
            "Server=SRV01;Database=Morl=Main;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;"}),
    [](const ::testing::TestParamInfo<OdbcCase> &info) { return std::string(info.param.name); });

// Keys match ignoring case and blanks, so "USER ID " is found as "UserId". Values are trimmed, and
// a single-quoted value with a doubled quote reads back as it's.
TEST(AdoConnectionString, KeysIgnoreCaseAndBlanks)
{
    const auto ado = AdoConnectionString::parse(
        QStringLiteral("provider=SQLOLEDB.1;USER ID =joe; data source = SRV01 ;Password='it''s'"));
    EXPECT_EQ(ado.provider(), AdoConnectionString::Provider::SqlServer);
    EXPECT_EQ(ado.value(QStringLiteral("UserId")), QStringLiteral("joe"));
    EXPECT_EQ(ado.value(QStringLiteral("Data Source")), QStringLiteral("SRV01"));
    EXPECT_EQ(ado.value(QStringLiteral("password")), QStringLiteral("it's"));
    EXPECT_FALSE(ado.contains(QStringLiteral("Initial Catalog")));
    EXPECT_EQ(AdoConnectionString::parse(jetString(QStringLiteral("K:\\QEL.mdb"))).provider(),
              AdoConnectionString::Provider::Jet);
}

// Uses a fixed name-and-password login; the SQL Server tests check that this password never
// appears in an error.
QString sqlServerString(const QString &server)
{
    return QStringLiteral("provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=MorlMain;"
                          "Data Source=%1;User Id =sa;Password=Pa55-word!")
        .arg(server);
}

TEST(SqlServer, RefusedConnectionFailsAtOnceNamingTheServer)
{
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    Connection cn;
    // Port 1 on loopback is expected to refuse the connection at once.
    const QString error = openError(cn, sqlServerString(QStringLiteral("127.0.0.1,1")));
    // The dialect is set from the provider even though the open fails.
    EXPECT_EQ(cn.dialect(), Connection::Dialect::SqlServer);
    EXPECT_TRUE(error.contains(QStringLiteral("SQL Server '127.0.0.1,1'"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Pa55-word!")));
}

// Guards against a connection that hangs: the server accepts but never replies, so only the
// driver's login timeout can end open().
TEST(SqlServer, SilentServerFailsOnceTheLoginTimesOut)
{
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    // A listening socket: the system accepts the connection, and nothing ever answers the login.
    struct Listener
    {
        // Wrapping the descriptor closes it on every exit, including a failed ASSERT.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ~Listener() { ::close(fd); }
    } silent;
    ASSERT_GE(silent.fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent.fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent.fd, 4), 0);
    ASSERT_EQ(::getsockname(silent.fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // The port comes back in network byte order, so ntohs converts it before it is formatted as
    // host,port.
    const QString server = QStringLiteral("127.0.0.1,%1").arg(ntohs(address.sin_port));
    Connection cn;
    // Returning at all is the point: the login timeout ends the wait.
    const QString error = openError(cn, sqlServerString(server));
    EXPECT_TRUE(error.contains(server)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Pa55-word!")));
}

// --- SQL Server logins on the wire ---------------------------------------------------------

// The login settings of one case, as the registry would give them.
struct LoginCase
{
    const char *name;
    const char *user;
    const char *password;
    // Appended to the catalog name, so subset "}" makes the server see database MorlTran}.
    const char *subset;
};

void PrintTo(const LoginCase &c, std::ostream *os)
{
    *os << c.name;
}

// The settings of a login by name and password to the given server.
PlainDatabaseSettings loginSettings(const QString &server, const LoginCase &c)
{
    PlainDatabaseSettings settings;
    settings.sql = 1;
    settings.admin = 1;
    // For a SQL login the database setting carries the server's data source, here the listener's
    // host,port.
    settings.database = server;
    settings.userName = QString::fromUtf8(c.user);
    settings.password = QString::fromUtf8(c.password);
    settings.subset = QString::fromUtf8(c.subset);
    return settings;
}

// Opens "MorlTran" with the settings; the description of the failure.
QString openMorlTran(PlainDatabaseSettings &settings)
{
    // GetConnectionString reads the current settings. Resetting to nullptr afterwards leaves no
    // pointer to this caller's local once it returns.
    DatabaseSettings::setCurrent(&settings);
    Connection cn;
    const QString error = openError(cn, GetConnectionString(QStringLiteral("MorlTran")));
    DatabaseSettings::setCurrent(nullptr);
    return error;
}

class LoginOnTheWire : public ::testing::TestWithParam<LoginCase>
{
};

// The server that refuses every login has received each value exactly as stored.
TEST_P(LoginOnTheWire, EachValueReachesTheServerAsStored)
{
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    // The listener refuses every login but records what each one carried.
    testsupport::TdsListener server(testsupport::TdsListener::Logins::Refuse);
    PlainDatabaseSettings settings = loginSettings(server.dataSource(), GetParam());
    const QString error = openMorlTran(settings);

    const QList<testsupport::TdsListener::Login> logins = server.logins();
    // Exactly one recorded login means the driver made a single attempt with these values.
    ASSERT_EQ(logins.size(), 1) << error.toStdString();
    EXPECT_EQ(logins.at(0).user, settings.userName);
    EXPECT_EQ(logins.at(0).password, settings.password);
    EXPECT_EQ(logins.at(0).database, QStringLiteral("MorlTran") + settings.subset);
    // Only the host reaches the login record; the port was used to connect.
    EXPECT_EQ(logins.at(0).server, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(error.contains(QStringLiteral("Login failed for user"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("SQL Server '%1'").arg(server.dataSource())));
    // The error must not echo the ODBC string, which would hold the password after PWD.
    EXPECT_FALSE(error.contains(QStringLiteral("PWD")));
}

// Values with braces at either end, ';', '=', leading and trailing blanks, an empty password and a
// non-ASCII character must all arrive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, LoginOnTheWire,
    ::testing::Values(LoginCase{"plain", "clerk", "Pa55-word!", ""},
                      LoginCase{"closing_brace", "clerk", "Tr}ck", ""},
                      LoginCase{"closing_brace_at_the_end", "clerk}", "pass}", "}"},
                      LoginCase{"separator_and_equals", "a;b=c", "x;y=z{w", "0;1"},
                      LoginCase{"opening_brace_first", "{clerk", "{open", "{07"},
                      LoginCase{"blanks_at_the_ends", " clerk", " lead and trail ", " 07"},
                      LoginCase{"equals_and_braces_without_separator", "c=l{e}rk", "a=b}{c}", "=}"},
                      LoginCase{"empty_password", "clerk", "", ""},
                      LoginCase{"pound_sign", "clerk", "\u00a35 note", ""}),
    [](const ::testing::TestParamInfo<LoginCase> &info) { return std::string(info.param.name); });

// Each case pairs the login values with the setting name the refusal must quote.
class UncarriedLogin : public ::testing::TestWithParam<std::pair<LoginCase, const char *>>
{
};

// No form carries these values to the driver whole: refused before connecting, naming the
// setting and never the value.
TEST_P(UncarriedLogin, IsRefusedBeforeConnectingNamingTheSetting)
{
    // The listener runs only to show that no login reaches it; an empty log proves the refusal
    // came before connecting.
    testsupport::TdsListener server(testsupport::TdsListener::Logins::Refuse);
    const LoginCase &c = GetParam().first;
    PlainDatabaseSettings settings = loginSettings(server.dataSource(), c);
    const QString error = openMorlTran(settings);

    EXPECT_TRUE(server.logins().isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QLatin1String(GetParam().second))))
        << error.toStdString();
    EXPECT_FALSE(error.contains(settings.password));
    // Every case embeds "x=y" in the rejected value, so its absence shows no part of that value
    // leaked into the error.
    EXPECT_FALSE(error.contains(QStringLiteral("x=y")));
}

// The expected names map password cases to AdminPW, the user to AdminUserName and the subset to
// DataSubset.
INSTANTIATE_TEST_SUITE_P(
    Values, UncarriedLogin,
    ::testing::Values(
        // unixODBC would end the braces at the first "}" and read a driver of its own from the rest.
        std::pair{LoginCase{"password", "clerk", "a} ;DRIVER=/tmp/x=y.so;b", ""}, "AdminPW"},
        std::pair{LoginCase{"password_brace_first", "clerk", "{x=y}", ""}, "AdminPW"},
        std::pair{LoginCase{"user", "cl;x=y}", "pw-x=y", ""}, "AdminUserName"},
        std::pair{LoginCase{"subset", "clerk", "pw-x=y", "x=y;}"}, "DataSubset"}),
    [](const ::testing::TestParamInfo<std::pair<LoginCase, const char *>> &info) {
        return std::string(info.param.first.name);
    });

TEST(UncarriedLogin, NullCharacter)
{
    testsupport::TdsListener server(testsupport::TdsListener::Logins::Refuse);
    PlainDatabaseSettings settings = loginSettings(server.dataSource(), {"null", "clerk", "", ""});
    // The password is set after loginSettings because a const char* field would end at the NUL,
    // and the NUL must stay inside the value.
    settings.password = QStringLiteral("pw") + QChar(0) + QStringLiteral("x=y");
    const QString error = openMorlTran(settings);
    EXPECT_TRUE(server.logins().isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("\"AdminPW\""))) << error.toStdString();
}

} // namespace
