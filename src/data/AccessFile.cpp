#include "data/AccessFile.h"

#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/StoredForm.h"
#include "data/Value.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <mdbtools.h>

namespace {

// --- Owners of libmdb's handles ----------------------------------------------------------

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

struct GlibFree
{
    void operator()(void *p) const { g_free(p); }
};
using GlibText = std::unique_ptr<char, GlibFree>;

struct CFree
{
    void operator()(void *p) const { std::free(p); }
};
using CBuffer = std::unique_ptr<void, CFree>;

// --- The header page ---------------------------------------------------------------------

constexpr int kVersionAt = 0x14;
constexpr int kScrambledAt = 0x18;
constexpr int kScrambledLength = 128;
constexpr int kPasswordAt = 0x42;
constexpr int kCreatedAt = 0x72;

// Part of the header page is scrambled with RC4 under a fixed key.
std::array<unsigned char, kScrambledLength> headerKeystream()
{
    static const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    std::array<unsigned char, kScrambledLength> out{};
    unsigned a = 0;
    unsigned b = 0;
    for (auto &byte : out) {
        a = (a + 1) & 0xff;
        b = (b + s[a]) & 0xff;
        std::swap(s[a], s[b]);
        byte = s[(s[a] + s[b]) & 0xff];
    }
    return out;
}

// The database password sits masked in the header: Jet 3 keeps 20 bytes, later versions 40
// bytes further masked with the file's creation date. All zero when there is none.
bool hasDatabasePassword(const QByteArray &header)
{
    if (header.size() < kScrambledAt + kScrambledLength)
        return false;
    static const auto keystream = headerKeystream();
    QByteArray plain = header.mid(kScrambledAt, kScrambledLength);
    for (int i = 0; i < kScrambledLength; ++i)
        plain[i] = char(plain.at(i) ^ keystream[i]);
    const bool jet3 = header.at(kVersionAt) == 0;
    QByteArray password = plain.mid(kPasswordAt - kScrambledAt, jet3 ? 20 : 40);
    if (!jet3) {
        const double created = qFromLittleEndian<double>(plain.constData() + (kCreatedAt - kScrambledAt));
        const qint32 whole =
            std::isfinite(created) && std::fabs(created) < 2147483647.0 ? qint32(created) : 0;
        unsigned char mask[4];
        qToLittleEndian(whole, mask);
        for (int i = 0; i < password.size(); ++i)
            password[i] = char(password.at(i) ^ mask[i % 4]);
    }
    return password.count('\0') != password.size();
}

// --- Values in their stored forms --------------------------------------------------------

// The declared type of a copied column: it gives the program's value kind (see StoredForm) and
// an SQLite affinity that leaves each stored value as it is.
QString declaredType(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return QStringLiteral("BOOLEAN");
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_MONEY:
        return QStringLiteral("CURRENCY");
    case MDB_FLOAT:
        return QStringLiteral("SINGLE");
    case MDB_DOUBLE:
        return QStringLiteral("DOUBLE");
    case MDB_NUMERIC:
        return QStringLiteral("DECIMAL");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return QStringLiteral("TEXT");
    default:
        return QStringLiteral("BLOB");
    }
}

QVariant amount(std::int64_t tenThousandths)
{
    return StoredForm::write(Value::decimal(tenThousandths), Value::Kind::Decimal, QString());
}

// Days since 30 December 1899; the fraction, taken without its sign, is the time of day.
QVariant dateValue(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QVariant();
    const double whole = std::trunc(days);
    const qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    const QDateTime when =
        QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0), Qt::UTC).addSecs(seconds);
    return StoredForm::dateText(when);
}

// A Decimal column's value: exact when its scale fits ten-thousandths.
QVariant numericValue(const QString &text, int scale)
{
    const LeadingNumber number = leadingNumber(text);
    if (scale <= 4 && !number.isEmpty() && number.text() == text && number.fitsTenThousandths())
        return amount(number.toTenThousandths());
    return text.toDouble();
}

QString libmdbText(char *text)
{
    const GlibText owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QStringLiteral("");
}

// A long binary value (OLE object): libmdb reads it through the column's bound buffer, which
// must hold the value's header and one page of it at a time.
QVariant longBinary(MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    if (field.siz < MDB_MEMO_OVERHEAD)
        return QByteArray(reinterpret_cast<const char *>(mdb->pg_buf) + field.start, field.siz);
    std::vector<char> buffer(std::max<size_t>(mdb->bind_size, MDB_BIND_SIZE));
    std::memcpy(buffer.data(), mdb->pg_buf + field.start, MDB_MEMO_OVERHEAD);
    col->cur_value_start = field.start;
    col->cur_value_len = field.siz;
    col->bind_ptr = buffer.data();
    size_t size = 0;
    const CBuffer data(mdb_ole_read_full(mdb, col, &size));
    col->bind_ptr = nullptr;
    if (!data)
        return QByteArray();
    return QByteArray(static_cast<const char *>(data.get()), qsizetype(size));
}

