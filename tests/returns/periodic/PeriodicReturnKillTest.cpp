// A run stopped dead at any point leaves the old return and no marks, the new return and no
// marks, or the new return and all marks. The run happens in a child process (this program,
// started again on the test below it), which stops at a chosen point and is killed there.
#include "data/Connection.h"
#include "data/Recordset.h"
#include "returns/periodic/PendingEvents.h"
#include "returns/periodic/PeriodicReturnWriter.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Stage = PeriodicReturnWriter::Stage;

// The return already in the folder before each kill; a kill before the file is put in place must
// leave exactly these bytes.
const QByteArray kOldReturn = "Header|2024/02/29\r\nNilReturn\r\n";
// Lines come sorted by kind, then reference; the Bonus row inserted in SetUp writes no line but is
// still marked.
const QByteArray kNewReturn = "Header|2024/03/15\r\n"
                              "RAA|AA000002A|2007/01/31|100.00|\r\n"
                              "Voucher|AA000001A|2006/05/01|250.00\r\n"
                              "Voucher|AA000003A|2008/09/10|25.50\r\n";

// These names travel to the child through its environment and come back in its output, so both
// processes must agree on them.
const char *stageName(Stage stage)
{
    switch (stage) {
    case Stage::Begun:
        return "begun";
    case Stage::LinesWritten:
        return "lines written";
    case Stage::RowsMarked:
        return "rows marked";
    case Stage::FileInPlace:
        return "file in place";
    case Stage::Committed:
        return "committed";
    }
    // Reached only for a value outside the enum, which then matches no stage.
    return "";
}

// Repeats the window's load, then runs the writer with a fixed period end and clock; the clock's 2
// April 2024 becomes the 02/04/24 mark checked below.
PeriodicReturnWriter::Outcome runOver(const QString &registerFile,
                                      const PeriodicReturnWriter::StageHook &hook)
{
    Connection cn;
    cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + registerFile);
    Recordset rows;
    PeriodicReturnWriter::Inputs in;
    in.minId = PendingEvents::idFrom(cn, PendingEvents::kMinIdQuery);
    in.maxId = PendingEvents::idFrom(cn, PendingEvents::kMaxIdQuery);
    PendingEvents::open(rows, cn);
    in.pendingCount = int(PendingEvents::listEntries(rows).size());
    in.periodEnd = QDate(2024, 3, 15);
    in.returnsPath = QStringLiteral("R:\\Returns\\");
    in.clock = [] { return QDateTime(QDate(2024, 4, 2), QTime(9, 31)); };
    PeriodicReturnWriter writer(cn, rows, in);
    writer.setStageHook(hook);
    return writer.run();
}

// The child: runs until the stage named in its environment, says so, and waits to be killed.
TEST(KillChild, RunsUntilStopped)
{
    // Only the parent test sets this, so a plain run of the suite skips the child.
    const QString stage = qEnvironmentVariable("QEL_KILL_STAGE");
    if (stage.isEmpty())
        GTEST_SKIP() << "started by the kill test only";
    runOver(qEnvironmentVariable("QEL_KILL_REGISTER"), [&](Stage s) {
        if (stage != QLatin1String(stageName(s)))
            return;
        // The flush matters because stdout goes to a pipe, and the parent waits for this text
        // before it kills.
        std::printf("\nstopped at %s\n", stageName(s));
        std::fflush(stdout);
        // pause() returns after any caught signal, so the loop keeps the child stopped until the
        // kill ends it.
        for (;;)
            pause();
    });
    // Reached only when run() returned without passing the named stage.
    FAIL() << "the run ended without reaching " << stage.toStdString();
}

// What must be on disk after a kill at stage: the new return or the old one, and all four rows
// marked or none.
struct KillCase
{
    Stage stage;
    bool newFile;
    bool marked;
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << stageName(c.stage);
}

