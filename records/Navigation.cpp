#include "records/Navigation.h"
#include "records/SearchIndex.h"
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

QString UpperCased(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const auto &upper = SearchKeys::upperCase();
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
    const auto &upper = SearchKeys::upperCase();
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

namespace {

const QString &searchedText(const TranslationRecord &r, int field)
{
    return field == ColID ? r.id : field == ColSource ? r.source : r.dest;
}

// The search's keys of the table, each field made where the table did not
// keep it, and what a kept field left for later made now.
const SearchIndex &searchIndexOf(const RecordTable &table)
{
    std::shared_ptr<SearchIndex> &cache = table.searchCache();
    if (!cache)
        cache = std::make_shared<SearchIndex>();
    const int n = table.RecordCount();
    for (int field = ColID; field <= ColDest; ++field) {
        SearchIndex::Field &keys = cache->fields[size_t(field)];
        if (keys.kept) {
            keys.settle();
            continue;
        }
        keys.restart();
        keys.start.reserve(size_t(n) + 1);
        for (int row = 1; row <= n; ++row)
            keys.append(searchedText(table.record(row), field));
    }
    return *cache;
}

// The first record from firstRow to lastRow (inclusive) whose text in the
// field holds the needle. Rows changed since their keys were made are looked
// at in their texts, the others in the keys: there a match that runs from
// one text into the next, or whose units differ from the needle's, is no
// match, and the scan goes on from the key after its start.
std::optional<int> findInField(const RecordTable &table, const SearchIndex::Field &keys, int field, int firstRow,
                               int lastRow, QStringView upperNeedle, const char *needleKeys)
{
    std::optional<int> changedMatch;
    for (const int row : keys.changed) {
        if (row > lastRow)
            break;
        if (row >= firstRow && ContainsUpperCased(searchedText(table.record(row), field), upperNeedle)) {
            changedMatch = row;
            lastRow = row - 1; // the keys need only be looked at above it
            break;
        }
    }
    // Rows after the field's last hold empty texts there.
    const int lastKept = std::min(lastRow, keys.rows());
    const qsizetype m = upperNeedle.size();
    const auto &upper = SearchKeys::upperCase();
    if (firstRow <= lastKept) {
        const qsizetype to = keys.start[size_t(lastKept)];
        qsizetype at = keys.start[size_t(firstRow - 1)];
        while (to - at >= m) {
            const qsizetype pos = SearchKeys::find(keys.keys.get(), at, to, needleKeys, m);
            if (pos < 0)
                break;
            // The row holding pos: the last one starting at or before it (an
            // empty text starts where the next one does and holds nothing).
            const auto next = std::upper_bound(keys.start.begin(), keys.start.end(), pos);
            const int row = int(next - keys.start.begin());
            const QString &units = searchedText(table.record(row), field);
            const qsizetype offset = pos - keys.start[size_t(row - 1)];
            // A changed row's stale keys may point anywhere in its text, or
            // past it; whatever the units then show is what the text holds.
            if (pos + m <= *next && offset + m <= units.size()
                && matchesAt(reinterpret_cast<const char16_t *>(units.utf16()), offset, upperNeedle.utf16(), m, upper))
                return row;
            at = pos + 1;
        }
    }
    return changedMatch;
}

// The first record from firstRow to lastRow with a text holding the needle.
// Sources are looked at first (most matches are there); the other fields
// then only up to the row before the one found.
std::optional<int> findInRows(const RecordTable &table, const SearchIndex &index, int firstRow, int lastRow,
                              QStringView upperNeedle)
{
    QVarLengthArray<char, 64> needleKeys(upperNeedle.size());
    for (qsizetype j = 0; j < upperNeedle.size(); ++j)
        needleKeys[j] = SearchKeys::keyOfUpper(upperNeedle[j].unicode());
    std::optional<int> found;
    for (const int field : {ColSource, ColDest, ColID}) {
        const int last = found ? *found - 1 : lastRow;
        if (const std::optional<int> row = findInField(table, index.fields[size_t(field)], field, firstRow, last,
                                                       upperNeedle, needleKeys.constData()))
            found = row;
    }
    return found;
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
