/*
 * Checks that Recordset::requery runs again the statement a recordset was opened with, binding a
 * new list of values to its placeholders. Each test gets a database file freshly built from
 * morlaine1.sql and an open connection to it. A recordset is opened once and then requeried. The
 * tests cover the rows and field kinds that come back, whether the recordset stays updatable, the
 * errors for a closed recordset, a dropped table and a closed connection, and the statement being
 * prepared again after the connection reopens.
 */
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class RecordsetRequery : public ::testing::Test
{
protected:
    testsupport::Environment env;
    QString file = env.addDrive('k') + QStringLiteral("/Morlaine.mdb");
    Connection cn;

    void SetUp() override
    {
        // The file is made at the directory env gives for drive K, and only then opened through
        // the K: path, so makeDatabase must come first.
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")), file);
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
    }

    // Reads from the current row to the end and leaves the recordset at eof. Each row gives
    // "NINumber DOB", so a Null DOB leaves an empty text after the space.
    static QStringList rows(Recordset &rs)
    {
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.field(QStringLiteral("NINumber")).toText() + QLatin1Char(' ') +
                       rs.field(QStringLiteral("DOB")).toText();
        return out;
    }
};

TEST_F(RecordsetRequery, RunsTheSameQueryWithNewValuesAndKeepsTheFieldKinds)
{
    Recordset rs;
    rs.open(QStringLiteral("Select DOB, NINumber from MemberMain where MemberNo = ? ;"), cn,
            Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {QVariant(1001)});
    EXPECT_EQ(rows(rs), QStringList{QStringLiteral("JB123456A 14/05/2012")});
    rs.requery({QVariant(1009)});
    EXPECT_EQ(rows(rs), QStringList{QStringLiteral("JJ890123G ")}); // Null date of birth
    rs.requery({QVariant(4242)});
    // A member number with no row leaves the recordset empty and raises nothing.
    EXPECT_TRUE(rs.eof());
    rs.requery({QVariant(1003)});
    ASSERT_FALSE(rs.eof());
    // After a requery that found no rows and one that did, the DOB column still reads as a date,
    // found here by a lower-case name.
    EXPECT_EQ(rs.field(QStringLiteral("dob")).kind(), Value::Kind::Date);
    EXPECT_EQ(rs.field(QStringLiteral("DOB")).toDate(), QDate(2006, 4, 30));
}

TEST_F(RecordsetRequery, AnUpdatableRecordsetStaysUpdatable)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * from MemberMain where MemberNo = ?"), cn, Recordset::CursorType::Static,
            Recordset::LockType::Optimistic, {QVariant(1001)});
    // The requery keeps the Static cursor and Optimistic lock given at open, so setField and
    // update still work.
    rs.requery({QVariant(1002)});
    ASSERT_FALSE(rs.eof());
    rs.setField(QStringLiteral("Surname"), Value::text(QStringLiteral("Prise")));
    rs.update();
    // Reading member 1002 again shows the surname reached the table, not only the recordset's
    // current row.
    rs.requery({QVariant(1002)});
    EXPECT_EQ(rs.field(QStringLiteral("Surname")).toText(), QStringLiteral("Prise"));
}

TEST_F(RecordsetRequery, NeedsAnOpenRecordsetAndReportsTheDatabasesErrors)
{
    Recordset rs;
    try {
        rs.requery({QVariant(1)});
        ADD_FAILURE() << "a closed recordset ran a query";
    } catch (const QelError &e) {
        EXPECT_EQ(e.number(), DataErrors::ObjectClosed);
    }
    rs.open(QStringLiteral("Select * from MemberTrans where MemberNo = ?"), cn,
            Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {QVariant(1001)});
    // The table is dropped through a separate path to the file, so the recordset's next run refers
    // to a table that no longer exists. The database's message must name it.
    testsupport::execSql(file, QStringLiteral("DROP TABLE MemberTrans"));
    try {
        rs.requery({QVariant(1001)});
        ADD_FAILURE() << "no error for a dropped table";
    } catch (const QelError &e) {
        EXPECT_EQ(e.number(), DataErrors::QueryFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("MemberTrans"))) << qPrintable(e.description());
    }
    cn.close();
    // Once the connection is closed, requery throws as well; only the exception type is checked
    // here.
    EXPECT_THROW(rs.requery({QVariant(1001)}), QelError);
}

TEST_F(RecordsetRequery, PreparesAgainForAReopenedConnectionOrOtherValues)
{
    Recordset rs;
    const QString sql = QStringLiteral("Select count(*) as n from MemberMain where MemberNo = ?");
    rs.open(sql, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {QVariant(1001)});
    rs.requery({QVariant(1002)});
    EXPECT_EQ(rs.field(0).toInteger(), 1);
    // A value left out is missing, not the one given last time.
    EXPECT_THROW(rs.requery({}), QelError);

    rs.requery({QVariant(1002)});
    // Closing and reopening the connection leaves nothing prepared on the old one, so this requery
    // must prepare the statement again and still count one row for member 1003.
    cn.close();
    cn.open();
    rs.requery({QVariant(1003)});
    EXPECT_EQ(rs.field(0).toInteger(), 1);
}

} // namespace
