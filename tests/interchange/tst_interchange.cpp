/*
 * Tests that PO and XLIFF files carry a language table faithfully: round trips of tricky texts,
 * module fixtures and text files, the exact layout written for other tools, how foreign files set
 * marks and boxes, the exact messages for bad input and refused writes, and the mapping between
 * language IDs and codes. saveForm and readForm pick the PO or XLIFF function by Form. throughForm
 * writes a Workspace, reads it back and rebuilds a fresh one with fromDocument, which applies the
 * document first as source and then as destination. difference returns the first mismatch as a
 * readable message, so a failure names the row or box that changed.
 */
#include "interchange/InterchangeDocument.h"
#include "interchange/LanguageCodes.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "textfile/LanguageTextFile.h"

#include "tests/support/TestIo.h"
#include "NastyTexts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QTest data columns hold Form as an int, and each test casts it back with Form(form).
enum class Form { Po, Xliff };

QString extension(Form f) { return f == Form::Po ? QStringLiteral(".po") : QStringLiteral(".xlf"); }

// Every call site passes the same arguments to either writer. The options default to empty where
// the test does not care about the original file name.
Result saveForm(Form f, const QString &path, const RecordTable &table, const QString &id, const QString &name,
                const InterchangeWriteOptions &options = {})
{
    return f == Form::Po ? savePoFile(path, table, id, name, options) : saveXliffFile(path, table, id, name, options);
}

// Counterpart of saveForm. The result carries both a Result and the parsed document, and callers
// check the Result before using the document.
InterchangeRead readForm(Form f, const QString &path)
{
    return f == Form::Po ? readPoFile(path) : readXliffFile(path);
}

// A table and its two boxes, as the window holds them.
struct Workspace
{
    // Compared record by record in difference, on ID, source, destination and mark only.
    RecordTable table;
    // The ID and name boxes are plain strings compared exactly, so "1031" and "1031 " count as
    // different.
    QString langId;
    QString langName;
};

// Opens the document as source, then merges it as destination.
Workspace fromDocument(const InterchangeDocument &doc)
{
    // Order matters: a destination merge only fills records whose IDs the table already holds, so
    // the source pass must create the records before the second pass fills destinations, marks and
    // boxes.
    Workspace w;
    applyInterchange(doc, true, w.table, w.langId, w.langName);
    applyInterchange(doc, false, w.table, w.langId, w.langName);
    return w;
}

// A language read as source and as destination through a string sink.
template <class ReadFn>
Workspace sourceAndDestination(ReadFn read)
{
    // The reader is called twice, once per sink, so it must be able to read its input again from
    // the start.
    Workspace w;
    read([&](const QString &id, const QString &text) { w.table.AddLanguageString(true, id, text); });
    // AddLanguageString reports through AddOutcome when an entry is the language ID or language
    // name rather than a string. Only the destination pass moves those into the boxes; the source
    // pass ignores the outcome.
    read([&](const QString &id, const QString &text) {
        const AddOutcome o = w.table.AddLanguageString(false, id, text);
        if (o.kind == AddOutcome::LanguageId)
            w.langId = text;
        else if (o.kind == AddOutcome::LanguageName)
            w.langName = text;
    });
    return w;
}

// The first difference between two workspaces, or empty.
QString difference(const Workspace &a, const Workspace &b)
{
    // Boxes are checked first, then the record count, then rows in order. Only the first mismatch
    // is reported.
    if (a.langId != b.langId)
        return QStringLiteral("language ID %1 != %2").arg(a.langId, b.langId);
    if (a.langName != b.langName)
        return QStringLiteral("language name %1 != %2").arg(a.langName, b.langName);
    if (a.table.RecordCount() != b.table.RecordCount())
        return QStringLiteral("%1 records != %2").arg(a.table.RecordCount()).arg(b.table.RecordCount());
    // Rows are numbered from 1 up to and including RecordCount.
    for (int row = 1; row <= a.table.RecordCount(); ++row) {
        const TranslationRecord &x = a.table.record(row);
        const TranslationRecord &y = b.table.record(row);
        if (x.id != y.id || x.source != y.source || x.dest != y.dest || x.mark != y.mark)
            return QStringLiteral("row %1: [%2|%3|%4|%5] != [%6|%7|%8|%9]")
                .arg(row)
                .arg(x.id, x.source, x.dest)
                .arg(int(x.mark))
                .arg(y.id, y.source, y.dest)
                .arg(int(y.mark));
    }
    // An empty string means the workspaces match, and every caller tests isEmpty.
    return {};
}

// Writes the workspace in the form and reads it back into a fresh one.
Workspace throughForm(Form f, const Workspace &w, const QString &path, QString *error)
{
    // The brace list sets only the first member of InterchangeWriteOptions, the original file
    // name. The source language and the template flag keep their defaults.
    const Result saved = saveForm(f, path, w.table, w.langId, w.langName, {QStringLiteral("app.dll")});
    // On failure the message goes to error and an empty workspace is returned. Callers verify
    // error first, so that empty workspace is never compared as a real result.
    if (!saved) {
        *error = saved.message;
        return {};
    }
    const InterchangeRead read = readForm(f, path);
    if (!read.result) {
        *error = read.result.message;
        return {};
    }
    // The document is rebuilt into a new workspace, so nothing from w can leak into the result and
    // hide a loss.
    return fromDocument(read.document);
}

// The file lives inside dir and disappears when the QTemporaryDir is destroyed, so dir must
// outlive every use of the returned path.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    TestIo::writeFile(path, bytes);
    return path;
}

} // namespace

