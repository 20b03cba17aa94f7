#include "common/Utf8Lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Large enough that a 65,536-string module takes a handful of writes.
constexpr qsizetype BlockSize = qsizetype(1) << 20;

// The most bytes one UTF-16 code unit can become (a pair becomes four
// bytes for two units).
constexpr qsizetype MaxBytesPerUnit = 3;

// UTF-16 to UTF-8 as QString::toUtf8 does it, including its one choice of
// its own: a surrogate without its partner becomes '?'. Interface texts are
// mostly ASCII, so eight (or four) units are looked at together while all
// of them are.
char *appendUtf8(char *out, QStringView text)
{
    const char16_t *u = text.utf16();
    const char16_t *const end = u + text.size();
    while (u < end) {
#if defined(__SSE2__)
        if (end - u >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
                out += 8;
                u += 8;
                continue;
            }
        }
#endif
        if (end - u >= 4) {
            std::uint64_t word;
            std::memcpy(&word, u, sizeof word);
            if ((word & 0xFF80FF80FF80FF80ull) == 0) {
                out[0] = char(u[0]);
                out[1] = char(u[1]);
                out[2] = char(u[2]);
                out[3] = char(u[3]);
                out += 4;
                u += 4;
                continue;
            }
        }
        const char16_t c = *u++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            const char32_t ucs = QChar::surrogateToUcs4(c, *u++);
            *out++ = char(0xF0 | (ucs >> 18));
            *out++ = char(0x80 | ((ucs >> 12) & 0x3F));
            *out++ = char(0x80 | ((ucs >> 6) & 0x3F));
            *out++ = char(0x80 | (ucs & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}
} // namespace

Utf8Lines::Utf8Lines(std::FILE *out, Writes writes) : m_out(out), m_writes(writes)
{
    m_buffer.resize(size_t(BlockSize));
}

Utf8Lines::~Utf8Lines()
{
    flush();
}

bool Utf8Lines::flush()
{
    if (m_used > 0 && !m_failed && std::fwrite(m_buffer.data(), 1, size_t(m_used), m_out) != size_t(m_used))
        m_failed = true;
    m_used = 0;
    return !m_failed;
}

void Utf8Lines::discard()
{
    m_used = 0;
    m_failed = true;
}

void Utf8Lines::makeRoom(qsizetype bytes)
{
    if (m_used + bytes <= qsizetype(m_buffer.size()))
        return;
    if (m_writes == Writes::InBlocks) {
        flush();
        // A single line longer than the block: the buffer grows to hold it.
        if (bytes > qsizetype(m_buffer.size()))
            m_buffer.resize(size_t(bytes));
        return;
    }
    m_buffer.resize(std::max(2 * m_buffer.size(), size_t(m_used + bytes)));
}

void Utf8Lines::append(QStringView text)
{
    m_used = appendUtf8(m_buffer.data() + m_used, text) - m_buffer.data();
}

void Utf8Lines::line(int id, QStringView text)
{
    // Eleven bytes hold any int in decimal with its sign, plus TAB and LF.
    makeRoom(13 + MaxBytesPerUnit * text.size());
    char digits[11];
    int n = 0;
    unsigned v = id < 0 ? 0u - unsigned(id) : unsigned(id);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char *out = m_buffer.data() + m_used;
    if (id < 0)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out++ = '\t';
    m_used = out - m_buffer.data();
    append(text);
    m_buffer[size_t(m_used++)] = '\n';
}

void Utf8Lines::line(QStringView id, QStringView text)
{
    makeRoom(MaxBytesPerUnit * (id.size() + text.size()) + 2);
    append(id);
    m_buffer[size_t(m_used++)] = '\t';
    append(text);
    m_buffer[size_t(m_used++)] = '\n';
}
