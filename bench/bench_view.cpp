// Times the enquiry grid over a large register: filling it (connection, query, copy of the
// rows as cell texts into the grid's model) and sorting it by a text column and by a number
// column, both on the bare model and through the open window. Beside each, its bound: the same
// query read with sqlite3 into the same cell texts, and a sort of the same keys with
// std::stable_sort that puts the rows in their new order. The bound's cells are compared with
// the grid's after every step; a bound that gives other cells makes the bench fail. Each step
// runs several times; the median is printed with its range, its ratio to the bound and the
// time a user would notice (the target). Ends with the process's peak memory.
//
//   qel_bench_view [rows [runs]]        (default 100000 rows, 3 runs)

#include "BenchSupport.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/JetDialect.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/StoredForm.h"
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::Statement;
using bench::Times;

constexpr int kCrn = 2;    // a text column
constexpr int kAmount = 4; // a number column

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // ru_maxrss is in kilobytes on Linux
}

// The times of each step over all runs, in the order the steps first ran, with the bound's
// times of the step that bounds it.
class Timings
{
public:
    void add(const std::string &step, qint64 ms, qint64 targetMs = 0, const std::string &bound = {})
    {
        if (!m_runs.count(step))
            m_order.push_back(step);
        m_runs[step].add(ms);
        m_target[step] = targetMs;
        m_boundOf[step] = bound;
    }
    void addBound(const std::string &bound, qint64 ms) { m_bounds[bound].add(ms); }

    bool print() const
    {
        bool allMet = true;
        for (const std::string &step : m_order) {
            const Times &t = m_runs.at(step);
            std::printf("%-46s %16s ms", step.c_str(), t.text().constData());
            const std::string &bound = m_boundOf.at(step);
            if (!bound.empty() && m_bounds.count(bound)) {
                const Times &b = m_bounds.at(bound);
                std::printf("  bound %4lld ms, ratio %5.2f", static_cast<long long>(b.median()),
                            bench::ratio(t, b));
            }
            if (const qint64 target = m_target.at(step); target > 0) {
                std::printf("  target < %lld ms: %s", static_cast<long long>(target),
                            t.median() < target ? "met" : "MISSED");
                allMet = allMet && t.median() < target;
            }
            std::printf("\n");
        }
        return allMet;
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, Times> m_runs;
    std::map<std::string, qint64> m_target;
    std::map<std::string, std::string> m_boundOf;
    std::map<std::string, Times> m_bounds;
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

// ---------------------------------------------------------------------------------------------
// The bound

// An amount in ten-thousandths as the grid writes a number: no trailing zeros.
QString decimalText(std::int64_t t)
{
    QString text = QString::number(t / 10000);
    if (t < 0 && t > -10000)
        text.prepend(QLatin1Char('-'));
    if (const std::int64_t fraction = t < 0 ? -(t % 10000) : t % 10000) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

// A stored date "yyyy-mm-dd[ hh:mm:ss]" as "dd/mm/yyyy[ hh:mm:ss]"; empty when it is no such text.
QString dateText(const char *s, int size)
{
    const auto digit = [s](int i) { return s[i] >= '0' && s[i] <= '9'; };
    if ((size != 10 && size != 19) || s[4] != '-' || s[7] != '-')
        return QString();
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digit(i))
            return QString();
    const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    if (!QDate::isValid(year, (s[5] - '0') * 10 + (s[6] - '0'), (s[8] - '0') * 10 + (s[9] - '0')))
        return QString();
    const char shown[10] = {s[8], s[9], '/', s[5], s[6], '/', s[0], s[1], s[2], s[3]};
    QString text = QString::fromLatin1(shown, 10);
    if (size == 19 && std::string_view(s + 10, 9) != " 00:00:00")
        text += QString::fromLatin1(s + 10, 9);
    return text;
}

// The text of one stored value of a column of the given kind, as the grid shows it.
QString cellText(sqlite3_stmt *q, int c, Value::Kind kind)
{
    const int type = sqlite3_column_type(q, c);
    if (type == SQLITE_NULL)
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(q, c));
    const int size = sqlite3_column_bytes(q, c);
    switch (kind) {
    case Value::Kind::Text:
        if (type == SQLITE_TEXT)
            return QString::fromUtf8(text, size);
        break;
    case Value::Kind::Integer:
        if (type == SQLITE_INTEGER)
            return QString::number(sqlite3_column_int64(q, c));
        break;
    case Value::Kind::Decimal:
        if (type == SQLITE_INTEGER && std::llabs(sqlite3_column_int64(q, c)) < 900000000000000LL)
            return QString::number(sqlite3_column_int64(q, c));
        if (type == SQLITE_FLOAT && std::fabs(sqlite3_column_double(q, c)) < 9e14)
            return decimalText(std::int64_t(std::round(sqlite3_column_double(q, c) * 10000.0)));
        break;
    case Value::Kind::Boolean:
        if (type == SQLITE_INTEGER)
            return sqlite3_column_int64(q, c) ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case Value::Kind::Date:
        if (type == SQLITE_TEXT) {
            QString date = dateText(text, size);
            if (!date.isEmpty())
                return date;
        }
        break;
    default:
        break;
    }
    // Not in these registers: as the program reads any other stored value.
    const QVariant stored = type == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(q, c)))
                            : type == SQLITE_FLOAT ? QVariant(sqlite3_column_double(q, c))
                                                   : QVariant(QString::fromUtf8(text, size));
    return StoredForm::read(stored, kind).toText();
}