// Each slot with a matching _data slot runs once per data row, under the row's name.
class TestInterchange : public QObject
{
    Q_OBJECT

private slots:
    void nastyTextsRoundTrip_data();
    void nastyTextsRoundTrip();
    void languageDllRoundTrip_data();
    void languageDllRoundTrip();
    void languageTextRoundTrip_data();
    void languageTextRoundTrip();
    void marksAndBoxesInTheFile_data();
    void marksAndBoxesInTheFile();
    void foreignFileFillsTheBoxesFromItsCode_data();
    void foreignFileFillsTheBoxesFromItsCode();
    void xliffTargetStates_data();
    void xliffTargetStates();
    void destinationMergeFillsOnlyTranslatedUnits_data();
    void destinationMergeFillsOnlyTranslatedUnits();
    void templateHasNoTranslations();
    void poInAnotherCharset();
    void badInput_data();
    void badInput();
    void refusedWrites_data();
    void refusedWrites();
    void tableWritesAsItsDocument_data();
    void tableWritesAsItsDocument();
    void languageIdToCode_data();
    void languageIdToCode();
    void codeToLanguageId_data();
    void codeToLanguageId();
};

// One row per form and text, except texts with po set to false, which run only under XLIFF. With
// the 21 texts, one of them (EOT) not for PO, this gives 20 PO rows and 21 XLIFF rows, 41 in all.
void TestInterchange::nastyTextsRoundTrip_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("text");
    for (Form f : {Form::Po, Form::Xliff})
        for (const NastyTexts::Text &t : NastyTexts::all())
            if (t.po || f == Form::Xliff)
                QTest::addRow("%s %s", f == Form::Po ? "po" : "xliff", t.name) << int(f) << t.text;
}

// Each text as ID, source, destination and both boxes at once.
void TestInterchange::nastyTextsRoundTrip()
{
    QFETCH(int, form);
    QFETCH(QString, text);
    Workspace w;
    // Record 1 gets the text as its source. Record 2 gets a different source, so the text also
    // crosses as a destination that differs from its source.
    w.table.AddLanguageString(true, QStringLiteral("1"), text);
    w.table.AddLanguageString(true, QStringLiteral("2"), QStringLiteral("other"));
    if (!text.isEmpty()) { // an empty destination is no translation
        // Record 1's destination equals its source and record 2's does not, which covers both
        // cases a writer might treat differently.
        w.table.AddLanguageString(false, QStringLiteral("1"), text);
        w.table.AddLanguageString(false, QStringLiteral("2"), text);
        // Row 2 is auto-filled, so a mark other than the one AddLanguageString leaves also has to
        // survive the trip.
        w.table.SetMark(2, MarkAutoFilled);
    }
    // IDs and boxes take the text too where both forms can: no control
    // character but TAB (XML attributes have no inline element; a PO header
    // value ends at its line).
    const bool fitsIdAndBoxes = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\t' || (c.unicode() >= 0x20 && c.unicode() < 0xFFFE);
    });
    // A third record carries the text inside its ID. The empty text is left out here, since "id "
    // alone would test nothing about the text.
    if (fitsIdAndBoxes && !text.isEmpty())
        w.table.AddLanguageString(true, QStringLiteral("id ") + text, QStringLiteral("text"));
    // Texts that do not fit still give the boxes plain values, so the boxes cross on every row.
    // The empty text yields empty boxes, which must also come back empty.
    w.langId = fitsIdAndBoxes ? text : QStringLiteral("1031");
    w.langName = fitsIdAndBoxes ? text : QStringLiteral("Deutsch");

    QTemporaryDir dir;
    QString error;
    // The file is named t.po or t.xlf, so the extension matches the form.
    const Workspace back = throughForm(Form(form), w, dir.filePath(QStringLiteral("t") + extension(Form(form))), &error);
    // The error is checked before the comparison, because throughForm returns an empty workspace
    // on failure.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString diff = difference(w, back);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestInterchange::languageDllRoundTrip_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("fixture");
    // Fixtures come from the source tree named by an environment variable. Sorting by name keeps
    // the row order stable from run to run.
    const QStringList fixtures = QDir(qEnvironmentVariable("QENTRA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/dll"))
                                     .entryList({QStringLiteral("*.dll")}, QDir::Files, QDir::Name);
    // Requiring at least eight fixtures keeps a wrong or empty directory from passing with no rows
    // at all.
    QVERIFY(fixtures.size() >= 8);
    for (Form f : {Form::Po, Form::Xliff})
        for (const QString &name : fixtures)
            QTest::addRow("%s %s", f == Form::Po ? "po" : "xliff", qPrintable(name)) << int(f) << name;
}

// DLL -> PO/XLIFF -> DLL: every ID, text, mark and box comes back, and the
// module built from the round trip is the one built from the original.
void TestInterchange::languageDllRoundTrip()
{
    QFETCH(int, form);
    QFETCH(QString, fixture);
    const QString path = TestIo::dllFixture(fixture);
    // Among the fixtures is text.dll, which is no module: it reads as no
    // strings, and the round trip of nothing must hold as well.
    Workspace w =
        sourceAndDestination([&](const StringSink &sink) { static_cast<void>(readLanguageDll(path, sink)); });
    // A module that supplies no language ID still gets an ID box value for the files to carry.
    if (w.langId.isEmpty())
        w.langId = QStringLiteral("1033");
    // Rows 3, 6, 9 and so on become auto-filled, so both kinds of mark appear in every fixture
    // with three or more records.
    for (int row = 3; row <= w.table.RecordCount(); row += 3)
        w.table.SetMark(row, MarkAutoFilled);

    QTemporaryDir dir;
    QString error;
    const Workspace back = throughForm(Form(form), w, dir.filePath(QStringLiteral("f") + extension(Form(form))), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString diff = difference(w, back);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // A table with no records builds no module, so the byte comparison is done only when there is
    // something to build.
    if (w.table.RecordCount() > 0) {
        const DllImage before = buildLanguageDll(w.table, w.langId, w.langName);
        const DllImage after = buildLanguageDll(back.table, back.langId, back.langName);
        QVERIFY(before.result);
        QVERIFY(after.result);
        // The rebuilt module must match byte for byte. Any change in order, text or box would show
        // here even if the table comparison missed it.
        QCOMPARE(after.bytes, before.bytes);
    }
}

void TestInterchange::languageTextRoundTrip_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("po") << int(Form::Po);
    QTest::newRow("xliff") << int(Form::Xliff);
}

