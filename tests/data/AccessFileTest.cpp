// Reading genuine Access files: a Jet 4 and a Jet 3 file from Debian's package archive, which
// scripts/deps.sh fetches once into .samples/. What the program reads from them is checked
// against what mdbtools' own programs print for the same file; damaged copies, made here byte by
// byte from the genuine ones, must each end in a message naming the file, never in a crash.

#include "data/AccessFile.h"
#include "data/AccessReader.h"
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/accessreader/AccessWire.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QString kFile = QStringLiteral("K:\\Monitor.mdb");

QString jetString(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
        .arg(path);
}

// A message without the " (looked for <folder>)" that follows a drive path: the test's folder.
std::string withoutWhere(const QString &message)
{
    static const QRegularExpression where(QStringLiteral(" \\(looked for [^)]*\\)"));
    return QString(message).remove(where).toStdString();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One of mdbtools' programs, run on the sample; its standard output.
QString mdbtool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Cell
{
    QString text;
    bool quoted = false;
};

// mdb-export's CSV: fields quoted with '"' (doubled inside), rows ended by a line feed, which
// may also stand inside a quoted field.
QList<QList<Cell>> parseCsv(const QString &text)
{
    QList<QList<Cell>> rows;
    QList<Cell> row;
    Cell cell;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell.text += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            cell.quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell = Cell();
        } else if (c == QLatin1Char('\n')) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell = Cell();
            any = false;
        } else {
            cell.text += c;
            any = true;
        }
    }
    if (any || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

// Column name -> the type mdb-schema gives it in the file's own terms ("Long Integer", "Text (50)").
QList<QPair<QString, QString>> accessTypes(const QString &file, const QString &table)
{
    static const QRegularExpression line(QStringLiteral("^\\s*\\[(.+)\\]\\s+(.+?)(?: NOT NULL)?,?\\s*$"));
    QList<QPair<QString, QString>> types;
    const QString schema =
        mdbtool(QStringLiteral("mdb-schema"), {QStringLiteral("-T"), table, file, QStringLiteral("access")});
    for (const QString &l : schema.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            types.append({m.captured(1), m.captured(2)});
    }
    return types;
}

bool isBinary(const QString &type)
{
    return type.startsWith(QLatin1String("Binary")) || type.startsWith(QLatin1String("OLE"));
}

// One value as the program read it against mdb-export's text for it.
void expectSame(const QString &type, const Cell &cell, const Value &value)
{
    const std::string shown = value.toText().toStdString();
    const bool textual = type.startsWith(QLatin1String("Text")) || type.startsWith(QLatin1String("Memo")) ||
                         type.startsWith(QLatin1String("Replication"));
    if (!cell.quoted && cell.text == QLatin1String("NULL")) {
        // mdb-export prints an empty text as Null too.
        if (textual || isBinary(type))
            EXPECT_TRUE(value.isNull() || value.toText().isEmpty()) << shown;
        else
            EXPECT_TRUE(value.isNull()) << shown;
        return;
    }
    if (type == QLatin1String("Long Integer") || type == QLatin1String("Integer") ||
        type == QLatin1String("Byte")) {
        EXPECT_EQ(value.kind(), Value::Kind::Integer) << shown;
        EXPECT_EQ(value.toInteger(), cell.text.toLongLong());
    } else if (type.startsWith(QLatin1String("Numeric")) || type == QLatin1String("Currency")) {
        EXPECT_EQ(value.kind(), Value::Kind::Decimal) << shown;
        EXPECT_EQ(value.toTenThousandths(), leadingNumber(cell.text).toTenThousandths());
    } else if (type == QLatin1String("Single") || type == QLatin1String("Double")) {
        EXPECT_EQ(value.kind(), Value::Kind::Decimal) << shown;
        EXPECT_EQ(value.toTenThousandths(), std::llround(cell.text.toDouble() * 10000));
    } else if (type == QLatin1String("DateTime")) {
        EXPECT_EQ(value.kind(), Value::Kind::Date) << shown;
        QDateTime expected = QDateTime::fromString(cell.text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        expected.setTimeSpec(Qt::UTC);
        EXPECT_EQ(value.toDateTime(), expected) << cell.text.toStdString();
    } else if (type == QLatin1String("Boolean")) {
        EXPECT_EQ(value.kind(), Value::Kind::Boolean) << shown;
        EXPECT_EQ(value.toBool(), cell.text == QLatin1String("1"));
    } else if (textual || isBinary(type)) { // binary columns are read as hex
        EXPECT_EQ(value.kind(), Value::Kind::Text) << shown;
        EXPECT_EQ(value.toText(), cell.text);
    } else {
        ADD_FAILURE() << "a type this test does not know: " << type.toStdString();
    }
}

// The path of a genuine sample; fails the test, saying how to fetch it, when it is missing.
QString samplePath(const char *name)
{
    const QString path = QStringLiteral(QEL_SAMPLES_DIR "/") + QString::fromUtf8(name);
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << "The sample Access file " << path.toStdString()
                      << " is missing: run sh scripts/deps.sh, which fetches it once.";
    return path;
}

class AccessFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The reader that this build made, unless the environment names another.
        if (qEnvironmentVariableIsEmpty("QEL_ACCESS_READER"))
            qputenv("QEL_ACCESS_READER", QEL_ACCESS_READER_PROGRAM);
    }

    void SetUp() override
    {
        original = contents(samplePath("Monitor.mdb"));
        ASSERT_FALSE(original.isEmpty());
        writeFile(file, original);
    }

    // The description of the QelError that f raises, with its number; fails when none is raised.
    template <typename F> QPair<std::uint32_t, QString> errorOf(F &&f)
    {
        try {
            f();
        } catch (const QelError &e) {
            return {e.number(), e.description()};
        }
        ADD_FAILURE() << "no error";
        return {0, QString()};
    }

    testsupport::Environment env;
    QString drive = env.addDrive('k');
    QString file = drive + QStringLiteral("/Monitor.mdb");
    QByteArray original;
};

