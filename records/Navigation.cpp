#include "records/Navigation.h"
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>
#include <vector>
#include <array>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

std::optional<int> NextRecordRow(const RecordTable &table, int currentRow)
{
    const int n = table.RecordCount();
    if (n == 0)
        return std::nullopt;
    const int next = (currentRow >= n || currentRow < 0) ? 1 : currentRow + 1;
    if (next == currentRow)
        return std::nullopt;
    return next;
}

std::optional<int> NextEmptyRow(const RecordTable &table, int currentRow)
{
    const int n = table.RecordCount();
    const int r = qBound(0, currentRow, n);
    for (int row = r + 1; row <= n; ++row) {
        if (table.record(row).dest.isEmpty())
            return row;
    }
    for (int row = 1; row <= r; ++row) {
        if (table.record(row).dest.isEmpty())
            return row == currentRow ? std::nullopt : std::optional<int>(row);
    }
    return std::nullopt;
}

namespace {

// The search upper-cases every code unit of the whole table on each
// keystroke; one flat lookup per unit keeps that within a frame.
struct UpperTable
{
    std::array<char16_t, 0x10000> map;
    UpperTable()
    {
        for (char32_t u = 0; u < 0x10000; ++u)
            map[u] = QChar::toUpper(char16_t(u));
    }
};

const UpperTable &upperTable()
{
    static const UpperTable table;
    return table;
}

} // namespace

QString UpperCased(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const auto &upper = upperTable().map;
    QChar *dst = out.data();
    const char16_t *src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = QChar(upper[src[i]]);
    return out;
}

namespace {

// Whether the needle matches at start i (the caller knows it fits).
bool matchesAt(const char16_t *hay, qsizetype i, const char16_t *needle, qsizetype m,
               const std::array<char16_t, 0x10000> &upper)
{
    for (qsizetype j = 0; j < m; ++j)
        if (upper[hay[i + j]] != needle[j])
            return false;
    return true;
}

// Candidate starts are found eight at a time: a start is a candidate when
// its first two units upper-case to the needle's first two (TwoUnits) or its
// first unit to the needle's first, judged with ASCII rules in vector code.
// Units from 0x80 on are not judged (their upper case can even be ASCII, as
// with the dotless i); they make their starts candidates too. Every
// candidate then gets the exact check with the table, so the result is the
// one a plain search of the upper-cased text gives.
constexpr qsizetype Lanes = 8;

#if defined(__SSE2__)
// The units below 0x80 whose upper case is c: c itself and, for A to Z, its
// small letter.
inline char16_t asciiLowerOf(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

inline __m128i isEither(__m128i v, char16_t c)
{
    return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))),
                        _mm_cmpeq_epi16(v, _mm_set1_epi16(short(asciiLowerOf(c)))));
}

// One bit per unit lane (the low bit of movemask's pair) for starts i..i+7.
template <bool TwoUnits>
unsigned candidateStarts(const char16_t *at, char16_t n0, char16_t n1)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    __m128i hit = isEither(a, n0);
    __m128i units = a;
    if constexpr (TwoUnits) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        hit = _mm_and_si128(hit, isEither(b, n1));
        units = _mm_or_si128(a, b);
    }
    const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))),
                                           _mm_setzero_si128());
    const auto hits = unsigned(_mm_movemask_epi8(hit));
    const auto wide = unsigned(_mm_movemask_epi8(narrow)) ^ 0xFFFFu;
    return (hits | wide) & 0x5555u;
}
#else
template <bool TwoUnits>
unsigned candidateStarts(const char16_t *, char16_t, char16_t)
{
    return 0x5555u; // every start is a candidate
}
#endif

template <bool TwoUnits>
bool containsUpper(const char16_t *hay, qsizetype n, const char16_t *needle, qsizetype m)
{
    const auto &upper = upperTable().map;
    const char16_t n0 = needle[0];
    const char16_t n1 = TwoUnits ? needle[1] : 0;
    const qsizetype lastStart = n - m;
    qsizetype i = 0;
    // The lanes' starts and (for two units) the unit after the last start
    // must lie inside the text; the needle being that long makes it so.
    for (; i + Lanes - 1 <= lastStart; i += Lanes) {
        for (unsigned bits = candidateStarts<TwoUnits>(hay + i, n0, n1); bits != 0; bits &= bits - 1) {
            if (matchesAt(hay, i + std::countr_zero(bits) / 2, needle, m, upper))
                return true;
        }
    }
    if (i > lastStart)
        return false;
    if (lastStart + 1 >= Lanes) {
        // The last starts as one more group of lanes, shifted back so that it
        // ends at lastStart; lanes already looked at are dropped.
        const qsizetype from = lastStart + 1 - Lanes;
        unsigned bits = candidateStarts<TwoUnits>(hay + from, n0, n1);
        bits &= ~0u << (2 * (i - from));
        for (; bits != 0; bits &= bits - 1) {
            if (matchesAt(hay, from + std::countr_zero(bits) / 2, needle, m, upper))
                return true;
        }
        return false;
    }
    for (; i <= lastStart; ++i)
        if (matchesAt(hay, i, needle, m, upper))
            return true;
    return false;
}

} // namespace

