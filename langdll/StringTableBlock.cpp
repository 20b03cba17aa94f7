#include "langdll/StringTableBlock.h"

#include <QtEndian>

namespace StringTable {

namespace {

// The digits of every ID 0..MaxId one after the other, each ended by a NUL,
// and where each starts. Made on first use and kept to the end of the
// program: the texts handed out point into it.
struct IdTexts
{
    const char16_t *units = nullptr;
    const std::uint32_t *starts = nullptr;

    IdTexts()
    {
        auto *start = new std::uint32_t[MaxId + 2];
        std::uint32_t total = 0;
        for (int id = 0; id <= MaxId; ++id) {
            start[id] = total;
            total += std::uint32_t(id < 10 ? 1 : id < 100 ? 2 : id < 1000 ? 3 : id < 10000 ? 4 : 5) + 1;
        }
        start[MaxId + 1] = total;
        auto *text = new char16_t[total];
        for (int id = 0; id <= MaxId; ++id) {
            char16_t *end = text + start[id + 1] - 1;
            *end = u'\0';
            int v = id;
            do {
                *--end = char16_t(u'0' + v % 10);
                v /= 10;
            } while (v != 0);
        }
        units = text;
        starts = start;
    }
};

} // namespace

QString idText(int id)
{
    if (id < 0 || id > MaxId)
        return QString::number(id);
    static const IdTexts texts;
    const std::uint32_t at = texts.starts[id];
    return QString::fromRawData(reinterpret_cast<const QChar *>(texts.units + at),
                                qsizetype(texts.starts[id + 1] - at - 1));
}

QString readableText(QByteArrayView units)
{
    // Only the units a reader keeps are decoded: at most MaxReadUnits, then
    // cut at the first NUL. The bytes come as a bounds-checked slice, so the
    // bulk conversion stays inside them.
    const qsizetype present = units.size() / 2;
    const qsizetype keep = present < MaxReadUnits ? present : MaxReadUnits;
    QString text(keep, Qt::Uninitialized);
    qFromLittleEndian<quint16>(units.data(), keep, text.data());
    const qsizetype nul = QStringView(text).indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void forEachString(int block, QByteArrayView bytes, const std::function<void(int, const QString &)> &fn)
{
    forEachEntry(bytes, [&](int slot, QByteArrayView units) {
        fn((block - 1) * SlotsPerBlock + slot, readableText(units));
    });
}

} // namespace StringTable
