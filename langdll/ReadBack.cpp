#include "langdll/ReadBack.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/StringTableBlock.h"

#include <QSysInfo>
#include <QtEndian>
#include <cstring>

static_assert(StringTable::SlotsPerBlock == 16);

namespace {

bool sameUnits(QByteArrayView units, const QString &text)
{
    if (units.size() != 2 * text.size())
        return false;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return std::memcmp(units.data(), text.constData(), size_t(units.size())) == 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (qFromLittleEndian<quint16>(units.data() + 2 * i) != text.at(i).unicode())
            return false;
    return true;
}

} // namespace

bool entriesReadBackAs(QByteArrayView blockBytes, std::span<const QString, 16> texts)
{
    // Every entry the framing yields must be its slot's meant text; a meant
    // text the framing skips shows up in the counts.
    int entries = 0;
    bool same = true;
    StringTable::forEachEntry(blockBytes, [&](int slot, QByteArrayView units) {
        ++entries;
        if (same && !sameUnits(units, texts[size_t(slot)]))
            same = false;
    });
    int meantEntries = 0;
    for (const QString &text : texts)
        meantEntries += text.isEmpty() ? 0 : 1;
    return same && entries == meantEntries;
}

bool blocksFoundAsPlaced(QByteArrayView image, std::uint16_t language, const std::vector<PlacedBlock> &placed)
{
    std::uint64_t placedEnd = 0;
    for (const PlacedBlock &p : placed) {
        if (p.offset < placedEnd || p.offset > std::uint64_t(image.size())
            || p.size > std::uint64_t(image.size()) - p.offset)
            return false;
        placedEnd = p.offset + p.size;
    }

    size_t next = 0;
    bool same = true;
    const bool usable = forEachStringBlock(image, [&](int block, std::uint16_t lang, QByteArrayView bytes) {
        if (next < placed.size()) {
            const PlacedBlock &p = placed[next];
            // A non-empty view of the reader is a slice of image; where it
            // starts is where the reader found the block.
            if (bytes.isEmpty() || block != p.block || lang != language
                || std::uint64_t(bytes.data() - image.data()) != p.offset || std::uint64_t(bytes.size()) != p.size)
                same = false;
        }
        ++next;
    });
    return usable && same && next == placed.size();
}
