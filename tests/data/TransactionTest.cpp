/*
 * Tests connection transactions, the Transaction guard and the row checks Recordset makes before
 * saving, all against a register table that SetUp fills with three rows before cn opens it. Each
 * test opens a Recordset on cn and changes rows through setAmount. It then reads the table through
 * a second connection in amounts(), so uncommitted or rolled-back work shows up as unchanged
 * amounts. execSql writes to the file outside cn, which is how the tests change or delete a row
 * behind a recordset that is already open.
 */
#include "data/Transaction.h"
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Cursor = Recordset::CursorType;
using Lock = Recordset::LockType;

// A register with three events, opened through drive K: as the windows open it.
class RegisterTransactions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection string in SetUp names K:\QEL.mdb, so the database file must be created on
        // that drive before cn opens it.
        file = env.addDrive('k') + QStringLiteral("/QEL.mdb");
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), file);
        // These amounts are whole units, while setAmount takes ten-thousandths, so 110000 later
        // reads back as 11.
        testsupport::execSql(file,
                             QStringLiteral("INSERT INTO Qelmoras (Entity, CRN, Amount, RecordOutput) VALUES "
                                            "('Voucher', 'AA000001A', 10, 0), ('RAA', 'AA000002A', 20, 0), "
                                            "('Bonus', 'AA000003A', 30, 0);"));
        cn.open(QStringLiteral(
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\QEL.mdb;Persist Security Info=False"));
    }

    // What another program reading the file sees.
    QString amounts()
    {
        // A separate connection on the same string; the tests expect it to see only committed rows
        // while cn holds an open transaction.
        Connection other;
        other.open(cn.connectionString());
        Recordset rs;
        rs.open(QStringLiteral("SELECT Amount FROM Qelmoras ORDER BY ID"), other);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.field(0).toText();
        return out.join(QLatin1Char(' '));
    }

    std::optional<std::int64_t> scalarOf(const QString &sql)
    {
        Recordset rs;
        rs.open(sql, cn);
        // An empty result gives nullopt, and callers dereference the result, so each query passed
        // here must return a row.
        return rs.eof() ? std::nullopt : std::optional<std::int64_t>(rs.field(0).toInteger());
    }

    // The edit, setField, update order saves one row at the current position; 110000
    // ten-thousandths is stored and read back as 11.
    void setAmount(Recordset &rs, int tenThousandths)
    {
        rs.edit();
        rs.setField(QStringLiteral("Amount"), Value::decimal(tenThousandths));
        rs.update();
    }

    testsupport::Environment env;
    QString file;
    Connection cn;
};

TEST_F(RegisterTransactions, ChangesReachOthersOnlyOnCommit)
{
    Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);

    cn.beginTrans();
    setAmount(rs, 110000);
    // The change is pending on cn only, so the other connection still reads the original amounts.
    EXPECT_EQ(amounts(), QStringLiteral("10 20 30"));
    cn.commitTrans();
    EXPECT_EQ(amounts(), QStringLiteral("11 20 30"));

    cn.beginTrans();
    rs.moveNext();
    setAmount(rs, 220000);
    // Only the second transaction is undone, so the 22 on row two is discarded while the committed
    // 11 stays.
    cn.rollbackTrans();
    EXPECT_EQ(amounts(), QStringLiteral("11 20 30"));
}

