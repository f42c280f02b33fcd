#include "data/Recordset.h"

#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/DataErrors.h"
#include "data/JetDialect.h"
#include "data/QelError.h"
#include "data/StoredForm.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>
#include <algorithm>

namespace {

// The hidden last column of an updatable query: the row's key in its table.
const QString kKeyAlias = QStringLiteral("qel_rowid_");

// A set of row keys as a statement names it: "rowid IN (<set>)" with the set's bound values.
// A few go in as bound values; many go in as one JSON array where the engine reads JSON, as
// SQLite looks up each bound value's name, which makes long lists slow; otherwise in groups.
struct KeySet
{
    QString set;
    QVariantList values;
};

bool readsJson(const QSqlDatabase &db)
{
    static const bool json = [&db] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT value FROM json_each('[1]')")) && q.next();
    }();
    return json;
}

QList<KeySet> keySets(const QSqlDatabase &db, QList<qint64> keys)
{
    // In the table's order, the rows are found with the fewest page reads.
    std::sort(keys.begin(), keys.end());
    constexpr qsizetype perSet = 200;
    QList<KeySet> sets;
    if (keys.size() > perSet && readsJson(db)) {
        QString array;
        array.reserve(keys.size() * 8 + 2);
        array += QLatin1Char('[');
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                array += QLatin1Char(',');
            array += QString::number(keys.at(i));
        }
        array += QLatin1Char(']');
        sets.append({QStringLiteral("SELECT value FROM json_each(?)"), {array}});
        return sets;
    }
    for (qsizetype at = 0; at < keys.size(); at += perSet) {
        KeySet set;
        for (qsizetype i = at; i < std::min(at + perSet, keys.size()); ++i) {
            set.set += i == at ? QStringLiteral("?") : QStringLiteral(", ?");
            set.values.append(keys.at(i));
        }
        sets.append(set);
    }
    return sets;
}

// Whether two stored values are the same, as "IS" compares them for an unchanged row.
bool sameStored(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::ULongLong:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(a) && isNumber(b)) {
        const bool whole = a.typeId() != QMetaType::Double && a.typeId() != QMetaType::Float &&
                           b.typeId() != QMetaType::Double && b.typeId() != QMetaType::Float;
        return whole ? a.toLongLong() == b.toLongLong() : a.toDouble() == b.toDouble();
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (isNumber(a) != isNumber(b))
        return false;
    return a.toString() == b.toString();
}

[[noreturn]] void fail(std::uint32_t number, const QString &description)
{
    throw QelError(number, DataErrors::recordsetSource(), description);
}

QString errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

struct Column
{
    QString name;
    Value::Kind kind;
};

// A table's columns with their declared kinds, in the table's order.
QVector<Column> tableColumns(const QSqlDatabase &db, const QString &table)
{
    QVector<Column> columns;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(JetDialect::quoteName(table))))
        return columns;
    while (q.next())
        columns.append({q.value(1).toString(), StoredForm::kindOfDeclaredType(q.value(2).toString())});
    return columns;
}

// Prepares and runs a write with its values bound; raises the database's error when it fails.
// A write refused because the connection was opened read-only runs once more on the reopened
// connection, so a file that has become writable since takes it.
QSqlQuery runWrite(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    const auto run = [&](QSqlQuery &q) {
        if (!q.prepare(sql))
            return false;
        for (const QVariant &value : values)
            q.addBindValue(value);
        return q.exec();
    };
    QSqlError error;
    {
        QSqlQuery q(db);
        if (run(q))
            return q;
        error = q.lastError();
    }
    if (Connection::reopenAfterReadOnlyRefusal(db, error)) {
        QSqlQuery q(db);
        if (run(q))
            return q;
        error = q.lastError();
    }
    fail(DataErrors::QueryFailed, errorText(error));
}

