#include "data/Connection.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Cursor = Recordset::CursorType;
using Lock = Recordset::LockType;

class RecordsetRequery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::execSql(
            drive + QStringLiteral("/T.mdb"),
            QStringLiteral("CREATE TABLE T (MemberNo INTEGER, TranDate DATE, Amount CURRENCY);"
                           "INSERT INTO T VALUES (1, '2024-04-05', 12.5), (1, '2024-04-06', 1),"
                           " (2, '2023-01-02', -3);"));
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\T.mdb"));
    }

    testsupport::Environment env;
    QString drive = env.addDrive('k');
    Connection cn;
};

TEST_F(RecordsetRequery, RunsTheSameQueryWithOtherValuesFromTheFirstRow)
{
    const QString sql = QStringLiteral("Select * from T where MemberNo = ? and TranDate <= #04/05/24#");
    Recordset rs;
    rs.open(sql, cn, Cursor::ForwardOnly, Lock::ReadOnly, {qlonglong(1)});
    ASSERT_FALSE(rs.eof());
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    rs.requery({qlonglong(2)});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 1);
    // The fields keep the kinds of their columns.
    EXPECT_EQ(rs.field(QStringLiteral("trandate")).kind(), Value::Kind::Date);
    EXPECT_EQ(rs.field(QStringLiteral("TranDate")).toDate(), QDate(2023, 1, 2));
    EXPECT_EQ(rs.field(QStringLiteral("Amount")).toTenThousandths(), -30000);

    rs.requery({qlonglong(3)});
    EXPECT_TRUE(rs.eof());
    rs.requery({qlonglong(1)});
    EXPECT_EQ(rs.field(QStringLiteral("Amount")).toTenThousandths(), 125000);
    EXPECT_EQ(rs.recordCount(), 1);

    // The table gone: the engine's own words, as from open().
    testsupport::execSql(drive + QStringLiteral("/T.mdb"), QStringLiteral("DROP TABLE T;"));
    try {
        rs.requery({qlonglong(1)});
        FAIL() << "no error";
    } catch (const QelError &e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
}

TEST_F(RecordsetRequery, OnlyReadOnlyAndOpenRecordsets)
{
    Recordset rs;
    EXPECT_THROW(rs.requery({}), QelError);
    rs.open(QStringLiteral("Select * from T"), cn, Cursor::Static, Lock::Optimistic);
    EXPECT_THROW(rs.requery({}), QelError);
    rs.close();
    EXPECT_THROW(rs.requery({}), QelError);
}

} // namespace
