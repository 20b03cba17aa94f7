// Any text into TextToShortCut, any 16-bit value into ShortCutToText: both
// directions must agree with each other, whatever the input.
#include "FuzzSupport.h"
#include "prefs/ShortCut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    const TShortCut value = in.u16();

    const QString text = ShortCutToText(value);
    if (!text.isEmpty()) {
        // The text reads back to a shortcut with the same text (the keypad
        // digits read back as main-row digits, so compare texts, not values).
        const TShortCut back = TextToShortCut(text);
        FUZZ_CHECK(back != 0, text);
        FUZZ_CHECK(ShortCutToText(back) == text, text + QStringLiteral(" -> ") + ShortCutToText(back));
        FUZZ_CHECK((back & scModifierMask) == (value & scModifierMask), text);
    }

    // The rest of the input as free text, the way a hand-edited config.ini
    // value reaches the reader (Latin-1 or UTF-16, whichever the flag picks).
    QString typed;
    if (in.flag()) {
        while (!in.empty())
            typed.append(QChar(char16_t(in.u16())));
    } else {
        while (!in.empty())
            typed.append(QChar(char16_t(in.u8())));
    }
    const TShortCut parsed = TextToShortCut(typed);
    if (parsed != 0) {
        FUZZ_CHECK((parsed & 0xFF) != 0, typed);
        FUZZ_CHECK((parsed & 0xFF00 & ~scModifierMask) == 0, typed);
        const QString canonical = ShortCutToText(parsed);
        FUZZ_CHECK(!canonical.isEmpty(), typed);
        FUZZ_CHECK(TextToShortCut(canonical) == parsed, typed + QStringLiteral(" -> ") + canonical);
        // The canonical form ends with the key name the input ended with.
        FUZZ_CHECK(typed.endsWith(KeyCodeName(quint8(parsed & 0xFF)), Qt::CaseInsensitive), typed);
    }
    // The Qt mapping must not crash on anything the text form yields.
    (void)shortCutFromKeyCombination(shortCutToKeyCombination(parsed));
    return 0;
}
