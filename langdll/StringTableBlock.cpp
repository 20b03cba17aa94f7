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
        const std::uint64_t keep = units < std::uint64_t(MaxReadUnits) ? units : MaxReadUnits;
        const QByteArrayView raw = r.slice(pos, 2 * keep);
        QString text(raw.size() / 2, Qt::Uninitialized);
        QChar *out = text.data();
        qsizetype n = 0;
        for (; n < text.size(); ++n) {
            const char16_t unit = char16_t(std::uint8_t(raw[2 * n]) | (std::uint8_t(raw[2 * n + 1]) << 8));
            if (unit == 0)
                break;
            out[n] = QChar(unit);
        }
        text.truncate(n);
        fn((block - 1) * SlotsPerBlock + slot, text);
        if (clamped)
            return;
        pos += 2 * std::uint64_t(*length);
    }
}

} // namespace StringTable
