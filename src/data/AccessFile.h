#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;

// An Access (Jet or ACE) database file, read through libmdb. The member system keeps its data in
// such files and changes them every day, so they are read where they lie: the file is opened for
// reading only, never locked, and held open only while a table is being read.
//
// A connection over such a file runs its queries on a private in-memory SQLite database. Each
// table a statement names is copied into it on first use, in the stored forms of the program's
// SQLite files (Currency as exact ten-thousandths, Date/Time as the stored date text, Yes/No as 1
// and 0), so the Jet dialect means the same on both. When the file changes on disk, the copies
// are dropped and taken again. The in-memory database refuses every change of its own.
class AccessFile
{
public:
    // True when a file's first bytes are an Access database's.
    static bool hasAccessHeader(const QByteArray &head);

    // path is the name the user knows (shown in messages), localPath where the file is. Checks
    // that the file can be read; throws QelError naming the file and the reason when it cannot
    // or when it is protected by a database password.
    AccessFile(const QString &path, const QString &localPath);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    const QString &path() const { return m_path; }
    QStringList tableNames() const; // as the file spells them, system tables included

    // Makes db, a fresh in-memory SQLite database, this file's private copy.
    void attach(const QSqlDatabase &db);

    // Copies into db every table of the file that the (SQLite) statement names and that is not
    // there yet. Throws QelError when the file can no longer be read.
    void copyTablesFor(const QString &statement, const QSqlDatabase &db);

    // What any attempt to change the file is told.
    QString writeRefusal() const;

    // True when a statement failed because it tried to change the file.
    static bool isWriteAttempt(const QSqlError &error);

    // A failed statement's engine text, told in terms of the file.
    QString describeFailure(const QString &engineText) const;

private:
    struct Stamp
    {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    Stamp stampNow() const;
    void readCatalog();

    QString m_path;
    QString m_local;
    QString m_where; // " (looked for <local>)" when the path was resolved, else empty
    Stamp m_stamp;
    QHash<QString, QString> m_tables; // lower-case name -> the file's spelling
    QSet<QString> m_copied;           // lower-case names
};
