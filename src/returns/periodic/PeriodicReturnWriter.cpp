/*
 * Builds the periodic return from the open snapshot, writes it over the return file and marks the
 * snapshot's rows as sent, so that both changes hold or, as far as the file can be put back,
 * neither does. run() checks the target path, keeps the old file's bytes and makes every line
 * before touching anything. It then writes through a QSaveFile and marks the rows inside one
 * transaction, putting the file in place before committing the transaction. If the register then
 * refuses, restore() puts the old bytes back. A successful run ends with copyOver() making the
 * dated log copy.
 */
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

void put(QIODevice &out, const QByteArray &bytes)
{
    // A short write is turned into WriteError with the device's own message, which run() reports
    // as a return-file failure.
    if (out.write(bytes) != bytes.size())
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
        // With no earlier file the new one is removed, and a file that is already gone counts as
        // put back.
        return !file.exists() || file.remove() ? QString() : file.errorString();
    }
    QSaveFile file(local);
    // The old bytes go back through a QSaveFile too, so a restore that fails midway leaves the new
    // file whole rather than a mix.
    if (!file.open(QIODevice::WriteOnly) || file.write(*previous) != previous->size() || !file.commit())
        return file.errorString();
    return QString();
}

} // namespace

bool PeriodicReturnWriter::copyOver(const QString &from, const QString &to)
{
    if (to.isEmpty())
        return false;
    const QString local = platform::Paths::linkTarget(to);
    // Any refusal makes the copy fail with a plain false; the reason is not passed on.
    if (!platform::Paths::writeRefusal(local).isEmpty())
        return false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    QSaveFile target(local);
    // QSaveFile writes to a temporary file and only replaces the target on commit(), so a failed
    // write leaves the earlier file as it was.
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit();
}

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
        m_hook(s);
}

QString PeriodicReturnWriter::currentRow() const
{
    try {
        // The prefix is given only while the snapshot stands on a row; if reading the row fails,
        // it is left out and the main error is still reported.
        if (m_rows.isOpen() && !m_rows.eof())
            return QStringLiteral("ID %1, %2 %3: ")
                .arg(m_rows.field(QStringLiteral("ID")).toText(),
                     m_rows.field(QStringLiteral("Entity")).toText(),
                     m_rows.field(QStringLiteral("CRN")).toText());
    } catch (const QelError &) {
    }
    return QString();
}

