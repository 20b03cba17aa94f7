// A PO or XLIFF file merged as the earlier translation: what comes in as it
// was, what is marked for review and why, what is kept for a later write,
// and what the report says; the XLIFF reading rules such files meet.
#include "interchange/FuzzyMatch.h"
#include "interchange/InterchangeUpdate.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "session/TranslationSession.h"

#include "tests/support/TestIo.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "1=Open;2=Save": one source record per item.
RecordTable sourceTable(const QString &items)
{
    // An empty string gives an empty table, since empty pieces are skipped and the loop never
    // runs.
    RecordTable t;
    for (const QString &item : items.split(u';', Qt::SkipEmptyParts)) {
        // Only the first '=' splits an item, so a text may itself hold '='. An item with no '='
        // gives -1, and left(-1) and mid(0) then both return the whole item, as ID and as text.
        const qsizetype eq = item.indexOf(u'=');
        t.AddLanguageString(true, item.left(eq), item.mid(eq + 1));
    }
    return t;
}

// "id|source|target|flags" separated by ';': f fuzzy, L locked. A unit's
// line is ten times its position (10, 20, ...).
QList<InterchangeUnit> units(const QString &items)
{
    QList<InterchangeUnit> out;
    for (const QString &item : items.split(u';', Qt::SkipEmptyParts)) {
        // Fields are read with value(), so missing trailing fields come back empty: "3|Quit||"
        // gives an empty target and no flags.
        const QStringList f = item.split(u'|');
        InterchangeUnit u;
        u.id = f.value(0);
        u.source = f.value(1);
        u.target = f.value(2);
        // Flags are found by letter anywhere in the fourth field, so "fL" sets both.
        u.needsReview = f.value(3).contains(u'f');
        u.locked = f.value(3).contains(u'L');
        u.line = int(out.size() + 1) * 10;
        out.append(u);
    }
    return out;
}

// The table's destinations: "id=text" per record with a translation, a
// trailing * when it is marked for review.
QString destinations(const RecordTable &t)
{
    QStringList out;
    // Rows run from 1 up to RecordCount inclusive, in table order. A record without a translation
    // is left out, not shown as empty.
    for (int row = 1; row <= t.RecordCount(); ++row) {
        const TranslationRecord &r = t.record(row);
        if (r.dest.isEmpty())
            continue;
        // Only MarkAutoFilled adds the star; any other mark, MarkTranslated included, reads as
        // plain "id=text".
        out << r.id + u'=' + r.dest + (r.mark == MarkAutoFilled ? QStringLiteral("*") : QString());
    }
    return out.join(u';');
}

// "id<prev" for every carried unit with a previous source.
QString previousSources(const InterchangeDocument &carried)
{
    QStringList out;
    // The test is isNull and not isEmpty, so a previous source that is set but empty is still
    // listed. Obsolete units are not looked at.
    for (const InterchangeUnit &u : carried.units)
        if (!u.previousSource.isNull())
            out << u.id + u'<' + u.previousSource;
    return out.join(u';');
}

// IDs are joined in list order, so comparing against "1;2;3" checks order as well as membership.
QString ids(const QList<InterchangeUnit> &list)
{
    QStringList out;
    for (const InterchangeUnit &u : list)
        out << u.id;
    return out.join(u';');
}

// The reference the bit-parallel similarity must agree with: the plain
// dynamic programme for the longest common subsequence.
double plainSimilarity(const QString &a, const QString &b)
{
    // Returning 1 here avoids 0/0. With only one side empty the loops leave the count at 0, and
    // the result is 0.
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    // Only two rows of the table are kept. Column 0 is never written, so it stays 0 in both rows
    // across the swaps and serves as the empty-prefix border.
    std::vector<int> prev(size_t(b.size() + 1), 0), cur(size_t(b.size() + 1), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Characters are compared as UTF-16 units, so a character outside the BMP counts as two.
        for (qsizetype j = 1; j <= b.size(); ++j)
            cur[size_t(j)] = a[i - 1] == b[j - 1] ? prev[size_t(j - 1)] + 1
                                                  : std::max(prev[size_t(j)], cur[size_t(j - 1)]);
        // After the swap, prev holds row i. The stale values left in cur are overwritten before
        // they are read, because j runs upward and cur[j-1] is written first.
        std::swap(prev, cur);
    }
    // Worked example: "close" against "c l o s e" shares 5 units out of 5 + 9, so the result is 2
    // * 5 / 14 = 10/14.
    return 2.0 * prev[size_t(b.size())] / double(a.size() + b.size());
}

const QByteArray XliffOpen = "<?xml version=\"1.0\"?>\n"
                             "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                             "<file original=\"a\" source-language=\"en\" target-language=\"de-DE\" "
                             "datatype=\"plaintext\"><body>\n";
const QByteArray XliffClose = "</body></file>\n</xliff>\n";

// The file lives inside dir and goes away when dir is destroyed, so dir must outlive every use of
// the returned path.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    TestIo::writeFile(path, bytes);
    return path;
}

} // namespace

// QtTest runs the private slots in declaration order. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix, which then runs once per row.
class TestInterchangeUpdate : public QObject
{
    Q_OBJECT

private slots:
    void similarity_data();
    void similarity();
    void similarityAgreesWithPlainLcs();
    void unitClassesNeverCutTheCommonPart();
    void indexFindsTheBest_data();
    void indexFindsTheBest();
    void indexAgreesWithAPlainSearch();
    void updateRules_data();
    void updateRules();
    void carriedToTheDocumentWritten();
    void po2xliffNumberedUnitsAreMarkedAndReported();
    void xliffRules_data();
    void xliffRules();
    void xliffToXliffKeepsWhatItDoesNotInterpret();
    void poToPoKeepsTheTranslatorsFile();
    void poByteOrderMark();
};

