// qel: gui
#pragma once

#include "data/DatabaseSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <thread>

struct sqlite3;

namespace testsupport {

// A clean world for one test: a temporary QEL_PREFIX with its dosdevices folder, the program
// folder pointed into it, and every platform seam recording instead of acting.
class Environment
{
public:
    Environment();
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    QString root() const;          // the temporary folder
    QString prefix() const;        // QEL_PREFIX
    QString programFolder() const; // the stand-in program folder (made empty)

    // Makes drive <letter>: a link to a fresh folder and returns that folder.
    QString addDrive(char letter);

    // Writes the registry file (regedit's export text, written as UTF-8).
    void writeRegistry(const QString &regText) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPrefix;
    bool m_hadPrefix;
};

// The office a window test works in: a clean Environment, the credit union's database folder
// (a Windows-form path) in the settings and the clock fixed at now.
struct Office
{
    Office(const QString &database, const QDateTime &now);
    ~Office();
    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

    Environment env;
    PlainDatabaseSettings settings;
};

// While it lives, this thread cannot open the file for writing, as a write-protected file is for
// an office user: the file (or folder) loses its write bits and only those, and where the thread
// could override permissions (tests running as root), it gives that power up until release(),
// which puts back the mode that the file had.
class WriteProtection
{
public:
    explicit WriteProtection(const QString &file);
    ~WriteProtection();
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

    // Whether the file truly cannot be opened for writing now.
    bool holds() const;
    void release();

private:
    QString m_file;
    std::optional<mode_t> m_mode; // as it was, put back on release
    bool m_active = false;
    bool m_droppedOverride = false;
};

// The clock stands at now while this lives, and runs again afterwards.
struct FixedClock
{
    explicit FixedClock(const QDateTime &now);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
};

// Puts every seam in recording mode and forgets what they recorded.
void recordSeams();

// The path of one of the project's SQL scripts (sql/<name>).
QString sqlScript(const QString &name);

// Runs an SQL script into a new SQLite file at target. Throws std::runtime_error on failure.
void makeDatabase(const QString &scriptPath, const QString &target);

// A file's bytes; "<missing>" where it cannot be read.
QByteArray readFile(const QString &path);

// Runs SQL text (one or more statements) against an existing SQLite file.
void execSql(const QString &databaseFile, const QString &sql);

// The statements that the program's open connections to an SQLite file run, each seen as the
// engine starts it, while the watch lives: a window test sees where in a run the window is.
class StatementWatch
{
public:
    // `seen` is called with each statement's text, on the thread that runs it.
    StatementWatch(const QString &databaseFile, std::function<void(const QString &)> seen);
    ~StatementWatch();
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    // Whether any connection to the file was open to watch.
    bool watching() const { return !m_names.isEmpty(); }

private:
    static int traced(unsigned type, void *watch, void *statement, void *);

    std::function<void(const QString &)> m_seen;
    QStringList m_names; // the connections watched
};

// Another program holding a database: an exclusive lock on an SQLite file, taken from another
// thread, that keeps every reader and writer waiting until the busy pointer shows; a moment
// later it lets go, so that the wait ends well. Without a busy pointer it holds on far longer
// than any wait of the program lasts.
class LockUntilHourglass
{
public:
    explicit LockUntilHourglass(const QString &databaseFile);
    ~LockUntilHourglass(); // lets go and joins
    LockUntilHourglass(const LockUntilHourglass &) = delete;
    LockUntilHourglass &operator=(const LockUntilHourglass &) = delete;

    bool locked() const { return m_state == State::Locked || m_state == State::Released; }
    bool sawHourglass() const { return m_sawHourglass; }

private:
    enum class State { Starting, Locked, Failed, Released };
    void run(const QByteArray &file);

    std::atomic<State> m_state{State::Starting};
    std::atomic<bool> m_sawHourglass{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
