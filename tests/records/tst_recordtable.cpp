/*
 * Exercises the record table and the line-break helpers through Qt Test slots, each slot building
 * its own RecordTable so no state carries from one to the next. Row 0 is the header row and
 * records are numbered from 1, so three records answer rows 1 to 3, and FindRowByID gives -1 when
 * nothing matches. Each data-driven slot pairs a _data function that adds rows with a slot that
 * fetches them. The numeric AddLanguageString and idText are checked against the text-based path,
 * and the LineBreaks escaping is checked against plain string replaces.
 */
#include "records/LineBreaks.h"
#include "records/RecordTable.h"
#include <QtTest>
#include <memory>

class TestRecordTable : public QObject
{
    Q_OBJECT
private slots:
    void emptyTable();
    void reservedIdsAndDuplicates();
    void destinationMerge();
    void clearKeepsMarks();
    void descriptionSlotIsEachRowsOwn();
    void lookupByIdText_data();
    void lookupByIdText();
    void lineBreaks_data();
    void lineBreaks();
    void restoreIsBothReplacesInTurn_data();
    void restoreIsBothReplacesInTurn();
    void memoRoundTrip_data();
    void memoRoundTrip();
    void memoBreakKinds_data();
    void memoBreakKinds();
    void addByNumberAsByText_data();
    void addByNumberAsByText();
    void storedTextsLiveWithTheTable();
};

void TestRecordTable::emptyTable()
{
    RecordTable t;
    // Captions sit in row 0; with no records, row 1 lies past the end and reads as an empty
    // string.
    t.SetHeaderCaptions();
    QCOMPARE(t.RecordCount(), 0);
    QCOMPARE(t.FindRowByID("1"), -1);
    QCOMPARE(t.CountEmptyDestinations(), 0);
    QCOMPARE(t.CellText(0, ColID), QString("ID"));
    QCOMPARE(t.CellText(0, ColSource), QString("Source language"));
    QCOMPARE(t.CellText(0, ColDest), QString("Dest language"));
    QCOMPARE(t.CellText(1, ColID), QString());
}

void TestRecordTable::reservedIdsAndDuplicates()
{
    RecordTable t;
    // As sources, IDs 7000 and 7001 are dropped, but the match is on the exact text: "07000" is
    // appended as an ordinary record at row 1, which is why the two "100" records land on rows 2
    // and 3.
    QCOMPARE(t.AddLanguageString(true, "7000", "1031").kind, AddOutcome::Dropped);
    QCOMPARE(t.AddLanguageString(true, "7001", "Deutsch").kind, AddOutcome::Dropped);
    QCOMPARE(t.AddLanguageString(true, "07000", "x").kind, AddOutcome::Appended);
    QCOMPARE(t.AddLanguageString(true, "100", "a").row, 2);
    QCOMPARE(t.AddLanguageString(true, "100", "b").row, 3);
    // The duplicate "100" is kept as its own record, so three records exist, and the lookup
    // returns the first of them.
    QCOMPARE(t.RecordCount(), 3);
    QCOMPARE(t.FindRowByID("100"), 2);
    // As destinations the same two IDs are not dropped; they are reported as the language id and
    // the language name.
    QCOMPARE(t.AddLanguageString(false, "7000", "1049").kind, AddOutcome::LanguageId);
    QCOMPARE(t.AddLanguageString(false, "7001", "Russian").kind, AddOutcome::LanguageName);
}

