// Times the Morlaine I annual return over a large credit union: 10,000 qualifying members with
// 50 transactions each, split over both transaction tables, indexed as a member system indexes
// them (member number, account, date). The computation runs as the window runs it, query by
// query for each member; beside it, in the same process and over the same file, one SQL
// statement that yields the same figures gives the lower bound. Both are printed with their
// ratio, judged against the target of 3x, and the two results are compared line by line. The
// plan of one per-member query is printed first: without an index on the member number serving
// it, every query reads the whole table and the run grows with the square of the members.
//
//   qel_bench_annual [members [runs]]        (default 10000 members, 3 runs)

#include "data/Connection.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/MorlaineOneReturn.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

constexpr int kAccount = 2;
constexpr int kTransactionsPerTable = 25;
const QDate kStart(2023, 4, 6);
const QDate kEnd(2024, 4, 5);

// Members 1..n, all of them qualifying: a positive balance in account 2, an NI number and an age
// under the limit. Their transactions fall before, in and after the year, in all four accounts,
// with narratives that count and narratives that do not.
QString membersSql(int members)
{
    return QStringLiteral("DELETE FROM Control; DELETE FROM MemberMain; DELETE FROM MemberBals;"
                          "DELETE FROM MemberAllTrans; DELETE FROM MemberTrans;"
                          "INSERT INTO Control VALUES ('Benchmark Credit Union', '2024-09-30');"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO MemberMain SELECT i, 'Forename' || i, 'Surname' || i, "
                          "date('2007-01-01', '+' || (i * 7 % 3000) || ' days'), printf('JX%06dA', i) FROM n;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO MemberBals SELECT i, i % 3, 10 + i % 500, 0, i % 2 FROM n;")
        .arg(members);
}

QString transactionsSql(const QString &table, int members, int salt)
{
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 * %2 - 1) "
               "INSERT INTO %3 (MemberNo, TranDate, Tranvalue1, Narrative, Account) SELECT "
               "1 + i / %2, "
               "date('2022-10-01', '+' || ((i * 37 + %4) % 730) || ' days'), "
               "CASE WHEN i % 11 = 0 THEN 0.333 WHEN i % 7 = 0 THEN -((i % 90) + 0.5) "
               "ELSE (i * 13 % 5000) / 100.0 END, "
               "CASE i % 9 WHEN 0 THEN 'Voucher' WHEN 1 THEN 'Interest' WHEN 2 THEN NULL "
               "WHEN 3 THEN 'Individual payment' WHEN 4 THEN 'Endowment' ELSE 'Cash deposit' END, "
               "CASE WHEN i % 5 = 0 THEN 1 + i % 4 ELSE 2 END "
               "FROM n;")
        .arg(members)
        .arg(kTransactionsPerTable)
        .arg(table)
        .arg(salt);
}

const char *kIndexesSql = "CREATE INDEX MemberAllTrans_MemberNo ON MemberAllTrans (MemberNo);"
                          "CREATE INDEX MemberAllTrans_Account ON MemberAllTrans (Account);"
                          "CREATE INDEX MemberAllTrans_TranDate ON MemberAllTrans (TranDate);"
                          "CREATE INDEX MemberTrans_MemberNo ON MemberTrans (MemberNo);"
                          "CREATE INDEX MemberTrans_Account ON MemberTrans (Account);"
                          "CREATE INDEX MemberTrans_TranDate ON MemberTrans (TranDate);"
                          "ANALYZE;";

// The same figures in one statement, one pass over both transaction tables: amounts summed in
// the engine, contributions in whole pence so that each is rounded before it is added.
const char *kLowerBoundSql =
    "SELECT mm.NINumber, "
    " total(CASE WHEN t.TranDate <= '2024-04-05' THEN t.Tranvalue1 ELSE 0 END) AS balance, "
    " total(CASE WHEN t.TranDate >= '2023-04-06' AND t.TranDate <= '2024-04-05' AND t.Tranvalue1 > 0 "
    "  AND NOT (upper(coalesce(t.Narrative, '')) GLOB '*VOU*' OR upper(coalesce(t.Narrative, '')) GLOB "
    "  '*ENDOW*' OR upper(coalesce(t.Narrative, '')) GLOB '*DIV*' OR upper(coalesce(t.Narrative, '')) GLOB "
    "  '*INTEREST*') THEN round(t.Tranvalue1 * 100) ELSE 0 END) AS pence "
    "FROM MemberBals b JOIN MemberMain mm ON mm.MemberNo = b.Memberno "
    "LEFT JOIN (SELECT MemberNo, Account, TranDate, Tranvalue1, Narrative FROM MemberAllTrans UNION ALL "
    " SELECT MemberNo, Account, TranDate, Tranvalue1, Narrative FROM MemberTrans) t "
    " ON t.MemberNo = b.Memberno AND t.Account = 2 "
    "WHERE b.S2Bal > 0 AND trim(coalesce(mm.NINumber, '')) <> '' AND (mm.DOB IS NULL OR "
    " (2024 - CAST(strftime('%Y', mm.DOB) AS INTEGER)) * 12 + 4 - CAST(strftime('%m', mm.DOB) AS INTEGER) "
    " <= 216) "
    "GROUP BY b.Memberno ORDER BY b.Memberno";

