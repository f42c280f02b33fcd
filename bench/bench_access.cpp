// Times reading Access files: the program copies each table a query names into its connection's
// in-memory database, through its reader process (qel-access-reader). Beside it, in this
// process, its bound: the least work that gives the same copy. libmdb takes the rows apart as
// the reader does, each value is decoded to the form the copy stores, and the rows are inserted
// into a table of an in-memory SQLite database with the copy's declared types. The bound's
// table is compared with the program's, value by value; a bound that gives another table makes
// the bench fail. What the program does beyond the bound is its safety: the file read in a
// process of its own, whose frames cross a pipe, and every value checked against its page.
//
// First for each table of a genuine file (by default the sample of scripts/deps.sh, whose tables
// hold a few rows each). The connection's reader opens the file once, when the connection opens,
// and keeps it open; that is timed apart, against libmdb's opening of the file.
//
// Then the same for a table of a real office's size: the sample grown to 100,000 rows in a file
// of Access's own format.
//
// Last, the look-up of one member's rows, as the annual return makes it for each member, on a
// copied table of 100,000 generated rows (served as an Access file's by qel_bench_access_server,
// unindexed, so that the copy must index the member number itself), against its bound: the same
// rows copied into an in-memory SQLite table indexed on the member number, and the same look-up
// as one prepared statement that reads every value of the member's rows. With the plan of the
// program's look-up.
//
//   qel_bench_access [file.mdb [runs]]        (default: the sample, 5 runs)

#include "AccessStandIn.h"
#include "BenchSupport.h"
#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/SqliteHandle.h"
#include "data/StoredForm.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <mdbtools.h>

namespace {

using bench::Statement;
using bench::Times;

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

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

TableDef readTable(MdbHandle *mdb, const QString &table)
{
    const QByteArray name = table.toUtf8();
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && name == entry->object_name) {
            TableDef def(mdb_read_table(entry));
            if (def && mdb_read_columns(def.get()))
                return def;
        }
    }
    throw std::runtime_error("libmdb cannot read the table " + table.toStdString());
}

// ---------------------------------------------------------------------------------------------
// The bound

// The copy's declared type of a column, which gives its values' kind and affinity.
const char *declaredType(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return "BOOLEAN";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return "INTEGER";
    case MDB_MONEY:
        return "CURRENCY";
    case MDB_FLOAT:
        return "SINGLE";
    case MDB_DOUBLE:
        return "DOUBLE";
    case MDB_NUMERIC:
        return "DECIMAL";
    case MDB_DATETIME:
        return "DATETIME";
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return "TEXT";
    default:
        return "BLOB";
    }
}

// An amount as the copy stores it: whole ones as integers, the rest as the binary number that
// reads back as the same ten-thousandths.
void bindAmount(sqlite3_stmt *s, int at, std::int64_t t)
{
    if (t % 10000 == 0) {
        sqlite3_bind_int64(s, at, t / 10000);
        return;
    }
    const double real = double(t) / 10000.0;
    if (!(std::fabs(real) < 9e14) || std::llround(real * 10000.0) != t)
        throw std::runtime_error("an amount the copy cannot hold exactly");
    sqlite3_bind_double(s, at, real);
}

// Days since 30 December 1899, the fraction the time of day, as the stored date text.
void bindDate(sqlite3_stmt *s, int at, double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) {
        sqlite3_bind_null(s, at);
        return;
    }
    const double whole = std::trunc(days);
    const qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole) + seconds / 86400);
    const int second = int(seconds % 86400);
    char text[40];
    int size = std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    if (second != 0)
        size += std::snprintf(text + size, sizeof text - std::size_t(size), " %02d:%02d:%02d", second / 3600,
                              second / 60 % 60, second % 60);
    sqlite3_bind_text(s, at, text, size, SQLITE_TRANSIENT);
}

