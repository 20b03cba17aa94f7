// The find box's search against the plainest search there is (each row's
// texts upper-cased and looked through in order), over tables built and
// changed the ways a session changes them: sources and translations read
// (in row order or not), single edits, writes through record(), destinations
// cleared, rows appended, the table emptied, copies changed apart. The keys the
// search keeps and its vector code must never change which row is found,
// nor read outside a text.
#include "FuzzSupport.h"
#include "records/Navigation.h"
#include "records/RecordTable.h"
#include "records/SearchIndex.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Units that make searches interesting: both ASCII cases and the bounds of
// the letters, units whose upper case is ASCII (dotless i, long s), ß, the
// Kelvin sign, é/É beside ŋ (their keys are equal), a surrogate pair, NUL
// and the values where signed and unsigned comparisons of units part.
constexpr char16_t Alphabet[] = {u'a', u'A', u'z', u'Z', u'`', u'{', u's', u'S', u'i', u'I', u'1', u' ',
                                 0x0131, 0x017F, 0x00DF, 0x212A, 0x00E9, 0x00C9, 0x014B, 0xD801,
                                 0xDC28, 0x0000, 0x007F, 0x0080, 0x7FFF, 0x8000, 0xFF80, 0xFFFF};
constexpr std::uint32_t AlphabetSize = sizeof Alphabet / sizeof Alphabet[0];

QString textFrom(FuzzBytes &in, int maxLength)
{
    const int length = int(in.below(std::uint32_t(maxLength) + 1));
    // Few letters make matches common; raw units cover everything else.
    const std::uint32_t letters = 2 + in.below(AlphabetSize - 1);
    const bool raw = in.u8() % 8 == 0;
    QString text;
    for (int i = 0; i < length && !in.empty(); ++i)
        text.append(QChar(raw ? char16_t(in.u16()) : Alphabet[in.u8() % letters]));
    return text;
}

int rowByRow(const RecordTable &t, int current, const QString &needle, bool findNext)
{
    const int n = t.RecordCount();
    if (needle.isEmpty() || n == 0)
        return -1;
    const int s = qBound(0, current, n);
    if (!findNext && RowMatches(t, s, needle))
        return -1;
    for (int row = s + 1; row <= n; ++row)
        if (RowMatches(t, row, needle))
            return row;
    for (int row = 1; row < s; ++row)
        if (RowMatches(t, row, needle))
            return row;
    return -1;
}

void checkSearch(FuzzBytes &in, const RecordTable &t)
{
    QString needle;
    const int rows = t.RecordCount();
    if (rows > 0 && in.flag()) {
        // A piece of a row's texts, possibly running into the next row's ID.
        const int row = 1 + int(in.below(std::uint32_t(rows)));
        const QString across = t.record(row).source + t.record(row).dest
            + (row < rows ? t.record(row + 1).id : QString());
        if (!across.isEmpty())
            needle = across.mid(int(in.below(std::uint32_t(across.size()))), 1 + int(in.below(40)));
    } else {
        needle = textFrom(in, 8);
    }
    needle = UpperCased(needle);
    const int current = int(in.below(std::uint32_t(rows) + 2));
    const bool findNext = in.flag();
    const int found = FindRecordRow(t, current, needle, findNext).value_or(-1);
    FUZZ_CHECK(found == rowByRow(t, current, needle, findNext),
               QStringLiteral("\"%1\" from row %2 of %3").arg(needle).arg(current).arg(rows));
}

// Both ways of making keys agree, and both ways of scanning them find what
// a plain search of the keys finds.
void checkKeys(FuzzBytes &in, const QString &text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    std::vector<char> wide(size_t(n) + 1, '\x55');
    std::vector<char> portable(size_t(n) + 1, '\x55');
    SearchKeys::keys(wide.data(), units, n);
    SearchKeys::keysPortable(portable.data(), units, n);
    FUZZ_CHECK(wide == portable, text);
    if (n == 0)
        return;
    const qsizetype from = in.below(std::uint32_t(n));
    const qsizetype to = from + in.below(std::uint32_t(n - from) + 1);
    const qsizetype m = 1 + in.below(8);
    std::vector<char> needle(static_cast<size_t>(m));
    const qsizetype at = in.below(std::uint32_t(n));
    for (qsizetype j = 0; j < m; ++j)
        needle[size_t(j)] = at + j < n ? wide[size_t(at + j)] : char(in.u8());
    qsizetype expected = -1;
    for (qsizetype s = from; s + m <= to && expected < 0; ++s)
        if (std::equal(needle.begin(), needle.end(), wide.begin() + s))
            expected = s;
    FUZZ_CHECK(SearchKeys::find(wide.data(), from, to, needle.data(), m) == expected, text);
    FUZZ_CHECK(SearchKeys::findPortable(wide.data(), from, to, needle.data(), m) == expected, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    RecordTable t;
    if (in.flag())
        t.KeepSearchKeys();
    const int rows = int(in.below(40));
    if (in.flag())
        t.reserve(rows, ColSource, qsizetype(in.below(200)));
    for (int row = 1; row <= rows; ++row) {
        const QString text = textFrom(in, 80);
        checkKeys(in, text);
        if (row % 2)
            t.AddLanguageString(true, row, text);
        else
            t.AddLanguageString(true, QString::number(row), text);
    }
    std::vector<int> order;
    for (int row = 1; row <= rows; ++row)
        if (in.flag())
            order.push_back(row);
    if (in.flag())
        std::reverse(order.begin(), order.end());
    for (const int row : order)
        t.AddLanguageString(false, row, in.flag() ? t.record(row).source : textFrom(in, 80));

    for (int step = 0; step < 200 && !in.empty(); ++step) {
        const int n = t.RecordCount();
        const int row = n > 0 ? 1 + int(in.below(std::uint32_t(n))) : 0;
        switch (in.u8() % 10) {
        case 0:
        case 1:
        case 2: checkSearch(in, t); break;
        case 3:
            if (row > 0)
                t.SetCellText(row, int(in.below(3)), textFrom(in, 80));
            break;
        case 4:
            if (row > 0)
                t.record(row).dest = textFrom(in, 80);
            break;
        case 5: t.ClearDestinations(); break;
        case 6: t.AddLanguageString(true, n + 1, textFrom(in, 80)); break;
        case 7:
            if (row > 0)
                t.AddLanguageString(false, row, textFrom(in, 80));
            break;
        case 8: t.clear(); break;
        default: {
            // A copy searched, changed, searched; the original must not notice.
            RecordTable copy = t;
            checkSearch(in, copy);
            if (row > 0)
                copy.SetCellText(row, ColDest, textFrom(in, 80));
            copy.AddLanguageString(true, n + 1, textFrom(in, 80));
            checkSearch(in, copy);
            checkSearch(in, t);
            break;
        }
        }
    }
    return 0;
}
