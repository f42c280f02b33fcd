#pragma once

#include <QString>

namespace platform {

// Windows-form paths ("K:\QEL.mdb", "c:\program files\...") resolve to local ones through the
// links QEL_PREFIX/dosdevices/<letter>: . Components match regardless of letter case, as on the
// drives the program was written for.
class Paths
{
public:
    // QEL_PREFIX, or ~/.local/share/qel.
    static QString prefix();

    // The local path of a Windows-form or native path. Empty when the path names a drive that
    // has no link. A component that does not exist keeps the name as given, so a new file is
    // created with the case the caller chose.
    static QString resolve(const QString &path);

    // A regular file that is not hidden (a name beginning with ".").
    static bool isOrdinaryFile(const QString &path);

    // The folder of the executable, without a trailing separator.
    static QString programFolder();
    static void setProgramFolder(const QString &folder); // tests only; empty restores the default
};

} // namespace platform
