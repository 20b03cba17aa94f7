#include "records/Navigation.h"
#include "records/RecordTable.h"
#include "records/SearchIndex.h"
#include <QRandomGenerator>
#include <array>
#include <QtTest>

// A table from one string per record: its destination texts, '.' meaning empty.
static void fillDests(RecordTable &t, const QString &pattern)
{
    for (int i = 0; i < pattern.size(); ++i) {
        t.AddLanguageString(true, QString::number(i + 1), QStringLiteral("s"));
        if (pattern[i] != u'.')
            t.SetCellText(i + 1, ColDest, QString(pattern[i]));
    }
}

static int orNone(std::optional<int> r) { return r.value_or(-1); }

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void nextRecord_data();
    void nextRecord();
    void nextEmpty_data();
    void nextEmpty();
    void nextEmptyIgnoresMarks();
    void upperCase();
    void containsMatchesPlainSearch();
    void find_data();
    void find();
    void findMatchesRowByRow_data();
    void findMatchesRowByRow();
    void findsEveryTextOfAKeptRead();
    void searchKeysAgree_data();
    void searchKeysAgree();
    void searchKeyScansAgree();
    void findSeesEveryChange();
    void autoFillExample();
    void autoFillSmallTables();
    void autoFillMatchesDoubleLoop();
};

void TestNavigation::nextRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty table") << 0 << 0 << -1;
    QTest::newRow("single stays") << 1 << 1 << -1;
    QTest::newRow("first to second") << 3 << 1 << 2;
    QTest::newRow("middle") << 3 << 2 << 3;
    QTest::newRow("last wraps") << 3 << 3 << 1;
    QTest::newRow("two wrap") << 2 << 2 << 1;
}

void TestNavigation::nextRecord()
{
    QFETCH(int, records);
    QFETCH(int, current);
    QFETCH(int, expected);
    RecordTable t;
    fillDests(t, QString(records, u'.'));
    QCOMPARE(orNone(NextRecordRow(t, current)), expected);
}

void TestNavigation::nextEmpty_data()
{
    QTest::addColumn<QString>("dests");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    QTest::newRow("below") << "x.x." << 1 << 2;
    QTest::newRow("skips filled below") << "xxx." << 1 << 4;
    QTest::newRow("wraps to top") << ".x.x" << 3 << 1;
    QTest::newRow("wrap stops before current") << "x..x" << 3 << 2;
    QTest::newRow("current only empty") << "x.x" << 2 << -1;
    QTest::newRow("none empty") << "xxx" << 2 << -1;
    QTest::newRow("blank is not empty") << "x xx" << 1 << -1;
    QTest::newRow("last wraps") << "..." << 3 << 1;
    QTest::newRow("single empty current") << "." << 1 << -1;
    QTest::newRow("empty table") << "" << 0 << -1;
}

void TestNavigation::nextEmpty()
{
    QFETCH(QString, dests);
    QFETCH(int, current);
    QFETCH(int, expected);
    RecordTable t;
    fillDests(t, dests);
    QCOMPARE(orNone(NextEmptyRow(t, current)), expected);
}

void TestNavigation::nextEmptyIgnoresMarks()
{
    // A record stored with an empty translation is marked but still empty.
    RecordTable t;
    fillDests(t, "x.x");
    t.SetMark(2, MarkTranslated);
    QCOMPARE(orNone(NextEmptyRow(t, 1)), 2);
    t.SetCellText(1, ColDest, QString());
    t.SetMark(1, MarkAutoFilled);
    QCOMPARE(orNone(NextEmptyRow(t, 2)), 1);
}