int findColumn(const QVector<Column> &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

struct Recordset::Private
{
    enum class Mode { None, Editing, Adding };

    bool open = false;
    QString connectionName;
    Connection::Dialect dialect = Connection::Dialect::Jet;
    LockType lock = LockType::ReadOnly;
    QString writeRefusal; // why the connection's database cannot be changed; empty when it can
    QString place;        // the connection's server and database, named in a failure on it
    UpdateCriteria criteria = UpdateCriteria::ChangedColumns;

    QStringList names;
    QHash<QString, int> byName;      // as the query gave them
    QHash<QString, int> byLowerName; // regardless of case
    QVector<Value::Kind> kinds;      // Null: the stored value decides
    QStringList tableColumn;         // the table column behind each field, or empty

    QString table;    // set when rows can be updated
    QString executed; // the statement as it ran, for requery()
    QString sql;      // the statement as the caller gave it, to name in messages
    // The statement prepared by the first requery(), kept for the next ones until close().
    std::unique_ptr<QSqlQuery> prepared;
    qsizetype preparedValues = 0; // how many values it was given: a call with fewer starts anew
    int stride = 0;               // stored values per row: the fields, then the key when there is one
    QVector<QVariant> raw;
    QVector<bool> deleted;
    int rowCount = 0;
    int visibleRows = 0;
    int pos = 0;

    Mode mode = Mode::None;
    int positionBeforeAdd = 0;
    QMap<int, QVariant> pending; // field -> stored form, in field order

    bool updatable() const { return !table.isEmpty(); }
    int fieldCount() const { return int(names.size()); }
    const QVariant &stored(int row, int field) const { return raw.at(qsizetype(row) * stride + field); }
    QVariant key(int row) const { return raw.at(qsizetype(row) * stride + stride - 1); }

    void requireOpen() const
    {
        if (!open)
            fail(DataErrors::ObjectClosed,
                 QStringLiteral("Operation is not allowed when the recordset is closed."));
    }

    void requireCurrent() const
    {
        requireOpen();
        if (mode == Mode::Adding)
            return;
        if (pos >= rowCount || deleted.at(pos))
            fail(DataErrors::NoCurrentRecord,
                 QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                "deleted. Requested operation requires a current record."));
    }

    void requireUpdatable() const
    {
        requireOpen();
        if (lock != LockType::Optimistic)
            fail(DataErrors::NotUpdatable,
                 QStringLiteral("The recordset was opened read-only, so it cannot be updated."));
        if (!writeRefusal.isEmpty())
            fail(DataErrors::NotUpdatable, writeRefusal);
        if (!updatable())
            fail(DataErrors::NotUpdatable,
                 dialect == Connection::Dialect::SqlServer
                     ? QStringLiteral("Rows read from SQL Server cannot be updated by this program.")
                     : QStringLiteral("The rows of this query cannot be updated: only a query over "
                                      "one table can be."));
    }

    int index(const QString &name) const
    {
        auto it = byName.constFind(name);
        if (it != byName.constEnd())
            return it.value();
        it = byLowerName.constFind(name.toLower());
        if (it != byLowerName.constEnd())
            return it.value();
        // Other programs' tables lose or rename columns: the user needs to know which table and
        // which query, not only the column.
        QStringList tables;
        for (const JetDialect::TableRef &t : JetDialect::fromTables(sql))
            tables << t.name;
        const QString from = tables.isEmpty() ? QString()
                                              : QStringLiteral(" read from the %1 %2")
                                                    .arg(tables.size() == 1 ? QStringLiteral("table")
                                                                            : QStringLiteral("tables"),
                                                         tables.join(QStringLiteral(", ")));
        fail(DataErrors::ItemNotFound,
             QStringLiteral("The column %1 is not among the columns%2 (in the query \"%3\").")
                 .arg(name, from, sql));
    }

    void skipDeleted()
    {
        while (pos < rowCount && deleted.at(pos))
            ++pos;
    }

    QSqlDatabase database() const
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (!db.isOpen())
            fail(DataErrors::ObjectClosed, QStringLiteral("The recordset's connection is closed."));
        return db;
    }

    [[noreturn]] void failQuery(const QSqlError &error) const
    {
        fail(DataErrors::QueryFailed, Connection::described(place, errorText(error)));
    }

    void setKinds(const QSqlDatabase &db, const QString &sql, bool singleTable);
    void fetch(QSqlQuery &q);
    void reread(const QSqlDatabase &db, int row, const QVariant &rowKey);

    // What the database said, when the rows were last read or saved in bulk, about changes made
    // by other connections and by this one; while both stand, the rows hold what the table holds.
    // The two counts belong to one opening of the connection: after a reopen they start afresh
    // and may come out the same by chance, so a stamp of another opening says nothing.
    struct ChangeStamp
    {
        quint64 opening = 0;
        qint64 dataVersion = -1;
        qint64 totalChanges = -1;
        bool operator==(const ChangeStamp &) const = default;
    };
    ChangeStamp changeStampAtRead;
    static ChangeStamp changeStamp(const QSqlDatabase &db);
    void stamp(const QSqlDatabase &db) { changeStampAtRead = changeStamp(db); }
    bool unchangedSinceStamp(const QSqlDatabase &db) const
    {
        return changeStampAtRead.opening != 0 && changeStampAtRead.dataVersion >= 0 &&
               changeStamp(db) == changeStampAtRead;
    }

    QList<int> liveRows() const
    {
        QList<int> rows;
        rows.reserve(visibleRows);
        for (int row = 0; row < rowCount; ++row) {
            if (!deleted.at(row))
                rows.append(row);
        }
        return rows;
    }
    // The table's current values of the given fields for the given rows, by row; a row no longer
    // in the table is missing.
    QHash<int, QVariantList> readRows(const QSqlDatabase &db, const QList<int> &rows,
                                      const QList<int> &fields) const;
};