TEST_F(AccessFiles, EveryTableReadsAsMdbExportPrintsItAndTheFileIsNotTouched)
{
    for (const char *sample : {"Monitor.mdb", "testodbc.mdb"}) {
        SCOPED_TRACE(sample);
        const QString name = QString::fromUtf8(sample);
        const QString copy = drive + QLatin1Char('/') + name;
        const QByteArray bytes = contents(samplePath(sample));
        writeFile(copy, bytes);
        QStringList tables =
            mdbtool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), QStringLiteral("-S"), copy})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(tables.size(), 2);
        Connection cn;
        cn.open(jetString(QStringLiteral("K:\\") + name));
        ASSERT_NE(cn.accessFile(), nullptr);
        tables.sort(Qt::CaseInsensitive);
        EXPECT_EQ(cn.accessFile()->tableNames(), tables);

        int rowsCompared = 0;
        for (const QString &table : std::as_const(tables)) {
            SCOPED_TRACE(table.toStdString());
            if (name == QLatin1String("testodbc.mdb") && table == QLatin1String("MSysACEs")) {
                // libmdb takes one row of this table apart into a value of -2 bytes, which no
                // reading can trust: the table is refused, the rest of the file read.
                Recordset rs;
                const auto error = errorOf([&] { rs.open(QStringLiteral("SELECT * FROM MSysACEs"), cn); });
                EXPECT_EQ(withoutWhere(error.second), "Could not read the table MSysACEs of the Access file "
                                                      "'K:\\testodbc.mdb': the file appears to be damaged.");
                continue;
            }
            const auto types = accessTypes(copy, table);
            ASSERT_FALSE(types.isEmpty());
            const QString format = QStringLiteral("%Y-%m-%d %H:%M:%S");
            const QList<QList<Cell>> csv = parseCsv(mdbtool(
                QStringLiteral("mdb-export"),
                {QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-b"), QStringLiteral("hex"),
                 QStringLiteral("-D"), format, QStringLiteral("-T"), format, copy, table}));
            ASSERT_FALSE(csv.isEmpty());
            ASSERT_EQ(csv.first().size(), types.size());

            QStringList items;
            for (const auto &[column, type] : types) {
                const QString quoted = QStringLiteral("[%1]").arg(column);
                items.append(isBinary(type) ? QStringLiteral("hex(%1) AS %1").arg(quoted) : quoted);
            }
            Recordset rs;
            rs.open(QStringLiteral("SELECT %1 FROM [%2]").arg(items.join(QStringLiteral(", ")), table), cn);
            ASSERT_EQ(rs.fieldCount(), types.size());
            for (int c = 0; c < rs.fieldCount(); ++c)
                EXPECT_EQ(rs.fieldName(c), csv.first().at(c).text);
            EXPECT_EQ(rs.recordCount(), csv.size() - 1);
            for (qsizetype r = 1; r < csv.size() && !rs.eof(); ++r, rs.moveNext()) {
                SCOPED_TRACE(r);
                ASSERT_EQ(csv.at(r).size(), types.size());
                for (int c = 0; c < rs.fieldCount(); ++c) {
                    SCOPED_TRACE(types.at(c).first.toStdString());
                    expectSame(types.at(c).second, csv.at(r).at(c), rs.field(c));
                }
                ++rowsCompared;
            }
        }
        EXPECT_GT(rowsCompared, 20);
        cn.close();
        EXPECT_EQ(contents(copy), bytes);
    }
}

