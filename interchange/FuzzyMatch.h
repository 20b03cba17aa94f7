#pragma once
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

// Finding, for a new source text, the most similar text among the sources
// an earlier translation was made for.
//
// Similarity is 2 * (common subsequence) / (length of both), in UTF-16 code
// units: 1 for equal texts, 0 for texts without a common character. A match
// must score above Threshold, as gettext's merge tool requires; a lower one
// proposes translations of unrelated strings.
namespace FuzzyMatch {

constexpr double Threshold = 0.6;

double similarity(QStringView a, QStringView b);

// A cheap ceiling on the common subsequence of two texts: a unit the two
// share falls in the same of 64 classes in both, so they share at most the
// smaller count of each class. Counts stop at 255, which is as good as the
// real count against a text with no more than that in any class (exact).
struct UnitClasses
{
    alignas(16) std::array<std::uint8_t, 64> count{};
    bool exact = true;

    static UnitClasses of(QStringView text);
    // At least the length of any common subsequence of the two texts, where
    // this one is exact.
    int ceilingWith(const UnitClasses &other) const;
};

// The texts to search. Of two equally similar texts the one added first
// wins, except that the entry of the same string (preferred) wins over an
// equally similar other one, as a tiny bonus does in gettext.
class Index
{
public:
    // Texts are referenced, not copied: they must outlive the index.
    void add(const QString *text);
    // Builds the n-gram lists; add() after build() is not allowed.
    void build();

    // The position (in add order) of the best text above Threshold, or -1.
    int best(QStringView query, int preferred = -1) const;

    int size() const { return int(m_texts.size()); }

private:
    std::vector<const QString *> m_texts;
    // Each n-gram (four code units) to the ascending positions holding it:
    // an open-addressing table of the n-grams, each with its run of
    // positions in one array, so the lists cost no allocation each.
    struct Gram
    {
        std::uint64_t key = 0;
        size_t begin = 0;
        std::uint32_t count = 0; // 0: an empty slot
        int last = -1;           // the last text counted, while building
    };
    size_t slotOf(std::uint64_t key) const;
    const Gram *findGram(std::uint64_t key) const;
    Gram &gramSlot(std::uint64_t key);
    std::vector<Gram> m_gramTable;
    std::vector<int> m_gramPositions;
    size_t m_gramsUsed = 0;
    // Short texts by length: too few n-grams to be found by them.
    std::vector<std::vector<int>> m_shortByLength;
    // Equal texts need no comparison at all.
    QHash<QString, int> m_exact;
    // Lengths side by side: most candidates are ruled out by length alone,
    // and most of the rest by their unit classes, before the exact
    // comparison.
    std::vector<qsizetype> m_lengths;
    std::vector<UnitClasses> m_classes;
    mutable std::vector<std::uint32_t> m_counts;
    mutable std::vector<int> m_touched;
};

} // namespace FuzzyMatch
