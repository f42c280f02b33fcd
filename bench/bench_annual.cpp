// Times the Morlaine I annual return over a large credit union: 10,000 qualifying members with
// 50 transactions each, split over both transaction tables, indexed as a member system indexes
// them (member number, account, date). The computation runs as the window runs it, query by
// query for each member; beside it, in the same process and over the same file, one SQL
// statement that yields the same figures gives the lower bound. Both are printed with their
// ratio, judged against the target of 3x, and the two results are compared line by line. The
// plan of one per-member query is printed first: without an index on the member number serving
// it, every query reads the whole table and the run grows with the square of the members.
//
// Then the same for Morlaine II: a pair of files with 10,000 members holding two chosen
// products among others, 12 transactions per member in each table. Its return runs five small
// queries for each member, so its ratio depends on how many transactions a member has: the
// fewer, the more the queries' own cost counts.
//
// Last, Morlaine I on copied tables: the generated database served as an Access file's (see
// AccessStandIn.h), at a quarter of the members and at all of them, with the cost a member of a
// run that copies and indexes the tables and of a run on the copies: neither may grow with the
// tables' size, as it would if a look-up read whole tables.
//
//   qel_bench_annual [members [runs [edition]]]
//       default 10000 members, 3 runs, all three (edition 1, 2, or 3 for copied tables, alone)

#include "AccessStandIn.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/JetFunctions.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/MorlaineOneReturn.h"
#include "returns/annual/MorlaineTwoReturn.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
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
// the engine as decimals (as the program's own sums are), contributions in whole pence so that
// each is rounded before it is added.
const char *kLowerBoundSql =
    "SELECT mm.NINumber, "
    " qel_sum(CASE WHEN t.TranDate <= '2024-04-05' THEN t.Tranvalue1 ELSE 0 END) AS balance, "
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
    JetFunctions::install();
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
            const auto contributions = std::int64_t(std::llround(q.value(2).toDouble())) * 100;
            out += windows1252Lines({AnnualReturnFile::accountLine(
                q.value(0).toString(), ExactAmount::fromDouble(q.value(1).toDouble()),
                ExactAmount::fromTenThousandths(contributions))});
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
    const QString sql = JetDialect::translate(MorlaineOneReturn::balanceQuery(kAccount, kEnd), {true});
    QStringList steps;
    JetFunctions::install(); // as every connection of the program has them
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

// ---------------------------------------------------------------------------------------------
// Morlaine II

constexpr int kMorlaineTwoTransactions = 12;