void TestNavigation::upperCase()
{
    // The mapping is the simple per-code-unit one over the whole BMP,
    // surrogates included, and never changes the length.
    QString all(0x10000, Qt::Uninitialized);
    for (int u = 0; u < 0x10000; ++u)
        all[u] = QChar(char16_t(u));
    const QString up = UpperCased(all);
    QCOMPARE(up.size(), all.size());
    for (int u = 0; u < 0x10000; ++u) {
        if (up[u].unicode() != QChar::toUpper(char16_t(u)))
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'))));
    }
    QCOMPARE(UpperCased(u"straße"), QStringLiteral("STRAßE"));
    QCOMPARE(UpperCased(u"\U00010428x"), QStringLiteral("\U00010428X"));
    QVERIFY(ContainsUpperCased(u"Größe", UpperCased(u"ößE")));
    QVERIFY(!ContainsUpperCased(u"Strasse", u"STRAßE"));
    QVERIFY(!ContainsUpperCased(u"abc", u""));
    QVERIFY(!ContainsUpperCased(u"", u"A"));
    QVERIFY(ContainsUpperCased(u"aab", u"AB"));
    QVERIFY(!ContainsUpperCased(u"ab", u"ABC"));
}

// The search skips stretches of a text it can rule out cheaply; it must find
// exactly what upper-casing the whole text and searching it finds. Texts mix
// both ASCII cases with units whose upper case is ASCII (dotless i, long s),
// ß, the Kelvin sign, a surrogate pair and NUL, at lengths around the skipped
// stretches.
void TestNavigation::containsMatchesPlainSearch()
{
    const QString alphabet = QStringLiteral("aAbBsSiI1#") + QChar(0x0131) + QChar(0x017F) + QChar(0x00DF)
        + QChar(0x212A) + QChar(0xD801) + QChar(0xDC28) + QChar(0x00E9) + QChar(0);
    QRandomGenerator rng(20240918);
    auto randomText = [&](int length, int letters) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet[int(rng.bounded(letters))];
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        // Few letters make matches common; the whole alphabet makes them rare.
        const int letters = round % 2 ? 4 : int(alphabet.size());
        const QString text = randomText(int(rng.bounded(70)), letters);
        QString needle;
        if (rng.bounded(2) && !text.isEmpty()) {
            const int from = int(rng.bounded(text.size()));
            needle = text.mid(from, 1 + int(rng.bounded(6)));
        } else {
            needle = randomText(1 + int(rng.bounded(4)), letters);
        }
        needle = UpperCased(needle);
        const bool expected = UpperCased(text).contains(needle);
        QVERIFY2(ContainsUpperCased(text, needle) == expected,
                 qPrintable(QStringLiteral("round %1: \"%2\" in \"%3\"").arg(round).arg(needle, text)));
    }
}

void TestNavigation::find_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("findNext");
    QTest::addColumn<int>("expected");
    // Rows: 1 Open file | 2 (id 170) Close | 3 Save profile / FILE | 4 Exit / Datei
    //       5 (id 701) Settings | 6 Page 70
    QTest::newRow("typing keeps matching current") << "FILE" << 1 << false << -1;
    QTest::newRow("typing moves below") << "FILE" << 2 << false << 3;
    QTest::newRow("typing wraps above") << "OPEN" << 4 << false << 1;
    QTest::newRow("return skips matching current") << "FILE" << 1 << true << 3;
    QTest::newRow("return wraps from last match") << "FILE" << 3 << true << 1;
    QTest::newRow("profile and upper dest") << "FILE" << 4 << true << 1;
    QTest::newRow("lowercase dest") << "DATEI" << 1 << false << 4;
    QTest::newRow("70 in id") << "70" << 1 << true << 2;
    QTest::newRow("70 in id 701") << "70" << 2 << true << 5;
    QTest::newRow("70 in text") << "70" << 5 << true << 6;
    QTest::newRow("70 wraps") << "70" << 6 << true << 2;
    QTest::newRow("only match is current") << "EXIT" << 4 << true << -1;
    QTest::newRow("only match elsewhere typing") << "EXIT" << 6 << false << 4;
    QTest::newRow("no match") << "ZZZ" << 2 << true << -1;
    QTest::newRow("empty needle change") << "" << 2 << false << -1;
    QTest::newRow("empty needle return") << "" << 2 << true << -1;
    QTest::newRow("header captions never searched") << "SOURCE" << 1 << true << -1;
}

