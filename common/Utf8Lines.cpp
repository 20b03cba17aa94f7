#include "common/Utf8Lines.h"
#include "common/CpuFeatures.h"
#include "common/Prefetch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {
// Large enough that a 65,536-string module takes a handful of writes.
constexpr qsizetype BlockSize = qsizetype(1) << 16;

// The most bytes one UTF-16 code unit can become (a pair becomes four
// bytes for two units).
constexpr qsizetype MaxBytesPerUnit = 3;

// Where a conversion stops early: never, or before the first NUL, LF or CR.
enum class Stop { Never, AtBreak };

#if defined(__SSE2__)
// Bytes packed from units with unsigned saturation (a unit above 0xFF
// becomes 0xFF, one of 0x8000 or more 0x00) that are the unit's whole UTF-8:
// all ones where the byte, taken as signed, is above 0 (above 13 when
// stopping at breaks). So everything from 0x80 up, NUL, and with breaks LF,
// CR and the other controls below U+000E take the unit-by-unit path, which
// converts all but the breaks the same.
template <Stop S>
__m128i oneByteLanes(__m128i packed)
{
    return _mm_cmpgt_epi8(packed, _mm_set1_epi8(S == Stop::Never ? 0 : 0x0D));
}

// The sixteen units from u packed into bytes at out (exact for the units
// below 0x100), and a bit for each that is one byte of UTF-8 by itself.
template <Stop S>
unsigned packSixteen(char *out, const char16_t *u)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + 8));
    const __m128i packed = _mm_packus_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), packed);
    return unsigned(_mm_movemask_epi8(oneByteLanes<S>(packed)));
}
#endif

// Unit by unit from u up to the next ASCII unit after the first (or to the
// end), counting the single bytes written since the last longer sequence.
// False where it stops at a break (Stop::AtBreak), with u at the break.
template <Stop S>
inline bool convertRun(char *&out, const char16_t *&u, const char16_t *const end, qsizetype &singles)
{
    do {
        const char16_t c = *u;
        if constexpr (S == Stop::AtBreak) {
            if (c == 0 || c == u'\n' || c == u'\r')
                return false;
        }
        ++u;
        if (c < 0x80) {
            *out++ = char(c);
            ++singles;
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            singles = 0;
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            singles = 0;
        } else if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            const char32_t ucs = QChar::surrogateToUcs4(c, *u++);
            *out++ = char(0xF0 | (ucs >> 18));
            *out++ = char(0x80 | ((ucs >> 12) & 0x3F));
            *out++ = char(0x80 | ((ucs >> 6) & 0x3F));
            *out++ = char(0x80 | (ucs & 0x3F));
            singles = 0;
        } else {
            *out++ = '?';
            singles = 0;
        }
    } while (u < end && *u >= 0x80);
    return true;
}

// UTF-16 to UTF-8 as QString::toUtf8 does it, including its one choice of
// its own: a surrogate without its partner becomes '?'. Interface texts are
// mostly ASCII, so sixteen units are packed into bytes together and as many
// of them kept as lead the block as single bytes; the store may write past
// them, into room the caller keeps for the rest of the text anyway (at least
// a byte per unit left). Fewer than sixteen units at the end are packed as
// the last sixteen of the text when the units before them were single bytes
// too, which rewrites those bytes as they are. A run of other units is
// taken unit by unit. Returns where it stopped: the end, or with
// Stop::AtBreak the first NUL, LF or CR.
template <Stop S>
const char16_t *appendUtf8(char *&out, const char16_t *u, const char16_t *const end)
{
    // How many units just before u became a byte each.
    qsizetype singles = 0;
    while (u < end) {
#if defined(__SSE2__)
        const qsizetype left = end - u;
        if (left >= 16) {
            _mm_prefetch(reinterpret_cast<const char *>(u) + 1024, _MM_HINT_T0);
            const unsigned single = packSixteen<S>(out, u);
            // A step that does not hang on the units just loaded, so the
            // loads of the next blocks are under way before this one is
            // looked at.
            if (single == 0xFFFF) {
                u += 16;
                out += 16;
                singles += 16;
                continue;
            }
            const int n = std::countr_one(single);
            u += n;
            out += n;
            singles += n;
        } else if (singles >= 16 - left) {
            const int before = int(16 - left);
            const unsigned single = packSixteen<S>(out - before, end - 16) >> before;
            const int n = std::countr_one(single);
            u += n;
            out += n;
            singles += n;
            if (u == end)
                break;
        } else if (left >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
            const __m128i packed = _mm_packus_epi16(units, units);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), packed);
            const unsigned single = unsigned(_mm_movemask_epi8(oneByteLanes<S>(packed))) & 0xFF;
            const int n = std::countr_one(single);
            u += n;
            out += n;
            singles += n;
            if (n == 8)
                continue;
        }