// Text -> PO/XLIFF -> text over a text file holding every nasty text (those
// a text file can hold: no TAB, no CR, no line break of its own).
void TestInterchange::languageTextRoundTrip()
{
    QFETCH(int, form);
    // These two lines do not become records: the count check below equals the number of nasty
    // lines alone. Through the destination sink they fill the ID and name boxes.
    QString lines = TestIo::textLine(QStringLiteral("7000"), QStringLiteral("1041"))
        + TestIo::textLine(QStringLiteral("7001"), QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
    // IDs count up from 100, so id - 100 is the number of texts written.
    int id = 100;
    for (const NastyTexts::Text &t : NastyTexts::all()) {
        // Skipped are EOT (po is false), texts holding a real TAB, CR or line feed, and the empty
        // text. Escaped breaks written as backslash letters pass. That leaves 15 texts, with IDs
        // 100 to 114.
        if (!t.po || t.text.contains(QLatin1Char('\t')) || t.text.contains(QLatin1Char('\r')) || t.text.contains(QLatin1Char('\n'))
            || t.text.isEmpty())
            continue;
        lines += TestIo::textLine(QString::number(id++), t.text);
    }
    // Wraps the lines into the bytes of a language text file, which serve both as input and as the
    // expected output.
    const QByteArray original = TestIo::languageText(lines);
    // Both passes read the same bytes, once as source and once as destination.
    const Workspace w = sourceAndDestination([&](const StringSink &sink) { readLanguageTextBytes(original, sink); });
    QCOMPARE(w.table.RecordCount(), id - 100);
    // First proves the text form alone rebuilds its own bytes. A later mismatch then belongs to
    // the PO or XLIFF trip and not to the text file code.
    QCOMPARE(buildLanguageText(w.table, w.langId, w.langName), original);

    QTemporaryDir dir;
    QString error;
    const Workspace back = throughForm(Form(form), w, dir.filePath(QStringLiteral("t") + extension(Form(form))), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The whole round trip must end in the very bytes that were read.
    QCOMPARE(buildLanguageText(back.table, back.langId, back.langName), original);
}

void TestInterchange::marksAndBoxesInTheFile_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("translated");
    QTest::addColumn<QByteArray>("review");
    QTest::addColumn<QByteArray>("untranslated");
    QTest::addColumn<QByteArray>("boxes");
    QTest::newRow("po") << int(Form::Po)
                        << QByteArray("msgctxt \"1\"\nmsgid \"one\"\nmsgstr \"eins\"\n")
                        << QByteArray("#, fuzzy\nmsgctxt \"2\"\nmsgid \"two\"\nmsgstr \"zwei\"\n")
                        << QByteArray("msgctxt \"3\"\nmsgid \"three\"\nmsgstr \"\"\n")
                        << QByteArray("\"Language: de-DE\\n\"\n\"X-Qentra-Language-ID: 1031\\n\"\n"
                                      "\"X-Qentra-Language-Name: Deutsch\\n\"\n");
    QTest::newRow("xliff")
        << int(Form::Xliff)
        << QByteArray("<trans-unit id=\"1\" resname=\"1\" xml:space=\"preserve\" approved=\"yes\">\n"
                      "        <source>one</source>\n        <target state=\"translated\">eins</target>")
        << QByteArray("<trans-unit id=\"2\" resname=\"2\" xml:space=\"preserve\">\n        <source>two</source>\n"
                      "        <target state=\"needs-review-translation\">zwei</target>")
        << QByteArray("<trans-unit id=\"3\" resname=\"3\" xml:space=\"preserve\">\n        <source>three</source>\n      </trans-unit>")
        << QByteArray("<file original=\"app-en.dll\" source-language=\"en\" target-language=\"de-DE\" datatype=\"plaintext\" "
                      "qentra:language-id=\"1031\" qentra:language-name=\"Deutsch\">");
}

// The layout other tools see: marks as fuzzy / states, the boxes in our own
// header or attributes, the code in Language / target-language.
void TestInterchange::marksAndBoxesInTheFile()
{
    QFETCH(int, form);
    QFETCH(QByteArray, translated);
    QFETCH(QByteArray, review);
    QFETCH(QByteArray, untranslated);
    QFETCH(QByteArray, boxes);
    // Three records covering the three states: translated, auto-filled with a text (written as
    // needing review), and marked translated with no destination.
    RecordTable t;
    t.AddLanguageString(true, QStringLiteral("1"), QStringLiteral("one"));
    t.AddLanguageString(true, QStringLiteral("2"), QStringLiteral("two"));
    t.AddLanguageString(true, QStringLiteral("3"), QStringLiteral("three"));
    t.AddLanguageString(false, QStringLiteral("1"), QStringLiteral("eins"));
    t.AddLanguageString(false, QStringLiteral("2"), QStringLiteral("zwei"));
    t.SetMark(2, MarkAutoFilled);
    t.SetMark(3, MarkTranslated); // marked, but nothing to write
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m") + extension(Form(form)));
    // The original name given in the options appears in the XLIFF file element, as the boxes
    // fragment shows.
    QVERIFY(saveForm(Form(form), path, t, QStringLiteral("1031"), QStringLiteral("Deutsch"), {QStringLiteral("app-en.dll")}));
    const QByteArray bytes = TestIo::readFile(path);
    // Every fragment must occur in the file. On failure the whole file is printed.
    for (const QByteArray &part : {translated, review, untranslated, boxes})
        QVERIFY2(bytes.contains(part), bytes.constData());
    // Exactly one "fuzzy" proves that only record 2 is flagged. Record 3's mark, with nothing to
    // translate, adds none.
    if (form == int(Form::Po))
        QCOMPARE(bytes.count("fuzzy"), 1);
    else
        QVERIFY(bytes.contains("xmlns=\"urn:oasis:names:tc:xliff:document:1.2\""));
}

void TestInterchange::foreignFileFillsTheBoxesFromItsCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("langId");
    QTest::newRow("po Language ja") << QStringLiteral("ja.po")
                                    << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                                  "\"Language: ja\\n\"\n\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n")
                                    << QStringLiteral("1041");
    QTest::newRow("po Language zh_CN") << QStringLiteral("zh.po")
                                       << QByteArray("msgid \"\"\nmsgstr \"Language: zh_CN\\n\"\n")
                                       << QStringLiteral("2052");
    QTest::newRow("po unknown Language") << QStringLiteral("x.po")
                                         << QByteArray("msgid \"\"\nmsgstr \"Language: qqq\\n\"\n") << QString();
    QTest::newRow("xliff target-language de-DE")
        << QStringLiteral("de.xlf")
        << QByteArray("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a\" "
                      "source-language=\"en\" target-language=\"de-DE\" datatype=\"plaintext\"><body/></file></xliff>")
        << QStringLiteral("1031");
    QTest::newRow("xliff without target-language")
        << QStringLiteral("n.xlf")
        << QByteArray("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a\" "
                      "source-language=\"en\" datatype=\"plaintext\"><body/></file></xliff>")
        << QString();
}