void TestInterchangeUpdate::similarity_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("equal") << QStringLiteral("Open") << QStringLiteral("Open") << 1.0;
    // Two null strings stand for two empty texts, which count as identical.
    QTest::newRow("both empty") << QString() << QString() << 1.0;
    QTest::newRow("one empty") << QStringLiteral("abc") << QString() << 0.0;
    QTest::newRow("nothing common") << QStringLiteral("abc") << QStringLiteral("xyz") << 0.0;
    // "Open the file" (13 units) and "Open the files" (14) share all 13 units: 26/27.
    QTest::newRow("one letter more") << QStringLiteral("Open the file") << QStringLiteral("Open the files")
                                     << 26.0 / 27.0;
    QTest::newRow("spread out") << QStringLiteral("close") << QStringLiteral("c l o s e") << 10.0 / 14.0;
    // Each text is 101 units long, more than one 64-unit word, and they share the 100 'a's:
    // 200/202.
    QTest::newRow("past one word") << QString(100, u'a') + u'x' << QString(100, u'a') + u'y' << 200.0 / 202.0;
    // The first text is one character outside the BMP, two UTF-16 units, followed by " ok": 5
    // units against 2, with "ok" in common, so 4/7. The count is by UTF-16 unit, not by character.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80 ok") << QStringLiteral("ok") << 4.0 / 7.0;
}

void TestInterchangeUpdate::similarity()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, expected);
    QCOMPARE(FuzzyMatch::similarity(a, b), expected);
    // Each row is checked in both argument orders, so any result that depends on which text comes
    // first fails.
    QCOMPARE(FuzzyMatch::similarity(b, a), expected);
}

// Texts of every length around the 64-bit words, from a small alphabet so
// that the carries between words happen often.
void TestInterchangeUpdate::similarityAgreesWithPlainLcs()
{
    // A fixed seed replays the same 400 rounds on every run, so the texts printed on a failure can
    // be reproduced.
    QRandomGenerator rng(20);
    for (int round = 0; round < 400; ++round) {
        auto text = [&]() {
            QString s;
            // Lengths run from 0 to 199, so both empty texts and texts spanning up to four 64-unit
            // words occur.
            const int n = int(rng.bounded(200));
            for (int i = 0; i < n; ++i)
                s += QChar(u'a' + char16_t(rng.bounded(3)));
            return s;
        };
        const QString a = text(), b = text();
        // 1.0 is added to both sides because qFuzzyCompare compares relatively and fails when one
        // value is exactly 0, as it is for an empty text against a non-empty one.
        QVERIFY2(qFuzzyCompare(1.0 + FuzzyMatch::similarity(a, b), 1.0 + plainSimilarity(a, b)),
                 qPrintable(a + u'/' + b));
    }
}

// The ceiling rules texts out before they are compared: one below the
// common part would drop the best match. Texts mix ASCII of every class,
// units outside it, and runs long enough to pass a class's count limit.
void TestInterchangeUpdate::unitClassesNeverCutTheCommonPart()
{
    // Indexing picks single UTF-16 units, so the character outside the BMP contributes only one
    // surrogate half per run, and the texts also hold lone surrogates.
    const QString alphabet = QStringLiteral("aAzZ09 .,\u00E9\u00C9\u0436\u4E2D\U0001F600");
    QRandomGenerator rng(23);
    for (int round = 0; round < 400; ++round) {
        auto text = [&]() {
            QString s;
            const int pieces = int(rng.bounded(12));
            for (int p = 0; p < pieces; ++p) {
                const QChar c = alphabet[qsizetype(rng.bounded(int(alphabet.size())))];
                // A text is made of up to 11 runs of one repeated unit. A run holds up to 19
                // units, or up to 299 in every fifth round.
                s += QString(qsizetype(rng.bounded(round % 5 == 0 ? 300 : 20)), c);
            }
            return s;
        };
        const QString a = text(), b = text();
        // The classes are computed once per text and asked from both sides, because the ceiling
        // may be taken from either text.
        const auto ca = FuzzyMatch::UnitClasses::of(a), cb = FuzzyMatch::UnitClasses::of(b);
        // The common length is recovered by undoing the similarity formula: similarity times total
        // length over two. Rounding absorbs floating error; 10/14 with lengths 5 and 9 gives back
        // 5.
        const int common = int(std::lround(plainSimilarity(a, b) * double(a.size() + b.size()) / 2.0));
        // The bound is checked only for classes marked exact; for others the test makes no claim.
        if (ca.exact)
            QVERIFY2(ca.ceilingWith(cb) >= common, qPrintable(QString::number(round)));
        if (cb.exact)
            QVERIFY2(cb.ceilingWith(ca) >= common, qPrintable(QString::number(round)));
        // A text shares all of itself with itself, and the ceiling says so.
        if (ca.exact)
            QCOMPARE(ca.ceilingWith(ca), int(a.size()));
    }
}

void TestInterchangeUpdate::indexFindsTheBest_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("expected");
    // "Open the file" appears twice, at 0 and at 3, so the first two rows settle a tie between
    // equal texts, with and without a preferred position.
    const QStringList menu{QStringLiteral("Open the file"), QStringLiteral("Save the file"),
                           QStringLiteral("Close the window"), QStringLiteral("Open the file")};
    QTest::newRow("equal text: the first") << menu << QStringLiteral("Open the file") << -1 << 0;
    QTest::newRow("equal text: the preferred") << menu << QStringLiteral("Open the file") << 3 << 3;
    // "Close the windows" against "Close the window" shares 16 units out of 17 + 16: 32/33.
    QTest::newRow("one letter more") << menu << QStringLiteral("Close the windows") << -1 << 2;
    // "Save the files" scores 26/27 against "Save the file". Against "Open the file" it shares
    // only " the file" plus one 'e', 10 units, for 20/27, so index 1 wins.
    QTest::newRow("closest of two") << menu << QStringLiteral("Save the files") << -1 << 1;
    QTest::newRow("nothing close") << menu << QStringLiteral("Quit") << -1 << -1;
    // Comparison is case-sensitive. "Ok" shares only 'O' with "OK", 2/4 = 0.5, which is below the
    // threshold, and nothing with "Cancel", so there is no match.
    QTest::newRow("short query") << QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")} << QStringLiteral("Ok")
                                 << -1 << -1;
    // "OK" against "&OK" shares 2 units out of 2 + 3, giving 4/5, so a two-unit query still finds
    // index 1.
    QTest::newRow("short query close") << QStringList{QStringLiteral("Cancel"), QStringLiteral("&OK")}
                                       << QStringLiteral("OK") << -1 << 1;
    // 2 * 3 / (5 + 5) is exactly the threshold: not above it.
    QTest::newRow("at the threshold") << QStringList{QStringLiteral("abcde")} << QStringLiteral("abcxy") << -1 << -1;
    // "abcdef" and "abcdxy" share 4 units out of 12, giving 8/12, just above the 6/10 of the row
    // before.
    QTest::newRow("just above") << QStringList{QStringLiteral("abcdef")} << QStringLiteral("abcdxy") << -1 << 0;
}

