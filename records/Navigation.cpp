#include "records/Navigation.h"
#include <QHash>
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
// in row order), upper-cased unit by unit and laid end to end. A keystroke
// is then one plain scan of one block instead of upper-casing every unit of
// three heap strings per row; equal units compare as the upper-cased texts
// did, so the matches are those of RowMatches.
struct SearchIndex
{
    QString upper;
    // Where text k (record k / 3 + 1, field k % 3) starts; one more entry
    // marks the end of the last text.
    std::vector<qsizetype> start;
};

namespace {

constexpr int TextsPerRow = 3;

// The upper case of n units into dst. Most texts are ASCII, whose only
// units with another upper case are a to z: eight such units are mapped in
// vector code; any eight holding a unit from 0x80 on go through the table.
void upperCaseInto(char16_t *dst, const char16_t *src, qsizetype n, const std::array<char16_t, 0x10000> &upper)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i beforeA = _mm_set1_epi16(short(u'a' - 1));
    const __m128i afterZ = _mm_set1_epi16(short(u'z' + 1));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128())) != 0xFFFF) {
            for (qsizetype j = i; j < i + 8; ++j)
                dst[j] = upper[src[j]];
            continue;
        }
        // Below 0x80 the signed comparisons order the units as numbers.
        const __m128i small = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_sub_epi16(v, _mm_and_si128(small, caseBit)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = upper[src[i]];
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
    index->upper = QString(total, Qt::Uninitialized);
    const auto &upper = upperTable().map;
    char16_t *dst = reinterpret_cast<char16_t *>(index->upper.data());
    qsizetype at = 0;
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        for (const QString *text : {&r.id, &r.source, &r.dest}) {
            index->start.push_back(at);
            const auto *src = reinterpret_cast<const char16_t *>(text->constData());
            upperCaseInto(dst + at, src, text->size(), upper);
            at += text->size();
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

// The first start in from..to - m of the m units of needle (m >= 1), or -1.
// Starts are sifted eight at a time by their first two units; the copy is
// already upper-cased, so plain equality decides.
qsizetype findUnits(const char16_t *hay, qsizetype from, qsizetype to, const char16_t *needle, qsizetype m)
{
    const qsizetype lastStart = to - m;
    qsizetype i = from;
    const auto matchesAt = [&](qsizetype at) {
        return std::equal(needle + 1, needle + m, hay + at + 1);
    };
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i second = _mm_set1_epi16(short(m > 1 ? needle[1] : 0));
    // The last lane's start is at most lastStart, so a second-unit load
    // ends at most at lastStart + 8 <= to + 7 - m; with m >= 2 it stays
    // inside the text, and with m == 1 it is not made.
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        __m128i hit = _mm_cmpeq_epi16(a, first);
        if (m > 1) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + 1));
            hit = _mm_and_si128(hit, _mm_cmpeq_epi16(b, second));
        }
        for (auto bits = unsigned(_mm_movemask_epi8(hit)) & 0x5555u; bits != 0; bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits) / 2;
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
// the needle. A hit that runs from one text into the next is no match; the
// scan goes on from the unit after its start.
std::optional<int> findInRows(const SearchIndex &index, int firstRow, int lastRow, QStringView upperNeedle)
{
    if (firstRow > lastRow)
        return std::nullopt;
    const qsizetype from = index.start[size_t(firstRow - 1) * TextsPerRow];
    const qsizetype to = index.start[size_t(lastRow) * TextsPerRow];
    const auto *all = reinterpret_cast<const char16_t *>(index.upper.constData());
    const auto *needle = reinterpret_cast<const char16_t *>(upperNeedle.data());
    qsizetype at = from;
    while (to - at >= upperNeedle.size()) {
        const qsizetype pos = findUnits(all, at, to, needle, upperNeedle.size());
        if (pos < 0)
            return std::nullopt;
        // The text holding pos: the last one starting at or before it (an
        // empty text starts where the next one does and holds nothing).
        const auto next = std::upper_bound(index.start.begin(), index.start.end(), pos);
        const auto text = size_t(next - index.start.begin()) - 1;
        if (pos + upperNeedle.size() <= *next)
            return int(text / TextsPerRow) + 1;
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
    if (const std::optional<int> below = findInRows(index, s + 1, n, upperNeedle))
        return below;
    return findInRows(index, 1, s - 1, upperNeedle);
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
