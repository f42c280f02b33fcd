#include "data/AccessFile.h"

#include "data/AccessReader.h"
#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/SqliteHandle.h"
#include "data/StoredForm.h"
#include "data/Value.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QtEndian>
#include <array>
#include <cmath>
#include <memory>

namespace {

using AccessWire::Column;
using AccessWire::Cursor;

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

enum class Protection { None, Password, DamagedHeader };

// The database password sits masked in the header: Jet 3 keeps 20 bytes, later versions 40
// bytes (UTF-16) further masked with the file's creation date; all zero when there is none. A
// password is printable characters followed by zeros: anything else is a damaged header, whose
// owner set no password.
Protection protectionOf(const QByteArray &header)
{
    if (header.size() < kScrambledAt + kScrambledLength)
        return Protection::DamagedHeader;
    static const auto keystream = headerKeystream();
    QByteArray plain = header.mid(kScrambledAt, kScrambledLength);
    for (int i = 0; i < kScrambledLength; ++i)
        plain[i] = char(plain.at(i) ^ keystream[i]);
    const bool jet3 = header.at(kVersionAt) == 0;
    QByteArray password = plain.mid(kPasswordAt - kScrambledAt, jet3 ? 20 : 40);
    QList<char16_t> characters;
    if (jet3) {
        for (const char c : std::as_const(password))
            characters.append(char16_t(static_cast<unsigned char>(c)));
    } else {
        const double created = qFromLittleEndian<double>(plain.constData() + (kCreatedAt - kScrambledAt));
        const qint32 whole =
            std::isfinite(created) && std::fabs(created) < 2147483647.0 ? qint32(created) : 0;
        unsigned char mask[4];
        qToLittleEndian(whole, mask);
        for (int i = 0; i < password.size(); ++i)
            password[i] = char(password.at(i) ^ mask[i % 4]);
        for (int i = 0; i + 1 < password.size(); i += 2)
            characters.append(qFromLittleEndian<quint16>(password.constData() + i));
    }
    qsizetype length = 0;
    while (length < characters.size() && characters.at(length) != 0)
        ++length;
    for (qsizetype i = length; i < characters.size(); ++i) {
        if (characters.at(i) != 0)
            return Protection::DamagedHeader;
    }
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c(characters.at(i));
        if (!c.isPrint() || c.isSurrogate() || (jet3 && c.unicode() == 0x7f))
            return Protection::DamagedHeader;
    }
    return length == 0 ? Protection::None : Protection::Password;
}

// --- Values in their stored forms --------------------------------------------------------

