// Times the annual return of each edition against its bound, in the same process and over the
// same files. The bound is the least work that gives the same file: each transaction table read
// once, row after row, its figures kept for each member, then the members read with their NI
// numbers and the lines written (see bound below). The two files are compared byte for byte;
// a bound that gives another file makes the bench fail, as its ratio would mean nothing.
//
// Edition 1, Morlaine I over a large credit union: 10,000 qualifying members with 50
// transactions each, split over both transaction tables, indexed as a member system indexes
// them (member number, account, date). The computation runs as the window runs it, query by
// query for each member. The plan of one per-member query is printed first: without an index
// on the member number serving it, every query reads the whole table and the run grows with the
// square of the members.
//
// Edition 2, Morlaine II: a pair of files with 10,000 members holding two chosen products among
// others, 12 transactions per member in each table. Its return runs five small queries for each
// member, so its ratio depends on how many transactions a member has: the fewer, the more the
// queries' own cost counts.
//
// Edition 3, Morlaine I on copied tables: the generated database served as an Access file's (see
// AccessStandIn.h), at a quarter of the members and at all of them, with the cost a member of a
// run that copies and indexes the tables and of a run on the copies: neither may grow with the
// tables' size, as it would if a look-up read whole tables. Its bound reads the served file
// itself, where the program takes every row through the reader and into its copies.
//
//   qel_bench_annual [members [runs [edition]]]
//       default 10000 members, 3 runs, all three (edition 1, 2, or 3 alone)

#include "AccessStandIn.h"
#include "BenchSupport.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/JetFunctions.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"
#include "returns/annual/MorlaineOneReturn.h"
#include "returns/annual/MorlaineTwoReturn.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using bench::Statement;
using bench::Times;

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

// ---------------------------------------------------------------------------------------------
// The bound
//
// The figures follow the program's rules, so that the file is the same for any amounts and not
// only for these: amounts are added as the decimals they stand for (a binary number as its
// fifteen digits), since SQLite's own sum adds binary numbers and its error can lie either side
// of half a penny; each table's total is read back as a sum is read, as its fifteen digits
// unless every amount was whole; a contribution is rounded to pence before it is added; a
// narrative that names a voucher, an endowment, a dividend or interest, in any letter case, is
// no contribution. The dates, accounts and products are compared as stored, which is how these
// files hold them.

// An amount as stored; whole tells whether it was an integer. Nothing for Null.
std::optional<ExactAmount> amountOf(sqlite3_stmt *s, int column, bool *whole)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        *whole = true;
        return ExactAmount::fromWhole(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
        *whole = false;
        return ExactAmount::fromDouble(sqlite3_column_double(s, column));
    default:
        return std::nullopt; // no other amounts here
    }
}

// One table's sum for one member, as the program's sum query gives it.
struct TableSum
{
    ExactAmount total;
    bool any = false;
    bool allWhole = true;

    void add(const ExactAmount &amount, bool whole)
    {
        total += amount;
        any = true;
        allWhole = allWhole && whole;
    }
    ExactAmount read() const
    {
        if (!any)
            return ExactAmount();
        return allWhole ? total : ExactAmount::fromDouble(total.toDouble());
    }
};

struct Figures
{
    TableSum balance[2];
    ExactAmount contributions;
};

// Whether an ASCII text holds the word in any letter case.
bool holdsWord(std::string_view text, std::string_view word)
{
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? char(a - 32) : a) == b;
           }) != text.end();
}

bool excludes(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return false;
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    const std::string_view text(bytes, std::size_t(sqlite3_column_bytes(s, column)));
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return AnnualReturnRules::excludesNarrative(
            Value::text(QString::fromUtf8(bytes, qsizetype(text.size()))));
    return holdsWord(text, "VOU") || holdsWord(text, "ENDOW") || holdsWord(text, "DIV") ||
           holdsWord(text, "INTEREST");
}

using MemberFigures = std::unordered_map<std::int64_t, Figures>;

// One pass over a transaction table whose statement gives, for the rows up to the end date,
// the member, the amount, the narrative and whether the row is in the period.
void addTable(const Statement &rows, int table, MemberFigures &figures)
{
    while (rows.step()) {
        sqlite3_stmt *s = rows.get();
        bool whole = false;
        const std::optional<ExactAmount> amount = amountOf(s, 1, &whole);
        if (!amount)
            continue;
        Figures &f = figures[sqlite3_column_int64(s, 0)];
        f.balance[table].add(*amount, whole);
        if (sqlite3_column_int(s, 3) && sqlite3_column_double(s, 1) > 0 && !excludes(s, 2))
            f.contributions += amount->toPence();
    }
}

