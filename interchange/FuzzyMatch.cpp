#include "interchange/FuzzyMatch.h"

#include <algorithm>
#include <bit>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FuzzyMatch {

namespace {

constexpr int GramLength = 4;
// Queries this short have at most a few n-grams; they are compared with
// every text of a length that could still be similar enough.
constexpr int ShortQuery = 6;
// The longest text a short query can be similar to: 2 * l / (l + L) > 0.6
// holds only for L < l * (2 / 0.6 - 1).
constexpr int ShortTextMax = ShortQuery * 7 / 3;
// How many of the texts sharing n-grams with a query are compared exactly.
constexpr size_t ComparedAtLeast = 256;
constexpr size_t ComparedShare = 16;

std::uint64_t gramKey(const QChar *p)
{
    return (std::uint64_t(p[0].unicode()) << 48) | (std::uint64_t(p[1].unicode()) << 32)
        | (std::uint64_t(p[2].unicode()) << 16) | p[3].unicode();
}

// Where an n-gram's search in the table starts.
size_t gramHome(std::uint64_t key, size_t mask)
{
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The longest common subsequence of a fixed pattern and any text, by the
// bit-parallel method: one pass over the text, (|pattern| / 64) words per
// character, whatever the texts hold.
class Pattern
{
public:
    explicit Pattern(QStringView pattern) : m_length(int(pattern.size())), m_words((pattern.size() + 63) / 64)
    {
        std::fill(std::begin(m_ascii), std::end(m_ascii), -1);
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const char16_t c = pattern[i].unicode();
            int slot = c < 128 ? m_ascii[c] : m_other.value(c, -1);
            if (slot < 0) {
                slot = int(m_masks.size() / size_t(m_words));
                m_masks.resize(m_masks.size() + size_t(m_words), 0);
                if (c < 128)
                    m_ascii[c] = slot;
                else
                    m_other.insert(c, slot);
            }
            m_masks[size_t(slot) * size_t(m_words) + size_t(i / 64)] |= std::uint64_t(1) << (i % 64);
        }
        m_row.resize(size_t(m_words));
    }

    int length() const { return m_length; }

    int commonLength(QStringView text) const
    {
        if (m_length == 0 || text.isEmpty())
            return 0;
        std::fill(m_row.begin(), m_row.end(), ~std::uint64_t(0));
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            const int slot = c < 128 ? m_ascii[c] : m_other.value(c, -1);
            if (slot < 0)
                continue; // no match anywhere: the row stays as it is
            const std::uint64_t *mask = &m_masks[size_t(slot) * size_t(m_words)];
            std::uint64_t carry = 0;
            for (int w = 0; w < m_words; ++w) {
                const std::uint64_t v = m_row[size_t(w)];
                const std::uint64_t u = v & mask[w];
                const std::uint64_t partial = v + u;
                const std::uint64_t sum = partial + carry;
                carry = (partial < v || sum < partial) ? 1 : 0;
                m_row[size_t(w)] = sum | (v & ~mask[w]);
            }
        }
        int zeros = 0;
        for (int w = 0; w < m_words; ++w) {
            std::uint64_t v = ~m_row[size_t(w)];
            if (w == m_words - 1 && m_length % 64 != 0)
                v &= (std::uint64_t(1) << (m_length % 64)) - 1;
            zeros += std::popcount(v);
        }
        return zeros;
    }

    double similarity(QStringView text) const
    {
        const qsizetype total = m_length + text.size();
        if (total == 0)
            return 1.0;
        return 2.0 * commonLength(text) / double(total);
    }

private:
    int m_length;
    int m_words;
    int m_ascii[128];
    QHash<char16_t, int> m_other;
    std::vector<std::uint64_t> m_masks;
    mutable std::vector<std::uint64_t> m_row;
};

// Whether a text of length b can be similar enough to one of length a at
// all: the common part is at most the shorter one.
bool lengthsAllow(qsizetype a, qsizetype b, double bound)
{
    const qsizetype total = a + b;
    return total == 0 || 2.0 * double(std::min(a, b)) / double(total) > bound;
}

// Letters of either case, digits and the space each a class of their own,
// the rest of ASCII one more; every other unit spread over all 64.
struct ClassTable
{
    std::array<std::uint8_t, 128> ascii{};
    ClassTable()
    {
        for (int c = 0; c < 128; ++c) {
            std::uint8_t k = 63;
            if (c >= 'a' && c <= 'z')
                k = std::uint8_t(c - 'a');
            else if (c >= 'A' && c <= 'Z')
                k = std::uint8_t(26 + c - 'A');
            else if (c >= '0' && c <= '9')
                k = std::uint8_t(52 + c - '0');
            else if (c == ' ')
                k = 62;
            ascii[size_t(c)] = k;
        }
    }
};

