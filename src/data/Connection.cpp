/*
 * Opens a database from an ADO connection string under a name of its own in Qt's connection
 * registry, choosing the way by provider: under the Jet provider an SQLite file is opened directly
 * and an Access file through an in-memory SQLite database that AccessFile fills, while the SQL
 * Server provider goes through the QODBC driver. Any failure to open throws QelError with
 * OpenFailed, after closing whatever was half made. close() drops the Access file, the place text
 * and the named connection, and open() always calls it first. For SQLite, a reopen after a
 * read-only refusal first tries a throwaway clone and is done only outside a transaction. Each
 * successful SQLite open stamps the driver with a new serial, which openSerial reads back.
 */
#include "data/Connection.h"

#include "data/AccessFile.h"
#include "data/AdoConnectionString.h"
#include "data/DataErrors.h"
#include "data/JetFunctions.h"
#include "data/OdbcConnectionString.h"
#include "data/QelError.h"
#include "data/SqliteHandle.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>
#include <sqlite3.h>

namespace {

// Long enough for a slow network, short enough that an unreachable server does not leave the
// window hanging.
constexpr int kLoginTimeoutSeconds = 15;

// Name of a dynamic property set on the driver object, holding its open serial.
const char kOpenSerial[] = "qelOpenSerial";

[[noreturn]] void fail(const QString &description)
{
    throw QelError(DataErrors::OpenFailed, DataErrors::connectionSource(), description);
}

QString errorText(const QSqlError &error)
{
    // The database's own message is preferred; the driver's text is used only when that is blank.
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

// Why the file at a Windows-form path cannot be opened as a database; empty when it can, with
// *access telling whether it is an Access file. Never creates anything.
QString checkDatabaseFile(const QString &path, const QString &local, bool *access)
{
    *access = false;
    // An empty local path means the path could not be resolved to a place; for "Q:\x.mdb" the
    // message names drive Q: and the link dosdevices/q: under the prefix.
    if (local.isEmpty()) {
        static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):"));
        const QString letter = drive.match(path).captured(1).toUpper();
        return QStringLiteral("Could not find file '%1': drive %2: is not linked to a folder "
                              "(%3/dosdevices/%4:).")
            .arg(path, letter, platform::Paths::prefix(), letter.toLower());
    }
    const QFileInfo info(local);
    // The looked-for place is added only when resolving changed the path.
    const QString where = local == path ? QString() : QStringLiteral(" (looked for %1)").arg(local);
    if (!info.exists())
        return QStringLiteral("Could not find file '%1'%2.").arg(path, where);
    if (info.isDir())
        return QStringLiteral("'%1' is a folder, not a database file%2.").arg(path, where);

    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not open file '%1'%2: %3.").arg(path, where, file.errorString());
    // The SQLite check compares 16 bytes, the trailing zero included; the Access check is given
    // the same 32-byte head.
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QString();
    if (AccessFile::hasAccessHeader(head)) {
        *access = true;
        return QString();
    }
    return QStringLiteral("The file '%1'%2 is not a database file. This program reads its "
                          "databases as SQLite or Access files.")
        .arg(path, where);
}

} // namespace

Connection::Connection()
{
    // Shared by all connections and atomic, so each object's name is distinct in Qt's registry
    // even when objects are made on different threads.
    static std::atomic<unsigned> counter{0};
    m_name = QStringLiteral("qel-connection-%1").arg(++counter);
}

Connection::~Connection()
{
    close();
}

void Connection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

void Connection::open(const QString &connectionString)
{
    setConnectionString(connectionString);
    open();
}

void Connection::open()
{
    // Frees the name before addDatabase reuses it; a failure later in open leaves the object
    // closed.
    close();
    const AdoConnectionString ado = AdoConnectionString::parse(m_connectionString);
    switch (ado.provider()) {
    case AdoConnectionString::Provider::Jet: {
        m_dialect = Dialect::Jet;
        // Every SQLite connection, this one and any reopened later, has the functions that the
        // Jet translation calls.
        JetFunctions::install();
        // Keys are matched without regard to case or blanks, so "data source" also works.
        const QString path = ado.value(QStringLiteral("Data Source"));
        if (path.isEmpty())
            fail(QStringLiteral("The connection string names no database file (Data Source)."));
        const QString local = platform::Paths::resolve(path);
        bool access = false;
        const QString problem = checkDatabaseFile(path, local, &access);
        if (!problem.isEmpty())
            fail(problem);
        // An Access file never reaches SQLite's file open.
        if (access) {
            openAccessFile(path, local);
            break;
        }

        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            // mode=rw: SQLite must never create a missing file, even if it vanished just now.
            db.setDatabaseName(
                QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?mode=rw"));
            // The URI option is what makes SQLite honour the "?mode=rw" suffix.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            if (!db.open()) {
                error = errorText(db.lastError());
            } else {
                // The header can be right and the rest damaged: read the schema once.
                QSqlQuery probe(db);
                if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                    error = errorText(probe.lastError());
            }
        }
        if (!error.isEmpty()) {
            close();
            fail(QStringLiteral("Could not open the database file '%1': %2").arg(path, error));
        }
        // Stamped only after the open and the schema probe both succeeded.
        numberOpen(database());
        break;
    }
    case AdoConnectionString::Provider::SqlServer: {
        m_dialect = Dialect::SqlServer;
        const QString server = OdbcConnectionString::server(ado);
        const QString catalog = OdbcConnectionString::database(ado);
        const QString setting = OdbcConnectionString::uncarried(ado);
        // A non-empty result names a setting whose value cannot be handed to the driver; the check
        // runs before any connection is added.
        if (!setting.isEmpty())
            fail(QStringLiteral("Cannot connect to SQL Server '%1': the setting \"%2\" holds a value that "
                                "the SQL Server driver cannot be given (a \";\" or a leading \"{\" "
                                "together with a \"}\", or a null character). Change the setting.")
                     .arg(server, setting));
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            fail(QStringLiteral("Cannot connect to SQL Server '%1': the ODBC database driver is "
                                "not installed.")
                     .arg(server));
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
            db.setDatabaseName(OdbcConnectionString::fromAdo(ado, OdbcConnectionString::defaultDriver()));
            // One value serves as both the login and the connection timeout.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                     .arg(kLoginTimeoutSeconds));
            if (!db.open())
                error = errorText(db.lastError());
        }
        const QString place = QStringLiteral("SQL Server '%1' (database '%2')").arg(server, catalog);
        if (!error.isEmpty()) {
            close();
            fail(QStringLiteral("Could not connect to ") + described(place, error));
        }
        // Set only on success; close() clears it again.
        m_place = place;
        break;
    }
    // fail never returns, so no break follows.
    case AdoConnectionString::Provider::Other:
        fail(ado.providerName().isEmpty()
                 ? QStringLiteral("The connection string names no provider.")
                 : QStringLiteral("The provider '%1' is not one this program can use.")
                       .arg(ado.providerName()));
    }
}

