#pragma once
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

// Times the operation of one benchmark iteration and nothing around it: the
// wall time becomes the iteration's (manual) time, the CPU time of this
// thread is averaged into the counter "cpu_ms". On a machine shared with
// other work the wall time suffers and the CPU time much less, so the
// tables show both.
class Stopwatch
{
public:
    explicit Stopwatch(benchmark::State &state) : m_state(state) {}
    ~Stopwatch()
    {
        m_state.counters["cpu_ms"] = benchmark::Counter(m_cpuMs, benchmark::Counter::kAvgIterations);
    }
    Stopwatch(const Stopwatch &) = delete;
    Stopwatch &operator=(const Stopwatch &) = delete;

    void start()
    {
        m_cpuStart = threadCpuMs();
        m_wallStart = std::chrono::steady_clock::now();
    }
    void stop()
    {
        const auto wall = std::chrono::steady_clock::now() - m_wallStart;
        m_cpuMs += threadCpuMs() - m_cpuStart;
        m_state.SetIterationTime(std::chrono::duration<double>(wall).count());
    }

private:
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

    benchmark::State &m_state;
    std::chrono::steady_clock::time_point m_wallStart;
    double m_cpuStart = 0;
    double m_cpuMs = 0;
};
