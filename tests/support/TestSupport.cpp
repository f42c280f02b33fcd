// qel: gui
#include "support/TestSupport.h"

#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ProcessStarter.h"
#include "platform/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <chrono>
#include <fcntl.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

Environment::Environment()
    : m_oldPrefix(qgetenv("QEL_PREFIX"))
    , m_hadPrefix(qEnvironmentVariableIsSet("QEL_PREFIX"))
{
    // The check comes before any global change, so a throw here leaves QEL_PREFIX and the program
    // folder untouched, and the destructor, which never runs for a throwing constructor, has
    // nothing to undo.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    // mkpath makes the missing parents too, so this one call makes both prefix and
    // prefix/dosdevices.
    QDir(m_dir.path()).mkpath(QStringLiteral("prefix/dosdevices"));
    QDir(m_dir.path()).mkpath(QStringLiteral("program"));
    qputenv("QEL_PREFIX", prefix().toLocal8Bit());
    // The platform paths now lead into the temporary folder instead of the real program folder.
    platform::Paths::setProgramFolder(programFolder());
    // Each seam starts recording with an empty log before the test acts.
    recordSeams();
}

Environment::~Environment()
{
    // m_hadPrefix tells a variable set to an empty value apart from one that was never set, so
    // each is put back as it was.
    if (m_hadPrefix)
        qputenv("QEL_PREFIX", m_oldPrefix);
    else
        qunsetenv("QEL_PREFIX");
    platform::Paths::setProgramFolder(QString());
    // Office fixes the clock but never resets it: its env member is destroyed after Office's own
    // destructor, and this reset runs then.
    platform::Clock::reset();
}

QString Environment::root() const
{
    return m_dir.path();
}

QString Environment::prefix() const
{
    return m_dir.path() + QStringLiteral("/prefix");
}

QString Environment::programFolder() const
{
    return m_dir.path() + QStringLiteral("/program");
}

QString Environment::addDrive(char letter)
{
    // The letter is lowercased for both names, so 'D' and 'd' both give root/drive-d, linked as
    // prefix/dosdevices/d:.
    const QString name = QStringLiteral("drive-") + QChar(QLatin1Char(letter)).toLower();
    QDir(m_dir.path()).mkpath(name);
    const QString folder = m_dir.path() + QLatin1Char('/') + name;
    const QString link =
        prefix() + QStringLiteral("/dosdevices/") + QChar(QLatin1Char(letter)).toLower() + QLatin1Char(':');
    // QFile::link fails when the link path already exists, so an earlier link for the same letter
    // is removed first; the folder itself is kept with whatever it holds.
    QFile::remove(link);
    if (!QFile::link(folder, link))
        throw std::runtime_error("cannot make a drive link");
    return folder;
}

void Environment::writeRegistry(const QString &regText) const
{
    // Truncate replaces any earlier registry text rather than adding to it.
    QFile f(prefix() + QStringLiteral("/registry.reg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the registry file");
    f.write(regText.toUtf8());
}

Office::Office(const QString &database, const QDateTime &now)
{
    // env, the first member, is already built here, so the prefix and recording seams exist before
    // the settings point at the database.
    settings.database = database;
    // Only the address of this member is handed over, so the settings are current only while this
    // Office lives; the destructor clears the address.
    DatabaseSettings::setCurrent(&settings);
    platform::Clock::setFixed(now);
}

Office::~Office()
{
    DatabaseSettings::setCurrent(nullptr);
}

FixedClock::FixedClock(const QDateTime &now)
{
    platform::Clock::setFixed(now);
}

FixedClock::~FixedClock()
{
    platform::Clock::reset();
}

namespace {

// Both capabilities are below 32, so their bits live in data[0]: DAC_OVERRIDE passes file
// permission checks and DAC_READ_SEARCH passes read and folder search checks.
constexpr std::uint32_t kOverrideCapabilities = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Raises or lowers this thread's effective capabilities to override file permissions; answers
// whether they were effective before.
bool setPermissionOverride(bool on)
{
    // Version 3 of the interface takes two 32-bit data records; pid 0 names the calling thread, so
    // only this thread's capabilities change.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // On failure it answers false, so the caller never raises the override again later.
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const bool was = (data[0].effective & kOverrideCapabilities) != 0;
    if (on)
        data[0].effective |= data[0].permitted & kOverrideCapabilities;
    else
        data[0].effective &= ~kOverrideCapabilities;
    syscall(SYS_capset, &header, data);
    return was;
}

} // namespace

WriteProtection::WriteProtection(const QString &file)
    : m_file(file)
    , m_active(true)
{
    // Only the write bits go: a folder keeps its search bits, so that what it holds stays readable.
    struct stat status
    {
    };
    // When stat fails, as for a missing file, m_mode stays empty and release() leaves the mode
    // alone.
    if (::stat(QFile::encodeName(file).constData(), &status) == 0) {
        // Only permission, setuid, setgid and sticky bits are kept, as chmod takes no others; a
        // folder at 0755 becomes 0555.
        m_mode = status.st_mode & 07777;
        ::chmod(QFile::encodeName(file).constData(), *m_mode & ~mode_t(0222));
    }
    // The override is dropped after the chmod, so the chmod runs with whatever power the thread
    // had; m_droppedOverride is true only if the override was in effect.
    m_droppedOverride = setPermissionOverride(false);
}

WriteProtection::~WriteProtection()
{
    release();
}

bool WriteProtection::holds() const
{
    // A descriptor that did open is closed at once; only whether opening for reading and writing
    // failed counts.
    const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR);
    if (fd >= 0)
        ::close(fd);
    return m_active && fd < 0;
}