QVariant storedValue(MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    if (col->col_type == MDB_BOOL) // held in the row's null mask: set is True
        return qlonglong(field.is_null ? 0 : 1);
    if (field.is_null)
        return QVariant();
    unsigned char *buf = mdb->pg_buf;
    const int at = field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        return qlonglong(mdb_get_byte(buf, at));
    case MDB_INT:
        return qlonglong(qint16(mdb_get_int16(buf, at)));
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return qlonglong(qint32(mdb_get_int32(buf, at)));
    case MDB_MONEY:
        return amount(qFromLittleEndian<qint64>(buf + at));
    case MDB_FLOAT:
        return double(mdb_get_single(buf, at));
    case MDB_DOUBLE:
        return mdb_get_double(buf, at);
    case MDB_DATETIME:
        return dateValue(mdb_get_double(buf, at));
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        if (field.siz == 0)
            return QStringLiteral(""); // an empty text, not Null
        return libmdbText(mdb_col_to_string(mdb, buf, at, col->col_type, field.siz));
    case MDB_NUMERIC:
        return numericValue(libmdbText(mdb_numeric_to_string(mdb, at, col->col_scale, col->col_prec)),
                            col->col_scale);
    case MDB_BINARY:
        return QByteArray(reinterpret_cast<const char *>(buf) + at, field.siz);
    case MDB_OLE:
        return longBinary(mdb, col, field);
    default:
        return QVariant(); // a kind libmdb does not decode
    }
}

// --- Reading -----------------------------------------------------------------------------

constexpr int kRowDeleted = 0x4000;
constexpr int kRowOffsetMask = 0x1fff;

QString errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(), errorText(q.lastError()));
}

// The in-memory database takes changes only from this class, inside this scope; a failure rolls
// the copy back.
class CopyScope
{
public:
    explicit CopyScope(const QSqlDatabase &db)
        : m_db(db)
    {
        exec(m_db, QStringLiteral("PRAGMA query_only = 0"));
        exec(m_db, QStringLiteral("SAVEPOINT qel_copy"));
    }
    ~CopyScope()
    {
        QSqlQuery q(m_db);
        if (!m_done)
            q.exec(QStringLiteral("ROLLBACK TO qel_copy"));
        q.exec(QStringLiteral("RELEASE qel_copy"));
        q.exec(QStringLiteral("PRAGMA query_only = 1"));
    }
    CopyScope(const CopyScope &) = delete;
    CopyScope &operator=(const CopyScope &) = delete;
    void done() { m_done = true; }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Copies one table, row by row in the file's order. libmdb's own row loop cannot tell an empty
// text from Null, so the rows are taken apart here with its lower-level calls.
void copyTable(MdbHandle *mdb, MdbCatalogEntry *entry, const QSqlDatabase &db, const QString &shownFile)
{
    const QString name = QString::fromUtf8(entry->object_name);
    const TableDef table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        throw QelError(
            DataErrors::QueryFailed, DataErrors::connectionSource(),
            QStringLiteral("Could not read the table %1 of the Access file %2.").arg(name, shownFile));
    const unsigned count = table->num_cols;
    std::vector<MdbColumn *> columns(count);
    QStringList definitions;
    QStringList marks;
    for (unsigned i = 0; i < count; ++i) {
        columns[i] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        definitions.append(JetDialect::quoteName(QString::fromUtf8(columns[i]->name)) + QLatin1Char(' ') +
                           declaredType(columns[i]->col_type));
        marks.append(QStringLiteral("?"));
    }
    exec(db, QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(JetDialect::quoteName(name), definitions.join(QStringLiteral(", "))));
    if (count == 0)
        return;

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                            .arg(JetDialect::quoteName(name), marks.join(QStringLiteral(", ")))))
        throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(),
                       errorText(insert.lastError()));
    std::vector<MdbField> fields(count);
    mdb_rewind_table(table.get());
    while (mdb_read_next_dpg(table.get())) {
        const int rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        for (int row = 0; row < rows; ++row) {
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, row, &start, &size) != 0 || size == 0 || (start & kRowDeleted))
                continue;
            start &= kRowOffsetMask;
            if (mdb_crack_row(table.get(), start, size, fields.data()) < 0)
                continue;
            for (unsigned i = 0; i < count; ++i)
                insert.bindValue(int(i), storedValue(mdb, columns[fields[i].colnum], fields[i]));
            if (!insert.exec())
                throw QelError(DataErrors::QueryFailed, DataErrors::connectionSource(),
                               errorText(insert.lastError()));
        }
    }
}