void TestInterchangeUpdate::indexFindsTheBest()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, query);
    QFETCH(int, preferred);
    QFETCH(int, expected);
    FuzzyMatch::Index index;
    // as_const keeps the loop from detaching the list, so the addresses handed to add are those of
    // the elements that stay in texts.
    for (const QString &t : std::as_const(texts))
        index.add(&t);
    // All texts are added, then build runs, then the query. The expected value is a position in
    // texts, in add order, or -1 when nothing scores above the threshold.
    index.build();
    QCOMPARE(index.best(query, preferred), expected);
}

// Indexes small enough that every text sharing an n-gram with the query is
// compared: the match has the best score of all of those (or of the short
// texts, for a short query). A few letters make the n-grams shared widely;
// many make them mostly new, so the n-gram table grows, and few texts share
// each: a query made from one of them must find it by its own n-grams.
void TestInterchangeUpdate::indexAgreesWithAPlainSearch()
{
    QRandomGenerator rng(29);
    for (int round = 0; round < 60; ++round) {
        // Even rounds draw from 3 letters and odd rounds from 26.
        const int letters = round % 2 == 0 ? 3 : 26;
        auto text = [&](int most) {
            QString s;
            const int n = int(rng.bounded(most));
            for (int i = 0; i < n; ++i)
                s += QChar(u'a' + char16_t(rng.bounded(letters)));
            return s;
        };
        QStringList texts;
        // Each index holds 1 to 199 texts, each 0 to 39 units long, and serves 20 queries.
        for (int i = 0, n = int(rng.bounded(1, 200)); i < n; ++i)
            texts << text(40);
        FuzzyMatch::Index index;
        for (const QString &t : std::as_const(texts))
            index.add(&t);
        index.build();
        for (int q = 0; q < 20; ++q) {
            // Half the queries an indexed text with a few letters changed.
            QString query = text(40);
            if (q % 2 == 0) {
                // The query starts from a random indexed text, with one unit overwritten every 1
                // to 8 positions. An overwrite may draw the same letter, so the query can still
                // equal its origin.
                query = texts[qsizetype(rng.bounded(int(texts.size())))];
                for (qsizetype i = 0; i < query.size(); i += 1 + qsizetype(rng.bounded(8)))
                    query[i] = QChar(u'a' + char16_t(rng.bounded(letters)));
            }
            QSet<QStringView> grams;
            // Every 4-unit piece of the query is collected; a query shorter than 4 units has none.
            for (qsizetype i = 0; i + 4 <= query.size(); ++i)
                grams.insert(QStringView(query).mid(i, 4));
            // best starts at the threshold, so only a score strictly above it counts, matching the
            // "at the threshold" row where an equal score is no match.
            double best = FuzzyMatch::Threshold;
            for (const QString &t : std::as_const(texts)) {
                // A text is a candidate when it shares a 4-unit piece with the query, when the
                // query is at most 6 units and the text at most 14, or when it equals the query.
                // The inner loop stops at the first shared piece.
                bool shares = query.size() <= 6 && t.size() <= 14;
                for (qsizetype i = 0; !shares && i + 4 <= t.size(); ++i)
                    shares = grams.contains(QStringView(t).mid(i, 4));
                if (shares || t == query)
                    best = std::max(best, FuzzyMatch::similarity(query, t));
            }
            const int found = index.best(query);
            const QString where = QStringLiteral("round %1, query %2").arg(round).arg(query);
            // The index must return a text with exactly the best score, not necessarily the same
            // text, because ties may fall either way. found is checked before it is used as an
            // index into texts.
            if (best > FuzzyMatch::Threshold) {
                QVERIFY2(found >= 0, qPrintable(where));
                QVERIFY2(FuzzyMatch::similarity(query, texts[found]) == best, qPrintable(where));
            } else {
                QVERIFY2(found < 0, qPrintable(where));
            }
        }
    }
}

