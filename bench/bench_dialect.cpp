// Times the dialect translation over large texts, each at a small and a ten times larger size:
// SQLTranslate for SQL Server over a text of many TRUEs (40,000 in 360 KB) and of many dates,
// CleanString collapsing runs of blanks, SQLTranslate for Access files over many ISNULL calls and
// over deeply nested ones, and the Jet translation over many date comparisons and nested ones.
// For each it prints both times, the cost per character of the large over the small (1 when
// the work grows in step with the text) and the output's length over the input's.
//
//   qel_bench_dialect [scale]      (default 1: the large texts as above)

#include "data/DatabaseSettings.h"
#include "data/JetDialect.h"
#include "data/QELModules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace {

struct Case
{
    const char *name;
    int sql;                                // chkSQL while it runs
    std::function<QString(int units)> make; // the input text of that many units
    std::function<QString(const QString &)> run;
    int units; // of the large text
};

// The best of three, in microseconds, and the output's length.
std::pair<qint64, qsizetype> time(const Case &c, const QString &input)
{
    qint64 best = -1;
    qsizetype length = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        length = c.run(input).size();
        const qint64 us = timer.nsecsElapsed() / 1000;
        best = best < 0 ? us : std::min(best, us);
    }
    return {best, length};
}

QString nestedIsNull(int depth)
{
    return QStringLiteral("SELECT ") + QStringLiteral("ISNULL(").repeated(depth) + QStringLiteral("Amount") +
           QStringLiteral(", 0)").repeated(depth) + QStringLiteral(" FROM T");
}

QString nestedDates(int depth)
{
    QString operand = QStringLiteral("d");
    for (int i = 0; i < depth; ++i)
        operand = QStringLiteral("IIf(%1 <= #04/05/24#, d, e)").arg(operand);
    return QStringLiteral("SELECT * FROM T WHERE ") + operand + QStringLiteral(" >= #04/06/23#");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    PlainDatabaseSettings settings;
    DatabaseSettings::setCurrent(&settings);
    const auto translate = [](const QString &sql) { return SQLTranslate(sql, false); };
    const Case cases[] = {
        {"SQLTranslate, SQL Server: TRUE", 1, [](int n) { return QStringLiteral("x = TRUE ").repeated(n); },
         translate, 40000},
        {"SQLTranslate, SQL Server: dates", 1,
         [](int n) { return QStringLiteral("d < #04/05/24# ").repeated(n); }, translate, 20000},
        {"CleanString: runs of blanks", 0, [](int n) { return QStringLiteral("a          b").repeated(n); },
         [](const QString &text) { return CleanString(text, 128, QString(), QString(), 1, 2); }, 40000},
        {"SQLTranslate, Access files: ISNULL calls", 0,
         [](int n) { return QStringLiteral("ISNULL(Amount, 0) + ").repeated(n) + QStringLiteral("0"); },
         translate, 20000},
        {"SQLTranslate, Access files: nested ISNULL", 0, nestedIsNull, translate, 20000},
        {"Jet translation: date comparisons", 0,
         [](int n) {
             return QStringLiteral("SELECT * FROM T WHERE ") +
                    QStringLiteral("d >= #04/06/23# AND d <= #04/05/24# OR ").repeated(n / 2) +
                    QStringLiteral("0");
         },
         [](const QString &sql) { return JetDialect::translate(sql); }, 4000},
        {"Jet translation: nested date comparisons", 0, nestedDates,
         [](const QString &sql) { return JetDialect::translate(sql); }, 2000},
    };
    try {
        for (const Case &c : cases) {
            settings.sql = c.sql;
            const int large = std::max(10, int(c.units * scale));
            const QString small = c.make(large / 10);
            const QString big = c.make(large);
            const auto [smallUs, smallLength] = time(c, small);
            const auto [bigUs, bigLength] = time(c, big);
            const double perChar =
                (double(bigUs) / big.size()) / (double(std::max<qint64>(smallUs, 1)) / small.size());
            std::printf(
                "%-42s %8.1f K chars: %8.2f ms (%7.1f K: %7.2f ms); cost per character, large over small: "
                "%.2f; output over input %.2f\n",
                c.name, big.size() / 1024.0, bigUs / 1000.0, small.size() / 1024.0, smallUs / 1000.0, perChar,
                double(bigLength) / big.size());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    DatabaseSettings::setCurrent(nullptr);
    return 0;
}
