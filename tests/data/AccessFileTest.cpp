// Reading genuine Access files. The sample is a Jet 4 file from Debian's package archive (the
// CTest fixture fetch_access_sample puts it in the build folder); what the program reads from it
// is checked against what mdbtools' own programs print for the same file.

#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

class AccessFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sample = QStringLiteral(QEL_ACCESS_SAMPLE);
        ASSERT_TRUE(QFileInfo::exists(sample))
            << "The Access sample " << sample.toStdString()
            << " is missing: the CTest fixture fetch_access_sample downloads it.";
        ASSERT_TRUE(QFile::copy(sample, file));
        original = contents(file);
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
    QStringList tables =
        mdbtool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), QStringLiteral("-S"), file})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(tables.size(), 2);
    Connection cn;
    cn.open(jetString(kFile));
    ASSERT_NE(cn.accessFile(), nullptr);
    tables.sort(Qt::CaseInsensitive);
    EXPECT_EQ(cn.accessFile()->tableNames(), tables);

    int rowsCompared = 0;
    for (const QString &table : std::as_const(tables)) {
        SCOPED_TRACE(table.toStdString());
        const auto types = accessTypes(file, table);
        ASSERT_FALSE(types.isEmpty());
        const QString format = QStringLiteral("%Y-%m-%d %H:%M:%S");
        const QList<QList<Cell>> csv = parseCsv(mdbtool(
            QStringLiteral("mdb-export"),
            {QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-b"), QStringLiteral("hex"),
             QStringLiteral("-D"), format, QStringLiteral("-T"), format, file, table}));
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
    EXPECT_GT(rowsCompared, 50);
    cn.close();
    EXPECT_EQ(contents(file), original);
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

// Files the program must refuse at open, each with the file's name and the reason.
TEST_F(AccessFiles, AnUnreadableOrPasswordProtectedFileIsRefusedAtOpen)
{
    // An unprotected file keeps in its header the mask that hides a password, so writing a
    // password's characters over the mask's place protects the copy as Access would.
    QByteArray protectedCopy = original;
    const QByteArray password = QByteArrayLiteral("s\0e\0c\0r\0e\0t\0");
    for (int i = 0; i < password.size(); ++i)
        protectedCopy[0x42 + i] = char(protectedCopy.at(0x42 + i) ^ password.at(i));

    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"password", protectedCopy, "is protected by a database password"},
        {"cut_short", original.left(3 * 4096), "Could not read the Access file 'K:\\Monitor.mdb'"},
        {"header_only", original.left(4096), "Could not read the Access file 'K:\\Monitor.mdb'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.bytes);
        Connection cn;
        const auto error = errorOf([&] { cn.open(jetString(kFile)); });
        EXPECT_EQ(error.first, DataErrors::OpenFailed);
        EXPECT_TRUE(error.second.contains(QString::fromUtf8(c.expected))) << error.second.toStdString();
        EXPECT_TRUE(error.second.contains(QStringLiteral("'K:\\Monitor.mdb'"))) << error.second.toStdString();
        EXPECT_FALSE(cn.isOpen());
        EXPECT_EQ(contents(file), c.bytes);
    }
}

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
}

} // namespace
