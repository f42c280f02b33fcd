#pragma once

// Tables served to the program as an Access file's: an SQLite file of generated rows, read by
// qel_bench_access_server in place of qel-access-reader, so that the program copies and indexes
// them with its own code, as it would a genuine file's.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace bench {

// Makes path an Access file in name (the header page of the genuine sample) whose tables are
// those of the SQLite file path + ".sqlite", made first. It is as large as that file, since the
// program takes no more rows from a file than its size could hold. False, saying why, when the
// sample is missing.
inline bool makeStandIn(const QString &path)
{
    QFile sample(QStringLiteral(QEL_SAMPLES_DIR "/Monitor.mdb"));
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr,
                     "The sample Access file %s is missing: run sh scripts/deps.sh, which fetches it.\n",
                     qPrintable(sample.fileName()));
        return false;
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(sample.read(4096)) == 4096 &&
           out.resize(qMax<qint64>(4096, QFileInfo(path + QStringLiteral(".sqlite")).size()));
}

// From now on Access files are read by the stand-in server, or by the reader of this build.
inline void serveStandIns()
{
    qputenv("QEL_ACCESS_READER", QEL_BENCH_ACCESS_SERVER);
}
inline void readGenuineFiles()
{
    qputenv("QEL_ACCESS_READER", QEL_ACCESS_READER_PROGRAM);
}

} // namespace bench