// Without our own header or attribute the ID box comes from the language
// code (empty when there is none or ICU knows no ID) and the name box is
// left empty.
void TestInterchange::foreignFileFillsTheBoxesFromItsCode()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, langId);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, name, bytes);
    // Selects the reader from the name's suffix, as badInput does.
    const InterchangeRead read = name.endsWith(QLatin1String(".po")) ? readPoFile(path) : readXliffFile(path);
    QVERIFY2(read.result, qPrintable(read.result.message));
    // None of these files has our own name header, so the document must not claim a name.
    QVERIFY(!read.document.hasLanguageName);
    RecordTable t;
    // Both boxes start as "before", so the test can see that merging overwrites them, even with an
    // empty value.
    QString id = QStringLiteral("before"), langName = QStringLiteral("before");
    // Applied only as destination to an empty table: the units match no record, so only the boxes
    // can change.
    applyInterchange(read.document, false, t, id, langName);
    QCOMPARE(id, langId);
    QCOMPARE(langName, QString());
}

void TestInterchange::xliffTargetStates_data()
{
    QTest::addColumn<QByteArray>("unitAttributes");
    QTest::addColumn<QByteArray>("targetAttributes");
    QTest::addColumn<int>("mark");
    QTest::newRow("translated") << QByteArray() << QByteArray("state=\"translated\"") << int(MarkTranslated);
    QTest::newRow("final") << QByteArray() << QByteArray("state=\"final\"") << int(MarkTranslated);
    QTest::newRow("signed-off") << QByteArray() << QByteArray("state=\"signed-off\"") << int(MarkTranslated);
    QTest::newRow("no state") << QByteArray() << QByteArray() << int(MarkTranslated);
    QTest::newRow("no state, approved no") << QByteArray("approved=\"no\"") << QByteArray() << int(MarkAutoFilled);
    QTest::newRow("needs-review-translation") << QByteArray() << QByteArray("state=\"needs-review-translation\"")
                                              << int(MarkAutoFilled);
    QTest::newRow("needs-translation") << QByteArray("approved=\"no\"") << QByteArray("state=\"needs-translation\"")
                                       << int(MarkAutoFilled);
    QTest::newRow("needs-l10n") << QByteArray() << QByteArray("state=\"needs-l10n\"") << int(MarkAutoFilled);
    QTest::newRow("new") << QByteArray() << QByteArray("state=\"new\"") << int(MarkAutoFilled);
}

// Files of other tools: which target states need a look.
void TestInterchange::xliffTargetStates()
{
    QFETCH(QByteArray, unitAttributes);
    QFETCH(QByteArray, targetAttributes);
    QFETCH(int, mark);
    // The unit sits inside a <group>, has a <note>, and its target holds a term <mrk>. The reader
    // must find units inside groups, skip notes and keep the text inside <mrk>.
    const QByteArray bytes = "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a\" "
                             "source-language=\"en\" datatype=\"plaintext\"><body><group><trans-unit id=\"5\" "
        + unitAttributes + "><source>s</source><note>n</note><target " + targetAttributes
        + ">t<mrk mtype=\"term\">g</mrk></target></trans-unit></group></body></file></xliff>";
    // Reads from memory. The name is used only as the file name in messages.
    const InterchangeRead read = readXliffBytes(bytes, QStringLiteral("s.xlf"));
    QVERIFY2(read.result, qPrintable(read.result.message));
    RecordTable t;
    // A record with ID 5 must exist, since a destination merge fills only IDs the table already
    // has.
    t.AddLanguageString(true, QStringLiteral("5"), QStringLiteral("s"));
    QString id, name;
    applyInterchange(read.document, false, t, id, name);
    // "t" followed by the mrk's "g" shows the inline element's tags dropped and its text kept.
    QCOMPARE(t.CellText(1, ColDest), QStringLiteral("tg"));
    QCOMPARE(int(t.GetMark(1)), mark);
}