struct QueryCase
{
    const char *name;
    const char *sql;
    QVariantList parameters;
    Value expected; // the first field of the one row
};

void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessQueries : public AccessFiles, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(AccessQueries, RunInTheJetDialect)
{
    Connection cn;
    cn.open(jetString(kFile));
    Recordset rs;
    rs.open(QString::fromUtf8(GetParam().sql), cn, Recordset::CursorType::ForwardOnly,
            Recordset::LockType::ReadOnly, GetParam().parameters);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(0), GetParam().expected) << rs.field(0).toText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sample, AccessQueries,
    ::testing::Values(
        QueryCase{"sum_over_a_date_literal_and_text_in_any_case",
                  "SELECT Sum(LineSpeed) AS Speed FROM Monitor_Authenticate WHERE LastVisit > #06/17/00# "
                  "AND Comment = 'EXAMPLE CIRCUIT ADDED FOR MONITOR EXAMPLE TO POTENTIAL NEW CLIENTS'",
                  {},
                  Value::decimal(33600 * 10000LL)},
        QueryCase{"sum_of_no_rows_is_null",
                  "SELECT Sum(LineSpeed) FROM Monitor_Authenticate WHERE LastVisit > #06/18/00#",
                  {},
                  Value()},
        QueryCase{"date_literal_to_the_second",
                  "SELECT Count(*) FROM Monitor_Authenticate WHERE LastVisit >= #6/17/2000 20:36:24# AND "
                  "LastVisit < #6/17/2000 20:36:25#",
                  {},
                  Value::integer(1)},
        QueryCase{"yes_no_words",
                  "SELECT Count(*) FROM Monitor_Authenticate WHERE Graph_Day = True AND Graph_EMail = False",
                  {},
                  Value::integer(1)},
        QueryCase{"bound_text_and_date",
                  "SELECT Sum(LineSpeed) FROM Monitor_Authenticate WHERE Comment = ? AND LastVisit < ?",
                  {QStringLiteral("example circuit added for monitor example to potential new clients"),
                   QDate(2000, 6, 18)},
                  Value::decimal(33600 * 10000LL)},
        QueryCase{"sum_over_a_system_table",
                  "SELECT Sum(Type) FROM MSysObjects WHERE Name IN ('TABLES', 'databases') AND "
                  "DateCreate < #01/01/01#",
                  {},
                  Value::integer(6)},
        QueryCase{"join_of_two_tables",
                  "SELECT Count(*) FROM MSysObjects o INNER JOIN MSysACEs a ON a.ObjectId = o.Id "
                  "WHERE o.Name = 'msysobjects'",
                  {},
                  Value::integer(3)}),
    [](const ::testing::TestParamInfo<QueryCase> &info) { return std::string(info.param.name); });

