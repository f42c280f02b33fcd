#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class AccessReader;
class QSqlDatabase;
class QSqlError;
class QelError;
struct sqlite3;

// An Access (Jet or ACE) database file. The member system keeps its data in such files and
// changes them every day, so they are read where they lie, for reading only and never locked.
// libmdb, which reads them, trusts what it reads: a damaged file can crash it, loop, or make it
// eat memory. So the file is read in a process of our own (qel-access-reader, see AccessReader),
// one for each open file, which keeps it open and sends the tables asked for; a failure there is
// a message naming the file, and the program goes on.
//
// A connection over such a file runs its queries on a private in-memory SQLite database. Each
// table a statement names is copied into it on first use, in the stored forms of the program's
// SQLite files (Currency as exact ten-thousandths, Date/Time as the stored date text, Yes/No as 1
// and 0), so the Jet dialect means the same on both. A column that a statement compares with one
// value is indexed when a statement first does so, so that the annual return's look-ups, one
// member at a time, do not each read the whole table. When the file changes on disk, the copies
// are dropped and taken again from a new reader. The in-memory database refuses every change of
// its own.
class AccessFile
{
public:
    // True when a file's first bytes are an Access database's.
    static bool hasAccessHeader(const QByteArray &head);

    // path is the name the user knows (shown in messages), localPath where the file is. Opens
    // the file and reads its catalog; throws QelError naming the file and the reason when it
    // cannot be read or when it is protected by a database password.
    AccessFile(const QString &path, const QString &localPath);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    const QString &path() const { return m_path; }
    QStringList tableNames() const; // as the file spells them, system tables included

    // Makes db, a fresh in-memory SQLite database, this file's private copy.
    void attach(const QSqlDatabase &db);

    // Copies into db every table of the file that the (SQLite) statement names and that is not
    // there yet, and indexes the columns it compares with one value. Throws QelError, naming
    // the file and the table, when the file can no longer be read.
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
    struct Copy
    {
        QSet<QString> columns; // lower-case
        int indexes = 0;
    };
    Stamp stampNow() const;
    void checkHeader() const;
    void startReader();
    Copy copyTable(const QString &key, sqlite3 *db);
    QStringList indexesFor(const QString &statement);
    QelError fileError(const QString &why) const;
    QelError tableError(const QString &table, const QString &why) const;

    QString m_path;
    QString m_local;
    QString m_shown; // 'path', with " (looked for <local>)" when the path was resolved
    Stamp m_stamp;
    std::unique_ptr<AccessReader> m_reader; // null once it has failed, until it is needed again
    QHash<QString, QString> m_tables;       // lower-case name -> the file's spelling
    QHash<QString, Copy> m_copied;          // by lower-case name
    QSet<QString> m_indexed;                // "table\ncolumn\ncaseless", lower-case
    int m_indexNumber = 0;
};