int classOf(char16_t c)
{
    static const ClassTable table;
    return c < 128 ? table.ascii[c] : int((std::uint32_t(c) * 0x9E3779B1u) >> 26);
}

} // namespace

UnitClasses UnitClasses::of(QStringView text)
{
    UnitClasses out;
    std::array<qsizetype, 64> counts{};
    for (const QChar ch : text)
        ++counts[size_t(classOf(ch.unicode()))];
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] > 255)
            out.exact = false;
        out.count[k] = std::uint8_t(std::min<qsizetype>(counts[k], 255));
    }
    return out;
}

int UnitClasses::ceilingWith(const UnitClasses &other) const
{
#if defined(__SSE2__)
    __m128i sum = _mm_setzero_si128();
    for (size_t k = 0; k < count.size(); k += 16) {
        const __m128i mine = _mm_load_si128(reinterpret_cast<const __m128i *>(count.data() + k));
        const __m128i theirs = _mm_load_si128(reinterpret_cast<const __m128i *>(other.count.data() + k));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_min_epu8(mine, theirs), _mm_setzero_si128()));
    }
    return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
#else
    int sum = 0;
    for (size_t k = 0; k < count.size(); ++k)
        sum += std::min(count[k], other.count[k]);
    return sum;
#endif
}

double similarity(QStringView a, QStringView b)
{
    return Pattern(a).similarity(b);
}

void Index::add(const QString *text)
{
    m_texts.push_back(text);
}

// The slot holding key, or the empty slot where it would go.
size_t Index::slotOf(std::uint64_t key) const
{
    const size_t mask = m_gramTable.size() - 1;
    size_t at = gramHome(key, mask);
    while (m_gramTable[at].count != 0 && m_gramTable[at].key != key)
        at = (at + 1) & mask;
    return at;
}

const Index::Gram *Index::findGram(std::uint64_t key) const
{
    if (m_gramTable.empty())
        return nullptr;
    const Gram &g = m_gramTable[slotOf(key)];
    return g.count != 0 ? &g : nullptr;
}

// The slot of key, taken if it is new; the table grows before it is more
// than four fifths full.
Index::Gram &Index::gramSlot(std::uint64_t key)
{
    if (5 * (m_gramsUsed + 1) > 4 * m_gramTable.size()) {
        std::vector<Gram> old(std::max<size_t>(64, 2 * m_gramTable.size()));
        old.swap(m_gramTable);
        for (const Gram &g : old)
            if (g.count != 0)
                m_gramTable[slotOf(g.key)] = g;
    }
    Gram &g = m_gramTable[slotOf(key)];
    if (g.count == 0) {
        g.key = key;
        ++m_gramsUsed;
    }
    return g;
}

void Index::build()
{
    m_exact.clear();
    m_shortByLength.assign(ShortTextMax + 1, {});
    m_gramTable.clear();
    m_gramPositions.clear();
    m_gramsUsed = 0;
    // First how many texts hold each n-gram (a text once however often it
    // holds it), then the texts themselves in the runs that makes.
    qsizetype grams = 0;
    for (const QString *text : m_texts)
        grams += std::max<qsizetype>(0, text->size() - GramLength + 1);
    // Most n-grams recur: room for a quarter of them as distinct at first.
    m_gramTable.resize(std::bit_ceil(size_t(std::max<qsizetype>(64, grams / 4))));
    for (int pos = 0; pos < int(m_texts.size()); ++pos) {
        const QString &text = *m_texts[size_t(pos)];
        if (text.size() <= ShortTextMax)
            m_shortByLength[size_t(text.size())].push_back(pos);
        for (qsizetype i = 0; i + GramLength <= text.size(); ++i) {
            Gram &g = gramSlot(gramKey(text.constData() + i));
            if (g.last != pos) {
                g.last = pos;
                ++g.count;
            }
        }
    }
    size_t next = 0;
    for (Gram &g : m_gramTable) {
        g.begin = next;
        next += g.count;
        g.last = -1;
    }
    m_gramPositions.resize(next);
    for (int pos = 0; pos < int(m_texts.size()); ++pos) {
        const QString &text = *m_texts[size_t(pos)];
        for (qsizetype i = 0; i + GramLength <= text.size(); ++i) {
            // Counted above, so it is there.
            Gram &g = m_gramTable[slotOf(gramKey(text.constData() + i))];
            if (g.last != pos) {
                g.last = pos;
                m_gramPositions[g.begin++] = pos;
            }
        }
    }
    // Each run's start went along with its filling: put it back.
    for (Gram &g : m_gramTable)
        g.begin -= g.count;
    // QHash::insert replaces: walk back so the first equal text is the one kept.
    for (int pos = int(m_texts.size()) - 1; pos >= 0; --pos)
        m_exact.insert(*m_texts[size_t(pos)], pos);
    m_counts.assign(m_texts.size(), 0);
    m_lengths.resize(m_texts.size());
    m_classes.resize(m_texts.size());
    for (size_t pos = 0; pos < m_texts.size(); ++pos) {
        m_lengths[pos] = m_texts[pos]->size();
        m_classes[pos] = UnitClasses::of(*m_texts[pos]);
    }
}