void TestInterchangeUpdate::updateRules_data()
{
    QTest::addColumn<QString>("source");   // id=text;...
    QTest::addColumn<QString>("live");     // units of the file
    QTest::addColumn<QString>("obsolete"); // its obsolete entries
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<QString>("dest");     // id=text[*];...
    QTest::addColumn<QString>("previous"); // id<old source;...
    QTest::addColumn<QString>("kept");     // obsolete IDs of the update
    QTest::addColumn<QStringList>("report");

    // Most rows use this three-record table.
    const QString src = QStringLiteral("1=Open the file;2=Save all changes;3=Quit");
    // Unit 2 arrives flagged and keeps its star, yet it counts as merged and not as marked. Unit 3
    // has no translation, so it is neither merged nor reported.
    QTest::newRow("same sources")
        << src << QStringLiteral("1|Open the file|Auf|;2|Save all changes|Sichern|f;3|Quit||") << QString()
        << true << QStringLiteral("1=Auf;2=Sichern*") << QString() << QString()
        << QStringList{QStringLiteral("f.po: 2 merged, 0 marked for review, 0 not in the source, 0 locked")};
    QTest::newRow("changed source")
        << src << QStringLiteral("1|Open a file|Auf|;2|Save all changes|Sichern|") << QString() << true
        << QStringLiteral("1=Auf*;2=Sichern") << QStringLiteral("1<Open a file") << QString()
        << QStringList{QStringLiteral("f.po:10: 1: source text changed, marked for review"),
                       QStringLiteral("f.po: 1 merged, 1 marked for review, 0 not in the source, 0 locked")};
    // No unit comes near "Quit", so record 3 keeps its own ID's translation, starred, and counts
    // as marked, not merged.
    QTest::newRow("changed beyond recognition keeps its own translation")
        << src << QStringLiteral("3|Exit the program|Beenden|") << QString() << true << QStringLiteral("3=Beenden*")
        << QStringLiteral("3<Exit the program") << QString()
        << QStringList{QStringLiteral("f.po:10: 3: source text changed, marked for review"),
                       QStringLiteral("f.po: 0 merged, 1 marked for review, 0 not in the source, 0 locked")};
    QTest::newRow("changed: a closer text of another ID wins")
        << QStringLiteral("1=Save all changes") << QStringLiteral("1|Save changes|Sichern|;9|Save all changes|Alle sichern|")
        << QString() << true << QStringLiteral("1=Alle sichern*") << QStringLiteral("1<Save all changes")
        << QStringLiteral("1")
        << QStringList{QStringLiteral("f.po:20: 9: not in the source"),
                       QStringLiteral("f.po:20: 1: fuzzy match from ID 9"),
                       QStringLiteral("f.po: 0 merged, 1 marked for review, 1 not in the source, 0 locked")};
    // With fuzzy matching off, record 1 keeps its own translation, starred, and unit 9 is kept
    // obsolete instead.
    QTest::newRow("changed: without fuzzy matching its own")
        << QStringLiteral("1=Save all changes") << QStringLiteral("1|Save changes|Sichern|;9|Save all changes|Alle sichern|")
        << QString() << false << QStringLiteral("1=Sichern*") << QStringLiteral("1<Save changes")
        << QStringLiteral("9")
        << QStringList{QStringLiteral("f.po:10: 1: source text changed, marked for review"),
                       QStringLiteral("f.po:20: 9: not in the source"),
                       QStringLiteral("f.po: 0 merged, 1 marked for review, 1 not in the source, 0 locked")};
    // Record 4 has no unit, but its text is close to unit 1's source. It takes unit 1's
    // translation, starred, with unit 1's source as previous source and unit 1's line in the
    // report.
    QTest::newRow("new ID: fuzzy match")
        << QStringLiteral("1=Open the file;4=Open the files") << QStringLiteral("1|Open the file|Auf|") << QString()
        << true << QStringLiteral("1=Auf;4=Auf*") << QStringLiteral("4<Open the file") << QString()
        << QStringList{QStringLiteral("f.po:10: 4: fuzzy match from ID 1"),
                       QStringLiteral("f.po: 1 merged, 1 marked for review, 0 not in the source, 0 locked")};
    // With fuzzy matching off, record 4 stays empty and nothing about it is reported.
    QTest::newRow("new ID: no fuzzy matching")
        << QStringLiteral("1=Open the file;4=Open the files") << QStringLiteral("1|Open the file|Auf|") << QString()
        << false << QStringLiteral("1=Auf") << QString() << QString()
        << QStringList{QStringLiteral("f.po: 1 merged, 0 marked for review, 0 not in the source, 0 locked")};
    // A unit without a translation is neither merged nor offered as a match, so the table stays
    // empty.
    QTest::newRow("untranslated unit: nothing to match from")
        << QStringLiteral("1=Open the file;4=Open the files") << QStringLiteral("1|Open the file||") << QString()
        << true << QString() << QString() << QString()
        << QStringList{QStringLiteral("f.po: 0 merged, 0 marked for review, 0 not in the source, 0 locked")};
    // Both units missing from the table are reported, but only 9, which has a translation, is kept
    // obsolete. Unit 8, with an empty target, is dropped.
    QTest::newRow("gone from the source: obsolete")
        << src << QStringLiteral("1|Open the file|Auf|;9|Gone|Weg|;8|Empty||") << QString() << true
        << QStringLiteral("1=Auf") << QString() << QStringLiteral("9")
        << QStringList{QStringLiteral("f.po:20: 9: not in the source"), QStringLiteral("f.po:30: 8: not in the source"),
                       QStringLiteral("f.po: 1 merged, 0 marked for review, 2 not in the source, 0 locked")};
    // Unit 1 is not in the table, but its translation fills record 4, so it is not kept obsolete.
    QTest::newRow("gone, but a fuzzy match takes it")
        << QStringLiteral("4=Open the files") << QStringLiteral("1|Open the file|Auf|") << QString() << true
        << QStringLiteral("4=Auf*") << QStringLiteral("4<Open the file") << QString()
        << QStringList{QStringLiteral("f.po:10: 1: not in the source"),
                       QStringLiteral("f.po:10: 4: fuzzy match from ID 1"),
                       QStringLiteral("f.po: 0 merged, 1 marked for review, 1 not in the source, 0 locked")};
    // An obsolete entry whose ID and source match comes back unmarked and counts as merged.
    // Obsolete entries produce no "not in the source" lines, and 7 stays kept.
    QTest::newRow("obsolete entry comes back")
        << src << QString() << QStringLiteral("2|Save all changes|Sichern|;7|Old|Alt|") << true
        << QStringLiteral("2=Sichern") << QString() << QStringLiteral("7")
        << QStringList{QStringLiteral("f.po: 1 merged, 0 marked for review, 0 not in the source, 0 locked")};
    QTest::newRow("obsolete entry of a changed source: fuzzy")
        << QStringLiteral("2=Save all changes") << QString() << QStringLiteral("2|Save all change|Sichern|") << true
        << QStringLiteral("2=Sichern*") << QStringLiteral("2<Save all change") << QString()
        << QStringList{QStringLiteral("f.po:10: 2: fuzzy match from ID 2"),
                       QStringLiteral("f.po: 0 merged, 1 marked for review, 0 not in the source, 0 locked")};
    // Locked unit 1 is left out of the table and is counted as locked rather than merged.
    QTest::newRow("locked")
        << src << QStringLiteral("1|Open the file|Auf|L;2|Save all changes|Sichern|") << QString() << true
        << QStringLiteral("2=Sichern") << QString() << QString()
        << QStringList{QStringLiteral("f.po:10: 1: locked by translate=\"no\""),
                       QStringLiteral("f.po: 1 merged, 0 marked for review, 0 not in the source, 1 locked")};
}

