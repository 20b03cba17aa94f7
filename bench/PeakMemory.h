#pragma once
#include "bench/BenchReport.h"
#include <QString>
#include <cstdint>
#include <vector>

// Peak resident memory (VmHWM) in kB of this process, or -1 where
// /proc/self/status cannot be read.
long long peakResidentKb();

// The child side: loads the inputs in dir (source.dll, dest.dll) either into a
// bare RecordTable (mode "core") or through the main window's open commands
// (mode "window") and prints "<step> <VmHWM kB>" after each step.
int runPeakMemoryChild(const QString &mode, const QString &dir);

// The parent side: runs this program once per mode, so each peak is that of a
// fresh process, and compares the window's peaks with
// 4 x (UTF-16 size of the module's texts) + 80 MB.
std::vector<MemoryFigure> measurePeakMemory(const QString &dir, std::uint64_t sourceUtf16Bytes);