bool ContainsUpperCased(QStringView text, QStringView upperNeedle)
{
    const qsizetype m = upperNeedle.size();
    const qsizetype n = text.size();
    if (m == 0 || m > n)
        return false;
    return m == 1 ? containsUpper<false>(text.utf16(), n, upperNeedle.utf16(), m)
                  : containsUpper<true>(text.utf16(), n, upperNeedle.utf16(), m);
}

bool RowMatches(const RecordTable &table, int row, QStringView upperNeedle)
{
    if (row < 1 || row > table.RecordCount() || upperNeedle.isEmpty())
        return false;
    const TranslationRecord &r = table.record(row);
    return ContainsUpperCased(r.id, upperNeedle) || ContainsUpperCased(r.source, upperNeedle)
        || ContainsUpperCased(r.dest, upperNeedle);
}

// Every searched text of the table (ID, source, destination of each record
// in row order) laid end to end, one byte per code unit: the byte of the
// unit's upper case (keyOf). A keystroke is then one scan of one block
// instead of upper-casing every unit of three heap strings per row. Equal
// upper cases give equal bytes, so every match shows up as a byte match; a
// byte match is then checked unit by unit on the record's own text, so the
// matches are exactly those of RowMatches.
struct SearchIndex
{
    std::unique_ptr<char[]> keys;
    // Where text k (record k / 3 + 1, field k % 3) starts; one more entry
    // marks the end of the last text.
    std::vector<qsizetype> start;
};

namespace {

constexpr int TextsPerRow = 3;

// ASCII stays itself; any other unit gets a byte from 0x80 on that mixes its
// high and low bits.
inline char keyOf(char16_t upperUnit)
{
    return char(upperUnit < 0x80 ? upperUnit : 0x80 | ((upperUnit ^ (upperUnit >> 7)) & 0x7F));
}

// The key of every unit, upper-cased first: one lookup for the units the
// vector code leaves (all but ASCII).
struct KeyTable
{
    std::array<char, 0x10000> key;
    KeyTable()
    {
        const auto &upper = upperTable().map;
        for (std::size_t u = 0; u < key.size(); ++u)
            key[u] = keyOf(upper[u]);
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

// Most texts are ASCII, whose only units with another upper case are a to
// z: a whole group of units is mapped with ASCII rules in vector code, and
// the lanes that hold a unit from 0x80 on (`wide`, one bit per unit) are put
// right from the table afterwards. A text longer than a group ends with one
// more group shifted back to end with it; its first lanes are done twice, to
// the same bytes.
inline void patchWide(char *dst, const char16_t *src, std::uint32_t wide)
{
    const auto &key = keyTable().key;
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
inline void keysOf16(char *dst, const char16_t *src)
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
        patchWide(dst, src, wide);
}
#endif

void keysPortable(char *dst, const char16_t *src, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16)
            keysOf16(dst + i, src + i);
        if (i < n)
            keysOf16(dst + n - 16, src + n - 16);
        return;
    }
#endif
    keysScalar(dst, src, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i upperAscii32(__m256i v)
{
    const __m256i small = _mm256_and_si256(_mm256_cmpgt_epi16(v, _mm256_set1_epi16(short(u'a' - 1))),
                                           _mm256_cmpgt_epi16(_mm256_set1_epi16(short(u'z' + 1)), v));
    return _mm256_sub_epi16(v, _mm256_and_si256(small, _mm256_set1_epi16(0x20)));
}

// Thirty-two units into thirty-two keys. Packing works within each 128-bit
// half, so the halves' quarters are put back in order after it.
__attribute__((target("avx2"))) inline void keysOf32(char *dst, const char16_t *src)
{
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 16));
    const __m256i keys = _mm256_permute4x64_epi64(_mm256_packus_epi16(upperAscii32(v0), upperAscii32(v1)), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), keys);
    const __m256i nonAscii = _mm256_set1_epi16(short(0xFF80));
    const __m256i either = _mm256_and_si256(_mm256_or_si256(v0, v1), nonAscii);
    if (_mm256_testz_si256(either, either))
        return;
    const __m256i isAscii0 = _mm256_cmpeq_epi16(_mm256_and_si256(v0, nonAscii), _mm256_setzero_si256());
    const __m256i isAscii1 = _mm256_cmpeq_epi16(_mm256_and_si256(v1, nonAscii), _mm256_setzero_si256());
    const __m256i isAscii = _mm256_permute4x64_epi64(_mm256_packs_epi16(isAscii0, isAscii1), 0xD8);
    patchWide(dst, src, ~std::uint32_t(_mm256_movemask_epi8(isAscii)));
}