void TestInterchangeUpdate::updateRules()
{
    QFETCH(QString, source);
    QFETCH(QString, live);
    QFETCH(QString, obsolete);
    QFETCH(bool, fuzzy);
    QFETCH(QString, dest);
    QFETCH(QString, previous);
    QFETCH(QString, kept);
    QFETCH(QStringList, report);

    // The table starts with sources only, so every destination in it afterwards came from the
    // update.
    RecordTable table = sourceTable(source);
    InterchangeDocument doc;
    doc.units = units(live);
    doc.obsoleteUnits = units(obsolete);
    // langId and langName go to the update by reference; this test does not check them.
    QString langId, langName;
    UpdateOptions options;
    options.fuzzyMatching = fuzzy;
    // The name passed here is the prefix of every report line.
    const UpdateResult r = updateFromInterchange(doc, table, langId, langName, QStringLiteral("f.po"), options);
    QCOMPARE(destinations(table), dest);
    QCOMPARE(previousSources(r.carried), previous);
    QCOMPARE(ids(r.carried.obsoleteUnits), kept);
    QCOMPARE(r.report.lines(), report);
}

// What the file held reaches the document a PO or XLIFF writer gets: the
// comments of each ID (of the matched unit for a fuzzy match), previous
// sources only while the translation still needs review, the header, and
// the obsolete entries without what the source once gave them.
void TestInterchangeUpdate::carriedToTheDocumentWritten()
{
    // Record 3 has no unit in the file, and its text is close to unit 1's source.
    RecordTable table = sourceTable(QStringLiteral("1=Open the file;2=Save all changes;3=Open the files;4=Quit"));
    InterchangeDocument doc;
    // Positions differ from IDs: index 2 is unit 4 and index 3 is unit 9, which is not in the
    // table.
    doc.units = units(QStringLiteral("1|Open the file|Auf|;2|Save all change|Sichern|;4|Quit|Beenden|f;9|Gone|Weg|"));
    doc.units[0].translatorComments = QStringList{QStringLiteral("keep it short")};
    doc.units[2].previousSource = QStringLiteral("Quit now");
    doc.units[3].translatorComments = QStringList{QStringLiteral("was a menu")};
    doc.units[3].extractedComments = QStringList{QStringLiteral("from the source")};
    doc.units[3].references = QStringList{QStringLiteral("menu.rc:9")};
    doc.obsoleteUnits = units(QStringLiteral("7|Old|Alt|"));
    doc.otherHeaderFields = {qMakePair(QStringLiteral("Last-Translator"), QStringLiteral("Anna"))};
    doc.headerComments = QStringList{QStringLiteral("German")};
    QString langId, langName;
    // No options are passed; under the defaults, record 3 is filled by fuzzy match, as the checks
    // below expect.
    const UpdateResult r = updateFromInterchange(doc, table, langId, langName, QStringLiteral("f.po"));
    // The translator accepts the fuzzy match of 3 in the window.
    table.SetMark(3, MarkTranslated);

    // The document is built from the table alone; carryInto then adds what the update carried.
    InterchangeRead written = documentFromTable(table, QStringLiteral("1031"), QStringLiteral("Deutsch"), false);
    QVERIFY(written.result);
    carryInto(written.document, r.carried);
    const QList<InterchangeUnit> &u = written.document.units;
    // Units follow the table's records 1 to 4; unit 9 is not among them.
    QCOMPARE(ids(u), QStringLiteral("1;2;3;4"));
    QCOMPARE(u[0].translatorComments, QStringList{QStringLiteral("keep it short")});
    // Record 1 merged unchanged, so it has no previous source.
    QVERIFY(u[0].previousSource.isNull());
    QCOMPARE(u[1].previousSource, QStringLiteral("Save all change"));
    QVERIFY(u[1].needsReview);
    // Record 3 holds unit 1's translation and also takes its comments.
    QCOMPARE(u[2].target, QStringLiteral("Auf"));
    QCOMPARE(u[2].translatorComments, QStringList{QStringLiteral("keep it short")});
    // The SetMark call above accepted record 3's match, so no previous source is written for it.
    QVERIFY(u[2].previousSource.isNull()); // accepted
    // Record 4 is still flagged, so the previous source from the file survives.
    QCOMPARE(u[3].previousSource, QStringLiteral("Quit now"));
    QCOMPARE(written.document.otherHeaderFields, doc.otherHeaderFields);
    QCOMPARE(written.document.headerComments, doc.headerComments);
    // Unit 9, gone from the source, comes first, then the file's own obsolete entry 7.
    QCOMPARE(ids(written.document.obsoleteUnits), QStringLiteral("9;7"));
    const InterchangeUnit &gone = written.document.obsoleteUnits[0];
    QCOMPARE(gone.target, QStringLiteral("Weg"));
    QCOMPARE(gone.translatorComments, QStringList{QStringLiteral("was a menu")});
    // A gone unit keeps its translation and translator comments, but extracted comments and
    // references are dropped.
    QVERIFY(gone.extractedComments.isEmpty() && gone.references.isEmpty());

    // A save takes the same unit by unit, with no document of every unit.
    const TableUnits walk = unitsFromTable(table, QStringLiteral("1031"), QStringLiteral("Deutsch"), false);
    // The header-only document and the unit list come from the same table state as the whole
    // document, including the accepted mark on record 3.
    QVERIFY(walk.withoutUnits.result);
    InterchangeDocument walked = walk.withoutUnits.document;
    // carryingWalk returns a callable that takes a per-unit sink. The sink here appends each unit
    // to walked, the same document passed in, and returns success.
    const UnitWalk carrying = carryingWalk(walked, walk.units, r.carried);
    QVERIFY(carrying([&walked](const InterchangeUnit &unit) {
        walked.units.append(unit);
        return Result::success();
    }));
    // Both paths must describe identically, so any unit the walk carries differently from
    // carryInto shows up here.
    QCOMPARE(describeInterchangeDocument(walked), describeInterchangeDocument(written.document));
}