TEST_F(RegisterTransactions, GuardRollsBackUnlessCommitted)
{
    Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    try {
        Transaction transaction(cn);
        setAmount(rs, 110000);
        // The throw leaves the scope without a commit, so the guard's destructor rolls the change
        // back, which the check below confirms.
        throw QelError(DataErrors::QueryFailed, QStringLiteral("test"),
                       QStringLiteral("a later step failed"));
    } catch (const QelError &) {
    }
    EXPECT_EQ(amounts(), QStringLiteral("10 20 30"));
    // Re-reads the rows so the recordset no longer holds the rolled-back 11 before it edits the
    // row again.
    rs.resync();
    {
        Transaction transaction(cn);
        setAmount(rs, 120000);
        transaction.commit();
        // After commit the guard is inactive, so leaving the block does not roll the saved 12
        // back.
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(amounts(), QStringLiteral("12 20 30"));

    // A new transaction can begin after each of them.
    Transaction again(cn);
    EXPECT_TRUE(again.isActive());
}

TEST_F(RegisterTransactions, RefusedWhenClosedOrAlreadyBegun)
{
    Connection closed;
    // A Connection that was never opened refuses to begin a transaction.
    EXPECT_THROW(closed.beginTrans(), QelError);
    cn.beginTrans();
    // Transactions do not nest: a second begin on the same connection throws.
    EXPECT_THROW(cn.beginTrans(), QelError);
    cn.rollbackTrans();
    EXPECT_THROW(cn.commitTrans(), QelError); // nothing to commit
}

// Another program changes a field that the update does not touch.
TEST_F(RegisterTransactions, AllColumnsCriteriaRefusesARowChangedElsewhere)
{
    Recordset changed;
    changed.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    Recordset all;
    all.setUpdateCriteria(Recordset::UpdateCriteria::AllColumns);
    all.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    // Changes CRN on every row from outside, while the edits below touch only RecordOutput.
    testsupport::execSql(file, QStringLiteral("UPDATE Qelmoras SET CRN = 'ZZ999999Z'"));

    for (Recordset *rs : {&changed, &all}) {
        rs->edit();
        rs->setField(QStringLiteral("RecordOutput"), Value::boolean(true));
    }
    // With the default criteria the CRN change does not stop the save; with AllColumns the row no
    // longer matches what was read, and the save raises RowNotFound.
    EXPECT_NO_THROW(changed.update());
    try {
        all.update();
        FAIL() << "the update went through";
    } catch (const QelError &e) {
        EXPECT_EQ(e.number(), DataErrors::RowNotFound);
    }
    // Drops the refused edit so the recordset can be reopened cleanly.
    all.cancelUpdate();

    // Unchanged rows still update, and the criteria outlast a reopening.
    all.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    // Row two is not changed from outside, so its save succeeds. Row one gets a new Ref after the
    // reopen, so its save is refused, which shows AllColumns survived the second open.
    all.moveNext();
    testsupport::execSql(file, QStringLiteral("UPDATE Qelmoras SET Ref = 'x' WHERE ID = 1"));
    setAmount(all, 50000);
    all.moveFirst();
    all.edit();
    all.setField(QStringLiteral("Amount"), Value::decimal(60000));
    EXPECT_THROW(all.update(), QelError);
}

TEST_F(RegisterTransactions, ResyncAfterRollbackShowsTheTableAndKeepsTheRows)
{
    Recordset rs;
    rs.setUpdateCriteria(Recordset::UpdateCriteria::AllColumns);
    rs.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    {
        Transaction transaction(cn);
        // There is no commit, so both edits are rolled back at the closing brace while the
        // recordset still holds 11 and 22.
        setAmount(rs, 110000);
        rs.moveNext();
        setAmount(rs, 220000);
    }
    // After the rollback, a fourth row is added and row three is deleted outside the recordset.
    testsupport::execSql(file, QStringLiteral("INSERT INTO Qelmoras (Entity, Amount) VALUES ('New', 40);"
                                              "DELETE FROM Qelmoras WHERE ID = 3;"));
    // Without a resync the rows still show the rolled-back amounts and refuse every save.
    EXPECT_EQ(rs.field(QStringLiteral("Amount")).toText(), QStringLiteral("22"));

    // Resync re-reads only the rows already held: the count stays 3 without the new row, and the
    // deleted row keeps its last values. Saving row one then gives "13 20 40" in the table.
    rs.resync();
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toInteger(), 2); // the position stays
    QStringList seen;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        seen << rs.field(QStringLiteral("Amount")).toText();
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("10 20 30")); // the deleted row as read

    rs.moveFirst();
    setAmount(rs, 130000);
    EXPECT_EQ(amounts(), QStringLiteral("13 20 40"));
}

