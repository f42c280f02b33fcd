// Times the start-up's registry reads over large exports of the two shapes that grow the work:
// many values in one key, and one long hex value over continuation lines. For each shape it
// writes a small and a large export (UTF-16, as regedit writes it), then times the first load
// (read and parse, the median of three runs) and the further reads a start-up makes. The cost per megabyte of
// the large export over that of the small one shows whether the parse grows in step with the file.
//
//   qel_bench_registry [large-MB [small-MB]]      (default 50 and 5)

#include "platform/RegistryStore.h"
#include "settings/MenuSettings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 kTargetMs = 5000; // a 50 MB export loads within a few seconds

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

const QString kKey = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor\\Morlaine]\r\n"
                                    "\"Database\"=\"SRV01\"\r\n\"SQLDatabase\"=\"SRV01\"\r\n"
                                    "\"Admin\"=dword:00000001\r\n");

// An export of about `megabytes` MB in UTF-16 with many values in the settings key.
QString manyValues(int megabytes)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + kKey;
    const qsizetype chars = qsizetype(megabytes) * 1024 * 1024 / 2;
    for (int i = 0; text.size() < chars; ++i)
        text += QStringLiteral("\"Setting%1\"=\"a value of some length for setting %1\"\r\n").arg(i);
    return text;
}

// An export of about `megabytes` MB with one long binary value, 25 bytes a line.
QString longHex(int megabytes)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + kKey +
                   QStringLiteral("\"Blob\"=hex:00");
    const qsizetype chars = qsizetype(megabytes) * 1024 * 1024 / 2;
    for (int i = 1; text.size() < chars; ++i) {
        text += i % 25 == 0 ? QStringLiteral(",\\\r\n  ") : QStringLiteral(",");
        text += QStringLiteral("%1").arg(i & 0xFF, 2, 16, QLatin1Char('0'));
    }
    return text + QStringLiteral("\r\n");
}

void write(const testsupport::Environment &env, const QString &text)
{
    QFile f(env.prefix() + QStringLiteral("/registry.reg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the registry file");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    f.write(bytes);
    // Dropped in before the program starts, as an office would.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

struct Figures
{
    double megabytes = 0;
    qint64 firstMs = 0;
    qint64 laterMs = 0;
    int reads = 0;
    std::uint32_t valueBytes = 0;
};

Figures measure(const QString &text)
{
    testsupport::Environment env;
    write(env, text);
    Figures f;
    f.megabytes = double(text.size()) * 2 / (1024 * 1024);
    const int readsBefore = platform::RegistryStore::fileReads();
    QElapsedTimer timer;
    timer.start();
    const MenuSettings first = LoadMenuSettings();
    f.firstMs = timer.restart();
    for (int i = 0; i < 10; ++i)
        LoadMenuSettings();
    f.laterMs = timer.elapsed();
    f.reads = platform::RegistryStore::fileReads() - readsBefore;
    if (first.txtDatabase != QLatin1String("SRV01") || first.chkSQL != 1)
        throw std::runtime_error("the settings were not read from the export");
    // Every value of the export is there: the last one given, or the long value in full.
    platform::RegistryStore::Handle key = 0;
    std::uint32_t size = 0;
    platform::RegistryStore::RegOpenKey(platform::HKEY_LOCAL_MACHINE,
                                        QStringLiteral("Software\\Brunmoor\\Morlaine"), key);
    const bool hex = text.contains(QStringLiteral("\"Blob\""));
    const QString name =
        hex ? QStringLiteral("Blob")
            : text.mid(text.lastIndexOf(QStringLiteral("\"Setting")) + 1).section(QLatin1Char('"'), 0, 0);
    if (platform::RegistryStore::RegQueryValueEx(key, name, nullptr, nullptr, &size) !=
        platform::ERROR_SUCCESS)
        throw std::runtime_error("the export's last value was not read");
    platform::RegistryStore::RegCloseKey(key);
    f.valueBytes = size;
    return f;
}

// The run with the median first load of three, as other work on the machine disturbs single runs.
Figures medianOf(const QString &text)
{
    std::vector<Figures> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(measure(text));
    std::sort(runs.begin(), runs.end(),
              [](const Figures &a, const Figures &b) { return a.firstMs < b.firstMs; });
    return runs[1];
}

bool report(const char *shape, QString (*exportOf)(int), int large, int small)
{
    const Figures s = medianOf(exportOf(small));
    const Figures l = medianOf(exportOf(large));
    for (const Figures &f : {s, l}) {
        std::printf("%-12s %6.1f MB: first load %6lld ms, ten more loads %5lld ms, file read %d time(s), "
                    "last value %u bytes\n",
                    shape, f.megabytes, static_cast<long long>(f.firstMs), static_cast<long long>(f.laterMs),
                    f.reads, f.valueBytes);
    }
    const double perMbSmall = double(s.firstMs) / s.megabytes;
    const double perMbLarge = double(l.firstMs) / l.megabytes;
    std::printf("%-12s cost per MB, large over small: %.2f (1 when the parse grows in step with the file)\n",
                shape, perMbSmall > 0 ? perMbLarge / perMbSmall : 0.0);
    const bool met = l.firstMs < kTargetMs;
    std::printf("%-12s first load of the large export: target < %lld ms: %s\n\n", shape,
                static_cast<long long>(kTargetMs), met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 50;
    const int small = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        const int l = large > 0 ? large : 50;
        const int s = small > 0 ? small : 5;
        bool met = report("many values", manyValues, l, s);
        met = report("long hex", longHex, l, s) && met;
        std::printf("peak memory %ld MB\n", peakMemoryMb());
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
