// Any bytes as config.ini: reading never fails or crashes, values keep their
// limits, an untouched profile writes back byte for byte or refuses to be
// saved, and a written key reads back while the other keys keep their values.
#include "FuzzSupport.h"
#include "prefs/ProfileIni.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Values = QList<std::optional<QString>>;

Values hotKeyValues(const ProfileIni &ini)
{
    Values out;
    for (const HotKeyEntry &e : kHotKeyEntries) {
        const std::optional<QString> v = ini.value(QString::fromLatin1(kHotKeysSection), QString::fromLatin1(e.key));
        if (v) {
            FUZZ_CHECK(!v->isEmpty(), QString::fromLatin1(e.key));
            FUZZ_CHECK(v->size() <= ProfileIni::kMaxValueChars, *v);
            FUZZ_CHECK(!v->contains(QChar(u'\n')) && !v->contains(QChar(u'\r')), *v);
        }
        out.append(v);
        // Whatever the value, turning it into a shortcut must be safe.
        (void)LoadHotKey(ini, QString::fromLatin1(e.key));
    }
    return out;
}

QString show(const std::optional<QString> &v)
{
    return v ? QStringLiteral("'%1'").arg(*v) : QStringLiteral("(absent)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    const int which = in.u8() % kHotKeyEntryCount;
    const QString text = ShortCutToText(in.u16());
    const std::size_t skip = size - in.remaining();
    const QByteArray bytes(reinterpret_cast<const char *>(data) + skip, qsizetype(in.remaining()));

    ProfileIni ini;
    ini.loadFromBytes(bytes);
    const Values before = hotKeyValues(ini);
    if (ini.toBytes() != bytes) {
        // A file that would not come back byte for byte must not be saved over.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        const Result saved = ini.save(path);
        FUZZ_CHECK(!saved.ok && !QFile::exists(path),
                   QStringLiteral("an untouched profile of %1 bytes was saved as %2 other bytes")
                       .arg(bytes.size())
                       .arg(ini.toBytes().size()));
    }

    // What is written reads back the same.
    ProfileIni again;
    again.loadFromBytes(ini.toBytes());
    FUZZ_CHECK(hotKeyValues(again) == before, QStringLiteral("values changed on rewrite"));

    if (text.isEmpty())
        return 0;
    const QString key = QString::fromLatin1(kHotKeyEntries[which].key);
    ini.setValue(QString::fromLatin1(kHotKeysSection), key, text);
    Values expected = before;
    expected[which] = text;
    const Values afterSet = hotKeyValues(ini);
    ProfileIni reread;
    reread.loadFromBytes(ini.toBytes());
    const Values afterReload = hotKeyValues(reread);
    for (int i = 0; i < kHotKeyEntryCount; ++i) {
        FUZZ_CHECK(afterSet[i] == expected[i],
                   QStringLiteral("%1: %2, expected %3").arg(QString::fromLatin1(kHotKeyEntries[i].key), show(afterSet[i]), show(expected[i])));
        FUZZ_CHECK(afterReload[i] == expected[i],
                   QStringLiteral("%1 after reload: %2, expected %3").arg(QString::fromLatin1(kHotKeyEntries[i].key), show(afterReload[i]), show(expected[i])));
    }
    return 0;
}
