#include "records/Navigation.h"
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>
#include <vector>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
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

// The keys of n units into dst. Most texts are ASCII, whose only units with
// another upper case are a to z: eight such units are mapped in vector code;
// any eight holding a unit from 0x80 on go through the table.
void keysInto(char *dst, const char16_t *src, qsizetype n, const std::array<char16_t, 0x10000> &upper)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i beforeA = _mm_set1_epi16(short(u'a' - 1));
    const __m128i afterZ = _mm_set1_epi16(short(u'z' + 1));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    // Below 0x80 the signed comparisons order the units as numbers, and
    // packing to bytes keeps every value.
    const auto upperAscii = [&](__m128i v) {
        const __m128i small = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        return _mm_sub_epi16(v, _mm_and_si128(small, caseBit));
    };
    // Sixteen units at a time while they are all ASCII, which is most text.
    while (i + 16 <= n) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(v0, v1), nonAscii), _mm_setzero_si128()))
            != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(upperAscii(v0), upperAscii(v1)));
        i += 16;
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128())) != 0xFFFF) {
            for (qsizetype j = i; j < i + 8; ++j)
                dst[j] = keyOf(upper[src[j]]);
            continue;
        }
        const __m128i up = upperAscii(v);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(up, up));
    }
#endif
    for (; i < n; ++i)
        dst[i] = keyOf(upper[src[i]]);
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
    const auto &upper = upperTable().map;
    qsizetype at = 0;
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        for (size_t field = 0; field < TextsPerRow; ++field) {
            const QString &text = searchedText(r, field);
            index->start.push_back(at);
            keysInto(index->keys.get() + at, reinterpret_cast<const char16_t *>(text.constData()), text.size(), upper);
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
qsizetype findKeys(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m)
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
