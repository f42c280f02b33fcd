// Times reading Access files.
//
// First, for each table of a genuine file (by default the sample of scripts/deps.sh, whose tables
// hold a few rows each), copying it into a connection's private database against libmdb's own
// reading of the same rows in this process, as a libmdb program reads a table: the file opened
// and its catalog read, then the rows fetched with every column bound. The connection's reader
// opens the file once, when the connection opens, and keeps it open; that is timed apart.
//
// Then the same for a table of a real office's size: the sample grown to 100,000 rows in a file
// of Access's own format. The ratio, judged against the target of 2x, is printed for both.
//
// Last, the look-up of one member's rows, as the annual return makes it for each member, on a
// copied table of 100,000 generated rows (served as an Access file's by qel_bench_access_server,
// unindexed, so that the copy must index the member number itself) against the same look-up on
// an SQLite table indexed on the member number; with the ratio, judged against 1.5x, and the plan
// of the look-up on the copy.
//
//   qel_bench_access [file.mdb [runs]]        (default: the sample, 5 runs)

#include "AccessStandIn.h"
#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <mdbtools.h>

namespace {

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString jetString(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
        .arg(path);
}

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

Handle openWithLibmdb(const QString &file)
{
    Handle mdb(mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw std::runtime_error("libmdb cannot open the file");
    return mdb;
}

// libmdb's own reading of a table's rows, every column bound as mdb-export binds them, or with
// none bound (the rows found and taken apart, no value converted).
qint64 readWithLibmdb(MdbHandle *mdb, const QString &table, bool bind = true)
{
    const QByteArray name = table.toUtf8();
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || name != entry->object_name)
            continue;
        MdbTableDef *def = mdb_read_table(entry);
        mdb_read_columns(def);
        std::vector<std::vector<char>> bound(def->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(def->num_cols);
        for (unsigned c = 0; c < def->num_cols && bind; ++c) {
            // libmdb cannot convert the kinds past Numeric, and says so for every value.
            if (static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c))->col_type <= MDB_NUMERIC)
                mdb_bind_column(def, int(c) + 1, bound[c].data(), &lengths[c]);
        }
        mdb_rewind_table(def);
        qint64 rows = 0;
        while (mdb_fetch_row(def))
            ++rows;
        mdb_free_tabledef(def);
        return rows;
    }
    return -1;
}