Recordset::Private::ChangeStamp Recordset::Private::changeStamp(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ChangeStamp stamp;
    stamp.opening = Connection::openSerial(db);
    if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
        stamp.dataVersion = q.value(0).toLongLong();
    if (q.exec(QStringLiteral("SELECT total_changes()")) && q.next())
        stamp.totalChanges = q.value(0).toLongLong();
    return stamp;
}

QHash<int, QVariantList> Recordset::Private::readRows(const QSqlDatabase &db, const QList<int> &rows,
                                                      const QList<int> &fields) const
{
    QStringList columns;
    for (const int f : fields)
        columns.append(JetDialect::quoteName(tableColumn.at(f)));
    columns.append(QStringLiteral("rowid"));
    QHash<qint64, int> rowOfKey;
    rowOfKey.reserve(rows.size());
    for (const int row : rows)
        rowOfKey.insert(key(row).toLongLong(), row);

    QHash<int, QVariantList> found;
    found.reserve(rows.size());
    QList<qint64> keys;
    keys.reserve(rows.size());
    for (const int row : rows)
        keys.append(key(row).toLongLong());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    for (const KeySet &set : keySets(db, keys)) {
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                           .arg(columns.join(QStringLiteral(", ")), JetDialect::quoteName(table), set.set)))
            fail(DataErrors::QueryFailed, errorText(q.lastError()));
        for (const QVariant &value : set.values)
            q.addBindValue(value);
        if (!q.exec())
            fail(DataErrors::QueryFailed, errorText(q.lastError()));
        while (q.next()) {
            QVariantList values;
            values.reserve(fields.size());
            for (int c = 0; c < fields.size(); ++c)
                values.append(q.value(c));
            found.insert(rowOfKey.value(q.value(int(fields.size())).toLongLong(), -1), values);
        }
        if (q.lastError().isValid())
            fail(DataErrors::QueryFailed, errorText(q.lastError()));
    }
    return found;
}

