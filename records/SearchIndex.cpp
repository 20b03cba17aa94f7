#include "records/SearchIndex.h"
#include "common/CpuFeatures.h"
#include "common/Prefetch.h"
#include "records/NumberTexts.h"

#include <QChar>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// The search upper-cases every code unit it looks at; one flat lookup per
// unit keeps that cheap.
struct UpperTable
{
    std::array<char16_t, 0x10000> map;
    UpperTable()
    {
        for (char32_t u = 0; u < 0x10000; ++u)
            map[u] = QChar::toUpper(char16_t(u));
    }
};

// The key of every unit, upper-cased first: one lookup for the units the
// vector code leaves (all but ASCII).
struct KeyTable
{
    std::array<char, 0x10000> key;
    KeyTable()
    {
        const auto &upper = SearchKeys::upperCase();
        for (std::size_t u = 0; u < key.size(); ++u)
            key[u] = SearchKeys::keyOfUpper(upper[u]);
    }
};

const KeyTable &keyTable()
{
    static const KeyTable table;
    return table;
}

void keysScalar(char *dst, const char16_t *src, qsizetype n)
{
    const auto &key = keyTable().key;
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = key[src[i]];
}

using Keys = std::array<char, 0x10000>;

// The first of the sifted starts from `at`, a bit each in `bits`, where
// the whole needle matches (the first byte is known to), or -1.
inline qsizetype confirmKeys(const char *hay, qsizetype at, std::uint64_t bits, const char *needle, qsizetype m)
{
    for (; bits != 0; bits &= bits - 1) {
        const qsizetype start = at + std::countr_zero(bits);
        if (std::equal(needle + 1, needle + m, hay + start + 1))
            return start;
    }
    return -1;
}


// Most texts are ASCII, whose only units with another upper case are a to
// z: a whole group of units is mapped with ASCII rules in vector code, and
// the lanes that hold a unit from 0x80 on (`wide`, one bit per unit) are put
// right from the table afterwards. A text longer than a group ends with one
// more group shifted back to end with it; its first lanes are done twice, to
// the same bytes.
inline void patchWide(char *dst, const char16_t *src, std::uint32_t wide, const Keys &key)
{
    for (; wide != 0; wide &= wide - 1) {
        const int lane = std::countr_zero(wide);
        dst[lane] = key[src[lane]];
    }
}

#if defined(__SSE2__)
// Below 0x80 the signed comparisons order the units as numbers, and packing
// to bytes keeps every value.
inline __m128i upperAscii(__m128i v)
{
    const __m128i small = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(short(u'a' - 1))),
                                        _mm_cmplt_epi16(v, _mm_set1_epi16(short(u'z' + 1))));
    return _mm_sub_epi16(v, _mm_and_si128(small, _mm_set1_epi16(0x20)));
}

// Sixteen units from src into sixteen keys at dst.
inline void keysOf16(char *dst, const char16_t *src, const Keys &key)
{
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(upperAscii(v0), upperAscii(v1)));
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i isAscii0 = _mm_cmpeq_epi16(_mm_and_si128(v0, nonAscii), _mm_setzero_si128());
    const __m128i isAscii1 = _mm_cmpeq_epi16(_mm_and_si128(v1, nonAscii), _mm_setzero_si128());
    // The lanes' all-ones or all-zero masks packed to one byte a unit.
    const auto wide = std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(isAscii0, isAscii1))) ^ 0xFFFFu;
    if (wide != 0)
        patchWide(dst, src, wide, key);
}
#endif

void keysPortable(char *dst, const char16_t *src, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        const Keys &key = keyTable().key;
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16)
            keysOf16(dst + i, src + i, key);
        if (i < n)
            keysOf16(dst + n - 16, src + n - 16, key);
        return;
    }
#endif
    keysScalar(dst, src, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two units into thirty-two keys. Every unit from 0x80 on is first
// made 0x80, so packing to bytes keeps each lane's value below it and marks
// the lanes to put right in the bytes' top bits; a to z are then the bytes
// whose distance from 'a' is at most 25. Packing works within each 128-bit
// half, so the halves' quarters are put back in order after it.
__attribute__((target("avx2"))) inline void keysOf32(char *dst, const char16_t *src, const Keys &key)
{
    const __m256i top = _mm256_set1_epi16(0x80);
    const __m256i v0 = _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src)), top);
    const __m256i v1 = _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 16)), top);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
    const __m256i fromA = _mm256_sub_epi8(bytes, _mm256_set1_epi8('a'));
    const __m256i small = _mm256_cmpeq_epi8(_mm256_min_epu8(fromA, _mm256_set1_epi8(25)), fromA);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst),
                        _mm256_sub_epi8(bytes, _mm256_and_si256(small, _mm256_set1_epi8(0x20))));
    if (const auto wide = std::uint32_t(_mm256_movemask_epi8(bytes)); wide != 0)
        patchWide(dst, src, wide, key);
}