struct Cells
{
    int fields = 0;
    int rows = 0;
    QList<QString> cells; // row after row, as the grid holds them
};

// The query, as the program runs it, read with sqlite3 into cell texts.
Cells readCells(const QString &file, const QString &query)
{
    const bench::Db db(file);
    const Statement q(db, JetDialect::translate(query, {}).toUtf8());
    Cells grid;
    grid.fields = sqlite3_column_count(q.get());
    std::vector<Value::Kind> kinds;
    for (int c = 0; c < grid.fields; ++c) {
        const char *declared = sqlite3_column_decltype(q.get(), c);
        kinds.push_back(StoredForm::kindOfDeclaredType(QString::fromLatin1(declared ? declared : "")));
    }
    while (q.step()) {
        for (int c = 0; c < grid.fields; ++c)
            grid.cells.append(cellText(q.get(), c, kinds[std::size_t(c)]));
        ++grid.rows;
    }
    return grid;
}

// The generic order's key of a cell: empty, then numbers by value, then texts without regard to
// letter case.
struct Key
{
    int rank = 0;
    double number = 0;
    QString folded;
};

Key keyOf(const QString &cell)
{
    Key key;
    const QStringView s = QStringView(cell).trimmed();
    if (s.isEmpty())
        return key;
    qsizetype i = s.front() == u'+' || s.front() == u'-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= u'0' && s[i] <= u'9')
            digits = true;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    bool ok = false;
    if (digits && i == s.size())
        key.number = s.toDouble(&ok);
    if (ok) {
        key.rank = 1;
        return key;
    }
    key.rank = 2;
    key.folded = cell.toCaseFolded();
    return key;
}

int compare(const Key &a, const Key &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    return a.folded.compare(b.folded);
}

// The rows in the order of one field, equal cells keeping their order either way.
void sortCells(Cells &grid, int field, bool ascending)
{
    std::vector<Key> keys;
    keys.reserve(std::size_t(grid.rows));
    for (int r = 0; r < grid.rows; ++r)
        keys.push_back(keyOf(grid.cells.at(qsizetype(r) * grid.fields + field)));
    std::vector<int> order(std::size_t(grid.rows));
    std::iota(order.begin(), order.end(), 0);
    const int sign = ascending ? 1 : -1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sign * compare(keys[std::size_t(a)], keys[std::size_t(b)]) < 0;
    });
    QList<QString> sorted;
    sorted.reserve(grid.cells.size());
    for (const int r : order)
        for (int f = 0; f < grid.fields; ++f)
            sorted.append(std::move(grid.cells[qsizetype(r) * grid.fields + f]));
    grid.cells = std::move(sorted);
}