// Thirty-two units a step where the processor has AVX2: building the keys
// of the whole table is most of the first keystroke of a search.
__attribute__((target("avx2"))) void keysWide(char *dst, const char16_t *src, qsizetype n)
{
    if (n >= 32) {
        qsizetype i = 0;
        for (; i + 32 <= n; i += 32)
            keysOf32(dst + i, src + i);
        if (i < n)
            keysOf32(dst + n - 32, src + n - 32);
    } else {
        // Clears the upper register halves before the code without AVX, which
        // the processor slows down while they hold anything.
        _mm256_zeroupper();
        keysPortable(dst, src, n);
    }
}

// The first start in from..lastStart whose first and last bytes are those of
// the needle and whose middle matches too, or -1; starts beyond the last
// full group of lanes are left to the portable scan.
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
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + i + m - 1));
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last));
        if (_mm256_testz_si256(hit, hit))
            continue;
        for (auto bits = unsigned(_mm256_movemask_epi8(hit)); bits != 0; bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            if (std::equal(needle + 1, needle + m, hay + at + 1)) {
                _mm256_zeroupper();
                return at;
            }
        }
    }
    _mm256_zeroupper();
    resumeAt = i;
    return -1;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

void keysInto(char *dst, const char16_t *src, qsizetype n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return keysWide(dst, src, n);
#endif
    keysPortable(dst, src, n);
}

const QString &searchedText(const TranslationRecord &r, size_t field)
{
    return field == 0 ? r.id : field == 1 ? r.source : r.dest;
}

std::shared_ptr<const SearchIndex> makeSearchIndex(const RecordTable &table)
{
    const int n = table.RecordCount();
    auto index = std::make_shared<SearchIndex>();
    index->start.reserve(size_t(n) * TextsPerRow + 1);
    qsizetype total = 0;
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        total += r.id.size() + r.source.size() + r.dest.size();
    }
    index->keys.reset(new char[size_t(total) + 1]);
    qsizetype at = 0;
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        for (size_t field = 0; field < TextsPerRow; ++field) {
            const QString &text = searchedText(r, field);
            index->start.push_back(at);
            keysInto(index->keys.get() + at, reinterpret_cast<const char16_t *>(text.constData()), text.size());
            at += text.size();
        }
    }
    index->start.push_back(at);
    return index;
}

const SearchIndex &searchIndexOf(const RecordTable &table)
{
    std::shared_ptr<const SearchIndex> &cache = table.searchCache();
    if (!cache)
        cache = makeSearchIndex(table);
    return *cache;
}

// The first start in from..to - m of the m bytes of needle (m >= 1), or -1.
// Starts are sifted sixteen at a time by their first and last bytes.
qsizetype findKeysPortable(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
    const qsizetype lastStart = to - m;
    qsizetype i = from;
    const auto matchesAt = [&](qsizetype at) {
        return std::equal(needle + 1, needle + m, hay + at + 1);
    };
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    // The last lane's start i + 15 is at most lastStart, so both loads end
    // before to: the last-byte load's end is i + 15 + m - 1 <= to - 1.
    for (; i + 15 <= lastStart; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + m - 1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
        for (auto bits = unsigned(_mm_movemask_epi8(hit)); bits != 0; bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            if (matchesAt(at))
                return at;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (hay[i] == needle[0] && matchesAt(i))
            return i;
    return -1;
}

qsizetype findKeys(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2) {
        qsizetype resumeAt = from;
        const qsizetype at = findKeysWide(hay, from, to, needle, m, resumeAt);
        return at >= 0 ? at : findKeysPortable(hay, resumeAt, to, needle, m);
    }
#endif
    return findKeysPortable(hay, from, to, needle, m);
}

// The first record from firstRow to lastRow (inclusive) with a text holding
// the needle. A byte match that runs from one text into the next, or whose
// units differ from the needle's, is no match; the scan goes on from the
// byte after its start.
std::optional<int> findInRows(const RecordTable &table, const SearchIndex &index, int firstRow, int lastRow,
                              QStringView upperNeedle)
{
    if (firstRow > lastRow)
        return std::nullopt;
    const qsizetype m = upperNeedle.size();
    const qsizetype from = index.start[size_t(firstRow - 1) * TextsPerRow];
    const qsizetype to = index.start[size_t(lastRow) * TextsPerRow];
    QVarLengthArray<char, 64> needleKeys(m);
    for (qsizetype j = 0; j < m; ++j)
        needleKeys[j] = keyOf(upperNeedle[j].unicode());
    const auto &upper = upperTable().map;
    qsizetype at = from;
    while (to - at >= m) {
        const qsizetype pos = findKeys(index.keys.get(), at, to, needleKeys.constData(), m);
        if (pos < 0)
            return std::nullopt;
        // The text holding pos: the last one starting at or before it (an
        // empty text starts where the next one does and holds nothing).
        const auto next = std::upper_bound(index.start.begin(), index.start.end(), pos);
        const auto text = size_t(next - index.start.begin()) - 1;
        if (pos + m <= *next) {
            const int row = int(text / TextsPerRow) + 1;
            const QString &units = searchedText(table.record(row), text % TextsPerRow);
            const qsizetype offset = pos - index.start[text];
            bool same = true;
            for (qsizetype j = 0; j < m && same; ++j)
                same = upper[units[offset + j].unicode()] == upperNeedle[j].unicode();
            if (same)
                return row;
        }
        at = pos + 1;
    }
    return std::nullopt;
}

} // namespace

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

