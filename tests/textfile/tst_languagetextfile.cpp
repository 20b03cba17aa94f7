/*
 * Tests the language text format from both sides: buildLanguageText and saveLanguageText write a
 * table as FF FE followed by UTF-16LE lines of ID, TAB, text, TAB and CR LF, led by the 7000 and
 * 7001 language lines, while readLanguageTextBytes and readLanguageText hand each line's ID and
 * text to a sink. Each data-driven slot pairs a _data table of rows with a checking slot that
 * fetches one row at a time. The reader rows go through both the byte reader and, via a temporary
 * file, the file reader, so the two must agree. Later slots cover read failures, refused saves,
 * the marks set after writing, and a full open, merge and save through TranslationSession.
 */
#include "records/RecordTable.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/Tables.h"
#include "tests/support/TestIo.h"
#include "textfile/LanguageTextFile.h"
#include "session/TranslationSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Pair = QPair<QString, QString>;
using Pairs = QList<Pair>;

namespace {

using TestIo::FailingDevice;
using TestIo::readFile;
using TestIo::tableWithDestinations;
using TestIo::utf16le;
using TestIo::writeFile;

// The mark the writer puts first. The reader rows below show that the reader drops the first two
// bytes whatever they hold.
const QByteArray Bom("\xFF\xFE", 2);

// Collects, in order, every pair the byte reader delivers, so a row's expectation can be one list
// compared whole.
Pairs readBytes(const QByteArray &bytes)
{
    Pairs got;
    readLanguageTextBytes(bytes, [&got](const QString &id, const QString &text) { got << Pair(id, text); });
    return got;
}

} // namespace

class TestLanguageTextFile : public QObject
{
    Q_OBJECT
private slots:
    void firstLineBytes_data();
    void firstLineBytes();
    void wholeFileBytes();
    void escaping_data();
    void escaping();
    void reader_data();
    void reader();
    void readerLineAcrossChunks();
    void repeatedIds();
    void readFailures();
    void readFailsPartWay();
    void saveRefusals_data();
    void saveRefusals();
    void saveReplacesFile();
    void markWritten();
    void roundTrip();
};

// In hex: FF FE, then "7000" as 3700300030003000, a TAB (0900), the language ID, another TAB and
// CR LF (0D00 0A00). The empty-box row shows that an empty ID still gets both of its tabs.
void TestLanguageTextFile::firstLineBytes_data()
{
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("1031") << "1031"
                          << QByteArray::fromHex("FFFE 3700300030003000 0900 31003000330031000900 0D000A00");
    QTest::newRow("empty box") << "" << QByteArray::fromHex("FFFE 3700300030003000 0900 0900 0D000A00");
}

void TestLanguageTextFile::firstLineBytes()
{
    QFETCH(QString, langId);
    QFETCH(QByteArray, expected);
    const RecordTable table = tableWithDestinations({{"1", "x"}});
    const QByteArray bytes = buildLanguageText(table, langId, "Deutsch");
    // Only the leading bytes are compared. They are compared as spaced hex so that a failure shows
    // which code unit differs.
    QCOMPARE(bytes.left(expected.size()).toHex(' '), expected.toHex(' '));
}

void TestLanguageTextFile::wholeFileBytes()
{
    // Empty destinations are not written; the language lines always are.
    const RecordTable table = tableWithDestinations({{"100", "Hallo"}, {"101", ""}, {"102", "A\\r\\nB"}});
    // Record 101 has no destination and is left out. The escaped break in 102 is written as the
    // four characters backslash, r, backslash, n, exactly as stored.
    const QByteArray expected =
        Bom + utf16le("7000\t1031\t\r\n7001\tDeutsch\t\r\n100\tHallo\t\r\n102\tA\\r\\nB\t\r\n");
    QCOMPARE(buildLanguageText(table, "1031", "Deutsch"), expected);

    const RecordTable noneTranslated = tableWithDestinations({{"1", ""}});
    // With nothing translated and empty language fields, both language lines are still written,
    // each with both tabs.
    QCOMPARE(buildLanguageText(noneTranslated, "", ""), Bom + utf16le("7000\t\t\r\n7001\t\t\r\n"));
}

