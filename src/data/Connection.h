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

    // SQLite opens a file that cannot be written at that moment read-only, without a word, and
    // keeps it so for the connection's life. When error is such a refusal, reopens db, so that
    // the write can run once more and succeeds if the file has become writable since. False,
    // and db as it was, for any other error, inside a transaction, or when the file cannot be
    // opened now.
    static bool reopenAfterReadOnlyRefusal(QSqlDatabase db, const QSqlError &error);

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
    void openAccessFile(const QString &path, const QString &local);

    QString m_connectionString;
    QString m_name; // the QSqlDatabase connection name, unique to this object
    Dialect m_dialect = Dialect::Jet;
    std::unique_ptr<AccessFile> m_accessFile;
};
