/*
 * Runs the qentra-lang program at QENTRA_LANG_PATH as a child process for each case and checks its
 * exit code, standard output, standard error and the files it writes. run() starts it, waits up to
 * a minute and captures the results. initTestCase writes a shared source and destination table
 * into a temporary directory that lasts as long as the test object, and the other slots read them
 * and write their own files beside them. Usage errors exit with 2, failures and reported findings
 * with 1, and success with 0.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "tests/support/TestIo.h"
#include <QtTest>

namespace {

using TestIo::readFile;
using TestIo::writeFile;
// Every table file the tests write goes through TestIo::languageText, so the program reads them as
// it would read its own.
QByteArray utf16le(const QString &text) { return TestIo::languageText(text); }

struct Run
{
    // Stays -1 when the program did not finish normally, a value no test expects, so a hang or
    // crash fails the comparison.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program with args and no standard input. A run that times out after 60 s or crashes
// returns a Run with empty output and exit code -1.
Run run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QENTRA_LANG_PATH), args);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void help();
    void stats();
    void dumpText();
    void mergeTextToText();
    void mergeAutoFillAndBoxes();
    void mergeToDllThenDump();
    void failures_data();
    void failures();
    void check_data();
    void check();
    void checkJson();
    void poTemplateBridge();
    void interchangeRoundTrip_data();
    void interchangeRoundTrip();
    void checkPoDestination();
    void mergeReport_data();
    void mergeReport();
    void unwritableOutputFails_data();
    void unwritableOutputFails();

private:
    // Holds every file of every slot and is removed when the object is destroyed. Slots that must
    // not share files use distinct names.
    QTemporaryDir m_dir;
    // Set by initTestCase: records 7000 and 10 to 13; 10 and 12 share their text.
    QString m_source;
    // Set by initTestCase: both language records, 10, 11, and 99, which the source lacks.
    QString m_dest;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// Checks the program exists and writes the two shared tables. Without the program, every later run
// would fail with exit code -1.
void TestCli::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(QENTRA_LANG_PATH)));
    QVERIFY(m_dir.isValid());
    m_source = path("en.txt");
    m_dest = path("de.txt");
    // Two records share a source text; the destination fills one of them.
    QVERIFY(writeFile(m_source, utf16le("7000\t1033\t\r\n10\tOpen\t\r\n11\tTwo\\r\\nlines\t\r\n"
                                        "12\tOpen\t\r\n13\tTab\there\t\r\n")));
    // Records 12 and 13 are left untranslated, and record 99 has no source record; the merge tests
    // expect 99 to be dropped and 12 to be filled only under --auto-fill.
    QVERIFY(writeFile(m_dest, utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                        "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n"
                                                        "99\tnot in source\t\r\n"))));
}

// Each row is a command line the program must refuse as a usage error. The named files need not
// exist, since exit code 2 rather than 1 shows the refusal comes before any file is opened.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"convert", "a.txt"};
    QTest::newRow("dump without file") << QStringList{"dump"};
    QTest::newRow("dump two files") << QStringList{"dump", "a.txt", "b.txt"};
    QTest::newRow("stats three files") << QStringList{"stats", "a.txt", "b.txt", "c.txt"};
    QTest::newRow("merge without -o") << QStringList{"merge", "a.txt", "b.txt"};
    QTest::newRow("merge without source") << QStringList{"merge", "-o", "out.txt"};
    QTest::newRow("-o without value") << QStringList{"merge", "a.txt", "-o"};
    QTest::newRow("unknown option") << QStringList{"merge", "a.txt", "-o", "x.txt", "--fill"};
    QTest::newRow("merge option on stats") << QStringList{"stats", "a.txt", "--auto-fill"};
    QTest::newRow("check without source") << QStringList{"check", "--json"};
    QTest::newRow("check three files") << QStringList{"check", "a.txt", "b.txt", "c.txt"};
    QTest::newRow("check unknown check") << QStringList{"check", "a.txt", "--checks", "escapes,spelling"};
    QTest::newRow("check empty check list") << QStringList{"check", "a.txt", "--checks", ""};
    QTest::newRow("--checks without value") << QStringList{"check", "a.txt", "--checks"};
    QTest::newRow("merge option on check") << QStringList{"check", "a.txt", "-o", "x.txt"};
    QTest::newRow("check option on merge") << QStringList{"merge", "a.txt", "-o", "x.txt", "--json"};
}

// A usage error exits with 2, names the usage on standard error, and prints nothing on standard
// output.
void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = run(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("usage: qentra-lang"), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

// Both the global --help and a command's --help exit 0, and each must print every listed command,
// option, format and check name to standard output.
void TestCli::help()
{
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"merge", "--help"}}) {
        const Run r = run(args);
        QCOMPARE(r.exitCode, 0);
        for (const char *word : {"dump FILE", "merge SOURCE", "stats SOURCE", "--auto-fill", "--lang-id",
                                 "--lang-name", "-o OUTPUT", ".dll", "Exit status", "check SOURCE", "--checks LIST",
                                 "--json", "placeholders", "accelerators", "whitespace", "line-breaks", "escapes",
                                 "punctuation", "untranslated", ".po", ".pot", ".xlf", ".xliff", "msgctxt",
                                 "fuzzy", "needs-review-translation", "X-Qentra-Language-ID", "1031 is de-DE",
                                 "merge app-en.dll -o app.pot", "merge app-en.dll de.po -o app-de.dll",
                                 "--no-fuzzy-matching", "FILE:LINE: ID: reason"})
            QVERIFY2(r.out.contains(word), word);
    }
}

// Record 7000 is not counted among the source strings (4, not 5). With the source alone all 4 are
// empty; the destination fills 10 and 11, leaving 12 and 13: 2.
void TestCli::stats()
{
    Run r = run({"stats", m_source});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Source strings num: 4\nDest empty strings: 4\n"));
    r = run({"stats", m_source, m_dest});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Source strings num: 4\nDest empty strings: 2\n"));
}

// dump prints one record per line in file order, as ID, TAB and text with a line feed and no
// trailing TAB. The escaped line break stays escaped, and record 99 is listed because dump reads
// one file only.
void TestCli::dumpText()
{
    const Run r = run({"dump", m_dest});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8("7000\t1031\n7001\tDeutsch\n10\t\xC3\x96" "ffnen\n"
                                                         "11\tZwei\\r\\nZeilen\n99\tnot in source\n"));
}

// The output holds the language records and then the translated records in source order. 12 and 13
// have no translation and are left out, and 99 is dropped without a word on standard error.
void TestCli::mergeTextToText()
{
    const QString out = path("merged.txt");
    const Run r = run({"merge", m_source, m_dest, "-o", out});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    QCOMPARE(readFile(out), utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                      "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n")));
}

void TestCli::mergeAutoFillAndBoxes()
{
    // Auto-fill copies record 10's translation to record 12 (same source
    // text); the boxes given on the command line replace 7000/7001.
    const QString out = path("filled.txt");
    // Record 13 stays out: no other record has its source text to copy from.
    const Run r = run({"merge", m_source, m_dest, "--auto-fill", "--lang-id", "2055", "--lang-name",
                       "Schweizerdeutsch", "-o", out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(out), utf16le(QString::fromUtf8("7000\t2055\t\r\n7001\tSchweizerdeutsch\t\r\n"
                                                      "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n"
                                                      "12\t\xC3\x96" "ffnen\t\r\n")));
}

void TestCli::mergeToDllThenDump()
{
    // The upper-case extension shows the output kind is chosen from the extension regardless of
    // case.
    const QString dll = path("de.DLL");
    Run r = run({"merge", m_source, m_dest, "-o", dll});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY(readFile(dll).startsWith("MZ"));

    // Read back in ascending ID order; the escaped line break comes back
    // as it went in.
    r = run({"dump", dll});
    // A module is read back in ascending ID order, so 10 and 11 come before 7000 and 7001, unlike
    // the text file's order.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8("10\t\xC3\x96" "ffnen\n11\tZwei\\r\\nZeilen\n"
                                                         "7000\t1031\n7001\tDeutsch\n"));

    // And as the destination of a further merge, back to text.
    const QString text = path("back.txt");
    // The module as destination gives the same text file as mergeTextToText, so these records
    // survive the trip through a module.
    r = run({"merge", m_source, dll, "-o", text});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(text), utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                       "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n")));
}

// SRC, DST and OUT in args and message are placeholders that failures() replaces with the shared
// tables and the temporary directory. unwritten names a path that must not exist afterwards; an
// empty one checks nothing.
void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("unwritten"); // a file that must not appear
    // With neither a destination nor the language options, the name is asked for before the ID.
    QTest::newRow("no boxes") << QStringList{"merge", "SRC", "-o", "OUT/nobox.txt"}
                              << "Please specify dest language's name." << "nobox.txt";
    QTest::newRow("name but no id") << QStringList{"merge", "SRC", "--lang-name", "X", "-o", "OUT/noid.dll"}
                                    << "Please specify dest language's id." << "noid.dll";
    // An explicit empty --lang-name wins over the destination's 7001 record and is refused.
    QTest::newRow("empty name given") << QStringList{"merge", "SRC", "DST", "--lang-name", "", "-o", "OUT/e.txt"}
                                      << "Please specify dest language's name." << "e.txt";
    // Blanks pass both language checks, so the run gets as far as creating the output, which fails
    // in the missing folder; the second line is the system's reason.
    QTest::newRow("spaces pass, missing folder")
        << QStringList{"merge", "SRC", "--lang-name", " ", "--lang-id", " ", "-o", "OUT/none/x.txt"}
        << "The file cannot be created\n\"OUT/none/x.txt\": No such file or directory" << "none";
    // The message does not name the missing file.
    QTest::newRow("missing text file") << QStringList{"dump", "OUT/missing.txt"}
                                       << "The file is Invalid and cannot be used" << "";
    // notpe.dll is a text table; the .dll extension alone makes it be loaded as a module.
    QTest::newRow("text file not a DLL") << QStringList{"stats", "SRC", "OUT/notpe.dll"}
                                         << "Can't load language DLL: OUT/notpe.dll" << "";
    // dump adds the reason on a second line; the stats row above expects only one line, and the
    // comparison is exact.
    QTest::newRow("dump names why a module is refused")
        << QStringList{"dump", "OUT/notpe.dll"}
        << "Can't load language DLL: OUT/notpe.dll\nno MZ signature at offset 0" << "";
    QTest::newRow("check missing destination") << QStringList{"check", "SRC", "OUT/missing.txt"}
                                               << "The file is Invalid and cannot be used" << "";
    QTest::newRow("check DLL that is not one") << QStringList{"check", "OUT/notpe.dll"}
                                               << "Can't load language DLL: OUT/notpe.dll" << "";
    // PO and XLIFF are checked whole before the table is touched. The line
    // is gettext's own (msgfmt names the same).
    const QStringList boxes{"--lang-id", "1031", "--lang-name", "Deutsch"};
    QTest::newRow("PO unterminated string") << QStringList{"merge", "SRC", "OUT/open.po", "-o", "OUT/a.dll"} + boxes
                                            << "OUT/open.po:7: end-of-line within string" << "a.dll";
    QTest::newRow("PO duplicate message") << QStringList{"merge", "SRC", "OUT/dup.po", "-o", "OUT/b.txt"} + boxes
                                          << "OUT/dup.po:9: duplicate message definition" << "b.txt";
    QTest::newRow("XLIFF not well-formed") << QStringList{"merge", "SRC", "OUT/cut.xlf", "-o", "OUT/c.dll"} + boxes
                                           << "OUT/cut.xlf:5: Premature end of document." << "c.dll";
    QTest::newRow("XLIFF unit without source")
        << QStringList{"merge", "SRC", "OUT/nosource.xliff", "-o", "OUT/d.po"} + boxes
        << "OUT/nosource.xliff:4: <trans-unit id=\"10\"> has no <source>" << "d.po";
    // The duplicate is found before anything is counted, so stats prints nothing.
    QTest::newRow("XLIFF one ID twice") << QStringList{"stats", "SRC", "OUT/twice.xlf"}
                                        << "OUT/twice.xlf:5: ID \"10\" occurs twice (first at line 4)" << "";
}

// Writes the fixture files and runs the row's command. Each must exit with 1, print exactly the
// message and a line feed to standard error, print nothing to standard output, and leave the
// unwritten path absent.
void TestCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, unwritten);
    // A text table named as a module, for the rows that must refuse it.
    QVERIFY(writeFile(path("notpe.dll"), utf16le("1\tx\t\r\n")));
    const QByteArray poHeader = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    QVERIFY(writeFile(path("open.po"), poHeader + "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"x\n"));
    QVERIFY(writeFile(path("dup.po"), poHeader + "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"a\"\n\n"
                                                 "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"b\"\n"));
    const QByteArray xlf = "<?xml version=\"1.0\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
                           "version=\"1.2\">\n<file original=\"en.txt\" source-language=\"en\" "
                           "datatype=\"plaintext\"><body>\n";
    QVERIFY(writeFile(path("cut.xlf"), xlf + "<trans-unit id=\"10\"><source>Open</source></trans-unit>\n"));
    QVERIFY(writeFile(path("nosource.xliff"),
                      xlf + "<trans-unit id=\"10\"><target>a</target></trans-unit>\n</body></file></xliff>\n"));
    QVERIFY(writeFile(path("twice.xlf"), xlf + "<trans-unit id=\"10\"><source>Open</source></trans-unit>\n"
                                               "<trans-unit id=\"10\"><source>Open</source></trans-unit>\n"
                                               "</body></file></xliff>\n"));
    // QFETCH gives local copies, so replacing in place changes only this row's values.
    for (QString &a : args) {
        a.replace("SRC", m_source).replace("DST", m_dest).replace("OUT", m_dir.path());
    }
    message.replace("OUT", m_dir.path());
    const Run r = run(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(r.err), message + "\n");
    QVERIFY(r.out.isEmpty());
    // For the missing-folder row this checks the folder was not created either.
    if (!unwritten.isEmpty())
        QVERIFY(!QFile::exists(path(unwritten)));
}

// A source and a translation with one fault of each kind, in a DLL so that
// the reader's line breaks and literal backslashes meet the checks.
namespace {
// Eight records, 10 to 17. The translation leaves out 16, so 7 records are checked.
const char CheckSource[] = "10\t&Open %s...\t\r\n"
                           "11\tCancel\t\r\n"
                           "12\tName: \t\r\n"
                           "13\tLine one\\r\\nLine two\\r\\n\t\r\n"
                           "14\tTab\\there\t\r\n"
                           "15\tDone.\t\r\n"
                           "16\tNot translated\t\r\n"
                           "17\t%s of %d\t\r\n";
// Record 15 ends in an ideographic full stop, and 17 reorders its arguments with runtime-format
// indexes; the all-checks row expects no finding for either.
const char CheckDest[] = "7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                         "10\t%d \xC3\xB6" "ffnen\t\r\n"
                         "11\tCancel\t\r\n"
                         "12\tName:\t\r\n"
                         "13\tZeile eins\\r\\nZeile zwei\t\r\n"
                         "14\tTab hier\t\r\n"
                         "15\tFertig\xE3\x80\x82\t\r\n"
                         "17\t%1:d von %0:s\t\r\n";
} // namespace

// out is standard output, one "ID TAB check TAB message" line per finding, and summary is standard
// error. Findings make the exit code 1.
void TestCli::check_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("summary");
    // Record 10 has three findings, so 7 findings fall on 5 records (10 to 14) of the 7 checked.
    QTest::newRow("all checks")
        << QStringList{} << 1
        << "10\tplaceholders\t%s expected 1, found 0; %d expected 0, found 1\n"
           "10\taccelerators\t& mnemonics expected 1, found 0\n"
           "10\tpunctuation\tending punctuation expected \"...\", found none\n"
           "11\tuntranslated\tsame as the source\n"
           "12\twhitespace\ttrailing blanks expected space, found none\n"
           "13\tline-breaks\tline breaks expected 2, found 1; line break at the end expected, found none\n"
           "14\tescapes\t\\t expected 1, found 0\n"
        << "7 findings in 5 of 7 checked records\n";
    QTest::newRow("subset") << QStringList{"--checks", "escapes,whitespace"} << 1
                            << "12\twhitespace\ttrailing blanks expected space, found none\n"
                               "14\tescapes\t\\t expected 1, found 0\n"
                            << "2 findings in 2 of 7 checked records\n";
    // Each --checks adds to the set instead of replacing it, so this row matches the combined list
    // above.
    QTest::newRow("repeated --checks add up") << QStringList{"--checks", "whitespace", "--checks", "escapes"} << 1
                                              << "12\twhitespace\ttrailing blanks expected space, found none\n"
                                                 "14\tescapes\t\\t expected 1, found 0\n"
                                              << "2 findings in 2 of 7 checked records\n";
}

// Rewrites both tables and the module for each row, so no row depends on another's files.
void TestCli::check()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, summary);
    const QString source = path("check-en.txt");
    const QString dll = path("check-de.dll");
    QVERIFY(writeFile(source, utf16le(QString::fromUtf8(CheckSource))));
    QVERIFY(writeFile(path("check-de.txt"), utf16le(QString::fromUtf8(CheckDest))));
    // The translation goes through a DLL: what the checks see is what the
    // reader gives back.
    QCOMPARE(run({"merge", source, path("check-de.txt"), "-o", dll}).exitCode, 0);

    // The options come after the files, so options are accepted after the positional arguments.
    const Run r = run(QStringList{"check", source, dll} + options);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(r.out), out);
    QCOMPARE(QString::fromLocal8Bit(r.err), summary);
}

// Reads the translation straight from the text table. With --json, each finding is one JSON object
// per line, while the summary stays on standard error.
void TestCli::checkJson()
{
    const QString source = path("json-en.txt");
    const QString dest = path("json-de.txt");
    QVERIFY(writeFile(source, utf16le(QString::fromUtf8(CheckSource))));
    QVERIFY(writeFile(dest, utf16le(QString::fromUtf8(CheckDest))));

    Run r = run({"check", source, dest, "--json", "--checks", "escapes,untranslated"});
    QCOMPARE(r.exitCode, 1);
    // The output ends with a line feed, so two findings split into three parts, the last one
    // empty.
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().isEmpty());
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    // Rows follow the source order: ID 11 is row 2 and ID 14 is row 5.
    QCOMPARE(first, QJsonObject({{"row", 2}, {"id", "11"}, {"check", "untranslated"}, {"message", "same as the source"}}));
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(second, QJsonObject({{"row", 5}, {"id", "14"}, {"check", "escapes"}, {"message", "\\t expected 1, found 0"}}));
    QCOMPARE(r.err, QByteArray("2 findings in 2 of 7 checked records\n"));

    // Nothing to find: exit 0, nothing on standard output. A source alone
    // has no translation to check.
    r = run({"check", dest, dest, "--json", "--checks", "placeholders,escapes"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    // The destination checked against itself: all 7 translated records are checked, and nothing
    // differs from its source.
    QCOMPARE(r.err, QByteArray("0 findings in 0 of 7 checked records\n"));
    r = run({"check", source});
    QCOMPARE(r.exitCode, 0);
    // A source alone has no translation to check, so exit 0 with nothing printed; standard error
    // is not checked.
    QVERIFY(r.out.isEmpty());
}

// The bridge to other tools: a template from the source module, translated
// elsewhere, merged back into a module.
void TestCli::poTemplateBridge()
{
    // The source module: the source texts as their own translation.
    const QString enDll = path("app-en.dll");
    // The source merged with itself gives a module whose translations are the source texts.
    QCOMPARE(run({"merge", m_source, m_source, "--lang-name", "English", "-o", enDll}).exitCode, 0);
    const QString pot = path("app.pot");
    // Unlike the text output in the "no boxes" failure row, a template needs no language name.
    Run r = run({"merge", enDll, "-o", pot});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    // A template has no translations, no marks and no language.
    const QByteArray templ = readFile(pot);
    // The escaped line break becomes a PO newline escape, and the text is split into lines after
    // it under an empty first string.
    QVERIFY(templ.contains("msgctxt \"11\"\nmsgid \"\"\n\"Two\\n\"\n\"lines\"\nmsgstr \"\"\n"));
    QVERIFY(!templ.contains("fuzzy"));
    QVERIFY(!templ.contains("X-Qentra"));
    r = run({"dump", pot});
    QCOMPARE(r.exitCode, 0);
    // Reading the template gives back the source texts, escaped line break included; the TAB in 13
    // is printed as it is.
    QCOMPARE(r.out, QByteArray("10\tOpen\n11\tTwo\\r\\nlines\n12\tOpen\n13\tTab\there\n"));

    // As another tool would fill it: a language code, no boxes of ours.
    QByteArray po = templ;
    // Filling only the Language header is what gives the module its ID record below.
    po.replace("\"Language: \\n\"", "\"Language: de-DE\\n\"");
    po.replace("msgctxt \"11\"\nmsgid \"\"\n\"Two\\n\"\n\"lines\"\nmsgstr \"\"\n",
               "msgctxt \"11\"\nmsgid \"\"\n\"Two\\n\"\n\"lines\"\nmsgstr \"\"\n\"Zwei\\n\"\n\"Zeilen\"\n");
    // Makes sure both replacements matched; otherwise the test would merge an unchanged template.
    QVERIFY(po != templ);
    const QString dePo = path("de.po");
    QVERIFY(writeFile(dePo, po));
    r = run({"stats", enDll, dePo});
    QCOMPARE(r.exitCode, 0);
    // Only record 11 is translated, so 3 of the 4 are empty.
    QCOMPARE(r.out, QByteArray("Source strings num: 4\nDest empty strings: 3\n"));

    // The ID box comes from the language code; the name is the translator's.
    const QString deDll = path("app-de.dll");
    // The name is asked for even though the ID can be taken from the Language header, and no
    // module is written.
    QCOMPARE(run({"merge", enDll, dePo, "-o", deDll}).err, QByteArray("Please specify dest language's name.\n"));
    QVERIFY(!QFile::exists(deDll));
    r = run({"merge", enDll, dePo, "--lang-name", "Deutsch", "-o", deDll});
    QCOMPARE(r.exitCode, 0);
    r = run({"dump", deDll});
    // Only the translated record and the two language records are written, in ascending ID order;
    // 7000 holds the ID taken from de-DE.
    QCOMPARE(r.out, QByteArray("11\tZwei\\r\\nZeilen\n7000\t1031\n7001\tDeutsch\n"));
}

// Through PO or XLIFF and back: every text, box and mark survives, and an
// auto-filled record travels as one needing review.
void TestCli::interchangeRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reviewMark");
    // In PO the mark is a fuzzy flag right before record 12's msgctxt. The file kind comes from
    // the extension, in any case, as the third row shows.
    QTest::newRow("PO") << "de.po" << QByteArray("#, fuzzy\nmsgctxt \"12\"");
    QTest::newRow("XLIFF .xlf") << "de.xlf" << QByteArray("<target state=\"needs-review-translation\">");
    QTest::newRow("XLIFF .xliff, any case") << "de.XLIFF" << QByteArray("<target state=\"needs-review-translation\">");
}

void TestCli::interchangeRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reviewMark);
    const QString exchange = path(name);
    // Auto-fill copies 10's text to 12 and marks 12 as needing review, which is the one mark
    // counted below.
    Run r = run({"merge", m_source, m_dest, "--auto-fill", "-o", exchange});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QByteArray bytes = readFile(exchange);
    QVERIFY2(bytes.contains(reviewMark), bytes.constData());
    QCOMPARE(bytes.count(reviewMark), 1);

    // The boxes first, then every record in table order, untranslated ones
    // with an empty text.
    r = run({"dump", exchange});
    QCOMPARE(r.exitCode, 0);
    // Unlike the text table, the exchange file keeps untranslated record 13 with an empty text.
    QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8("7000\t1031\n7001\tDeutsch\n10\t\xC3\x96" "ffnen\n"
                                                         "11\tZwei\\r\\nZeilen\n12\t\xC3\x96" "ffnen\n13\t\n"));

    const QString back = path("back-" + name + ".txt");
    // Back in a text table the mark is gone and 12 keeps its copied text.
    r = run({"merge", m_source, exchange, "-o", back});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(back), utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                       "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n"
                                                       "12\t\xC3\x96" "ffnen\t\r\n")));
    // Merged as the destination, the file's review mark is kept: written
    // out again, the same record needs review.
    const QString again = path("again-" + name);
    QCOMPARE(run({"merge", m_source, exchange, "-o", again}).exitCode, 0);
    // Byte for byte the same as the first export, mark included.
    QCOMPARE(readFile(again), bytes);
}

// A PO destination that translates only 10 and 17: 10 loses its %s and 17 keeps both placeholders,
// so 1 finding in 1 of 2 records, worded in the singular.
void TestCli::checkPoDestination()
{
    const QString source = path("po-check-en.txt");
    QVERIFY(writeFile(source, utf16le(QString::fromUtf8(CheckSource))));
    const QString po = path("po-check-de.po");
    QVERIFY(writeFile(po, "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                          "msgctxt \"10\"\nmsgid \"&Open %s...\"\nmsgstr \"&\xC3\x96" "ffnen...\"\n\n"
                          "msgctxt \"17\"\nmsgid \"%s of %d\"\nmsgstr \"%s von %d\"\n"));
    const Run r = run({"check", source, po, "--checks", "placeholders"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray("10\tplaceholders\t%s expected 1, found 0\n"));
    QCOMPARE(r.err, QByteArray("1 finding in 1 of 2 checked records\n"));
}

void TestCli::mergeReport_data()
{
    QTest::addColumn<QStringList>("options");
    // Each line is appended to the XLIFF path, giving "FILE:LINE: ID: reason".
    QTest::addColumn<QStringList>("report"); // after the file name
    QTest::addColumn<QString>("dump");       // of the text file written (translated records)
    const QString head = QStringLiteral("7000\t1031\n7001\tDeutsch\n10\tAuf\n11\tZwei\\r\\nZeilen\n");
    QTest::newRow("fuzzy matching")
        << QStringList{}
        << QStringList{":4: 12: fuzzy match from ID 10", ":5: 11: source text changed, marked for review",
                       ":8: 99: not in the source", ":9: 13: locked by translate=\"no\"",
                       ": 1 merged, 2 marked for review, 1 not in the source, 1 locked"}
        << head + QStringLiteral("12\tAuf\n");
    // Without fuzzy matching, 12 gets no text, and only 11 is marked for review.
    QTest::newRow("no fuzzy matching")
        << QStringList{"--no-fuzzy-matching"}
        << QStringList{":5: 11: source text changed, marked for review", ":8: 99: not in the source",
                       ":9: 13: locked by translate=\"no\"",
                       ": 1 merged, 1 marked for review, 1 not in the source, 1 locked"}
        << head;
}

// merge says on standard error what it did not take as it stands, one line
// per unit and a closing count, and still exits 0.
void TestCli::mergeReport()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, report);
    QFETCH(QString, dump);
    const QString xlf = path("report.xlf");
    QVERIFY(writeFile(xlf, "<?xml version=\"1.0\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
                           "version=\"1.2\">\n<file original=\"en.txt\" source-language=\"en\" "
                           "target-language=\"de-DE\" datatype=\"plaintext\"><body>\n"
                           "<trans-unit id=\"10\"><source>Open</source><target>Auf</target></trans-unit>\n"
                           "<trans-unit id=\"11\"><source>Two\nline</source><target>Zwei\nZeilen</target></trans-unit>\n"
                           "<trans-unit id=\"99\"><source>Gone</source><target>Weg</target></trans-unit>\n"
                           "<trans-unit id=\"13\" translate=\"no\"><source>Tab\there</source><target>T</target></trans-unit>\n"
                           "</body></file></xliff>\n"));
    const QString out = path("report.txt");
    // The name is required because the file gives only target-language; the ID record comes from
    // de-DE.
    const Run r = run(QStringList{"merge", m_source, xlf, "-o", out, "--lang-name", "Deutsch"} + options);
    QCOMPARE(r.exitCode, 0);
    QStringList expected;
    for (const QString &line : std::as_const(report))
        expected << xlf + line;
    // The lines are in file order and end with the count line, each followed by a line feed.
    QCOMPARE(QString::fromLocal8Bit(r.err), expected.join(u'\n') + u'\n');
    // Record 11 is in the output although marked, 13 is not, and 12 is present only when fuzzy
    // matching ran.
    QCOMPARE(QString::fromUtf8(run({"dump", out}).out), dump);
}

// Standard output that cannot take the text (a full disk) fails the run:
// the text it should have held is lost, so the run did not do its work.
void TestCli::unwritableOutputFails_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("dump") << QStringList{"dump", "SRC"};
    QTest::newRow("dump of a DLL") << QStringList{"dump", "DLL"};
    QTest::newRow("stats") << QStringList{"stats", "SRC", "DST"};
    QTest::newRow("help") << QStringList{"--help"};
}

// Sends standard output to /dev/full, where every write fails, and expects exit code 1 with the
// named message on standard error. The test is skipped where the device does not exist.
void TestCli::unwritableOutputFails()
{
    QFETCH(QStringList, args);
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    const QString dll = m_dir.filePath(QStringLiteral("full.dll"));
    // The module is built by the first row that runs and reused by the later ones in the same
    // directory.
    if (!QFileInfo::exists(dll))
        QCOMPARE(run({"merge", m_source, m_dest, "-o", dll}).exitCode, 0);
    for (QString &a : args)
        a = a == u"SRC" ? m_source : a == u"DST" ? m_dest : a == u"DLL" ? dll : a;
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(QENTRA_LANG_PATH), args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(p.exitCode() == 1, err.constData());
    QVERIFY2(err.contains("qentra-lang: standard output could not be written: "), err.constData());
}

// Creates a QCoreApplication but no GUI application.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
