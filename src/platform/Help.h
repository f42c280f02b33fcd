#pragma once

#include <QList>
#include <QString>

namespace platform {

// F1 help: the application's help file and a context number into it.
class Help
{
public:
    static void setHelpFile(const QString &file);
    static QString helpFile();

    // Opens the help file in a viewer of compiled help when one is installed; otherwise
    // nothing happens, as the help topics are not part of this program.
    static void showContext(int contextId);

    // Tests: record the requests instead of starting a viewer.
    static void setRecording(bool on);
    static QList<int> requests();
    static void clearRequests();
};

} // namespace platform