void TestRecordTable::destinationMerge()
{
    RecordTable t;
    t.AddLanguageString(true, "100", "a");
    t.AddLanguageString(true, "100", "b");
    // With two records sharing ID 100, the destination goes to the first one, row 1, and row 2
    // stays empty.
    QCOMPARE(t.AddLanguageString(false, "100", "X").row, 1);
    QCOMPARE(t.CellText(1, ColDest), QString("X"));
    QCOMPARE(t.CellText(2, ColDest), QString());
    QCOMPARE(t.GetMark(1), MarkTranslated);
    // Destination IDs also match by exact text: a leading zero or a trailing blank finds no
    // record, and the string is dropped.
    QCOMPARE(t.AddLanguageString(false, "0100", "Y").kind, AddOutcome::Dropped);
    QCOMPARE(t.AddLanguageString(false, "100 ", "Y").kind, AddOutcome::Dropped);
    // An empty destination text still marks the record translated.
    QCOMPARE(t.AddLanguageString(false, "100", "").kind, AddOutcome::Merged);
    QCOMPARE(t.CellText(1, ColDest), QString());
    QCOMPARE(t.GetMark(1), MarkTranslated);
    // Both rows count as empty even though row 1 is marked translated, because the count goes by
    // the destination text, not by the mark.
    QCOMPARE(t.CountEmptyDestinations(), 2);
}

void TestRecordTable::clearKeepsMarks()
{
    RecordTable t;
    t.AddLanguageString(true, "1", "a");
    t.AddLanguageString(true, "2", "b");
    t.AddLanguageString(false, "1", "A");
    // Writing the cell directly sets no mark, so the test sets one on the next line.
    t.SetCellText(2, ColDest, "B");
    t.SetMark(2, MarkAutoFilled);
    // ClearDestinations empties the texts and leaves each row's mark as it was.
    t.ClearDestinations();
    QCOMPARE(t.CountEmptyDestinations(), 2);
    QCOMPARE(t.GetMark(1), MarkTranslated);
    QCOMPARE(t.GetMark(2), MarkAutoFilled);
    // clear() goes further than ClearDestinations: the records, the header captions, the ID lookup
    // and the marks all go, so a record added afterwards starts at row 1 with MarkNone.
    t.clear();
    QCOMPARE(t.RecordCount(), 0);
    QCOMPARE(t.CellText(0, ColID), QString());
    QCOMPARE(t.FindRowByID("1"), -1);
    t.AddLanguageString(true, "1", "c");
    QCOMPARE(t.GetMark(1), MarkNone);
    QCOMPARE(t.FindRowByID("1"), 1);
}

// The reserved fourth slot holds what is put in it, row by row, and goes with
// the records; the other texts do not see it.
void TestRecordTable::descriptionSlotIsEachRowsOwn()
{
    RecordTable t;
    for (const char *id : {"1", "2", "3"})
        t.AddLanguageString(true, id, "s");
    t.SetCellText(2, ColDescription, "second");
    t.SetCellText(3, ColDescription, QString());
    // Row 4 lies past the three records: the write has no effect, and reading the row back gives
    // an empty string.
    t.SetCellText(4, ColDescription, "past the last row");
    QCOMPARE(t.CellText(1, ColDescription), QString());
    QCOMPARE(t.CellText(2, ColDescription), QString("second"));
    QCOMPARE(t.CellText(3, ColDescription), QString());
    QCOMPARE(t.CellText(4, ColDescription), QString());
    QCOMPARE(t.CellText(2, ColSource), QString("s"));
    QCOMPARE(t.CellText(2, ColDest), QString());
    t.SetCellText(2, ColDescription, "changed");
    // The copy holds its own description texts, so clearing the slot in the original afterwards
    // leaves "changed" in the copy.
    const RecordTable copy = t;
    t.SetCellText(2, ColDescription, QString());
    QCOMPARE(copy.CellText(2, ColDescription), QString("changed"));
    QCOMPARE(t.CellText(2, ColDescription), QString());
    t.SetCellText(1, ColDescription, "first");
    // After clearRecords, a new record at row 1 has an empty description; the text set on the old
    // row 1 does not survive.
    t.clearRecords();
    t.AddLanguageString(true, "1", "s");
    QCOMPARE(t.CellText(1, ColDescription), QString());
}