// A Decimal value: a sign byte and a whole number of 128 bits, four 32-bit words with the most
// significant first; the column's scale places the point.
void bindNumeric(sqlite3_stmt *s, int at, const unsigned char *p, int scale)
{
    unsigned __int128 v = 0;
    for (int word = 0; word < 4; ++word)
        v = (v << 32) | qFromLittleEndian<quint32>(p + 1 + 4 * word);
    const bool negative = p[0] & 0x80;
    if (scale <= 4) {
        unsigned __int128 t = v;
        for (int i = scale; i < 4; ++i)
            t *= 10;
        if (t <= static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) && v <= t) {
            bindAmount(s, at, negative ? -std::int64_t(t) : std::int64_t(t));
            return;
        }
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    while (int(digits.size()) <= scale)
        digits.insert(digits.begin(), '0');
    if (scale > 0)
        digits.insert(digits.end() - scale, '.');
    sqlite3_bind_double(s, at, std::strtod(((negative ? "-" : "") + digits).c_str(), nullptr));
}

void bindValue(sqlite3_stmt *s, int at, MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    static const char empty = 0;
    if (col->col_type == MDB_BOOL) { // held in the row's null mask: set is True
        sqlite3_bind_int64(s, at, field.is_null ? 0 : 1);
        return;
    }
    if (field.is_null) {
        sqlite3_bind_null(s, at);
        return;
    }
    unsigned char *buf = mdb->pg_buf;
    const int start = field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        sqlite3_bind_int64(s, at, mdb_get_byte(buf, start));
        return;
    case MDB_INT:
        sqlite3_bind_int64(s, at, std::int16_t(mdb_get_int16(buf, start)));
        return;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        sqlite3_bind_int64(s, at, std::int32_t(mdb_get_int32(buf, start)));
        return;
    case MDB_MONEY:
        bindAmount(s, at, qFromLittleEndian<qint64>(buf + start));
        return;
    case MDB_FLOAT:
        sqlite3_bind_double(s, at, double(mdb_get_single(buf, start)));
        return;
    case MDB_DOUBLE:
        sqlite3_bind_double(s, at, mdb_get_double(buf, start));
        return;
    case MDB_DATETIME:
        bindDate(s, at, mdb_get_double(buf, start));
        return;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID: {
        if (field.siz == 0) {
            sqlite3_bind_text(s, at, &empty, 0, SQLITE_STATIC);
            return;
        }
        char *text = mdb_col_to_string(mdb, buf, start, col->col_type, field.siz);
        sqlite3_bind_text(s, at, text ? text : &empty, text ? -1 : 0, SQLITE_TRANSIENT);
        g_free(text);
        return;
    }
    case MDB_NUMERIC:
        bindNumeric(s, at, buf + start, col->col_prec);
        return;
    case MDB_BINARY:
        sqlite3_bind_blob(s, at, field.siz ? static_cast<const void *>(buf + start) : &empty, field.siz,
                          SQLITE_TRANSIENT);
        return;
    case MDB_OLE: {
        if (field.siz < MDB_MEMO_OVERHEAD) {
            sqlite3_bind_blob(s, at, field.siz ? static_cast<const void *>(buf + start) : &empty, field.siz,
                              SQLITE_TRANSIENT);
            return;
        }
        std::vector<char> bound(std::max<size_t>(mdb->bind_size, MDB_BIND_SIZE));
        std::memcpy(bound.data(), buf + start, MDB_MEMO_OVERHEAD);
        col->cur_value_start = start;
        col->cur_value_len = field.siz;
        col->bind_ptr = bound.data();
        size_t size = 0;
        void *data = mdb_ole_read_full(mdb, col, &size);
        col->bind_ptr = nullptr;
        sqlite3_bind_blob(s, at, data ? data : &empty, data ? int(size) : 0, SQLITE_TRANSIENT);
        std::free(data);
        return;
    }
    default:
        sqlite3_bind_null(s, at); // a kind libmdb does not decode
    }
}

