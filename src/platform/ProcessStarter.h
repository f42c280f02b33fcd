#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// How the started program's window should appear; kept for the record, since the desktop
// here decides for itself.
enum class WindowStyle {
    Hide = 0,
    NormalFocus = 1,
    MinimizedFocus = 2,
    MaximizedFocus = 3,
    NormalNoFocus = 4,
    MinimizedNoFocus = 6
};

struct StartRecord
{
    QString program;       // the local program that was (or would be) started
    QStringList arguments; // local arguments
    WindowStyle style;
    bool started;
};

// Why the desktop's opener, standing in for notepad, gave up on a file.
enum class OpenerFailure {
    FileMissing, // notepad would have said so in a window of its own
    NoEditor     // no program for the file, or the one it found failed
};
using OpenerFailed = std::function<void(OpenerFailure)>;

// Starts other programs without any shell, and does not wait for them.
class ProcessStarter
{
public:
    // program: a Windows-form or native path, or a bare name looked up on PATH. Arguments that
    // are paths in Windows form resolve through the drive links. False when it cannot start.
    // Without a "notepad" on PATH the desktop's opener for files takes its place; the opener
    // tells of its failure only on its own output, so when it ends in failure within its first
    // seconds, onOpenerFailed is called later, from the event loop.
    static bool start(const QString &program, const QStringList &arguments, WindowStyle style,
                      const OpenerFailed &onOpenerFailed = {});

    // A command line as text: the first word is the program and the rest of the line is one
    // argument, so blanks in a path are safe.
    static bool startCommandLine(const QString &commandLine, WindowStyle style,
                                 const OpenerFailed &onOpenerFailed = {});

    // Tests: record what would start instead of starting it. A recorded start succeeds when
    // the program resolves to an executable file.
    static void setRecording(bool on);
    static QList<StartRecord> records();
    static void clearRecords();
};

} // namespace platform