// Each row pairs a destination with the exact line that must be written for ID 5. Only a CR LF
// pair becomes the escape; a lone CR, a lone LF, a tab and a backslash pass through unchanged.
void TestLanguageTextFile::escaping_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("written"); // the line as written, before its CR LF
    QTest::newRow("tab kept") << "a\tb" << "5\ta\tb\t";
    QTest::newRow("escaped break kept") << "a\\r\\nb" << "5\ta\\r\\nb\t";
    QTest::newRow("raw CR LF escaped") << "a\r\nb\r\n" << "5\ta\\r\\nb\\r\\n\t";
    QTest::newRow("lone CR and LF kept") << "a\rb\nc" << "5\ta\rb\nc\t";
    QTest::newRow("backslash kept") << "c:\\n" << "5\tc:\\n\t";
}

void TestLanguageTextFile::escaping()
{
    QFETCH(QString, dest);
    QFETCH(QString, written);
    const RecordTable table = tableWithDestinations({{"5", dest}});
    const QByteArray bytes = buildLanguageText(table, "1", "N");
    QVERIFY(bytes.endsWith(utf16le(written + "\r\n")));
    // The size check proves that nothing beyond the two language lines and this record's line was
    // written, which endsWith alone could not show.
    QCOMPARE(bytes.size(), Bom.size() + utf16le("7000\t1\t\r\n7001\tN\t\r\n" + written + "\r\n").size());
}

// Rows pair raw bytes with every ID and text pair the reader must deliver, including the cases
// where it loses characters.
void TestLanguageTextFile::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Pairs>("expected");
    QTest::newRow("tab inside text") << Bom + utf16le("100\ta\tb\t\r\n") << Pairs{{"100", "a\tb"}};
    QTest::newRow("escaped break") << Bom + utf16le("100\tA\\r\\nB\t\r\n") << Pairs{{"100", "A\\r\\nB"}};
    // Without a closing tab the reader still drops the line's last character, so Hallo comes out
    // as Hall. The next row shows that a one-character text becomes empty the same way.
    QTest::newRow("no closing tab loses last char") << Bom + utf16le("100\tHallo\r\n") << Pairs{{"100", "Hall"}};
    QTest::newRow("text of one char without closing tab")
        << Bom + utf16le("100\tx\r\n101\t\r\n") << Pairs{{"100", ""}, {"101", ""}};
    QTest::newRow("line without tab ignored")
        << Bom + utf16le("Title line\r\n100\tx\t\r\n") << Pairs{{"100", "x"}};
    // Everything before the first tab is the ID, so a leading tab gives an empty ID.
    QTest::newRow("leading tab is empty id") << Bom + utf16le("\tabc\t\r\n") << Pairs{{"", "abc"}};
    // Without a mark, the first code unit "1" is the part dropped, which leaves the ID as 00.
    QTest::newRow("no BOM loses first char") << utf16le("100\tx\t\r\n") << Pairs{{"00", "x"}};
    QTest::newRow("any two first bytes dropped") << QByteArray("ab") + utf16le("1\tx\t") << Pairs{{"1", "x"}};
    QTest::newRow("LF endings") << Bom + utf16le("1\ta\t\n2\tb\t\n") << Pairs{{"1", "a"}, {"2", "b"}};
    QTest::newRow("CR endings") << Bom + utf16le("1\ta\t\r2\tb\t\r") << Pairs{{"1", "a"}, {"2", "b"}};
    // Empty lines of any ending give no pair, and a last line with no ending is still delivered.
    QTest::newRow("blank lines, last line unended")
        << Bom + utf16le("\r\n\r\n1\ta\t\r\n\n\n\r\r2\tb\t") << Pairs{{"1", "a"}, {"2", "b"}};
    // The reader filters nothing: reserved IDs reach the sink, and the caller must handle them.
    QTest::newRow("reserved ids delivered") << Bom + utf16le("7000\t1031\t\r\n7001\tDeutsch\t\r\n")
                                            << Pairs{{"7000", "1031"}, {"7001", "Deutsch"}};
    QTest::newRow("non-ASCII and surrogates")
        << Bom + utf16le(QString::fromUtf8("1\tÄ€\xF0\x9F\x98\x80\t")) << Pairs{{"1", QString::fromUtf8("Ä€\xF0\x9F\x98\x80")}};
    // Inputs of 0 to 3 bytes hold no whole line after the two dropped bytes, so the sink is never
    // called.
    QTest::newRow("0 bytes") << QByteArray() << Pairs{};
    QTest::newRow("1 byte") << QByteArray("\xFF", 1) << Pairs{};
    QTest::newRow("2 bytes") << Bom << Pairs{};
    QTest::newRow("3 bytes: odd byte alone") << Bom + QByteArray("1") << Pairs{};
    // A single trailing byte is not a whole code unit and is dropped: taken
    // as a unit it would have been the line's last character instead of c.
    QTest::newRow("odd last byte dropped")
        << Bom + utf16le("1\ta\t\r\n2\tbc") + QByteArray("X") << Pairs{{"1", "a"}, {"2", "b"}};
}

