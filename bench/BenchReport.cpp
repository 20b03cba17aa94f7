/*
 * Collects benchmark medians and prints the judged summary. MedianCollector prints each run as the
 * console reporter does and keeps, per benchmark name, the median wall time in milliseconds and
 * the cpu_ms counter. printSummary looks these up by operation key and size and prints three
 * tables: wall time against each target at the largest size, CPU time per record across sizes, and
 * peak memory. Misses from the first and last tables are counted together, and superlinear
 * operations are counted separately.
 */
#include "bench/BenchReport.h"

#include <cstdio>

namespace {

double toMs(double value, benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond: return value / 1e6;
    case benchmark::kMicrosecond: return value / 1e3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
    }
    // Reached only for a unit not listed above, whose value then passes unchanged.
    return value;
}

} // namespace

void MedianCollector::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        // With a single repetition there is no aggregate: the run is the median.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // A later report under the same name overwrites the earlier one.
        m_medianMs[run.run_name.function_name] = toMs(run.GetAdjustedRealTime(), run.time_unit);
        const auto cpu = run.counters.find("cpu_ms");
        if (cpu != run.counters.end())
            m_cpuMs[run.run_name.function_name] = cpu->second.value;
    }
}

double MedianCollector::medianMs(const std::string &key, int ids) const
{
    // Names are looked up as key/ids, e.g. op/8000; -1 marks a name never reported, which no
    // measured time can be.
    const auto it = m_medianMs.find(key + "/" + std::to_string(ids));
    return it == m_medianMs.end() ? -1 : it->second;
}

double MedianCollector::cpuMs(const std::string &key, int ids) const
{
    const auto it = m_cpuMs.find(key + "/" + std::to_string(ids));
    return it == m_cpuMs.end() ? -1 : it->second;
}

void printSummary(const MedianCollector &medians, const std::vector<Operation> &operations,
                  const std::vector<int> &sizes, const std::map<int, int> &recordsBySize,
                  const std::vector<MemoryFigure> &memory)
{
    // sizes must be non-empty and sorted ascending, and recordsBySize must hold every size, since
    // at() throws otherwise.
    const int largest = sizes.back();
    int missed = 0;
    std::printf("\n== Medians at %d string IDs (%d records); wall time judged, CPU time of the operation beside it ==\n",
                largest, recordsBySize.at(largest));
    std::printf("%-48s %11s %11s %10s  %s\n", "operation", "wall ms", "cpu ms", "target ms", "verdict");
    for (const Operation &op : operations) {
        const double ms = medians.medianMs(op.key, largest);
        const double cpu = medians.cpuMs(op.key, largest);
        if (ms < 0) {
            std::printf("%-48s %11s %11s %10.0f  %s\n", op.label.c_str(), "-", "-", op.targetMs, "not measured");
            continue;
        }
        // A wall time under target passes. A miss whose CPU time is under target is flagged as a
        // busy machine but still counted: target 100, wall 120 and CPU 80 print MISSED (cpu ok:
        // machine busy).
        const bool ok = ms < op.targetMs;
        missed += ok ? 0 : 1;
        std::printf("%-48s %11.3f %11.3f %10.0f  %s\n", op.label.c_str(), ms, cpu, op.targetMs,
                    ok ? "ok" : (cpu >= 0 && cpu < op.targetMs ? "MISSED (cpu ok: machine busy)" : "MISSED"));
    }

    // The scaling table works on CPU time, which other work on the machine
    // disturbs far less than wall time.
    std::printf("\n== Scaling (median CPU ms of the operation, ns per record, growth of ns/record from %d to %d IDs) ==\n",
                sizes.size() >= 2 ? sizes[sizes.size() - 2] : largest, largest);
    std::printf("%-48s", "operation");
    for (int n : sizes)
        std::printf(" %9s%-6d", "ms@", n);
    for (int n : sizes)
        std::printf(" %9s%-6d", "ns/rec@", n);
    std::printf(" %8s  %s\n", "growth", "verdict");
    int superlinear = 0;
    for (const Operation &op : operations) {
        std::printf("%-48s", op.label.c_str());
        std::vector<double> perRecord;
        for (int n : sizes) {
            const double ms = medians.cpuMs(op.key, n);
            if (ms < 0)
                std::printf(" %15s", "-");
            else
                std::printf(" %15.3f", ms);
        }
        for (int n : sizes) {
            const double ms = medians.cpuMs(op.key, n);
            // CPU ms over records: 6.5 ms for 65,000 records gives 100 ns per record.
            const double ns = ms < 0 ? -1 : ms * 1e6 / recordsBySize.at(n);
            perRecord.push_back(ns);
            if (ns < 0)
                std::printf(" %15s", "-");
            else
                std::printf(" %15.1f", ns);
        }
        const size_t k = perRecord.size();
        // A missing or zero figure at either of the two largest sizes leaves the growth unjudged.
        if (k >= 2 && perRecord[k - 1] > 0 && perRecord[k - 2] > 0) {
            // Linear work keeps the time per record flat; quadratic work
            // multiplies it by the ratio of the sizes (8.2 from 8,000 to
            // 65,536). A walk that outgrows the caches pays a memory access
            // per record at the largest size, a few ns, without being
            // quadratic: the middle band names that case.
            const double ratio = double(sizes[k - 1]) / double(sizes[k - 2]);
            const double growth = perRecord[k - 1] / perRecord[k - 2];
            const bool tiny = perRecord[k - 1] < 10.0;
            // From 8,000 to 65,536 IDs the ratio is 8.192, so the middle band ends at 6.144.
            // Growth 1.5 is linear, growth 3 at 8 ns/record is memory-bound, and growth 3 at 40
            // ns/record is superlinear.
            const char *verdict = growth < 2.0  ? "linear or better"
                : growth < 0.75 * ratio && tiny ? "linear, memory-bound (< 10 ns/record)"
                                                : "SUPERLINEAR";
            // Counts exactly the rows whose verdict is SUPERLINEAR.
            superlinear += (growth < 2.0 || (growth < 0.75 * ratio && tiny)) ? 0 : 1;
            std::printf(" %7.2fx  %s\n", growth, verdict);
        } else {
            std::printf(" %8s  %s\n", "-", "not measured");
        }
    }

    if (!memory.empty()) {
        std::printf("\n== Peak memory (VmHWM of a separate process) ==\n");
        std::printf("%-46s %12s %10s  %s\n", "state", "VmHWM MB", "limit MB", "verdict");
        for (const MemoryFigure &m : memory) {
            if (m.measuredMb < 0) {
                std::printf("%-46s %12s %10s  %s\n", m.label.c_str(), "-", "-", "not measured");
                continue;
            }
            // A row without a limit is shown for reference and never counts as missed.
            if (m.limitMb < 0) {
                std::printf("%-46s %12.1f %10s  %s\n", m.label.c_str(), m.measuredMb, "-", "reference");
                continue;
            }
            const bool ok = m.measuredMb < m.limitMb;
            missed += ok ? 0 : 1;
            std::printf("%-46s %12.1f %10.1f  %s\n", m.label.c_str(), m.measuredMb, m.limitMb,
                        ok ? "ok" : "MISSED");
        }
    }
    std::printf("\nTargets missed: %d; operations growing faster than linear: %d\n", missed, superlinear);
    std::fflush(stdout);
}