// Every member holds QEL and S1; every fifth also SAV2. QEL and SAV2 are chosen. Each member has
// the given number of transactions in each table, spread over the three products and a year and
// a half; one member in fifty has no NI number. The transaction tables are indexed on the member number as
// their engine compares it.
QString mainSql(int members)
{
    return QStringLiteral(R"(
CREATE TABLE Control (cuname TEXT, YearEndDate DATE);
INSERT INTO Control VALUES ('Bench Community Credit Union', '2024-09-30');
CREATE TABLE MemberMain (MemberNo INTEGER PRIMARY KEY, Forename TEXT, Surname TEXT, DOB DATE, NINumber TEXT);
CREATE TABLE Product (ProductCode TEXT PRIMARY KEY, Description TEXT, ProductType INTEGER);
INSERT INTO Product VALUES ('QEL', 'Scheme account', 3), ('SAV2', 'Junior saver', 12), ('S1', 'Share account', 1);
CREATE TABLE MemberBalances (ID INTEGER PRIMARY KEY, ProductCode TEXT, Memberno INTEGER, Balance CURRENCY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO MemberMain SELECT i, 'F' || i, 'S' || i, date('2008-01-01', '+' || (i % 5000) || ' days'),
    CASE WHEN i % 50 = 0 THEN NULL ELSE printf('QQ%06dA', i) END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO MemberBalances (ProductCode, Memberno, Balance)
    SELECT p.code, i, 10 FROM n, (SELECT 'QEL' AS code UNION ALL SELECT 'S1' UNION ALL SELECT 'SAV2') AS p
    WHERE p.code <> 'SAV2' OR i % 5 = 0 ORDER BY i, p.code;
)")
        .arg(members);
}

QString tranSql(int members, int perMember)
{
    QString sql;
    for (const char *table : {"MemberAllTrans", "MemberTrans"}) {
        const int yearShift = QByteArray(table) == "MemberAllTrans" ? -1 : 0;
        sql += QStringLiteral(R"(
CREATE TABLE %1 (ID INTEGER PRIMARY KEY, MemberNo INTEGER, TranDate DATETIME, TranValue1 CURRENCY,
                 Narrative TEXT, ProductCode TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2 * %4)
INSERT INTO %1 (MemberNo, TranDate, TranValue1, Narrative, ProductCode)
    SELECT 1 + (i - 1) / %4, date('2023-01-01', ((i * 37) % 540 + %3 * 365) || ' days'),
           ((i * 7919) % 20000 - 4000) / 100.0,
           CASE i % 7 WHEN 0 THEN 'Voucher' WHEN 1 THEN 'Interest' WHEN 2 THEN NULL ELSE 'Cash deposit' END,
           CASE i % 3 WHEN 0 THEN 'QEL' WHEN 1 THEN 'S1' ELSE 'SAV2' END
    FROM n;
CREATE INDEX %1_Member ON %1 (MemberNo);
)")
                   .arg(QString::fromLatin1(table))
                   .arg(members)
                   .arg(yearShift)
                   .arg(perMember);
    }
    return sql;
}

// The same lines from one statement over both files, written the same way.
void oneStatement(const QString &mainFile, const QString &tranFile, const QString &path)
{
    Connection cn;
    cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + mainFile);
    QSqlQuery q(cn.database());
    if (!q.exec(QStringLiteral("ATTACH DATABASE '%1' AS t").arg(tranFile)))
        throw std::runtime_error(q.lastError().text().toStdString());
    const QString sql = QStringLiteral(R"(
WITH tr AS (
    SELECT MemberNo, TranDate, TranValue1, upper(IFNULL(Narrative, '')) AS n FROM t.MemberAllTrans
    WHERE ProductCode IN ('QEL', 'SAV2')
    UNION ALL
    SELECT MemberNo, TranDate, TranValue1, upper(IFNULL(Narrative, '')) FROM t.MemberTrans
    WHERE ProductCode IN ('QEL', 'SAV2')),
per AS (
    SELECT MemberNo,
           qel_sum(CASE WHEN TranDate <= '2024-04-05' THEN TranValue1 END) AS bal,
           SUM(CASE WHEN TranDate >= '2023-04-06' AND TranDate <= '2024-04-05' AND TranValue1 > 0
                         AND instr(n, 'VOU') = 0 AND instr(n, 'ENDOW') = 0 AND instr(n, 'DIV') = 0
                         AND instr(n, 'INTEREST') = 0
                    THEN round(TranValue1, 2) ELSE 0 END) AS paid
    FROM tr GROUP BY MemberNo)
SELECT m.NINumber, IFNULL(per.bal, 0), IFNULL(per.paid, 0)
FROM MemberBalances b JOIN MemberMain m ON m.MemberNo = b.Memberno LEFT JOIN per ON per.MemberNo = b.Memberno
WHERE b.ProductCode IN ('QEL', 'SAV2') AND IFNULL(m.NINumber, '') <> '' ORDER BY b.ID)");
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    AnnualReturnFile file(path);
    file.create();
    file.writeHeader(kEnd);
    while (q.next())
        file.writeAccount(q.value(0).toString(), q.value(0).toString(),
                          ExactAmount::fromDouble(q.value(1).toDouble()),
                          ExactAmount::fromDouble(q.value(2).toDouble()));
    file.commit();
    q.finish();
    q.exec(QStringLiteral("DETACH DATABASE t"));
}

int runMorlaineTwo(int members, int perMember, int runs)
{
    testsupport::Environment env;
    const QString folder = env.addDrive('m');
    const QString returns = env.addDrive('r');
    PlainDatabaseSettings settings;
    settings.database = QStringLiteral("M:\\");
    DatabaseSettings::setCurrent(&settings);

    QElapsedTimer timer;
    timer.start();
    const QString mainFile = folder + QStringLiteral("/MorlMain.mdb");
    const QString tranFile = folder + QStringLiteral("/MorlTran.mdb");
    testsupport::execSql(mainFile, mainSql(members));
    testsupport::execSql(tranFile, tranSql(members, perMember));
    std::printf(
        "Morlaine II pair of %d members, %d transactions each in each table, made in %lld ms; %d runs\n",
        members, perMember, static_cast<long long>(timer.elapsed()), runs);

    const QString path = QStringLiteral("R:\\QELANRTN.txt");
    const QString boundPath = QStringLiteral("R:\\bound.txt");
    std::vector<qint64> program;
    std::vector<qint64> bound;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        {
            Connection cnMain;
            Connection cnTran;
            cnMain.open(GetConnectionString(QStringLiteral("Morlaine")));
            cnTran.open(GetConnectionString(QStringLiteral("MorlTran")));
            MorlaineTwoReturn(cnMain, cnTran)
                .run(kStart, kEnd, {QStringLiteral("QEL"), QStringLiteral("SAV2")}, path);
        }
        program.push_back(timer.restart());
        oneStatement(mainFile, tranFile, boundPath);
        bound.push_back(timer.restart());
    }
    DatabaseSettings::setCurrent(nullptr);

    QFile a(returns + QStringLiteral("/QELANRTN.txt"));
    QFile b(returns + QStringLiteral("/bound.txt"));
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    const QByteArray written = a.readAll();
    const bool same = written == b.readAll();
    const qint64 p = median(program);
    const qint64 l = std::max<qint64>(1, median(bound));
    const auto [fastest, slowest] = std::minmax_element(program.begin(), program.end());
    const auto [boundFastest, boundSlowest] = std::minmax_element(bound.begin(), bound.end());
    std::printf("annual return, Morlaine II, query by query  median %7lld ms  (%lld..%lld)\n",
                static_cast<long long>(p), static_cast<long long>(*fastest),
                static_cast<long long>(*slowest));
    std::printf("lower bound, one SQL statement              median %7lld ms  (%lld..%lld)\n",
                static_cast<long long>(median(bound)), static_cast<long long>(*boundFastest),
                static_cast<long long>(*boundSlowest));
    const double ratio = double(p) / double(l);
    std::printf("ratio %.2f  target within 3x: %s\n", ratio, ratio <= 3.0 ? "met" : "MISSED");
    std::printf("%lld account lines; the two give the same file: %s\n",
                static_cast<long long>(written.count('\n')) - 1, same ? "yes" : "NO");
    return same && ratio <= 3.0 ? 0 : 2;
}

