#pragma once
#include "bench/BenchData.h"
#include "bench/BenchReport.h"

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <memory>
#include <vector>

// Every scenario times only its operation (manual time), so resetting the
// table between runs does not count; Google Benchmark repeats each one and
// the summary takes the median of the repetitions.
template <class Fn>
void registerScenario(const std::string &key, int ids, int repetitions, Fn fn)
{
    benchmark::RegisterBenchmark((key + "/" + std::to_string(ids)).c_str(), std::move(fn))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.05)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

// The inputs of one size, kept alive while the benchmarks run: the module,
// its files on disk and the tables each scenario starts from.
struct SizeInputs
{
    int ids = 0;
    BenchData::Module module;
    QTemporaryDir dir;
    QString sourceDll, sourceText, destDll, destText; // paths
    RecordTable merged;     // source with the destination merged
    int expectedRecords = 0;
    int expectedEmpty = 0;  // empty destinations after the merge
};

class Scenarios
{
public:
    // Generates the inputs of one size, writes them to a temporary folder and
    // reads them back once to prove they hold what the scenarios expect.
    // Returns what is wrong, or an empty string.
    QString addSize(int ids);
    void registerAll(int repetitions);

    int recordCount(int ids) const { return m_sizes.at(ids)->expectedRecords; }
    QString directory(int ids) const { return m_sizes.at(ids)->dir.path(); }
    std::uint64_t sourceUtf16Bytes(int ids) const { return m_sizes.at(ids)->module.sourceUtf16Bytes(); }
    const std::vector<Operation> &operations() const { return m_operations; }

private:
    void registerCore(SizeInputs &in, int repetitions);
    void registerWindow(SizeInputs &in, int repetitions);

    std::map<int, std::unique_ptr<SizeInputs>> m_sizes;
    std::vector<Operation> m_operations;
};