QByteArray PeriodicReturnWriter::lines()
{
    using namespace PeriodicReturnFormat;
    QByteArray bytes;
    const auto add = [&bytes](const QString &line) {
        appendWindows1252(bytes, line);
        bytes += "\r\n";
    };
    add(headerLine(m_in.periodEnd));
    // With no pending rows the snapshot is never read: the return is the header line and
    // "NilReturn".
    if (m_in.pendingCount == 0) {
        add(kNilReturn);
        return bytes;
    }
    // About 40 bytes per line plus room for the header, used only as a reservation.
    bytes.reserve(qsizetype(m_rows.recordCount()) * 40 + 32);
    // By number: the names are looked up once, not for every row.
    const auto index = [this](const QString &name) {
        for (int i = 0; i < m_rows.fieldCount(); ++i) {
            if (m_rows.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    // A missing column gets -1, and the field lambda then gives a null Value, which dateField()
    // and amountField() write as an empty field.
    const int id = index(QStringLiteral("ID"));
    const int entity = index(QStringLiteral("Entity"));
    const int crn = index(QStringLiteral("CRN"));
    const int dob = index(QStringLiteral("DOB"));
    const int amount = index(QStringLiteral("Amount"));
    const int dod = index(QStringLiteral("DOD"));
    const int type = index(QStringLiteral("Type"));
    const int ref = index(QStringLiteral("Ref"));
    const auto field = [this](int i) { return i >= 0 ? m_rows.field(i) : Value(); };
    for (m_rows.moveFirst(); !m_rows.eof(); m_rows.moveNext()) {
        const EventFields event{field(entity), field(crn),  field(dob), field(amount),
                                field(dod),    field(type), field(ref)};
        try {
            // A row whose kind is unknown gives no line and is passed over without error.
            if (const std::optional<QString> line = eventLine(event))
                add(*line);
        } catch (const RefusedField &refused) {
            // Named by its ID and reference, by which the entry window finds it; a line break shows
            // as a blank.
            QString shownCrn = event.crn.toText();
            shownCrn.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            // With ID 7, a CRN holding a line break and a refused Ref, this reads "the entry ID 7,
            // CRN "AB 1": its Ref holds a line break, …".
            throw EntryRefused(QStringLiteral("the entry ID %1, CRN \"%2\": its %3 %4")
                                   .arg(field(id).toText(), shownCrn, refused.field, refused.reason));
        }
    }
    return bytes;
}

void PeriodicReturnWriter::writeLines(QIODevice &out)
{
    put(out, lines());
}

void PeriodicReturnWriter::markRows()
{
    // A nil return marks nothing, matching lines(), which reads no row in that case.
    if (m_in.pendingCount == 0)
        return;
    m_rows.updateAll(
        {{QStringLiteral("RecordOutput"), Value::boolean(true)},
         {QStringLiteral("PeriodEndSent"), Value::text(formatDdMmYy(now().date()))},
         {QStringLiteral("SentRef"), Value::text(PeriodicReturnFormat::sentRef(m_in.minId, m_in.maxId))}});
}

PeriodicReturnWriter::Outcome PeriodicReturnWriter::run()
{
    Outcome outcome;
    outcome.returnFile = m_in.returnsPath + PeriodicReturnFormat::kReturnFileName;
    // The log name takes the clock once, at the start of the run, before any file work.
    outcome.logCopy = PeriodicReturnFormat::logCopyName(m_in.periodEnd, now().time());

    // The existing file whatever the letter case of its name, else the name as written.
    const QString resolved = platform::Paths::resolve(outcome.returnFile);
    if (resolved.isEmpty()) {
        outcome.failure = Failure::ReturnFile;
        outcome.details = notLinked(outcome.returnFile);
        return outcome;
    }
    // A return that is a link is replaced where it points; one that could not be written into is
    // not replaced either.
    const QString local = platform::Paths::linkTarget(resolved);
    if (const QString refusal = platform::Paths::writeRefusal(local); !refusal.isEmpty()) {
        outcome.failure = Failure::ReturnFile;
        outcome.details = local + QStringLiteral(": ") + refusal;
        return outcome;
    }
    std::optional<QByteArray> previous;
    // The old bytes are kept only for a plain file; when there is none, restore() removes the new
    // file instead.
    if (QFileInfo(local).isFile()) {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly)) {
            outcome.failure = Failure::ReturnFile;
            outcome.details = local + QStringLiteral(": ") + file.errorString();
            return outcome;
        }
        previous = file.readAll();
    }

    // Every line is made before anything is written or marked, so that an entry that would break
    // the return stops the run with nothing changed.
    QByteArray bytes;
    try {
        // EntryRefused is caught here, before any file is opened, so a bad entry changes neither
        // the file nor the register.
        bytes = lines();
    } catch (const EntryRefused &e) {
        outcome.failure = Failure::Entry;
        outcome.refusal = QString::fromStdString(e.what());
        return outcome;
    }

    bool marked = false;
    try {
        // The save file is opened before the transaction begins, so a folder that cannot be
        // written to fails before any row is touched.
        QSaveFile file(local);
        if (!file.open(QIODevice::WriteOnly))
            throw WriteError(file.errorString());
        Transaction transaction(m_connection);
        stage(Stage::Begun);
        put(file, bytes);
        stage(Stage::LinesWritten);
        markRows();
        marked = true;
        stage(Stage::RowsMarked);
        // The file goes in place after the marks are made but before they are committed; if
        // commit() fails here, the earlier file stays where it was.
        if (!file.commit())
            throw WriteError(file.errorString());
        stage(Stage::FileInPlace);
        try {
            transaction.commit();
        } catch (const QelError &e) {
            // If the old file is put back, the error is rethrown into the QelError handler below
            // and reported as a plain register failure; only a restore that fails gives
            // RegisterAfterReplacing.
            const QString problem = restore(local, previous);
            if (!problem.isEmpty()) {
                outcome.failure = Failure::RegisterAfterReplacing;
                outcome.details = e.description() +
                                  QStringLiteral(" The earlier return file could not be put back: ") +
                                  problem;
            } else {
                throw;
            }
        }
        if (outcome.failure == Failure::None)
            stage(Stage::Committed);
    } catch (const WriteError &e) {
        outcome.failure = Failure::ReturnFile;
        outcome.details = local + QStringLiteral(": ") + QString::fromStdString(e.what());
    } catch (const QelError &e) {
        // A row changed or deleted since the snapshot is told apart by its error number, and its
        // ID, Entity and CRN are placed before the description.
        const bool changed = e.number() == DataErrors::RowNotFound;
        outcome.failure = changed ? Failure::RowChanged : Failure::Register;
        outcome.details = (changed ? currentRow() : QString()) + e.description();
    }

    if (outcome.failure != Failure::None) {
        // The marks have been rolled back: the rows are to show again what the register holds.
        try {
            // A resync is needed only once markRows() has changed the snapshot's rows; its own
            // errors are dropped, so the first failure is the one reported.
            if (marked)
                m_rows.resync();
        } catch (const QelError &) {
        }
        return outcome;
    }

    // Replacing a log copy of the same name.
    outcome.logCopied = copyOver(local, platform::Paths::resolve(outcome.logCopy));
    return outcome;
}
