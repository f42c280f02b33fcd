/*
 * Turns Windows-form and native paths into local ones and answers questions about local files.
 * resolve picks a base (a drive's link under the prefix's dosdevices folder, the root, or the
 * current folder) and walks the rest one component at a time, taking each name's on-disk letter
 * case from matchComponent until a component is missing; isOrdinaryFile builds on it. linkTarget
 * follows a chain of symbolic links, and writeRefusal tries opening a file for writing.
 * folderPrefix and shown choose separators by whether the path starts with "/", and
 * g_programFolder overrides programFolder for tests.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace platform {

namespace {
QString g_programFolder;

// An exact name wins; otherwise the first entry equal to it ignoring case, e.g. "data.mdb" in a
// folder holding "Data.MDB" gives "Data.MDB"; with no match the name comes back as given.
QString matchComponent(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    // Hidden and system entries are listed too, so a dot-file still matches by case.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}
} // namespace

QString Paths::prefix()
{
    const QString fromEnv = qEnvironmentVariable("QEL_PREFIX");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.local/share/qel");
}

QString Paths::resolve(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):"));
    QString base;
    QString rest;
    const QRegularExpressionMatch m = drive.match(path);
    if (m.hasMatch()) {
        // "K:\QEL.mdb" gives the base <prefix>/dosdevices/k: and the rest "\QEL.mdb"; the letter
        // is lowercased to name the link.
        base = prefix() + QStringLiteral("/dosdevices/") + m.captured(1).toLower() + QLatin1Char(':');
        // A drive letter whose link is missing or leads to no folder gives an empty result.
        if (!QFileInfo(base).isDir())
            return QString();
        rest = path.mid(2);
    } else if (path.startsWith(QLatin1Char('/'))) {
        base = QStringLiteral("/");
        rest = path;
    } else {
        base = QDir::currentPath();
        rest = path;
    }

    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Both separators split and empty parts are dropped, so "a\\b//c" gives three components.
    const QStringList parts = rest.split(separators, Qt::SkipEmptyParts);
    QString result = base;
    bool matching = true;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        // Once a component is missing nothing below it can exist, so later parts are appended as
        // given without listing folders.
        const QString name = matching ? matchComponent(result, part) : part;
        if (!QFileInfo::exists(result + QLatin1Char('/') + name))
            matching = false;
        // The base "/" already ends in a separator, so it is not doubled.
        if (!result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += name;
    }
    return result;
}

QString Paths::linkTarget(const QString &local)
{
    QString path = local;
    // As many links as the system itself follows; a longer chain is left to fail when written.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
        // The buffer is not NUL-terminated by readlink, and a target that fills all 4096 bytes may
        // be cut short, so either case stops at the link reached.
        if (length <= 0 || length >= target.size())
            break;
        target.truncate(length);
        const QString name = QFile::decodeName(target);
        // An absolute target replaces the path outright and is itself checked for being a link on
        // the next round.
        if (name.startsWith(QLatin1Char('/'))) {
            path = name;
            continue;
        }
        // Read from where the link truly lies: "../" leaves that folder, not the path's own.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        // canonicalFilePath is empty when the folder cannot be found, and then the folder is taken
        // as written.
        path = (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + name;
    }
    return path;
}

QString Paths::writeRefusal(const QString &local)
{
    // Folders and missing paths give no refusal.
    if (!QFileInfo(local).isFile())
        return QString();
    // Opened for writing and closed unwritten: the file stays as it was.
    QFile file(local);
    // Append with ExistingOnly neither truncates nor creates the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return QString();
    return QStringLiteral("the file cannot be written (%1)").arg(file.errorString());
}

bool Paths::isOrdinaryFile(const QString &path)
{
    const QString local = resolve(path);
    if (local.isEmpty())
        return false;
    const QFileInfo info(local);
    // A path that does not resolve is no file; "K:\.hidden" is refused by its leading dot.
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

namespace {
bool isLocalForm(const QString &path)
{
    // Only a leading "/" marks the local form; "K:\x" and a relative "data\x" are both Windows
    // form.
    return path.startsWith(QLatin1Char('/'));
}
} // namespace

QString Paths::folderPrefix(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    // "/home/a" gives "/home/a/" and "K:\data" gives "K:\data\".
    return folder + (isLocalForm(folder) ? QLatin1Char('/') : QLatin1Char('\\'));
}

QString Paths::shown(const QString &path)
{
    QString result = path;
    if (isLocalForm(path))
        result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    else
        result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

QString Paths::programFolder()
{
    // An empty override means none, so setProgramFolder("") restores the executable's folder.
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::applicationDirPath();
}

void Paths::setProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}

} // namespace platform
