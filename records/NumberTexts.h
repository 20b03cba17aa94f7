#pragma once
#include <QStringView>
#include <cstdint>

// The decimal texts of 0..65535, every ID a language DLL can hold: each
// number's digits, ended by a NUL, end to end, with room to read eight units
// from any number's first digit. Made on first use and kept to the end of
// the program, so a text handed out may point into them.
class NumberTexts
{
public:
    static constexpr int Count = 0x10000;
    // Inline: a reader asks once per string.
    static const NumberTexts &get()
    {
        static const NumberTexts texts;
        return texts;
    }

    // The digits of number, 0 <= number < Count.
    QStringView of(int number) const
    {
        const std::uint32_t at = m_starts[number];
        return QStringView(m_units + at, qsizetype(m_starts[number + 1] - at - 1));
    }

private:
    NumberTexts();

    const char16_t *m_units = nullptr;
    const std::uint32_t *m_starts = nullptr;
};