// The declared type of a copied column: it gives the program's value kind (see StoredForm) and
// an SQLite affinity that leaves each stored value as it is.
QString declaredType(Column kind)
{
    switch (kind) {
    case Column::Boolean:
        return QStringLiteral("BOOLEAN");
    case Column::Integer:
        return QStringLiteral("INTEGER");
    case Column::Currency:
        return QStringLiteral("CURRENCY");
    case Column::Single:
        return QStringLiteral("SINGLE");
    case Column::Double:
        return QStringLiteral("DOUBLE");
    case Column::Decimal:
        return QStringLiteral("DECIMAL");
    case Column::DateTime:
        return QStringLiteral("DATETIME");
    case Column::Text:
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

// --- The in-memory copy ------------------------------------------------------------------

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

QelError engineError(sqlite3 *db)
{
    return QelError(DataErrors::QueryFailed, DataErrors::connectionSource(),
                    QString::fromUtf8(sqlite3_errmsg(db)));
}

void exec(sqlite3 *db, const QString &sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw engineError(db);
}

void bind(sqlite3_stmt *statement, int at, const QVariant &value)
{
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(statement, at);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, at, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, at, value.toDouble());
        break;
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Binds the value at the cursor; false when the bytes make no value.
bool bind(sqlite3_stmt *statement, int at, Cursor &cursor, int scale)
{
    static const char empty = 0; // a null pointer would bind Null, not the empty value
    switch (AccessWire::Value(cursor.byte())) {
    case AccessWire::Value::Null:
        sqlite3_bind_null(statement, at);
        return true;
    case AccessWire::Value::Integer:
        sqlite3_bind_int64(statement, at, cursor.i64());
        return true;
    case AccessWire::Value::Real:
        sqlite3_bind_double(statement, at, cursor.real());
        return true;
    case AccessWire::Value::Money:
        bind(statement, at, amount(cursor.i64()));
        return true;
    case AccessWire::Value::Days:
        bind(statement, at, dateValue(cursor.real()));
        return true;
    case AccessWire::Value::Text: {
        const std::string_view text = cursor.text();
        sqlite3_bind_text(statement, at, text.empty() ? &empty : text.data(), int(text.size()),
                          SQLITE_STATIC);
        return true;
    }
    case AccessWire::Value::Bytes: {
        const std::string_view bytes = cursor.text();
        sqlite3_bind_blob(statement, at, bytes.empty() ? &empty : bytes.data(), int(bytes.size()),
                          SQLITE_STATIC);
        return true;
    }
    case AccessWire::Value::Decimal: {
        const std::string_view text = cursor.text();
        bind(statement, at, numericValue(QString::fromUtf8(text.data(), qsizetype(text.size())), scale));
        return true;
    }
    }
    return false;
}

// The copy takes changes only from this class, inside this scope, in a transaction of its own; a
// failure rolls the copy back. A transaction of the connection's that is open is ended first and
// begun again after: it holds no change, since the copy refuses every change but these, and a
// table copied inside it would vanish with its rollback (a return run reads inside one).
class CopyScope
{
public:
    explicit CopyScope(sqlite3 *db)
        : m_db(db)
        , m_resume(sqlite3_get_autocommit(db) == 0)
    {
        if (m_resume)
            exec(m_db, QStringLiteral("COMMIT"));
        exec(m_db, QStringLiteral("PRAGMA query_only = 0"));
        exec(m_db, QStringLiteral("BEGIN"));
    }
    ~CopyScope()
    {
        const auto run = [this](const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); };
        run(m_done ? "COMMIT" : "ROLLBACK");
        run("PRAGMA query_only = 1");
        if (m_resume)
            run("BEGIN");
    }
    CopyScope(const CopyScope &) = delete;
    CopyScope &operator=(const CopyScope &) = delete;
    void done() { m_done = true; }

private:
    sqlite3 *m_db;
    bool m_resume;
    bool m_done = false;
};

const QString kDamaged = QStringLiteral("the file appears to be damaged.");

// The reader's reason for refusing a table, in words.
QString refusal(Cursor reason)
{
    const auto why = AccessWire::Reason(reason.byte());
    const std::string_view detail = reason.text();
    switch (why) {
    case AccessWire::Reason::NoColumns:
        return QStringLiteral("it has no columns, so the file appears to be damaged.");
    case AccessWire::Reason::DuplicateColumn:
        if (detail.empty())
            return QStringLiteral("it has two columns without a name, so the file appears to be damaged.");
        return QStringLiteral("it has two columns named '%1', so the file appears to be damaged.")
            .arg(QString::fromUtf8(detail.data(), qsizetype(detail.size())));
    case AccessWire::Reason::TableUnreadable:
        return QStringLiteral("its definition cannot be read, so the file appears to be damaged.");
    default:
        return kDamaged;
    }
}

QString failureText(const AccessReader &reader)
{
    switch (reader.failure()) {
    case AccessReader::Failure::NotStarted:
        return QStringLiteral("the program that reads Access files, %1, could not be started (%2).")
            .arg(AccessReader::program(), reader.failureDetail());
    case AccessReader::Failure::Silent:
        return QStringLiteral("the file appears to be damaged (reading it made no progress for %1 seconds).")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(AccessReader::silenceLimit()).count());
    default:
        return kDamaged;
    }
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
    , m_shown(QStringLiteral("'%1'").arg(path) +
              (localPath == path ? QString() : QStringLiteral(" (looked for %1)").arg(localPath)))
{
    checkHeader();
    startReader();
}

AccessFile::~AccessFile() = default;

QelError AccessFile::fileError(const QString &why) const
{
    return QelError(DataErrors::OpenFailed, DataErrors::connectionSource(),
                    QStringLiteral("Could not read the Access file %1: %2").arg(m_shown, why));
}

QelError AccessFile::tableError(const QString &table, const QString &why) const
{
    return QelError(
        DataErrors::QueryFailed, DataErrors::connectionSource(),
        QStringLiteral("Could not read the table %1 of the Access file %2: %3").arg(table, m_shown, why));
}

AccessFile::Stamp AccessFile::stampNow() const
{
    const QFileInfo info(m_local);
    return Stamp{info.lastModified(), info.exists() ? info.size() : -1};
}

void AccessFile::checkHeader() const
{
    QFile file(m_local);
    if (!file.open(QIODevice::ReadOnly))
        throw QelError(
            DataErrors::OpenFailed, DataErrors::connectionSource(),
            QStringLiteral("Could not open the Access file %1: %2.").arg(m_shown, file.errorString()));
    switch (protectionOf(file.read(kScrambledAt + kScrambledLength))) {
    case Protection::None:
        return;
    case Protection::Password:
        // libmdb would read past it; the file's owner set it to keep readers out.
        throw QelError(DataErrors::OpenFailed, DataErrors::connectionSource(),
                       QStringLiteral("The Access file %1 is protected by a database password, and this "
                                      "program cannot open such a file. Remove the password from the "
                                      "file in Access, then try again.")
                           .arg(m_shown));
    case Protection::DamagedHeader:
        throw fileError(kDamaged);
    }
}

void AccessFile::startReader()
{
    const Stamp stamp = stampNow();
    m_reader.reset();
    auto reader = std::make_unique<AccessReader>(m_local);
    AccessReader::Frame frame;
    if (!reader->next(&frame))
        throw fileError(failureText(*reader));
    if (frame.kind == AccessWire::Frame::Failure)
        throw fileError(QStringLiteral("it is damaged, encrypted, or of an Access version that this program "
                                       "cannot read."));
    Cursor catalog(frame.data, frame.size);
    QHash<QString, QString> tables;
    for (std::uint32_t i = 0, count = catalog.u32(); i < count && catalog.ok(); ++i) {
        const std::string_view name = catalog.text();
        const QString spelled = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (!tables.contains(spelled.toLower()))
            tables.insert(spelled.toLower(), spelled);
    }
    if (frame.kind != AccessWire::Frame::Catalog || !catalog.ok() || !catalog.atEnd())
        throw fileError(kDamaged);
    m_tables = tables;
    m_reader = std::move(reader);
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
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        throw QelError(DataErrors::OpenFailed, DataErrors::connectionSource(),
                       QStringLiteral("The copy of an Access file must be an SQLite database."));
    // The statistics that choose between two indexes of a table need not read all of it.
    exec(handle, QStringLiteral("PRAGMA analysis_limit = 1000"));
    exec(handle, QStringLiteral("PRAGMA query_only = 1"));
}

// Copies one table, in the file's order; gives its columns.
AccessFile::Copy AccessFile::copyTable(const QString &key, sqlite3 *db)
{
    const QString name = m_tables.value(key);
    m_reader->send(AccessWire::Frame::Table, name.toStdString());
    // A failure on our side leaves the rest of the answer unread: that reader is no more use.
    bool inStep = false;
    auto dropReader = qScopeGuard([&] {
        if (!inStep) {
            m_reader->abandon();
            m_reader.reset();
        }
    });
    AccessReader::Frame frame;
    const auto nextFrame = [&] {
        if (!m_reader->next(&frame))
            throw tableError(name, failureText(*m_reader));
        if (frame.kind == AccessWire::Frame::Failure) {
            inStep = true;
            throw tableError(name, refusal(Cursor(frame.data, frame.size)));
        }
    };

    nextFrame();
    Cursor head(frame.data, frame.size);
    const std::uint32_t count = head.u32();
    QStringList definitions;
    QStringList marks;
    QList<int> scales;
    Copy copy;
    for (std::uint32_t i = 0; i < count && head.ok(); ++i) {
        const std::string_view column = head.text();
        const QString spelled = QString::fromUtf8(column.data(), qsizetype(column.size()));
        const auto kind = Column(head.byte());
        scales.append(static_cast<unsigned char>(head.byte()));
        definitions.append(JetDialect::quoteName(spelled) + QLatin1Char(' ') + declaredType(kind));
        marks.append(QStringLiteral("?"));
        copy.columns.insert(spelled.toLower());
    }
    if (frame.kind != AccessWire::Frame::Columns || !head.ok() || !head.atEnd() || count == 0 ||
        copy.columns.size() != qsizetype(count))
        throw tableError(name, kDamaged);
    // The copy's engine may refuse a name, say, that Access allows.
    const auto refused = [&] {
        return tableError(
            name,
            QStringLiteral("its copy could not be made (%1).").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    };
    if (sqlite3_exec(db,
                     QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(JetDialect::quoteName(name), definitions.join(QStringLiteral(", ")))
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        throw refused();
    sqlite3_stmt *prepared = nullptr;
    const QByteArray insertSql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                     .arg(JetDialect::quoteName(name), marks.join(QStringLiteral(", ")))
                                     .toUtf8();
    if (sqlite3_prepare_v2(db, insertSql.constData(), int(insertSql.size()), &prepared, nullptr) != SQLITE_OK)
        throw refused();
    const Statement insert(prepared);

    // No genuine table of the file sends more rows, or more bytes of them, than these bounds:
    // each row takes at least four bytes of the file (its place in its page's row table, its
    // column count and a byte of its null mask), and each value comes in at most nine bytes
    // besides its text or binary content, which comes in at most three bytes for each byte of the
    // file that holds it (UTF-8 from a one-byte code page). A reader that sends more is going round
    // a damaged file in circles, and its rows would fill memory without end. The file may have
    // grown since the reader opened it.
    const auto fileSize = std::uint64_t(qMax<qint64>(0, qMax(m_stamp.size, stampNow().size)));
    const std::uint64_t rowLimit = fileSize / 4;
    std::uint64_t rows = 0;
    std::uint64_t received = 0;
    for (nextFrame(); frame.kind == AccessWire::Frame::Rows; nextFrame()) {
        received += frame.size;
        Cursor values(frame.data, frame.size);
        while (!values.atEnd()) {
            if (++rows > rowLimit)
                throw tableError(name, kDamaged);
            try {
                for (std::uint32_t i = 0; i < count; ++i) {
                    if (!bind(insert.get(), int(i) + 1, values, scales.at(i)) || !values.ok())
                        throw tableError(name, kDamaged);
                }
            } catch (const QelError &e) {
                if (e.number() != DataErrors::TypeMismatch)
                    throw;
                throw tableError(name, QStringLiteral("it holds an amount too large for this program to keep "
                                                      "exactly."));
            }
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                throw refused();
            sqlite3_reset(insert.get());
        }
        // In floating point, which a damaged reader's counts cannot overflow.
        if (double(received) > 9.0 * count * double(rows) + 3.0 * double(fileSize))
            throw tableError(name, kDamaged);
    }
    Cursor end(frame.data, frame.size);
    if (frame.kind != AccessWire::Frame::End || end.u64() != rows || !end.ok())
        throw tableError(name, kDamaged);
    inStep = true;
    return copy;
}

// The statements that index what statement compares with one value on copied tables, and not
// indexed yet. A table with more than one such index gets statistics, so that the engine serves
// a look-up from the index that narrows it most (the member number rather than the account).
QStringList AccessFile::indexesFor(const QString &statement)
{
    const QList<JetDialect::TableRef> from = JetDialect::fromTables(statement);
    QStringList named;
    for (const QString &name : JetDialect::names(statement)) {
        const QString key = name.toLower();
        if (m_copied.contains(key) && !named.contains(key))
            named.append(key);
    }
    QStringList sql;
    QStringList analyse;
    for (const JetDialect::ValueComparison &c : JetDialect::valueComparisons(statement)) {
        QStringList tables = named;
        if (!c.qualifier.isEmpty()) {
            QString key = c.qualifier.toLower();
            for (const JetDialect::TableRef &ref : from) {
                if (ref.alias.compare(c.qualifier, Qt::CaseInsensitive) == 0)
                    key = ref.name.toLower();
            }
            tables = {key};
        }
        for (const QString &key : std::as_const(tables)) {
            const auto copy = m_copied.find(key);
            const QString column = c.column.toLower();
            const QString signature = key + QLatin1Char('\n') + column + (c.caseless ? "\n1" : "\n0");
            if (copy == m_copied.end() || !copy->columns.contains(column) || m_indexed.contains(signature))
                continue;
            m_indexed.insert(signature);
            QString index;
            do
                index = QStringLiteral("qel_index_%1").arg(++m_indexNumber);
            while (m_tables.contains(index));
            sql.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3%4)")
                           .arg(index, JetDialect::quoteName(m_tables.value(key)),
                                JetDialect::quoteName(c.column),
                                c.caseless ? QStringLiteral(" COLLATE NOCASE") : QString()));
            if (++copy->indexes > 1 && !analyse.contains(key))
                analyse.append(key);
        }
    }
    for (const QString &key : std::as_const(analyse))
        sql.append(QStringLiteral("ANALYZE %1").arg(JetDialect::quoteName(m_tables.value(key))));
    return sql;
}

void AccessFile::copyTablesFor(const QString &statement, const QSqlDatabase &db)
{
    sqlite3 *const handle = sqliteHandle(db);
    if (stampNow() != m_stamp) {
        // The member system has changed the file: every copy may be stale, and the reader
        // holds the file as it was.
        if (!m_copied.isEmpty()) {
            CopyScope scope(handle);
            for (const QString &table : m_copied.keys())
                exec(handle, QStringLiteral("DROP TABLE IF EXISTS %1")
                                 .arg(JetDialect::quoteName(m_tables.value(table))));
            scope.done();
            m_copied.clear();
            m_indexed.clear();
        }
        m_reader.reset();
        checkHeader(); // it may have gone, or been given a password
        startReader();
    }

    QStringList wanted;
    for (const QString &name : JetDialect::names(statement)) {
        const QString key = name.toLower();
        if (m_tables.contains(key) && !m_copied.contains(key) && !wanted.contains(key))
            wanted.append(key);
    }

    // What this call adds counts only once it is committed.
    const QHash<QString, Copy> copiedBefore = m_copied;
    const QSet<QString> indexedBefore = m_indexed;
    try {
        QStringList indexes;
        if (wanted.isEmpty()) {
            indexes = indexesFor(statement);
            if (indexes.isEmpty())
                return;
        } else if (!m_reader) {
            startReader(); // the last one failed on another table
        }
        CopyScope scope(handle);
        for (const QString &key : std::as_const(wanted))
            m_copied.insert(key, copyTable(key, handle));
        if (!wanted.isEmpty())
            indexes = indexesFor(statement);
        for (const QString &sql : std::as_const(indexes))
            exec(handle, sql);
        scope.done();
    } catch (...) {
        m_copied = copiedBefore;
        m_indexed = indexedBefore;
        throw;
    }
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