void TestInterchange::destinationMergeFillsOnlyTranslatedUnits_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("po") << int(Form::Po);
    QTest::newRow("xliff") << int(Form::Xliff);
}

// A destination fills the records with its IDs; untranslated units and IDs
// the table lacks change nothing, as with the other forms.
void TestInterchange::destinationMergeFillsOnlyTranslatedUnits()
{
    QFETCH(int, form);
    RecordTable written;
    // Records 1, 2, 3 and 99 have sources s1, s2, s3 and s99. Only 1 and 99 get destinations, and
    // record 1 is then auto-filled.
    for (const char *id : {"1", "2", "3", "99"})
        written.AddLanguageString(true, QString::fromLatin1(id), QStringLiteral("s") + QString::fromLatin1(id));
    written.AddLanguageString(false, QStringLiteral("1"), QStringLiteral("t1"));
    written.AddLanguageString(false, QStringLiteral("99"), QStringLiteral("t99"));
    written.SetMark(1, MarkAutoFilled);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d") + extension(Form(form)));
    // Empty boxes are written too, so the merge below has to carry emptiness into boxes that start
    // as "before".
    QVERIFY(saveForm(Form(form), path, written, QString(), QString()));
    const InterchangeRead read = readForm(Form(form), path);
    QVERIFY2(read.result, qPrintable(read.result.message));

    RecordTable t;
    // The receiving table lacks ID 99, so that unit must be dropped rather than added.
    for (const char *id : {"1", "2", "3"})
        t.AddLanguageString(true, QString::fromLatin1(id), QStringLiteral("x"));
    // Adding a destination marks record 2 as translated. ClearDestinations then empties the text
    // while the mark stays, as the later check of record 2's mark expects.
    t.AddLanguageString(false, QStringLiteral("2"), QStringLiteral("old"));
    t.ClearDestinations();
    QString id = QStringLiteral("before"), name = QStringLiteral("before");
    applyInterchange(read.document, false, t, id, name);
    // Still three records: unit 99 added nothing.
    QCOMPARE(t.RecordCount(), 3);
    // Both the text and the auto-filled mark of unit 1 come across from the file.
    QCOMPARE(t.CellText(1, ColDest), QStringLiteral("t1"));
    QCOMPARE(t.GetMark(1), MarkAutoFilled);
    // Unit 2 was untranslated in the file, so its cleared destination stays empty instead of
    // getting the source text.
    QCOMPARE(t.CellText(2, ColDest), QString());
    QCOMPARE(t.GetMark(2), MarkTranslated); // kept from before, as ClearDestinations leaves it
    QCOMPARE(t.GetMark(3), MarkNone);
    QCOMPARE(id, QString()); // the file carries the boxes, empty ones too
    QCOMPARE(name, QString());
}

void TestInterchange::templateHasNoTranslations()
{
    RecordTable t;
    t.AddLanguageString(true, QStringLiteral("1"), QStringLiteral("one"));
    t.AddLanguageString(false, QStringLiteral("1"), QStringLiteral("eins"));
    t.SetMark(1, MarkAutoFilled);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.pot"));
    // The third option member asks for a template. The empty middle member is the source language.
    QVERIFY(savePoFile(path, t, QStringLiteral("1031"), QStringLiteral("Deutsch"), {QStringLiteral("app-en.dll"), {}, true}));
    const QByteArray bytes = TestIo::readFile(path);
    QVERIFY(bytes.contains("msgctxt \"1\"\nmsgid \"one\"\nmsgstr \"\"\n"));
    QVERIFY(!bytes.contains("fuzzy"));
    QVERIFY(!bytes.contains("X-Qentra"));
    QVERIFY(bytes.contains("\"Language: \\n\""));
    const InterchangeRead read = readPoFile(path);
    QVERIFY(read.result);
    QCOMPARE(read.document.units.size(), 1);
    QCOMPARE(read.document.units[0].target, QString());
    // Reading the template back must not report any box, so merging it leaves the boxes alone.
    QVERIFY(!read.document.hasLanguageId);
    QVERIFY(!read.document.hasLanguageName);
}

