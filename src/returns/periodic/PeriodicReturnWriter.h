#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

class Connection;
class QIODevice;
class Recordset;

// "&Create ASCII": writes the periodic return into the returns folder, marks every row of the
// snapshot as sent and keeps a dated log copy of the file.
//
// A run is all or nothing. The marks go into one transaction, which is committed only after the
// complete file has replaced the old one, so a process stopped at any moment leaves the old file
// and no marks, the new file and no marks, or the new file and all marks. A run that fails
// leaves the old file and no marks.
class PeriodicReturnWriter
{
public:
    struct Inputs
    {
        QDate periodEnd;
        int pendingCount = 0; // the rows of the snapshot; with none, "NilReturn" and no row read
        std::int32_t minId = 0;
        std::int32_t maxId = 0;
        QString returnsPath; // the prefix the file name goes behind, as GetReturnsPath gives it
        // The time at the start of the run, and today when the rows are marked; the program's
        // clock when empty.
        std::function<QDateTime()> clock;
    };

    enum class Failure {
        None,
        ReturnFile, // the return file could not be written or put in place
        RowChanged, // a row was changed or deleted in the register after the snapshot was taken
        Register,   // the register refused the marks: locked by another program, read-only, ...
        // The register refused the marks after the new file had replaced the old one, and the old
        // one could not be put back: the folder holds the new return, and no row is marked.
        RegisterAfterReplacing,
        Entry, // an entry holds a value that would break its line (see refusal)
    };

    struct Outcome
    {
        Failure failure = Failure::None;
        QString returnFile; // as the messages name it: the returns path and "IRReturn.txt"
        QString logCopy;    // "C:\temp\ZV....log"
        bool logCopied = false;
        QString details; // what failed, in the system's own words
        // Failure::Entry: which entry and field, and what is wrong: "the entry ID 7, CRN
        // AB123456C: its Ref holds a line break, ...".
        QString refusal;
    };

    enum class Stage { Begun, LinesWritten, RowsMarked, FileInPlace, Committed };
    // Told as the run passes each stage.
    using StageHook = std::function<void(Stage stage)>;

    class WriteError : public std::runtime_error
    {
    public:
        explicit WriteError(const QString &what)
            : std::runtime_error(what.toStdString())
        {
        }
    };

    PeriodicReturnWriter(Connection &connection, Recordset &rows, Inputs inputs);

    void setStageHook(StageHook hook) { m_hook = std::move(hook); }

    // Raised for a row whose line would break the return's form; what() is as Outcome::refusal.
    class EntryRefused : public std::runtime_error
    {
    public:
        explicit EntryRefused(const QString &what)
            : std::runtime_error(what.toStdString())
        {
        }
    };

    // The return's lines into out, from the first row to the last. Raises WriteError when out
    // takes too little and EntryRefused, before anything is written, for a row whose line would
    // break the return.
    void writeLines(QIODevice &out);
    // Marks every row as sent, all in one change, with today's date. Raises QelError, standing
    // on the row at fault when a row was changed or deleted after it was read.
    void markRows();

    // The whole run: the file, the marks and the log copy.
    Outcome run();

    // A byte copy of the local file from over the local file to, which is never left
    // half-written: a link is replaced where it points, and a file that could not be written
    // into is not replaced. False when it was not made.
    static bool copyOver(const QString &from, const QString &to);

private:
    QByteArray lines();
    QDateTime now() const;
    void stage(Stage s) const;
    QString currentRow() const;

    Connection &m_connection;
    Recordset &m_rows;
    Inputs m_in;
    StageHook m_hook;
};
