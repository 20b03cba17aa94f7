#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "tests/support/TestIo.h"
#include <QtTest>

namespace {

using TestIo::readFile;
using TestIo::writeFile;
QByteArray utf16le(const QString &text) { return TestIo::languageText(text); }

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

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

private:
    QTemporaryDir m_dir;
    QString m_source;
    QString m_dest;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestCli::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(QENTRA_LANG_PATH)));
    QVERIFY(m_dir.isValid());
    m_source = path("en.txt");
    m_dest = path("de.txt");
    // Two records share a source text; the destination fills one of them.
    QVERIFY(writeFile(m_source, utf16le("7000\t1033\t\r\n10\tOpen\t\r\n11\tTwo\\r\\nlines\t\r\n"
                                        "12\tOpen\t\r\n13\tTab\there\t\r\n")));
    QVERIFY(writeFile(m_dest, utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                        "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n"
                                                        "99\tnot in source\t\r\n"))));
}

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
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = run(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("usage: qentra-lang"), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

void TestCli::help()
{
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"merge", "--help"}}) {
        const Run r = run(args);
        QCOMPARE(r.exitCode, 0);
        for (const char *word : {"dump FILE", "merge SOURCE", "stats SOURCE", "--auto-fill", "--lang-id",
                                 "--lang-name", "-o OUTPUT", ".dll", "Exit status"})
            QVERIFY2(r.out.contains(word), word);
    }
}

void TestCli::stats()
{
    Run r = run({"stats", m_source});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Source strings num: 4\nDest empty strings: 4\n"));
    r = run({"stats", m_source, m_dest});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Source strings num: 4\nDest empty strings: 2\n"));
}

void TestCli::dumpText()
{
    const Run r = run({"dump", m_dest});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8("7000\t1031\n7001\tDeutsch\n10\t\xC3\x96" "ffnen\n"
                                                         "11\tZwei\\r\\nZeilen\n99\tnot in source\n"));
}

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
    const Run r = run({"merge", m_source, m_dest, "--auto-fill", "--lang-id", "2055", "--lang-name",
                       "Schweizerdeutsch", "-o", out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(out), utf16le(QString::fromUtf8("7000\t2055\t\r\n7001\tSchweizerdeutsch\t\r\n"
                                                      "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n"
                                                      "12\t\xC3\x96" "ffnen\t\r\n")));
}

void TestCli::mergeToDllThenDump()
{
    const QString dll = path("de.DLL");
    Run r = run({"merge", m_source, m_dest, "-o", dll});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY(readFile(dll).startsWith("MZ"));

    // Read back in ascending ID order; the escaped line break comes back
    // as it went in.
    r = run({"dump", dll});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8("10\t\xC3\x96" "ffnen\n11\tZwei\\r\\nZeilen\n"
                                                         "7000\t1031\n7001\tDeutsch\n"));

    // And as the destination of a further merge, back to text.
    const QString text = path("back.txt");
    r = run({"merge", m_source, dll, "-o", text});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(text), utf16le(QString::fromUtf8("7000\t1031\t\r\n7001\tDeutsch\t\r\n"
                                                       "10\t\xC3\x96" "ffnen\t\r\n11\tZwei\\r\\nZeilen\t\r\n")));
}

void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("unwritten"); // a file that must not appear
    QTest::newRow("no boxes") << QStringList{"merge", "SRC", "-o", "OUT/nobox.txt"}
                              << "Please specify dest language's name." << "nobox.txt";
    QTest::newRow("name but no id") << QStringList{"merge", "SRC", "--lang-name", "X", "-o", "OUT/noid.dll"}
                                    << "Please specify dest language's id." << "noid.dll";
    QTest::newRow("empty name given") << QStringList{"merge", "SRC", "DST", "--lang-name", "", "-o", "OUT/e.txt"}
                                      << "Please specify dest language's name." << "e.txt";
    QTest::newRow("spaces pass, missing folder")
        << QStringList{"merge", "SRC", "--lang-name", " ", "--lang-id", " ", "-o", "OUT/none/x.txt"}
        << "The file cannot be created" << "none";
    QTest::newRow("missing text file") << QStringList{"dump", "OUT/missing.txt"}
                                       << "The file is Invalid and cannot be used" << "";
    QTest::newRow("text file not a DLL") << QStringList{"stats", "SRC", "OUT/notpe.dll"}
                                         << "Can't load language DLL: OUT/notpe.dll" << "";
    QTest::newRow("dump names why a module is refused")
        << QStringList{"dump", "OUT/notpe.dll"}
        << "Can't load language DLL: OUT/notpe.dll\nno MZ signature at offset 0" << "";
}

void TestCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, unwritten);
    QVERIFY(writeFile(path("notpe.dll"), utf16le("1\tx\t\r\n")));
    for (QString &a : args) {
        a.replace("SRC", m_source).replace("DST", m_dest).replace("OUT", m_dir.path());
    }
    message.replace("OUT", m_dir.path());
    const Run r = run(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(r.err), message + "\n");
    QVERIFY(r.out.isEmpty());
    if (!unwritten.isEmpty())
        QVERIFY(!QFile::exists(path(unwritten)));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
