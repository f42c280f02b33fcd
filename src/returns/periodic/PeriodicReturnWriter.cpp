#include "returns/periodic/PeriodicReturnWriter.h"

#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "returns/periodic/PeriodicReturnFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

void put(QIODevice &out, const QString &line)
{
    if (!writeWindows1252Line(out, line))
        throw PeriodicReturnWriter::WriteError(out.errorString());
}

QString notLinked(const QString &path)
{
    return QStringLiteral("%1 is on a drive that is not linked to a folder (%2/dosdevices).")
        .arg(path, platform::Paths::prefix());
}

// Puts back what the file held before the run: its old bytes, or no file.
QString restore(const QString &local, const std::optional<QByteArray> &previous)
{
    if (!previous) {
        QFile file(local);
        return !file.exists() || file.remove() ? QString() : file.errorString();
    }
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(*previous) != previous->size() || !file.commit())
        return file.errorString();
    return QString();
}

// A byte copy of the finished return, replacing a log copy of the same name.
bool copyToLog(const QString &returnLocal, const QString &logCopy)
{
    const QString local = platform::Paths::resolve(logCopy);
    if (local.isEmpty())
        return false;
    QFile source(returnLocal);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    QSaveFile target(local);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit();
}

} // namespace

PeriodicReturnWriter::PeriodicReturnWriter(Connection &connection, Recordset &rows, Inputs inputs)
    : m_connection(connection)
    , m_rows(rows)
    , m_in(std::move(inputs))
{
}

QDateTime PeriodicReturnWriter::now() const
{
    return m_in.clock ? m_in.clock() : platform::Clock::now();
}

void PeriodicReturnWriter::stage(Stage s) const
{
    if (m_hook)
        m_hook(s, m_marked);
}

void PeriodicReturnWriter::write(QIODevice &out)
{
    using namespace PeriodicReturnFormat;
    m_marked = 0;
    put(out, headerLine(m_in.periodEnd));
    if (m_in.pendingCount == 0) {
        put(out, kNilReturn);
        return;
    }

    const QString ref = sentRef(m_in.minId, m_in.maxId);
    const Value sent = Value::boolean(true);
    m_rows.moveFirst();
    while (!m_rows.eof()) {
        EventFields event;
        event.entity = m_rows.field(QStringLiteral("Entity"));
        event.crn = m_rows.field(QStringLiteral("CRN"));
        event.dob = m_rows.field(QStringLiteral("DOB"));
        event.amount = m_rows.field(QStringLiteral("Amount"));
        event.dod = m_rows.field(QStringLiteral("DOD"));
        event.type = m_rows.field(QStringLiteral("Type"));
        event.ref = m_rows.field(QStringLiteral("Ref"));
        m_currentRow =
            QStringLiteral("ID %1, %2 %3")
                .arg(m_rows.field(QStringLiteral("ID")).toText(), event.entity.toText(), event.crn.toText());
        if (const std::optional<QString> line = eventLine(event))
            put(out, *line);

        m_rows.edit();
        m_rows.setField(QStringLiteral("RecordOutput"), sent);
        m_rows.setField(QStringLiteral("PeriodEndSent"), Value::text(formatDdMmYy(now().date())));
        m_rows.setField(QStringLiteral("SentRef"), Value::text(ref));
        m_rows.update();
        ++m_marked;
        stage(Stage::RowMarked);
        m_rows.moveNext();
    }
    m_currentRow.clear();
}

PeriodicReturnWriter::Outcome PeriodicReturnWriter::run()
{
    Outcome outcome;
    outcome.returnFile = m_in.returnsPath + PeriodicReturnFormat::kReturnFileName;
    outcome.logCopy = PeriodicReturnFormat::logCopyName(m_in.periodEnd, now().time());
    m_marked = 0;
    m_currentRow.clear();

    // The existing file whatever the letter case of its name, else the name as written.
    const QString local = platform::Paths::resolve(outcome.returnFile);
    if (local.isEmpty()) {
        outcome.failure = Failure::ReturnFile;
        outcome.details = notLinked(outcome.returnFile);
        return outcome;
    }
    std::optional<QByteArray> previous;
    if (QFileInfo(local).isFile()) {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly)) {
            outcome.failure = Failure::ReturnFile;
            outcome.details = local + QStringLiteral(": ") + file.errorString();
            return outcome;
        }
        previous = file.readAll();
    }

    try {
        QSaveFile file(local);
        if (!file.open(QIODevice::WriteOnly))
            throw WriteError(file.errorString());
        Transaction transaction(m_connection);
        stage(Stage::Begun);
        write(file);
        stage(Stage::FileWritten);
        if (!file.commit())
            throw WriteError(file.errorString());
        stage(Stage::FileInPlace);
        try {
            transaction.commit();
        } catch (const QelError &e) {
            const QString problem = restore(local, previous);
            if (!problem.isEmpty())
                throw QelError(e.number(), e.source(),
                               e.description() +
                                   QStringLiteral(" The earlier return file could not be put back: ") +
                                   problem);
            throw;
        }
        stage(Stage::Committed);
    } catch (const WriteError &e) {
        outcome.failure = Failure::ReturnFile;
        outcome.details = local + QStringLiteral(": ") + QString::fromStdString(e.what());
    } catch (const QelError &e) {
        outcome.failure = e.number() == DataErrors::RowNotFound ? Failure::RowChanged : Failure::Register;
        outcome.details =
            m_currentRow.isEmpty() ? e.description() : m_currentRow + QStringLiteral(": ") + e.description();
    }

    if (outcome.failure != Failure::None) {
        // The transaction has been rolled back: the rows show again what the register holds.
        try {
            m_rows.cancelUpdate();
            if (m_marked > 0)
                m_rows.resync();
        } catch (const QelError &) {
        }
        return outcome;
    }

    outcome.logCopied = copyToLog(local, outcome.logCopy);
    return outcome;
}
