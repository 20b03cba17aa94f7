#pragma once
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The search's one byte per code unit: units with the same (simple) upper
// case get the same key, and ASCII keeps its upper case, so every match of
// an upper-cased needle shows up as a match of its keys (which is then
// checked on the units themselves). Keys of n units into dst; the first
// start in from..to - m of the m keys of needle, or -1. The processor's
// widest way, and the portable one it must agree with.
namespace SearchKeys {
// The simple upper case of every code unit.
const std::array<char16_t, 0x10000> &upperCase();
char keyOfUpper(char16_t upperUnit);
void keys(char *dst, const char16_t *src, qsizetype n);
void keysPortable(char *dst, const char16_t *src, qsizetype n);
qsizetype find(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m);
qsizetype findPortable(const char *hay, qsizetype from, qsizetype to, const char *needle, qsizetype m);
} // namespace SearchKeys

// What the search keeps between keystrokes: the keys of a table's searched
// texts, one field (ID, source, destination) at a time, the rows' texts end
// to end, so a keystroke is one scan of a few blocks. A kept field holds
// (once settled) the keys of rows 1 to rows() as their texts are now, and
// every row after those has an empty text in that field, except for the
// rows it lists as changed; a field not kept is made anew by the next
// search. The table keeps fields up to date while texts arrive in row order
// (a file being read), notes the rows of single edits, and lets go of a
// field when its texts change any other way.
struct SearchIndex
{
    struct Field
    {
        std::unique_ptr<char[]> keys;
        qsizetype capacity = 0;
        // Where row r's text starts, at r - 1; one more entry ends the last.
        std::vector<qsizetype> start{0};
        bool kept = false;
        // Rows whose text changed after their keys were made (a translator's
        // edits: few), ascending; the search looks at their texts
        // themselves. Their keys (or the empty text the field says they
        // have) are stale.
        std::vector<int> changed;
        // The last pendingUnits keys are not made yet: their units lie end
        // to end from pending.
        const char16_t *pending = nullptr;
        qsizetype pendingUnits = 0;
        // Rows after those in start whose texts are the plain decimal forms
        // of these numbers (IDs): their digits are their keys, made together
        // instead of one call a row. At most one of the two waits at a time.
        std::vector<std::uint16_t> pendingNumbers;

        int rows() const { return int(start.size()) - 1 + int(pendingNumbers.size()); }
        // The text of row rows() + 1.
        void append(QStringView text);
        // The same for a text whose units stay where they are, unchanged,
        // as long as the field may hold it (a table's text store): texts that
        // lie end to end get their keys made together, a few thousand units
        // at a time, instead of one call each.
        void appendStored(QStringView text);
        // The text of row rows() + 1 is the plain decimal form of number:
        // no sign, blank or leading zero. Made a few thousand at a time, so
        // the read that brings them pays for them, not the next search.
        void appendNumber(std::uint16_t number)
        {
            if (pendingUnits > 0)
                settle();
            pendingNumbers.push_back(number);
            if (pendingNumbers.size() >= 4096)
                settleNumbers();
        }
        // Makes the keys appendStored left for later; every other use of
        // the field does it first.
        void settle();
        // The text of a row after rows(); the rows between stay empty.
        void appendAt(int row, QStringView text);
        // Room for keys up to `total` in all, so a field filled row by row
        // is not copied as it grows.
        void reserve(qsizetype total);
        // Kept and holding no row: every text of the field empty.
        void restart();
        // Room for `units` more keys; what waits to be made stays waiting.
        void makeRoom(qsizetype units);

    private:
        void settleNumbers();
        // Room for `total` keys, the made ones kept.
        void growTo(qsizetype total);
    };
    // By column: ID, source, destination.
    std::array<Field, 3> fields;

    // Every field kept and holding no row (the table is empty); the room
    // of earlier keys stays for the next ones.
    void restart();
};
