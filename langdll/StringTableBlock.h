#pragma once
#include <QByteArrayView>
#include <QString>
#include <functional>

// The RT_STRING block rules shared by the reader and the writer: block b
// holds the IDs (b - 1) * 16 to (b - 1) * 16 + 15, each as a 16-bit length
// followed by that many UTF-16LE code units.
namespace StringTable {

constexpr int SlotsPerBlock = 16;
constexpr int MaxBlock = 4096;
constexpr int MaxId = 65535;
// A text is read into an 8000-unit buffer with room for its terminator.
constexpr int MaxReadUnits = 7999;

constexpr int blockOfId(int id) { return id / SlotsPerBlock + 1; }
constexpr int slotOfId(int id) { return id % SlotsPerBlock; }

// What a reader makes of one stored entry: the text up to its first NUL, cut
// to MaxReadUnits code units.
QString readableText(QStringView stored);

// Calls fn(id, text) for every entry of length > 0 in slot order. An entry
// whose length runs past the block yields the code units that are there and
// ends the block.
void forEachString(int block, QByteArrayView bytes, const std::function<void(int, const QString &)> &fn);

} // namespace StringTable