// Marks as the periodic return saves them: every row at once, or none.
TEST_F(RegisterTransactions, UpdateAllSavesEveryRowOrNone)
{
    Recordset rs;
    rs.setUpdateCriteria(Recordset::UpdateCriteria::AllColumns);
    rs.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY ID"), cn, Cursor::Static, Lock::Optimistic);
    const QList<std::pair<QString, Value>> marks{
        {QStringLiteral("Amount"), Value::decimal(50000)},
        {QStringLiteral("SentRef"), Value::text(QStringLiteral("run 1"))}};

    // Changes to other rows, and this recordset's own saves, are no reason to refuse.
    testsupport::execSql(file, QStringLiteral("INSERT INTO Qelmoras (Entity, Amount) VALUES ('New', 40)"));
    // This recordset's own save to row two changes the row, and a later updateAll must not count
    // it as a change made elsewhere.
    rs.moveNext();
    setAmount(rs, 210000);
    // Applies every mark to each row the recordset holds. The row added after opening is not held,
    // so its 40 stays.
    rs.updateAll(marks);
    EXPECT_EQ(amounts(), QStringLiteral("5 5 5 40"));
    rs.moveFirst();
    EXPECT_EQ(rs.field(QStringLiteral("SentRef")).toText(), QStringLiteral("run 1"));
    rs.updateAll({{QStringLiteral("Amount"), Value::decimal(60000)}}); // again, with nothing changed since
    EXPECT_EQ(amounts(), QStringLiteral("6 6 6 40"));

    struct Case
    {
        const char *elsewhere;
        qint64 rowAtFault;
    };
    // Each case changes or deletes one held row from outside. updateAll must refuse as a whole,
    // leave the position on that row, and leave rows one and two at 6.
    for (const Case c : {Case{"UPDATE Qelmoras SET CRN = 'ZZ999999Z' WHERE ID = 2", 2},
                         Case{"DELETE FROM Qelmoras WHERE ID = 3", 3}}) {
        testsupport::execSql(file, QString::fromLatin1(c.elsewhere));
        rs.moveFirst();
        try {
            rs.updateAll({{QStringLiteral("Amount"), Value::decimal(70000)}});
            ADD_FAILURE() << c.elsewhere << ": saved";
        } catch (const QelError &e) {
            EXPECT_EQ(e.number(), DataErrors::RowNotFound) << c.elsewhere;
            EXPECT_EQ(rs.field(QStringLiteral("ID")).toInteger(), c.rowAtFault) << c.elsewhere;
        }
        EXPECT_TRUE(amounts().startsWith(QStringLiteral("6 6")))
            << c.elsewhere << ": " << amounts().toStdString();
        // Picks up the outside change so the next case starts from the table as it now stands.
        rs.resync();
    }
}

// Many rows go to the database in another form than a few; both change every row.
TEST_F(RegisterTransactions, UpdateAllOverManyRows)
{
    // The recursive query adds 997 rows with amounts 1 to 997 to the three already there, 1000 in
    // all.
    testsupport::execSql(file,
                         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                        "WHERE i < 997) INSERT INTO Qelmoras (Entity, Amount) SELECT "
                                        "'Voucher', i FROM n;"));
    Recordset rs;
    rs.setUpdateCriteria(Recordset::UpdateCriteria::AllColumns);
    rs.open(QStringLiteral("SELECT * FROM Qelmoras ORDER BY Amount DESC"), cn, Cursor::Static,
            Lock::Optimistic);
    ASSERT_EQ(rs.recordCount(), 1000);
    // Saves SentRef to all 1000 rows in one call.
    rs.updateAll({{QStringLiteral("SentRef"), Value::text(QStringLiteral("many"))}});
    EXPECT_EQ(*scalarOf(QStringLiteral("SELECT count(*) FROM Qelmoras WHERE SentRef = 'many'")), 1000);

    // After one row is changed outside, the whole call is refused: the position stops at ID 500
    // and no row carries 'again'.
    testsupport::execSql(file, QStringLiteral("UPDATE Qelmoras SET Ref = 'x' WHERE ID = 500"));
    EXPECT_THROW(rs.updateAll({{QStringLiteral("SentRef"), Value::text(QStringLiteral("again"))}}), QelError);
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toInteger(), 500);
    EXPECT_EQ(*scalarOf(QStringLiteral("SELECT count(*) FROM Qelmoras WHERE SentRef = 'again'")), 0);
}

} // namespace