TEST_F(AccessFiles, RefusesEveryChangeAndSaysHowToConvertTheFile)
{
    Connection cn;
    cn.open(jetString(kFile));
    const auto expectRefusal = [](const QPair<std::uint32_t, QString> &error) {
        EXPECT_EQ(error.first, DataErrors::NotUpdatable) << error.second.toStdString();
        EXPECT_TRUE(error.second.contains(QStringLiteral("'K:\\Monitor.mdb' is an Access file")))
            << error.second.toStdString();
        EXPECT_TRUE(error.second.contains(QStringLiteral("convert it once to an SQLite file")))
            << error.second.toStdString();
    };

    // Statements first, on a connection that has copied nothing yet.
    for (const char *statement :
         {"CREATE TABLE Extra (Name TEXT)", "UPDATE Monitor_Authenticate SET LineSpeed = 1",
          "DELETE FROM MSysACEs", "INSERT INTO Monitor_Authenticate (ID) VALUES (2)",
          "DROP TABLE Monitor_Authenticate"}) {
        SCOPED_TRACE(statement);
        expectRefusal(errorOf([&] {
            Recordset change;
            change.open(QString::fromUtf8(statement), cn);
        }));
    }
    Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Monitor_Authenticate"), cn, Recordset::CursorType::Static,
            Recordset::LockType::Optimistic);
    ASSERT_EQ(rs.recordCount(), 1); // the rows read as ever
    expectRefusal(errorOf([&] { rs.edit(); }));
    expectRefusal(errorOf([&] { rs.addNew(); }));
    expectRefusal(errorOf([&] { rs.setField(QStringLiteral("LineSpeed"), Value::integer(1)); }));
    expectRefusal(errorOf([&] { rs.deleteCurrent(); }));

    Recordset check;
    check.open(QStringLiteral("SELECT Sum(LineSpeed) FROM Monitor_Authenticate WHERE ID = 1"), cn);
    EXPECT_EQ(check.field(0), Value::decimal(33600 * 10000LL));
    check.open(QStringLiteral("SELECT Count(*) FROM MSysACEs"), cn);
    EXPECT_GT(check.field(0).toInteger(), 0);
    cn.close();
    EXPECT_EQ(contents(file), original);
}

TEST_F(AccessFiles, AMissingTableOrColumnIsNamedWithTheFile)
{
    Connection cn;
    cn.open(jetString(kFile));
    const struct
    {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"SELECT cuname, YearEndDate FROM Control",
         "The Access file 'K:\\Monitor.mdb' has no table Control."},
        {"SELECT Sum(Tranvalue1) FROM Monitor_Authenticate",
         "The Access file 'K:\\Monitor.mdb' has no column Tranvalue1 in the tables that the query reads."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto error = errorOf([&] {
            Recordset rs;
            rs.open(QString::fromUtf8(c.sql), cn);
        });
        EXPECT_EQ(error.first, DataErrors::QueryFailed);
        EXPECT_EQ(error.second.toStdString(), c.expected);
    }
}

// A change to a genuine file: bytes written over it at an offset, or the file cut there.
struct Damage
{
    qint64 at;
    QByteArray bytes; // empty: the file ends at `at`
};

QByteArray damaged(QByteArray bytes, const QList<Damage> &damage)
{
    for (const Damage &d : damage) {
        if (d.bytes.isEmpty())
            bytes.truncate(d.at);
        else
            bytes.replace(d.at, d.bytes.size(), d.bytes);
    }
    return bytes;
}

// The bytes at `at` XORed with mask.
Damage xorAt(const QByteArray &bytes, qint64 at, const QByteArray &mask)
{
    QByteArray changed = bytes.mid(at, mask.size());
    for (int i = 0; i < mask.size(); ++i)
        changed[i] = char(changed.at(i) ^ mask.at(i));
    return {at, changed};
}

struct DamagedCase
{
    const char *name;
    const char *sample;
    QList<Damage> damage;
    const char *query; // null: the file is refused when the connection opens
    const char *expected;
};

