#include "langdll/StringTableBlock.h"

#include <QtEndian>

namespace StringTable {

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
