#include "interchange/FuzzyMatch.h"

#include <algorithm>
#include <bit>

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

} // namespace

double similarity(QStringView a, QStringView b)
{
    return Pattern(a).similarity(b);
}

void Index::add(const QString *text)
{
    m_texts.push_back(text);
}

void Index::build()
{
    m_grams.clear();
    m_exact.clear();
    m_shortByLength.assign(ShortTextMax + 1, {});
    m_grams.reserve(qsizetype(m_texts.size()) * 4);
    for (int pos = 0; pos < int(m_texts.size()); ++pos) {
        const QString &text = *m_texts[size_t(pos)];
        if (text.size() <= ShortTextMax)
            m_shortByLength[size_t(text.size())].push_back(pos);
        for (qsizetype i = 0; i + GramLength <= text.size(); ++i) {
            std::vector<int> &list = m_grams[gramKey(text.constData() + i)];
            if (list.empty() || list.back() != pos)
                list.push_back(pos);
        }
    }
    // QHash::insert replaces: walk back so the first equal text is the one kept.
    for (int pos = int(m_texts.size()) - 1; pos >= 0; --pos)
        m_exact.insert(*m_texts[size_t(pos)], pos);
    m_counts.assign(m_texts.size(), 0);
    m_lengths.resize(m_texts.size());
    for (size_t pos = 0; pos < m_texts.size(); ++pos)
        m_lengths[pos] = m_texts[pos]->size();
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
    for (const std::uint64_t g : grams) {
        const auto it = m_grams.constFind(g);
        if (it == m_grams.constEnd())
            continue;
        for (const int pos : *it) {
            if (m_counts[size_t(pos)]++ == 0)
                m_touched.push_back(pos);
        }
    }
    std::vector<std::pair<std::uint32_t, int>> ranked;
    ranked.reserve(m_touched.size());
    for (const int pos : m_touched) {
        ranked.emplace_back(m_counts[size_t(pos)], pos);
        m_counts[size_t(pos)] = 0;
    }
    // The n-gram count ranks only roughly (short texts share fewer), and an
    // exact comparison costs about as much as counting one n-gram's list,
    // so a generous share of the ranked texts is compared.
    // Best first, so that a good match found early makes the length check
    // skip most of the rest.
    const size_t few = std::min(ranked.size(), std::max<size_t>(ComparedAtLeast, m_texts.size() / ComparedShare));
    const auto byCount = [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
    if (few < ranked.size()) {
        std::nth_element(ranked.begin(), ranked.begin() + qsizetype(few), ranked.end(), byCount);
        ranked.resize(few);
    }
    std::sort(ranked.begin(), ranked.end(), byCount);

    std::vector<int> candidates;
    candidates.reserve(ranked.size() + 16);
    for (const auto &r : ranked)
        candidates.push_back(r.second);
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
    int bestPos = -1;
    double bestScore = Threshold;
    for (const int pos : candidates) {
        const double bonus = pos == preferred ? Bonus : 0.0;
        if (!lengthsAllow(query.size(), m_lengths[size_t(pos)], bestScore - bonus))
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
