// The benchmark program. Without arguments it generates its inputs, runs every
// scenario at each size, measures peak memory in separate processes and
// prints the summary tables. Other modes:
//   qentra-bench --generate DIR [IDS]   writes the inputs (source.dll,
//                                       source.txt, source.rc, dest.dll,
//                                       dest.txt) for the anchor script
//   qentra-bench --peak-memory MODE DIR used by the main run (see PeakMemory.h)
// Environment: QENTRA_BENCH_SIZES (default "1000,8000,65536"),
// QENTRA_BENCH_REPS (repetitions per scenario, default 7).
#include "common/HugePages.h"
#include "bench/BenchData.h"
#include "bench/BenchReport.h"
#include "bench/BenchScenarios.h"
#include "bench/HostileModules.h"
#include "bench/PeakMemory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file in place; every failure names the path and returns
    // false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int generateMode(const QString &dir, int ids)
{
    if (!QDir().mkpath(dir))
        return 1;
    const BenchData::Module m = BenchData::generate(ids);
    const QDir d(dir);
    // The && chain stops at the first failure, so the later files are not written and the exit
    // status is 1.
    const bool ok = writeFile(d.filePath(QStringLiteral("source.dll")), m.sourceDll())
        && writeFile(d.filePath(QStringLiteral("source.txt")), m.sourceText())
        && writeFile(d.filePath(QStringLiteral("source.rc")), m.sourceRc())
        && writeFile(d.filePath(QStringLiteral("dest.dll")), m.destDll())
        && writeFile(d.filePath(QStringLiteral("dest.txt")), m.destText());
    return ok ? 0 : 1;
}

std::vector<int> sizesFromEnvironment()
{
    // Only sizes from 1 to 65,536 are kept, and the others are dropped without a message: "8000,
    // 0,x,1000" gives 1000 and 8000. Sorting makes the last entry the largest, which the summary
    // and the peak-memory run use. Duplicates are kept.
    const QString text = qEnvironmentVariable("QENTRA_BENCH_SIZES", QStringLiteral("1000,8000,65536"));
    std::vector<int> sizes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int n = part.trimmed().toInt();
        if (n > 0 && n <= 65536)
            sizes.push_back(n);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    // As both programs do, so the figures are theirs.
    adviseHeapHugePages(HeapReserve);
    // Generating needs neither Qt's platform plugin nor the benchmark library, so it returns
    // before either is set up.
    if (argc >= 3 && qstrcmp(argv[1], "--generate") == 0)
        return generateMode(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 65536);

    // Set before any QApplication exists, so the headless platform applies to the child and to the
    // main run alike unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    if (argc >= 4 && qstrcmp(argv[1], "--peak-memory") == 0) {
        QApplication app(argc, argv);
        return runPeakMemoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    // Runs before QApplication so the library takes its own --benchmark flags out of argc and
    // argv.
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);

    const std::vector<int> sizes = sizesFromEnvironment();
    if (sizes.empty()) {
        std::fprintf(stderr, "QENTRA_BENCH_SIZES names no size between 1 and 65536\n");
        return 2;
    }
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so anything not
    // above 0 means 7 repetitions.
    const int reps = std::max(1, qEnvironmentVariableIntValue("QENTRA_BENCH_REPS") > 0
                                     ? qEnvironmentVariableIntValue("QENTRA_BENCH_REPS")
                                     : 7);

    Scenarios scenarios;
    std::map<int, int> recordsBySize;
    for (int ids : sizes) {
        std::fprintf(stderr, "generating %d string IDs ...\n", ids);
        const QString problem = scenarios.addSize(ids);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "inputs of %d IDs are not usable: %s\n", ids, qPrintable(problem));
            return 1;
        }
        // Kept per size for the per-record figures of the summary.
        recordsBySize[ids] = scenarios.recordCount(ids);
    }
    scenarios.registerAll(reps);
    const QString hostile = HostileModules::registerScenarios(reps);
    if (!hostile.isEmpty()) {
        std::fprintf(stderr, "hostile modules are not usable: %s\n", qPrintable(hostile));
        return 1;
    }

    MedianCollector collector;
    // The collector prints every run as the console reporter does and keeps the medians for the
    // summary.
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Peak memory is measured after all timings, and only at the largest size.
    std::vector<MemoryFigure> memory = measurePeakMemory(scenarios.directory(sizes.back()),
                                                         scenarios.sourceUtf16Bytes(sizes.back()));
    printSummary(collector, scenarios.operations(), sizes, recordsBySize, memory);
    HostileModules::printSummary(collector, sizes.back());
    // The exit status is 0 whether or not targets were missed.
    return 0;
}