// translate-toolkit's po2xliff numbers its units 1, 2, 3 ...: on a module
// with IDs 1-6 the translations land on other strings. Each record whose
// unit has another source is marked for review and reported (with the
// translation of the same text where there is one); those that happen to
// fit are not.
void TestInterchangeUpdate::po2xliffNumberedUnitsAreMarkedAndReported()
{
    // Units 2 and 3 hold the texts of records 1 and 2, units 4 to 6 match records 4 to 6, and no
    // unit holds "View", record 3's text.
    RecordTable table = sourceTable(QStringLiteral("1=File;2=Edit;3=View;4=Help;5=About;6=Quit"));
    const QByteArray bytes = XliffOpen
        + "<trans-unit id=\"1\"><source>Project-Id-Version: x</source><target>Project-Id-Version: x</target></trans-unit>\n"
          "<trans-unit id=\"2\"><source>File</source><target>Datei</target></trans-unit>\n"
          "<trans-unit id=\"3\"><source>Edit</source><target>Bearbeiten</target></trans-unit>\n"
          "<trans-unit id=\"4\"><source>Help</source><target>Hilfe</target></trans-unit>\n"
          "<trans-unit id=\"5\"><source>About</source><target>Info</target></trans-unit>\n"
          "<trans-unit id=\"6\"><source>Quit</source><target>Beenden</target></trans-unit>\n"
          "<trans-unit id=\"7\"><source>Gone</source><target>Weg</target></trans-unit>\n"
        + XliffClose;
    const InterchangeRead read = readXliffBytes(bytes, QStringLiteral("po2xliff.xlf"));
    QVERIFY2(read.result, qPrintable(read.result.message));
    QString langId, langName;
    const UpdateResult r = updateFromInterchange(read.document, table, langId, langName, QStringLiteral("po2xliff.xlf"));
    // Records 1 and 2 take the translation of the unit holding their text, starred. Record 3 finds
    // no such unit and keeps unit 3's own translation, starred. Records 4 to 6 fit and come in
    // plain.
    QCOMPARE(destinations(table), QStringLiteral("1=Datei*;2=Bearbeiten*;3=Bearbeiten*;4=Hilfe;5=Info;6=Beenden"));
    QCOMPARE(r.report.lines(),
             (QStringList{QStringLiteral("po2xliff.xlf:5: 1: fuzzy match from ID 2"),
                          QStringLiteral("po2xliff.xlf:6: 2: fuzzy match from ID 3"),
                          QStringLiteral("po2xliff.xlf:6: 3: source text changed, marked for review"),
                          QStringLiteral("po2xliff.xlf:10: 7: not in the source"),
                          QStringLiteral("po2xliff.xlf: 3 merged, 3 marked for review, 1 not in the source, 0 locked")}));
}

void TestInterchangeUpdate::xliffRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // after the file name; empty: read
    QTest::addColumn<QString>("units"); // id=target per unit, L when locked

    auto unit = [](const QByteArray &attrs, const QByteArray &target) {
        return "<trans-unit " + attrs + "><source>s</source><target>" + target + "</target></trans-unit>\n";
    };
    QTest::newRow("resname is the ID") << XliffOpen + unit("id=\"1\" resname=\"102\"", "x") + XliffClose << QString()
                                       << QStringLiteral("102=x");
    QTest::newRow("id without resname") << XliffOpen + unit("id=\"5\"", "x") + XliffClose << QString()
                                        << QStringLiteral("5=x");
    // IDs are compared after resname replaces id, so two distinct id values with one resname
    // collide. The error cites the second unit's line and the first's.
    QTest::newRow("two units one resname")
        << XliffOpen + unit("id=\"1\" resname=\"9\"", "x") + unit("id=\"2\" resname=\"9\"", "y") + XliffClose
        << QStringLiteral(":5: ID \"9\" occurs twice (first at line 4)") << QString();
    const QByteArray externalDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff SYSTEM \"xliff.dtd\">\n"
                                   "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                                   "<file original=\"a\" source-language=\"en\" target-language=\"de-DE\" "
                                   "datatype=\"plaintext\"><body>\n";
    QTest::newRow("undeclared entity") << externalDtd + unit("id=\"1\"", "a&nbsp;b") + XliffClose
                                       << QStringLiteral(":5: entity &nbsp; is not declared in the document") << QString();
    // Notes are held to the same entity rule as targets.
    QTest::newRow("undeclared entity in a note")
        << externalDtd + "<trans-unit id=\"1\"><source>s</source><note>&copy;</note></trans-unit>\n" + XliffClose
        << QStringLiteral(":5: entity &copy; is not declared in the document") << QString();
    const QByteArray internalDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY nbsp \"&#160;\">]>\n"
                                   "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                                   "<file original=\"a\" source-language=\"en\" target-language=\"de-DE\" "
                                   "datatype=\"plaintext\"><body>\n";
    // The entity is declared in the internal subset and replaced by its text. The literal is split
    // after the hex escape so that the following b is not read as part of it.
    QTest::newRow("declared entity") << internalDtd + unit("id=\"1\"", "a&nbsp;b") + XliffClose << QString()
                                     << QString::fromUtf8("1=a\xC2\xA0" "b");
    // A CR LF pair given as references becomes the escaped text \r\n, four characters, not two
    // control characters.
    QTest::newRow("CR LF as references") << XliffOpen + unit("id=\"1\"", "a&#13;&#10;b") + XliffClose << QString()
                                         << QStringLiteral("1=a\\r\\nb");
    QTest::newRow("CR reference before a real line break")
        << XliffOpen + unit("id=\"1\"", "a&#13;\nb") + XliffClose << QString() << QStringLiteral("1=a\\r\\nb");
    // A CR with no line break after it stays a real CR.
    QTest::newRow("lone CR reference stays") << XliffOpen + unit("id=\"1\"", "a&#13;b") + XliffClose << QString()
                                             << QStringLiteral("1=a\rb");
    // A CR inside a placeholder does not pair with the following break: it stays real, and the
    // bare break alone becomes the escaped \r\n.
    QTest::newRow("CR placeholder before a line break stays")
        << XliffOpen + unit("id=\"1\"", "a<ph id=\"1\" ctype=\"x-ch-cr\">&#13;</ph>\nb") + XliffClose << QString()
        << QStringLiteral("1=a\r\\r\\nb");
    // An empty LF placeholder counts as a line break and becomes the escaped pair.
    QTest::newRow("LF placeholder is a line break")
        << XliffOpen + unit("id=\"1\"", "a<ph id=\"1\" ctype=\"x-ch-lf\"/>b") + XliffClose << QString()
        << QStringLiteral("1=a\\r\\nb");
    // Only the CR directly before the LF pairs with it; the first CR stays real.
    QTest::newRow("two CR references before an LF reference")
        << XliffOpen + unit("id=\"1\"", "a&#13;&#13;&#10;b") + XliffClose << QString()
        << QStringLiteral("1=a\r\\r\\nb");
    // The mrk boundary separates the CR from the break, so the CR stays real, and the mrk's
    // content is read as text.
    QTest::newRow("CR reference before a marked line break stays")
        << XliffOpen + unit("id=\"1\"", "a&#13;<mrk mtype=\"x\">\nb</mrk>") + XliffClose << QString()
        << QStringLiteral("1=a\r\\r\\nb");
    // The error names the unit by its id and cites the line the unit starts on.
    QTest::newRow("inline g") << XliffOpen + unit("id=\"7\"", "a<g id=\"1\">b</g>") + XliffClose
                              << QStringLiteral(":4: <trans-unit id=\"7\">: inline element <g> in <target> cannot be held as text")
                              << QString();
    QTest::newRow("second file, another language")
        << XliffOpen + unit("id=\"1\"", "x")
               + "</body></file>\n<file original=\"b\" source-language=\"en\" target-language=\"fr-FR\" "
                 "datatype=\"plaintext\"><body>\n"
               + unit("id=\"2\"", "y") + XliffClose
        << QStringLiteral(":6: <file> for target-language \"fr-FR\" after one for \"de-DE\": a language file holds "
                          "one language")
        << QString();
    // Files of the same language read as one, with units in document order.
    QTest::newRow("second file, same language")
        << XliffOpen + unit("id=\"1\"", "x")
               + "</body></file>\n<file original=\"b\" source-language=\"en\" target-language=\"de-DE\" "
                 "datatype=\"plaintext\"><body>\n"
               + unit("id=\"2\"", "y") + XliffClose
        << QString() << QStringLiteral("1=x;2=y");
    QTest::newRow("translate no on the unit")
        << XliffOpen + unit("id=\"1\" translate=\"no\"", "x") + unit("id=\"2\"", "y") + XliffClose << QString()
        << QStringLiteral("1=xL;2=y");
    // The group's lock reaches through the nested group and ends with it, so unit 2, after the
    // group, is not locked.
    QTest::newRow("translate no on a group")
        << XliffOpen + "<group translate=\"no\"><group>" + unit("id=\"1\"", "x") + "</group></group>"
               + unit("id=\"2\"", "y") + XliffClose
        << QString() << QStringLiteral("1=xL;2=y");
    QTest::newRow("translate yes inside a locked group")
        << XliffOpen + "<group translate=\"no\">" + unit("id=\"1\" translate=\"yes\"", "x") + "</group>" + XliffClose
        << QString() << QStringLiteral("1=xL");
}

