#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <memory>

class AccessFile;

// A database connection opened from an ADO-style connection string:
// - "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>": the file at <path> (Windows form,
//   resolved through the drive links) is an SQLite database, or an Access database that is
//   only read (see AccessFile); it is never created. Either way SQLite runs the queries, with
//   the functions of JetFunctions.
// - "provider=SQLOLEDB.1;...": SQL Server through unixODBC and FreeTDS.
// Failures raise QelError with the database's own description.
class Connection
{
public:
    enum class Dialect { Jet, SqlServer };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }

    void open(); // with the string set before
    void open(const QString &connectionString);
    bool isOpen() const;
    void close();

    Dialect dialect() const { return m_dialect; }
    QSqlDatabase database() const;

    // "SQL Server 'SRV01' (database 'MorlMain')" while a SQL Server connection is open, else
    // empty: a failure on it names them, as the driver's own texts ("Communication link
    // failure") do not.
    QString place() const { return m_place; }
    // The database's own error text as it is told: after the place, where there is one.
    static QString described(const QString &place, const QString &error);

    // SQLite opens a file that cannot be written at that moment read-only, without a word, and
    // keeps it so for the connection's life. When error is such a refusal, reopens db, so that
    // the write can run once more and succeeds if the file has become writable since. False,
    // and db as it was, for any other error, inside a transaction, or when the file cannot be
    // opened now.
    static bool reopenAfterReadOnlyRefusal(QSqlDatabase db, const QSqlError &error);

    // A number of its own for each time a connection was opened here, a reopen included: what a
    // connection said before it was opened anew (a change stamp) is no longer comparable. 0 for a
    // connection that this class did not open.
    static quint64 openSerial(const QSqlDatabase &db);

    // The Access file behind an open Jet connection, or null when the file is an SQLite one.
    AccessFile *accessFile() const { return m_accessFile.get(); }

    // A transaction over every statement on this connection; rollbackTrans drops their changes.
    // Each raises QelError when the database refuses it. See also Transaction.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

private:
    static bool openedReadOnlyOutsideTransaction(const QSqlDatabase &db);
    static bool reopenWritable(QSqlDatabase db); // false, and db as it was, when it cannot open
    static void numberOpen(const QSqlDatabase &db);
    void openAccessFile(const QString &path, const QString &local);

    QString m_connectionString;
    QString m_name; // the QSqlDatabase connection name, unique to this object
    Dialect m_dialect = Dialect::Jet;
    QString m_place;
    std::unique_ptr<AccessFile> m_accessFile;
};