// Thirty-two units a step where the processor has AVX2: the window's table
// makes keys for every text a file brings while it is read.
__attribute__((target("avx2"))) void keysWide(char *dst, const char16_t *src, qsizetype n)
{
    if (n >= 32) {
        const Keys &key = keyTable().key;
        qsizetype i = 0;
        for (; i + 32 <= n; i += 32)
            keysOf32(dst + i, src + i, key);
        if (i < n)
            keysOf32(dst + n - 32, src + n - 32, key);
    } else {
        // Clears the upper register halves before the code without AVX, which
        // the processor slows down while they hold anything.
        _mm256_zeroupper();
        keysPortable(dst, src, n);
    }
}

// The first start in from..lastStart whose first and last bytes are those of
// the needle and whose middle matches too, or -1; starts beyond the last
// full group of lanes are left to the portable scan, from resumeAt.
__attribute__((target("avx2"))) qsizetype findKeysWide(const char *hay, qsizetype from, qsizetype to,
                                                        const char *needle, qsizetype m, qsizetype &resumeAt)
{
    const qsizetype lastStart = to - m;
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[m - 1]);
    qsizetype i = from;
    // The last lane's start i + 31 is at most lastStart, so both loads end
    // before to.
    for (; i + 31 <= lastStart; i += 32) {
        // A third less time over a 65,536-string table's keys.
        prefetchPageAhead(hay + i);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + i + m - 1));
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last));
        if (_mm256_testz_si256(hit, hit))
            continue;
        if (const qsizetype at = confirmKeys(hay, i, unsigned(_mm256_movemask_epi8(hit)), needle, m); at >= 0) {
            _mm256_zeroupper();
            return at;
        }
    }
    _mm256_zeroupper();
    resumeAt = i;
    return -1;
}

// Of the 64 starts from `at`, those whose first and last bytes are the
// needle's, a bit each.
__attribute__((target("avx512bw"))) inline std::uint64_t siftKeys64(const char *at, __m512i first, __m512i last,
                                                                    qsizetype m)
{
    const __m512i a = _mm512_loadu_si512(at);
    const __m512i b = _mm512_loadu_si512(at + m - 1);
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, first), b, last);
}

// The same with AVX-512, two groups of 64 starts a step: a third less time
// than the groups of 32 over a 65,536-string table's field, and a find
// keystroke scans two fields. Starts beyond the last full group of 64 are
// left to the narrower scans, from resumeAt.
__attribute__((target("avx512bw"))) qsizetype findKeysWidest(const char *hay, qsizetype from, qsizetype to,
                                                            const char *needle, qsizetype m, qsizetype &resumeAt)
{
    const qsizetype lastStart = to - m;
    const __m512i first = _mm512_set1_epi8(needle[0]);
    const __m512i last = _mm512_set1_epi8(needle[m - 1]);
    qsizetype i = from;
    for (; i + 127 <= lastStart; i += 128) {
        // Both lines of the step: the keys are rarely in the caches.
        prefetchPageAhead(hay + i);
        prefetchPageAhead(hay + i + 64);
        const std::uint64_t low = siftKeys64(hay + i, first, last, m);
        const std::uint64_t high = siftKeys64(hay + i + 64, first, last, m);
        if ((low | high) == 0)
            continue;
        if (const qsizetype at = confirmKeys(hay, i, low, needle, m); at >= 0)
            return at;
        if (const qsizetype at = confirmKeys(hay, i + 64, high, needle, m); at >= 0)
            return at;
    }
    if (i + 63 <= lastStart) {
        if (const qsizetype at = confirmKeys(hay, i, siftKeys64(hay + i, first, last, m), needle, m); at >= 0)
            return at;
        i += 64;
    }
    resumeAt = i;
    return -1;
}

#endif

void keysInto(char *dst, const char16_t *src, qsizetype n)
{
    if (n < 16) {
        // Short texts (IDs, words) are mostly ASCII: no call, no vectors.
        const Keys &key = keyTable().key;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i];
            dst[i] = c < 0x80 ? char(c >= u'a' && c <= u'z' ? c - 0x20 : c) : key[c];
        }
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx2)
        return keysWide(dst, src, n);
#endif
    keysPortable(dst, src, n);
}

// The first start in from..to - m of the m bytes of needle (m >= 1), or -1.
// Starts are sifted sixteen at a time by their first and last bytes.
qsizetype findKeysPortable(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
    const qsizetype lastStart = to - m;
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    // The last lane's start i + 15 is at most lastStart, so both loads end
    // before to: the last-byte load's end is i + 15 + m - 1 <= to - 1.
    for (; i + 15 <= lastStart; i += 16) {
        prefetchPageAhead(hay + i);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + m - 1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
        if (const qsizetype at = confirmKeys(hay, i, unsigned(_mm_movemask_epi8(hit)), needle, m); at >= 0)
            return at;
    }
#endif
    for (; i <= lastStart; ++i)
        if (hay[i] == needle[0] && std::equal(needle + 1, needle + m, hay + i + 1))
            return i;
    return -1;
}

