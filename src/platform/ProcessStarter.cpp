#include "platform/ProcessStarter.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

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
} // namespace

bool ProcessStarter::start(const QString &program, const QStringList &arguments, WindowStyle style)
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
    if (local.isEmpty() && program.compare(QLatin1String("notepad"), Qt::CaseInsensitive) == 0)
        local = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));

    bool started = false;
    if (g_recording)
        started = !local.isEmpty();
    else if (!local.isEmpty())
        started = QProcess::startDetached(local, args);
    if (g_recording)
        g_records.append({local.isEmpty() ? program : local, args, style, started});
    return started;
}

bool ProcessStarter::startCommandLine(const QString &commandLine, WindowStyle style)
{
    const QString line = commandLine.trimmed();
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return start(line, {}, style);
    const QString rest = line.mid(blank + 1);
    return start(line.left(blank), rest.isEmpty() ? QStringList() : QStringList{rest}, style);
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