void TestRecordTable::lookupByIdText_data()
{
    // IDs as loaded, in row order; the lookup must give the first row whose
    // text is identical, whether or not the text reads as a number.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("row");
    const QStringList ids{"0", "00", "100", "0100", "65535", "65536", "-1", "+5", " 5", "5 ", "", "abc", "100",
                          "\u0661", "99999"};
    QTest::newRow("zero") << ids << "0" << 1;
    QTest::newRow("double zero") << ids << "00" << 2;
    QTest::newRow("first of duplicates") << ids << "100" << 3;
    QTest::newRow("leading zero is its own ID") << ids << "0100" << 4;
    QTest::newRow("highest DLL ID") << ids << "65535" << 5;
    QTest::newRow("past DLL range") << ids << "65536" << 6;
    QTest::newRow("negative") << ids << "-1" << 7;
    QTest::newRow("plus sign") << ids << "+5" << 8;
    QTest::newRow("leading blank") << ids << " 5" << 9;
    QTest::newRow("trailing blank") << ids << "5 " << 10;
    QTest::newRow("plain 5 absent") << ids << "5" << -1;
    QTest::newRow("empty ID") << ids << "" << 11;
    QTest::newRow("text") << ids << "abc" << 12;
    // "99999" is the fifteenth ID, so its row is 15.
    QTest::newRow("five digits past range") << ids << "99999" << 15;
    QTest::newRow("absent number") << ids << "7" << -1;
}

void TestRecordTable::lookupByIdText()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, needle);
    QFETCH(int, row);
    RecordTable t;
    for (const QString &id : ids)
        t.AddLanguageString(true, id, "s");
    QCOMPARE(t.FindRowByID(needle), row);
    // The merge goes to the same row the lookup names.
    const AddOutcome merged = t.AddLanguageString(false, needle, "d");
    // When the needle is absent, both calls give -1, so a destination with an unknown ID reports
    // row -1.
    QCOMPARE(merged.row, row);
    // Rewriting an ID moves the lookup with it.
    if (row > 0) {
        // After the rename, the old text may still match a later duplicate (for "100" that is row
        // 13) or nothing at all; either way it no longer names this row.
        t.SetCellText(row, ColID, "renamed");
        QCOMPARE(t.FindRowByID("renamed"), row);
        QVERIFY(t.FindRowByID(needle) != row);
    }
}

void TestRecordTable::lineBreaks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("fromDll");
    QTest::addColumn<QString>("crLfOnly");
    QTest::addColumn<QString>("toDll");
    // E holds the four units backslash, r, backslash, n, as stored in text form; the other
    // literals hold real CR and LF units.
    const QString E = "\\r\\n";
    // In the mixed row, escapeFromDll turns both CR LF and a lone LF into E but keeps a lone CR,
    // while escapeCrLf turns only the CR LF pair; restoreForDll leaves raw breaks as they are.
    QTest::newRow("mixed") << QString("a\r\nb\nc\rd") << ("a" + E + "b" + E + "c\rd")
                           << ("a" + E + "b\nc\rd") << QString("a\r\nb\nc\rd");
    QTest::newRow("escaped") << ("a" + E + "b") << ("a" + E + "b") << ("a" + E + "b") << QString("a\r\nb");
    // restoreForDll also turns a lone backslash-n into LF, so "C:\new" comes back with a line feed
    // where the backslash and n were.
    QTest::newRow("backslash-n") << QString("C:\\new") << QString("C:\\new") << QString("C:\\new")
                                 << QString("C:\new");
    // LF followed by CR is not a CR LF pair: escapeFromDll escapes the LF alone and keeps the CR,
    // and escapeCrLf finds nothing to change.
    QTest::newRow("lf-cr") << QString("a\n\rb") << ("a" + E + "\rb") << QString("a\n\rb") << QString("a\n\rb");
}

void TestRecordTable::lineBreaks()
{
    QFETCH(QString, in);
    QFETCH(QString, fromDll);
    QFETCH(QString, crLfOnly);
    QFETCH(QString, toDll);
    QCOMPARE(LineBreaks::escapeFromDll(in), fromDll);
    QCOMPARE(LineBreaks::escapeCrLf(in), crLfOnly);
    QCOMPARE(LineBreaks::restoreForDll(in), toDll);
}

