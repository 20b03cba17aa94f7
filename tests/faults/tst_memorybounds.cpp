// Files that claim more than they hold, or hold more than a language needs,
// must be read with memory in proportion to what is really there. Each read
// runs in a child process (this program, started again with --measure) so
// its peak resident memory can be told apart from the test's own.
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/Tables.h"
#include "tests/support/TestIo.h"
#include "textfile/LanguageTextFile.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using TestIo::get16;
using TestIo::put16;
using TestIo::put32;
using TestIo::writeFile;

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: reads one file and prints its peak memory before and after the
// read, the number of strings, the code units of the longest text and a
// digest of every ID and text in the order read.
int measureRead(const char *kind, const char *file)
{
    const long before = peakRssKiB();
    qint64 strings = 0;
    qint64 longest = 0;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const StringSink sink = [&](const QString &id, const QString &text) {
        ++strings;
        longest = qMax<qint64>(longest, text.size());
        digest.addData(QStringLiteral("%1\t%2\n").arg(id, text).toUtf8());
    };
    bool ok = false;
    if (std::strcmp(kind, "text") == 0)
        ok = readLanguageText(QString::fromLocal8Bit(file), sink).result.ok;
    else
        ok = readLanguageDll(QString::fromLocal8Bit(file), sink).ok;
    std::printf("%ld %ld %lld %lld %d %s\n", before, peakRssKiB(), strings, longest, ok ? 1 : 0,
                digest.result().toHex().constData());
    return 0;
}

struct Measured
{
    bool ran = false;
    qint64 growthKiB = 0; // peak resident memory added by the read
    qint64 strings = 0;
    qint64 longest = 0;
    bool ok = false;
    QByteArray digest; // of the strings read, in order
};

Measured measure(const QString &kind, const QString &file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), kind, file});
    Measured m;
    if (!child.waitForFinished(480000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return m;
    const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
    if (f.size() != 6)
        return m;
    m.ran = true;
    m.growthKiB = f[1].toLongLong() - f[0].toLongLong();
    m.strings = f[2].toLongLong();
    m.longest = f[3].toLongLong();
    m.ok = f[4] == QLatin1String("1");
    m.digest = f[5].trimmed().toLatin1();
    return m;
}

QByteArray smallDll()
{
    const RecordTable table = TestIo::numberedTable(40, QStringLiteral("small"));
    return buildLanguageDll(table, QStringLiteral("1031"), QStringLiteral("Deutsch")).bytes;
}

constexpr qint64 MiB = 1024;            // in KiB, as the peak memory is counted
constexpr qint64 SmallGrowthKiB = 64 * MiB; // a read that needs no big buffer stays below this

// AddressSanitizer keeps freed blocks in quarantine and adds shadow memory, so
// a growing buffer costs it about twice what it costs a normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 TextFactor = 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 TextFactor = 6;
#else
constexpr qint64 TextFactor = 3;
#endif
#else
constexpr qint64 TextFactor = 3;
#endif

} // namespace

class TestMemoryBounds : public QObject
{
    Q_OBJECT

private slots:
    void hugeTextLine();
    void moduleClaimingHugeSizes_data();
    void moduleClaimingHugeSizes();
    void sparseMultiGigabyteDll_data();
    void sparseMultiGigabyteDll();
};

void TestMemoryBounds::hugeTextLine()
{
    // One line of 150 million code units: "1", TAB, then NULs (a sparse
    // stretch of the file, so it costs no disk), then the closing TAB.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("oneline.txt"));
    const qint64 units = 150'000'000;
    const qint64 size = 2 + 2 * units;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray("\xFF\xFE" "1\0\t\0", 6)) == 6);
        QVERIFY(f.resize(size));
        QVERIFY(f.seek(size - 2));
        QVERIFY(f.write(QByteArray("\t\0", 2)) == 2);
    }
    const Measured m = measure(QStringLiteral("text"), path);
    QVERIFY2(m.ran, "the reading child did not finish");
    QVERIFY(m.ok);
    QCOMPARE(m.strings, qint64(1));
    QCOMPARE(m.longest, units - 3); // all but "1", TAB and the closing TAB
    // The text itself takes as many bytes as the file; reading it may cost a
    // few times that, but not more.
    const qint64 fileKiB = size / 1024;
    qInfo("file %lld MiB, reading grew the peak by %lld MiB", fileKiB / 1024, m.growthKiB / 1024);
    QVERIFY2(m.growthKiB <= TextFactor * fileKiB + SmallGrowthKiB,
             qPrintable(QStringLiteral("a %1 MiB line took %2 MiB").arg(fileKiB / 1024).arg(m.growthKiB / 1024)));
}

void TestMemoryBounds::moduleClaimingHugeSizes_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("directory entry counts 65535") << QStringLiteral("counts");
    QTest::newRow("string data of 4 GiB at the top of the address space") << QStringLiteral("datasizes");
    QTest::newRow("sections of 4 GiB") << QStringLiteral("sectionsizes");
    QTest::newRow("65535 sections") << QStringLiteral("sectioncount");
    QTest::newRow("resource directory of 4 GiB") << QStringLiteral("rsrcsize");
    QTest::newRow("directories that point back at the root") << QStringLiteral("loop");
    QTest::newRow("image size of 4 GiB") << QStringLiteral("imagesize");
}