bool sameCells(const EnquiryGrid &grid, const Cells &bound)
{
    if (grid.rowCount() != bound.rows || grid.fieldCount() != bound.fields)
        return false;
    for (int r = 0; r < bound.rows; ++r)
        for (int f = 0; f < bound.fields; ++f)
            if (grid.cell(r, f) != bound.cells.at(qsizetype(r) * bound.fields + f))
                return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The program

// One filling as the window makes it, with its two halves timed apart.
EnquiryGrid readGrid(const QString &sql, Timings &timings)
{
    QElapsedTimer timer;
    timer.start();
    Connection cn;
    cn.open(GetConnectionString(QStringLiteral("QEL")));
    Recordset rs;
    rs.open(sql, cn);
    timings.add("  of which: open and run the query", timer.restart());
    EnquiryGrid grid;
    grid.fill(rs);
    rs.close();
    cn.close();
    timings.add("  of which: copy the rows as cell texts", timer.restart());
    return grid;
}

struct Sort
{
    const char *step;
    const char *bound;
    int field;
    EnquiryGrid::SortOrder order;
};

const Sort kSorts[] = {
    {"sort the model by CRN (text), ascending", "crn asc", kCrn, EnquiryGrid::Ascending},
    {"sort the model by CRN (text), descending", "crn desc", kCrn, EnquiryGrid::Descending},
    {"sort the model by Amount (number), ascending", "amount asc", kAmount, EnquiryGrid::Ascending},
    {"sort the model by Amount (number), descending", "amount desc", kAmount, EnquiryGrid::Descending},
};

// The model filled and sorted, each step beside its bound; false when a bound's cells differ.
bool timeModel(const QString &file, int rows, Timings &timings)
{
    EnquiryGridModel model;
    QElapsedTimer timer;
    timer.start();
    model.setGrid(readGrid(EnquiryGrid::allQuery(), timings));
    timings.add("fill the model, all records", timer.restart(), 1000, "all");
    Cells bound = readCells(file, EnquiryGrid::allQuery());
    timings.addBound("all", timer.restart());
    bool same = sameCells(model.grid(), bound);
    if (model.rowCount() != rows)
        std::printf("unexpected row count %d\n", model.rowCount());
    for (const Sort &sort : kSorts) {
        timer.restart();
        model.sortByField(sort.field, sort.order);
        timings.add(sort.step, timer.restart(), 500, sort.bound);
        sortCells(bound, sort.field, sort.order == EnquiryGrid::Ascending);
        timings.addBound(sort.bound, timer.restart());
        same = sameCells(model.grid(), bound) && same;
    }
    timer.restart();
    const Cells pending = readCells(file, EnquiryGrid::pendingQuery());
    timings.addBound("pending", timer.restart());
    EnquiryGridModel pendingModel;
    Timings unused;
    pendingModel.setGrid(readGrid(EnquiryGrid::pendingQuery(), unused));
    return sameCells(pendingModel.grid(), pending) && same;
}

// The window as the user meets it: opened on the pending records, "See all", header clicks.
void timeWindow(int rows, Timings &timings)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<frmQELView> window = frmQELView::showWindow();
    QApplication::processEvents();
    timings.add("window: open on the pending records", timer.restart(), 1000, "pending");
    auto *seeAll = window->findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *view = window->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1"));
    seeAll->click();
    QApplication::processEvents();
    timings.add("window: \"See all\"", timer.restart(), 1000, "all");
    QHeaderView *header = view->horizontalHeader();
    emit header->sectionClicked(kCrn);
    QApplication::processEvents();
    timings.add("window: header click on CRN (text)", timer.restart(), 500, "crn asc");
    emit header->sectionClicked(kAmount);
    QApplication::processEvents();
    timings.add("window: header click on Amount (number)", timer.restart(), 500, "amount asc");
    emit header->sectionClicked(kAmount);
    QApplication::processEvents();
    timings.add("window: the same click again (descending)", timer.restart(), 500, "amount desc");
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
    std::printf("register of %d rows made in %lld ms; %d runs, medians (least..most)\n", rows,
                static_cast<long long>(timer.elapsed()), runs);

    Timings timings;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        same = timeModel(file, rows, timings) && same;
        timeWindow(rows, timings);
    }
    DatabaseSettings::setCurrent(nullptr);

    const bool met = timings.print();
    std::printf("the bound's cells are the grid's after every step: %s\n", same ? "yes" : "NO");
    std::printf("peak memory %ld MB\n", peakMemoryMb());
    if (!bench::sameOutput("enquiry grid", same))
        return bench::kOutputDiffers;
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
