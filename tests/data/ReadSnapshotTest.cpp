#include "data/ReadSnapshot.h"
#include "data/Connection.h"
#include "data/QELModules.h"
#include "support/TdsListener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A SQL Server stand-in that accepts the login and tells the database's snapshot isolation
// state as given; no state at all when state is negative.
struct SqlServer
{
    explicit SqlServer(int state)
    {
        if (state >= 0)
            server.answer(QStringLiteral("snapshot_isolation_state"),
                          QStringLiteral("snapshot_isolation_state"), state);
        office.settings.sql = 1;
        office.settings.userName = QStringLiteral("qel");
        office.settings.password = QStringLiteral("pw");
        cn.open(GetConnectionString(QStringLiteral("MorlTran")));
    }

    // Sent as plain batches: set inside a procedure call, a level would end with the call.
    int snapshotLevels() const
    {
        return server.received(QStringLiteral("SET TRANSACTION ISOLATION LEVEL SNAPSHOT"),
                               testsupport::TdsListener::Request::Batch);
    }
    int readCommittedLevels() const
    {
        return server.received(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"),
                               testsupport::TdsListener::Request::Batch);
    }

    testsupport::TdsListener server{testsupport::TdsListener::Logins::Accept};
    testsupport::Office office{server.dataSource(), QDateTime::currentDateTime()};
    Connection cn;
};

// No SQL Server runs here: a stand-in answers the state query, and what reaches it is checked.
TEST(ReadSnapshot, SqlServerReadsAtTheSnapshotLevelWhereTheDatabaseAllowsIt)
{
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    SqlServer sql(1);
    {
        const ReadSnapshot snapshot(sql.cn);
        EXPECT_TRUE(snapshot.isSnapshot());
        EXPECT_EQ(sql.snapshotLevels(), 1);
        EXPECT_EQ(sql.readCommittedLevels(), 0);
    }
    // The connection stays open for the window's later reads, at its own level again.
    EXPECT_EQ(sql.readCommittedLevels(), 1);
}

// Allowing it is the database administrator's choice: where it is not made, the run reads as
// before, and nothing is asked of the server's settings.
TEST(ReadSnapshot, SqlServerWithoutSnapshotIsolationReadsAsBefore)
{
    if (!testsupport::TdsListener::driverAvailable())
        GTEST_SKIP() << "FreeTDS ODBC driver or Qt's ODBC plugin not installed";
    for (const int state : {0, 2, 3, -1}) { // off, on the way off, on the way on, no answer
        SqlServer sql(state);
        {
            const ReadSnapshot snapshot(sql.cn);
            EXPECT_FALSE(snapshot.isSnapshot()) << state;
        }
        EXPECT_EQ(sql.server.received(QStringLiteral("snapshot_isolation_state")), 1) << state;
        EXPECT_EQ(sql.snapshotLevels(), 0) << state;
        EXPECT_EQ(sql.readCommittedLevels(), 0) << state;
        EXPECT_EQ(sql.server.received(QStringLiteral("ALTER")), 0) << state;
    }
}

} // namespace
