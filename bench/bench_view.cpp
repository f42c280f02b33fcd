// Times the enquiry grid over a large register: filling it (connection, query, copy of the
// rows into the grid's model) and sorting it by a text column and by a number column, both on
// the bare model and through the open window. Each step runs several times; the median is
// judged against its target, as other work on the machine disturbs single runs. Ends with the
// process's peak memory.
//
//   qel_bench_view [rows [runs]]        (default 100000 rows, 3 runs)

#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "platform/MessageBox.h"
#include "register/EnquiryGrid.h"
#include "register/EnquiryGridModel.h"
#include "register/frmQELView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kCrn = 2;    // a text column
constexpr int kAmount = 4; // a number column

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // ru_maxrss is in kilobytes on Linux
}

// The times of each step over all runs, in the order the steps first ran.
class Timings
{
public:
    void add(const std::string &step, qint64 ms, qint64 targetMs)
    {
        if (!m_runs.count(step))
            m_order.push_back(step);
        m_runs[step].push_back(ms);
        m_target[step] = targetMs;
    }

    bool print() const
    {
        bool allMet = true;
        for (const std::string &step : m_order) {
            std::vector<qint64> runs = m_runs.at(step);
            std::sort(runs.begin(), runs.end());
            const qint64 median = runs[runs.size() / 2];
            const qint64 target = m_target.at(step);
            std::printf("%-46s median %6lld ms  (%lld..%lld)", step.c_str(), static_cast<long long>(median),
                        static_cast<long long>(runs.front()), static_cast<long long>(runs.back()));
            if (target > 0) {
                std::printf("  target < %lld ms: %s", static_cast<long long>(target),
                            median < target ? "met" : "MISSED");
                allMet = allMet && median < target;
            }
            std::printf("\n");
        }
        return allMet;
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<qint64>> m_runs;
    std::map<std::string, qint64> m_target;
};

// Rows of every kind; a third of them sent, with the run's fields filled in.
QString recordsSql(int rows)
{
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, MemberNo, PeriodEndSent, RecordOutput, Ref, "
               "SentRef, Type) SELECT "
               "CASE i % 6 WHEN 0 THEN 'Voucher' WHEN 1 THEN 'RAA' WHEN 2 THEN 'Exception' "
               "WHEN 3 THEN 'Endowment' WHEN 4 THEN 'TransferedIn' ELSE 'ChildDeath' END, "
               "printf('%s%s%06d_', char(65 + i % 26), char(65 + (i / 26) % 26), (i * 7919) % 1000000), "
               "date('2005-01-01', '+' || (i % 6000) || ' days'), "
               "((i * 104729) % 500000) / 100.0, "
               "(i * 31) % 20000, "
               "CASE WHEN i % 3 = 0 THEN '31/03/24' END, "
               "CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, "
               "NULL, "
               "CASE WHEN i % 3 = 0 THEN 'From ID ' || (i / 1000 * 1000 + 1) || ' to ' || (i / 1000 * 1000 + "
               "999) END, "
               "CASE i % 6 WHEN 2 THEN CAST(1 + i % 3 AS TEXT) WHEN 3 THEN CAST(i % 9 AS TEXT) ELSE '' END "
               "FROM n;")
        .arg(rows);
}

// One filling as the window makes it, with its two halves timed apart.
EnquiryGrid readGrid(const QString &sql, Timings &timings)
{
    QElapsedTimer timer;
    timer.start();
    Connection cn;
    cn.open(GetConnectionString(QStringLiteral("QEL")));
    Recordset rs;
    rs.open(sql, cn);
    timings.add("  of which: open and run the query", timer.restart(), 0);
    EnquiryGrid grid;
    grid.fill(rs);
    rs.close();
    cn.close();
    timings.add("  of which: copy the rows as cell texts", timer.restart(), 0);
    return grid;
}

void timeModel(int rows, Timings &timings)
{
    EnquiryGridModel model;
    QElapsedTimer timer;
    timer.start();
    model.setGrid(readGrid(EnquiryGrid::allQuery(), timings));
    timings.add("fill the model, all records", timer.restart(), 1000);
    if (model.rowCount() != rows)
        std::printf("unexpected row count %d\n", model.rowCount());
    model.sortByField(kCrn, EnquiryGrid::Ascending);
    timings.add("sort the model by CRN (text), ascending", timer.restart(), 500);
    model.sortByField(kCrn, EnquiryGrid::Descending);
    timings.add("sort the model by CRN (text), descending", timer.restart(), 500);
    model.sortByField(kAmount, EnquiryGrid::Ascending);
    timings.add("sort the model by Amount (number), ascending", timer.restart(), 500);
    model.sortByField(kAmount, EnquiryGrid::Descending);
    timings.add("sort the model by Amount (number), descending", timer.restart(), 500);
}

// The window as the user meets it: opened on the pending records, "See all", header clicks.
void timeWindow(int rows, Timings &timings)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<frmQELView> window = frmQELView::showWindow();
    QApplication::processEvents();
    timings.add("window: open on the pending records", timer.restart(), 1000);
    auto *seeAll = window->findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *view = window->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1"));
    seeAll->click();
    QApplication::processEvents();
    timings.add("window: \"See all\"", timer.restart(), 1000);
    QHeaderView *header = view->horizontalHeader();
    emit header->sectionClicked(kCrn);
    QApplication::processEvents();
    timings.add("window: header click on CRN (text)", timer.restart(), 500);
    emit header->sectionClicked(kAmount);
    QApplication::processEvents();
    timings.add("window: header click on Amount (number)", timer.restart(), 500);
    emit header->sectionClicked(kAmount);
    QApplication::processEvents();
    timings.add("window: the same click again (descending)", timer.restart(), 500);
    if (view->model()->rowCount() != rows)
        std::printf("unexpected row count %d\n", view->model()->rowCount());
    if (!platform::MessageBox::calls().isEmpty())
        std::printf("message: %s\n", qPrintable(platform::MessageBox::calls().first().details));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int run(int rows, int runs)
{
    testsupport::Environment env; // a temporary program folder; message boxes only recorded
    PlainDatabaseSettings settings;
    settings.database = QStringLiteral("K:\\");
    DatabaseSettings::setCurrent(&settings);

    QElapsedTimer timer;
    timer.start();
    const QString file = env.programFolder() + QStringLiteral("/QEL.mdb");
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), file);
    testsupport::execSql(file, recordsSql(rows));
    std::printf("register of %d rows made in %lld ms; %d runs\n", rows,
                static_cast<long long>(timer.elapsed()), runs);

    Timings timings;
    for (int i = 0; i < runs; ++i) {
        timeModel(rows, timings);
        timeWindow(rows, timings);
    }
    DatabaseSettings::setCurrent(nullptr);

    const bool met = timings.print();
    std::printf("peak memory %ld MB\n", peakMemoryMb());
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    try {
        return run(rows > 0 ? rows : 100000, runs > 0 ? runs : 3);
    } catch (const QelError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
