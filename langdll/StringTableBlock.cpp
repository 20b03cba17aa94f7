#include "langdll/StringTableBlock.h"
#include "langdll/ByteReader.h"

namespace StringTable {

QString readableText(QStringView stored)
{
    qsizetype n = 0;
    const qsizetype limit = stored.size() < MaxReadUnits ? stored.size() : MaxReadUnits;
    while (n < limit && stored[n] != QChar(0))
        ++n;
    return stored.first(n).toString();
}

void forEachString(int block, QByteArrayView bytes, const std::function<void(int, const QString &)> &fn)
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
        const std::uint64_t units = clamped ? present : *length;
        // Only the units a reader keeps are decoded: up to the first NUL and
        // at most MaxReadUnits.
        QString text;
        const std::uint64_t keep = units < std::uint64_t(MaxReadUnits) ? units : MaxReadUnits;
        text.reserve(qsizetype(keep));
        for (std::uint64_t i = 0; i < keep; ++i) {
            const std::uint16_t unit = *r.u16(pos + 2 * i);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        fn((block - 1) * SlotsPerBlock + slot, text);
        if (clamped)
            return;
        pos += 2 * std::uint64_t(*length);
    }
}

} // namespace StringTable