// Copies against libmdb's reading, table by table; false when the target is missed.
bool copies(const QString &file, int runs)
{
    bench::readGenuineFiles();
    std::vector<qint64> connects;
    std::vector<qint64> opens;
    QStringList tables;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            Connection cn;
            cn.open(jetString(file));
            connects.push_back(timer.nsecsElapsed() / 1000);
            tables = cn.accessFile()->tableNames();
        }
        timer.restart();
        openWithLibmdb(file);
        opens.push_back(timer.nsecsElapsed() / 1000);
    }
    const qint64 open = median(opens);
    std::printf("%s: %lld tables, %d runs each (medians, microseconds)\n", qPrintable(file),
                static_cast<long long>(tables.size()), runs);
    std::printf("connection opened (reader started, file opened, catalog read) %lld; libmdb's opening "
                "(file and catalog) %lld\n",
                static_cast<long long>(median(connects)), static_cast<long long>(open));
    std::printf("(copy: the first query that names the table, less the same query on the copy)\n");
    std::printf("%-24s %8s %10s %10s %10s %10s %8s %8s\n", "table", "rows", "libmdb", "+opening", "1st query",
                "copy", "ratio", "rows only");

    const Handle mdb = openWithLibmdb(file);
    qint64 totalRows = 0;
    qint64 totalReading = 0;
    qint64 totalCopy = 0;
    for (const QString &table : std::as_const(tables)) {
        std::vector<qint64> reading;
        std::vector<qint64> copying;
        std::vector<qint64> firsts;
        qint64 rows = 0;
        bool refused = false;
        for (int run = 0; run < runs && !refused; ++run) {
            QElapsedTimer timer;
            timer.start();
            readWithLibmdb(mdb.get(), table);
            reading.push_back(timer.nsecsElapsed() / 1000);

            Connection cn;
            cn.open(jetString(file));
            Recordset rs;
            timer.restart();
            try {
                rs.open(QStringLiteral("SELECT Count(*) FROM [%1]").arg(table), cn);
            } catch (const QelError &e) {
                std::printf("%-24s refused: %s\n", qPrintable(table), qPrintable(e.description()));
                refused = true;
                break;
            }
            const qint64 first = timer.nsecsElapsed() / 1000;
            timer.restart();
            rs.open(QStringLiteral("SELECT Count(*) FROM [%1]").arg(table), cn);
            firsts.push_back(first);
            copying.push_back(first - timer.nsecsElapsed() / 1000); // the query's own cost apart
            rows = rs.field(0).toInteger();
        }
        if (refused)
            continue;
        const qint64 r = std::max<qint64>(median(reading), 1);
        const qint64 c = median(copying);
        std::printf("%-24s %8lld %10lld %10lld %10lld %10lld %8.2f %8.2f\n", qPrintable(table),
                    static_cast<long long>(rows), static_cast<long long>(r), static_cast<long long>(r + open),
                    static_cast<long long>(median(firsts)), static_cast<long long>(c),
                    double(c) / double(r + open), double(c) / double(r));
        totalRows += rows;
        totalReading += r;
        totalCopy += c;
    }
    // Each table against libmdb opening the file and reading it, as a libmdb program reads one.
    const qint64 reading = totalReading + open * qint64(tables.size());
    const double ratio = double(totalCopy) / double(std::max<qint64>(1, reading));
    std::printf("%-24s %8lld %10lld %10lld %10s %10lld %8.2f %8.2f\n", "all tables",
                static_cast<long long>(totalRows), static_cast<long long>(totalReading),
                static_cast<long long>(reading), "", static_cast<long long>(totalCopy), ratio,
                double(totalCopy) / double(std::max<qint64>(1, totalReading)));
    std::printf(
        "copy against libmdb's reading, tables of a few rows: ratio %.2f  target within 2x: %s (a round "
        "trip to the reader and the table's creation dominate)\n",
        ratio, ratio <= 2.0 ? "met" : "MISSED");
    return ratio <= 2.0;
}

// The sample grown to a real office's size: its table Monitor_Authenticate, one row of 256 bytes
// on one data page, gets `pages` more data pages of 15 copies of that row each (every copy with
// an ID of its own), listed in a usage map of the kind Access writes for a large table (a map
// page of its own, which the table's map row points to). Empty when the file is not the sample.
QByteArray grownSample(QByteArray file, int pages)
{
    constexpr int kPage = 4096;
    constexpr int kTableDefinition = 15, kData = 17, kMapRow = 16 * kPage + 4027, kRowSize = 256,
                  kRowsPerPage = 15;
    const auto u32At = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    if (file.size() != 27 * kPage || file.at(kData * kPage) != 1 ||
        u32At(kData * kPage + 4) != kTableDefinition || u32At(kTableDefinition * kPage + 55) != (16u << 8))
        return QByteArray();
    const int firstNew = int(file.size() / kPage);
    const QByteArray page = file.mid(kData * kPage, kPage);
    const QByteArray row = page.right(kRowSize);
    QByteArray map(kPage, '\0');
    map[0] = 0x05;
    map[1] = 0x01;
    const auto mark = [&](int pg) { map[4 + pg / 8] = char(map.at(4 + pg / 8) | (1 << (pg % 8))); };
    mark(kData);
    qint32 id = 1;
    for (int p = 0; p < pages; ++p) {
        QByteArray data(kPage, '\0');
        data.replace(0, 12, page.left(12));
        qToLittleEndian<quint16>(kPage - 14 - 2 * kRowsPerPage - kRowSize * kRowsPerPage, data.data() + 2);
        qToLittleEndian<quint16>(kRowsPerPage, data.data() + 12);
        for (int r = 0; r < kRowsPerPage; ++r) {
            const int at = kPage - kRowSize * (r + 1);
            qToLittleEndian<quint16>(quint16(at), data.data() + 14 + 2 * r);
            data.replace(at, kRowSize, row);
            qToLittleEndian<qint32>(++id, data.data() + at + 2); // ID, the first fixed column
        }
        file += data;
        mark(firstNew + p);
    }
    // The map row: type 1, a list of map pages: the one appended last, and no other.
    file.replace(kMapRow, 17 * kPage - kMapRow, QByteArray(17 * kPage - kMapRow, '\0'));
    file[kMapRow] = 0x01;
    qToLittleEndian<quint32>(quint32(firstNew + pages), file.data() + kMapRow + 1);
    file += map;
    return file;
}