void TestRecordTable::restoreIsBothReplacesInTurn_data()
{
    QTest::addColumn<QString>("text");
    const QString E = "\\r\\n";
    QTest::newRow("no backslash") << QString("plain text of more than eight units");
    QTest::newRow("escape alone") << E;
    QTest::newRow("backslash-n alone") << QString("\\n");
    QTest::newRow("backslash before an escape") << ("\\" + E);
    QTest::newRow("backslash-r before an escape") << ("\\r" + E);
    QTest::newRow("escape then n") << (E + "n");
    QTest::newRow("backslash-n then escape") << ("\\n" + E);
    // The expected value is a backslash followed by LF, because the backslash-n replace matches
    // starting at the second backslash.
    QTest::newRow("two backslashes then n") << QString("\\\\n");
    // Neither cut escape matches either pattern, so the expected text equals the input.
    QTest::newRow("an escape cut after its second backslash") << QString("a\\r\\");
    QTest::newRow("an escape cut after its r") << QString("a\\r");
    QTest::newRow("a backslash at the end") << QString("a\\");
    QTest::newRow("lone backslash-r") << QString("\\r and \\t");
    QTest::newRow("escapes at block edges")
        << (QString(7, u'a') + E + QString(8, u'b') + E + E + QString(15, u'c') + "\\n\\" + QString(9, u'd') + E);
    QTest::newRow("non-ASCII around") << ("\u00E9" + E + "\u20AC\\n\U0001F600");
    // A backslash-n at every place that matters for sixteen units a step: in
    // the first step, the last full one, and the step shifted back to end
    // with the text, whose first lanes were looked at already; after an
    // escape, the scan starts again from there.
    for (const int length : {16, 17, 31, 32, 33, 47}) {
        for (const int at : {0, 1, 14, 15, 16, 17, length - 3, length - 2}) {
            QString text(length, u'x');
            // The text is length units of x with backslash-n written over units at and at+1; at
            // length-2 it ends the text.
            text.replace(at, 2, QStringLiteral("\\n"));
            QTest::addRow("backslash-n at %d of %d", at, length) << text;
            // Prefixing E moves the backslash-n four units further on, past the point where the
            // scan resumes after an escape.
            QTest::addRow("escape, then backslash-n at %d of %d", at, length) << (E + text);
        }
        // A text ending in a lone backslash must come back unchanged.
        QTest::addRow("a backslash ending %d units", length) << (QString(length - 1, u'y') + u'\\');
    }
}

// Restoring a DLL text in one pass gives what replacing every escape with
// CR LF and then every backslash-n left with LF gives.
void TestRecordTable::restoreIsBothReplacesInTurn()
{
    QFETCH(QString, text);
    QString expected = text;
    // The order matters: replacing backslash-n first would split every escape, turning backslash,
    // r, backslash, n into backslash-r and LF instead of CR LF.
    expected.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    // Example: for backslash-r before an escape, the first replace finds the escape at unit 2 and
    // gives backslash-r, then CR LF; nothing is left for this replace.
    expected.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QCOMPARE(LineBreaks::restoreForDll(text), expected);
}

void TestRecordTable::memoRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("stored");
    const QString E = "\\r\\n";
    // memoLines splits the stored text at each escape, and fromMemo joins LF-separated lines with
    // the escape again, so most rows round-trip to the same stored text.
    QTest::newRow("two lines") << ("A" + E + "B") << QStringList{"A", "B"} << ("A" + E + "B");
    QTest::newRow("leading") << (E + "A") << QStringList{"", "A"} << (E + "A");
    QTest::newRow("double") << ("A" + E + E + "B") << QStringList{"A", "", "B"} << ("A" + E + E + "B");
    // A trailing escape yields no empty last line, so the round trip gives "A" without it; an
    // empty text gives no lines at all.
    QTest::newRow("trailing") << ("A" + E) << QStringList{"A"} << QString("A");
    QTest::newRow("empty") << QString() << QStringList{} << QString();
    // A backslash-n is not a break here; it stays inside its line.
    QTest::newRow("backslash-n") << QString("C:\\new") << QStringList{"C:\\new"} << QString("C:\\new");
}

void TestRecordTable::memoRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, stored);
    QCOMPARE(LineBreaks::memoLines(text), lines);
    QCOMPARE(LineBreaks::fromMemo(lines.join('\n')), stored);
}