QByteArray lowerBound(const QString &file, int *rows)
{
    QByteArray out = windows1252Lines({AnnualReturnFile::headerLine(kEnd)});
    *rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lower-bound"));
        db.setDatabaseName(file);
        if (!db.open())
            throw std::runtime_error("cannot open the benchmark database");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QString::fromLatin1(kLowerBoundSql)))
            throw std::runtime_error("the lower-bound statement failed");
        while (q.next()) {
            const auto balance = std::int64_t(std::llround(q.value(1).toDouble() * 10000));
            const auto contributions = std::int64_t(std::llround(q.value(2).toDouble())) * 100;
            out += windows1252Lines(
                {AnnualReturnFile::accountLine(q.value(0).toString(), balance, contributions)});
            ++*rows;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lower-bound"));
    return out;
}

// How the engine runs one per-member query as the data layer hands it over: whether an index on
// the member number serves it decides most of the computation's time.
QString perMemberPlan(const QString &file)
{
    const QString sql = JetDialect::translate(MorlaineOneReturn::balanceQuery(kAccount, kEnd));
    QStringList steps;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plan"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            q.addBindValue(1);
            if (q.exec()) {
                while (q.next())
                    steps << q.value(3).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));
    return sql + QStringLiteral("\n  plan: ") + steps.join(QStringLiteral("; "));
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(int members, int runs)
{
    testsupport::Environment env;
    const QString file = env.addDrive('k') + QStringLiteral("/Morlaine.mdb");
    const QString returns = env.addDrive('r');

    QElapsedTimer timer;
    timer.start();
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")), file);
    testsupport::execSql(file, membersSql(members));
    testsupport::execSql(file, transactionsSql(QStringLiteral("MemberAllTrans"), members, 0));
    testsupport::execSql(file, transactionsSql(QStringLiteral("MemberTrans"), members, 365));
    testsupport::execSql(file, QString::fromLatin1(kIndexesSql));
    std::printf("Morlaine I database of %d members, %d transactions, made in %lld ms; %d runs\n", members,
                members * kTransactionsPerTable * 2, static_cast<long long>(timer.elapsed()), runs);

    std::printf("per-member query as it runs: %s\n", qPrintable(perMemberPlan(file)));

    Connection cnMain;
    cnMain.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
    std::vector<qint64> computation;
    std::vector<qint64> bound;
    QByteArray written;
    QByteArray expected;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        MorlaineOneReturn(cnMain).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        computation.push_back(timer.elapsed());
        timer.restart();
        expected = lowerBound(file, &rows);
        bound.push_back(timer.elapsed());
    }
    QFile out(returns + QStringLiteral("/QELANRTN.txt"));
    if (out.open(QIODevice::ReadOnly))
        written = out.readAll();

    const qint64 c = median(computation);
    const qint64 b = std::max<qint64>(1, median(bound));
    const double ratio = double(c) / double(b);
    std::printf("annual return, Morlaine I, query by query   median %7lld ms  (%lld..%lld)\n",
                static_cast<long long>(c),
                static_cast<long long>(*std::min_element(computation.begin(), computation.end())),
                static_cast<long long>(*std::max_element(computation.begin(), computation.end())));
    std::printf("lower bound, one SQL statement              median %7lld ms  (%lld..%lld)\n",
                static_cast<long long>(b),
                static_cast<long long>(*std::min_element(bound.begin(), bound.end())),
                static_cast<long long>(*std::max_element(bound.begin(), bound.end())));
    std::printf("ratio %.2f  target within 3x: %s\n", ratio, ratio <= 3.0 ? "met" : "MISSED");
    const bool same = written == expected;
    std::printf("%d account lines; the two give the same file: %s\n", rows, same ? "yes" : "NO");
    return same && ratio <= 3.0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    try {
        return run(members > 0 ? members : 10000, runs > 0 ? runs : 3);
    } catch (const QelError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