// The grown sample's large table copied against libmdb's reading of it; false when the target is
// missed.
bool grownTable(const QString &sample, int runs)
{
    bench::readGenuineFiles();
    testsupport::Environment env;
    const QString path = env.addDrive('k') + QStringLiteral("/Grown.mdb");
    QFile in(sample);
    const QByteArray grown = in.open(QIODevice::ReadOnly) ? grownSample(in.readAll(), 6667) : QByteArray();
    QFile out(path);
    if (grown.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(grown) != grown.size()) {
        std::printf("\n(the large table needs the sample Monitor.mdb itself)\n");
        return true;
    }
    out.close();
    const QString table = QStringLiteral("Monitor_Authenticate");
    std::vector<qint64> reading, rowsOnly, unconverted, copying;
    qint64 rows = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Handle mdb = openWithLibmdb(path);
        const qint64 opened = timer.nsecsElapsed() / 1000;
        rows = readWithLibmdb(mdb.get(), table);
        reading.push_back(timer.nsecsElapsed() / 1000);
        rowsOnly.push_back(reading.back() - opened);
        timer.restart();
        readWithLibmdb(mdb.get(), table, false);
        unconverted.push_back(timer.nsecsElapsed() / 1000);

        Connection cn;
        cn.open(jetString(QStringLiteral("K:\\Grown.mdb")));
        Recordset rs;
        timer.restart();
        rs.open(QStringLiteral("SELECT Count(*) FROM [%1]").arg(table), cn);
        copying.push_back(timer.nsecsElapsed() / 1000);
        if (rs.field(0).toInteger() != rows)
            std::printf("the copy holds %lld rows, libmdb read %lld\n",
                        static_cast<long long>(rs.field(0).toInteger()), static_cast<long long>(rows));
    }
    const qint64 r = std::max<qint64>(1, median(reading));
    const qint64 c = median(copying);
    const double ratio = double(c) / double(r);
    std::printf("\nthe sample grown to %lld rows in %s (%lld MB), %d runs (medians, microseconds):\n",
                static_cast<long long>(rows), qPrintable(table), static_cast<long long>(grown.size() >> 20),
                runs);
    std::printf(
        "  libmdb's reading %lld (rows only %lld; rows found and taken apart, no value converted, %lld)\n",
        static_cast<long long>(r), static_cast<long long>(median(rowsOnly)),
        static_cast<long long>(median(unconverted)));
    std::printf("  copy %lld (%.2f us a row), against libmdb's taking the rows apart alone: ratio %.2f\n",
                static_cast<long long>(c), double(c) / double(rows),
                double(c) / double(std::max<qint64>(1, median(unconverted))));
    std::printf("copy against libmdb's reading: ratio %.2f (rows only %.2f)  target within 2x: %s\n", ratio,
                double(c) / double(std::max<qint64>(1, median(rowsOnly))), ratio <= 2.0 ? "met" : "MISSED");
    return ratio <= 2.0;
}

constexpr int kRows = 100000;
constexpr int kMembers = 2000; // 50 rows each

QString transactionsSql(bool indexed)
{
    return QStringLiteral(
               "CREATE TABLE Trans (ID INTEGER, MemberNo INTEGER, TranDate DATE, Tranvalue1 CURRENCY, "
               "Narrative TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
               "INSERT INTO Trans SELECT i, 1 + (i * 7919) % %2, date('2022-10-01', '+' || (i % 730) || "
               "' days'), (i * 13 % 5000) / 100.0, CASE i % 3 WHEN 0 THEN 'Voucher' WHEN 1 THEN "
               "'Interest' ELSE 'Cash deposit' END FROM n;")
               .arg(kRows)
               .arg(kMembers) +
           (indexed ? QStringLiteral("CREATE INDEX Trans_MemberNo ON Trans (MemberNo);") : QString());
}

const QString kLookUp = QStringLiteral("Select * from Trans where MemberNo = ?");

