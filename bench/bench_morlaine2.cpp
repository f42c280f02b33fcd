// Times the annual return over a Morlaine II pair of files: 10,000 members holding two chosen
// products among others, against the lower bound of one statement that computes the same
// lines in the same process. Each runs several times; the medians and their ratio are printed.
// The return runs five small queries for each member, so the ratio depends on how many
// transactions a member has: the fewer, the more the queries' own cost counts.
//
//   qel_bench_morlaine2 [members [transactions [runs]]]
//       default 10000 members, 12 transactions per member in each table, 3 runs

#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/MorlaineTwoReturn.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

const QDate kStart(2023, 4, 6);
const QDate kEnd(2024, 4, 5);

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
CREATE INDEX %1_Member ON %1 (MemberNo COLLATE NOCASE);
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
           SUM(CASE WHEN TranDate <= '2024-04-05' THEN TranValue1 END) AS bal,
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
    const auto tenThousandths = [](double v) { return qint64(v * 10000.0 + (v < 0 ? -0.5 : 0.5)); };
    while (q.next())
        file.writeAccount(q.value(0).toString(), tenThousandths(q.value(1).toDouble()),
                          tenThousandths(q.value(2).toDouble()));
    file.commit();
    q.finish();
    q.exec(QStringLiteral("DETACH DATABASE t"));
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(int members, int perMember, int runs)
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
    std::printf("return written: %lld lines; the one statement's lines are %s\n",
                static_cast<long long>(written.count('\n')), same ? "the same" : "DIFFERENT");
    std::printf("%-40s median %6lld ms\n", "annual return, two products", static_cast<long long>(p));
    std::printf("%-40s median %6lld ms\n", "one-statement lower bound",
                static_cast<long long>(median(bound)));
    const double ratio = double(p) / double(l);
    std::printf("ratio %.2f  target within 3x: %s\n", ratio, ratio <= 3.0 ? "met" : "MISSED");
    return same && ratio <= 3.0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int members = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int perMember = argc > 2 ? std::atoi(argv[2]) : 12;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    try {
        return run(members, perMember, runs);
    } catch (const QelError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