// Older PO files name another charset; their texts arrive as Unicode.
void TestInterchange::poInAnotherCharset()
{
    QTemporaryDir dir;
    // The header declares ISO-8859-1, and the bytes that follow are in that charset and not valid
    // UTF-8. The reader must decode by the declared charset, the header values included.
    const QString path = writeTemp(dir, QStringLiteral("latin1.po"),
                                   "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n"
                                   "\"X-Qentra-Language-Name: Fran\xe7" "ais\\n\"\n\n"
                                   "msgctxt \"1\"\nmsgid \"Gr\xfc\xdf" "e\"\nmsgstr \"Salut \xe0 vous\"\n");
    const InterchangeRead read = readPoFile(path);
    QVERIFY2(read.result, qPrintable(read.result.message));
    QCOMPARE(read.document.units.size(), 1);
    QCOMPARE(read.document.units[0].source, QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    QCOMPARE(read.document.units[0].target, QString::fromUtf8("Salut \xC3\xA0 vous"));
    // The name header is decoded with the same charset as the messages.
    QCOMPARE(read.document.languageName, QString::fromUtf8("Fran\xC3\xA7" "ais"));
}

void TestInterchange::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // after "<path>"
    const QByteArray header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    QTest::newRow("po unterminated string") << QStringLiteral("a.po")
                                            << header + "msgctxt \"1\"\nmsgid \"abc\nmsgstr \"x\"\n"
                                            << QStringLiteral(":6: end-of-line within string");
    QTest::newRow("po duplicate message") << QStringLiteral("a.po")
                                          << header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"x\"\n\n"
                                                      "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"y\"\n"
                                          << QStringLiteral(":9: duplicate message definition");
    QTest::newRow("po one msgctxt twice") << QStringLiteral("a.po")
                                          << header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"x\"\n\n"
                                                      "msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"y\"\n"
                                          << QStringLiteral(":8: ID \"1\" occurs twice (first at line 4)");
    QTest::newRow("po without msgctxt") << QStringLiteral("a.po") << header + "msgid \"a\"\nmsgstr \"x\"\n"
                                        << QStringLiteral(":4: message without msgctxt (the string ID)");
    QTest::newRow("po plural") << QStringLiteral("a.po")
                               << header + "msgctxt \"1\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\n"
                               << QStringLiteral(":4: plural message: a string ID holds one text");
    QTest::newRow("po unknown keyword") << QStringLiteral("a.po") << QByteArray("garbage here\nmsgid \"a\"\n")
                                        << QStringLiteral(":1: keyword \"garbage\" unknown");
    QTest::newRow("po invalid UTF-8") << QStringLiteral("a.po") << header + "msgctxt \"1\"\nmsgid \"a\xff\"\nmsgstr \"x\"\n"
                                      << QStringLiteral(":5: invalid multibyte sequence");
    QTest::newRow("po unknown charset") << QStringLiteral("a.po")
                                        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=NOPE-7\\n\"\n")
                                        << QStringLiteral(":1: unknown charset \"NOPE-7\"");
    // A domain clash is reported without a line number, after ": ".
    QTest::newRow("po two domains") << QStringLiteral("a.po")
                                    << header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"x\"\n\ndomain \"other\"\n"
                                                "msgctxt \"2\"\nmsgid \"b\"\nmsgstr \"y\"\n"
                                    << QStringLiteral(": more than one domain (messages, other): a language is one list of strings");
    const QByteArray open = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                            "<file original=\"a\" source-language=\"en\" datatype=\"plaintext\"><body>\n";
    const QByteArray close = "</body></file>\n</xliff>\n";
    // The expected text here and in "xliff truncated" is the XML parser's own message, compared
    // exactly.
    QTest::newRow("xliff malformed") << QStringLiteral("a.xlf")
                                     << open + "<trans-unit id=\"1\"><source>a</target></trans-unit>\n" + close
                                     << QStringLiteral(":4: Opening and ending tag mismatch.");
    QTest::newRow("xliff not xliff") << QStringLiteral("a.xlf") << QByteArray("<?xml version=\"1.0\"?>\n<TS version=\"2.1\"/>\n")
                                     << QStringLiteral(":2: root element <TS> is not an XLIFF 1.2 <xliff>");
    QTest::newRow("xliff missing source") << QStringLiteral("a.xlf")
                                          << open + "<trans-unit id=\"7\">\n<target>x</target></trans-unit>\n" + close
                                          << QStringLiteral(":4: <trans-unit id=\"7\"> has no <source>");
    QTest::newRow("xliff two units one ID")
        << QStringLiteral("a.xlf")
        << open + "<trans-unit id=\"7\"><source>a</source></trans-unit>\n<trans-unit id=\"7\"><source>b</source></trans-unit>\n"
               + close
        << QStringLiteral(":5: ID \"7\" occurs twice (first at line 4)");
    QTest::newRow("xliff unit without id") << QStringLiteral("a.xlf") << open + "<trans-unit><source>a</source></trans-unit>\n" + close
                                           << QStringLiteral(":4: <trans-unit> without id");
    // An <x> code element in a source has no text form, so the whole file is refused.
    QTest::newRow("xliff code placeholder") << QStringLiteral("a.xlf")
                                            << open + "<trans-unit id=\"1\"><source>a<x id=\"1\"/></source></trans-unit>\n" + close
                                            << QStringLiteral(":4: <trans-unit id=\"1\">: inline element <x> in <source> cannot be held as text");
    // A <ph> is accepted only as a character placeholder, and one holding "{0}" is refused.
    QTest::newRow("xliff ph of code") << QStringLiteral("a.xlf")
                                      << open + "<trans-unit id=\"1\"><source>a</source>\n<target><ph id=\"1\">{0}</ph></target></trans-unit>\n" + close
                                      << QStringLiteral(":5: <trans-unit id=\"1\">: <ph> in <target> is not a character placeholder (ctype x-ch-...)");
    // The document ends inside a <source>, with no closing tags at all.
    QTest::newRow("xliff truncated") << QStringLiteral("a.xlf") << open + "<trans-unit id=\"1\"><source>a"
                                     << QStringLiteral(":4: Premature end of document.");
}

// Bad input: the exact message with file and line; no document comes out.
void TestInterchange::badInput()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, name, bytes);
    // Picks the reader from the file name, as the data rows set it.
    const InterchangeRead read = name.endsWith(QLatin1String(".po")) ? readPoFile(path) : readXliffFile(path);
    // Besides the failure and its exact message, no units and no box flags may leak out of a
    // failed read.
    QVERIFY(!read.result);
    QCOMPARE(read.result.message, path + message);
    QVERIFY(read.document.units.isEmpty());
    QVERIFY(!read.document.hasLanguageId && !read.document.hasLanguageName);

    // Prefixing the name gives a file that was never written, for example "missinga.po".
    const QString missing = dir.filePath(QStringLiteral("missing") + name);
    const InterchangeRead none = name.endsWith(QLatin1String(".po")) ? readPoFile(missing) : readXliffFile(missing);
    // Only the prefix is compared. The text after ": " comes from the system's open error.
    QVERIFY(none.result.message.startsWith(QStringLiteral("Cannot open \"%1\": ").arg(missing)));
}

