#pragma once
#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// The IDs seen so far, to find an ID given twice. An ID written as a plain
// decimal number (no sign, no leading zero) below 2^24, as language files
// number their strings, is a bit in a bitmap: in order, cheap to set and
// test. Other IDs go into an open-addressing table with the hash beside
// each entry, so a probe rarely reads a string. (With tens of thousands of
// units a node-based table's key comparisons were most of the read's time.)
class IdSet
{
public:
    // True when the ID was seen before; else records it.
    bool seenOrAdd(const QString &id)
    {
        if (const qint64 n = plainNumber(id); n >= 0) {
            const size_t word = size_t(n) >> 6;
            if (word >= m_numbers.size())
                m_numbers.resize(std::max(word + 1, 2 * m_numbers.size()), 0);
            const quint64 bit = quint64(1) << (n & 63);
            const bool seen = (m_numbers[word] & bit) != 0;
            m_numbers[word] |= bit;
            return seen;
        }
        if (2 * (m_entries.size() + 1) > m_slots.size())
            grow();
        const size_t hash = qHash(id, m_seed);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            if (slot == 0) {
                m_entries.push_back(Entry{hash, id});
                m_slots[i] = quint32(m_entries.size());
                return false;
            }
            const Entry &e = m_entries[slot - 1];
            if (e.hash == hash && e.id == id)
                return true;
        }
    }

private:
    struct Entry
    {
        size_t hash;
        QString id;
    };

    // The value of a plain decimal number below 2^24, else -1.
    static qint64 plainNumber(QStringView id)
    {
        const qsizetype n = id.size();
        if (n == 0 || n > 8 || (n > 1 && id[0] == u'0'))
            return -1;
        qint64 value = 0;
        for (const QChar c : id) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value < (qint64(1) << 24) ? value : -1;
    }

    void grow()
    {
        m_slots.assign(std::max<size_t>(16, 2 * m_slots.size()), 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t n = 0; n < m_entries.size(); ++n) {
            size_t i = m_entries[n].hash & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = quint32(n + 1);
        }
    }

    std::vector<quint64> m_numbers;
    size_t m_seed = QHashSeed::globalSeed();
    std::vector<Entry> m_entries;
    std::vector<quint32> m_slots;
};
