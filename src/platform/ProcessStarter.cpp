#include "platform/ProcessStarter.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {
bool g_recording = false;
QList<StartRecord> g_records;

bool looksLikePath(const QString &text)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return drive.match(text).hasMatch() || text.startsWith(QLatin1Char('/')) ||
           text.contains(QLatin1Char('\\'));
}

QString findProgram(const QString &program)
{
    if (looksLikePath(program)) {
        const QString local = Paths::resolve(program);
        if (local.isEmpty())
            return QString();
        const QFileInfo info(local);
        return info.isFile() && info.isExecutable() ? local : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The opener either hands the file to a program and ends, or runs the editor itself until the
// user closes it; a failure shows within the first seconds, so that is how long it is watched.
constexpr int kOpenerWatchMs = 5000;

// Reaps an opener started by startWatched, and tells of its failure within the watch. A
// QProcess would kill the editor when it is destroyed, so the child is spawned and waited for
// here; it is still reaped after the watch, so that it leaves no zombie.
class OpenerWatch : public QObject
{
public:
    OpenerWatch(pid_t pid, OpenerFailed onFailed)
        : QObject(QCoreApplication::instance())
        , m_pid(pid)
        , m_onFailed(std::move(onFailed))
    {
        m_since.start();
        connect(&m_timer, &QTimer::timeout, this, &OpenerWatch::poll);
        m_timer.start(100);
    }

private:
    void poll()
    {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == 0) {
            if (m_onFailed && m_since.elapsed() > kOpenerWatchMs) {
                m_onFailed = {};
                m_timer.setInterval(2000);
            }
            return;
        }
        m_timer.stop();
        const bool failed = ended != m_pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (failed && m_onFailed) {
            // xdg-open's own code for a file that is not there.
            const bool missing = ended == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 2;
            m_onFailed(missing ? OpenerFailure::FileMissing : OpenerFailure::NoEditor);
        }
        deleteLater();
    }

    pid_t m_pid;
    OpenerFailed m_onFailed;
    QElapsedTimer m_since;
    QTimer m_timer;
};

bool startWatched(const QString &program, const QStringList &arguments, const OpenerFailed &onFailed)
{
    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        encoded.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, encoded.front().constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    new OpenerWatch(pid, onFailed); // owned by the application; deletes itself once reaped
    return true;
}
} // namespace

bool ProcessStarter::start(const QString &program, const QStringList &arguments, WindowStyle style,
                           const OpenerFailed &onOpenerFailed)
{
    QString local = findProgram(program);
    QStringList args;
    for (const QString &a : arguments) {
        if (looksLikePath(a)) {
            const QString resolved = Paths::resolve(a);
            args << (resolved.isEmpty() ? a : resolved);
        } else {
            args << a;
        }
    }
    bool opener = false;
    if (local.isEmpty() && program.compare(QLatin1String("notepad"), Qt::CaseInsensitive) == 0) {
        local = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        opener = !local.isEmpty();
    }

    bool started = false;
    if (g_recording)
        started = !local.isEmpty();
    else if (opener && onOpenerFailed && QCoreApplication::instance())
        started = startWatched(local, args, onOpenerFailed);
    else if (!local.isEmpty())
        started = QProcess::startDetached(local, args);
    if (g_recording)
        g_records.append({local.isEmpty() ? program : local, args, style, started});
    return started;
}

bool ProcessStarter::startCommandLine(const QString &commandLine, WindowStyle style,
                                      const OpenerFailed &onOpenerFailed)
{
    const QString line = commandLine.trimmed();
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return start(line, {}, style, onOpenerFailed);
    const QString rest = line.mid(blank + 1);
    return start(line.left(blank), rest.isEmpty() ? QStringList() : QStringList{rest}, style, onOpenerFailed);
}

void ProcessStarter::setRecording(bool on)
{
    g_recording = on;
}

QList<StartRecord> ProcessStarter::records()
{
    return g_records;
}

void ProcessStarter::clearRecords()
{
    g_records.clear();
}

} // namespace platform