#endif
        // Only ASCII units count as single bytes for the packing at the end:
        // a '?' is not the unit's low byte.
        if (!convertRun<S>(out, u, end, singles))
            return u;
    }
    return u;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX-512: 32 units a step, loaded and stored under a mask of
// the lanes that are there, so a text's end needs no step of its own and
// nothing is written past the bytes converted. A step takes the units up to
// the first that is three or four bytes of UTF-8 (or, when stopping at
// breaks, a control below U+000E, NUL, LF and CR among them): each becomes
// a word holding its one byte, or its lead and trail byte for U+0080 to
// U+07FF, and the bytes wanted are compressed together. The unit that ended
// the step starts a run unit by unit. The steps are bound by how many
// operations the vector units take, so each one counts.
template <Stop S>
__attribute__((target("avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt"))) const char16_t *
appendUtf8Wide(char *&outAt, const char16_t *u, const char16_t *const end)
{
    const __m512i oneByteEnd = _mm512_set1_epi16(0x80);
    const __m512i sixBits = _mm512_set1_epi16(0x3F);
    const __m512i marks = _mm512_set1_epi16(short(0x80C0));
    // Counted from U+000E, the controls below it wrap round to the top, so
    // one compare finds them and the units from U+0800 on alike. The other
    // controls are converted unit by unit, the same.
    constexpr short countedFrom = S == Stop::AtBreak ? 0x0E : 0;
    const __m512i firstCounted = _mm512_set1_epi16(countedFrom);
    const __m512i stopsFrom = _mm512_set1_epi16(0x800 - countedFrom);
    qsizetype singles = 0; // counted by the run, needed by nothing here
    // A copy of its own: stores through a char pointer could change the
    // caller's pointer, so the caller's is written back once.
    char *out = outAt;
    while (u < end) {
        const qsizetype left = end - u;
        const auto lanes = __mmask32(left >= 32 ? ~0u : (1u << left) - 1);
        prefetchPageAhead(u);
        const __m512i units = _mm512_maskz_loadu_epi16(lanes, u);
        const __m512i counted = S == Stop::AtBreak ? _mm512_sub_epi16(units, firstCounted) : units;
        const unsigned stops = _mm512_mask_cmpge_epu16_mask(lanes, counted, stopsFrom);
        // The lanes before the first stop: each one's low byte, and for
        // those from U+0080 its lead and trail byte (110xxxxx in the low
        // byte of a word, 10xxxxxx in the high one).
        const unsigned taken = stops ? (stops & (0u - stops)) - 1 : unsigned(lanes);
        const unsigned two = unsigned(_mm512_cmpge_epu16_mask(units, oneByteEnd)) & taken;
        const __m512i pairs =
            _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi16(units, 6), _mm512_slli_epi16(_mm512_and_si512(units, sixBits), 8)),
                            marks);
        const __m512i words = _mm512_mask_mov_epi16(units, __mmask32(two), pairs);
        const std::uint64_t keep = _pdep_u64(taken, 0x5555555555555555ull) | _pdep_u64(two, 0xAAAAAAAAAAAAAAAAull);
        const int bytes = std::popcount(keep);
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t(0), unsigned(bytes)), _mm512_maskz_compress_epi8(keep, words));
        out += bytes;
        u += std::popcount(taken);
        if (!stops)
            continue;
        if (!convertRun<S>(out, u, end, singles))
            break;
    }
    outAt = out;
    return u;
}

// The widest the processor has, unless told otherwise.
bool convertWide = CpuHasAvx512Vbmi2;
#endif