void Recordset::Private::setKinds(const QSqlDatabase &db, const QString &sql, bool singleTable)
{
    const int n = fieldCount();
    kinds = QVector<Value::Kind>(n, Value::Kind::Null);
    tableColumn = QStringList();
    for (int i = 0; i < n; ++i)
        tableColumn.append(QString());
    if (dialect != Connection::Dialect::Jet)
        return; // the driver's own types tell the kinds

    const QList<JetDialect::TableRef> tables = JetDialect::fromTables(sql);
    QVector<QVector<Column>> columns;
    for (const auto &t : tables)
        columns.append(tableColumns(db, t.name));
    const auto tableIndex = [&](const QString &qualifier) {
        for (int t = 0; t < tables.size(); ++t) {
            if (tables.at(t).alias.compare(qualifier, Qt::CaseInsensitive) == 0 ||
                tables.at(t).name.compare(qualifier, Qt::CaseInsensitive) == 0)
                return t;
        }
        return -1;
    };

    // The fields in order, as the select list says; used when it accounts for every field.
    struct Source
    {
        Value::Kind kind;
        QString column; // a plain column of the one table
    };
    QVector<Source> sources;
    for (const auto &item : JetDialect::selectItems(sql)) {
        if (item.what == JetDialect::SelectItem::What::AllColumns) {
            for (int t = 0; t < tables.size(); ++t) {
                if (!item.qualifier.isEmpty() && t != tableIndex(item.qualifier))
                    continue;
                for (const Column &c : columns.at(t))
                    sources.append({c.kind, singleTable ? c.name : QString()});
            }
        } else if (item.what == JetDialect::SelectItem::What::Column) {
            Source source{Value::Kind::Null, QString()};
            for (int t = 0; t < tables.size(); ++t) {
                if (!item.qualifier.isEmpty() && t != tableIndex(item.qualifier))
                    continue;
                const int c = findColumn(columns.at(t), item.column);
                if (c >= 0) {
                    source.kind = columns.at(t).at(c).kind;
                    if (singleTable && !item.aggregate)
                        source.column = columns.at(t).at(c).name;
                    break;
                }
            }
            sources.append(source);
        } else {
            sources.append({Value::Kind::Null, QString()});
        }
    }
    if (sources.size() == n) {
        for (int i = 0; i < n; ++i) {
            kinds[i] = sources.at(i).kind;
            tableColumn[i] = sources.at(i).column;
        }
        return;
    }
    // Otherwise match the fields to the tables' columns by name.
    for (int i = 0; i < n; ++i) {
        for (int t = 0; t < tables.size(); ++t) {
            const int c = findColumn(columns.at(t), names.at(i));
            if (c >= 0) {
                kinds[i] = columns.at(t).at(c).kind;
                if (singleTable)
                    tableColumn[i] = columns.at(t).at(c).name;
                break;
            }
        }
    }
}

// Takes every row of an executed query.
void Recordset::Private::fetch(QSqlQuery &q)
{
    while (q.next()) {
        for (int c = 0; c < stride; ++c)
            raw.append(q.value(c));
        ++rowCount;
    }
    if (q.lastError().isValid())
        failQuery(q.lastError());
    q.finish();

    deleted = QVector<bool>(rowCount, false);
    visibleRows = rowCount;
    open = true;
}

// Takes a row's values as the table now holds them, after an insert or update.
void Recordset::Private::reread(const QSqlDatabase &db, int row, const QVariant &rowKey)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(JetDialect::quoteName(table)));
    q.addBindValue(rowKey);
    if (!q.exec() || !q.next())
        return;
    const QSqlRecord record = q.record();
    for (int f = 0; f < fieldCount(); ++f) {
        if (tableColumn.at(f).isEmpty())
            continue;
        const int c = record.indexOf(tableColumn.at(f));
        if (c >= 0)
            raw[qsizetype(row) * stride + f] = q.value(c);
    }
    raw[qsizetype(row) * stride + stride - 1] = rowKey;
}

Recordset::Recordset()
    : d(std::make_unique<Private>())
{
}

Recordset::~Recordset() = default;