void Connection::openAccessFile(const QString &path, const QString &local)
{
    // The constructor's QelError, such as for a password-protected file, passes straight out; no
    // connection has been added under the name yet.
    m_accessFile = std::make_unique<AccessFile>(path, local);
    QString error;
    {
        // The file's tables are copied here as queries name them.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            error = errorText(db.lastError());
        } else {
            // attach's error is caught so that the connection is closed before the failure is
            // thrown again, worded with the path.
            try {
                m_accessFile->attach(db);
            } catch (const QelError &e) {
                error = e.description();
            }
        }
    }
    if (!error.isEmpty()) {
        close();
        fail(QStringLiteral("Could not open the database file '%1': %2").arg(path, error));
    }
}

bool Connection::isOpen() const
{
    // The false argument asks Qt not to open the connection; a name never added answers false.
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::close()
{
    // The Access file and its reader are released even when no connection was ever added.
    m_accessFile.reset();
    m_place.clear();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString Connection::described(const QString &place, const QString &error)
{
    return place.isEmpty() ? error : place + QStringLiteral(": ") + error;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::reopenAfterReadOnlyRefusal(QSqlDatabase db, const QSqlError &error)
{
    // Extended read-only codes keep 8 in their low byte, so 264 & 0xFF = 8 is caught like 8
    // itself; any other code, a driver other than QSQLITE or a closed connection returns false at
    // once.
    constexpr int kSqliteReadOnly = 8; // also the low byte of its extended codes
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    if (!isNumber || (code & 0xFF) != kSqliteReadOnly || db.driverName() != QLatin1String("QSQLITE") ||
        !db.isOpen())
        return false;

    // A transaction would end with the connection, and the writes after it would run outside it.
    sqlite3 *const sqlite = sqliteHandle(db);
    // With no handle the transaction check is skipped and the reopen is tried.
    if (sqlite && sqlite3_get_autocommit(sqlite) == 0)
        return false;
    return reopenWritable(db);
}

bool Connection::openedReadOnlyOutsideTransaction(const QSqlDatabase &db)
{
    sqlite3 *const sqlite = sqliteHandle(db);
    // Outside a transaction only: reopening would end one.
    return sqlite && sqlite3_db_readonly(sqlite, "main") == 1 && sqlite3_get_autocommit(sqlite) != 0;
}

bool Connection::reopenWritable(QSqlDatabase db)
{
    // Try a second connection first, so that a file that has gone leaves this one open.
    static std::atomic<unsigned> counter{0};
    const QString trial = QStringLiteral("qel-reopen-trial-%1").arg(++counter);
    bool opens = false;
    {
        // The clone carries the same settings and is probed on the schema just as open() does,
        // without touching db.
        QSqlDatabase copy = QSqlDatabase::cloneDatabase(db, trial);
        if (copy.open()) {
            QSqlQuery probe(copy);
            opens = probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(trial);
    if (!opens)
        return false;
    // Only now is the real connection closed and opened; if that open fails, false is returned
    // with the connection closed, though it is still renumbered.
    db.close();
    const bool reopened = db.open();
    numberOpen(db);
    return reopened;
}

void Connection::numberOpen(const QSqlDatabase &db)
{
    static std::atomic<quint64> counter{0};
    if (db.driver())
        db.driver()->setProperty(kOpenSerial, QVariant::fromValue(++counter));
}

quint64 Connection::openSerial(const QSqlDatabase &db)
{
    // 0 when there is no driver or no serial was set; the counter's first serial is 1, so 0 never
    // names an open.
    return db.driver() ? db.driver()->property(kOpenSerial).toULongLong() : 0;
}

void Connection::beginTrans()
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw QelError(DataErrors::ObjectClosed, DataErrors::connectionSource(),
                       QStringLiteral("Operation is not allowed when the connection is closed."));
    // Inside the transaction a refused write can no longer reopen the file, so a file that SQLite
    // opened read-only and that can be written now is reopened here, before it begins.
    if (openedReadOnlyOutsideTransaction(db))
        reopenWritable(db);
    if (!db.transaction())
        throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(), errorText(db.lastError()));
}

void Connection::commitTrans()
{
    QSqlDatabase db = database();
    // Unlike beginTrans there is no closed check; a failed commit on a closed connection reports
    // Qt's own error text.
    if (!db.commit())
        throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(), errorText(db.lastError()));
}

void Connection::rollbackTrans()
{
    QSqlDatabase db = database();
    if (!db.rollback())
        throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(), errorText(db.lastError()));
}