std::optional<int> FindRecordRow(const RecordTable &table, int currentRow,
                                 QStringView upperNeedle, bool findNext)
{
    const int n = table.RecordCount();
    if (upperNeedle.isEmpty() || n == 0)
        return std::nullopt;
    const int s = qBound(0, currentRow, n);
    if (!findNext && RowMatches(table, s, upperNeedle))
        return std::nullopt;
    const SearchIndex &index = searchIndexOf(table);
    if (const std::optional<int> below = findInRows(table, index, s + 1, n, upperNeedle))
        return below;
    return findInRows(table, index, 1, s - 1, upperNeedle);
}

namespace {

// A cheap first test before hashing a whole text: a bit per (length, first
// unit, last unit) of the sources that need a text. A source whose bit is not
// set equals none of them, so it is not hashed at all; hashing every source
// of a mostly translated table would read and mix every code unit.
class SourceFilter
{
public:
    void add(QStringView source) { m_bits[slot(source) / 64] |= bit(source); }
    bool mayContain(QStringView source) const { return (m_bits[slot(source) / 64] & bit(source)) != 0; }

private:
    static constexpr std::uint32_t Bits = 1u << 16;
    static std::uint32_t slot(QStringView s)
    {
        std::uint32_t key = std::uint32_t(s.size());
        if (!s.isEmpty())
            key ^= (std::uint32_t(s.front().unicode()) << 8) ^ (std::uint32_t(s.back().unicode()) << 20);
        return (key * 0x9E3779B1u) >> 16; // 0 .. Bits - 1
    }
    static std::uint64_t bit(QStringView s) { return std::uint64_t(1) << (slot(s) % 64); }

    std::array<std::uint64_t, Bits / 64> m_bits{};
};

} // namespace

QList<int> AutoFillSameRecords(RecordTable &table)
{
    QList<int> changed;
    const int n = table.RecordCount();
    if (n < 2)
        return changed;

    // Group the records that need a text by their source text. Keys are views
    // into the records' source texts, which this pass never changes.
    QHash<QStringView, int> groupBySource;
    QList<int> emptyRows;
    QList<int> groupOfEmpty;
    SourceFilter filter;
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        if (!r.dest.isEmpty())
            continue;
        filter.add(r.source);
        const int next = int(groupBySource.size());
        int &group = groupBySource[r.source];
        if (group == 0)
            group = next + 1; // 0 marks a key inserted just now
        emptyRows.append(row);
        groupOfEmpty.append(group - 1);
    }
    if (emptyRows.isEmpty() || emptyRows.size() == n)
        return changed;

    // The donor of a group is its lowest-numbered record that had a text
    // before anything was copied (0: none yet).
    QList<int> donorOfGroup(groupBySource.size(), 0);
    qsizetype groupsWithoutDonor = groupBySource.size();
    for (int row = 1; row <= n && groupsWithoutDonor > 0; ++row) {
        const TranslationRecord &r = table.record(row);
        if (r.dest.isEmpty() || !filter.mayContain(r.source))
            continue;
        const auto it = groupBySource.constFind(QStringView(r.source));
        if (it == groupBySource.constEnd() || donorOfGroup[it.value() - 1] != 0)
            continue;
        donorOfGroup[it.value() - 1] = row;
        --groupsWithoutDonor;
    }

    for (qsizetype i = 0; i < emptyRows.size(); ++i) {
        const int donor = donorOfGroup[groupOfEmpty[i]];
        if (donor == 0)
            continue;
        TranslationRecord &r = table.record(emptyRows[i]);
        r.dest = table.record(donor).dest;
        r.mark = MarkAutoFilled;
        changed.append(emptyRows[i]);
    }
    return changed;
}