int Index::best(QStringView query, int preferred) const
{
    if (m_texts.empty())
        return -1;
    // Equal texts score 1, which nothing beats but the preferred entry's bonus.
    if (preferred >= 0 && QStringView(*m_texts[size_t(preferred)]) == query)
        return preferred;
    if (const auto it = m_exact.constFind(query.toString()); it != m_exact.constEnd())
        return *it;

    // The texts that share the most n-grams with the query, ranked.
    m_touched.clear();
    std::vector<std::uint64_t> grams;
    grams.reserve(size_t(std::max<qsizetype>(0, query.size() - GramLength + 1)));
    for (qsizetype i = 0; i + GramLength <= query.size(); ++i)
        grams.push_back(gramKey(query.constData() + i));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    for (const std::uint64_t key : grams) {
        const Gram *g = findGram(key);
        if (!g)
            continue;
        for (const int pos : std::span(m_gramPositions.data() + g->begin, g->count)) {
            if (m_counts[size_t(pos)]++ == 0)
                m_touched.push_back(pos);
        }
    }
    // Ranked by one number each: more shared n-grams first, then the
    // earlier text.
    std::vector<std::uint64_t> ranked;
    ranked.reserve(m_touched.size());
    for (const int pos : m_touched) {
        ranked.push_back((std::uint64_t(~m_counts[size_t(pos)]) << 32) | std::uint32_t(pos));
        m_counts[size_t(pos)] = 0;
    }
    // The n-gram count ranks only roughly (short texts share fewer), and an
    // exact comparison costs about as much as counting one n-gram's list,
    // so a generous share of the ranked texts is compared.
    // Best first, so that a good match found early makes the length check
    // skip most of the rest.
    const size_t few = std::min(ranked.size(), std::max<size_t>(ComparedAtLeast, m_texts.size() / ComparedShare));
    if (few < ranked.size()) {
        std::nth_element(ranked.begin(), ranked.begin() + qsizetype(few), ranked.end());
        ranked.resize(few);
    }
    std::sort(ranked.begin(), ranked.end());

    std::vector<int> candidates;
    candidates.reserve(ranked.size() + 16);
    for (const std::uint64_t r : ranked)
        candidates.push_back(int(std::uint32_t(r)));
    if (query.size() <= ShortQuery) {
        for (int len = 0; len <= ShortTextMax; ++len)
            if (lengthsAllow(query.size(), len, Threshold))
                candidates.insert(candidates.end(), m_shortByLength[size_t(len)].begin(),
                                  m_shortByLength[size_t(len)].end());
    }
    if (preferred >= 0)
        candidates.push_back(preferred);

    // A tiny bonus for the preferred entry, as gettext gives the entry of
    // the same context; otherwise the first of equally similar texts wins.
    constexpr double Bonus = 0.00001;
    const Pattern pattern(query);
    const UnitClasses queryClasses = UnitClasses::of(query);
    int bestPos = -1;
    double bestScore = Threshold;
    for (const int pos : candidates) {
        const double bonus = pos == preferred ? Bonus : 0.0;
        if (!lengthsAllow(query.size(), m_lengths[size_t(pos)], bestScore - bonus))
            continue;
        // The score the text could reach at most, reckoned as the score
        // itself is: below the best so far, it can neither beat nor tie it.
        const qsizetype total = query.size() + m_lengths[size_t(pos)];
        if (queryClasses.exact && total > 0
            && 2.0 * queryClasses.ceilingWith(m_classes[size_t(pos)]) / double(total) + bonus < bestScore)
            continue;
        const double score = pattern.similarity(*m_texts[size_t(pos)]) + bonus;
        if (score > bestScore || (score == bestScore && bestPos >= 0 && pos < bestPos)) {
            bestScore = score;
            bestPos = pos;
        }
    }
    return bestPos;
}

} // namespace FuzzyMatch