void TestNavigation::find()
{
    QFETCH(QString, needle);
    QFETCH(int, current);
    QFETCH(bool, findNext);
    QFETCH(int, expected);
    RecordTable t;
    t.SetHeaderCaptions();
    t.AddLanguageString(true, "100", "Open file");
    t.AddLanguageString(true, "170", "Close");
    t.AddLanguageString(true, "200", "Save profile");
    t.AddLanguageString(true, "300", "Exit");
    t.AddLanguageString(true, "701", "Settings");
    t.AddLanguageString(true, "800", "Page 70");
    t.SetCellText(3, ColDest, "FILE");
    t.SetCellText(4, ColDest, "datei");
    QCOMPARE(orNone(FindRecordRow(t, current, needle, findNext)), expected);
}

// The search keeps keys of the table's texts between keystrokes, made on a
// search or (for a table that keeps them) while records and translations
// are read; whatever it keeps, the row found must be the one a row-by-row
// search finds. Texts mix ASCII with units whose upper case is ASCII
// (dotless i, long s), ß, the Kelvin sign, a surrogate pair, NUL, and é
// beside ŋ (their upper cases share a key), at lengths around the vectors'
// widths; needles are also taken across the end of one text into the next.
// Sources are read through both ways of adding, so a kept table's keys are
// made for runs of texts and for single ones. Between searches the table
// changes every way it can: translations read in row order and out of it,
// edits of each column (one at a time, and a burst over a whole column),
// writes through record(), destinations cleared, rows appended, and a copy
// changed apart from it.
void TestNavigation::findMatchesRowByRow_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("made by the search") << false;
    QTest::newRow("kept while read") << true;
}