QByteArray transactionsSelect(const char *table, const char *which)
{
    return QByteArray("SELECT MemberNo, Tranvalue1, Narrative, TranDate >= '2023-04-06' FROM ") + table +
           " WHERE " + which + " AND TranDate <= '2024-04-05'";
}

// The lines of the members that the statement gives (member number, NI number, date of birth
// or Null), written to path; the file's bytes.
QByteArray writeReturn(const Statement &members, const MemberFigures &figures, bool ageLimit,
                       const QString &path)
{
    QByteArray out;
    appendWindows1252(out, AnnualReturnFile::headerLine(kEnd));
    out += "\r\n";
    bool any = false;
    while (members.step()) {
        sqlite3_stmt *s = members.get();
        any = true;
        QString ni = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)),
                                       sqlite3_column_bytes(s, 1));
        if (ageLimit && sqlite3_column_type(s, 2) != SQLITE_NULL) {
            const QDate dob =
                Value::text(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 2))))
                    .toDate();
            if (dob.isValid() && MorlaineOneReturn::monthsFrom(dob, kEnd) > MorlaineOneReturn::kMaximumMonths)
                ni.clear();
        }
        if (AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(ni)))
            continue;
        const auto f = figures.find(sqlite3_column_int64(s, 0));
        const Figures none;
        const Figures &member = f == figures.end() ? none : f->second;
        appendWindows1252(
            out, AnnualReturnFile::accountLine(ni, member.balance[0].read() + member.balance[1].read(),
                                               member.contributions));
        out += "\r\n";
    }
    if (!any) {
        appendWindows1252(out, AnnualReturnFile::nilReturnLine());
        out += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw std::runtime_error("the bound cannot write " + path.toStdString());
    return out;
}

// Morlaine I: share account 2 of the members with a positive balance in it.
QByteArray morlaineOneBound(const QString &file, const QString &path)
{
    const bench::Db db(file);
    MemberFigures figures;
    figures.reserve(1 << 14);
    int table = 0;
    for (const char *name : {"MemberAllTrans", "MemberTrans"})
        addTable(Statement(db, transactionsSelect(name, "Account = 2")), table++, figures);
    return writeReturn(Statement(db, "SELECT b.Memberno, m.NINumber, m.DOB FROM MemberBals b "
                                     "LEFT JOIN MemberMain m ON m.MemberNo = b.Memberno "
                                     "WHERE b.S2Bal > 0 ORDER BY b.rowid"),
                       figures, true, path);
}

// Morlaine II: the products QEL and SAV2, from the pair of files.
QByteArray morlaineTwoBound(const QString &mainFile, const QString &tranFile, const QString &path)
{
    MemberFigures figures;
    figures.reserve(1 << 14);
    {
        const bench::Db tran(tranFile);
        int table = 0;
        for (const char *name : {"MemberAllTrans", "MemberTrans"})
            addTable(Statement(tran, transactionsSelect(name, "ProductCode IN ('QEL', 'SAV2')")), table++,
                     figures);
    }
    const bench::Db db(mainFile);
    return writeReturn(Statement(db, "SELECT b.Memberno, m.NINumber, NULL FROM MemberBalances b "
                                     "LEFT JOIN MemberMain m ON m.MemberNo = b.Memberno "
                                     "WHERE b.ProductCode IN ('QEL', 'SAV2') ORDER BY b.rowid"),
                       figures, false, path);
}