void WriteProtection::release()
{
    // The flag makes release() run once, so an explicit release() followed by the destructor puts
    // the mode back a single time.
    if (!m_active)
        return;
    m_active = false;
    // The override comes back before the chmod, the reverse of the constructor's order.
    if (m_droppedOverride)
        setPermissionOverride(true);
    if (m_mode)
        ::chmod(QFile::encodeName(m_file).constData(), *m_mode);
}

void recordSeams()
{
    // Recording is switched on before each log is cleared, so nothing from an earlier test stays
    // in any seam's log.
    platform::MessageBox::setRecording(true);
    platform::MessageBox::clearCalls();
    platform::FileDialog::setRecording(true);
    platform::FileDialog::clearRequests();
    platform::ProcessStarter::setRecording(true);
    platform::ProcessStarter::clearRecords();
    platform::Help::setRecording(true);
    platform::Help::clearRequests();
    platform::Beep::setRecording(true);
    platform::Beep::resetCount();
    platform::Program::setRecording(true);
    platform::Program::resetEndRequests();
}

QString sqlScript(const QString &name)
{
    // QEL_SQL_DIR is a string literal joined to "/" at compile time; the name is added as given.
    return QStringLiteral(QEL_SQL_DIR "/") + name;
}

void execSql(const QString &databaseFile, const QString &sql)
{
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE makes a missing file an empty database instead of failing.
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle that needs closing; closing a null handle
        // does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + databaseFile.toStdString());
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it and before the handle closes, so it
    // can go into the exception.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("SQL failed on " + databaseFile.toStdString() + ": " + message);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An empty readable file gives an empty array, which stays distinct from the "<missing>"
    // marker.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void makeDatabase(const QString &scriptPath, const QString &target)
{
    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + scriptPath.toStdString());
    // The script is read before the target is removed, so an unreadable script leaves the old
    // target in place; after the removal the script runs into an empty database.
    QFile::remove(target);
    execSql(target, QString::fromUtf8(script.readAll()));
}

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    // A closed connection has no handle, and other drivers hand back handles of other types; both
    // give null here.
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the sqlite3 pointer itself, so constData points at that pointer.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

StatementWatch::StatementWatch(const QString &databaseFile, std::function<void(const QString &)> seen)
    : m_seen(std::move(seen))
{
    // Canonical paths make a symbolic link or a path with ".." match the file a connection opened.
    const QString file = QFileInfo(databaseFile).canonicalFilePath();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // Passing false looks a connection up without opening it, so closed connections are
        // skipped.
        sqlite3 *handle = sqliteHandle(QSqlDatabase::database(name, false));
        const char *opened = handle ? sqlite3_db_filename(handle, "main") : nullptr;
        if (opened && QFileInfo(QString::fromLocal8Bit(opened)).canonicalFilePath() == file) {
            // The trace carries this object's address, which is why the watch cannot be copied; it
            // replaces any trace already set on that handle.
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementWatch::traced, this);
            m_names << name;
        }
    }
}

StatementWatch::~StatementWatch()
{
    // Only connections still open: a closed one has let its handle go.
    for (const QString &name : m_names) {
        // A mask of 0 with no callback takes the trace off the handle.
        if (sqlite3 *handle = sqliteHandle(QSqlDatabase::database(name, false)))
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    }
}

int StatementWatch::traced(unsigned type, void *watch, void *statement, void *)
{
    if (type == SQLITE_TRACE_STMT)
        static_cast<StatementWatch *>(watch)->m_seen(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
    // SQLite requires the trace callback to return 0.
    return 0;
}

LockUntilHourglass::LockUntilHourglass(const QString &databaseFile)
    : m_thread(&LockUntilHourglass::run, this, QFile::encodeName(databaseFile))
{
    // Waiting for run() to leave Starting makes locked() answer truly right after construction.
    while (m_state == State::Starting)
        std::this_thread::yield();
}

LockUntilHourglass::~LockUntilHourglass()
{
    m_stop = true;
    // If run() has already ended, by failure, by seeing the hourglass or by the time bound, join
    // returns at once.
    m_thread.join();
}

void LockUntilHourglass::run(const QByteArray &file)
{
    using namespace std::chrono_literals;
    sqlite3 *db = nullptr;
    // No CREATE flag, so a missing file gives Failed; BEGIN EXCLUSIVE takes the lock at once, not
    // at the first write.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // On failure run() still leaves Starting, as Failed, so the constructor's wait ends.
        sqlite3_close(db);
        m_state = State::Failed;
        return;
    }
    m_state = State::Locked;
    // A bound only so that a window that never shows the pointer cannot hang the test.
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!m_stop && std::chrono::steady_clock::now() < giveUp) {
        if (platform::Hourglass::showing()) {
            m_sawHourglass = true;
            std::this_thread::sleep_for(200ms); // the window is well into its wait by then
            break;
        }
        // Polling every millisecond catches the pointer soon after it shows.
        std::this_thread::sleep_for(1ms);
    }
    // Rolling back lets the lock go with nothing written to the file.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Released keeps locked() true, as the lock was held for a time.
    m_state = State::Released;
}

} // namespace testsupport