// The table copied into db, as the program's copy holds it; its rows.
qint64 boundCopy(MdbHandle *mdb, const QString &name, const bench::Db &db)
{
    const TableDef table = readTable(mdb, name);
    const unsigned count = table->num_cols;
    std::vector<MdbColumn *> columns(count);
    QStringList definitions;
    QStringList marks;
    for (unsigned i = 0; i < count; ++i) {
        columns[i] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        definitions << JetDialect::quoteName(QString::fromUtf8(columns[i]->name)) + QLatin1Char(' ') +
                           QLatin1String(declaredType(columns[i]->col_type));
        marks << QStringLiteral("?");
    }
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                .arg(JetDialect::quoteName(name), definitions.join(QStringLiteral(", ")))
                .toUtf8()
                .constData());
    db.exec("BEGIN");
    const Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(JetDialect::quoteName(name), marks.join(QStringLiteral(", ")))
                                   .toUtf8());
    std::vector<MdbField> fields(count);
    qint64 rows = 0;
    mdb_rewind_table(table.get());
    while (mdb_read_next_dpg(table.get())) {
        const int onPage = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        for (int row = 0; row < onPage; ++row) {
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, row, &start, &size) != 0 || size == 0 || (start & 0x4000))
                continue; // deleted, or nothing libmdb can take apart
            if (mdb_crack_row(table.get(), start & 0x1fff, size, fields.data()) < 0)
                continue;
            for (unsigned i = 0; i < count; ++i)
                bindValue(insert.get(), int(i) + 1, mdb, columns[std::size_t(fields[i].colnum)], fields[i]);
            insert.step();
            insert.reset();
            ++rows;
        }
    }
    db.exec("COMMIT");
    return rows;
}

// Rows found and taken apart by libmdb's own loop, no value decoded: how much of the bound is
// libmdb's.
void rowsTakenApart(MdbHandle *mdb, const QString &name)
{
    const TableDef table = readTable(mdb, name);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
    }
}