void TestRecordTable::memoBreakKinds_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("stored");
    const QString E = "\\r\\n";
    const QString ls(QChar(QChar::LineSeparator));
    const QString ps(QChar(QChar::ParagraphSeparator));
    // fromMemo treats CR LF, a lone CR, the line separator and the paragraph separator each as one
    // break, and writes each one as one escape.
    QTest::newRow("CR LF") << "A\r\nB" << ("A" + E + "B");
    QTest::newRow("lone CR") << "A\rB" << ("A" + E + "B");
    QTest::newRow("line separator") << ("A" + ls + "B") << ("A" + E + "B");
    QTest::newRow("paragraph separator") << ("A" + ps + "B") << ("A" + E + "B");
    // CR LF, then a lone CR, then the line separator make three breaks, hence three escapes.
    QTest::newRow("mixed, each one break") << ("A\r\n\r" + ls + "B") << ("A" + E + E + E + "B");
    // Only one trailing break is dropped: of two CR LF pairs at the end, the second goes and the
    // first stays as an escape.
    QTest::newRow("trailing CR LF dropped once") << "A\r\n\r\n" << ("A" + E);
    QTest::newRow("trailing line separator dropped") << ("A" + ls) << QString("A");
    // A memo holding only a break is stored as empty.
    QTest::newRow("only a break") << ps << QString();
}

void TestRecordTable::memoBreakKinds()
{
    QFETCH(QString, memo);
    QFETCH(QString, stored);
    QCOMPARE(LineBreaks::fromMemo(memo), stored);
}

// One string handed to AddLanguageString: source or destination, its ID
// (as a number) and its text.
struct Added
{
    bool isSource;
    int id;
    QString text;
};
// This declaration lets QTest hold QList<Added> as a data column and QFETCH read it back.
Q_DECLARE_METATYPE(QList<Added>)

void TestRecordTable::addByNumberAsByText_data()
{
    QTest::addColumn<QList<Added>>("strings");
    QTest::newRow("sources in order") << QList<Added>{{true, 5, "five"}, {true, 0, "zero"}, {true, 65535, "last"}};
    QTest::newRow("reserved IDs dropped as sources, boxes as destinations")
        << QList<Added>{{true, 7000, "1031"}, {true, 7001, "Deutsch"}, {true, 1, "one"},
                        {false, 7000, "1049"}, {false, 7001, "Russian"}, {false, 1, "eins"}};
    QTest::newRow("duplicate IDs: the first record takes the destination")
        << QList<Added>{{true, 100, "a"}, {true, 100, "b"}, {false, 100, "X"}, {false, 100, "Y"}};
    QTest::newRow("destination equal to the source, empty, or unknown")
        << QList<Added>{{true, 1, "same"}, {true, 2, "two"}, {false, 1, "same"}, {false, 2, ""}, {false, 3, "none"}};
    QTest::newRow("a destination replaced by another")
        << QList<Added>{{true, 1, "one"}, {false, 1, "one"}, {false, 1, "uno"}, {false, 1, "one"}};
    // -1 and 65536 lie outside 0 to 65535, and both paths must still agree on how such strings are
    // added.
    QTest::newRow("IDs outside a string table")
        << QList<Added>{{true, -1, "minus"}, {true, 65536, "beyond"}, {false, -1, "M"}, {false, 65536, "B"}};
    QTest::newRow("texts with every kind of unit")
        << QList<Added>{{true, 9, QStringLiteral("a\\r\\nb\tc \u00FC \U0001F600 \xD800")}, {false, 9, QStringLiteral("\xDC00x")}};
}