qsizetype findKeys(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Each scan leaves the starts past its last full group to the next.
    qsizetype resumeAt = from;
    if (CpuHasAvx512Bw) {
        if (const qsizetype at = findKeysWidest(hay, resumeAt, to, needle, m, resumeAt); at >= 0)
            return at;
    }
    if (CpuHasAvx2) {
        const qsizetype at = findKeysWide(hay, resumeAt, to, needle, m, resumeAt);
        return at >= 0 ? at : findKeysPortable(hay, resumeAt, to, needle, m);
    }
#endif
    return findKeysPortable(hay, from, to, needle, m);
}

} // namespace

const std::array<char16_t, 0x10000> &SearchKeys::upperCase()
{
    static const UpperTable table;
    return table.map;
}

char SearchKeys::keyOfUpper(char16_t upperUnit)
{
    // ASCII stays itself; any other unit gets a byte from 0x80 on that mixes
    // its high and low bits.
    return char(upperUnit < 0x80 ? upperUnit : 0x80 | ((upperUnit ^ (upperUnit >> 7)) & 0x7F));
}

void SearchKeys::keys(char *dst, const char16_t *src, qsizetype n)
{
    keysInto(dst, src, n);
}

void SearchKeys::keysPortable(char *dst, const char16_t *src, qsizetype n)
{
    ::keysPortable(dst, src, n);
}

qsizetype SearchKeys::find(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
    return findKeys(hay, from, to, needle, m);
}

qsizetype SearchKeys::findPortable(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
    return findKeysPortable(hay, from, to, needle, m);
}

void SearchIndex::Field::reserve(qsizetype total)
{
    if (total <= capacity)
        return;
    settle();
    growTo(total);
}

void SearchIndex::Field::growTo(qsizetype total)
{
    // Keys left for later are copied as whatever the room held; they are
    // made where they land.
    std::unique_ptr<char[]> bigger(new char[size_t(total)]);
    if (start.back() > 0)
        std::memcpy(bigger.get(), keys.get(), size_t(start.back()));
    keys = std::move(bigger);
    capacity = total;
}

void SearchIndex::Field::makeRoom(qsizetype units)
{
    // Doubled beyond what was reserved, so growing copies little in all.
    const qsizetype needed = start.back() + units;
    if (needed > capacity)
        growTo(std::max({needed, 2 * capacity, qsizetype(64) << 10}));
}

void SearchIndex::Field::append(QStringView text)
{
    settle();
    makeRoom(text.size());
    const qsizetype at = start.back();
    keysInto(keys.get() + at, text.utf16(), text.size());
    start.push_back(at + text.size());
}

void SearchIndex::Field::appendStored(QStringView text)
{
    // Units left for later at once: they and their keys stay in the caches.
    constexpr qsizetype SettleAt = 8192;
    if (!pendingNumbers.empty())
        settleNumbers();
    const qsizetype n = text.size();
    makeRoom(n);
    if (n > 0 && pendingUnits > 0 && text.utf16() != pending + pendingUnits)
        settle();
    start.push_back(start.back() + n);
    if (n == 0)
        return;
    if (pendingUnits == 0)
        pending = text.utf16();
    pendingUnits += n;
    if (pendingUnits >= SettleAt)
        settle();
}

void SearchIndex::Field::settle()
{
    if (!pendingNumbers.empty())
        settleNumbers();
    if (pendingUnits == 0)
        return;
    keysInto(keys.get() + start.back() - pendingUnits, pending, pendingUnits);
    pending = nullptr;
    pendingUnits = 0;
}

void SearchIndex::Field::settleNumbers()
{
    // A number's keys are its digits.
    const NumberTexts &texts = NumberTexts::get();
    const qsizetype count = qsizetype(pendingNumbers.size());
    // At most five digits a number; eight bytes are written per number, the
    // ones past its digits overwritten by the next number or left beyond the
    // end.
    makeRoom(count * 5 + 8);
    char *dst = keys.get();
    qsizetype at = start.back();
    const size_t first = start.size();
    start.resize(first + size_t(count));
    qsizetype *ends = start.data() + first;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView digits = texts.of(pendingNumbers[size_t(i)]);
#if defined(__SSE2__)
        // Eight units, which the texts leave room to read, packed to bytes.
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(digits.utf16()));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + at), _mm_packus_epi16(units, units));
#else
        for (qsizetype k = 0; k < digits.size(); ++k)
            dst[at + k] = char(digits[k].unicode());
#endif
        at += digits.size();
        ends[i] = at;
    }
    pendingNumbers.clear();
}

void SearchIndex::Field::appendAt(int row, QStringView text)
{
    settle();
    // The rows between hold empty texts: each starts where the next does.
    start.resize(size_t(row), start.back());
    append(text);
}

void SearchIndex::Field::restart()
{
    pending = nullptr;
    pendingUnits = 0;
    pendingNumbers.clear();
    start.assign(1, 0);
    changed.clear();
    kept = true;
}

void SearchIndex::restart()
{
    for (Field &field : fields)
        field.restart();
}