struct LookUps
{
    qint64 first = 0; // the first look-up, which on the copy copies and indexes the table
    qint64 rest = 0;  // every member's rows, read as the return reads them
    std::int64_t total = 0;
};

// Each member's rows, one member at a time: the query opened once and run again for each.
LookUps lookUps(const QString &file)
{
    LookUps result;
    Connection cn;
    cn.open(jetString(file));
    Recordset rs;
    QElapsedTimer timer;
    timer.start();
    rs.open(kLookUp, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {1});
    result.first = timer.nsecsElapsed() / 1000;
    timer.restart();
    for (int m = 1; m <= kMembers; ++m) {
        rs.requery({m});
        for (; !rs.eof(); rs.moveNext())
            result.total += rs.field(QStringLiteral("Tranvalue1")).toTenThousandths();
    }
    result.rest = timer.nsecsElapsed() / 1000;
    return result;
}

bool lookUpsOnACopy(int runs)
{
    bench::serveStandIns();
    testsupport::Environment env;
    const QString k = env.addDrive('k');
    testsupport::execSql(k + QStringLiteral("/Indexed.mdb"), transactionsSql(true));
    testsupport::execSql(k + QStringLiteral("/Copied.mdb.sqlite"), transactionsSql(false));
    if (!bench::makeStandIn(k + QStringLiteral("/Copied.mdb")))
        return false;

    std::vector<qint64> copiedFirst, copiedRest, indexedFirst, indexedRest;
    std::int64_t copiedTotal = 0;
    std::int64_t indexedTotal = 0;
    for (int run = 0; run < runs; ++run) {
        const LookUps copied = lookUps(QStringLiteral("K:\\Copied.mdb"));
        const LookUps indexed = lookUps(QStringLiteral("K:\\Indexed.mdb"));
        copiedFirst.push_back(copied.first);
        copiedRest.push_back(copied.rest);
        indexedFirst.push_back(indexed.first);
        indexedRest.push_back(indexed.rest);
        copiedTotal = copied.total;
        indexedTotal = indexed.total;
    }

    {
        Connection cn;
        cn.open(jetString(QStringLiteral("K:\\Copied.mdb")));
        Recordset rs;
        rs.open(kLookUp, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {1});
        QSqlQuery plan(cn.database());
        plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + JetDialect::translate(kLookUp, {true}));
        plan.addBindValue(1);
        plan.exec();
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        std::printf("\nlook-up on the copied table: %s\n  plan: %s\n",
                    qPrintable(JetDialect::translate(kLookUp, {true})),
                    qPrintable(steps.join(QStringLiteral("; "))));
    }
    const qint64 c = median(copiedRest);
    const qint64 i = std::max<qint64>(1, median(indexedRest));
    const double ratio = double(c) / double(i);
    std::printf("%d look-ups of %d rows each in a table of %d rows, %d runs (medians):\n", kMembers,
                kRows / kMembers, kRows, runs);
    std::printf(
        "  copied table       first look-up (copy and index) %8lld us, then %8lld us (%.1f us each)\n",
        static_cast<long long>(median(copiedFirst)), static_cast<long long>(c), double(c) / kMembers);
    std::printf(
        "  indexed SQLite     first look-up                  %8lld us, then %8lld us (%.1f us each)\n",
        static_cast<long long>(median(indexedFirst)), static_cast<long long>(i), double(i) / kMembers);
    std::printf("ratio %.2f  target within 1.5x: %s; the same sums: %s\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED", copiedTotal == indexedTotal ? "yes" : "NO");
    return ratio <= 1.5 && copiedTotal == indexedTotal;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString file =
        QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QEL_SAMPLES_DIR "/Monitor.mdb"))
            .absoluteFilePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s is missing%s\n", qPrintable(file),
                     argc > 1 ? "" : ": run sh scripts/deps.sh, which fetches it");
        return 1;
    }
    try {
        const bool copiesMet = copies(file, runs);
        const bool grownMet = grownTable(file, std::min(runs, 3));
        const bool lookUpsMet = lookUpsOnACopy(std::min(runs, 3));
        return copiesMet && grownMet && lookUpsMet ? 0 : 2;
    } catch (const QelError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
