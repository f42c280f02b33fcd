#pragma once

// What the benchmarks share: medians and ranges of repeated timings, SQLite handles for the
// bounds, which use the engine directly, and the check that a bound gave the program's output.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

// Repeated timings of one step: a single run says little on a machine that does other work.
class Times
{
public:
    void add(qint64 t) { m_times.push_back(t); }
    bool empty() const { return m_times.empty(); }
    qint64 median() const
    {
        std::vector<qint64> v = m_times;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    qint64 least() const { return *std::min_element(m_times.begin(), m_times.end()); }
    qint64 most() const { return *std::max_element(m_times.begin(), m_times.end()); }
    // "median (least..most)"
    QByteArray text() const
    {
        return QByteArray::number(median()) + " (" + QByteArray::number(least()) + ".." +
               QByteArray::number(most()) + ")";
    }

private:
    std::vector<qint64> m_times;
};

// A program's time over its bound's, both medians.
inline double ratio(const Times &program, const Times &bound)
{
    return double(program.median()) / double(std::max<qint64>(1, bound.median()));
}

// Exit status of a bench whose bound gave other output than the program: the ratio would
// compare two different things.
constexpr int kOutputDiffers = 3;

// Says loudly where a bound's output is not the program's; true when it is.
inline bool sameOutput(const char *what, bool same)
{
    if (!same)
        std::fprintf(
            stderr, "*** %s: the bound's output DIFFERS from the program's; its ratio means nothing\n", what);
    return same;
}

struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};

class Db
{
public:
    explicit Db(const QString &file, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
        m_db.reset(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.toStdString());
    }
    sqlite3 *get() const { return m_db.get(); }
    void exec(const char *sql) const
    {
        if (sqlite3_exec(get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(get())) + " in " + sql);
    }

private:
    std::unique_ptr<sqlite3, DbCloser> m_db;
};

class Statement
{
public:
    Statement(const Db &db, const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db.get())) + " in " + sql.toStdString());
        m_s.reset(s);
    }
    sqlite3_stmt *get() const { return m_s.get(); }
    // The next row; false at the end, and an exception on an error.
    bool step() const
    {
        const int rc = sqlite3_step(get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(get())));
        return rc == SQLITE_ROW;
    }
    void reset() const { sqlite3_reset(get()); }

private:
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> m_s;
};

} // namespace bench