// Whether two SQLite tables hold the same columns, declared alike, and the same values in the
// same order, each of the same type.
bool sameTable(sqlite3 *a, sqlite3 *b, const QString &table)
{
    const QByteArray columns = "SELECT name, type FROM pragma_table_info('" + table.toUtf8() + "')";
    const QByteArray rows = "SELECT * FROM " + JetDialect::quoteName(table).toUtf8() + " ORDER BY rowid";
    for (const QByteArray &sql : {columns, rows}) {
        sqlite3_stmt *qa = nullptr;
        sqlite3_stmt *qb = nullptr;
        sqlite3_prepare_v2(a, sql.constData(), -1, &qa, nullptr);
        sqlite3_prepare_v2(b, sql.constData(), -1, &qb, nullptr);
        const std::unique_ptr<sqlite3_stmt, bench::StatementFinalizer> ownA(qa), ownB(qb);
        if (!qa || !qb)
            return false;
        for (;;) {
            const int ra = sqlite3_step(qa);
            if (ra != sqlite3_step(qb))
                return false;
            if (ra != SQLITE_ROW)
                break;
            for (int c = 0; c < sqlite3_column_count(qa); ++c) {
                const int type = sqlite3_column_type(qa, c);
                if (type != sqlite3_column_type(qb, c))
                    return false;
                if (type == SQLITE_FLOAT) {
                    const double x = sqlite3_column_double(qa, c);
                    const double y = sqlite3_column_double(qb, c);
                    if (std::memcmp(&x, &y, sizeof x) != 0)
                        return false;
                    continue;
                }
                const void *x = type == SQLITE_BLOB ? sqlite3_column_blob(qa, c) : sqlite3_column_text(qa, c);
                const void *y = type == SQLITE_BLOB ? sqlite3_column_blob(qb, c) : sqlite3_column_text(qb, c);
                const int size = sqlite3_column_bytes(qa, c);
                if (size != sqlite3_column_bytes(qb, c) ||
                    (size > 0 && std::memcmp(x, y, std::size_t(size)) != 0))
                    return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The copies

// Copies against the bound, table by table; false when a bound's table differs.
bool copies(const QString &file, int runs)
{
    bench::readGenuineFiles();
    Times connects;
    Times opens;
    QStringList tables;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            Connection cn;
            cn.open(jetString(file));
            connects.add(timer.nsecsElapsed() / 1000);
            tables = cn.accessFile()->tableNames();
        }
        timer.restart();
        openWithLibmdb(file);
        opens.add(timer.nsecsElapsed() / 1000);
    }
    std::printf("%s: %lld tables, %d runs each (medians, microseconds)\n", qPrintable(file),
                static_cast<long long>(tables.size()), runs);
    std::printf("connection opened (reader started, file opened, catalog read) %s; libmdb's opening (file "
                "and catalog) %s\n",
                connects.text().constData(), opens.text().constData());
    std::printf("(copy: the first query that names the table, less the same query on the copy; bound: the "
                "table read, decoded and inserted in this process)\n");
    std::printf("%-24s %8s %10s %10s %10s %8s  %s\n", "table", "rows", "bound", "1st query", "copy", "ratio",
                "same");

    const Handle mdb = openWithLibmdb(file);
    qint64 totalRows = 0;
    qint64 totalBound = 0;
    qint64 totalCopy = 0;
    bool allSame = true;
    for (const QString &table : std::as_const(tables)) {
        Times bound;
        Times copying;
        Times firsts;
        qint64 rows = 0;
        bool refused = false;
        bool same = false;
        for (int run = 0; run < runs && !refused; ++run) {
            const bench::Db copy(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QElapsedTimer timer;
            timer.start();
            boundCopy(mdb.get(), table, copy);
            bound.add(timer.nsecsElapsed() / 1000);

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
            firsts.add(first);
            copying.add(first - timer.nsecsElapsed() / 1000); // the query's own cost apart
            rows = rs.field(0).toInteger();
            same = sameTable(sqliteHandle(cn.database()), copy.get(), table);
        }
        if (refused)
            continue;
        allSame = bench::sameOutput(qPrintable(table), same) && allSame;
        std::printf("%-24s %8lld %10lld %10lld %10lld %8.2f  %s\n", qPrintable(table),
                    static_cast<long long>(rows), static_cast<long long>(bound.median()),
                    static_cast<long long>(firsts.median()), static_cast<long long>(copying.median()),
                    bench::ratio(copying, bound), same ? "yes" : "NO");
        totalRows += rows;
        totalBound += bound.median();
        totalCopy += copying.median();
    }
    std::printf("%-24s %8lld %10lld %10s %10lld %8.2f\n", "all tables", static_cast<long long>(totalRows),
                static_cast<long long>(totalBound), "", static_cast<long long>(totalCopy),
                double(totalCopy) / double(std::max<qint64>(1, totalBound)));
    std::printf("tables of a few rows: a round trip to the reader and the table's creation dominate\n");
    return allSame;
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

// The grown sample's large table copied against the bound; false when the bound's table differs.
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
    const Handle mdb = openWithLibmdb(path); // as the connection's reader holds it open
    Times bound;
    Times takenApart;
    Times copying;
    qint64 rows = 0;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        const bench::Db copy(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QElapsedTimer timer;
        timer.start();
        rows = boundCopy(mdb.get(), table, copy);
        bound.add(timer.nsecsElapsed() / 1000);
        timer.restart();
        rowsTakenApart(mdb.get(), table);
        takenApart.add(timer.nsecsElapsed() / 1000);

        Connection cn;
        cn.open(jetString(QStringLiteral("K:\\Grown.mdb")));
        Recordset rs;
        timer.restart();
        rs.open(QStringLiteral("SELECT Count(*) FROM [%1]").arg(table), cn);
        copying.add(timer.nsecsElapsed() / 1000);
        same = rs.field(0).toInteger() == rows && sameTable(sqliteHandle(cn.database()), copy.get(), table) &&
               same;
    }
    std::printf(
        "\nthe sample grown to %lld rows in %s (%lld MB), %d runs (medians (least..most), microseconds):\n",
        static_cast<long long>(rows), qPrintable(table), static_cast<long long>(grown.size() >> 20), runs);
    std::printf("  copy  %s (%.2f us a row)\n", copying.text().constData(),
                double(copying.median()) / double(rows));
    std::printf("  bound %s (%.2f us a row; of which libmdb taking the rows apart %lld)\n",
                bound.text().constData(), double(bound.median()) / double(rows),
                static_cast<long long>(takenApart.median()));
    std::printf("copy against its bound: ratio %.2f; the same table: %s\n", bench::ratio(copying, bound),
                same ? "yes" : "NO");
    return bench::sameOutput("the grown table", same);
}

constexpr int kRows = 100000;
constexpr int kMembers = 2000; // 50 rows each

// The served table, unindexed: the copy must index the member number itself.
QString transactionsSql()
{
    return QStringLiteral(
               "CREATE TABLE Trans (ID INTEGER, MemberNo INTEGER, TranDate DATE, Tranvalue1 CURRENCY, "
               "Narrative TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
               "INSERT INTO Trans SELECT i, 1 + (i * 7919) % %2, date('2022-10-01', '+' || (i % 730) || "
               "' days'), (i * 13 % 5000) / 100.0, CASE i % 3 WHEN 0 THEN 'Voucher' WHEN 1 THEN "
               "'Interest' ELSE 'Cash deposit' END FROM n;")
        .arg(kRows)
        .arg(kMembers);
}

const QString kLookUp = QStringLiteral("Select * from Trans where MemberNo = ?");

struct LookUps
{
    qint64 first = 0; // the first look-up, which copies and indexes the table
    qint64 rest = 0;  // every member's rows, read as the return reads them
    std::int64_t total = 0;
};

// Each member's rows through the program, one member at a time: the query opened once and run
// again for each.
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

// The copy as the bound makes it: the served table's rows in an in-memory table of the copy's
// declared types, indexed on the member number.
void boundTable(const bench::Db &db, const QString &source)
{
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(source) + "' AS source";
    db.exec(attach.constData());
    db.exec("CREATE TABLE Trans (ID INTEGER, MemberNo INTEGER, TranDate DATETIME, Tranvalue1 CURRENCY, "
            "Narrative TEXT);"
            "INSERT INTO Trans SELECT * FROM source.Trans;"
            "CREATE INDEX Trans_MemberNo ON Trans (MemberNo);"
            "DETACH DATABASE source");
}

// The same look-ups as the bound makes them: one prepared statement, every value of every row
// read, the amounts added in ten-thousandths as the program reads them.
LookUps boundLookUps(const QString &source)
{
    LookUps result;
    const bench::Db db(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QElapsedTimer timer;
    timer.start();
    boundTable(db, source);
    const Statement q(db, "SELECT * FROM Trans WHERE MemberNo = ?");
    const auto member = [&](int m) {
        sqlite3_bind_int64(q.get(), 1, m);
        while (q.step()) {
            for (int c = 0; c < 5; ++c) {
                switch (sqlite3_column_type(q.get(), c)) {
                case SQLITE_INTEGER:
                    if (c == 3)
                        result.total += sqlite3_column_int64(q.get(), c) * 10000;
                    break;
                case SQLITE_FLOAT:
                    if (c == 3)
                        result.total += std::llround(sqlite3_column_double(q.get(), c) * 10000.0);
                    break;
                case SQLITE_TEXT:
                    sqlite3_column_text(q.get(), c);
                    break;
                default:
                    break;
                }
            }
        }
        q.reset();
    };
    member(1);
    result.first = timer.nsecsElapsed() / 1000;
    result.total = 0;
    timer.restart();
    for (int m = 1; m <= kMembers; ++m)
        member(m);
    result.rest = timer.nsecsElapsed() / 1000;
    return result;
}

// Whether every member's rows are the same, value for value, through the program and from the
// bound's table.
bool sameRows(const QString &file, const QString &source)
{
    Connection cn;
    cn.open(jetString(file));
    Recordset rs;
    rs.open(kLookUp, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {1});
    const bench::Db db(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    boundTable(db, source);
    const Statement q(db, "SELECT * FROM Trans WHERE MemberNo = ?");
    for (int m = 1; m <= kMembers; ++m) {
        rs.requery({m});
        sqlite3_bind_int64(q.get(), 1, m);
        for (; !rs.eof(); rs.moveNext()) {
            if (!q.step() || sqlite3_column_count(q.get()) != rs.fieldCount())
                return false;
            for (int c = 0; c < rs.fieldCount(); ++c) {
                sqlite3_stmt *s = q.get();
                const int type = sqlite3_column_type(s, c);
                const QVariant stored =
                    type == SQLITE_NULL      ? QVariant()
                    : type == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(s, c)))
                    : type == SQLITE_FLOAT   ? QVariant(sqlite3_column_double(s, c))
                                             : QVariant(QString::fromUtf8(
                                                   reinterpret_cast<const char *>(sqlite3_column_text(s, c))));
                const char *declared = sqlite3_column_decltype(s, c);
                if (!(StoredForm::read(stored, StoredForm::kindOfDeclaredType(
                                                   QString::fromLatin1(declared))) == rs.field(c)))
                    return false;
            }
        }
        if (q.step())
            return false;
        q.reset();
    }
    return true;
}

bool lookUpsOnACopy(int runs)
{
    bench::serveStandIns();
    testsupport::Environment env;
    const QString k = env.addDrive('k');
    const QString source = k + QStringLiteral("/Copied.mdb.sqlite");
    testsupport::execSql(source, transactionsSql());
    if (!bench::makeStandIn(k + QStringLiteral("/Copied.mdb")))
        return false;

    Times copiedFirst, copiedRest, boundFirst, boundRest;
    bool sameSums = true;
    for (int run = 0; run < runs; ++run) {
        const LookUps copied = lookUps(QStringLiteral("K:\\Copied.mdb"));
        const LookUps bound = boundLookUps(source);
        copiedFirst.add(copied.first);
        copiedRest.add(copied.rest);
        boundFirst.add(bound.first);
        boundRest.add(bound.rest);
        sameSums = sameSums && copied.total == bound.total;
    }
    const bool same = sameSums && sameRows(QStringLiteral("K:\\Copied.mdb"), source);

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
    std::printf("%d look-ups of %d rows each in a table of %d rows, %d runs (medians (least..most), us):\n",
                kMembers, kRows / kMembers, kRows, runs);
    std::printf("  copied table  first look-up (copy and index) %s, then %s (%.1f us each)\n",
                copiedFirst.text().constData(), copiedRest.text().constData(),
                double(copiedRest.median()) / kMembers);
    std::printf("  bound         first look-up (copy and index) %s, then %s (%.1f us each)\n",
                boundFirst.text().constData(), boundRest.text().constData(),
                double(boundRest.median()) / kMembers);
    std::printf("ratio %.2f for the look-ups, %.2f for the first; the same rows: %s\n",
                bench::ratio(copiedRest, boundRest), bench::ratio(copiedFirst, boundFirst),
                same ? "yes" : "NO");
    return bench::sameOutput("look-ups", same);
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
        const bool copiesSame = copies(file, runs);
        const bool grownSame = grownTable(file, std::min(runs, 3));
        const bool lookUpsSame = lookUpsOnACopy(std::min(runs, 3));
        return copiesSame && grownSame && lookUpsSame ? 0 : bench::kOutputDiffers;
    } catch (const QelError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