void TestNavigation::findMatchesRowByRow()
{
    QFETCH(bool, keep);
    const QString alphabet = QStringLiteral("aAbBsSiI1#") + QChar(0x0131) + QChar(0x017F) + QChar(0x00DF)
        + QChar(0x212A) + QChar(0xD801) + QChar(0xDC28) + QChar(0x00E9) + QChar(0x014B) + QChar(0x00C9)
        + QChar(0);
    QRandomGenerator rng(20261213);
    auto randomText = [&](int length, int letters) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet[int(rng.bounded(letters))];
        return t;
    };
    auto rowByRow = [](const RecordTable &t, int current, const QString &needle, bool findNext) {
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
    };
    auto check = [&](const RecordTable &t, int round, int search) {
        const int rows = t.RecordCount();
        QString needle;
        const int row = 1 + int(rng.bounded(std::max(rows, 1)));
        const QString across = rows == 0 ? QString()
                                         : t.record(row).source + t.record(row).dest
                + (row < rows ? t.record(row + 1).id : QString());
        if (rng.bounded(3) != 0 && !across.isEmpty())
            needle = across.mid(int(rng.bounded(across.size())), 1 + int(rng.bounded(8)));
        else
            needle = randomText(1 + int(rng.bounded(4)), int(alphabet.size()));
        needle = UpperCased(needle);
        const int current = int(rng.bounded(rows + 2));
        const bool findNext = rng.bounded(2) != 0;
        return orNone(FindRecordRow(t, current, needle, findNext)) == rowByRow(t, current, needle, findNext)
            ? QString()
            : QStringLiteral("round %1, search %2: \"%3\" from row %4").arg(round).arg(search).arg(needle).arg(current);
    };
    for (int round = 0; round < 400; ++round) {
        const int letters = round % 2 ? 5 : int(alphabet.size());
        RecordTable t;
        if (keep)
            t.KeepSearchKeys();
        // Some tables long enough for more edits than are noted one by one.
        const int rows = round % 25 == 0 ? 70 + int(rng.bounded(30)) : 1 + int(rng.bounded(30));
        // Sources read, through both ways of adding, with room made first as
        // a module reader does (too little, too much or none); translations
        // read after them, in row order or shuffled, some rows left out.
        if (round % 4 != 3)
            t.reserve(rows, ColSource, qsizetype(round % 4 * 20));
        // The long tables' sources are long too, and most of them come by
        // number in a row: more units than a kept table makes keys for at
        // once.
        const bool longTable = round % 25 == 0;
        // IDs of every width, up to numbers past the last a module holds;
        // some are texts that are not a number's plain form.
        const int base = std::array{0, 95, 9990, 65480}[size_t(round / 4 % 4)];
        const auto idOf = [base](int row) { return base + row; };
        for (int row = 1; row <= rows; ++row) {
            const QString text = randomText(int(rng.bounded(longTable ? 400 : 40)), letters);
            if (row % 2 || (longTable && row <= rows * 3 / 4))
                t.AddLanguageString(true, idOf(row), text);
            else if (row % 3 == 0)
                t.AddLanguageString(true, QStringLiteral("0%1").arg(idOf(row)), text);
            else
                t.AddLanguageString(true, QString::number(idOf(row)), text);
        }
        QList<int> order;
        for (int row = 1; row <= rows; ++row)
            if (rng.bounded(4) != 0)
                order.append(row);
        if (round % 3 == 2)
            std::shuffle(order.begin(), order.end(), rng);
        if (round % 4 != 3)
            t.reserve(0, ColDest, qsizetype(round % 4 * 20));
        for (int row : order) {
            const QString text = rng.bounded(5) == 0 ? t.record(row).source : randomText(int(rng.bounded(40)), letters);
            if (row % 2)
                t.AddLanguageString(false, idOf(row), text);
            else
                t.AddLanguageString(false, QString::number(idOf(row)), text);
        }
        for (int search = 0; search < 30; ++search) {
            if (search % 6 == 5) {
                const int row = 1 + int(rng.bounded(t.RecordCount()));
                const QString text = randomText(int(rng.bounded(40)), letters);
                switch (search / 6 % 5) {
                case 0: t.SetCellText(row, ColSource, text); break;
                case 1: t.record(row).dest = text; break;
                case 2:
                    if (round % 25 == 0) {
                        // A burst: every row of one column edited.
                        const int col = int(rng.bounded(3));
                        for (int edited = 1; edited <= t.RecordCount(); ++edited)
                            t.SetCellText(edited, col, randomText(int(rng.bounded(40)), letters));
                    } else {
                        t.SetCellText(row, int(rng.bounded(3)), text);
                    }
                    break;
                case 3:
                    t.AddLanguageString(true, idOf(t.RecordCount() + 1), text);
                    t.AddLanguageString(false, idOf(t.RecordCount()), randomText(int(rng.bounded(40)), letters));
                    break;
                default:
                    if (rng.bounded(2))
                        t.ClearDestinations();
                    else
                        t.AddLanguageString(false, QString::number(idOf(row)), text);
                    break;
                }
            }
            if (search == 20) {
                // A copy shares what the search keeps until one of them changes.
                RecordTable copy = t;
                QString problem = check(copy, round, search);
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
                copy.SetCellText(1, ColDest, randomText(int(rng.bounded(40)), letters));
                copy.AddLanguageString(true, idOf(copy.RecordCount() + 1), randomText(int(rng.bounded(40)), letters));
                problem = check(copy, round, search);
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
            }
            const QString problem = check(t, round, search);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        if (round % 10 == 9) {
            // Emptied and read again, fewer rows than before: a table that
            // keeps its keys keeps them (in the same room).
            t.clear();
            t.AddLanguageString(true, 5, u"Needle");
            t.AddLanguageString(false, 5, u"Nadel");
            QCOMPARE(orNone(FindRecordRow(t, 0, u"ADE", false)), 1);
            for (int row = 2; row <= 1 + rows / 2; ++row)
                t.AddLanguageString(true, row + 5, randomText(int(rng.bounded(40)), letters));
            for (int row = 2; row <= t.RecordCount(); ++row)
                t.AddLanguageString(false, row + 4, randomText(int(rng.bounded(40)), letters));
            for (int search = 0; search < 10; ++search) {
                const QString problem = check(t, round, 100 + search);
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
            }
        }
    }
}

