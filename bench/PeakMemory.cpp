/*
 * Measures peak resident memory by running this same program once per mode as a child process.
 * Each child reads VmHWM after each loading step and prints it as "<step> <kB>" on stdout. The
 * parent parses those lines into a per-mode, per-step map. It then builds one figure per row of a
 * fixed table, with a limit only on the rows it judges. The step names a child prints must match
 * the steps in that table, or the row stays unmeasured.
 */
#include "bench/PeakMemory.h"

#include "langdll/LanguageDllReader.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <map>

// Scans /proc/self/status line by line for the one starting "VmHWM:". It returns -1 when the file
// cannot be read, the line is absent, or no number follows the tag. strtoll skips the blanks after
// the colon, so "VmHWM:   12345 kB" gives 12345.
long long peakResidentKb()
{
    // /proc files report a size of 0, so they are read as a stream.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            char *end = nullptr;
            const long long kb = std::strtoll(line.c_str() + 6, &end, 10);
            return end == line.c_str() + 6 ? -1 : kb;
        }
    }
    return -1;
}

namespace {

// Flushing after each line keeps the steps already printed in the pipe even if the child dies
// during a later step.
void report(const char *step)
{
    std::printf("%s %lld\n", step, peakResidentKb());
    std::fflush(stdout);
}

// Returns 1 as soon as either read fails, so the later steps are never printed and their figures
// stay unmeasured in the parent.
int coreChild(const QDir &dir)
{
    report("start");
    RecordTable table;
    const Result source = readLanguageDll(dir.filePath(QStringLiteral("source.dll")),
                                          [&table](const QString &id, const QString &text) {
                                              table.AddLanguageString(true, id, text);
                                          });
    if (!source.ok)
        return 1;
    report("source");
    table.ClearDestinations();
    const Result dest = readLanguageDll(dir.filePath(QStringLiteral("dest.dll")),
                                        [&table](const QString &id, const QString &text) {
                                            table.AddLanguageString(false, id, text);
                                        });
    if (!dest.ok)
        return 1;
    report("merged");
    return 0;
}

} // namespace

// Defined in bench/WindowScenarios.cpp, where it receives this file's report so that both modes
// print the same line format.
int windowPeakMemoryChild(const QDir &dir, void (*report)(const char *));

// Exit code 2 marks an unknown mode; the parent does not look at exit codes, only at the lines
// printed.
int runPeakMemoryChild(const QString &mode, const QString &dir)
{
    if (mode == QLatin1String("core"))
        return coreChild(QDir(dir));
    if (mode == QLatin1String("window"))
        return windowPeakMemoryChild(QDir(dir), report);
    return 2;
}

std::vector<MemoryFigure> measurePeakMemory(const QString &dir, std::uint64_t sourceUtf16Bytes)
{
    // The limit in MB is four times the UTF-16 text size plus 80. For example, 10 MB of texts
    // gives 4 x 10 + 80 = 120 MB.
    const double limitMb = 4.0 * double(sourceUtf16Bytes) / (1024.0 * 1024.0) + 80.0;
    std::vector<MemoryFigure> figures;
    const struct
    {
        const char *mode;
        const char *step;
        const char *label;
        bool judged;
    } rows[] = {
        {"core", "start", "core process before loading", false},
        {"core", "source", "core: table with the source DLL read", false},
        {"core", "merged", "core: table with the destination merged", false},
        {"window", "start", "window shown, empty", false},
        {"window", "source", "window: source DLL opened", true},
        {"window", "merged", "window: destination DLL merged", true},
    };
    // byMode[mode][step] holds the kB printed for that step.
    std::map<std::string, std::map<std::string, long long>> byMode;
    for (const char *mode : {"core", "window"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--peak-memory"), QString::fromLatin1(mode), dir});
        // Waits up to 300 s; a child still running then is killed and waited for. Whatever it
        // printed before is still parsed, so only the missing steps lack a figure.
        if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit) {
            child.kill();
            child.waitForFinished();
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            // Only lines of exactly two space-separated fields count; the empty piece after the
            // final newline is skipped.
            if (parts.size() == 2)
                byMode[mode][parts[0].toStdString()] = parts[1].toLongLong();
        }
    }
    for (const auto &row : rows) {
        MemoryFigure f;
        f.label = row.label;
        const auto mode = byMode.find(row.mode);
        if (mode != byMode.end()) {
            const auto step = mode->second.find(row.step);
            // A step that is missing or reported as -1 leaves measuredMb as it was; otherwise kB
            // are divided by 1024 to give MB.
            if (step != mode->second.end() && step->second >= 0)
                f.measuredMb = double(step->second) / 1024.0;
        }
        // -1 marks a row as not judged against the limit.
        f.limitMb = row.judged ? limitMb : -1;
        figures.push_back(f);
    }
    std::printf("\nModule texts in UTF-16: %.1f MB; memory limit 4 x that + 80 MB = %.1f MB\n",
                double(sourceUtf16Bytes) / (1024.0 * 1024.0), limitMb);
    return figures;
}