// Each row is checked twice: first through the byte reader, then through the file reader, which
// must also report success and no part-way failure.
void TestLanguageTextFile::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Pairs, expected);
    QCOMPARE(readBytes(bytes), expected);

    // The file reader gives the same strings.
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.txt");
    QVERIFY(writeFile(path, bytes));
    Pairs got;
    const TextReadResult r =
        readLanguageText(path, [&got](const QString &id, const QString &text) { got << Pair(id, text); });
    QVERIFY2(r.result.ok, qPrintable(r.result.message));
    QVERIFY(!r.failedPartWay);
    QCOMPARE(got, expected);
}

void TestLanguageTextFile::readerLineAcrossChunks()
{
    // A line of several megabytes, with its CR LF split over the file
    // reader's 1 MiB pieces: the CR ends one piece, the LF starts the next.
    const qsizetype chunk = qsizetype(1) << 20;
    // The pieces start after the 2 dropped bytes: piece k holds the file
    // bytes [2 + k * chunk, 2 + (k + 1) * chunk). Put the CR at 3 * chunk.
    const qsizetype units = 3 * chunk / 2 - 4;
    QString text(units, QChar(u'x'));
    // Distinct first and last characters make a unit lost or doubled at a piece border change the
    // compared text.
    text[0] = QChar(u'<');
    text[units - 1] = QChar(u'>');
    // Layout: 2 bytes of mark, 4 bytes for "1\t", 2 × 1572860 bytes of text and 2 bytes for the
    // closing tab put the CR at byte 3145728, which is 3 × 2^20. The check that follows holds the
    // layout to that offset.
    QByteArray bytes = Bom + utf16le("1\t") + utf16le(text) + utf16le("\t\r\n2\tb\t");
    QCOMPARE(bytes.mid(3 * chunk, 4), QByteArray("\x0D\x00\x0A\x00", 4));

    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    QVERIFY(writeFile(path, bytes));
    // Releases this copy of several megabytes before the reader builds its own.
    bytes.clear();
    Pairs got;
    const TextReadResult r =
        readLanguageText(path, [&got](const QString &id, const QString &t) { got << Pair(id, t); });
    QVERIFY(r.result.ok);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].first, QString("1"));
    // QVERIFY is used instead of QCOMPARE because a failing QCOMPARE would print both
    // multi-megabyte strings.
    QVERIFY(got[0].second == text);
    QCOMPARE(got[1], Pair("2", "b"));
}