// A table that keeps its keys, filled as a module reader fills it: many
// texts end to end in its store, of every length around the vectors' widths,
// some with units beyond ASCII, under IDs of every width. Each text's own
// word and each ID is found at its row, in whichever run of texts or IDs its
// keys were made.
void TestNavigation::findsEveryTextOfAKeptRead()
{
    RecordTable t;
    t.KeepSearchKeys();
    t.reserve(3000, ColSource, 3000 * 48);
    const QString filler = QStringLiteral("abc\u00E9def ");
    for (int row = 1; row <= 3000; ++row) {
        const QString text = filler.repeated(row % 5).left(row % 37) + QStringLiteral("w%1.").arg(row);
        QCOMPARE(t.AddLanguageString(true, row * 21 - 20, text).row, row);
    }
    for (int row = 1; row <= 3000; ++row) {
        QCOMPARE(orNone(FindRecordRow(t, row - 1, UpperCased(QStringLiteral("w%1.").arg(row)), true)), row);
        QCOMPARE(orNone(FindRecordRow(t, row - 1, QString::number(row * 21 - 20), true)), row);
    }
}

// The keys come from vector code that maps whole groups of units with ASCII
// rules and puts the other lanes right afterwards, the last group shifted
// back to end with the text; every length, start and mix must give the
// portable way's keys, ASCII must key as its upper case, and units with one
// upper case must share a key.
void TestNavigation::searchKeysAgree_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::newRow("ASCII edges") << QStringLiteral("aAzZ`{@[09 ~\x7f");
    QTest::newRow("mixed") << QStringLiteral("aAsSiIkK1#") + QChar(0x0131) + QChar(0x017F) + QChar(0x00DF)
            + QChar(0x212A) + QChar(0x00E9) + QChar(0x00C9) + QChar(0x0080) + QChar(0x00FF) + QChar(0);
    QTest::newRow("no ASCII") << QStringLiteral("ПриветПРИВЕТ日本語") + QChar(0xD801) + QChar(0xDC28)
            + QChar(0x7FFF) + QChar(0x8000) + QChar(0xFF80) + QChar(0xFFFF);
}

void TestNavigation::searchKeysAgree()
{
    QFETCH(QString, alphabet);
    QRandomGenerator rng(20261213);
    for (int length = 0; length <= 100; ++length) {
        for (int round = 0; round < 8; ++round) {
            // Mostly ASCII with a few others, or any unit of the alphabet.
            QString text;
            for (int i = 0; i < length; ++i) {
                const bool plain = round % 2 == 0 && rng.bounded(8) != 0;
                text += plain ? QChar(char16_t(0x20 + rng.bounded(0x5F))) : alphabet[int(rng.bounded(alphabet.size()))];
            }
            const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
            const QString upper = UpperCased(text);
            std::vector<char> keys(size_t(length) + 1, '\x55');
            std::vector<char> portable(size_t(length) + 1, '\x55');
            std::vector<char> ofUpper(size_t(length) + 1, '\x55');
            SearchKeys::keys(keys.data(), units, length);
            SearchKeys::keysPortable(portable.data(), units, length);
            SearchKeys::keys(ofUpper.data(), reinterpret_cast<const char16_t *>(upper.utf16()), length);
            const QString where = QStringLiteral("length %1, round %2: \"%3\"").arg(length).arg(round).arg(text);
            QVERIFY2(keys == portable, qPrintable(where));
            QVERIFY2(keys == ofUpper, qPrintable(where));
            QVERIFY2(keys[size_t(length)] == '\x55', qPrintable(where)); // nothing written past the end
            for (int i = 0; i < length; ++i) {
                if (upper[i].unicode() < 0x80)
                    QVERIFY2(keys[size_t(i)] == char(upper[i].unicode()), qPrintable(where));
                else
                    QVERIFY2((keys[size_t(i)] & 0x80) != 0, qPrintable(where));
            }
        }
    }
}

