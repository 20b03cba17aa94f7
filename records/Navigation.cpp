#include "records/Navigation.h"
#include <QHash>
#include <array>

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

bool ContainsUpperCased(QStringView text, QStringView upperNeedle)
{
    const qsizetype m = upperNeedle.size();
    const qsizetype n = text.size();
    if (m == 0 || m > n)
        return false;
    const auto &upper = upperTable().map;
    const char16_t *hay = text.utf16();
    const char16_t *needle = upperNeedle.utf16();
    const char16_t first = needle[0];
    const qsizetype lastStart = n - m;
    for (qsizetype i = 0; i <= lastStart; ++i) {
        if (upper[hay[i]] != first)
            continue;
        qsizetype j = 1;
        while (j < m && upper[hay[i + j]] == needle[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool RowMatches(const RecordTable &table, int row, QStringView upperNeedle)
{
    if (row < 1 || row > table.RecordCount() || upperNeedle.isEmpty())
        return false;
    const TranslationRecord &r = table.record(row);
    return ContainsUpperCased(r.id, upperNeedle) || ContainsUpperCased(r.source, upperNeedle)
        || ContainsUpperCased(r.dest, upperNeedle);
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
    for (int row = s + 1; row <= n; ++row) {
        if (RowMatches(table, row, upperNeedle))
            return row;
    }
    for (int row = 1; row < s; ++row) {
        if (RowMatches(table, row, upperNeedle))
            return row;
    }
    return std::nullopt;
}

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
    for (int row = 1; row <= n; ++row) {
        const TranslationRecord &r = table.record(row);
        if (!r.dest.isEmpty())
            continue;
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
        if (r.dest.isEmpty())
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
