#pragma once
#include "langdll/ByteReader.h"
#include <QByteArrayView>
#include <QString>
#include <cstdint>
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
// The most bytes the framing of one block can ever look at: 16 entries of
// the longest length a 16-bit word can give.
constexpr qsizetype MaxBlockBytes = SlotsPerBlock * (2 + 2 * qsizetype(0xFFFF));

constexpr int blockOfId(int id) { return id / SlotsPerBlock + 1; }
constexpr int slotOfId(int id) { return id % SlotsPerBlock; }

// The framing of one block, the single place that decides where an entry's
// code units lie: calls fn(slot, units) for every entry of length > 0 in
// slot order, units being the raw UTF-16LE bytes of the entry. An entry whose
// length runs past the block yields the whole code units that are there and
// ends the block.
template <typename Fn>
void forEachEntry(QByteArrayView bytes, Fn &&fn)
{
    const ByteReader r(bytes);
    std::uint64_t pos = 0;
    for (int slot = 0; slot < SlotsPerBlock; ++slot) {
        const auto length = r.u16(pos);
        if (!length)
            return;
        pos += 2;
        if (*length == 0)
            continue;
        const std::uint64_t present = (r.size() - pos) / 2;
        const bool clamped = *length > present;
        if (clamped && present == 0)
            return;
        fn(slot, r.slice(pos, 2 * (clamped ? present : std::uint64_t(*length))));
        if (clamped)
            return;
        pos += 2 * std::uint64_t(*length);
    }
}

// What a reader makes of one stored entry, from its raw UTF-16LE bytes as
// forEachEntry yields them: the text up to its first NUL, cut to
// MaxReadUnits code units.
QString readableText(QByteArrayView units);

// Calls fn(id, readableText) for every entry of length > 0 in slot order.
void forEachString(int block, QByteArrayView bytes, const std::function<void(int, const QString &)> &fn);

} // namespace StringTable
