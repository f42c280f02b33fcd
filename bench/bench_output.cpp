// Times the periodic return over a register of pending events of every kind: a whole run as the
// window makes it (snapshot load, file, marks and log copy) against its lower bound in the same
// process (one bulk UPDATE of the same rows and the same bytes written), and the window's load.
// Each figure is the median of several runs, each on a fresh copy of the register.
//
//   qel_bench_output [rows [runs]]        (default 10000 rows, 9 runs)

#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "returns/periodic/PendingEvents.h"
#include "returns/periodic/PeriodicReturnWriter.h"
#include "returns/periodic/frmQELOUTPUT.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QSaveFile>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

constexpr double kTargetRatio = 3.0;

// Pending rows of the six kinds and one other; a few Null fields, as a real register has.
QString recordsSql(int rows)
{
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, DOD, MemberNo, RecordOutput, Ref, Type) "
               "SELECT "
               "CASE i % 7 WHEN 0 THEN 'Voucher' WHEN 1 THEN 'RAA' WHEN 2 THEN 'Exception' "
               "WHEN 3 THEN 'Endowment' WHEN 4 THEN 'TransferedIn' WHEN 5 THEN 'ChildDeath' ELSE 'Bonus' "
               "END, "
               "printf('%s%s%06d_', char(65 + i % 26), char(65 + (i / 26) % 26), (i * 7919) % 1000000), "
               "CASE WHEN i % 50 = 0 THEN NULL ELSE date('2005-01-01', '+' || (i % 6000) || ' days') END, "
               "((i * 104729) % 500000) / 100.0, "
               "CASE WHEN i % 7 = 5 THEN date('2020-01-01', '+' || (i % 1000) || ' days') END, "
               "(i * 31) % 20000, 0, "
               "CASE WHEN i % 3 = 0 THEN 'Ref-' || i END, "
               "CASE i % 7 WHEN 2 THEN CAST(1 + i % 3 AS TEXT) WHEN 3 THEN CAST(i % 9 AS TEXT) ELSE '' END "
               "FROM n;")
        .arg(rows);
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Bench
{
    testsupport::Environment env;
    PlainDatabaseSettings settings;
    QString templateFile;
    QString registerFile;
    QString returns;
    QString temp;
    // The time up to each stage of the run, and from the last one to its end.
    mutable std::vector<qint64> steps[6];

    explicit Bench(int rows)
    {
        settings.database = QStringLiteral("K:\\");
        DatabaseSettings::setCurrent(&settings);
        platform::Clock::setFixed(QDateTime(QDate(2024, 4, 2), QTime(9, 31)));
        templateFile = env.root() + QStringLiteral("/template.mdb");
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), templateFile);
        testsupport::execSql(templateFile, recordsSql(rows));
        registerFile = env.programFolder() + QStringLiteral("/QEL.mdb");
        returns = env.programFolder(); // GetReturnsPath() without a settings file
        temp = env.addDrive('c') + QStringLiteral("/temp");
        QDir().mkpath(temp);
    }
    ~Bench() { DatabaseSettings::setCurrent(nullptr); }

    void freshRegister() const
    {
        QFile::remove(registerFile);
        QFile::copy(templateFile, registerFile);
    }

    // The run as "&Create ASCII" makes it, with the window's load step before it.
    QByteArray wholeRun(qint64 &loadMs, qint64 &runMs) const
    {
        freshRegister();
        QElapsedTimer timer;
        timer.start();
        Connection cn;
        cn.open(GetConnectionString(QStringLiteral("QEL")));
        PeriodicReturnWriter::Inputs in;
        in.minId = PendingEvents::idFrom(cn, PendingEvents::kMinIdQuery);
        in.maxId = PendingEvents::idFrom(cn, PendingEvents::kMaxIdQuery);
        Recordset rows;
        PendingEvents::open(rows, cn);
        in.pendingCount = int(PendingEvents::listEntries(rows).size());
        loadMs = timer.restart();
        in.periodEnd = QDate(2024, 3, 31);
        in.returnsPath = GetReturnsPath();
        PeriodicReturnWriter writer(cn, rows, in);
        QElapsedTimer step;
        step.start();
        writer.setStageHook(
            [&](PeriodicReturnWriter::Stage stage) { steps[int(stage)].push_back(step.restart()); });
        const PeriodicReturnWriter::Outcome outcome = writer.run();
        steps[5].push_back(step.restart());
        runMs = timer.elapsed();
        if (outcome.failure != PeriodicReturnWriter::Failure::None || !outcome.logCopied)
            std::printf("run failed: %s\n", qPrintable(outcome.details));
        QFile f(returns + QStringLiteral("/IRReturn.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The least any run must do: mark the same rows in one statement and write the same bytes
    // to the return and its log copy.
    qint64 lowerBound(const QByteArray &bytes) const
    {
        freshRegister();
        QElapsedTimer timer;
        timer.start();
        Connection cn;
        cn.open(GetConnectionString(QStringLiteral("QEL")));
        {
            Transaction transaction(cn);
            QSqlQuery q(cn.database());
            q.prepare(QStringLiteral("UPDATE Qelmoras SET RecordOutput = 1, PeriodEndSent = ?, SentRef = ? "
                                     "WHERE RecordOutput = 0"));
            q.addBindValue(QStringLiteral("02/04/24"));
            q.addBindValue(QStringLiteral("From ID 1 to 10000"));
            if (!q.exec())
                std::printf("bulk update failed\n");
            for (const QString &name :
                 {returns + QStringLiteral("/IRReturn.txt"), temp + QStringLiteral("/ZV31032024-0931.log")}) {
                QSaveFile file(name);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                file.commit();
            }
            transaction.commit();
        }
        return timer.elapsed();
    }

    qint64 windowLoad() const
    {
        freshRegister();
        QElapsedTimer timer;
        timer.start();
        QPointer<frmQELOUTPUT> window = frmQELOUTPUT::showWindow();
        QApplication::processEvents();
        const qint64 ms = timer.elapsed();
        if (!window || window->findChild<QListWidget *>(QStringLiteral("List1"))->count() == 0)
            std::printf("the window listed nothing\n");
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ms;
    }
};

int run(int rows, int runs)
{
    Bench bench(rows);
    std::printf("register of %d pending rows; %d runs each, medians\n", rows, runs);
    std::vector<qint64> loads, wholes, bounds, windows;
    for (int i = 0; i < runs; ++i) {
        qint64 loadMs = 0;
        qint64 runMs = 0;
        const QByteArray bytes = bench.wholeRun(loadMs, runMs);
        loads.push_back(loadMs);
        wholes.push_back(loadMs + runMs);
        bounds.push_back(bench.lowerBound(bytes));
        windows.push_back(bench.windowLoad());
    }
    const qint64 whole = median(wholes);
    const qint64 bound = std::max<qint64>(median(bounds), 1);
    const double ratio = double(whole) / double(bound);
    std::printf("whole run (snapshot load, file, marks, log copy)  %6lld ms\n",
                static_cast<long long>(whole));
    std::printf("  of which the snapshot load                      %6lld ms\n",
                static_cast<long long>(median(loads)));
    const char *stepNames[6] = {"begin (old file read, lines made, transaction)",
                                "lines written",
                                "rows marked",
                                "file in place",
                                "committed",
                                "log copy"};
    for (int i = 0; i < 6; ++i)
        std::printf("    %-46s%6lld ms\n", stepNames[i], static_cast<long long>(median(bench.steps[i])));
    std::printf("lower bound (one bulk UPDATE, the same bytes)     %6lld ms\n",
                static_cast<long long>(bound));
    std::printf("ratio                                             %6.2f   target < %.1f: %s\n", ratio,
                kTargetRatio, ratio < kTargetRatio ? "met" : "MISSED");
    std::printf("window load (connection, snapshot, list)          %6lld ms\n",
                static_cast<long long>(median(windows)));
    if (!platform::MessageBox::calls().isEmpty())
        std::printf("message: %s\n", qPrintable(platform::MessageBox::calls().first().text));
    return ratio < kTargetRatio ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    try {
        return run(rows > 0 ? rows : 10000, runs > 0 ? runs : 9);
    } catch (const QelError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