// Damaged copies of the genuine files: most of them crashed libmdb, or made it eat memory, when
// fuzzing found them. Each must end in its message, and the program must go on reading.
TEST_F(AccessFiles, ADamagedFileEndsInAMessageNamingItAndTheProgramGoesOn)
{
    const QByteArray monitor = original;
    const QByteArray jet3 = contents(samplePath("testodbc.mdb"));
    ASSERT_FALSE(jet3.isEmpty());
    // An unprotected file keeps in its header the mask that hides a password, so writing a
    // password's characters over the mask's place protects the copy as Access would.
    const Damage password = xorAt(monitor, 0x42, QByteArrayLiteral("s\0e\0c\0r\0e\0t\0"));
    // A password has no character after its end: this is a damaged header, not a password.
    const Damage garbled = xorAt(monitor, 0x44, QByteArrayLiteral("\x01"));
    const char *const unreadable =
        "Could not read the Access file 'K:\\Monitor.mdb': it is damaged, encrypted, "
        "or of an Access version that this program cannot read.";
    const char *const damagedMonitor =
        "Could not read the Access file 'K:\\Monitor.mdb': the file appears to "
        "be damaged.";
    const char *const damagedTable = "Could not read the table Monitor_Authenticate of the Access file "
                                     "'K:\\Monitor.mdb': the file appears to be damaged.";
    const DamagedCase cases[] = {
        {"password",
         "Monitor.mdb",
         {password},
         nullptr,
         "The Access file 'K:\\Monitor.mdb' is protected by a database password, and this program cannot "
         "open such a file. Remove the password from the file in Access, then try again."},
        {"password_area_garbled", "Monitor.mdb", {garbled}, nullptr, damagedMonitor},
        {"cut_short", "Monitor.mdb", {{3 * 4096, {}}}, nullptr, unreadable},
        {"header_only", "Monitor.mdb", {{4096, {}}}, nullptr, unreadable},
        {"crash_in_the_catalog", "Monitor.mdb", {{0x2037, "\x80"}}, nullptr, damagedMonitor},
        {"crash_in_the_catalog_jet3",
         "testodbc.mdb",
         {{0x1023, "\x2e"}},
         nullptr,
         "Could not read the Access file 'K:\\testodbc.mdb': the file appears to be damaged."},
        {"memory_without_end_while_opening",
         "Monitor.mdb",
         {{0x1aa24, QByteArray(1, '\0')}},
         nullptr,
         damagedMonitor},
        {"crash_on_a_damaged_usage_map",
         "testodbc.mdb",
         {{69667, "\x06\x14"}},
         "SELECT * FROM FPdev",
         "Could not read the table FPdev of the Access file 'K:\\testodbc.mdb': the file appears to be "
         "damaged."},
        {"value_of_negative_size",
         "Monitor.mdb",
         {{73716, QByteArray(1, '\0')}},
         "SELECT * FROM Monitor_Authenticate",
         damagedTable},
        {"value_beyond_its_page",
         "Monitor.mdb",
         {{73723, "\xff"}},
         "SELECT * FROM Monitor_Authenticate",
         damagedTable},
        {"table_without_columns",
         "Monitor.mdb",
         {{61485, QByteArray(2, '\0')}},
         "SELECT * FROM Monitor_Authenticate",
         "Could not read the table Monitor_Authenticate of the Access file 'K:\\Monitor.mdb': it has no "
         "columns, so the file appears to be damaged."},
        {"two_columns_of_one_name",
         "Monitor.mdb",
         {{61939, QByteArrayLiteral("Y\0E\0A\0R\0")}},
         "SELECT * FROM Monitor_Authenticate",
         "Could not read the table Monitor_Authenticate of the Access file 'K:\\Monitor.mdb': it has two "
         "columns named 'Graph_Year', so the file appears to be damaged."},
        // Two names' lengths made zero, and the next one's long enough to take up their bytes.
        {"two_columns_without_a_name",
         "Monitor.mdb",
         {{61905, QByteArrayLiteral("\0\0\0\0\x3c\0")}},
         "SELECT * FROM Monitor_Authenticate",
         "Could not read the table Monitor_Authenticate of the Access file 'K:\\Monitor.mdb': it has two "
         "columns without a name, so the file appears to be damaged."},
    };
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.sample);
        const QString copy = drive + QLatin1Char('/') + name;
        const QByteArray bytes = damaged(name == QLatin1String("Monitor.mdb") ? monitor : jet3, c.damage);
        writeFile(copy, bytes);
        Connection cn;
        if (!c.query) {
            const auto error = errorOf([&] { cn.open(jetString(QStringLiteral("K:\\") + name)); });
            EXPECT_EQ(error.first, DataErrors::OpenFailed);
            EXPECT_EQ(withoutWhere(error.second), c.expected);
            EXPECT_FALSE(cn.isOpen());
        } else {
            cn.open(jetString(QStringLiteral("K:\\") + name));
            for (int attempt = 0; attempt < 2; ++attempt) { // the same answer each time
                const auto error = errorOf([&] {
                    Recordset rs;
                    rs.open(QString::fromUtf8(c.query), cn);
                });
                EXPECT_EQ(error.first, DataErrors::QueryFailed);
                EXPECT_EQ(withoutWhere(error.second), c.expected);
            }
            // The rest of the file still reads on the same connection.
            Recordset rs;
            rs.open(QStringLiteral("SELECT Count(*) FROM MSysObjects"), cn);
            EXPECT_EQ(rs.field(0).toInteger(), 19);
        }
        EXPECT_EQ(contents(copy), bytes);
    }

    writeFile(file, original);
    Connection cn;
    cn.open(jetString(kFile));
    Recordset rs;
    rs.open(QStringLiteral("SELECT LinePassword FROM Monitor_Authenticate"), cn);
    EXPECT_EQ(rs.field(0).toText(), QStringLiteral("12345678"));
}

