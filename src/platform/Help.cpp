/*
 * Opens the help file set by setHelpFile in an external viewer found as "xchm" on the search path,
 * or, while recording, only notes the context number asked for. The context number itself is never
 * passed to the viewer.
 */
#include "platform/Help.h"

#include "platform/Paths.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {
QString g_file;
bool g_recording = false;
QList<int> g_requests;
} // namespace

void Help::setHelpFile(const QString &file)
{
    g_file = file;
}

QString Help::helpFile()
{
    return g_file;
}

void Help::showContext(int contextId)
{
    if (g_recording) {
        g_requests.append(contextId);
        return;
    }
    // The ">main" suffix names a help window type; the viewer only wants the file.
    QString file = g_file;
    const qsizetype window = file.indexOf(QLatin1Char('>'));
    if (window >= 0)
        file.truncate(window);
    const QString local = Paths::resolve(file);
    const QString viewer = QStandardPaths::findExecutable(QStringLiteral("xchm"));
    // With no viewer found or no ordinary file at the resolved path, nothing happens and nothing
    // is reported.
    if (viewer.isEmpty() || !Paths::isOrdinaryFile(local))
        return;
    QProcess::startDetached(viewer, {local});
}

void Help::setRecording(bool on)
{
    g_recording = on;
}

QList<int> Help::requests()
{
    return g_requests;
}

void Help::clearRequests()
{
    g_requests.clear();
}

} // namespace platform
