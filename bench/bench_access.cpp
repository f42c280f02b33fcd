// Times reading an Access file: for each of its tables, the first query on a fresh connection
// (which copies the table out of the file) against the same query again (which runs on the copy),
// with the rows per second of the copy. Point it at a real member database to see what the
// annual return's first queries cost; by default it reads the sample the tests fetch.
//
//   qel_bench_access [file.mdb [runs]]        (default: the tests' sample, 3 runs)

#include "data/AccessFile.h"
#include "data/Connection.h"
#include "data/QelError.h"
#include "data/Recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString file =
        QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QEL_ACCESS_SAMPLE))
            .absoluteFilePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString connectionString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
            .arg(file);

    try {
        Connection probe;
        probe.open(connectionString);
        const QStringList tables = probe.accessFile()->tableNames();
        std::printf("%s: %lld tables, %d runs each (medians)\n", qPrintable(file),
                    static_cast<long long>(tables.size()), runs);
        std::printf("%-28s %10s %12s %12s %8s %12s\n", "table", "rows", "first (us)", "again (us)", "ratio",
                    "rows/s");
        for (const QString &table : tables) {
            const QString query = QStringLiteral("SELECT Count(*) FROM [%1]").arg(table);
            std::vector<qint64> first;
            std::vector<qint64> again;
            qint64 rows = 0;
            for (int run = 0; run < runs; ++run) {
                Connection cn;
                cn.open(connectionString);
                Recordset rs;
                QElapsedTimer timer;
                timer.start();
                rs.open(query, cn);
                first.push_back(timer.nsecsElapsed() / 1000);
                rows = rs.field(0).toInteger();
                timer.restart();
                rs.open(query, cn);
                again.push_back(timer.nsecsElapsed() / 1000);
            }
            const qint64 f = std::max<qint64>(median(first), 1);
            const qint64 a = std::max<qint64>(median(again), 1);
            std::printf("%-28s %10lld %12lld %12lld %8.1f %12.0f\n", qPrintable(table),
                        static_cast<long long>(rows), static_cast<long long>(f), static_cast<long long>(a),
                        double(f) / double(a), double(rows) * 1e6 / double(f));
        }
    } catch (const QelError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("peak memory: %ld MB\n", peakMemoryMb());
    return 0;
}