void TestInterchange::refusedWrites_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("langName");
    QTest::addColumn<QString>("message");
    // A high surrogate followed by a plain letter, so it is unpaired.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    for (Form f : {Form::Po, Form::Xliff}) {
        const char *n = f == Form::Po ? "po" : "xliff";
        // With ID "1" the second record repeats record 1's ID, hence "records 1 and 2".
        QTest::addRow("%s duplicate ID", n) << int(f) << QStringLiteral("1") << QStringLiteral("x") << QString()
                                            << QStringLiteral("ID \"1\" occurs twice (records 1 and 2); a PO or XLIFF file holds each ID once");
        QTest::addRow("%s unpaired surrogate", n)
            << int(f) << QStringLiteral("2") << lone << QString()
            << (f == Form::Po ? QStringLiteral("The text of ID \"2\" holds U+D800, which a PO file cannot carry")
                              : QStringLiteral("The text of ID \"2\" holds U+d800, which an XLIFF file cannot carry"));
    }
    // NUL, EOT and a line break in a box are refused only by PO. XLIFF refuses a control character
    // inside an ID, which ends up in an attribute.
    QTest::newRow("po NUL") << int(Form::Po) << QStringLiteral("2") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                            << QString() << QStringLiteral("The text of ID \"2\" holds U+0000, which a PO file cannot carry");
    QTest::newRow("po EOT") << int(Form::Po) << QStringLiteral("2") << QStringLiteral("a\x04" "b") << QString()
                            << QStringLiteral("The text of ID \"2\" holds U+0004, which a PO file cannot carry");
    QTest::newRow("po line break in a box") << int(Form::Po) << QStringLiteral("2") << QStringLiteral("x")
                                            << QStringLiteral("a\nb")
                                            << QStringLiteral("The language name holds U+000A, which a PO file cannot carry");
    QTest::newRow("xliff control character in an ID")
        << int(Form::Xliff) << (QStringLiteral("2") + QChar(1)) << QStringLiteral("x") << QString()
        << (QStringLiteral("ID \"2") + QChar(1) + QStringLiteral("\" holds a character an XLIFF attribute cannot carry"));
}

// A table a form cannot carry is refused with a message and the previous
// file stays whole.
void TestInterchange::refusedWrites()
{
    QFETCH(int, form);
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(QString, langName);
    QFETCH(QString, message);
    RecordTable t;
    t.AddLanguageString(true, QStringLiteral("1"), QStringLiteral("one"));
    // The first record is always valid, so the refusal comes only from the row's record or from
    // langName.
    t.AddLanguageString(true, id, text);
    QTemporaryDir dir;
    // A file already sits at the target path, so a refused write must leave its bytes untouched.
    const QString path = writeTemp(dir, QStringLiteral("old") + extension(Form(form)), "previous contents");
    const Result r = saveForm(Form(form), path, t, QStringLiteral("1031"), langName);
    QVERIFY(!r);
    QCOMPARE(r.message, message);
    QCOMPARE(TestIo::readFile(path), QByteArray("previous contents"));
    // One file in the folder proves the refused write also left no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    RecordTable fine;
    fine.AddLanguageString(true, QStringLiteral("1"), QStringLiteral("one"));
    // The folders do not exist, so creating the file fails. Only the message prefix is fixed,
    // since the text after it is system text.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x") + extension(Form(form)));
    const Result r2 = saveForm(Form(form), nowhere, fine, QStringLiteral("1031"), QString());
    QVERIFY(r2.message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(nowhere)));
}

void TestInterchange::tableWritesAsItsDocument_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("templateOnly");
    QTest::addColumn<bool>("badTextBeforeRepeatedId");
    // 1000 copies give a file large enough to be written in several pieces.
    QTest::addColumn<int>("copies"); // of the texts, each under IDs of its own
    for (Form f : {Form::Po, Form::Xliff}) {
        const char *n = f == Form::Po ? "po" : "xliff";
        QTest::addRow("%s", n) << int(f) << false << false << 1;
        QTest::addRow("%s template", n) << int(f) << true << false << 1;
        QTest::addRow("%s bad text, then a repeated ID", n) << int(f) << false << true << 1;
        // Written in several pieces of a quarter megabyte.
        QTest::addRow("%s, a file of many pieces", n) << int(f) << false << false << 1000;
    }
}

