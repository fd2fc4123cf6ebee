// Hostile files refused: each file given is opened as an external source and every table read, as
// an import would; the run must end in the reader's refusal. Goal: each refused in under a second,
// the process's peak memory under 100 MB. Every file is tried three times; the best and the median
// time are reported, and the peak resident memory of the whole run.
//
// Usage: bench_hostile_files <file>...   (bench/hostile/make_hostile_xlsx.py writes the workbooks
// of the xlsx data source's size limits)

#include "platform/sources/ExternalTable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace zel::sources;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_hostile_files <file>...\n");
        return 2;
    }
    int failures = 0;
    for (const QString& file : files) {
        std::vector<double> seconds;
        QString outcome;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            try {
                auto source = openSourceFile(file);
                for (const QString& name : source->tableNames()) {
                    auto table = source->table(name);
                    auto rows = table->rows();
                    while (rows->next()) {
                    }
                }
                outcome = QStringLiteral("ACCEPTED");
            } catch (const SourceError& e) {
                outcome = e.message();
            }
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        const bool refused = outcome != QLatin1String("ACCEPTED");
        failures += !refused || seconds[1] >= 1.0;
        std::printf("%s (%lld KB): best %.3f s, median %.3f s: %s\n", qPrintable(QFileInfo(file).fileName()),
                    QFileInfo(file).size() / 1024, seconds[0], seconds[1], qPrintable(outcome));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;
    std::printf("peak resident memory: %.1f MB (goal: under 100 MB)\n", peakMb);
    return failures == 0 && peakMb < 100 ? 0 : 1;
}