class KillRun : public ::testing::TestWithParam<KillCase>
{
protected:
    void SetUp() override
    {
        // The fixture, and with it the register, is made afresh for each case, so one killed child
        // leaves nothing behind for the next.
        registerFile = env.programFolder() + QStringLiteral("/QEL.mdb");
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), registerFile);
        // The expected mark 'From ID 1 to 4' implies IDs 1 to 4; the Bonus row counts in the range
        // and in the marks.
        testsupport::execSql(
            registerFile,
            QStringLiteral(
                "INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, RecordOutput) VALUES "
                "('Voucher', 'AA000001A', '2006-05-01', 250, 0), ('RAA', 'AA000002A', '2007-01-31', 100, 0),"
                "('Voucher', 'AA000003A', '2008-09-10', 25.5, 0), ('Bonus', 'AA000004A', NULL, 1, 0);"));
        returns = env.addDrive('r') + QStringLiteral("/Returns");
        QDir().mkpath(returns);
        QDir().mkpath(env.addDrive('c') + QStringLiteral("/temp"));
        QFile old(returns + QStringLiteral("/IRReturn.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOldReturn);
    }

    QByteArray returnFile() const
    {
        QFile f(returns + QStringLiteral("/IRReturn.txt"));
        // A missing or unreadable file reads as empty, which matches neither expected return.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // How many rows carry the run's marks, and how many are still pending.
    std::pair<int, int> markedAndPending() const
    {
        // -1 for both counts stays when the register cannot be opened, so either comparison fails.
        std::pair<int, int> counts{-1, -1};
        {
            // Reads the register through SQLite on a connection of its own, apart from the
            // writer's, as another program would.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kill-check"));
            db.setDatabaseName(registerFile);
            if (db.open()) {
                QSqlQuery q(db);
                // sum() over the comparisons counts the rows holding exactly this run's marks, and
                // the rows still untouched.
                q.exec(
                    QStringLiteral("SELECT sum(RecordOutput = 1 AND PeriodEndSent = '02/04/24' AND SentRef = "
                                   "'From ID 1 to 4'), sum(RecordOutput = 0 AND PeriodEndSent IS NULL AND "
                                   "SentRef IS NULL) FROM Qelmoras"));
                if (q.next())
                    counts = {q.value(0).toInt(), q.value(1).toInt()};
            }
        }
        // Removed only once the scope has closed, when no database or query object still uses the
        // connection.
        QSqlDatabase::removeDatabase(QStringLiteral("kill-check"));
        return counts;
    }

    testsupport::Environment env;
    QString registerFile;
    QString returns;
};

TEST_P(KillRun, LeavesAConsistentReturnAndRegister)
{
    const KillCase &c = GetParam();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QEL_KILL_STAGE"), QLatin1String(stageName(c.stage)));
    environment.insert(QStringLiteral("QEL_KILL_REGISTER"), registerFile);
    child.setProcessEnvironment(environment);
    // Merging the channels lets the marker be read from one stream together with gtest's output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, limited to the child test.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KillChild.*")});
    ASSERT_TRUE(child.waitForStarted());

    const QByteArray marker = QByteArray("stopped at ") + stageName(c.stage);
    QByteArray output;
    // Waits a second at a time until the marker shows or the child ends; a child that ends first
    // fails the assert below, which prints its output.
    while (!output.contains(marker) && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        output += child.readAll();
    }
    ASSERT_TRUE(output.contains(marker)) << output.toStdString();
    // On Unix QProcess::kill sends SIGKILL, so the writer gets no chance to clean up.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // A killed process counts as a crash exit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(returnFile(), c.newFile ? kNewReturn : kOldReturn);
    EXPECT_EQ(markedAndPending(), c.marked ? std::make_pair(4, 0) : std::make_pair(0, 4));

    // The register is usable again at once, and a new run reports what is still pending.
    const PeriodicReturnWriter::Outcome again = runOver(registerFile, {});
    EXPECT_EQ(again.failure, PeriodicReturnWriter::Failure::None) << again.details.toStdString();
    // With the marks committed nothing is pending, so the rerun writes a nil return; otherwise it
    // writes the same four lines again.
    EXPECT_EQ(returnFile(), c.marked ? QByteArray("Header|2024/03/15\r\nNilReturn\r\n") : kNewReturn);
    // Either way all four rows end up marked with the same day and range, since the clock and the
    // IDs are fixed.
    EXPECT_EQ(markedAndPending(), std::make_pair(4, 0));
}

// Marks are committed only at the last stage: a kill just after RowsMarked still finds none, and a
// kill after FileInPlace finds the new file with no marks.
INSTANTIATE_TEST_SUITE_P(Points, KillRun,
                         ::testing::Values(KillCase{Stage::Begun, false, false},
                                           KillCase{Stage::LinesWritten, false, false},
                                           KillCase{Stage::RowsMarked, false, false},
                                           KillCase{Stage::FileInPlace, true, false},
                                           KillCase{Stage::Committed, true, true}));

} // namespace
