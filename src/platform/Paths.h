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

    // The file that replacing the local file as a whole must write, so that a link stays a link
    // and its target takes the new content: the end of its chain of symbolic links, a relative
    // link read from the folder that truly holds it (after the drive link and any linked folder on
    // the way). The path itself when it is no link.
    static QString linkTarget(const QString &local);

    // Why the existing local file could not be written into now, as a user's own write would be
    // refused (a read-only file); empty when it can be, or when there is no such file.
    static QString writeRefusal(const QString &local);

    // A regular file that is not hidden (a name beginning with ".").
    static bool isOrdinaryFile(const QString &path);

    // A folder as the prefix that file names are put behind: the folder and a separator of its
    // own form ("/" after a local folder, "\" after a Windows-form one), unless it ends in one.
    static QString folderPrefix(const QString &folder);

    // A path as messages and captions show it: in one form throughout. A local path
    // ("/home/...") shows "/" only; a Windows-form one ("K:\...", or relative, as the
    // office's settings files write them) shows "\" only.
    static QString shown(const QString &path);

    // The folder of the executable, without a trailing separator.
    static QString programFolder();
    static void setProgramFolder(const QString &folder); // tests only; empty restores the default
};

} // namespace platform
