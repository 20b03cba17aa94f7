#pragma once
#include "bench/BenchReport.h"
#include <QByteArray>

// Two module shapes that cost a naive resource walk time out of all
// proportion to their size, generated here byte by byte:
// - manySections: 65,535 sections with the resources in the last one and a
//   type directory of 131,070 entries (about 3.6 MB). Yields string 1 only.
// - overlappingLanguages: 64 sections and 4,096 string blocks whose language
//   directories all lie in one array of entries, shifted by one entry each,
//   so that every one of them reads as 65,534 entries (about 593 KB).
//   Yields no string.
namespace HostileModules {

QByteArray manySections();
QByteArray overlappingLanguages();

// Registers the reading of both shapes (bytes in memory, as read_dll_bytes
// reads the ordinary module). Returns what is wrong with the generated
// shapes, or an empty string.
QString registerScenarios(int repetitions);

// Each shape must be read within twice the time of the ordinary module of
// the given size; prints the comparison and returns how many missed.
int printSummary(const MedianCollector &medians, int ordinaryIds);

} // namespace HostileModules
