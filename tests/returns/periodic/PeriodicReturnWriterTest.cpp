/*
 * Drives PeriodicReturnWriter end to end over a register built in a fresh test environment, with
 * the returns folder on drive R: and log copies on drive C:. The World fixture mirrors the window:
 * load() takes the snapshot of pending rows and their ID range, and run() hands that snapshot to a
 * new writer. marks() and returnFile() read back what another program would see. The tests cover a
 * full run, writing to a device, the nil return, repeated runs, rounding, refused entries, rows
 * changed after the load, links and read-only files, and a table of failures that must leave the
 * old return and no marks.
 */
#include "returns/periodic/PeriodicReturnWriter.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "returns/periodic/PendingEvents.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Failure = PeriodicReturnWriter::Failure;

// Every insert gives its tuples in this column order.
const QString kColumns = QStringLiteral(
    "INSERT INTO Qelmoras (ID, Entity, CRN, DOB, Amount, DOD, RecordOutput, Ref, Type) VALUES ");
// The earlier return; each failed run must leave exactly these bytes.
const QByteArray kOldReturn = "Header|2024/02/29\r\nNilReturn\r\n";

using testsupport::readFile;

// A register in the program folder, the returns folder on drive R: and the log copies' folder
// on drive C:, with the clock on 2 April 2024 at 09:31.
struct World
{
    // Drive letters are links under the environment's dosdevices folder, as the cases that remove
    // them show; the folders are made so that a run finds them.
    World()
    {
        qel = env.programFolder() + QStringLiteral("/QEL.mdb");
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), qel);
        returns = env.addDrive('r') + QStringLiteral("/Returns");
        QDir().mkpath(returns);
        temp = env.addDrive('c') + QStringLiteral("/temp");
        QDir().mkpath(temp);
    }

    // Closes a connection that hold() opened and release() did not close.
    ~World()
    {
        if (other)
            sqlite3_close(other);
    }

    void insert(const QString &rows) { testsupport::execSql(qel, kColumns + rows + QLatin1Char(';')); }

    // The window's load step.
    void load()
    {
        // Same order as the window: the ID range first, then the open rows, then the count of
        // listed entries, which leaves out rows already sent or with a Null flag.
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + qel);
        minId = PendingEvents::idFrom(cn, PendingEvents::kMinIdQuery);
        maxId = PendingEvents::idFrom(cn, PendingEvents::kMaxIdQuery);
        PendingEvents::open(rows, cn);
        count = int(PendingEvents::listEntries(rows).size());
    }

    PeriodicReturnWriter::Inputs inputs(const QDate &periodEnd = QDate(2024, 3, 15))
    {
        // The clock lambda reads now at each call, so a test can move the time between runs.
        return {periodEnd, count, minId, maxId, QStringLiteral("R:\\Returns\\"), [this] { return now; }};
    }

    PeriodicReturnWriter::Outcome run(const QDate &periodEnd = QDate(2024, 3, 15))
    {
        // A new writer for each run over the same connection and rows, so later runs reuse the
        // snapshot taken by load().
        PeriodicReturnWriter writer(cn, rows, inputs(periodEnd));
        return writer.run();
    }

    QByteArray returnFile() const { return readFile(returns + QStringLiteral("/IRReturn.txt")); }
    QStringList logCopies() const { return QDir(temp).entryList(QDir::Files); }

    // "ID RecordOutput PeriodEndSent SentRef" for every row, as another program reads them.
    QStringList marks() const
    {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("marks"));
            db.setDatabaseName(qel);
            db.open();
            QSqlQuery q(
                QStringLiteral("SELECT ID, RecordOutput, PeriodEndSent, SentRef FROM Qelmoras ORDER BY ID"),
                db);
            const auto shown = [&](int i) {
                // Null columns show as '-', so an unmarked pending row reads like '7 0 - -'.
                return q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString();
            };
            while (q.next())
                out << QStringLiteral("%1 %2 %3 %4").arg(shown(0), shown(1), shown(2), shown(3));
        }
        // Removed only once the scope has closed, when no database or query object still uses the
        // connection.
        QSqlDatabase::removeDatabase(QStringLiteral("marks"));
        return out;
    }

    // Another program's connection to the register, held open until release().
    void hold(const char *sql)
    {
        // A raw sqlite3 handle stands in for another program; on failure the ASSERTs return from
        // hold() at once.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(qel).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release()
    {
        // Ends whatever transaction hold() began, then clears the handle so the destructor does
        // not close it a second time.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    }

    // The name is a parameter so that a test can give the old file another letter case.
    void writeOldReturn(const QString &name = QStringLiteral("IRReturn.txt"))
    {
        QFile old(returns + QLatin1Char('/') + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOldReturn);
    }

    testsupport::Environment env;
    QString qel;
    QString returns;
    QString temp;
    // The log copy name drops the seconds, giving 0931.
    QDateTime now{QDate(2024, 4, 2), QTime(9, 31, 40)};
    Connection cn;
    Recordset rows;
    // Filled by load(); minId and maxId stay 0 when nothing is pending.
    int count = 0;
    std::int32_t minId = 0;
    std::int32_t maxId = 0;
    sqlite3 *other = nullptr;
};

// The fixture is a World itself, so tests reach its members directly.
class PeriodicReturnRun : public ::testing::Test, public World
{
};

// Four pending events as the snapshot orders them (Bonus, Endowment, RAA, Voucher), one sent
// earlier and one whose sent flag is Null.
void insertExample(World &t)
{
    // Row 20 is already sent and row 21 has a Null flag, so neither is pending: the count is 4 and
    // the range runs from 7 to 31.
    t.insert(QStringLiteral("(7, 'Voucher', 'AA000003B', NULL, 250, NULL, 0, NULL, ''),"
                            "(12, 'RAA', 'AA000002', '2007-01-31', 100, NULL, 0, NULL, ''),"
                            "(20, 'Voucher', 'ZZ000009Z', '2001-01-01', 5, NULL, 1, NULL, ''),"
                            "(21, 'Voucher', 'ZZ000008Z', '2001-01-01', 5, NULL, NULL, NULL, ''),"
                            "(30, 'Endowment', 'AA000001A', '2006-05-01', 250, NULL, 0, NULL, '3'),"
                            "(31, 'Bonus', 'AA000004C', '2006-05-01', 10, NULL, 0, NULL, '')"));
}

// Bonus writes no line; row 12's eight-character CRN is padded, and row 7's Null DOB leaves an
// empty field.
const QByteArray kExampleReturn = "Header|2024/03/15\r\n"
                                  "Endowment|AA000001A|2006/05/01|250.00|3|\r\n"
                                  "RAA|AA000002 |2007/01/31|100.00|\r\n"
                                  "Voucher|AA000003B||250.00\r\n";

// Marks carry the clock's day, 2 April 2024 written as 02/04/24, not the period end; rows 20 and
// 21 stay as inserted.
const QStringList kExampleMarked{
    "7 1 02/04/24 From ID 7 to 31",  "12 1 02/04/24 From ID 7 to 31", "20 1 - -", "21 - - -",
    "30 1 02/04/24 From ID 7 to 31", "31 1 02/04/24 From ID 7 to 31"};
const QStringList kExampleUnmarked{"7 0 - -", "12 0 - -", "20 1 - -", "21 - - -", "30 0 - -", "31 0 - -"};

TEST_F(PeriodicReturnRun, WritesTheFileMarksEveryRowAndKeepsALogCopy)
{
    insertExample(*this);
    load();
    ASSERT_EQ(count, 4);
    EXPECT_EQ(minId, 7);
    EXPECT_EQ(maxId, 31);

    const PeriodicReturnWriter::Outcome outcome = run();
    EXPECT_EQ(outcome.failure, Failure::None) << qPrintable(outcome.details);
    EXPECT_EQ(outcome.returnFile, QStringLiteral("R:\\Returns\\IRReturn.txt"));
    // Period end 15 March 2024 and clock time 09:31 make the log copy's name.
    EXPECT_EQ(outcome.logCopy, QStringLiteral("C:\\temp\\ZV15032024-0931.log"));
    EXPECT_TRUE(outcome.logCopied);
    EXPECT_EQ(returnFile(), kExampleReturn);
    EXPECT_EQ(marks(), kExampleMarked);
    EXPECT_EQ(logCopies(), QStringList{"ZV15032024-0931.log"});
    EXPECT_EQ(readFile(temp + QStringLiteral("/ZV15032024-0931.log")), kExampleReturn);
    // Nothing but the file is left in the returns folder.
    EXPECT_EQ(QDir(returns).entryList(QDir::Files | QDir::Hidden), QStringList{"IRReturn.txt"});
}

TEST_F(PeriodicReturnRun, WritesToADeviceInTheCodePageAndMarksEveryRow)
{
    // Row 2's kind has a trailing blank and writes no line, yet it is marked with the rest; row
    // 4's CRN is cut to nine characters, and row 5 holds only its kind.
    insert(QStringLiteral("(1, 'voucher', 'AB123456C', '2012-05-14', 12.345, NULL, 0, NULL, ''),"
                          "(2, 'Voucher ', 'AB123456D', '2012-05-14', 1, NULL, 0, NULL, ''),"
                          "(3, 'exception', 'Ü1234567', '2008-03-01', 0, NULL, 0, 'Café – £5', '2'),"
                          "(4, 'ChildDeath', 'AB1234567890', '2013-08-19', 0, NULL, 0, NULL, ''),"
                          "(5, 'endowment', NULL, NULL, NULL, NULL, 0, NULL, '')"));
    load();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PeriodicReturnWriter writer(cn, rows, inputs(QDate(2023, 12, 31)));
    // writeLines only writes; marking is a separate call, and the check below shows nothing is
    // marked until markRows.
    writer.writeLines(buffer);

    // Ordered by kind without regard to case, then by reference.
    const QByteArray expected = "Header|2023/12/31\r\n"
                                "ChildDeath|AB1234567|2013/08/19|\r\n"
                                "Endowment|         ||||\r\n"
                                "Exception|\xDC"
                                "1234567 |2008/03/01|2|Caf\xE9 \x96 \xA3"
                                "5\r\n"
                                "Voucher|AB123456C|2012/05/14|12.35\r\n";
    // Compared as hex so that a difference in a single code-page byte is visible.
    EXPECT_EQ(buffer.data().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(marks().filter(QStringLiteral("From ID")).size(), 0);

    writer.markRows();
    // Every row, including the one that wrote no line, gets flag 1, the clock's day and the range
    // 1 to 5.
    for (const QString &row : marks())
        EXPECT_TRUE(row.endsWith(QStringLiteral(" 1 02/04/24 From ID 1 to 5"))) << qPrintable(row);
}

TEST_F(PeriodicReturnRun, NilReturnWhenNothingIsPending)
{
    // The only row is already sent and carries an earlier mark.
    insert(QStringLiteral("(1, 'Voucher', 'AB123456C', '2012-05-14', 5, NULL, 1, NULL, '')"));
    testsupport::execSql(
        qel, QStringLiteral("UPDATE Qelmoras SET PeriodEndSent = '16/01/24', SentRef = 'From ID 1 to 1'"));
    load();
    EXPECT_EQ(count, 0);
    // With nothing pending, the range is 0 to 0.
    EXPECT_EQ(minId, 0);
    EXPECT_EQ(maxId, 0);

    const PeriodicReturnWriter::Outcome outcome = run(QDate(2024, 3, 31));
    EXPECT_EQ(outcome.failure, Failure::None) << qPrintable(outcome.details);
    // Even with no pending rows a file is written: the header followed by NilReturn.
    EXPECT_EQ(returnFile(), QByteArray("Header|2024/03/31\r\nNilReturn\r\n"));
    EXPECT_EQ(readFile(temp + QStringLiteral("/ZV31032024-0931.log")), returnFile());
    // The earlier mark is left as it was.
    EXPECT_EQ(marks(), QStringList{"1 1 16/01/24 From ID 1 to 1"});
}

TEST_F(PeriodicReturnRun, FurtherRunsOverTheSameSnapshot)
{
    insertExample(*this);
    load();
    ASSERT_EQ(run().failure, Failure::None);
    // A run in the same minute replaces the log copy.
    QFile::remove(temp + QStringLiteral("/ZV15032024-0931.log"));
    QFile junk(temp + QStringLiteral("/ZV15032024-0931.log"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("something else entirely\r\n");
    junk.close();
    ASSERT_EQ(run().failure, Failure::None);
    EXPECT_EQ(logCopies(), QStringList{"ZV15032024-0931.log"});
    EXPECT_EQ(readFile(temp + QStringLiteral("/ZV15032024-0931.log")), kExampleReturn);

    // Events pending since the load wait for the next opening; a later run marks the same rows
    // with its own day and the same range.
    insert(QStringLiteral("(40, 'Voucher', 'AA000005D', '2010-01-01', 1, NULL, 0, NULL, '')"));
    now = QDateTime(QDate(2024, 4, 3), QTime(14, 5));
    ASSERT_EQ(run(QDate(2024, 3, 31)).failure, Failure::None);
    // The same lines as before, with the new period end in the header.
    EXPECT_EQ(returnFile(), QByteArray(kExampleReturn).replace("2024/03/15", "2024/03/31"));
    // The range stays 7 to 31, and rows this writer marked before are marked again rather than
    // reported as changed.
    QStringList expected = kExampleMarked;
    expected.replaceInStrings(QStringLiteral("02/04/24"), QStringLiteral("03/04/24"));
    expected << QStringLiteral("40 0 - -");
    EXPECT_EQ(marks(), expected);
    // A new period end and minute give a second log copy beside the first.
    EXPECT_EQ(logCopies(), (QStringList{"ZV15032024-0931.log", "ZV31032024-1405.log"}));
}

TEST_F(PeriodicReturnRun, AFailedLogCopyLeavesTheReturnAndTheMarks)
{
    insertExample(*this);
    load();
    // Without C:\temp the copy fails, yet the run succeeds with the return written and the rows
    // marked.
    QDir(temp).removeRecursively();
    PeriodicReturnWriter::Outcome outcome = run();
    EXPECT_EQ(outcome.failure, Failure::None);
    EXPECT_FALSE(outcome.logCopied);
    EXPECT_EQ(returnFile(), kExampleReturn);
    EXPECT_EQ(marks(), kExampleMarked);

    QFile::remove(env.prefix() + QStringLiteral("/dosdevices/c:")); // no drive C: at all
    // Even with no drive C:, only logCopied reports the loss.
    outcome = run();
    EXPECT_EQ(outcome.failure, Failure::None);
    EXPECT_FALSE(outcome.logCopied);
}

// The file keeps the letter case of the name it already has.
TEST_F(PeriodicReturnRun, ReplacesTheReturnWhateverTheCaseOfItsName)
{
    insertExample(*this);
    // The old file is named in lower case with an upper-case extension.
    writeOldReturn(QStringLiteral("irreturn.TXT"));
    load();
    ASSERT_EQ(run().failure, Failure::None);
    // No second file with the usual letter case appears.
    EXPECT_EQ(QDir(returns).entryList(QDir::Files), QStringList{"irreturn.TXT"});
    EXPECT_EQ(readFile(returns + QStringLiteral("/irreturn.TXT")), kExampleReturn);
}

// Amounts are rounded to pence once, from the number the register holds.
TEST_F(PeriodicReturnRun, AmountsAreRoundedOnceFromTheStoredNumber)
{
    // Row 3, -1.005, rounds away from zero to -1.01, and row 4 holds row 1's digits as text and
    // gives the same 2.00. Row 5 is the largest whole amount that fits, since row 47 below, one
    // more, is refused.
    insert(QStringLiteral("(1, 'Voucher', 'AA000001A', NULL, 2.004999, NULL, 0, NULL, ''),"
                          "(2, 'Voucher', 'AA000002A', NULL, 2.675, NULL, 0, NULL, ''),"
                          "(3, 'Voucher', 'AA000003A', NULL, -1.005, NULL, 0, NULL, ''),"
                          "(4, 'Voucher', 'AA000004A', NULL, '2.004999', NULL, 0, NULL, ''),"
                          "(5, 'Voucher', 'AA000005A', NULL, 922337203685477, NULL, 0, NULL, '')"));
    load();
    ASSERT_EQ(run().failure, Failure::None);
    EXPECT_EQ(returnFile(), QByteArray("Header|2024/03/15\r\n"
                                       "Voucher|AA000001A||2.00\r\n"
                                       "Voucher|AA000002A||2.68\r\n"
                                       "Voucher|AA000003A||-1.01\r\n"
                                       "Voucher|AA000004A||2.00\r\n"
                                       "Voucher|AA000005A||922337203685477.00\r\n"));
}

// An entry whose line would break the return stops the run before anything is written or
// marked, named so that it can be found and corrected.
TEST_F(PeriodicReturnRun, AnEntryThatWouldBreakTheReturnStopsTheRunNamed)
{
    // Each row carries one value that would break its line or that its field cannot hold; the
    // message must begin with the row's ID, CRN and field.
    const struct
    {
        const char *row;
        const char *named;
    } cases[] = {
        {"(40, 'Endowment', 'AB000040C', '2006-05-01', 1, NULL, 0, 'R-1' || char(13, 10) || 'NilReturn', "
         "'3')",
         "the entry ID 40, CRN \"AB000040C\": its Ref holds a line break"},
        {"(41, 'RAA', 'AB|00041C', '2006-05-01', 1, NULL, 0, NULL, '')",
         "the entry ID 41, CRN \"AB|00041C\": its CRN holds a \"|\""},
        {"(42, 'Voucher', 'AB000042C', '2006-05-01', 1e20, NULL, 0, NULL, '')",
         "the entry ID 42, CRN \"AB000042C\": its Amount holds more than"},
        // Whole amounts sit in the money column as integers: never written as the ceiling.
        {"(44, 'Voucher', 'AB000044C', '2006-05-01', 10000000000000000, NULL, 0, NULL, '')",
         "the entry ID 44, CRN \"AB000044C\": its Amount holds more than"},
        {"(45, 'RAA', 'AB000045C', '2006-05-01', -10000000000000000, NULL, 0, NULL, '')",
         "the entry ID 45, CRN \"AB000045C\": its Amount holds more than"},
        {"(46, 'Endowment', 'AB000046C', '2006-05-01', 123456789012345678, NULL, 0, NULL, '3')",
         "the entry ID 46, CRN \"AB000046C\": its Amount holds more than"},
        {"(47, 'Voucher', 'AB000047C', '2006-05-01', 922337203685478, NULL, 0, NULL, '')",
         "the entry ID 47, CRN \"AB000047C\": its Amount holds more than"},
        {"(43, 'TransferedIn', 'AB000043C', '2015-02-29', 1, NULL, 0, NULL, '')",
         "the entry ID 43, CRN \"AB000043C\": its DOB holds \"2015-02-29\", which is no date"},
    };
    insertExample(*this);
    writeOldReturn();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // The rows and the connection are closed and the load repeated, so that the snapshot
        // includes the new row.
        insert(QString::fromUtf8(c.row));
        rows.close();
        cn.close();
        load();
        const PeriodicReturnWriter::Outcome outcome = run();
        EXPECT_EQ(outcome.failure, Failure::Entry);
        EXPECT_TRUE(outcome.refusal.startsWith(QString::fromUtf8(c.named))) << qPrintable(outcome.refusal);
        // The old return is untouched, with no temporary file left beside it, hidden ones
        // included.
        EXPECT_EQ(returnFile(), kOldReturn);
        EXPECT_EQ(QDir(returns).entryList(QDir::Files | QDir::Hidden), QStringList{"IRReturn.txt"});
        EXPECT_TRUE(logCopies().isEmpty());
        // Only the six example rows are compared; the faulty row is deleted below before the next
        // case.
        EXPECT_EQ(marks().mid(0, 6), kExampleUnmarked);
        testsupport::execSql(qel, QStringLiteral("DELETE FROM Qelmoras WHERE ID >= 40"));
    }
}

// The register read-only when the window opened and writable at the run: the run reopens it,
// and an amount edited meanwhile is still found changed rather than marked as sent.
TEST_F(PeriodicReturnRun, ARowEditedWhileTheRegisterWasReopenedIsNotMarked)
{
    insertExample(*this);
    writeOldReturn();
    {
        // The load opens the register while it is write-protected; the protection ends with the
        // scope, before the run.
        testsupport::WriteProtection protection(qel);
        if (!protection.holds())
            GTEST_SKIP() << "this system cannot write-protect a file against the tests";
        load();
    }
    // Row 7's amount changes after the snapshot was taken, so the run must find the row changed.
    testsupport::execSql(qel, QStringLiteral("UPDATE Qelmoras SET Amount = 99.99 WHERE ID = 7"));

    const PeriodicReturnWriter::Outcome outcome = run();
    EXPECT_EQ(outcome.failure, Failure::RowChanged) << qPrintable(outcome.details);
    // The details begin with the changed row's ID.
    EXPECT_TRUE(outcome.details.startsWith(QStringLiteral("ID 7, "))) << qPrintable(outcome.details);
    EXPECT_EQ(returnFile(), kOldReturn);
    EXPECT_EQ(marks(), kExampleUnmarked);
}

// The register refuses the marks after the new return has replaced the old one, and the old one
// cannot be put back: the outcome says so, rather than that the old file is as it was.
TEST_F(PeriodicReturnRun, ACommitThatFailsWhenTheOldFileCannotBePutBackSaysSo)
{
    insertExample(*this);
    writeOldReturn();
    load();
    std::optional<testsupport::WriteProtection> lockedFolder;
    PeriodicReturnWriter writer(cn, rows, inputs());
    // At FileInPlace the new file has replaced the old one and the marks are not yet committed.
    writer.setStageHook([&](PeriodicReturnWriter::Stage stage) {
        if (stage != PeriodicReturnWriter::Stage::FileInPlace)
            return;
        hold("BEGIN; SELECT count(*) FROM Qelmoras;"); // the commit waits for this reader, then fails
        lockedFolder.emplace(returns);                 // and the old file cannot be written back
    });
    const PeriodicReturnWriter::Outcome outcome = writer.run();
    // Creating a file in the folder while the protection is still held shows whether it really
    // held.
    const bool folderWasLocked =
        lockedFolder && !QFile(returns + QStringLiteral("/x")).open(QIODevice::WriteOnly);
    // The reader and the lock are let go before the checks, so that the register and the folder
    // can be read and cleaned up.
    lockedFolder.reset();
    release();
    if (!folderWasLocked)
        GTEST_SKIP() << "this system cannot write-protect a folder against the tests";

    EXPECT_EQ(outcome.failure, Failure::RegisterAfterReplacing) << qPrintable(outcome.details);
    EXPECT_TRUE(outcome.details.contains(QStringLiteral("could not be put back")))
        << qPrintable(outcome.details);
    // The new return stays in place, with no mark and no log copy.
    EXPECT_EQ(returnFile(), kExampleReturn);
    EXPECT_EQ(marks(), kExampleUnmarked);
    EXPECT_TRUE(logCopies().isEmpty());
}

// A return that is a link is replaced where it points, also through a relative link that leaves
// the drive's folder; a return that could not be written into is not replaced.
TEST_F(PeriodicReturnRun, AReturnBehindALinkIsReplacedWhereItPointsAndAReadOnlyOneIsNot)
{
    insertExample(*this);
    // The real file sits outside the drive folders and is reached only through the link.
    const QString shared = env.root() + QStringLiteral("/shared");
    QDir().mkpath(shared);
    {
        QFile old(shared + QStringLiteral("/IRReturn.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOldReturn);
    }
    // R:\Returns\IRReturn.txt -> ../../shared/IRReturn.txt, read from the drive's true folder.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../../shared/IRReturn.txt"), returns + QStringLiteral("/IRReturn.txt")));
    load();
    {
        testsupport::WriteProtection protection(shared + QStringLiteral("/IRReturn.txt"));
        if (protection.holds()) {
            // With the target read-only the run is refused before marking, and the target keeps
            // its old bytes.
            const PeriodicReturnWriter::Outcome refused = run();
            EXPECT_EQ(refused.failure, Failure::ReturnFile);
            EXPECT_TRUE(refused.details.contains(QStringLiteral("cannot be written")))
                << qPrintable(refused.details);
            EXPECT_EQ(readFile(shared + QStringLiteral("/IRReturn.txt")), kOldReturn);
            EXPECT_EQ(marks(), kExampleUnmarked);
        } else {
            ADD_FAILURE() << "this system cannot write-protect a file against the tests";
        }
    }
    const PeriodicReturnWriter::Outcome outcome = run();
    EXPECT_EQ(outcome.failure, Failure::None) << qPrintable(outcome.details);
    // The link itself survives; only its target's content is replaced.
    EXPECT_TRUE(QFileInfo(returns + QStringLiteral("/IRReturn.txt")).isSymLink());
    EXPECT_EQ(readFile(shared + QStringLiteral("/IRReturn.txt")), kExampleReturn);
    EXPECT_EQ(marks(), kExampleMarked);
}

// The log copy and the re-created return are copies over a file: written where a link points,
// and never over a file that could not be written into.
TEST(CopyOver, ReplacesWhereALinkPointsAndNeverAReadOnlyFile)
{
    // copyOver is a static helper and is tested apart from any run.
    testsupport::Environment env;
    const QString from = env.root() + QStringLiteral("/from.txt");
    const QString shared = env.root() + QStringLiteral("/shared");
    const QString folder = env.root() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(folder));
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new\r\n");
        QFile old(shared + QStringLiteral("/ZV.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    const QString to = folder + QStringLiteral("/ZV.log");
    ASSERT_TRUE(QFile::link(QStringLiteral("../shared/ZV.log"), to));
    {
        testsupport::WriteProtection protection(shared + QStringLiteral("/ZV.log"));
        if (protection.holds()) {
            // A read-only target behind the link refuses the copy and keeps its content.
            EXPECT_FALSE(PeriodicReturnWriter::copyOver(from, to));
            EXPECT_EQ(readFile(shared + QStringLiteral("/ZV.log")), QByteArray("old\r\n"));
        } else {
            ADD_FAILURE() << "this system cannot write-protect a file against the tests";
        }
    }
    EXPECT_TRUE(PeriodicReturnWriter::copyOver(from, to));
    EXPECT_TRUE(QFileInfo(to).isSymLink());
    EXPECT_EQ(readFile(shared + QStringLiteral("/ZV.log")), QByteArray("new\r\n"));
    // An empty destination path fails rather than writing anywhere.
    EXPECT_FALSE(PeriodicReturnWriter::copyOver(from, QString()));
}

// A failure at any step leaves the earlier file, no mark and no log copy; once its cause is gone,
// a run over the same snapshot goes through.
struct FailureCase
{
    const char *name;
    Failure failure;
    std::function<void(World &)> breakIt; // after the load
    std::function<void(World &)> mendIt;  // empty: the snapshot must be taken again
    bool needsPermissions = false;        // file permissions do not stop the superuser
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunFailures : public ::testing::TestWithParam<FailureCase>, public World
{
};

TEST_P(RunFailures, LeaveTheOldFileAndNoMarks)
{
    const FailureCase &c = GetParam();
    // The superuser is not stopped by permission bits, so these cases would not fail.
    if (c.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "running as the superuser";
    insertExample(*this);
    writeOldReturn();
    load();
    // The fault is made after the load, so the snapshot still holds the original rows.
    c.breakIt(*this);

    const PeriodicReturnWriter::Outcome outcome = run();
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_FALSE(outcome.details.isEmpty());
    EXPECT_FALSE(outcome.logCopied);
    // The first case removes the folder itself, so its contents are checked only while it exists.
    if (QDir(returns).exists()) {
        EXPECT_EQ(returnFile(), kOldReturn);
        EXPECT_EQ(QDir(returns).entryList(QDir::Files | QDir::Hidden), QStringList{"IRReturn.txt"});
    }
    EXPECT_TRUE(logCopies().isEmpty());
    for (const QString &row : marks())
        EXPECT_FALSE(row.contains(QStringLiteral("From ID"))) << qPrintable(row);
    // The RowChanged cases change the register itself (row 12 is deleted in one of them), so for
    // them only the absence of marks, checked above, applies.
    if (c.failure != Failure::RowChanged) {
        EXPECT_EQ(marks(), kExampleUnmarked);
    }

    // Without a mend the snapshot is stale, so no second run is made over it.
    if (!c.mendIt)
        return;
    c.mendIt(*this);
    // The same snapshot, unchanged since the load, now goes through.
    const PeriodicReturnWriter::Outcome again = run();
    EXPECT_EQ(again.failure, Failure::None) << qPrintable(again.details);
    EXPECT_EQ(returnFile(), kExampleReturn);
    EXPECT_EQ(marks(), kExampleMarked);
}

// BEGIN IMMEDIATE takes the register's write lock, and a reader inside an open transaction keeps
// the commit from completing.
INSTANTIATE_TEST_SUITE_P(
    Steps, RunFailures,
    ::testing::Values(
        FailureCase{"returns folder missing", Failure::ReturnFile,
                    [](World &t) { QDir(t.returns).removeRecursively(); },
                    [](World &t) { QDir().mkpath(t.returns); }},
        FailureCase{"returns drive not linked",
                    Failure::ReturnFile,
                    [](World &t) { QFile::remove(t.env.prefix() + QStringLiteral("/dosdevices/r:")); },
                    {}},
        FailureCase{"returns folder read-only", Failure::ReturnFile,
                    [](World &t) { QFile::setPermissions(t.returns, QFile::ReadOwner | QFile::ExeOwner); },
                    [](World &t) {
                        // Restores write access so that the second run can create its file.
                        QFile::setPermissions(t.returns,
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    },
                    true},
        FailureCase{"a row deleted elsewhere",
                    Failure::RowChanged,
                    [](World &t) {
                        // The snapshot still lists row 12, and the run must notice that it is
                        // gone.
                        testsupport::execSql(t.qel, QStringLiteral("DELETE FROM Qelmoras WHERE ID = 12"));
                    },
                    {}},
        FailureCase{"an amount changed elsewhere",
                    Failure::RowChanged,
                    [](World &t) {
                        // Row 7 is in the snapshot with its old amount.
                        testsupport::execSql(t.qel,
                                             QStringLiteral("UPDATE Qelmoras SET Amount = 99 WHERE ID = 7"));
                    },
                    {}},
        FailureCase{"the register refuses the third mark", Failure::Register,
                    [](World &t) {
                        // Rows are marked in snapshot order (Bonus 31, Endowment 30, RAA 12), so
                        // the trigger aborts the third update, and the two marks before it must
                        // not remain.
                        testsupport::execSql(t.qel,
                                             QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Qelmoras "
                                                            "WHEN OLD.ID = 12 BEGIN SELECT RAISE(ABORT, "
                                                            "'refused by the test'); END;"));
                    },
                    [](World &t) { testsupport::execSql(t.qel, QStringLiteral("DROP TRIGGER refuse")); }},
        FailureCase{"the register locked by another program's write", Failure::Register,
                    [](World &t) { t.hold("BEGIN IMMEDIATE"); }, [](World &t) { t.release(); }},
        FailureCase{"the commit blocked by another program's read", Failure::Register,
                    [](World &t) { t.hold("BEGIN; SELECT count(*) FROM Qelmoras;"); },
                    [](World &t) { t.release(); }}));

} // namespace