// The scan of the keys sifts starts a vector at a time by their first and
// last bytes; it must find the first start a plain search finds, for every
// window of the keys and needles of every length around the vectors' widths.
void TestNavigation::searchKeyScansAgree()
{
    QRandomGenerator rng(20261214);
    for (int round = 0; round < 300; ++round) {
        const int letters = round % 3 == 0 ? 2 : 5; // few letters: many near misses
        // Beyond two groups of 128 starts, the widest scan's step.
        const int length = int(rng.bounded(300));
        std::vector<char> hay(size_t(length) + 1);
        for (int i = 0; i < length; ++i)
            hay[size_t(i)] = char('A' + rng.bounded(letters));
        const int m = 1 + int(rng.bounded(round % 4 == 0 ? 40 : 6));
        std::vector<char> needle(static_cast<size_t>(m));
        const int from0 = length > m ? int(rng.bounded(length - m)) : 0;
        for (int j = 0; j < m; ++j)
            needle[size_t(j)] = rng.bounded(4) != 0 && from0 + j < length ? hay[size_t(from0 + j)]
                                                                          : char('A' + rng.bounded(letters));
        for (int from = 0; from <= length; from += 1 + int(rng.bounded(9))) {
            for (int to = from; to <= length; to += 1 + int(rng.bounded(9))) {
                qsizetype expected = -1;
                for (qsizetype at = from; at + m <= to && expected < 0; ++at)
                    if (std::equal(needle.begin(), needle.end(), hay.begin() + at))
                        expected = at;
                const QString where = QStringLiteral("round %1, %2..%3, needle of %4").arg(round).arg(from).arg(to).arg(m);
                QVERIFY2(SearchKeys::find(hay.data(), from, to, needle.data(), m) == expected, qPrintable(where));
                QVERIFY2(SearchKeys::findPortable(hay.data(), from, to, needle.data(), m) == expected,
                         qPrintable(where));
            }
        }
    }
}

void TestNavigation::findSeesEveryChange()
{
    RecordTable t;
    t.AddLanguageString(true, "100", "Open");
    t.AddLanguageString(true, "200", "Close");
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), -1);
    t.SetCellText(2, ColDest, "zed");
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), 2);
    t.SetMark(2, MarkTranslated);
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), 2);
    t.record(2).dest = "x";
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), -1);
    t.AddLanguageString(true, "300", "Zedo");
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), 3);
    const RecordTable copy = t;
    t.ClearDestinations();
    t.SetCellText(3, ColSource, "none");
    QCOMPARE(orNone(FindRecordRow(copy, 1, u"ZED", false)), 3);
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), -1);
    t.clear();
    QCOMPARE(orNone(FindRecordRow(t, 1, u"ZED", false)), -1);
    t.AddLanguageString(true, "400", "zed");
    QCOMPARE(orNone(FindRecordRow(t, 0, u"ZED", false)), 1);
}

