#include "data/Connection.h"
#include "data/AdoConnectionString.h"
#include "data/OdbcConnectionString.h"
#include "data/QelError.h"
#include "data/Recordset.h"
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
        EXPECT_FALSE(cn.isOpen());
        return e.description();
    }
    ADD_FAILURE() << "opened " << connectionString.toStdString();
    return QString();
}

class ConnectionFiles : public ::testing::Test
{
protected:
    testsupport::Environment env;
    QString drive = env.addDrive('k');
};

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
    EXPECT_EQ(rs.field(0).toInteger(), 0);
    rs.close();
    cn.close();
    EXPECT_FALSE(cn.isOpen());
}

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
    EXPECT_NE(a.database().connectionName(), b.database().connectionName());
    a.close();
    EXPECT_TRUE(b.isOpen());
}

TEST_F(ConnectionFiles, MissingFileIsNamedAndNeverCreated)
{
    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("K:\\Morlaine.mdb")));
    EXPECT_TRUE(error.contains(QStringLiteral("Could not find file 'K:\\Morlaine.mdb'")))
        << error.toStdString();
    EXPECT_TRUE(QDir(drive).isEmpty());
}

TEST_F(ConnectionFiles, UnlinkedDriveIsNamed)
{
    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("Q:\\Data\\MorlMain.mdb")));
    EXPECT_TRUE(error.contains(QStringLiteral("'Q:\\Data\\MorlMain.mdb'"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("drive Q:"))) << error.toStdString();
}

struct NotADatabase
{
    const char *name;
    QByteArray content;
    const char *expected;
};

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
    const QByteArray before = GetParam().content;

    Connection cn;
    const QString error = openError(cn, jetString(QStringLiteral("K:\\QEL.mdb")));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().expected))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("'K:\\QEL.mdb'"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // untouched
}

QByteArray jetHeader(const char *kind)
{
    QByteArray head("\x00\x01\x00\x00", 4);
    head += kind;
    head += QByteArray(2048 - head.size(), '\0');
    return head;
}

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

TEST_F(ConnectionFiles, ProviderMustBeKnown)
{
    Connection cn;
    EXPECT_TRUE(openError(cn, QStringLiteral("Provider=MSDASQL;DSN=x")).contains(QStringLiteral("MSDASQL")));
    EXPECT_FALSE(openError(cn, QString()).isEmpty());
}

// --- SQL Server ---------------------------------------------------------------------------

struct OdbcCase
{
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

TEST_P(OdbcString, FromAdo)
{
    const QString odbc = OdbcConnectionString::fromAdo(
        AdoConnectionString::parse(QString::fromUtf8(GetParam().ado)), QStringLiteral("/lib/tds.so"));
    EXPECT_EQ(odbc.toStdString(), std::string("Driver={/lib/tds.so};") + GetParam().odbc);
}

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
        // Values that would add keywords of their own are kept whole in braces.
        OdbcCase{
            "password_with_separators",
            "provider=SQLOLEDB.1;Initial Catalog=MorlMain;Data Source=SRV01;User Id "
            "=sa;Password=\"a;Driver={x}\"",
            "Server=SRV01;Database=MorlMain;UID=sa;PWD={a;Driver={x}}};TDS_Version=7.4;ClientCharset=UTF-8;"},
        OdbcCase{
            "catalog_with_equals",
            "provider=SQLOLEDB.1;Initial Catalog=Morl=Main;Data Source=SRV01;Trusted_Connection=Yes;",
            "Server=SRV01;Database={Morl=Main};Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;"}),
    [](const ::testing::TestParamInfo<OdbcCase> &info) { return std::string(info.param.name); });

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

bool freeTdsAvailable()
{
    return OdbcConnectionString::driverInstalled() &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"));
}

QString sqlServerString(const QString &server)
{
    return QStringLiteral("provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=MorlMain;"
                          "Data Source=%1;User Id =sa;Password=Pa55-word!")
        .arg(server);
}

TEST(SqlServer, RefusedConnectionFailsAtOnceNamingTheServer)
{
    if (!freeTdsAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    Connection cn;
    const QString error = openError(cn, sqlServerString(QStringLiteral("127.0.0.1,1")));
    EXPECT_EQ(cn.dialect(), Connection::Dialect::SqlServer);
    EXPECT_TRUE(error.contains(QStringLiteral("SQL Server '127.0.0.1,1'"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Pa55-word!")));
}

TEST(SqlServer, SilentServerFailsOnceTheLoginTimesOut)
{
    if (!freeTdsAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    // A listening socket: the system accepts the connection, and nothing ever answers the login.
    struct Listener
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ~Listener() { ::close(fd); }
    } silent;
    ASSERT_GE(silent.fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent.fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent.fd, 4), 0);
    ASSERT_EQ(::getsockname(silent.fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QString server = QStringLiteral("127.0.0.1,%1").arg(ntohs(address.sin_port));
    Connection cn;
    // Returning at all is the point: the login timeout ends the wait.
    const QString error = openError(cn, sqlServerString(server));
    EXPECT_TRUE(error.contains(server)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Pa55-word!")));
}

} // namespace