// Opens the file for reading with its catalog read; throws QelError when it cannot be read.
Handle openFile(const QString &local, const QString &shown)
{
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        throw QelError(
            DataErrors::OpenFailed, DataErrors::connectionSource(),
            QStringLiteral("Could not open the Access file %1: %2.").arg(shown, file.errorString()));
    const QByteArray header = file.read(kScrambledAt + kScrambledLength);
    file.close();
    Handle mdb(mdb_open(QFile::encodeName(local).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw QelError(DataErrors::OpenFailed, DataErrors::connectionSource(),
                       QStringLiteral("Could not read the Access file %1: it is damaged, encrypted, or "
                                      "of an Access version that this program cannot read.")
                           .arg(shown));
    // libmdb would read past a database password; the file's owner set it to keep readers out.
    if (hasDatabasePassword(header))
        throw QelError(DataErrors::OpenFailed, DataErrors::connectionSource(),
                       QStringLiteral("The Access file %1 is protected by a database password, and this "
                                      "program cannot open such a file. Remove the password from the "
                                      "file in Access, then try again.")
                           .arg(shown));
    return mdb;
}

QList<MdbCatalogEntry *> tableEntries(MdbHandle *mdb)
{
    QList<MdbCatalogEntry *> entries;
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE)
            entries.append(entry);
    }
    return entries;
}

} // namespace

bool AccessFile::hasAccessHeader(const QByteArray &head)
{
    const QByteArray kind = head.mid(4, 15);
    return kind == QByteArrayLiteral("Standard Jet DB") || kind == QByteArrayLiteral("Standard ACE DB");
}

AccessFile::AccessFile(const QString &path, const QString &localPath)
    : m_path(path)
    , m_local(localPath)
    , m_where(localPath == path ? QString() : QStringLiteral(" (looked for %1)").arg(localPath))
{
    readCatalog();
}

AccessFile::~AccessFile() = default;

AccessFile::Stamp AccessFile::stampNow() const
{
    const QFileInfo info(m_local);
    return Stamp{info.lastModified(), info.exists() ? info.size() : -1};
}

void AccessFile::readCatalog()
{
    const Stamp stamp = stampNow();
    const Handle mdb = openFile(m_local, QStringLiteral("'%1'%2").arg(m_path, m_where));
    m_tables.clear();
    for (MdbCatalogEntry *entry : tableEntries(mdb.get())) {
        const QString name = QString::fromUtf8(entry->object_name);
        m_tables.insert(name.toLower(), name);
    }
    m_stamp = stamp;
}

QStringList AccessFile::tableNames() const
{
    QStringList names = m_tables.values();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void AccessFile::attach(const QSqlDatabase &db)
{
    exec(db, QStringLiteral("PRAGMA query_only = 1"));
}

void AccessFile::copyTablesFor(const QString &statement, const QSqlDatabase &db)
{
    if (stampNow() != m_stamp) {
        // The member system has changed the file: every copy may be stale.
        if (!m_copied.isEmpty()) {
            CopyScope scope(db);
            for (const QString &table : std::as_const(m_copied))
                exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(JetDialect::quoteName(table)));
            scope.done();
            m_copied.clear();
        }
        readCatalog();
    }

    QStringList wanted;
    for (const QString &name : JetDialect::names(statement)) {
        const QString key = name.toLower();
        if (m_tables.contains(key) && !m_copied.contains(key) && !wanted.contains(key))
            wanted.append(key);
    }
    if (wanted.isEmpty())
        return;

    const QString shown = QStringLiteral("'%1'%2").arg(m_path, m_where);
    const Handle mdb = openFile(m_local, shown);
    const QList<MdbCatalogEntry *> entries = tableEntries(mdb.get());
    CopyScope scope(db);
    for (const QString &key : std::as_const(wanted)) {
        for (MdbCatalogEntry *entry : entries) {
            if (QString::fromUtf8(entry->object_name).toLower() == key) {
                copyTable(mdb.get(), entry, db, shown);
                break;
            }
        }
    }
    scope.done();
    for (const QString &key : std::as_const(wanted))
        m_copied.insert(key);
}

QString AccessFile::writeRefusal() const
{
    return QStringLiteral("The database file '%1' is an Access file, which this program can read but "
                          "not change. To save, delete or mark records in it, convert it once to an "
                          "SQLite file in its place, as the README describes (mdb-schema and mdb-export "
                          "into sqlite3).")
        .arg(m_path);
}

bool AccessFile::isWriteAttempt(const QSqlError &error)
{
    // SQLITE_READONLY, which query_only gives for every change.
    return error.nativeErrorCode() == QLatin1String("8");
}

QString AccessFile::describeFailure(const QString &engineText) const
{
    static const QRegularExpression noTable(QStringLiteral("^no such table: (?:main\\.)?(.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    QRegularExpressionMatch m = noTable.match(engineText);
    if (m.hasMatch())
        return QStringLiteral("The Access file '%1' has no table %2.").arg(m_path, m.captured(1));
    m = noColumn.match(engineText);
    if (m.hasMatch())
        return QStringLiteral("The Access file '%1' has no column %2 in the tables that the query reads.")
            .arg(m_path, m.captured(1));
    return QStringLiteral("A query on the Access file '%1' failed: %2").arg(m_path, engineText);
}
