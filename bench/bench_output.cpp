// Times the periodic return over a register of pending events of every kind: a whole run as the
// window makes it (snapshot load, file, marks and log copy) against its bound in the same
// process, the least work that gives the same file and marks: the pending rows read in the
// return's order with one statement, their lines made, the return and its log copy written, and
// the same rows marked in one bulk UPDATE. Both files and the marks of both runs are compared;
// a bound that gives other output makes the bench fail. Each figure is the median of several
// runs, each on a fresh copy of the register; the window's load is timed too.
//
//   qel_bench_output [rows [runs]]        (default 10000 rows, 9 runs)

#include "BenchSupport.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "returns/periodic/PendingEvents.h"
#include "returns/periodic/PeriodicReturnFormat.h"
#include "returns/periodic/PeriodicReturnWriter.h"
#include "returns/periodic/frmQELOUTPUT.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

namespace {

using bench::Statement;
using bench::Times;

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

struct Bench
{
    testsupport::Environment env;
    PlainDatabaseSettings settings;
    QString templateFile;
    QString registerFile;
    QString returns;
    QString temp;
    // The time up to each stage of the run, and from the last one to its end.
    mutable Times steps[6];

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
            [&](PeriodicReturnWriter::Stage stage) { steps[int(stage)].add(step.restart()); });
        const PeriodicReturnWriter::Outcome outcome = writer.run();
        steps[5].add(step.restart());
        runMs = timer.elapsed();
        if (outcome.failure != PeriodicReturnWriter::Failure::None || !outcome.logCopied)
            std::printf("run failed: %s\n", qPrintable(outcome.details));
        QFile f(returns + QStringLiteral("/IRReturn.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The register's marks, row by row.
    QByteArray marks() const
    {
        const bench::Db db(registerFile);
        const Statement q(db, "SELECT ID, RecordOutput, PeriodEndSent, SentRef FROM Qelmoras ORDER BY ID");
        QByteArray out;
        while (q.step()) {
            for (int c = 0; c < 4; ++c)
                out += QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(q.get(), c))) + '|';
            out += '\n';
        }
        return out;
    }

    // The bound's file: the same rows read with one statement in the return's order, their lines
    // made by the return's own line rules, written to the return and its log copy, and the rows
    // marked in one statement, committed once the return is in place.
    QByteArray lowerBound(qint64 &ms) const
    {
        using namespace PeriodicReturnFormat;
        freshRegister();
        QElapsedTimer timer;
        timer.start();
        const bench::Db db(registerFile, SQLITE_OPEN_READWRITE);
        db.exec("BEGIN IMMEDIATE");
        QByteArray bytes;
        const auto add = [&bytes](const QString &line) {
            appendWindows1252(bytes, line);
            bytes += "\r\n";
        };
        add(headerLine(QDate(2024, 3, 31)));
        std::int64_t minId = 0;
        std::int64_t maxId = 0;
        {
            const Statement rows(db,
                                 "SELECT ID, Entity, CRN, DOB, Amount, DOD, Type, Ref FROM Qelmoras "
                                 "WHERE RecordOutput = 0 ORDER BY Entity COLLATE NOCASE, CRN COLLATE NOCASE");
            const auto text = [&rows](int c) {
                sqlite3_stmt *s = rows.get();
                if (sqlite3_column_type(s, c) == SQLITE_NULL)
                    return Value();
                return Value::text(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)));
            };
            const auto amount = [&rows](int c) {
                sqlite3_stmt *s = rows.get();
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    return Value::decimal(sqlite3_column_int64(s, c) * 10000);
                case SQLITE_FLOAT:
                    return Value::real(sqlite3_column_double(s, c));
                default:
                    return Value();
                }
            };
            bool first = true;
            while (rows.step()) {
                const std::int64_t id = sqlite3_column_int64(rows.get(), 0);
                minId = first ? id : std::min(minId, id);
                maxId = first ? id : std::max(maxId, id);
                first = false;
                if (const std::optional<QString> line =
                        eventLine({text(1), text(2), text(3), amount(4), text(5), text(6), text(7)}))
                    add(*line);
            }
            if (first)
                add(kNilReturn);
        }
        const Statement mark(db, "UPDATE Qelmoras SET RecordOutput = 1, PeriodEndSent = ?, SentRef = ? "
                                 "WHERE RecordOutput = 0");
        const QByteArray today = formatDdMmYy(platform::Clock::now().date()).toUtf8();
        const QByteArray sent = sentRef(std::int32_t(minId), std::int32_t(maxId)).toUtf8();
        sqlite3_bind_text(mark.get(), 1, today.constData(), int(today.size()), SQLITE_STATIC);
        sqlite3_bind_text(mark.get(), 2, sent.constData(), int(sent.size()), SQLITE_STATIC);
        mark.step();
        for (const QString &name :
             {returns + QStringLiteral("/IRReturn.txt"), temp + QStringLiteral("/ZV31032024-0931.log")}) {
            QSaveFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw std::runtime_error("the bound cannot write " + name.toStdString());
            if (name.endsWith(QLatin1String(".txt")))
                db.exec("COMMIT");
        }
        ms = timer.elapsed();
        return bytes;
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
    std::printf("register of %d pending rows; %d runs each, medians (least..most)\n", rows, runs);
    Times loads, wholes, bounds, windows;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        qint64 loadMs = 0;
        qint64 runMs = 0;
        const QByteArray bytes = bench.wholeRun(loadMs, runMs);
        const QByteArray logCopy = testsupport::readFile(bench.temp + QStringLiteral("/ZV31032024-0931.log"));
        const QByteArray marks = bench.marks();
        loads.add(loadMs);
        wholes.add(loadMs + runMs);
        qint64 boundMs = 0;
        const QByteArray boundBytes = bench.lowerBound(boundMs);
        bounds.add(boundMs);
        same = same && bytes == boundBytes && logCopy == boundBytes && marks == bench.marks();
        windows.add(bench.windowLoad());
    }
    std::printf("whole run (snapshot load, file, marks, log copy)  %s ms\n", wholes.text().constData());
    std::printf("  of which the snapshot load                      %s ms\n", loads.text().constData());
    const char *stepNames[6] = {"begin (old file read, lines made, transaction)",
                                "lines written",
                                "rows marked",
                                "file in place",
                                "committed",
                                "log copy"};
    for (int i = 0; i < 6; ++i)
        std::printf("    %-46s%s ms\n", stepNames[i], bench.steps[i].text().constData());
    std::printf("bound (rows read, lines made, files, one UPDATE)  %s ms\n", bounds.text().constData());
    std::printf("ratio %.2f; the same file, log copy and marks: %s\n", bench::ratio(wholes, bounds),
                same ? "yes" : "NO");
    std::printf("window load (connection, snapshot, list)          %s ms\n", windows.text().constData());
    if (!platform::MessageBox::calls().isEmpty())
        std::printf("message: %s\n", qPrintable(platform::MessageBox::calls().first().text));
    return bench::sameOutput("periodic return", same) ? 0 : bench::kOutputDiffers;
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