// ---------------------------------------------------------------------------------------------
// Morlaine I on copied tables

struct CopiedRun
{
    qint64 first = 0; // ms: copies, indexes and computation
    qint64 again = 0; // ms: the computation on the copies already made
    bool same = false;
};

// The generated Morlaine I database served as an Access file's, so that the return reads the
// copies that the program takes and indexes itself (the generated file has no index), checked
// against the one statement that yields the same figures.
CopiedRun runCopied(int members, int runs)
{
    testsupport::Environment env;
    const QString k = env.addDrive('k');
    const QString returns = env.addDrive('r');
    const QString data = k + QStringLiteral("/Morlaine.mdb.sqlite");
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")), data);
    testsupport::execSql(data, membersSql(members));
    testsupport::execSql(data, transactionsSql(QStringLiteral("MemberAllTrans"), members, 0));
    testsupport::execSql(data, transactionsSql(QStringLiteral("MemberTrans"), members, 365));
    if (!bench::makeStandIn(k + QStringLiteral("/Morlaine.mdb")))
        throw std::runtime_error("no stand-in Access file");
    bench::serveStandIns();

    CopiedRun result;
    std::vector<qint64> first;
    std::vector<qint64> again;
    for (int i = 0; i < runs; ++i) {
        Connection cn;
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
        QElapsedTimer timer;
        timer.start();
        MorlaineOneReturn(cn).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        first.push_back(timer.restart());
        MorlaineOneReturn(cn).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        again.push_back(timer.elapsed());
    }
    result.first = median(first);
    result.again = median(again);

    // The figures from one statement over the same data (see run()).
    int rows = 0;
    const QByteArray expected = lowerBound(data, &rows);
    QFile written(returns + QStringLiteral("/QELANRTN.txt"));
    result.same = written.open(QIODevice::ReadOnly) && written.readAll() == expected && rows > 0;
    return result;
}

// The cost per member on copied tables for two sizes of the tables: it must not grow with them.
int copiedTables(int members, int runs)
{
    const int small = std::max(1, members / 4);
    std::printf("Morlaine I on copied tables: the database served as an Access file's, copied and indexed by "
                "the program (%d transactions a member); %d runs\n",
                kTransactionsPerTable * 2, runs);
    CopiedRun figures[2];
    const int sizes[2] = {small, members};
    bool same = true;
    for (int i = 0; i < 2; ++i) {
        figures[i] = runCopied(sizes[i], runs);
        same = same && figures[i].same;
        std::printf("  %6d members: first run %6lld ms (%.0f us a member, copies and indexes included), "
                    "again %6lld ms (%.0f us a member)\n",
                    sizes[i], static_cast<long long>(figures[i].first),
                    1000.0 * double(figures[i].first) / sizes[i], static_cast<long long>(figures[i].again),
                    1000.0 * double(figures[i].again) / sizes[i]);
    }
    const auto perMember = [&](qint64 CopiedRun::*field, int i) {
        return double(std::max<qint64>(1, figures[i].*field)) / sizes[i];
    };
    const double growthFirst = perMember(&CopiedRun::first, 1) / perMember(&CopiedRun::first, 0);
    const double growthAgain = perMember(&CopiedRun::again, 1) / perMember(&CopiedRun::again, 0);
    const bool flat = growthAgain <= 1.5 && growthFirst <= 1.5;
    std::printf("cost a member, %d against %d members: first run x%.2f, again x%.2f  not growing with the "
                "tables: %s\n",
                members, small, growthFirst, growthAgain, flat ? "met" : "MISSED");
    std::printf("the copies give the same file as the database read as SQLite: %s\n", same ? "yes" : "NO");
    return flat && same ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int edition = argc > 3 ? std::atoi(argv[3]) : 0;
    try {
        int result = 0;
        if (edition == 0 || edition == 1)
            result = std::max(result, run(members > 0 ? members : 10000, runs > 0 ? runs : 3));
        if (edition == 0 || edition == 2)
            result = std::max(result, runMorlaineTwo(members > 0 ? members : 10000, kMorlaineTwoTransactions,
                                                     runs > 0 ? runs : 3));
        if (edition == 0 || edition == 3)
            result = std::max(result, copiedTables(members > 0 ? members : 10000, runs > 0 ? runs : 3));
        return result;
    } catch (const QelError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