// A table is written unit by unit, never as a document of its own: the bytes
// and every refusal must be those of the document made from it.
void TestInterchange::tableWritesAsItsDocument()
{
    QFETCH(int, form);
    QFETCH(bool, templateOnly);
    QFETCH(bool, badTextBeforeRepeatedId);
    QFETCH(int, copies);
    const Form f = Form(form);
    RecordTable t;
    // IDs number every text in every copy from 1 upward, so each text appears under an ID of its
    // own.
    int id = 1;
    for (int copy = 0; copy < copies; ++copy) {
        for (const NastyTexts::Text &nasty : NastyTexts::all()) {
            // PO rows leave out EOT, which a PO file cannot carry.
            if (f == Form::Po && !nasty.po)
                continue;
            const QString number = QString::number(id++);
            t.AddLanguageString(true, number, nasty.text);
            // Every kind of destination in turn: none, the same text, another,
            // and an auto-filled one.
            const int kind = id % 4;
            if (kind == 1)
                continue;
            t.AddLanguageString(false, number, kind == 2 ? nasty.text : QStringLiteral("T ") + nasty.text);
            if (kind == 3)
                t.SetMark(t.FindRowByID(number), MarkAutoFilled);
        }
    }
    if (badTextBeforeRepeatedId) {
        // The unwritable text comes before the repeated ID "1". The expected refusal is still the
        // repeated ID, and the table writer must report the same message as documentFromTable.
        t.AddLanguageString(true, QStringLiteral("bad"), QStringLiteral("a") + QChar(0xD800));
        t.AddLanguageString(true, QStringLiteral("1"), QStringLiteral("again"));
    }
    // Original file name, source language and the template flag, shared by both writers.
    const InterchangeWriteOptions options{QStringLiteral("app.dll"), QStringLiteral("en"), templateOnly};
    QTemporaryDir dir;
    const QString fromTable = dir.filePath(QStringLiteral("table") + extension(f));
    const QString fromDocument = dir.filePath(QStringLiteral("document") + extension(f));
    const Result tableWritten = saveForm(f, fromTable, t, QStringLiteral("1031"), QStringLiteral("Deutsch"), options);
    const InterchangeRead doc = documentFromTable(t, QStringLiteral("1031"), QStringLiteral("Deutsch"), templateOnly);
    // If documentFromTable already refuses, its result takes the place of the document write, so
    // both refusals can be compared.
    const Result documentWritten = !doc.result ? doc.result
        : f == Form::Po                        ? savePoFile(fromDocument, doc.document, options)
                                               : saveXliffFile(fromDocument, doc.document, options);
    // The write succeeds exactly when the bad records were not added.
    QCOMPARE(bool(tableWritten), !badTextBeforeRepeatedId);
    QCOMPARE(tableWritten.message, documentWritten.message);
    if (badTextBeforeRepeatedId) {
        QVERIFY(tableWritten.message.startsWith(QStringLiteral("ID \"1\" occurs twice")));
        // A refused table write must create no file at all.
        QVERIFY(!QFile::exists(fromTable));
        return;
    }
    const QByteArray bytes = TestIo::readFile(fromTable);
    // With 1000 copies the file must exceed 3 × 256 KiB = 786432 bytes, so it spans more than
    // three quarter-megabyte pieces. A single copy must exceed 1000 bytes.
    QVERIFY(bytes.size() > (copies > 1 ? 3 * (256 << 10) : 1000));
    // The unit-by-unit write must give exactly the bytes of the write from the whole document.
    QCOMPARE(bytes, TestIo::readFile(fromDocument));
    // Every piece reached the file once and in order: the file reads back
    // as the units it was written from.
    const InterchangeRead back = f == Form::Po ? readPoFile(fromTable) : readXliffFile(fromTable);
    QVERIFY2(back.result, qPrintable(back.result.message));
    QCOMPARE(back.document.units.size(), doc.document.units.size());
    for (qsizetype i = 0; i < back.document.units.size(); ++i) {
        const InterchangeUnit &read = back.document.units[i], &written = doc.document.units[i];
        QCOMPARE(read.id, written.id);
        QCOMPARE(read.source, written.source);
        // A template carries no targets, so every target reads back empty.
        QCOMPARE(read.target, templateOnly ? QString() : written.target);
    }
}

void TestInterchange::languageIdToCode_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << QStringLiteral("1031") << QStringLiteral("de-DE");
    QTest::newRow("Japanese") << QStringLiteral("1041") << QStringLiteral("ja-JP");
    QTest::newRow("Chinese, PRC") << QStringLiteral("2052") << QStringLiteral("zh-CN");
    QTest::newRow("Chinese, Taiwan") << QStringLiteral("1028") << QStringLiteral("zh-TW");
    QTest::newRow("English, US") << QStringLiteral("1033") << QStringLiteral("en-US");
    QTest::newRow("Serbian, Latin, Serbia") << QStringLiteral("9242") << QStringLiteral("sr-Latn-RS");
    QTest::newRow("Serbian, Cyrillic, Serbia") << QStringLiteral("10266") << QStringLiteral("sr-RS");
    QTest::newRow("not a language ID") << QStringLiteral("12345") << QString();
    QTest::newRow("zero") << QStringLiteral("0") << QString();
    QTest::newRow("hex") << QStringLiteral("0x0407") << QString();
    QTest::newRow("space") << QStringLiteral("1031 ") << QString();
    QTest::newRow("too large") << QStringLiteral("66567") << QString();
    QTest::newRow("text") << QStringLiteral("Deutsch") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestInterchange::languageIdToCode()
{
    QFETCH(QString, id);
    QFETCH(QString, code);
    QCOMPARE(LanguageCodes::codeForLanguageId(id), code);
    // Valid rows must also map back: the code turns into the same ID, for example "sr-RS" into
    // "10266".
    if (!code.isEmpty())
        QCOMPARE(LanguageCodes::languageIdForCode(code), id);
}

void TestInterchange::codeToLanguageId_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("id");
    QTest::newRow("POSIX form") << QStringLiteral("de_DE") << QStringLiteral("1031");
    QTest::newRow("with encoding") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("1031");
    QTest::newRow("language only") << QStringLiteral("de") << QStringLiteral("1031");
    QTest::newRow("ja") << QStringLiteral("ja") << QStringLiteral("1041");
    QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("2052");
    QTest::newRow("with likely script") << QStringLiteral("zh-Hans-CN") << QStringLiteral("2052");
    QTest::newRow("POSIX zh_TW") << QStringLiteral("zh_TW") << QStringLiteral("1028");
    QTest::newRow("sr@latin") << QStringLiteral("sr_RS@latin") << QStringLiteral("9242");
    QTest::newRow("unknown") << QStringLiteral("qqq") << QString();
    QTest::newRow("not a code") << QStringLiteral("de DE") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestInterchange::codeToLanguageId()
{
    QFETCH(QString, code);
    QFETCH(QString, id);
    QCOMPARE(LanguageCodes::languageIdForCode(code), id);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestInterchange)
#include "tst_interchange.moc"
