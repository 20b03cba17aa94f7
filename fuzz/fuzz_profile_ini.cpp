// Any bytes as config.ini: reading never fails or crashes, values keep their
// limits, an untouched profile writes back byte for byte (when its bytes
// decode cleanly), and a written key reads back while the other keys keep
// their values.
#include "FuzzSupport.h"
#include "prefs/ProfileIni.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// Whether the bytes decode without loss in the encoding their first bytes
// announce (no mark: UTF-8, or any 8-bit code page, which always decodes).
bool decodesCleanly(const QByteArray &bytes)
{
    auto clean = [](QStringConverter::Encoding enc, QByteArrayView rest) {
        QStringDecoder decoder(enc, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        (void)QString(decoder(rest));
        return !decoder.hasError();
    };
    if (bytes.startsWith("\xFF\xFE"))
        return clean(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return clean(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return clean(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    return true;
}

using Values = QList<std::optional<QString>>;

Values hotKeyValues(const ProfileIni &ini)
{
    Values out;
    for (const HotKeyEntry &e : kHotKeyEntries) {
        const std::optional<QString> v = ini.value(QString::fromLatin1(kHotKeysSection), QString::fromLatin1(e.key));
        if (v) {
            FUZZ_CHECK(!v->isEmpty(), QString::fromLatin1(e.key));
            FUZZ_CHECK(v->size() <= ProfileIni::kMaxValueChars, *v);
            FUZZ_CHECK(!v->contains(QChar(u'\n')), *v);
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
    if (decodesCleanly(bytes))
        FUZZ_CHECK(ini.toBytes() == bytes, QStringLiteral("an untouched profile did not write back unchanged"));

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