void Recordset::open(const QString &sql, Connection &connection, CursorType cursor, LockType lock,
                     const QVariantList &parameters)
{
    Q_UNUSED(cursor); // every row is fetched at once, so both cursors move the same way
    close();
    if (!connection.isOpen())
        fail(DataErrors::ObjectClosed, QStringLiteral("The connection is not open."));

    auto p = std::make_unique<Private>();
    p->connectionName = connection.database().connectionName();
    p->dialect = connection.dialect();
    p->lock = lock;
    p->criteria = d->criteria;
    p->place = connection.place();
    const QSqlDatabase db = connection.database();
    const bool jet = p->dialect == Connection::Dialect::Jet;
    AccessFile *const access = connection.accessFile();
    if (access)
        p->writeRefusal = access->writeRefusal();

    // Values whose comparison letter case cannot touch; anything else may be text.
    QList<bool> plainParameters;
    for (const QVariant &value : parameters) {
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            plainParameters.append(true);
            break;
        default:
            plainParameters.append(false);
        }
    }
    const QString statement = jet ? JetDialect::translate(sql, plainParameters) : sql;
    if (access)
        access->copyTablesFor(statement, db);
    const bool singleTable = jet && JetDialect::isSingleTableSelect(statement);
    QString table;
    QString withKey;
    if (singleTable && lock == LockType::Optimistic) {
        const JetDialect::TableRef ref = JetDialect::fromTables(statement).constFirst();
        table = ref.name;
        const QString qualifier = JetDialect::quoteName(ref.alias.isEmpty() ? ref.name : ref.alias);
        const qsizetype at = JetDialect::selectListEnd(statement);
        withKey = statement.left(at).trimmed() +
                  QStringLiteral(", %1.rowid AS %2 ").arg(qualifier, kKeyAlias) + statement.mid(at);
    }

    // Taken before the rows are read, so that a change made meanwhile is never missed.
    if (!withKey.isEmpty())
        p->stamp(db);

    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto run = [&](const QString &text) {
        if (!q.prepare(text))
            return false;
        for (const QVariant &value : parameters)
            q.addBindValue(jet ? StoredForm::parameter(value) : value);
        return q.exec();
    };
    bool keyed = false;
    if (!withKey.isEmpty()) {
        keyed = run(withKey); // a table without rowids refuses it: then read-only
        if (!keyed) {
            q = QSqlQuery(db);
            q.setForwardOnly(true);
        }
    }
    if (!keyed && !run(statement)) {
        if (access) {
            if (AccessFile::isWriteAttempt(q.lastError()))
                fail(DataErrors::NotUpdatable, p->writeRefusal);
            fail(DataErrors::QueryFailed, access->describeFailure(errorText(q.lastError())));
        }
        // A statement that writes may have been refused by a connection opened read-only.
        const QSqlError error = q.lastError();
        const bool reopened = Connection::reopenAfterReadOnlyRefusal(db, error);
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        if (!reopened || !run(statement))
            p->failQuery(reopened ? q.lastError() : error);
    }

    if (!q.isSelect()) {
        // A statement that returns no rows leaves the recordset closed.
        q.finish();
        return;
    }

    const QSqlRecord record = q.record();
    const int fields = record.count() - (keyed ? 1 : 0);
    for (int i = 0; i < fields; ++i) {
        const QString name = record.fieldName(i);
        p->names.append(name);
        if (!p->byName.contains(name))
            p->byName.insert(name, i);
        if (!p->byLowerName.contains(name.toLower()))
            p->byLowerName.insert(name.toLower(), i);
    }
    p->stride = record.count();
    if (keyed)
        p->table = table;
    p->setKinds(db, statement, singleTable);
    p->executed = keyed ? withKey : statement;
    p->sql = sql;
    p->fetch(q);
    d = std::move(p);
}

void Recordset::requery(const QVariantList &parameters)
{
    d->requireOpen();
    // A loop that runs one query per member spends much of its time preparing it, so the
    // statement is prepared once; again only when the connection has been opened anew since.
    const QSqlDatabase db = d->database();
    if (!d->prepared || d->prepared->driver() != db.driver() || d->preparedValues != parameters.size()) {
        auto q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        if (!q->prepare(d->executed))
            d->failQuery(q->lastError());
        d->prepared = std::move(q);
        d->preparedValues = parameters.size();
    }
    QSqlQuery &q = *d->prepared;
    const bool jet = d->dialect == Connection::Dialect::Jet;
    for (int i = 0; i < parameters.size(); ++i)
        q.bindValue(i, jet ? StoredForm::parameter(parameters.at(i)) : parameters.at(i));
    if (!q.exec())
        d->failQuery(q.lastError());

    // The same statement and fields; new rows. Changes not yet saved are dropped. Rows that
    // cannot all be read leave the recordset closed.
    d->open = false;
    d->raw.clear();
    d->rowCount = 0;
    d->pos = 0;
    d->mode = Private::Mode::None;
    d->pending.clear();
    d->fetch(q);
}

bool Recordset::isOpen() const
{
    return d->open;
}