template <Stop S>
const char16_t *convert(char *&out, const char16_t *u, const char16_t *const end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (convertWide)
        return appendUtf8Wide<S>(out, u, end);
#endif
    return appendUtf8<S>(out, u, end);
}
} // namespace

void Utf8Lines::setConversion(Conversion conversion)
{
#if defined(__x86_64__) && defined(__GNUC__)
    convertWide = CpuHasAvx512Vbmi2 && conversion == Conversion::Widest;
#else
    (void)conversion;
#endif
}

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
    char *out = m_buffer.data() + m_used;
    convert<Stop::Never>(out, text.utf16(), text.utf16() + text.size());
    m_used = out - m_buffer.data();
}

void Utf8Lines::appendAscii(QLatin1String ascii)
{
    std::memcpy(m_buffer.data() + m_used, ascii.data(), size_t(ascii.size()));
    m_used += ascii.size();
}

qsizetype Utf8Lines::appendUpToBreak(QStringView text)
{
    char *out = m_buffer.data() + m_used;
    const char16_t *const stop = convert<Stop::AtBreak>(out, text.utf16(), text.utf16() + text.size());
    m_used = out - m_buffer.data();
    return stop - text.utf16();
}

void Utf8Lines::startLine(int id, qsizetype textUnits)
{
    // Eleven bytes hold any int in decimal with its sign, plus TAB and LF.
    const qsizetype room = 13 + 4 * textUnits;
    if (m_used + room > qsizetype(m_buffer.size()))
        makeRoom(room);
    char *out = m_buffer.data() + m_used;
    if (m_lastId >= 0 && m_lastId < std::numeric_limits<int>::max() && id == m_lastId + 1) {
        // Counted up like an odometer: trailing nines roll over to zeros,
        // and all nines gain a leading one. The last ID's digits go out
        // first and the changed ones are written to both copies, so the
        // twelve-byte copy never reads bytes just written one at a time
        // (a load the processor cannot serve from its pending stores).
        std::memcpy(out, m_idDigits, sizeof m_idDigits);
        int i = m_idLength - 1;
        while (i >= 0 && m_idDigits[i] == '9') {
            m_idDigits[i] = '0';
            out[i--] = '0';
        }
        if (i >= 0) {
            const char digit = char(m_idDigits[i] + 1);
            m_idDigits[i] = digit;
            out[i] = digit;
        } else {
            std::memmove(m_idDigits + 1, m_idDigits, size_t(m_idLength));
            m_idDigits[0] = '1';
            ++m_idLength;
            std::memcpy(out, m_idDigits, sizeof m_idDigits);
        }
    } else {
        // The digits are counted first, then written from the right, two at
        // a time.
        static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                        "8081828384858687888990919293949596979899";
        char *digits = m_idDigits;
        if (id < 0)
            *digits++ = '-';
        unsigned v = id < 0 ? 0u - unsigned(id) : unsigned(id);
        int count = 1;
        for (unsigned bound = 10; count < 10 && v >= bound; bound *= 10)
            ++count;
        char *d = digits + count;
        while (v >= 100) {
            d -= 2;
            std::memcpy(d, Pairs + 2 * (v % 100), 2);
            v /= 100;
        }
        if (v >= 10) {
            d -= 2;
            std::memcpy(d, Pairs + 2 * v, 2);
        } else {
            *--d = char('0' + v);
        }
        m_idLength = int(digits + count - m_idDigits);
        // Twelve bytes copied at once (the buffer has room for them).
        std::memcpy(out, m_idDigits, sizeof m_idDigits);
    }
    m_lastId = id;
    out[m_idLength] = '\t';
    m_used += m_idLength + 1;
}

void Utf8Lines::endLine()
{
    m_buffer[size_t(m_used++)] = '\n';
}

void Utf8Lines::line(int id, QStringView text)
{
    // Three bytes per unit are enough for a whole text; startLine's four
    // are for pieces, where a break of one unit may become four bytes.
    startLine(id, text.size());
    append(text);
    endLine();
}

void Utf8Lines::line(QStringView id, QStringView text)
{
    makeRoom(MaxBytesPerUnit * (id.size() + text.size()) + 2);
    append(id);
    m_buffer[size_t(m_used++)] = '\t';
    append(text);
    m_buffer[size_t(m_used++)] = '\n';
}