void TestNavigation::autoFillExample()
{
    RecordTable t;
    for (const char *id : {"1", "2", "3", "4"})
        t.AddLanguageString(true, id, QString(id) == "4" ? "open" : "Open");
    t.SetCellText(2, ColDest, "X");
    t.SetCellText(3, ColDest, "Y");
    t.SetMark(1, MarkTranslated); // replaced whatever it was
    t.SetMark(3, MarkTranslated);
    QCOMPARE(AutoFillSameRecords(t), QList<int>{1});
    QCOMPARE(t.CellText(1, ColDest), QString("X"));
    QCOMPARE(t.GetMark(1), MarkAutoFilled);
    QCOMPARE(t.CellText(2, ColDest), QString("X"));
    QCOMPARE(t.GetMark(2), MarkNone);
    QCOMPARE(t.CellText(3, ColDest), QString("Y"));
    QCOMPARE(t.GetMark(3), MarkTranslated);
    QCOMPARE(t.CellText(4, ColDest), QString());
    QCOMPARE(t.GetMark(4), MarkNone);
}

void TestNavigation::autoFillSmallTables()
{
    RecordTable one;
    one.AddLanguageString(true, "1", "a");
    QVERIFY(AutoFillSameRecords(one).isEmpty());
    QCOMPARE(one.GetMark(1), MarkNone);

    RecordTable none;
    QVERIFY(AutoFillSameRecords(none).isEmpty());

    // Donor below the empty records, empty source texts grouped together.
    RecordTable t;
    for (const char *src : {"", "b", "", "b"})
        t.AddLanguageString(true, "1", src);
    t.SetCellText(3, ColDest, "E");
    QCOMPARE(AutoFillSameRecords(t), QList<int>{1});
    QCOMPARE(t.CellText(1, ColDest), QString("E"));
    QCOMPARE(t.CellText(2, ColDest), QString());
    QCOMPARE(t.CellText(4, ColDest), QString());
}

// The rule as a double loop over all pairs, kept literally as the reference.
static void referenceAutoFill(RecordTable &t)
{
    const int n = t.RecordCount();
    if (n < 2)
        return;
    for (int a = 1; a <= n - 1; ++a) {
        for (int b = 1; b <= n; ++b) {
            if (t.CellText(a, ColSource) != t.CellText(b, ColSource))
                continue;
            const QString da = t.CellText(a, ColDest);
            const QString db = t.CellText(b, ColDest);
            if (da.isEmpty() && !db.isEmpty()) {
                t.SetCellText(a, ColDest, db);
                t.SetMark(a, MarkAutoFilled);
            } else if (!da.isEmpty() && db.isEmpty()) {
                t.SetCellText(b, ColDest, da);
                t.SetMark(b, MarkAutoFilled);
            }
        }
    }
}

void TestNavigation::autoFillMatchesDoubleLoop()
{
    const QStringList sources{"", "a", "A", "b", "a "};
    const QStringList dests{"", "", "x", "y", "z"};
    QRandomGenerator rng(20240613);
    for (int round = 0; round < 5000; ++round) {
        const int n = int(rng.bounded(9));
        RecordTable mine, ref;
        for (int i = 1; i <= n; ++i) {
            const QString src = sources[int(rng.bounded(sources.size()))];
            const QString dst = dests[int(rng.bounded(dests.size()))];
            const auto mark = TranslatedMark(rng.bounded(3));
            for (RecordTable *t : {&mine, &ref}) {
                t->AddLanguageString(true, QString::number(i), src);
                t->SetCellText(i, ColDest, dst);
                t->SetMark(i, mark);
            }
        }
        RecordTable before = ref;
        const QList<int> changed = AutoFillSameRecords(mine);
        referenceAutoFill(ref);
        QList<int> expectedChanged;
        for (int i = 1; i <= n; ++i) {
            const auto ctx = qPrintable(QStringLiteral("round %1 row %2").arg(round).arg(i));
            QVERIFY2(mine.CellText(i, ColDest) == ref.CellText(i, ColDest), ctx);
            QVERIFY2(mine.GetMark(i) == ref.GetMark(i), ctx);
            if (before.CellText(i, ColDest) != ref.CellText(i, ColDest)
                || before.GetMark(i) != ref.GetMark(i))
                expectedChanged.append(i);
        }
        QCOMPARE(changed, expectedChanged);
    }
}

QTEST_APPLESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