// The first pass adds a record for each line, so the repeated ID gives two records. In the second
// pass, the destination merge fills only record 1, the first record with that ID, and the later
// line's y wins over x. The line with ID 0001 reaches neither record, which shows that IDs are
// matched as written, not as numbers.
void TestLanguageTextFile::repeatedIds()
{
    RecordTable table;
    readLanguageTextBytes(Bom + utf16le("1\ta\t\r\n1\tb\t\r\n"),
                          [&table](const QString &id, const QString &t) { table.AddLanguageString(true, id, t); });
    QCOMPARE(table.RecordCount(), 2);
    QCOMPARE(table.CellText(2, ColSource), QString("b"));

    readLanguageTextBytes(Bom + utf16le("1\tx\t\r\n1\ty\t\r\n0001\tz\t\r\n"),
                          [&table](const QString &id, const QString &t) { table.AddLanguageString(false, id, t); });
    QCOMPARE(table.CellText(1, ColDest), QString("y"));
    QCOMPARE(table.GetMark(1), MarkTranslated);
    QCOMPARE(table.CellText(2, ColDest), QString());
    QCOMPARE(table.GetMark(2), MarkNone);
}

void TestLanguageTextFile::readFailures()
{
    QTemporaryDir dir;
    int calls = 0;
    // Counts sink calls. The count must still be 0 after all three failures.
    const StringSink sink = [&calls](const QString &, const QString &) { ++calls; };

    // A missing file and a folder both fail to open, and both give the message with a single
    // space.
    for (const QString &path : {dir.filePath("missing.txt"), dir.path()}) {
        const TextReadResult r = readLanguageText(path, sink);
        QVERIFY(!r.result.ok);
        QCOMPARE(r.result.message, QString("The file is Invalid and cannot be used"));
        QVERIFY(!r.failedPartWay);
    }

    // Opens, but its first bytes cannot be read (address 0 is never mapped).
    const TextReadResult r = readLanguageText(QStringLiteral("/proc/self/mem"), sink);
    QVERIFY(!r.result.ok);
    // This message has a double space and is the one given when the file opens but its read fails.
    // The part-way test below expects the same text.
    QCOMPARE(r.result.message, QString("The file is Invalid  and cannot be used"));
    QVERIFY(!r.failedPartWay);
    QCOMPARE(calls, 0);
}

void TestLanguageTextFile::readFailsPartWay()
{
    const QByteArray bytes = Bom + utf16le("1\ta\t\r\n2\tb\t\r\n3\tc\t\r\n");
    // The first argument is 2 + 18 = 20 bytes, which ends just after "2\tb", inside the second
    // line.
    FailingDevice device(Bom.size() + utf16le("1\ta\t\r\n2\tb").size(), bytes);
    // Unbuffered keeps QIODevice from reading ahead of what the reader asks for.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    Pairs got;
    const TextReadResult r =
        readLanguageText(device, [&got](const QString &id, const QString &t) { got << Pair(id, t); });
    QVERIFY(!r.result.ok);
    QCOMPARE(r.result.message, QString("The file is Invalid  and cannot be used"));
    QVERIFY(r.failedPartWay);
    // Only complete lines reached the sink; the caller throws them away.
    QCOMPARE(got, (Pairs{{"1", "a"}}));
}

// The two empty-name rows show that the missing name is reported first, even when the table is
// also empty.
void TestLanguageTextFile::saveRefusals_data()
{
    QTest::addColumn<QString>("name"); // relative to a temporary folder; "" = empty name
    QTest::addColumn<bool>("withRecords");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "" << true << "The file has no name. It cannot be saved. ";
    QTest::newRow("empty name before no records") << "" << false << "The file has no name. It cannot be saved. ";
    QTest::newRow("no records") << "out.txt" << false << "No data to save";
}

void TestLanguageTextFile::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, withRecords);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const RecordTable table = withRecords ? tableWithDestinations({{"1", "a"}}) : RecordTable();
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    const Result r = saveLanguageText(path, table, "1", "N");
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    // The folder must still hold only sub: a refused save leaves no file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"sub"});
}

