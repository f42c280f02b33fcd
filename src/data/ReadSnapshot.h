#pragma once

#include <QSqlDatabase>

class Connection;

// While it lives, every query on the connection sees the database as it stood at the first
// read, where the engine can give that without holding up the database's other users:
// - SQLite: a transaction, which also keeps the engine's read lock for the whole run instead of
//   taking it for each small query;
// - SQL Server: a transaction at the SNAPSHOT isolation level, where the database allows it
//   (its administrator's choice, which this program never changes). Otherwise the queries read
//   at the connection's own level, READ COMMITTED, each seeing what was committed when it ran:
//   a level that holds its reads still (REPEATABLE READ, SERIALIZABLE) would keep the member
//   system's own postings waiting for the whole run.
// Nothing is written, so it ends by rolling back. Two connections take two snapshots, each at
// its own first read.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Connection &cn);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    // False where the queries read as they would without it, as when a transaction is already
    // under way.
    bool isSnapshot() const { return m_active; }

private:
    QSqlDatabase m_db;
    bool m_snapshotLevel = false; // the SQL Server session's level was set, and is set back
    bool m_active = false;
};
