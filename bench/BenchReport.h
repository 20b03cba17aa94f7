#pragma once
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// What one measured operation is called in the tables and the time it must
// stay under at 65,536 string IDs.
struct Operation
{
    std::string key;   // benchmark name prefix, "<key>/<ids>"
    std::string label; // shown in the tables
    double targetMs = 50;
};

// Prints Google Benchmark's own lines and keeps the median of every
// benchmark, so the summary tables can be printed once all have run.
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;
    // Median wall time in milliseconds of "<key>/<ids>", or a negative value
    // if absent; cpuMs the median of the thread CPU time of the operation.
    double medianMs(const std::string &key, int ids) const;
    double cpuMs(const std::string &key, int ids) const;

private:
    std::map<std::string, double> m_medianMs;
    std::map<std::string, double> m_cpuMs;
};

struct MemoryFigure
{
    std::string label;
    double measuredMb = -1;
    double limitMb = -1;
};

void printSummary(const MedianCollector &medians, const std::vector<Operation> &operations,
                  const std::vector<int> &sizes, const std::map<int, int> &recordsBySize,
                  const std::vector<MemoryFigure> &memory);