// The numeric, view-taking AddLanguageString does what the text one does with
// the ID's decimal text: same outcomes, same records, same lookups.
void TestRecordTable::addByNumberAsByText()
{
    QFETCH(QList<Added>, strings);
    RecordTable byText;
    RecordTable byNumber;
    for (const Added &a : strings) {
        const AddOutcome t = byText.AddLanguageString(a.isSource, QString::number(a.id), a.text);
        // Each string goes to both tables in the same order, so the outcome kind and row must
        // match at every step.
        const AddOutcome n = byNumber.AddLanguageString(a.isSource, a.id, QStringView(a.text));
        QCOMPARE(n.kind, t.kind);
        QCOMPARE(n.row, t.row);
    }
    QCOMPARE(byNumber.RecordCount(), byText.RecordCount());
    for (int row = 1; row <= byText.RecordCount(); ++row) {
        for (int col : {ColID, ColSource, ColDest})
            QCOMPARE(byNumber.CellText(row, col), byText.CellText(row, col));
        QCOMPARE(byNumber.GetMark(row), byText.GetMark(row));
        // Looking up each row's ID text must give the same row in both tables, which also covers
        // duplicate IDs resolving to their first row.
        QCOMPARE(byNumber.FindRowByID(byText.CellText(row, ColID)), byText.FindRowByID(byText.CellText(row, ColID)));
    }
    QCOMPARE(byNumber.CountEmptyDestinations(), byText.CountEmptyDestinations());
    for (const Added &a : strings)
        if (a.id >= 0 && a.id <= 65535)
            QCOMPARE(byNumber.FindRowByNumber(a.id), byText.FindRowByID(QString::number(a.id)));
    // Every shared ID text is the number's decimal form, whatever carries
    // into a new digit on the way.
    for (int id = 0; id <= 65536; ++id)
        if (RecordTable::idText(id) != QString::number(id))
            QFAIL(qPrintable(QStringLiteral("idText(%1) is \"%2\"").arg(id).arg(RecordTable::idText(id))));
    // A negative number gives its sign followed by its digits.
    QCOMPARE(RecordTable::idText(-3), QStringLiteral("-3"));
}

// Texts added by number live in the table's store: a copy of the table keeps
// them readable after the original is emptied, and changing one in the copy
// changes nothing in the other (the sanitizer build catches a text read after
// its store is gone).
void TestRecordTable::storedTextsLiveWithTheTable()
{
    // The original is on the heap so that reset can destroy it while the copy is still in use.
    auto original = std::make_unique<RecordTable>();
    QString big(70000, u'b'); // larger than a chunk of the store
    for (int id = 0; id < 3000; ++id)
        original->AddLanguageString(true, id, QStringView(QStringLiteral("text %1 ").arg(id) + QString(id % 50, u'x')));
    original->AddLanguageString(true, 3000, QStringView(big));
    // ID 5 is in row 6, and this sets that row's destination.
    original->AddLanguageString(false, 5, QStringView(QStringLiteral("text 5 xxxxx")));

    // The copy is taken before the original is cleared and destroyed, so everything read below
    // must come from the copy's own store.
    RecordTable copy = *original;
    original->clear();
    original.reset();
    QCOMPARE(copy.RecordCount(), 3001);
    // Row 2 holds ID 1, so its text is "text 1 " plus 1 % 50 = 1 x.
    QCOMPARE(copy.CellText(2, ColSource), QStringLiteral("text 1 x"));
    QCOMPARE(copy.CellText(3001, ColSource), big);
    QCOMPARE(copy.CellText(6, ColDest), QStringLiteral("text 5 xxxxx"));
    // Row 3000 holds ID 2999, followed by 2999 % 50 = 49 x's.
    QCOMPARE(copy.CellText(3000, ColSource), QStringLiteral("text 2999 ") + QString(2999 % 50, u'x'));

    // The QString that CellText returns belongs to the caller: appending to it leaves the cell
    // alone, and a later write to the cell leaves it alone too.
    QString kept = copy.CellText(2, ColSource);
    kept.append(QLatin1Char('!'));
    QCOMPARE(copy.CellText(2, ColSource), QStringLiteral("text 1 x"));
    copy.SetCellText(2, ColSource, QStringLiteral("changed"));
    QCOMPARE(copy.CellText(2, ColSource), QStringLiteral("changed"));
    QCOMPARE(kept, QStringLiteral("text 1 x!"));
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestRecordTable)
#include "tst_recordtable.moc"
