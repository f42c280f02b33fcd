/*
 * Installs a Qt message handler for as long as a WindowSystemCheck object lives. A fatal failure
 * to load the platform plugin then ends the process with a plain explanation and exit status 1, in
 * place of the toolkit's abort. The handler gathers every qt.qpa.* message into file-scope state
 * and notes when xcb could not connect to the display. Every other message goes on to the handler
 * installed before. The constructor resets that state before installing the handler, and the
 * destructor puts the earlier handler back.
 */
#include "platform/WindowSystemCheck.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// These live at file scope because a QtMessageHandler is a plain function pointer with no context.
// A second live instance would reset and share the same state.
QtMessageHandler previousHandler = nullptr;
bool noXServer = false;
QString toolkitSaid; // the platform messages, kept for the rare failure that is not the display

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category can be null, and it is read as empty then.
    const QByteArray category(context.category ? context.category : "");
    // Platform messages are held back rather than forwarded. The user then sees only the summary
    // written below, which quotes them when the cause is not a missing X server.
    if (category.startsWith("qt.qpa.")) {
        if (category == "qt.qpa.xcb" && message.contains(QLatin1String("could not connect to display")))
            noXServer = true;
        toolkitSaid += message + QLatin1Char('\n');
        return;
    }
    // Only a fatal message that mentions "platform plugin" ends the program here. Anything else
    // goes to the earlier handler, or straight to standard error when there was none.
    if (type != QtFatalMsg || !message.contains(QLatin1String("platform plugin"))) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    QString text;
    // The xcb "could not connect to display" message seen earlier selects the X-server
    // explanation. Any other failure gets the general text, with the three environment variables
    // and everything the toolkit said.
    if (noXServer) {
        text = QStringLiteral(
                   "QEL administration cannot open its windows: no X server answers on the display "
                   "\"%1\" that DISPLAY names. The variable may be left over from an earlier session, or "
                   "the connection may not pass the desktop on (ssh without -X). Run the program in a "
                   "terminal of your desktop session, or over ssh -X, where DISPLAY names a running X "
                   "server.\n")
                   .arg(display);
    } else {
        text =
            QStringLiteral("QEL administration cannot open its windows: the window system (DISPLAY \"%1\", "
                           "WAYLAND_DISPLAY \"%2\", QT_QPA_PLATFORM \"%3\") could not be reached. Run the "
                           "program in a terminal of your desktop session.\nWhat the toolkit said:\n%4")
                .arg(display, qEnvironmentVariable("WAYLAND_DISPLAY"),
                     qEnvironmentVariable("QT_QPA_PLATFORM"), toolkitSaid);
    }
    // The text is flushed first because _Exit skips the normal flushing of stdio streams.
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // The toolkit aborts after a fatal message; this is no crash, so no abort and no core.
    std::_Exit(1);
}

} // namespace

WindowSystemCheck::WindowSystemCheck()
{
    noXServer = false;
    toolkitSaid.clear();
    // The previous handler is kept twice: at file scope so that handle() can forward to it, and in
    // the member so the destructor can restore it.
    previousHandler = qInstallMessageHandler(&handle);
    m_previous = previousHandler;
}

WindowSystemCheck::~WindowSystemCheck()
{
    qInstallMessageHandler(m_previous);
    // Platform messages after a good start (none are expected) are not lost.
    if (!toolkitSaid.isEmpty() && !noXServer)
        std::fputs(toolkitSaid.toLocal8Bit().constData(), stderr);
}

} // namespace platform