// XLIFF is read exactly or refused, naming file and line.
void TestInterchangeUpdate::xliffRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, units);
    const InterchangeRead read = readXliffBytes(bytes, QStringLiteral("r.xlf"));
    // A non-empty error expects a refusal whose message is the file name followed by the error
    // text; units are not checked then.
    if (!error.isEmpty()) {
        QVERIFY(!read.result);
        QCOMPARE(read.result.message, QStringLiteral("r.xlf") + error);
        return;
    }
    QVERIFY2(read.result, qPrintable(read.result.message));
    QStringList seen;
    for (const InterchangeUnit &u : read.document.units)
        seen << u.id + u'=' + u.target + (u.locked ? QStringLiteral("L") : QString());
    QCOMPARE(seen.join(u';'), units);
}

// An XLIFF written from a session that merged an XLIFF keeps each unit's
// notes, the elements and attributes we do not read and translate="no";
// units gone from the source are left out.
void TestInterchangeUpdate::xliffToXliffKeepsWhatItDoesNotInterpret()
{
    QTemporaryDir dir;
    // There are three source records, but the old file has units only for 1, 2 and 9.
    const QString source = writeTemp(dir, QStringLiteral("en.txt"),
                                     TestIo::languageText(TestIo::textLine(QStringLiteral("1"), QStringLiteral("Open"))
                                                          + TestIo::textLine(QStringLiteral("2"), QStringLiteral("Save"))
                                                          + TestIo::textLine(QStringLiteral("3"), QStringLiteral("Quit"))));
    const QString old = writeTemp(
        dir, QStringLiteral("old.xlf"),
        XliffOpen
            + "<trans-unit id=\"1\" extradata=\"keep\" xmlns:t=\"urn:tool\" t:mark=\"m\"><source>Open</source>"
              "<target>Auf</target><note from=\"reviewer\" xml:lang=\"de\">Kurz halten</note>"
              "<alt-trans><source>Open</source><target>\xC3\x96" "ffnen</target></alt-trans>"
              "<t:extra a=\"1\">tool <t:b>data</t:b></t:extra></trans-unit>\n"
              "<trans-unit id=\"2\" translate=\"no\"><source>Save</source><target>Save</target></trans-unit>\n"
              "<trans-unit id=\"9\"><source>Gone</source><target>Weg</target><note>lost</note></trans-unit>\n"
            + XliffClose);
    TranslationSession session;
    QVERIFY(session.OpenSource(source));
    // The source is opened first, giving the records that the merge then fills.
    QVERIFY(session.MergeDestination(old));
    session.Language.name = QStringLiteral("Deutsch");
    const QString out = dir.filePath(QStringLiteral("new.xlf"));
    QVERIFY(session.Write(out, FileForms::xliff()).result);

    const InterchangeRead back = readXliffFile(out);
    QVERIFY2(back.result, qPrintable(back.result.message));
    // Unit 9 is left out, and record 3, though untranslated, still gets a unit, in source order.
    QCOMPARE(ids(back.document.units), QStringLiteral("1;2;3"));
    const InterchangeUnit &first = back.document.units[0];
    QCOMPARE(first.target, QStringLiteral("Auf"));
    QCOMPARE(first.notes, QStringList{QStringLiteral("Kurz halten")});
    // An attribute without a namespace is looked up by name alone, a namespaced one by URI and
    // local name.
    QCOMPARE(first.preservedAttributes.value(QStringLiteral("extradata")), QStringLiteral("keep"));
    QCOMPARE(first.preservedAttributes.value(QStringLiteral("urn:tool"), QStringLiteral("mark")), QStringLiteral("m"));
    QStringList kept;
    // Only start and text events are collected, so end events are absent from the expected list.
    for (const XmlEvent &e : first.preservedXml) {
        if (e.kind == XmlEvent::Start)
            kept << e.namespaceUri + u' ' + e.name;
        else if (e.kind == XmlEvent::Text)
            kept << e.text;
    }
    // The note appears here as well as in notes. Preserved elements keep document order and their
    // own namespaces, nested children included.
    QCOMPARE(kept, (QStringList{XliffNamespace + QStringLiteral(" note"), QStringLiteral("Kurz halten"),
                                XliffNamespace + QStringLiteral(" alt-trans"), XliffNamespace + QStringLiteral(" source"),
                                QStringLiteral("Open"), XliffNamespace + QStringLiteral(" target"),
                                QString::fromUtf8("\xC3\x96" "ffnen"), QStringLiteral("urn:tool extra"),
                                QStringLiteral("tool "), QStringLiteral("urn:tool b"), QStringLiteral("data")}));
    // The first preserved event, the note, keeps its xml:lang attribute under the XML namespace
    // URI.
    QCOMPARE(first.preservedXml[0].attributes.value(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                                    QStringLiteral("lang")),
             QStringLiteral("de"));
    // Unit 2 stays locked, and its target, which held "Save" in the old file, is written empty.
    QVERIFY(back.document.units[1].locked);
    QVERIFY(back.document.units[1].target.isEmpty());
    QVERIFY(!back.document.units[2].locked);
}

