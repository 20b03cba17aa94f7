#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant must stop the run where the fuzzer (or the corpus test)
// sees it, with the reason on stderr.
#define FUZZ_CHECK(cond, ...)                                                                  \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);      \
            fuzzReportDetail(__VA_ARGS__);                                                     \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

inline void fuzzReportDetail() {}
inline void fuzzReportDetail(const QString &detail)
{
    std::fprintf(stderr, "  %s\n", qPrintable(detail));
}

// Takes values off the front of the fuzz input; an exhausted input yields
// zeros, so every byte string is a valid (if dull) recipe.
class FuzzBytes
{
public:
    FuzzBytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    std::size_t remaining() const { return m_size - m_pos; }

    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t u16()
    {
        const std::uint16_t lo = u8();
        return std::uint16_t(lo | (std::uint16_t(u8()) << 8));
    }
    // A value in [0, bound), bound > 0.
    std::uint32_t below(std::uint32_t bound)
    {
        const std::uint32_t v = std::uint32_t(u16()) | (std::uint32_t(u16()) << 16);
        return v % bound;
    }
    bool flag() { return (u8() & 1) != 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