// The second save must replace the first file completely: the new language lines appear, and
// record 2, now empty, is gone with nothing left over from the longer first file.
void TestLanguageTextFile::saveReplacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    RecordTable table = tableWithDestinations({{"1", "a"}, {"2", "b"}});
    QVERIFY(saveLanguageText(path, table, "1031", "Deutsch").ok);
    table.SetCellText(2, ColDest, QString());
    QVERIFY(saveLanguageText(path, table, "1049", "Russian").ok);
    QCOMPARE(readFile(path), Bom + utf16le("7000\t1049\t\r\n7001\tRussian\t\r\n1\ta\t\r\n"));
}

// Record 2 has no text and so is not written. Record 4 was already translated.
void TestLanguageTextFile::markWritten()
{
    RecordTable table = tableWithDestinations({{"1", "a"}, {"2", ""}, {"3", "c"}, {"4", "d"}});
    table.SetMark(1, MarkAutoFilled);
    table.SetMark(2, MarkAutoFilled);
    table.SetMark(4, MarkTranslated);
    // The list holds only written records whose mark changed to translated. Record 4 was written
    // too but is not listed.
    QCOMPARE(markWrittenRecords(table), (QList<int>{1, 3}));
    QCOMPARE(table.GetMark(1), MarkTranslated);
    QCOMPARE(table.GetMark(2), MarkAutoFilled); // not written, left as it was
    QCOMPARE(table.GetMark(3), MarkTranslated);
    QCOMPARE(table.GetMark(4), MarkTranslated);
}

// The source file has four records. The destination file fills records 10 to 12 and leaves 13
// empty, which gives the one empty destination counted below.
void TestLanguageTextFile::roundTrip()
{
    // Source text file -> table; destination text file merged; written back.
    QTemporaryDir dir;
    const QString source = dir.filePath("en.txt");
    const QString dest = dir.filePath("de.txt");
    const QString out = dir.filePath("out.txt");
    QVERIFY(writeFile(source, Bom + utf16le("10\tOpen\t\r\n11\tTab\there\t\r\n12\tTwo\\r\\nlines\t\r\n13\tLeft\t\r\n")));
    const QByteArray destBytes =
        Bom + utf16le("7000\t1031\t\r\n7001\tDeutsch\t\r\n10\tÖffnen\t\r\n11\tTab\thier\t\r\n12\tZwei\\r\\nZeilen\t\r\n");
    QVERIFY(writeFile(dest, destBytes));

    TranslationSession session;
    QVERIFY(session.OpenSource(source).ok);
    QVERIFY(session.MergeDestination(dest).ok);
    RecordTable &table = session.Records;
    const QString &langId = session.Language.id;
    const QString &langName = session.Language.name;
    QCOMPARE(table.RecordCount(), 4);
    QCOMPARE(table.CountEmptyDestinations(), 1);
    QCOMPARE(langId, QString("1031"));
    QCOMPARE(langName, QString("Deutsch"));
    QVERIFY(saveLanguageText(out, table, langId, langName).ok);
    // Saving with the language read back from the destination must reproduce that file byte for
    // byte.
    QCOMPARE(readFile(out), destBytes);

    // A raw CR LF typed into a text comes back escaped, nothing else changes.
    table.SetCellText(4, ColDest, "a\r\nb\\c");
    QVERIFY(saveLanguageText(out, table, langId, langName).ok);
    Pairs got;
    QVERIFY(readLanguageText(out, [&got](const QString &id, const QString &t) { got << Pair(id, t); }).result.ok);
    QCOMPARE(got.size(), 6);
    QCOMPARE(got[5], Pair("13", "a\\r\\nb\\c"));
}

QTEST_GUILESS_MAIN(TestLanguageTextFile)
#include "tst_languagetextfile.moc"
