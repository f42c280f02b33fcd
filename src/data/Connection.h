#pragma once

#include <QSqlDatabase>
#include <QString>

// A database connection opened from an ADO-style connection string:
// - "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>": the file at <path> (Windows form,
//   resolved through the drive links) is an SQLite database; it is never created.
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

    // A transaction over every statement on this connection; rollbackTrans drops their changes.
    // Each raises QelError when the database refuses it. See also Transaction.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

private:
    QString m_connectionString;
    QString m_name; // the QSqlDatabase connection name, unique to this object
    Dialect m_dialect = Dialect::Jet;
};