void Recordset::close()
{
    // Changes not yet saved are dropped, as nothing asked for them to be written.
    const UpdateCriteria criteria = d->criteria;
    d = std::make_unique<Private>();
    d->criteria = criteria;
}

bool Recordset::bof() const
{
    d->requireOpen();
    return d->mode != Private::Mode::Adding && d->visibleRows == 0;
}

bool Recordset::eof() const
{
    d->requireOpen();
    if (d->mode == Private::Mode::Adding)
        return false;
    return d->pos >= d->rowCount;
}

void Recordset::moveFirst()
{
    d->requireOpen();
    if (!d->pending.isEmpty())
        update();
    else
        cancelUpdate();
    d->pos = 0;
    d->skipDeleted();
}

void Recordset::moveNext()
{
    d->requireOpen();
    if (!d->pending.isEmpty())
        update();
    else
        cancelUpdate();
    if (d->pos < d->rowCount) {
        ++d->pos;
        d->skipDeleted();
    }
}

int Recordset::recordCount() const
{
    return d->open ? d->visibleRows : 0;
}

int Recordset::fieldCount() const
{
    return d->open ? d->fieldCount() : 0;
}

QString Recordset::fieldName(int index) const
{
    d->requireOpen();
    if (index < 0 || index >= d->fieldCount())
        fail(DataErrors::ItemNotFound, QStringLiteral("There is no field number %1.").arg(index));
    return d->names.at(index);
}

Value Recordset::field(int index) const
{
    d->requireCurrent();
    if (index < 0 || index >= d->fieldCount())
        fail(DataErrors::ItemNotFound, QStringLiteral("There is no field number %1.").arg(index));
    const auto it = d->pending.constFind(index);
    if (it != d->pending.constEnd())
        return StoredForm::read(it.value(), d->kinds.at(index));
    if (d->mode == Private::Mode::Adding)
        return Value();
    return StoredForm::read(d->stored(d->pos, index), d->kinds.at(index));
}

Value Recordset::field(const QString &name) const
{
    d->requireOpen();
    return field(d->index(name));
}

void Recordset::edit()
{
    d->requireUpdatable();
    d->requireCurrent();
    if (d->mode == Private::Mode::None)
        d->mode = Private::Mode::Editing;
}

void Recordset::addNew()
{
    d->requireUpdatable();
    if (!d->pending.isEmpty())
        update();
    d->pending.clear();
    if (d->mode != Private::Mode::Adding)
        d->positionBeforeAdd = d->pos;
    d->mode = Private::Mode::Adding;
}

void Recordset::setField(const QString &name, const Value &value)
{
    d->requireUpdatable();
    const int index = d->index(name);
    d->requireCurrent();
    const QString &column = d->tableColumn.at(index);
    if (column.isEmpty())
        fail(DataErrors::NotUpdatable, QStringLiteral("The field %1 is not a column of the table %2, so it "
                                                      "cannot be updated.")
                                           .arg(name, d->table));
    // Converting first: a value the field cannot take leaves the row as it was.
    const QVariant stored = StoredForm::write(value, d->kinds.at(index), column);
    if (d->mode == Private::Mode::None)
        d->mode = Private::Mode::Editing;
    d->pending.insert(index, stored);
}