// PO to PO through the session: the translator's comments, the header
// fields we do not set, previous sources and obsolete entries reach the file
// written, as msgmerge keeps them.
void TestInterchangeUpdate::poToPoKeepsTheTranslatorsFile()
{
    QTemporaryDir dir;
    const QString source = writeTemp(dir, QStringLiteral("en.txt"),
                                     TestIo::languageText(TestIo::textLine(QStringLiteral("1"), QStringLiteral("Open the file"))
                                                          + TestIo::textLine(QStringLiteral("2"), QStringLiteral("Save the files"))));
    // The old file has a header comment and fields, a comment on unit 1, a changed source for unit
    // 2, a unit 3 absent from the source, and an obsolete entry 4.
    const QString old = writeTemp(dir, QStringLiteral("old.po"),
                                  "# Header comment\n"
                                  "msgid \"\"\nmsgstr \"\"\n"
                                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                  "\"Language: de-DE\\n\"\n"
                                  "\"Last-Translator: Anna <anna@example.org>\\n\"\n"
                                  "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                                  "# keep me\n"
                                  "msgctxt \"1\"\nmsgid \"Open the file\"\nmsgstr \"Datei \xC3\xB6" "ffnen\"\n\n"
                                  "msgctxt \"2\"\nmsgid \"Save the file\"\nmsgstr \"Datei speichern\"\n\n"
                                  "msgctxt \"3\"\nmsgid \"Gone\"\nmsgstr \"Weg\"\n\n"
                                  "#~ msgctxt \"4\"\n#~ msgid \"Old\"\n#~ msgstr \"Alt\"\n");
    TranslationSession session;
    QVERIFY(session.OpenSource(source));
    QVERIFY(session.MergeDestination(old));
    session.Language.name = QStringLiteral("Deutsch");
    const QString out = dir.filePath(QStringLiteral("new.po"));
    QVERIFY(session.Write(out, FileForms::gettextPo()).result);

    const InterchangeRead back = readPoFile(out);
    QVERIFY2(back.result, qPrintable(back.result.message));
    // Only the source's IDs come back as live units.
    QCOMPARE(ids(back.document.units), QStringLiteral("1;2"));
    // Record 2's source changed from "Save the file", so it needs review and keeps that text as
    // its previous source.
    QVERIFY(back.document.units[1].needsReview);
    QCOMPARE(back.document.units[0].translatorComments, QStringList{QStringLiteral("keep me")});
    QCOMPARE(back.document.units[1].previousSource, QStringLiteral("Save the file"));
    QCOMPARE(back.document.headerComments, QStringList{QStringLiteral("Header comment")});
    // Header fields the writer does not set come through unchanged, values included.
    QVERIFY(back.document.otherHeaderFields.contains(
        qMakePair(QStringLiteral("Last-Translator"), QStringLiteral("Anna <anna@example.org>"))));
    QVERIFY(back.document.otherHeaderFields.contains(
        qMakePair(QStringLiteral("Plural-Forms"), QStringLiteral("nplurals=2; plural=(n != 1);"))));
    // The unit gone from the source is written obsolete ahead of the old obsolete entry 4, keeping
    // its translation.
    QCOMPARE(ids(back.document.obsoleteUnits), QStringLiteral("3;4"));
    QCOMPARE(back.document.obsoleteUnits[0].target, QStringLiteral("Weg"));
}

// A PO that starts with a UTF-8 byte-order mark reads like the same file
// without it.
void TestInterchangeUpdate::poByteOrderMark()
{
    QTemporaryDir dir;
    // A minimal file: a header holding only a charset, then one unit with context 1.
    const QByteArray po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                          "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Auf\"\n";
    const InterchangeRead plain = readPoFile(writeTemp(dir, QStringLiteral("plain.po"), po));
    QVERIFY2(plain.result, qPrintable(plain.result.message));
    // The same bytes with the three-byte UTF-8 byte-order mark in front.
    const InterchangeRead marked = readPoFile(writeTemp(dir, QStringLiteral("bom.po"), "\xEF\xBB\xBF" + po));
    QVERIFY2(marked.result, qPrintable(marked.result.message));
    // Both reads must agree on the IDs and on the first unit's target.
    QCOMPARE(ids(marked.document.units), ids(plain.document.units));
    QCOMPARE(marked.document.units[0].target, plain.document.units[0].target);
}

// The macro supplies main with a QCoreApplication and no GUI, running every test slot. The moc
// include after it provides the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestInterchangeUpdate)
#include "tst_interchangeupdate.moc"
