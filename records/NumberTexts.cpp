#include "records/NumberTexts.h"

#include <algorithm>
#include <cstring>

NumberTexts::NumberTexts()
{
    auto *start = new std::uint32_t[Count + 1];
    std::uint32_t total = 0;
    for (int n = 0; n < Count; ++n) {
        start[n] = total;
        total += std::uint32_t(n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5) + 1;
    }
    start[Count] = total;
    // Seven units beyond the last NUL: eight may be read from its first digit.
    constexpr std::uint32_t ReadPast = 7;
    auto *text = new char16_t[total + ReadPast]();
    // The digits counted up like an odometer: each number is the one before
    // plus one, mostly a change of its last digit.
    char16_t digits[5] = {u'0', u'0', u'0', u'0', u'0'};
    int width = 1;
    for (int n = 0; n < Count; ++n) {
        char16_t *at = text + start[n];
        std::memcpy(at, digits + 5 - width, size_t(width) * sizeof(char16_t));
        at[width] = u'\0';
        int d = 4;
        while (d >= 0 && digits[d] == u'9')
            digits[d--] = u'0';
        if (d >= 0) {
            ++digits[d];
            width = std::max(width, 5 - d);
        }
    }
    m_units = text;
    m_starts = start;
}
