#include "data/ReadSnapshot.h"

#include "data/Connection.h"

#include <QSqlQuery>

namespace {

// 1 is ON; the states on the way to ON or OFF do not yet, or no longer, allow it.
bool allowsSnapshotIsolation(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(
               QStringLiteral("SELECT snapshot_isolation_state FROM sys.databases WHERE name = DB_NAME()")) &&
           q.next() && q.value(0).toInt() == 1;
}

// A plain batch: the level set inside a cursor or a procedure call would end with it.
bool run(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(statement);
}

} // namespace

ReadSnapshot::ReadSnapshot(Connection &cn)
    : m_db(cn.database())
{
    if (cn.dialect() == Connection::Dialect::SqlServer) {
        if (!allowsSnapshotIsolation(m_db) ||
            !run(m_db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL SNAPSHOT")))
            return;
        m_snapshotLevel = true;
    }
    m_active = m_db.transaction();
}

ReadSnapshot::~ReadSnapshot()
{
    if (m_active)
        m_db.rollback();
    if (m_snapshotLevel)
        run(m_db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
}