// Points the program at another reader program while it lives.
class ReaderProgram
{
public:
    explicit ReaderProgram(const QString &program)
        : m_old(qgetenv("QEL_ACCESS_READER"))
    {
        qputenv("QEL_ACCESS_READER", QFile::encodeName(program));
    }
    ~ReaderProgram() { qputenv("QEL_ACCESS_READER", m_old); }
    ReaderProgram(const ReaderProgram &) = delete;
    ReaderProgram &operator=(const ReaderProgram &) = delete;

private:
    QByteArray m_old;
};

// A reader that hangs is stopped after its silence, whether while opening or while sending a
// table; one that cannot be started is named.
TEST_F(AccessFiles, AReaderThatHangsOrCannotStartEndsInAMessage)
{
    const auto limit = AccessReader::silenceLimit();
    AccessReader::setSilenceLimit(std::chrono::seconds(2));
    auto restore = qScopeGuard([&] { AccessReader::setSilenceLimit(limit); });
    const auto script = [&](const char *name, const QByteArray &body) {
        const QString path = env.root() + QLatin1Char('/') + QString::fromUtf8(name);
        writeFile(path, "#!/bin/sh\n" + body + "exec sleep 600\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // The catalog of one table T, as the reader sends it, and then nothing more.
    const QString hangsOnTables = script(
        "hangs-on-tables", "printf 'K\\011\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000T'\n");
    const QString hangsAtOnce = script("hangs-at-once", QByteArray());
    const QString missing = env.root() + QStringLiteral("/no-such-reader");

    {
        const ReaderProgram reader(hangsOnTables);
        Connection cn;
        cn.open(jetString(kFile));
        const auto error = errorOf([&] {
            Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM T"), cn);
        });
        EXPECT_EQ(withoutWhere(error.second),
                  "Could not read the table T of the Access file 'K:\\Monitor.mdb': "
                  "the file appears to be damaged (reading it made no progress "
                  "for 2 seconds).");
    }
    {
        const ReaderProgram reader(hangsAtOnce);
        Connection cn;
        const auto error = errorOf([&] { cn.open(jetString(kFile)); });
        EXPECT_EQ(withoutWhere(error.second), "Could not read the Access file 'K:\\Monitor.mdb': the file "
                                              "appears to be damaged (reading it made no progress for 2 "
                                              "seconds).");
    }
    {
        const ReaderProgram reader(missing);
        Connection cn;
        const auto error = errorOf([&] { cn.open(jetString(kFile)); });
        EXPECT_TRUE(QString::fromStdString(withoutWhere(error.second))
                        .startsWith(QStringLiteral("Could not read the Access file 'K:\\Monitor.mdb': "
                                                   "the program that reads Access files, ") +
                                    missing + QStringLiteral(", could not be started")))
            << error.second.toStdString();
    }
}

// A reader that never stops sending rows, as one going round a damaged file in circles would, is
// stopped once the table holds more rows, or more bytes, than the file could: the program does
// not take them in until its memory runs out.
TEST_F(AccessFiles, AReaderThatNeverStopsSendingRowsEndsInAMessage)
{
    using AccessWire::Column;
    using AccessWire::Frame;
    using AccessWire::putText;
    using AccessWire::putU32;
    const auto frame = [](Frame kind, const std::string &payload) {
        std::string out;
        const std::size_t at = AccessWire::startFrame(out, kind);
        out += payload;
        AccessWire::finishFrame(out, at);
        return QByteArray::fromStdString(out);
    };
    std::string catalog;
    putU32(catalog, 1);
    putText(catalog, "T");
    std::string longText(1, char(AccessWire::Value::Text));
    putText(longText, std::string(60000, 'x'));
    const struct
    {
        const char *name;
        Column kind;
        std::string row;
        int rowsInAFrame;
    } cases[] = {
        {"small_rows", Column::Integer, std::string(1, char(AccessWire::Value::Null)), 4096},
        {"long_rows", Column::Text, longText, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string columns;
        putU32(columns, 1);
        putText(columns, "C");
        columns.push_back(char(c.kind));
        columns.push_back(0);
        std::string rows;
        for (int i = 0; i < c.rowsInAFrame; ++i)
            rows += c.row;
        const QString start = env.root() + QStringLiteral("/start");
        const QString more = env.root() + QStringLiteral("/more");
        writeFile(start, frame(Frame::Catalog, catalog) + frame(Frame::Columns, columns));
        writeFile(more, frame(Frame::Rows, rows));
        // Its request goes unread: it answers it in advance.
        const QString path = env.root() + QStringLiteral("/endless-") + QString::fromUtf8(c.name);
        writeFile(
            path,
            QStringLiteral("#!/bin/sh\ncat '%1'\nwhile :; do cat '%2'; done\n").arg(start, more).toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const ReaderProgram reader(path);
        Connection cn;
        cn.open(jetString(kFile));
        for (int attempt = 0; attempt < 2; ++attempt) { // a new reader each time, with the same end
            const auto error = errorOf([&] {
                Recordset rs;
                rs.open(QStringLiteral("SELECT * FROM T"), cn);
            });
            EXPECT_EQ(error.first, DataErrors::QueryFailed);
            EXPECT_EQ(withoutWhere(error.second), "Could not read the table T of the Access file "
                                                  "'K:\\Monitor.mdb': the file appears to be damaged.");
        }
    }
}

// A return run reads inside a transaction that it rolls back at the end: the tables copied
// during the run must still be there for the next run in the same window.
TEST_F(AccessFiles, TablesCopiedInsideARolledBackTransactionAreThereForTheNextRun)
{
    Connection cn;
    cn.open(jetString(kFile));
    const auto read = [&] {
        Recordset rs;
        rs.open(QStringLiteral("SELECT LinePassword FROM Monitor_Authenticate WHERE ID = ?"), cn,
                Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, {1});
        EXPECT_EQ(rs.field(0).toText(), QStringLiteral("12345678"));
        rs.open(
            QStringLiteral("SELECT Count(*) FROM MSysObjects o INNER JOIN MSysACEs a ON a.ObjectId = o.Id"),
            cn);
        EXPECT_EQ(rs.field(0).toInteger(), 55);
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        cn.beginTrans();
        Recordset held; // a recordset of the run stays open while other tables are copied
        held.open(QStringLiteral("SELECT Count(*) FROM MSysAccessObjects"), cn);
        read();
        EXPECT_EQ(held.field(0).toInteger(), 3);
        cn.rollbackTrans();
        read();
        // The run's own read snapshot, as the annual return takes it.
        QSqlDatabase db = cn.database();
        ASSERT_TRUE(db.transaction());
        read();
        ASSERT_TRUE(db.rollback());
        read();
    }
}

struct PlanCase
{
    const char *name;
    const char *sql;
    QVariantList parameters;
    std::int64_t count; // what the query counts
    const char *search; // the step of the plan that must search by index (a pattern)
};

void PrintTo(const PlanCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessLookUps : public AccessFiles, public ::testing::WithParamInterface<PlanCase>
{
};

// A look-up of one value in a copied table is served by an index, whether or not the file
// indexes the column, so that a return's queries for each member do not read whole tables.
TEST_P(AccessLookUps, AreServedByAnIndexOnTheCopiedTable)
{
    const PlanCase &c = GetParam();
    Connection cn;
    cn.open(jetString(kFile));
    Recordset rs;
    const QString sql = QString::fromUtf8(c.sql);
    rs.open(sql, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, c.parameters);
    EXPECT_EQ(rs.field(0).toInteger(), c.count);

    QList<bool> plain;
    for (const QVariant &v : c.parameters)
        plain.append(v.typeId() == QMetaType::Int);
    QSqlQuery plan(cn.database());
    ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + JetDialect::translate(sql, plain)));
    for (const QVariant &v : c.parameters)
        plan.addBindValue(v);
    ASSERT_TRUE(plan.exec()) << plan.lastError().text().toStdString();
    QStringList steps;
    while (plan.next())
        steps.append(plan.value(3).toString());
    const QString joined = steps.join(QStringLiteral("; "));
    EXPECT_TRUE(joined.contains(QRegularExpression(QString::fromUtf8(c.search)))) << joined.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sample, AccessLookUps,
    ::testing::Values(
        PlanCase{"number",
                 "SELECT Count(*) FROM MSysACEs WHERE ObjectId = ?",
                 {251658241},
                 4,
                 "SEARCH MSysACEs USING (COVERING )?INDEX qel_index_1 \\(ObjectId=\\?\\)"},
        PlanCase{"text_in_any_case",
                 "SELECT Count(*) FROM MSysObjects WHERE Name = 'msysobjects'",
                 {},
                 1,
                 "SEARCH MSysObjects USING (COVERING )?INDEX qel_index_1 \\(Name=\\?\\)"},
        PlanCase{"value_first_and_a_second_column",
                 "SELECT Count(*) FROM MSysACEs a WHERE 1048319 = a.ACM AND a.ObjectId = ?",
                 {251658241},
                 3,
                 "SEARCH a USING (COVERING )?INDEX qel_index_\\d \\(ObjectId=\\?\\)"},
        PlanCase{
            "join",
            "SELECT Count(*) FROM MSysObjects o INNER JOIN MSysACEs a ON a.ObjectId = o.Id WHERE o.Name = ?",
            {QStringLiteral("MSysObjects")},
            3,
            "SEARCH o USING (COVERING )?INDEX qel_index_\\d \\(Name=\\?\\)"}),
    [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

// The member system changes its files every day: a connection kept open must not go on
// answering from the copy it took before the change.
TEST_F(AccessFiles, ATableIsReadAgainWhenTheFileHasChanged)
{
    Connection cn;
    cn.open(jetString(kFile));
    const QString query = QStringLiteral("SELECT LinePassword FROM Monitor_Authenticate");
    Recordset rs;
    rs.open(query, cn);
    EXPECT_EQ(rs.field(0).toText(), QStringLiteral("12345678"));

    // The member system saves a new value in place (the text is stored as UTF-16).
    QByteArray changed = original;
    const QByteArray from(reinterpret_cast<const char *>(QStringLiteral("12345678").utf16()), 16);
    const QByteArray to(reinterpret_cast<const char *>(QStringLiteral("87654321").utf16()), 16);
    const qsizetype at = changed.indexOf(from);
    ASSERT_GE(at, 0);
    ASSERT_EQ(changed.indexOf(from, at + 1), -1);
    changed.replace(at, from.size(), to);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(changed);
        f.setFileTime(QFileInfo(file).lastModified().addSecs(60), QFileDevice::FileModificationTime);
    }

    rs.open(query, cn);
    EXPECT_EQ(rs.field(0).toText(), QStringLiteral("87654321"));
    rs.open(QStringLiteral("SELECT Count(*) FROM Monitor_Authenticate"), cn);
    EXPECT_EQ(rs.field(0).toInteger(), 1);

    // The file goes away, and comes back.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    const auto error = errorOf([&] { rs.open(query, cn); });
    EXPECT_TRUE(QString::fromStdString(withoutWhere(error.second))
                    .startsWith(QStringLiteral("Could not open the Access file 'K:\\Monitor.mdb': ")))
        << error.second.toStdString();
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    rs.open(query, cn);
    EXPECT_EQ(rs.field(0).toText(), QStringLiteral("87654321"));
}

} // namespace