void Recordset::update()
{
    d->requireOpen();
    if (d->mode == Private::Mode::None && d->pending.isEmpty())
        return;
    d->requireUpdatable();
    const QSqlDatabase db = d->database();
    const QString table = JetDialect::quoteName(d->table);

    if (d->mode == Private::Mode::Adding) {
        QStringList columns;
        QStringList marks;
        for (auto it = d->pending.constBegin(); it != d->pending.constEnd(); ++it) {
            columns.append(JetDialect::quoteName(d->tableColumn.at(it.key())));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                    .arg(table, columns.join(QStringLiteral(", ")),
                                                         marks.join(QStringLiteral(", ")));
        QSqlQuery q = runWrite(db, sql, d->pending.values());
        const QVariant rowKey = q.lastInsertId();
        q.finish();

        const int row = d->rowCount;
        d->raw.resize(d->raw.size() + d->stride);
        for (auto it = d->pending.constBegin(); it != d->pending.constEnd(); ++it)
            d->raw[qsizetype(row) * d->stride + it.key()] = it.value();
        d->deleted.append(false);
        ++d->rowCount;
        ++d->visibleRows;
        d->reread(db, row, rowKey);
        d->pos = row;
    } else {
        d->requireCurrent();
        if (!d->pending.isEmpty()) {
            // Optimistic: the row must still hold what was read for every field being changed.
            QStringList sets;
            QStringList checks;
            QList<int> checked;
            for (auto it = d->pending.constBegin(); it != d->pending.constEnd(); ++it) {
                const QString column = JetDialect::quoteName(d->tableColumn.at(it.key()));
                sets.append(column + QStringLiteral(" = ?"));
                if (d->criteria == UpdateCriteria::ChangedColumns)
                    checked.append(it.key());
            }
            if (d->criteria == UpdateCriteria::AllColumns) {
                for (int f = 0; f < d->fieldCount(); ++f) {
                    if (!d->tableColumn.at(f).isEmpty())
                        checked.append(f);
                }
            }
            for (const int f : std::as_const(checked))
                checks.append(JetDialect::quoteName(d->tableColumn.at(f)) + QStringLiteral(" IS ?"));
            const QString sql =
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                    .arg(table, sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND ")));
            QVariantList values = d->pending.values();
            values.append(d->key(d->pos));
            for (const int f : std::as_const(checked))
                values.append(d->stored(d->pos, f));
            QSqlQuery q = runWrite(db, sql, values);
            if (q.numRowsAffected() == 0)
                fail(DataErrors::RowNotFound,
                     QStringLiteral("Row cannot be located for updating. Some values may have been "
                                    "changed since it was last read."));
            q.finish();
            for (auto it = d->pending.constBegin(); it != d->pending.constEnd(); ++it)
                d->raw[qsizetype(d->pos) * d->stride + it.key()] = it.value();
            d->reread(db, d->pos, d->key(d->pos));
        }
    }
    d->pending.clear();
    d->mode = Private::Mode::None;
}

void Recordset::cancelUpdate()
{
    d->requireOpen();
    if (d->mode == Private::Mode::Adding)
        d->pos = d->positionBeforeAdd;
    d->pending.clear();
    d->mode = Private::Mode::None;
}

void Recordset::deleteCurrent()
{
    d->requireUpdatable();
    if (d->mode == Private::Mode::Adding) {
        cancelUpdate(); // the row being added was never written
        return;
    }
    d->requireCurrent();
    d->pending.clear();
    d->mode = Private::Mode::None;
    const QSqlDatabase db = d->database();
    QSqlQuery q =
        runWrite(db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(JetDialect::quoteName(d->table)),
                 {d->key(d->pos)});
    if (q.numRowsAffected() == 0)
        fail(DataErrors::RowNotFound, QStringLiteral("Row cannot be located for deleting. It may have been "
                                                     "deleted since it was last read."));
    d->deleted[d->pos] = true;
    --d->visibleRows;
}

void Recordset::setUpdateCriteria(UpdateCriteria criteria)
{
    d->criteria = criteria;
}

void Recordset::updateAll(const QList<std::pair<QString, Value>> &fields)
{
    d->requireUpdatable();
    cancelUpdate();
    QList<int> changed;
    QVariantList stored;
    for (const auto &[name, value] : fields) {
        const int index = d->index(name);
        const QString &column = d->tableColumn.at(index);
        if (column.isEmpty())
            fail(DataErrors::NotUpdatable,
                 QStringLiteral("The field %1 is not a column of the table %2, so it "
                                "cannot be updated.")
                     .arg(name, d->table));
        changed.append(index);
        stored.append(StoredForm::write(value, d->kinds.at(index), column));
    }
    const QList<int> rows = d->liveRows();
    if (rows.isEmpty() || changed.isEmpty())
        return;
    QList<int> checked = changed;
    if (d->criteria == UpdateCriteria::AllColumns) {
        checked.clear();
        for (int f = 0; f < d->fieldCount(); ++f) {
            if (!d->tableColumn.at(f).isEmpty())
                checked.append(f);
        }
    }

    const QSqlDatabase db = d->database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto exec = [&](const QString &sql) {
        if (!q.exec(sql))
            fail(DataErrors::QueryFailed, errorText(q.lastError()));
        q.finish();
    };
    const QString table = JetDialect::quoteName(d->table);
    QStringList sets;
    for (const int f : std::as_const(changed))
        sets.append(JetDialect::quoteName(d->tableColumn.at(f)) + QStringLiteral(" = ?"));
    QList<qint64> keys;
    keys.reserve(rows.size());
    for (const int row : rows)
        keys.append(d->key(row).toLongLong());
    const QList<KeySet> keySetList = keySets(db, keys);

    // The rows change as one: in a transaction of their own when the caller has none; inside the
    // caller's, one statement is one change already, and a savepoint joins several. (A savepoint
    // costs a journal of its own, so it is taken only when needed.)
    enum class Scope { Own, Savepoint, Statement };
    Scope scope = Scope::Statement;
    if (QSqlQuery(db).exec(QStringLiteral("BEGIN"))) {
        scope = Scope::Own;
    } else if (keySetList.size() > 1) {
        exec(QStringLiteral("SAVEPOINT qel_update_all"));
        scope = Scope::Savepoint;
    }
    try {
        // Reading first holds off other connections' commits until the change ends.
        exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
        if (!d->unchangedSinceStamp(db)) {
            const QHash<int, QVariantList> now = d->readRows(db, rows, checked);
            for (const int row : rows) {
                const auto it = now.constFind(row);
                bool same = it != now.constEnd();
                for (int c = 0; same && c < checked.size(); ++c)
                    same = sameStored(it.value().at(c), d->stored(row, checked.at(c)));
                if (!same) {
                    d->pos = row;
                    fail(DataErrors::RowNotFound,
                         QStringLiteral("Row cannot be located for updating. Some values may have been "
                                        "changed since it was last read."));
                }
            }
        }

        qsizetype affected = 0;
        for (const KeySet &set : keySetList) {
            if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid IN (%3)")
                               .arg(table, sets.join(QStringLiteral(", ")), set.set)))
                fail(DataErrors::QueryFailed, errorText(q.lastError()));
            for (const QVariant &value : std::as_const(stored))
                q.addBindValue(value);
            for (const QVariant &value : set.values)
                q.addBindValue(value);
            if (!q.exec())
                fail(DataErrors::QueryFailed, errorText(q.lastError()));
            affected += q.numRowsAffected();
        }
        if (affected != rows.size())
            fail(DataErrors::RowNotFound,
                 QStringLiteral("Row cannot be located for updating. It may have been "
                                "deleted since it was last read."));
        if (scope == Scope::Own)
            exec(QStringLiteral("COMMIT"));
        else if (scope == Scope::Savepoint)
            exec(QStringLiteral("RELEASE qel_update_all"));
    } catch (const QelError &) {
        QSqlQuery undo(db);
        if (scope == Scope::Own) {
            undo.exec(QStringLiteral("ROLLBACK"));
        } else if (scope == Scope::Savepoint) {
            undo.exec(QStringLiteral("ROLLBACK TO qel_update_all"));
            undo.exec(QStringLiteral("RELEASE qel_update_all"));
        }
        throw;
    }

    for (const int row : rows) {
        for (int c = 0; c < changed.size(); ++c)
            d->raw[qsizetype(row) * d->stride + changed.at(c)] = stored.at(c);
    }
    d->stamp(db);
}

void Recordset::resync()
{
    d->requireOpen();
    if (!d->updatable())
        return; // without a key there is no row to find again
    d->pending.clear();
    if (d->mode == Private::Mode::Adding)
        d->pos = d->positionBeforeAdd;
    d->mode = Private::Mode::None;
    const QSqlDatabase db = d->database();
    QList<int> fields;
    for (int f = 0; f < d->fieldCount(); ++f) {
        if (!d->tableColumn.at(f).isEmpty())
            fields.append(f);
    }
    d->stamp(db);
    const QHash<int, QVariantList> now = d->readRows(db, d->liveRows(), fields);
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (it.key() < 0)
            continue;
        for (int c = 0; c < fields.size(); ++c)
            d->raw[qsizetype(it.key()) * d->stride + fields.at(c)] = it.value().at(c);
    }
}