void TestMemoryBounds::moduleClaimingHugeSizes()
{
    QFETCH(QString, damage);
    QByteArray dll = smallDll();
    const PeBuilder::Layout l = PeBuilder::layoutOf(dll);
    QVERIFY(l.resourceRoot > 0);
    QVERIFY(l.directories.size() >= 3 && !l.dataEntries.isEmpty());

    if (damage == QLatin1String("counts")) {
        for (qint64 d : l.directories)
            put16(dll, d + 14, 0xFFFF);
    } else if (damage == QLatin1String("datasizes")) {
        for (qint64 e : l.dataEntries) {
            put32(dll, e, 0xFFFFFF00u);
            put32(dll, e + 4, 0xFFFFFFF0u);
        }
    } else if (damage == QLatin1String("sectionsizes")) {
        for (int s = 0; s < l.sectionCount; ++s) {
            put32(dll, l.sections + 40 * s + 8, 0xFFFFFFFFu);
            put32(dll, l.sections + 40 * s + 16, 0xFFFFFFFFu);
        }
    } else if (damage == QLatin1String("sectioncount")) {
        put16(dll, l.fileHeader + 2, 0xFFFF);
    } else if (damage == QLatin1String("rsrcsize")) {
        put32(dll, l.optional + 96 + 2 * 8 + 4, 0xFFFFFFFFu);
    } else if (damage == QLatin1String("loop")) {
        for (qint64 d : l.directories.mid(1)) {
            const int entries = get16(dll, d + 12) + get16(dll, d + 14);
            for (int e = 0; e < entries; ++e)
                put32(dll, d + 16 + 8 * e + 4, 0x80000000u); // every entry: the root again
        }
    } else if (damage == QLatin1String("imagesize")) {
        put32(dll, l.optional + 56, 0xFFFFF000u);
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.dll"));
    QVERIFY(writeFile(path, dll));
    // Completing at all is the first half: no endless walk, no 4 GiB buffer.
    const Measured m = measure(QStringLiteral("dll"), path);
    QVERIFY2(m.ran, "the reading child crashed or did not finish");
    QVERIFY2(m.growthKiB <= SmallGrowthKiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(m.growthKiB / 1024)));
    // Whatever is read must be no more than the module really holds.
    QVERIFY(m.strings <= 65536);
    QVERIFY(m.longest <= 4 * 7999);
}

void TestMemoryBounds::sparseMultiGigabyteDll_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QStringList>("expected"); // "ID<TAB>text" in the order read

    QStringList written;
    for (int id = 0; id < 40; ++id)
        written << QStringLiteral("%1\tsmall text %1 with a line\\r\\nbreak").arg(id);
    written << QStringLiteral("7000\t1031") << QStringLiteral("7001\tDeutsch");
    QTest::newRow("module from the writer") << smallDll() << written;

    using namespace PeBuilder;
    const QList<Name> names = {{1, {{0x409, block({{0, QStringLiteral("zero")}, {1, QStringLiteral("one")}})}}},
                               {2, {{0x409, block({{0, QStringLiteral("sixteen")}})}}}};
    QTest::newRow("module made by hand")
        << makePe(makeTree(names, 0x1000).bytes)
        << QStringList{QStringLiteral("0\tzero"), QStringLiteral("1\tone"), QStringLiteral("16\tsixteen")};
}

void TestMemoryBounds::sparseMultiGigabyteDll()
{
    QFETCH(QByteArray, module);
    QFETCH(QStringList, expected);
    // A good module followed by 5 GiB of nothing (sparse: no disk used).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.dll"));
    if (!TestIo::writeSparseFile(path, module, qint64(5) << 30))
        QSKIP("the file system cannot hold a sparse 5 GiB file");
    const QString smallPath = dir.filePath(QStringLiteral("small.dll"));
    QVERIFY(writeFile(smallPath, module));

    QByteArray lines;
    for (const QString &line : expected)
        lines += line.toUtf8() + '\n';
    const QByteArray expectedDigest = QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex();

    const Measured small = measure(QStringLiteral("dll"), smallPath);
    const Measured huge = measure(QStringLiteral("dll"), path);
    QVERIFY2(huge.ran, "the reading child crashed or did not finish");
    QVERIFY(small.ran && small.ok);
    QCOMPARE(small.digest, expectedDigest);
    // The trailing bytes change nothing: the same strings, and no copy of the file.
    QVERIFY(huge.ok);
    QCOMPARE(huge.strings, qint64(expected.size()));
    QCOMPARE(huge.digest, expectedDigest);
    QVERIFY2(huge.growthKiB <= SmallGrowthKiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(huge.growthKiB / 1024)));
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
        return measureRead(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestMemoryBounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memorybounds.moc"