void report(const char *program, const Times &p, const Times &b, qint64 lines, bool same)
{
    std::printf("%-44s median %s ms\n", program, p.text().constData());
    std::printf("%-44s median %s ms\n", "bound (each table read once, same file)", b.text().constData());
    std::printf("ratio %.2f; %lld account lines; the same file: %s\n", bench::ratio(p, b),
                static_cast<long long>(lines), same ? "yes" : "NO");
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
    Times program;
    Times bound;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        MorlaineOneReturn(cnMain).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        program.add(timer.restart());
        morlaineOneBound(file, returns + QStringLiteral("/bound.txt"));
        bound.add(timer.elapsed());
    }
    const QByteArray written = testsupport::readFile(returns + QStringLiteral("/QELANRTN.txt"));
    const bool same = bench::sameOutput(
        "Morlaine I", written == testsupport::readFile(returns + QStringLiteral("/bound.txt")));
    report("annual return, Morlaine I, query by query", program, bound, written.count('\n') - 1, same);
    return same ? 0 : bench::kOutputDiffers;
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

    Times program;
    Times bound;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        {
            Connection cnMain;
            Connection cnTran;
            cnMain.open(GetConnectionString(QStringLiteral("Morlaine")));
            cnTran.open(GetConnectionString(QStringLiteral("MorlTran")));
            MorlaineTwoReturn(cnMain, cnTran)
                .run(kStart, kEnd, {QStringLiteral("QEL"), QStringLiteral("SAV2")},
                     QStringLiteral("R:\\QELANRTN.txt"));
        }
        program.add(timer.restart());
        morlaineTwoBound(mainFile, tranFile, returns + QStringLiteral("/bound.txt"));
        bound.add(timer.elapsed());
    }
    DatabaseSettings::setCurrent(nullptr);

    const QByteArray written = testsupport::readFile(returns + QStringLiteral("/QELANRTN.txt"));
    const bool same = bench::sameOutput(
        "Morlaine II", written == testsupport::readFile(returns + QStringLiteral("/bound.txt")));
    report("annual return, Morlaine II, query by query", program, bound, written.count('\n') - 1, same);
    return same ? 0 : bench::kOutputDiffers;
}

// ---------------------------------------------------------------------------------------------
// Morlaine I on copied tables

struct CopiedRun
{
    Times first; // ms: copies, indexes and computation
    Times again; // ms: the computation on the copies already made
    Times bound; // ms: the bound over the served file
    bool same = false;
};

// The generated Morlaine I database served as an Access file's, so that the return reads the
// copies that the program takes and indexes itself (the generated file has no index).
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
    for (int i = 0; i < runs; ++i) {
        Connection cn;
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=K:\\Morlaine.mdb"));
        QElapsedTimer timer;
        timer.start();
        MorlaineOneReturn(cn).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        result.first.add(timer.restart());
        MorlaineOneReturn(cn).run(kStart, kEnd, kAccount, QStringLiteral("R:\\QELANRTN.txt"));
        result.again.add(timer.restart());
        morlaineOneBound(data, returns + QStringLiteral("/bound.txt"));
        result.bound.add(timer.elapsed());
    }
    result.same = testsupport::readFile(returns + QStringLiteral("/QELANRTN.txt")) ==
                  testsupport::readFile(returns + QStringLiteral("/bound.txt"));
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
        same = bench::sameOutput("Morlaine I on copied tables", figures[i].same) && same;
        const CopiedRun &f = figures[i];
        std::printf("  %6d members: first run %s ms (%.0f us a member, copies and indexes included), "
                    "again %s ms (%.0f us a member)\n",
                    sizes[i], f.first.text().constData(), 1000.0 * double(f.first.median()) / sizes[i],
                    f.again.text().constData(), 1000.0 * double(f.again.median()) / sizes[i]);
        std::printf("                  bound (the served file read once) %s ms: ratio %.2f first run, %.2f "
                    "again\n",
                    f.bound.text().constData(), bench::ratio(f.first, f.bound),
                    bench::ratio(f.again, f.bound));
    }
    const auto perMember = [&](Times CopiedRun::*field, int i) {
        return double(std::max<qint64>(1, (figures[i].*field).median())) / sizes[i];
    };
    const double growthFirst = perMember(&CopiedRun::first, 1) / perMember(&CopiedRun::first, 0);
    const double growthAgain = perMember(&CopiedRun::again, 1) / perMember(&CopiedRun::again, 0);
    const double growthBound = perMember(&CopiedRun::bound, 1) / perMember(&CopiedRun::bound, 0);
    const bool flat = growthAgain <= 1.5 && growthFirst <= 1.5;
    std::printf(
        "cost a member, %d against %d members: first run x%.2f, again x%.2f (bound x%.2f)  not growing "
        "with the tables: %s\n",
        members, small, growthFirst, growthAgain, growthBound, flat ? "met" : "MISSED");
    std::printf("the copies give the bound's file: %s\n", same ? "yes" : "NO");
    return !same ? bench::kOutputDiffers : flat ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3;
    const int edition = argc > 3 ? std::atoi(argv[3]) : 0;
    try {
        int result = 0;
        if (edition == 0 || edition == 1)
            result = std::max(result, run(members, runs));
        if (edition == 0 || edition == 2)
            result = std::max(result, runMorlaineTwo(members, kMorlaineTwoTransactions, runs));
        if (edition == 0 || edition == 3)
            result = std::max(result, copiedTables(members, runs));
        return result;
    } catch (const QelError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
