/*
 * Turns record-ID text into a 32-bit integer, or nullopt when any character falls outside the
 * accepted form; hexValue supplies digit values for the hexadecimal branch.
 */
#include "langdll/IntegerText.h"

namespace {
// Gives the digit's value 0 to 15, or -1 for any non-hex character, which makes parsing fail.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

std::optional<std::int32_t> parseRuntimeInteger(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only plain spaces are skipped; a tab makes the text fail.
    while (i < n && text[i] == QChar(u' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QChar(u'+') || text[i] == QChar(u'-'))) {
        negative = text[i] == QChar(u'-');
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == QChar(u'$') || text[i] == QChar(u'x') || text[i] == QChar(u'X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QChar(u'0') && (text[i + 1] == QChar(u'x') || text[i + 1] == QChar(u'X'))) {
        hex = true;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it (such as "-" or "0x"), fails here.
    if (i >= n)
        return std::nullopt;

    std::uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = hexValue(text[i]);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + std::uint64_t(d);
            // Checked after every digit, so nine significant hex digits fail before the value can
            // grow further.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // Two's complement: 80000000..FFFFFFFF are the negative numbers.
        std::uint32_t bits = std::uint32_t(value);
        if (negative)
            bits = 0u - bits;
        return std::int32_t(bits);
    }

    // One more is allowed when negative, so "-2147483648" fits while "2147483648" fails.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(u - u'0');
        if (value > limit)
            return std::nullopt;
    }
    const std::int64_t signedValue = negative ? -std::int64_t(value) : std::int64_t(value);
    return std::int32_t(signedValue);
}
