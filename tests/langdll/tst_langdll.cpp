/*
 * Tests the language DLL reader and writer on fixture files and on PE images built with PeBuilder.
 * In these images, makeTree lays out a resource tree for a given RVA, and in makePe's image the
 * tree starts at file offset 0x200. Strings are compared as "id<TAB>text" lines. Writer output is
 * checked byte by byte, read back, and cross-checked with llvm-readobj and a pefile script when
 * those are installed. Further tests drive every reading path, the Utf8Lines conversions and the
 * text-end scans, and require them to agree. Utf8Lines' conversion is global, so cleanup resets it
 * after each test.
 */
#include "common/Utf8Lines.h"
#include "langdll/EmptyDllTemplate.h"
#include "langdll/IntegerText.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "langdll/ReadBack.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"
#include "records/RecordTable.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/Tables.h"
#include "tests/support/TestIo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <random>
#include <cstdio>

using namespace PeBuilder;
using TestIo::get16;
using TestIo::get32;
using TestIo::put16;
using TestIo::put32;

namespace {

using Pair = std::pair<QString, QString>;
using Pairs = QList<Pair>;
using BlockMap = QMap<int, QByteArray>;

QString fixture(const QString &name) { return TestIo::dllFixture(name); }
QByteArray fileBytes(const QString &path) { return TestIo::readFile(path); }

// "id<TAB>text" per string, so a failed comparison shows the whole list.
QStringList asLines(const Pairs &pairs)
{
    QStringList out;
    for (const auto &[id, text] : pairs)
        out << id + QLatin1Char('\t') + text;
    return out;
}

// Reads an image held in memory under the name x.dll, which is the name failure messages carry.
// The pairs are returned as lines in the order they came, even when the read fails, so a test sees
// what was read before the failure.
Result readBytes(const QByteArray &image, QStringList &lines)
{
    Pairs got;
    const Result r = readLanguageDllBytes(image, QStringLiteral("x.dll"),
                                          [&](const QString &id, const QString &text) { got.append({id, text}); });
    lines = asLines(got);
    return r;
}

// Two blocks: block 1 with IDs 0 and 1, block 2 with ID 16.
QList<Name> sampleNames()
{
    // Block n holds IDs 16*(n-1) to 16*(n-1)+15, so slot 0 of block 2 is ID 16. Both blocks carry
    // language 0x409.
    return {{1, {{0x409, block({{0, QStringLiteral("zero")}, {1, QStringLiteral("one")}})}}},
            {2, {{0x409, block({{0, QStringLiteral("sixteen")}})}}}};
}

// The lines the reader must give for sampleNames, in ID order.
const QStringList SampleStrings = {QStringLiteral("0\tzero"), QStringLiteral("1\tone"), QStringLiteral("16\tsixteen")};

// --- table helpers -----------------------------------------------------------

RecordTable makeTable(const Pairs &records) { return TestIo::tableWithDestinations(records); }

// Maps each block number to its raw data. The flag starts true and stays true only while every
// block has language 1. When readStringBlocks rejects the image, the map is empty and the flag is
// still true, so callers must also check the keys.
BlockMap blocksOf(const QByteArray &image, bool *allLanguageOne)
{
    BlockMap map;
    *allLanguageOne = true;
    const auto blocks = readStringBlocks(image);
    if (!blocks)
        return map;
    for (const StringBlock &b : *blocks) {
        map.insert(b.block, b.data);
        *allLanguageOne = *allLanguageOne && b.language == 1;
    }
    return map;
}

// --- independent readers -----------------------------------------------------

QString pythonWithPefile()
{
    // Worked out once per process. It tries python3 on the PATH, then /usr/bin/python3, and
    // accepts a candidate only if importing pefile exits normally with code 0 within 30 seconds.
    // An empty string means no candidate passed.
    static const QString found = [] {
        for (const QString &candidate : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                         QStringLiteral("/usr/bin/python3")}) {
            if (candidate.isEmpty() || !QFile::exists(candidate))
                continue;
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pefile")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

// Reads the image with llvm-readobj and with pefile; returns what they
// disagree on (empty when both agree with our reading of the image), and
// sets missing when a tool is not installed.
QString independentProblems(const QByteArray &image, bool *missing)
{
    *missing = false;
    // The directory and the copy inside it are removed when the function returns, on every path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.dll"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
        return QStringLiteral("cannot write the temporary copy");
    f.close();
    // Our own block list is what both tools are held to; if our reader rejects the image there is
    // nothing to compare.
    const auto ours = readStringBlocks(image);
    if (!ours)
        return QStringLiteral("our own reader rejects the image");
    QList<int> names;
    for (const StringBlock &b : *ours)
        names << b.block;

    // A missing llvm-readobj only marks the check as incomplete; the pefile check still runs.
    const QString readobj = QStandardPaths::findExecutable(QStringLiteral("llvm-readobj"));
    if (readobj.isEmpty()) {
        *missing = true;
    } else {
        QProcess p;
        p.start(readobj, {QStringLiteral("--coff-resources"), path});
        // A timeout after 60 seconds, a nonzero exit, or any text on standard error counts as a
        // disagreement.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("llvm-readobj failed: ") + QString::fromUtf8(p.readAllStandardError());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (!err.trimmed().isEmpty())
            return QStringLiteral("llvm-readobj complains: ") + err;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QList<int> seen;
        // The block names must come in the same order and number as our reader gives them, not
        // merely as the same set.
        for (const auto &m : QRegularExpression(QStringLiteral("Name: \\(ID (\\d+)\\)")).globalMatch(out))
            seen << m.captured(1).toInt();
        if (seen != names)
            return QStringLiteral("llvm-readobj lists other names");
        int langs = 0;
        // Every language line must show ID 1, and there must be exactly one per name.
        for (const auto &m : QRegularExpression(QStringLiteral("Language: \\(ID (\\d+)\\)")).globalMatch(out)) {
            if (m.captured(1) != QLatin1String("1"))
                return QStringLiteral("llvm-readobj sees language ") + m.captured(1);
            ++langs;
        }
        if (langs != names.size())
            return QStringLiteral("llvm-readobj sees %1 languages for %2 names").arg(langs).arg(names.size());
        // With no blocks at all, no string table type is expected.
        if (!names.isEmpty() && !out.contains(QStringLiteral("Type: STRINGTABLE (ID 6)")))
            return QStringLiteral("llvm-readobj sees no string table type");
    }

    const QString python = pythonWithPefile();
    if (python.isEmpty()) {
        *missing = true;
        return {};
    }
    QProcess p;
    // The script is found under the source directory named by the environment, and it receives the
    // path of the copy.
    p.start(python, {QDir(qEnvironmentVariable("QENTRA_SOURCE_DIR")).filePath(QStringLiteral("tests/langdll/pefile_blocks.py")),
                     path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("pefile failed: ") + QString::fromUtf8(p.readAllStandardError());
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("pefile printed nothing");
    // The first line must have three space-separated fields. Its second and third fields must
    // agree with each other and with the CheckSum field at offset 0x108.
    const QStringList sum = lines[0].split(QLatin1Char(' '));
    if (sum.size() != 3 || sum[1] != sum[2] || sum[1].toUInt() != get32(image, 0x108))
        return QStringLiteral("checksum differs: ") + lines[0];
    // Each further line must give the block number, language 1 and the block's data in hex, in our
    // reader's order.
    QStringList expected;
    for (const StringBlock &b : *ours)
        expected << QStringLiteral("block %1 1 %2").arg(b.block).arg(QString::fromLatin1(b.data.toHex()));
    if (lines.mid(1) != expected)
        return QStringLiteral("pefile reads other blocks");
    return {};
}

} // namespace

// A disagreement fails the test at once. A missing tool is only reported after the checks that
// could run have found nothing.
#define CHECK_INDEPENDENTLY(image)                                                                                    \
    do {                                                                                                               \
        bool missingTool = false;                                                                                      \
        const QString problem = independentProblems(image, &missingTool);                                              \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                              \
        if (missingTool)                                                                                               \
            QENTRA_MISSING_REFERENCE_TOOL("llvm-readobj or python3-pefile is not installed");                                                  \
    } while (false)

class TestLangDll : public QObject
{
    Q_OBJECT

private slots:
    // Tests that choose a dump conversion leave the default behind them.
    void cleanup() { Utf8Lines::setConversion(Utf8Lines::Conversion::Widest); }
    void textEndScansAgree();
    void readsFixtures_data();
    void readsFixtures();
    void unreadableFilesFail_data();
    void unreadableFilesFail();
    void damagedModules_data();
    void damagedModules();
    void refusalReasons_data();
    void refusalReasons();

    void integerConversion_data();
    void integerConversion();
    void templateMatchesLayout_data();
    void templateMatchesLayout();
    void writerBlockBytes_data();
    void writerBlockBytes();
    void writerHeadersFollowSections();
    void writerRefusesBadTables_data();
    void writerRefusesBadTables();
    void roundTrip_data();
    void roundTrip();
    void blockProofCatchesMismatches_data();
    void blockProofCatchesMismatches();

    void savedFileReadsBack();
    // Reuses the round-trip rows, including the one with every ID from 0 to 65535.
    void savedBytesAreTheBuiltImage_data() { roundTrip_data(); }
    void savedBytesAreTheBuiltImage();

    void everyReadingPathGivesTheSameStrings_data();
    void everyReadingPathGivesTheSameStrings();
    void readIntoTableAsAddLanguageString_data();
    void readIntoTableAsAddLanguageString();
    void dumpLinesAreTheUtf8OfEachText_data();
    void dumpLinesAreTheUtf8OfEachText();
    void dumpLineIdsAreTheirDecimalText_data();
    void dumpLineIdsAreTheirDecimalText();
    void fileCutShortWhileReadFails_data();
    void fileCutShortWhileReadFails();
};

// --- reader ------------------------------------------------------------------

void TestLangDll::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // In these lines, a CR LF or a lone LF in the module comes back as the four characters
    // backslash r backslash n. A lone CR and a tab stay as they are. IDs 7000 and 7001 hold the
    // module's language ID and name.
    const QStringList edgeIds = {
        QStringLiteral("0\tzero"),
        QStringLiteral("15\tfifteen"),
        QStringLiteral("16\tsixteen"),
        QStringLiteral("100\ta\\r\\nb"), // CR LF
        QStringLiteral("101\ta\\r\\nb"), // lone LF
        QStringLiteral("102\ta\rb"),     // lone CR stays
        QStringLiteral("103\ta\tb"),
        QStringLiteral("104\tC:\\new"), // a stored backslash-n is not a line break
        QStringLiteral("105\tGr\u00FC\u00DFe \u20AC \u65E5\u672C"),
        QStringLiteral("106\ta\\r\\nb\\r\\nc\rd"),
        QStringLiteral("7000\t1031"),
        QStringLiteral("7001\tDeutsch"),
        QStringLiteral("65535\tlast"),
    };
    QTest::newRow("32-bit") << "strings32.dll" << edgeIds;
    QTest::newRow("64-bit") << "strings64.dll" << edgeIds;
    // Each block is read in one language only. Per the row name, the choice goes to neutral first,
    // then en-US, then the lowest.
    QTest::newRow("languages: neutral, then en-US, then lowest")
        << "multilang.dll"
        << QStringList{QStringLiteral("1\tone-neutral"), QStringLiteral("17\tseventeen-en"),
                       QStringLiteral("33\tthirty-three-de")};
    QTest::newRow("module with code and entry point") << "withcode.dll"
                                                      << QStringList{QStringLiteral("1\tfrom a module with code")};
    QTest::newRow("resources but no string table") << "nostrings.dll" << QStringList{};
    QTest::newRow("no resources at all") << "nores64.dll" << QStringList{};
    // A text longer than 7999 units is cut to exactly 7999.
    QTest::newRow("text cut to 7999") << "longtext.dll" << QStringList{QStringLiteral("5\t") + QString(7999, u'x')};
}

void TestLangDll::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    Pairs got;
    const Result r = readLanguageDll(fixture(file), [&](const QString &id, const QString &text) { got.append({id, text}); });
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(asLines(got), expected);
}

void TestLangDll::unreadableFilesFail_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // Static because the rows are used after this function returns; a local directory would
    // already be deleted, along with the empty file in it.
    static QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.dll"));
    // The temporary QFile creates the file empty and closes it again at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    QTest::newRow("text file named .dll") << fixture(QStringLiteral("text.dll")) << "no MZ signature at offset 0";
    QTest::newRow("empty file") << empty << "no MZ signature at offset 0";
    // The reason carries the system's error text for the missing file.
    QTest::newRow("missing file") << dir.filePath(QStringLiteral("missing.dll"))
                                  << "cannot be opened: No such file or directory";
    QTest::newRow("a folder") << dir.path() << "a folder, not a file";
}

void TestLangDll::unreadableFilesFail()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    int calls = 0;
    // The callback must never run for a file that cannot be read.
    const Result r = readLanguageDll(path, [&](const QString &, const QString &) { ++calls; });
    QVERIFY(!r.ok);
    // Whatever the cause, the message names the absolute path; the cause itself appears only in
    // reason.
    QCOMPARE(r.message, QStringLiteral("Can't load language DLL: ") + QFileInfo(path).absoluteFilePath());
    QCOMPARE(r.reason, reason);
    QCOMPARE(calls, 0);
}

void TestLangDll::damagedModules_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("expected");

    // The tree is laid out for RVA 0x1000. In the image it starts at file offset 0x200, which
    // treePatched adds to its tree-relative offsets.
    const Tree tree = makeTree(sampleNames(), 0x1000);
    const QByteArray good = makePe(tree.bytes);
    // Copies the good image and overwrites one field at a file offset: 32 bits wide, or 16 bits
    // when wide is false.
    auto patched = [&](qsizetype at, quint32 v, bool wide = true) {
        QByteArray b = good;
        wide ? put32(b, at, v) : put16(b, at, quint16(v));
        return b;
    };
    auto treePatched = [&](quint32 at, quint32 v) { return patched(0x200 + at, v); };
    const QStringList none;

    QTest::newRow("intact") << good << true << SampleStrings;
    // Not a usable image.
    QTest::newRow("empty") << QByteArray() << false << none;
    QTest::newRow("MZ only") << QByteArray("MZ") << false << none;
    QTest::newRow("not MZ") << patched(0, 0x5A4E, false) << false << none;
    // Optional, SectionHeader and PeAt are PeBuilder's fixed offsets. Cutting the file there
    // leaves the named header incomplete.
    QTest::newRow("truncated in the optional header") << good.left(Optional + 40) << false << none;
    QTest::newRow("truncated in the section table") << good.left(SectionHeader + 20) << false << none;
    // e_lfanew at 0x3C says where the PE signature is; here it points far past the end of the
    // file.
    QTest::newRow("e_lfanew far outside") << patched(0x3C, 0xFFFFFFF0u) << false << none;
    QTest::newRow("e_lfanew at no PE signature") << patched(0x3C, 0x40) << false << none;
    QTest::newRow("unknown optional header magic") << patched(Optional, 0x10C, false) << false << none;
    // The declared optional header size drops below what the reader needs, which refusalReasons
    // shows as at least 96 bytes.
    QTest::newRow("optional header too small") << patched(PeAt + 20, 0x40, false) << false << none;
    // A section count of zero, and in the next row a count of 65535, whose table cannot fit in the
    // file.
    QTest::newRow("no sections") << patched(PeAt + 6, 0, false) << false << none;
    QTest::newRow("section table past the end") << patched(PeAt + 6, 0xFFFF, false) << false << none;

    // Usable image, damaged or unusual resource tree.
    QTest::newRow("resource directory RVA outside") << patched(Optional + 112, 0x7FFF0000) << true << none;
    // The row above moves the resource RVA, which lies at Optional+112. Here Optional+92,
    // NumberOfRvaAndSizes in this 32-bit header, becomes 2. The directory list then ends before
    // the resource entry, which is the third.
    QTest::newRow("no resource data directory") << patched(Optional + 92, 2) << true << none;
    // SectionHeader+16 and +20 are the first section's SizeOfRawData and PointerToRawData. A raw
    // size past the end is clamped and all strings still come; a raw offset past the end leaves
    // nothing to read.
    QTest::newRow("raw size past the end clamped") << patched(SectionHeader + 16, 0x7FFFFFFF) << true << SampleStrings;
    QTest::newRow("raw offset past the end") << patched(SectionHeader + 20, 0x7FFFFFFF) << true << none;
    {
        QByteArray b = good;
        // The first eight bytes of a section header are its name. The reader must find the
        // resources by address, not by the name .rsrc.
        memcpy(b.data() + SectionHeader, ".text\0\0\0", 8);
        QTest::newRow("resources in a section not named .rsrc") << b << true << SampleStrings;
    }
    {
        // The tree lies in the headers (RVA == file offset 0x400); the only
        // section is elsewhere and holds nothing of it.
        const Tree inHeaders = makeTree(sampleNames(), 0x400);
        // The headers are kept, then zeros fill up to 0x400. The tree built for RVA 0x400 follows,
        // so its RVA equals its file offset, and zeros pad to 0x800 ahead of the section's own
        // 0x200 bytes.
        QByteArray b = makePe(QByteArray(16, '\0'));
        b = b.left(0x200) + QByteArray(0x200, '\0') + inHeaders.bytes;
        b.resize(0x800, '\0');
        b += QByteArray(0x200, '\0');
        // Optional+60 is SizeOfHeaders, raised to 0x800 so the headers cover the tree. The
        // section's raw data moves to 0x800 and the resource directory RVA moves to 0x400.
        put32(b, Optional + 60, 0x800);
        put32(b, SectionHeader + 20, 0x800);
        put32(b, Optional + 112, 0x400);
        QTest::newRow("resource tree inside the headers") << b << true << SampleStrings;
    }
    {
        // Three sections, listed out of address order; the resources lie in
        // the middle one.
        QByteArray b = good;
        // Three sections. Headers 1 and 2 start as copies of header 0. Header 0 then moves to
        // VirtualAddress 0x5000 and header 2 to 0x3000, both without raw data, so only header 1
        // still maps the tree at 0x1000.
        put16(b, PeAt + 6, 3);
        for (int i = 1; i < 3; ++i)
            memcpy(b.data() + SectionHeader + 40 * i, b.constData() + SectionHeader, 40);
        put32(b, SectionHeader + 12, 0x5000);
        put32(b, SectionHeader + 16, 0);
        put32(b, SectionHeader + 40 * 2 + 12, 0x3000);
        put32(b, SectionHeader + 40 * 2 + 16, 0);
        QTest::newRow("sections out of address order") << b << true << SampleStrings;
    }
    // Offset 20 is the offset word of the root's first entry, which follows the 16-byte directory
    // header. Sub marks the entry as a subdirectory, and 0 points back at the root. Following it
    // would loop, so nothing is read, yet the read succeeds.
    QTest::newRow("type entry loops to the root") << treePatched(20, Sub | 0) << true << none;
    // Block 1's name entry leads back to the type directory and is given up; block 2 still gives
    // ID 16.
    QTest::newRow("name entry loops to the type directory")
        << treePatched(tree.nameEntries[0] + 4, Sub | tree.typeDir) << true << QStringList{SampleStrings[2]};
    QTest::newRow("name entry loops to the root")
        << treePatched(tree.nameEntries[0] + 4, Sub | 0) << true << QStringList{SampleStrings[2]};
    // Each name finds its language entry wherever it lies: both blocks read
    // block 1's data.
    QTest::newRow("two names share one language directory")
        << treePatched(tree.nameEntries[1] + 4, Sub | tree.langDirs[0]) << true
        << SampleStrings.mid(0, 2) + QStringList{QStringLiteral("16\tzero"), QStringLiteral("17\tone")};
    {
        // More names share one directory than the section could hold if each
        // of them were a directory of its own.
        constexpr quint32 count = 300;
        // A tree built by hand. The root at 0 has one ID entry (its count sits at 14) for type 6,
        // leading to the type directory at 24. That directory's 300 eight-byte entries start at
        // 24+16, so the language directory starts at 24+16+8*300 = 2440 and its data entry at
        // 2464.
        constexpr quint32 langDir = 24 + 16 + 8 * count;
        constexpr quint32 data = langDir + 24;
        QByteArray b;
        put16(b, 14, 1);
        put32(b, 16, 6);
        put32(b, 20, Sub | 24);
        put16(b, 24 + 14, count);
        QStringList all;
        for (quint32 n = 1; n <= count; ++n) {
            // Entry n, at 24+16+8*(n-1), names block n and points at the one shared language
            // directory. Slot 0 of block n is ID 16*(n-1), which is 4784 for n = 300.
            put32(b, 24 + 8 * n + 8, n);
            put32(b, 24 + 8 * n + 12, Sub | langDir);
            all << QString::number(16 * (n - 1)) + QStringLiteral("\tshared");
        }
        put16(b, langDir + 14, 1);
        put32(b, langDir + 16, 0x409);
        put32(b, langDir + 20, data);
        const QByteArray shared = block({{0, QStringLiteral("shared")}});
        // The data entry's RVA adds the tree's base of 0x1000 and skips the 16-byte entry itself,
        // so the block directly follows the entry. resize zero-fills the bytes in between.
        put32(b, data, 0x1000 + data + 16);
        put32(b, data + 4, quint32(shared.size()));
        b.resize(data + 16, '\0');
        b += shared;
        QTest::newRow("300 names share one language directory") << makePe(b) << true << all;
    }
    {
        // Names 2 to 5 lead into one array of entries, one entry further each;
        // every entry's second half reads as counts of 100 + 100 entries,
        // whose targets lie outside. Reading them in turn re-reads the array
        // until the tree counts as damaged: block 6 is no longer read.
        QList<Name> names;
        for (quint32 n = 1; n <= 6; ++n)
            names << Name{n, {{0x409, block({{0, QStringLiteral("block %1").arg(n)}})}}};
        Tree t = makeTree(names, 0x1000);
        // The array starts at the tree's end rounded up to a multiple of 8. It has 206 eight-byte
        // entries. The last directory starts at entry 3 and needs its 16-byte header plus 200
        // entries, 205 in all.
        const quint32 array = (quint32(t.bytes.size()) + 7) & ~7u;
        for (quint32 i = 0; i < 4 + 2 + 200; ++i) {
            put32(t.bytes, array + 8 * i, 0x409);
            put32(t.bytes, array + 8 * i + 4, 100u << 16 | 100u);
        }
        // nameEntries[1] to [4], the entries of blocks 2 to 5, point into the array at 0, 8, 16
        // and 24 bytes.
        for (int n = 1; n <= 4; ++n)
            put32(t.bytes, t.nameEntries[n] + 4, Sub | (array + 8 * quint32(n - 1)));
        QTest::newRow("overlapping language directories end as a damaged tree")
            << makePe(t.bytes) << true << QStringList{QStringLiteral("0\tblock 1")};
    }
    // Block 1's subdirectory lies outside the section, so only block 2 is read.
    QTest::newRow("subdirectory offset outside")
        << treePatched(tree.nameEntries[0] + 4, Sub | 0x7FFFFF00) << true << QStringList{SampleStrings[2]};
    // A subdirectory below the language level is refused, and block 1 is lost with it.
    QTest::newRow("language entry is a fourth level")
        << treePatched(tree.langDirs[0] + 20, Sub | tree.langDirs[1]) << true << QStringList{SampleStrings[2]};
    // A data entry's first word is the block's RVA and its second the size. An RVA outside the
    // image loses block 1.
    QTest::newRow("data RVA outside") << treePatched(tree.dataEntries[0], 0xFFFFFFF0u) << true
                                      << QStringList{SampleStrings[2]};
    // Block 2's language entry now points at a data entry outside the tree, so only block 1's two
    // strings come.
    QTest::newRow("data entry offset outside")
        << treePatched(tree.langDirs[1] + 20, 0x7FFFFFF0) << true << SampleStrings.mid(0, 2);
    // A size far past the end is clamped, and both blocks are read whole.
    QTest::newRow("data size past the end clamped") << treePatched(tree.dataEntries[1] + 4, 0xFFFFFFFFu) << true
                                                    << SampleStrings;
    // Offset 12 holds the type directory's two 16-bit entry counts, so writing 32 bits sets both
    // to 0xFFFF. The reader must still give exactly the sample strings.
    QTest::newRow("huge counts in the type directory")
        << treePatched(tree.typeDir + 12, 0xFFFFFFFFu) << true << SampleStrings;
    // The last language directory then reads on into the data entries, one of
    // which looks like a neutral-language entry leading to no block: block 2
    // yields nothing, and the read ends without running past the section.
    QTest::newRow("huge counts in a language directory")
        << treePatched(tree.langDirs[1] + 12, 0xFFFFFFFFu) << true << SampleStrings.mid(0, 2);
    // Block 1's data is "zero" (slot 0) then "one" (slot 1): 2+8 bytes, then
    // 2+6 bytes. A size of 16 cuts "one" after its first 2 code units.
    QTest::newRow("entry length past its block")
        << treePatched(tree.dataEntries[0] + 4, 16) << true
        << QStringList{SampleStrings[0], QStringLiteral("1\ton"), SampleStrings[2]};
    // With 11 bytes, slot 0 fits: "zero" takes 2+8 bytes. Slot 1's length word would need bytes 10
    // and 11, so slot 1 is dropped with its half word, and block 2 is untouched.
    QTest::newRow("block cut inside a length word")
        << treePatched(tree.dataEntries[0] + 4, 11) << true << QStringList{SampleStrings[0], SampleStrings[2]};

    {
        QList<Name> names = sampleNames();
        const QByteArray other = block({{0, QStringLiteral("never")}});
        // Blocks 1 to 4096 cover IDs 0 to 65535. Names outside that range, a name with the high
        // bit set, and a second name 1 add nothing, so the text "never" never appears.
        names << Name{0, {{0x409, other}}} << Name{4097, {{0x409, other}}} << Name{0xFFFF, {{0x409, other}}}
              << Name{1, {{0x409, other}}} << Name{0x80000000u, {{0x409, other}}};
        QTest::newRow("names 0, above 4096, text, repeated")
            << makePe(makeTree(names, 0x1000).bytes) << true << SampleStrings;
    }
    {
        // Slot 2 of block 3 is ID 34 and ends at its NUL, which leaves a. Slot 3 is empty and
        // gives no line.
        const QList<Name> names = {{3, {{0x409, block({{2, QString::fromUtf16(u"a\0b", 3)}, {3, QString()}})}}}};
        QTest::newRow("text ends at its first NUL")
            << makePe(makeTree(names, 0x1000).bytes) << true << QStringList{QStringLiteral("34\ta")};
    }
}

void TestLangDll::damagedModules()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, usable);
    QFETCH(QStringList, expected);
    QStringList got;
    const Result r = readBytes(image, got);
    // Usable images read successfully even when their tree gives nothing. Only unusable ones fail,
    // with the fixed message and some reason.
    QCOMPARE(r.ok, usable);
    if (!usable) {
        QCOMPARE(r.message, QStringLiteral("Can't load language DLL: x.dll"));
        QVERIFY(!r.reason.isEmpty());
    }
    // Strings are compared in every case, so an unusable image must give none.
    QCOMPARE(got, expected);
}

void TestLangDll::refusalReasons_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("reason");
    // The same good image as in damagedModules; each row names the exact reason the reader gives.
    const QByteArray good = makePe(makeTree(sampleNames(), 0x1000).bytes);
    auto patched = [&](qsizetype at, quint32 v, bool wide) {
        QByteArray b = good;
        wide ? put32(b, at, v) : put16(b, at, quint16(v));
        return b;
    };
    QTest::newRow("not MZ") << patched(0, 0x5A4E, false) << "no MZ signature at offset 0";
    // Two bytes cannot hold e_lfanew at 0x3C.
    QTest::newRow("MZ only") << QByteArray("MZ") << "DOS header cut off before e_lfanew at offset 0x3C (file of 2 bytes)";
    QTest::newRow("no PE signature") << patched(0x3C, 0x40, true) << "no PE signature at offset 0x40 (e_lfanew)";
    QTest::newRow("unknown magic") << patched(Optional, 0x10C, false)
                                   << "optional header at offset 0x98 has the unknown magic 0x10C";
    QTest::newRow("optional header too small") << patched(PeAt + 20, 0x40, false)
                                               << "optional header at offset 0x98 declared as 64 bytes, at least 96 needed";
    // The COFF header at 0x84 is 20 bytes long, so the optional header starts at 0x98.
    QTest::newRow("no sections") << patched(PeAt + 6, 0, false) << "no sections (COFF file header at offset 0x84)";
    // 0x178 is 0x98 plus 0xE0, the optional header's declared size. 65535 headers of 40 bytes each
    // cannot fit into 1024 bytes.
    QTest::newRow("section table past the end")
        << patched(PeAt + 6, 0xFFFF, false)
        << "section table at offset 0x178 (65535 sections) runs past the end of the file (1024 bytes)";
}

void TestLangDll::refusalReasons()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, reason);
    QStringList got;
    const Result r = readBytes(image, got);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("Can't load language DLL: x.dll"));
    QCOMPARE(r.reason, reason);
}

// --- writer ------------------------------------------------------------------

void TestLangDll::integerConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    // Accepted: decimal with leading zeros, leading spaces and one sign; hex after $, x, X, 0x or
    // 0X. For example, 0x1b58 is 7000.
    QTest::newRow("decimal") << "7000" << true << 7000;
    QTest::newRow("leading zeros") << "07000" << true << 7000;
    QTest::newRow("leading spaces and sign") << "  +42" << true << 42;
    QTest::newRow("negative") << "-16" << true << -16;
    QTest::newRow("int32 max") << "2147483647" << true << 2147483647;
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so its negation cannot
    // be an int literal.
    QTest::newRow("int32 min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex") << "x10" << true << 16;
    QTest::newRow("X hex") << "X10" << true << 16;
    QTest::newRow("0x hex") << "0x1b58" << true << 7000;
    QTest::newRow("0X hex") << "0X1B58" << true << 7000;
    QTest::newRow("signed hex") << "-$10" << true << -16;
    // Hex text is read as 32 unsigned bits and then taken as an int, so $80000000 is the lowest
    // int and $FFFFFFFF is -1. A ninth significant digit is refused, but leading zeros are not.
    QTest::newRow("hex 80000000 negative") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("hex FFFFFFFF is -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex leading zeros") << "$000000010" << true << 16;

    // Refused: nothing after a sign or prefix, anything after the digits (a space included),
    // decimals outside int32, hex digits without a prefix, a second sign, a tab before the number,
    // and digits outside ASCII.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("decimal above int32") << "2147483648" << false << 0;
    QTest::newRow("decimal below int32") << "-2147483649" << false << 0;
    QTest::newRow("hex above 32 bits") << "$100000000" << false << 0;
    QTest::newRow("hex digit in decimal") << "1F" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("leading tab") << "\t1" << false << 0;
    QTest::newRow("full-width digit") << QStringLiteral("\uFF11") << false << 0;
}

void TestLangDll::integerConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto got = parseRuntimeInteger(text);
    // For a refused text only the refusal is checked; its value is never looked at.
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, value);
}

void TestLangDll::templateMatchesLayout_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("value");
    // One row per field of the embedded template: its name, file offset, width in bytes and
    // expected value.
    const struct
    {
        const char *field;
        int offset;
        int width;
        quint32 value;
    } fields[] = {
        {"MZ", 0x00, 2, 0x5A4D},
        {"e_lfanew", 0x3C, 4, 0xB0},
        {"PE signature", 0xB0, 4, 0x4550},
        {"Machine", 0xB4, 2, 0x14C},
        {"NumberOfSections", 0xB6, 2, 2},
        {"TimeDateStamp", 0xB8, 4, 0x467136BC},
        {"SizeOfOptionalHeader", 0xC4, 2, 0xE0},
        {"Characteristics", 0xC6, 2, 0x2102},
        {"Magic", 0xC8, 2, 0x10B},
        {"linker version", 0xCA, 2, 8},
        {"SizeOfInitializedData", 0xD0, 4, 0x400},
        {"AddressOfEntryPoint", 0xD8, 4, 0},
        {"BaseOfCode", 0xDC, 4, 0x1000},
        {"BaseOfData", 0xE0, 4, 0x1000},
        {"ImageBase", 0xE4, 4, 0x03100000},
        {"SectionAlignment", 0xE8, 4, 0x1000},
        {"FileAlignment", 0xEC, 4, 0x200},
        {"OS version", 0xF0, 4, 4},
        {"subsystem version", 0xF8, 4, 4},
        {"SizeOfImage", 0x100, 4, 0x3000},
        {"SizeOfHeaders", 0x104, 4, 0x200},
        {"CheckSum", 0x108, 4, 0xF577},
        {"Subsystem", 0x10C, 2, 2},
        {"DllCharacteristics", 0x10E, 2, 0x400},
        {"stack reserve", 0x110, 4, 0x100000},
        {"heap commit", 0x11C, 4, 0x1000},
        {"NumberOfRvaAndSizes", 0x124, 4, 16},
        {"resource RVA", 0x138, 4, 0x1000},
        {"resource size", 0x13C, 4, 0x10},
        {"reloc RVA", 0x150, 4, 0x2000},
        {"reloc size", 0x154, 4, 8},
        {".rsrc VirtualSize", 0x1B0, 4, 0x10},
        {".rsrc VirtualAddress", 0x1B4, 4, 0x1000},
        {".rsrc SizeOfRawData", 0x1B8, 4, 0x200},
        {".rsrc PointerToRawData", 0x1BC, 4, 0x200},
        {".rsrc Characteristics", 0x1CC, 4, 0x40000040},
        {".reloc VirtualSize", 0x1D8, 4, 8},
        {".reloc VirtualAddress", 0x1DC, 4, 0x2000},
        {".reloc SizeOfRawData", 0x1E0, 4, 0x200},
        {".reloc PointerToRawData", 0x1E4, 4, 0x400},
        {".reloc Characteristics", 0x1F4, 4, 0x42000040},
        {"empty resource directory", 0x200, 4, 0},
        {"reloc page RVA", 0x400, 4, 0},
        {"reloc block size", 0x404, 4, 8},
    };
    for (const auto &f : fields)
        QTest::newRow(f.field) << f.offset << f.width << f.value;
}

void TestLangDll::templateMatchesLayout()
{
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint32, value);
    // The template has three 0x200-byte parts: the headers, then the resource section's raw data
    // at 0x200 and the relocation section's at 0x400, as the table's PointerToRawData values show.
    const auto &t = EmptyDll::bytes();
    QCOMPARE(t.size(), size_t(1536));
    const QByteArray b = QByteArrayView(t.data(), qsizetype(t.size())).toByteArray();
    QCOMPARE(width == 2 ? quint32(get16(b, offset)) : get32(b, offset), value);
    // Everything between the named parts is zero.
    QCOMPARE(b.mid(0x1F8, 8), QByteArray(8, '\0'));
    QCOMPARE(b.mid(0x204, 0x1FC), QByteArray(0x1FC, '\0'));
    QCOMPARE(b.mid(0x408, 0x1F8), QByteArray(0x1F8, '\0'));
}

void TestLangDll::writerBlockBytes_data()
{
    QTest::addColumn<Pairs>("records");
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QString>("langName");
    QTest::addColumn<BlockMap>("expected");

    const QString de = QStringLiteral("Deutsch");
    const QString id = QStringLiteral("1031");
    // The language ID and name go to IDs 7000 and 7001, which are slots 8 and 9 of block 438,
    // since 7000 = 437*16 + 8. The second argument of block is the block size in bytes that the
    // row names give.
    const QByteArray langBlock = block({{8, id}, {9, de}}, 72);

    QTest::newRow("only the language boxes: block 438 of 72 bytes")
        << Pairs{{"5", ""}} << id << de << BlockMap{{438, langBlock}};
    QTest::newRow("abc: 56 bytes") << Pairs{{"3", "abc"}} << id << de
                                   << BlockMap{{1, block({{3, "abc"}}, 56)}, {438, langBlock}};
    QTest::newRow("abcd: 60 bytes") << Pairs{{"3", "abcd"}} << id << de
                                    << BlockMap{{1, block({{3, "abcd"}}, 60)}, {438, langBlock}};
    // Input order does not matter: IDs 0 and 15 share block 1, and ID 16 opens block 2.
    QTest::newRow("IDs 0, 15, 16") << Pairs{{"16", "sixteen"}, {"0", "zero"}, {"15", "fifteen"}} << id << de
                                   << BlockMap{{1, block({{0, "zero"}, {15, "fifteen"}}, 72)},
                                               {2, block({{0, "sixteen"}}, 64)},
                                               {438, langBlock}};
    // ID 500 is slot 4 of block 32, since 500 = 31*16 + 4. The later text wins, while, as the row
    // name says, the size reflects both lengths.
    QTest::newRow("later duplicate wins, both lengths count")
        << Pairs{{"500", "first"}, {"500", "second!"}} << id << de
        << BlockMap{{32, block({{4, "second!"}}, 76)}, {438, langBlock}};
    // An empty later text empties the slot, but block 2 stays in place.
    QTest::newRow("later empty duplicate empties the slot")
        << Pairs{{"20", "abc"}, {"20", ""}} << id << de << BlockMap{{2, block({}, 56)}, {438, langBlock}};
    // 07000 converts to 7000, so the language ID replaces its text.
    QTest::newRow("07000 replaced by the language box")
        << Pairs{{"07000", "old"}} << id << de << BlockMap{{438, block({{8, id}, {9, de}}, 80)}};
    // The typed escape for CR LF is six characters, and in the block it becomes a real CR LF.
    QTest::newRow("escaped line break stored as CR LF, length 4")
        << Pairs{{"1", "a\\r\\nb"}} << id << de
        << BlockMap{{1, block({{1, QStringLiteral("a\r\nb")}}, 64)}, {438, langBlock}};
    QTest::newRow("backslash-n stored as LF, length 5")
        << Pairs{{"2", "C:\\new"}} << id << de
        << BlockMap{{1, block({{2, QStringLiteral("C:\new")}}, 64)}, {438, langBlock}};
    // $10 is 16, which is slot 0 of block 2.
    QTest::newRow("hex ID") << Pairs{{"$10", "x"}} << id << de
                            << BlockMap{{2, block({{0, "x"}}, 52)}, {438, langBlock}};
    // ID 9000 is slot 8 of block 563. ID 100 has an empty text, so block 7 is not written.
    QTest::newRow("highest ID 9000: blocks up to 563")
        << Pairs{{"9000", "x"}, {"100", ""}} << id << de << BlockMap{{438, langBlock}, {563, block({{8, "x"}}, 52)}};
    // 65535 = 4095*16 + 15, the last slot of the last block.
    QTest::newRow("ID 65535 in block 4096")
        << Pairs{{"65535", "end"}} << id << de << BlockMap{{438, langBlock}, {4096, block({{15, "end"}}, 56)}};
    // With no language ID or name and only an empty text, no block is written, not even block 438.
    QTest::newRow("nothing to write: no block at all") << Pairs{{"5", ""}} << "" << "" << BlockMap{};
}

void TestLangDll::writerBlockBytes()
{
    QFETCH(Pairs, records);
    QFETCH(QString, langId);
    QFETCH(QString, langName);
    QFETCH(BlockMap, expected);

    const DllImage image = buildLanguageDll(makeTable(records), langId, langName);
    QVERIFY2(image.result.ok, qPrintable(image.result.message));
    bool languageOne = false;
    const BlockMap got = blocksOf(image.bytes, &languageOne);
    // Blocks are compared by number first, then as spaced hex, so a mismatch shows the byte where
    // it lies.
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(got.value(it.key()).toHex(' '), it.value().toHex(' '));
    // The writer stores every block under language 1.
    QVERIFY(languageOne);
    CHECK_INDEPENDENTLY(image.bytes);
}

void TestLangDll::writerHeadersFollowSections()
{
    // Enough text to grow .rsrc past one section alignment unit.
    Pairs records;
    // 3000 IDs, from 0 to 20993 in steps of 7, each with its own text.
    for (int i = 0; i < 3000; ++i)
        records.append({QString::number(i * 7), QStringLiteral("text %1").arg(i)});
    const DllImage image = buildLanguageDll(makeTable(records), QStringLiteral("1031"), QStringLiteral("Deutsch"));
    QVERIFY2(image.result.ok, qPrintable(image.result.message));
    const QByteArray &b = image.bytes;
    const auto &tmpl = EmptyDll::bytes();
    const QByteArray t = QByteArrayView(tmpl.data(), qsizetype(tmpl.size())).toByteArray();

    const quint32 rsrcSize = get32(b, 0x1B0);
    const quint32 rsrcRaw = get32(b, 0x1B8);
    const quint32 relocRva = get32(b, 0x1DC);
    const quint32 relocOffset = get32(b, 0x1E4);
    // The resource section must outgrow one 0x1000 section alignment unit.
    QVERIFY(rsrcSize > 0x1000);
    QCOMPARE(rsrcRaw % 0x200, 0u);
    // The raw size is the virtual size rounded up to the next multiple of 0x200.
    QVERIFY(rsrcRaw >= rsrcSize && rsrcRaw - rsrcSize < 0x200);
    // The relocation section starts at the next 0x1000 boundary after the resources. For a virtual
    // size of 0x1234: raw size 0x1400, relocation RVA 0x3000, file offset 0x1600, file size 0x1800
    // and SizeOfImage 0x4000.
    QCOMPARE(relocRva, 0x1000 + ((rsrcSize + 0xFFF) & ~0xFFFu));
    QCOMPARE(relocOffset, 0x200 + rsrcRaw);
    QCOMPARE(qsizetype(relocOffset + 0x200), b.size());
    QCOMPARE(b.mid(relocOffset, 0x200), t.mid(0x400, 0x200)); // the relocation block moved whole
    QCOMPARE(get32(b, 0x138), 0x1000u);
    QCOMPARE(get32(b, 0x13C), rsrcSize);
    QCOMPARE(get32(b, 0x150), relocRva);
    QCOMPARE(get32(b, 0x154), 8u);
    // SizeOfInitializedData at 0xD0 counts both raw sections, the relocation section's being
    // 0x200.
    QCOMPARE(get32(b, 0xD0), rsrcRaw + 0x200);
    QCOMPARE(get32(b, 0x100), relocRva + 0x1000);
    // The checksum is recomputed and differs from the template's.
    QVERIFY(get32(b, 0x108) != 0xF577u);
    // Apart from the recomputed fields the headers are the template's.
    QByteArray headers = b.left(0x200);
    // Put the template's values back at the nine recomputed fields, and the first 0x200 bytes must
    // equal the template's.
    for (int at : {0xD0, 0x100, 0x108, 0x13C, 0x150, 0x1B0, 0x1B8, 0x1DC, 0x1E4})
        put32(headers, at, get32(t, at));
    QCOMPARE(headers, t.left(0x200));
    CHECK_INDEPENDENTLY(b);
}

void TestLangDll::writerRefusesBadTables_data()
{
    QTest::addColumn<Pairs>("records");
    QTest::addColumn<QString>("langName");
    QTest::addColumn<QString>("message");

    const QString de = QStringLiteral("Deutsch");
    // Each row gives the exact message the writer must return.
    QTest::newRow("letters") << Pairs{{"1", "a"}, {"abc", "b"}} << de << "'abc' is not a valid integer value";
    QTest::newRow("empty ID") << Pairs{{"", "b"}} << de << "'' is not a valid integer value";
    QTest::newRow("above int32") << Pairs{{"2147483648", "b"}} << de << "'2147483648' is not a valid integer value";
    QTest::newRow("above 65535") << Pairs{{"70000", "b"}} << de << "String ID '70000' is outside the range 0 to 65535.";
    QTest::newRow("negative") << Pairs{{"-1", ""}} << de << "String ID '-1' is outside the range 0 to 65535.";
    // Every ID is converted before any is range-checked. -5 converts but is out of range, yet the
    // error reported is for the later abc.
    QTest::newRow("conversion before range") << Pairs{{"-5", "a"}, {"7", "b"}, {"abc", "c"}} << de
                                             << "'abc' is not a valid integer value";
    // $FFFFFFFF converts to -1, which is out of range.
    QTest::newRow("hex negative") << Pairs{{"$FFFFFFFF", "b"}} << de
                                  << "String ID '$FFFFFFFF' is outside the range 0 to 65535.";
    QTest::newRow("text too long") << Pairs{{"12", QString(65536, u'y')}} << de
                                   << "The text of string ID '12' is longer than 65535 characters.";
    // The language name is stored as string 7001, so its length error names that ID.
    QTest::newRow("language name too long") << Pairs{{"12", "y"}} << QString(70000, u'n')
                                            << "The text of string ID '7001' is longer than 65535 characters.";
}

void TestLangDll::writerRefusesBadTables()
{
    QFETCH(Pairs, records);
    QFETCH(QString, langName);
    QFETCH(QString, message);
    const RecordTable table = makeTable(records);
    const DllImage image = buildLanguageDll(table, QStringLiteral("1031"), langName);
    QVERIFY(!image.result.ok);
    QCOMPARE(image.result.message, message);
    // A refused build leaves no bytes at all.
    QVERIFY(image.bytes.isEmpty());

    // Saving refuses the same way and leaves the previous file as it was.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dll"));
    QFile f(path);
    // A file with known content already sits at the path, so the refused save can be seen leaving
    // it alone.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("previous");
    f.close();
    const Result r = saveLanguageDll(path, table, QStringLiteral("1031"), langName);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QCOMPARE(fileBytes(path), QByteArray("previous"));
}

void TestLangDll::roundTrip_data()
{
    QTest::addColumn<Pairs>("records");
    QTest::addColumn<QStringList>("expected");

    // Expected lines are in ID order, with 7000 and 7001 taken from the language boxes. The
    // escaped CR LF comes back escaped, and a lone CR stays a CR.
    QTest::newRow("texts and IDs come back")
        << Pairs{{"0", "zero"}, {"15", "a\\r\\nb"}, {"16", QStringLiteral("Gr\u00FC\u00DFe \u65E5\u672C")},
                 {"40000", "x\ty"}, {"65535", "end"}, {"7", "a\rb"}}
        << QStringList{"0\tzero", "7\ta\rb", "15\ta\\r\\nb", QStringLiteral("16\tGr\u00FC\u00DFe \u65E5\u672C"),
                       "7000\t1031", "7001\tDeutsch", "40000\tx\ty", "65535\tend"};
    // The writer stores a backslash-n as an LF, and the reader gives an LF back as an escaped CR
    // LF. So the backslash-n here reads back with a backslash-r before it.
    QTest::newRow("backslash-n comes back as an escaped line break")
        << Pairs{{"3", "C:\\new"}} << QStringList{"3\tC:\\r\\new", "7000\t1031", "7001\tDeutsch"};
    QTest::newRow("empty destinations are absent")
        << Pairs{{"3", ""}, {"4", "four"}} << QStringList{"4\tfour", "7000\t1031", "7001\tDeutsch"};
    QTest::newRow("text longer than 7999 reads back cut")
        << Pairs{{"9", QString(9000, u'z')}}
        << QStringList{QStringLiteral("9\t") + QString(7999, u'z'), "7000\t1031", "7001\tDeutsch"};

    Pairs all;
    QStringList allExpected;
    // Every one of the 65536 IDs gets a text except 7000 and 7001, which the language boxes fill.
    // The expected lines list those two with the boxes' values.
    for (int i = 0; i <= 65535; ++i) {
        const QString text = QStringLiteral("s%1").arg(i);
        if (i != 7000 && i != 7001)
            all.append({QString::number(i), text});
        allExpected << QString::number(i) + QLatin1Char('\t')
                + (i == 7000 ? QStringLiteral("1031") : i == 7001 ? QStringLiteral("Deutsch") : text);
    }
    QTest::newRow("every ID from 0 to 65535") << all << allExpected;
}

void TestLangDll::roundTrip()
{
    QFETCH(Pairs, records);
    QFETCH(QStringList, expected);
    const DllImage image = buildLanguageDll(makeTable(records), QStringLiteral("1031"), QStringLiteral("Deutsch"));
    QVERIFY2(image.result.ok, qPrintable(image.result.message));
    QStringList got;
    QVERIFY(readBytes(image.bytes, got).ok);
    QCOMPARE(got, expected);
    CHECK_INDEPENDENTLY(image.bytes);
}

void TestLangDll::blockProofCatchesMismatches_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("entriesPass");
    QTest::addColumn<bool>("blocksPass");
    QTest::newRow("as written") << "none" << true << true;
    QTest::newRow("a code unit changed in the block") << "byte" << false << true;
    QTest::newRow("a length word changed") << "length" << false << true;
    QTest::newRow("another text meant") << "text" << false << true;
    QTest::newRow("a text that reads the same but is longer") << "nul" << false << true;
    QTest::newRow("an entry more than meant") << "missing" << false << true;
    QTest::newRow("an entry fewer than meant") << "extra" << false << true;
    QTest::newRow("resource directory broken") << "tree" << true << false;
    QTest::newRow("block found elsewhere") << "offset" << true << false;
    QTest::newRow("block found shorter") << "size" << true << false;
    QTest::newRow("another block number") << "number" << true << false;
    QTest::newRow("another language") << "language" << true << false;
    QTest::newRow("a block fewer placed") << "fewer" << true << false;
    QTest::newRow("placed blocks overlap") << "overlap" << true << false;
}

void TestLangDll::blockProofCatchesMismatches()
{
    QFETCH(QString, fault);
    QFETCH(bool, entriesPass);
    QFETCH(bool, blocksPass);
    // Two strings give two blocks: block 1 and the language block.
    const DllImage image = buildLanguageDll(makeTable({{"1", "one"}, {"2", "two"}}), "1031", "Deutsch");
    QVERIFY(image.result.ok);
    QByteArray bytes = image.bytes;

    // Where the reader finds the blocks of the module as written.
    std::vector<PlacedBlock> placed;
    // Offsets are kept relative to the start of bytes. They stay valid after a fault below writes
    // into bytes, which makes the shared copy detach.
    QVERIFY(forEachStringBlock(bytes, [&](int block, std::uint16_t language, QByteArrayView data) {
        QCOMPARE(language, std::uint16_t(1));
        placed.push_back({block, std::uint64_t(data.data() - bytes.constData()), std::uint64_t(data.size())});
    }));
    QCOMPARE(placed.size(), size_t(2));
    QCOMPARE(placed[0].block, 1);
    // What block 1's slots are meant to hold; every other slot is meant to be empty.
    std::array<QString, 16> meant;
    meant[1] = QStringLiteral("one");
    meant[2] = QStringLiteral("two");
    std::uint16_t language = 1;

    const auto first = qsizetype(placed[0].offset);
    // The faults up to extra change the block or what it is meant to hold, so only the entry check
    // fails. From tree on, they change the tree or the claimed placement, so only the block check
    // fails.
    if (fault == QLatin1String("byte"))
        bytes[first + 8] = 'E'; // slot 0 empty at 0, slot 1 length at 2, "one" at 4, 6, 8
    else if (fault == QLatin1String("length"))
        bytes[first + 2] = 2; // slot 1 says two units, so slot 2 starts inside "one"
    else if (fault == QLatin1String("text"))
        meant[2] = QStringLiteral("Two");
    else if (fault == QLatin1String("nul"))
        meant[2] = QStringLiteral("two") + QChar(0);
    else if (fault == QLatin1String("missing"))
        meant[2].clear();
    else if (fault == QLatin1String("extra"))
        meant[3] = QStringLiteral("three");
    else if (fault == QLatin1String("tree"))
        put32(bytes, 0x200 + 16, 7); // the type entry no longer says RT_STRING
    else if (fault == QLatin1String("offset"))
        placed[0].offset += 4;
    else if (fault == QLatin1String("size"))
        placed[0].size -= 4;
    else if (fault == QLatin1String("number"))
        placed[1].block = 439;
    else if (fault == QLatin1String("language"))
        language = 0x409;
    else if (fault == QLatin1String("fewer"))
        placed.pop_back();
    else if (fault == QLatin1String("overlap"))
        placed[0].size = placed[1].offset - placed[0].offset + 2;

    // The view follows placed[0] as it now stands, so the size and overlap faults change what the
    // entry check sees as well, and it must still pass for them.
    const QByteArrayView block(bytes.constData() + first, qsizetype(placed[0].size));
    QCOMPARE(entriesReadBackAs(block, meant), entriesPass);
    // Every placement fault and the changed tree must make this check fail, and the module as
    // written must pass it.
    QCOMPARE(blocksFoundAsPlaced(bytes, language, placed), blocksPass);
}

// --- saving ------------------------------------------------------------------

void TestLangDll::savedFileReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de.dll"));

    // An empty table is refused before anything is created at the path.
    QCOMPARE(saveLanguageDll(path, RecordTable(), QStringLiteral("1031"), QStringLiteral("Deutsch")).message,
             QStringLiteral("There is no data to export."));
    QVERIFY(!QFile::exists(path));

    QVERIFY(saveLanguageDll(path, makeTable({{"1", "one"}, {"2", "two"}}), "1031", "Deutsch").ok);
    // The second save replaces the first whole: only its string, ID and name read back.
    QVERIFY(saveLanguageDll(path, makeTable({{"3", "three"}}), "1049", "Russian").ok);
    Pairs got;
    QVERIFY(readLanguageDll(path, [&](const QString &id, const QString &t) { got.append({id, t}); }).ok);
    QCOMPARE(asLines(got), (QStringList{"3\tthree", "7000\t1049", "7001\tRussian"}));

    const QByteArray second = fileBytes(path);
    // A refused save leaves the previous file unchanged byte for byte.
    QCOMPARE(saveLanguageDll(path, RecordTable(), QStringLiteral("1"), QStringLiteral("x")).message,
             QStringLiteral("There is no data to export."));
    QCOMPARE(fileBytes(path), second);
    // Only the saved file remains in the directory, hidden files included, so no temporary file is
    // left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"de.dll"});
    CHECK_INDEPENDENTLY(second);
}

// A save streams its blocks into the file while the image in memory keeps
// only the rest: the file must hold exactly the bytes of the built image.
void TestLangDll::savedBytesAreTheBuiltImage()
{
    QFETCH(Pairs, records);
    const RecordTable table = makeTable(records);
    const DllImage image = buildLanguageDll(table, QStringLiteral("1031"), QStringLiteral("Deutsch"));
    QVERIFY2(image.result.ok, qPrintable(image.result.message));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de.dll"));
    const Result saved = saveLanguageDll(path, table, QStringLiteral("1031"), QStringLiteral("Deutsch"));
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QCOMPARE(fileBytes(path), image.bytes);
}

// --- the reading paths -------------------------------------------------------

namespace {

// The strings of an image as the line-break rule gives them, decoded block by
// block with the shared framing: what every reading path must hand on.
QStringList referenceStrings(const QByteArray &image)
{
    // Decoded with StringTable::forEachString and LineBreaks::escapeFromDll, separately from the
    // reading paths under test.
    QStringList lines;
    const auto blocks = readStringBlocks(image);
    // A rejected image gives the single line unusable rather than nothing.
    if (!blocks)
        return {QStringLiteral("unusable")};
    for (const StringBlock &b : *blocks)
        StringTable::forEachString(b.block, b.data, [&](int id, const QString &text) {
            lines << QString::number(id) + QLatin1Char('\t') + LineBreaks::escapeFromDll(text);
        });
    return lines;
}

// What was written to a temporary file, which is closed.
QByteArray contentsOf(std::FILE *file)
{
    // Flushed first so that buffered writes reach the file before it is read from the start.
    // Closing a std::tmpfile also deletes it.
    std::fflush(file);
    std::rewind(file);
    QByteArray got;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        got.append(chunk, qsizetype(n));
    std::fclose(file);
    return got;
}

// Every conversion a dump may use, with every way it may write.
QList<std::pair<Utf8Lines::Conversion, Utf8Lines::Writes>> everyWayOfWriting()
{
    // Two conversions by two ways of writing: four combinations.
    QList<std::pair<Utf8Lines::Conversion, Utf8Lines::Writes>> ways;
    for (Utf8Lines::Conversion conversion : {Utf8Lines::Conversion::Widest, Utf8Lines::Conversion::Narrow})
        for (Utf8Lines::Writes writes : {Utf8Lines::Writes::InBlocks, Utf8Lines::Writes::AtEnd})
            ways.append({conversion, writes});
    return ways;
}

// An image of one block per entry of blocks (block number, texts by slot).
QByteArray imageOf(const QList<std::pair<int, QMap<int, QString>>> &blocks)
{
    QList<Name> names;
    for (const auto &[number, texts] : blocks)
        names.append({quint32(number), {{0x409, block(texts)}}});
    // Every block gets language 0x409, and the tree is laid out for RVA 0x1000.
    return makePe(makeTree(names, 0x1000).bytes);
}

} // namespace

void TestLangDll::everyReadingPathGivesTheSameStrings_data()
{
    QTest::addColumn<QByteArray>("image");

    // 7998 units plus a CR LF make 8000. The cut at 7999 keeps the CR and drops its LF.
    const QString longLfCut = QString(7998, u'a') + QStringLiteral("\r\n");
    QTest::newRow("line breaks of every kind")
        << imageOf({{1, {{0, QStringLiteral("a\r\nb\nc\rd")}, {1, QStringLiteral("\n")}, {2, QStringLiteral("\r\n")},
                         {3, QStringLiteral("\r\r\n\n")}, {4, QStringLiteral("x\n")}, {5, QStringLiteral("\\r\\n")},
                         {6, QStringLiteral("a\rb\r")}, {15, QStringLiteral("end\r")}}}});
    // Slot 1 starts with a NUL, so its text is empty.
    QTest::newRow("NUL ends a text, also before its first unit")
        << imageOf({{2, {{0, QStringLiteral("ab\0cd\n")}, {1, QString(1, QChar(0)) + QStringLiteral("hidden")},
                         {2, QStringLiteral("x\n\0\n")}, {3, QStringLiteral("1234567\0")}}}});
    QTest::newRow("cut to 7999 units, a CR LF split by the cut")
        << imageOf({{3, {{0, longLfCut}, {1, QString(9000, u'q')}, {2, QString(7999, u'\n')}}}});
    QTest::newRow("units of every length class")
        << imageOf({{4, {{0, QStringLiteral("\u00FC\u20AC\U0001F600\xD800\xDC00")}, {1, QString(17, u'z')}}}});
    // Texts long enough for the conversion's blocks of sixteen units, with
    // a break, a NUL or a unit of more than one byte just before, at and
    // after a block's edge, and surrogates beside line breaks.
    QMap<int, QString> edges;
    const QString a16(16, u'a');
    const QString b15(15, u'b');
    const QList<QString> marks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                  QStringLiteral("\t"), QStringLiteral("\u00E9"), QStringLiteral("\u0100"),
                                  QStringLiteral("\xDC00"), QStringLiteral("\x7F\x80")};
    // Slot s puts its first mark after s units and its second 2s + 16 units after the first mark,
    // moving both across sixteen-unit edges. For slot 0, a CR LF opens the text and a tab follows
    // sixteen a's.
    for (int slot = 0; slot < 16; ++slot)
        edges.insert(slot, a16.left(slot) + marks[slot % marks.size()] + a16 + b15.left(slot) + marks[(slot + 3) % marks.size()]
                               + b15.left(16 - slot));
    QTest::newRow("marks at the edges of sixteen units") << imageOf({{5, edges}});
    // The same around the 32 units of the widest conversion's steps, after
    // runs of two-byte units.
    QMap<int, QString> wideEdges;
    const QList<QString> wideMarks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                      QStringLiteral("\u20AC"), QStringLiteral("\u00E9"), QStringLiteral("\xD83D\xDE00")};
    const QList<int> wideAt = {0, 1, 15, 30, 31, 32, 33, 47, 62, 63, 64, 65, 95, 96, 97, 100};
    // Each text puts its mark at unit wideAt[slot]: a third of the units before it are ASCII and
    // the rest two-byte. Slot 3 has 10 a's and 20 two-byte units before its mark at unit 30.
    for (int slot = 0; slot < 16; ++slot)
        wideEdges.insert(slot, QString(wideAt[slot] / 3, u'a') + QString(wideAt[slot] - wideAt[slot] / 3, u'\u07FF')
                                   + wideMarks[slot % wideMarks.size()] + QString(slot + 20, u'\u0080') + QStringLiteral("z"));
    QTest::newRow("marks at the edges of 32 units, after two-byte units") << imageOf({{8, wideEdges}});
    // Controls below U+000E that are no break end a step of the widest
    // conversion too, and go on unit by unit as themselves; U+000E and the
    // first three-byte units lie just beyond that compare's two edges.
    QMap<int, QString> controlEdges;
    const QList<QString> controls = {QStringLiteral("\t"),      QStringLiteral("\x0B\x0C"),
                                     QString(1, QChar(1)),      QStringLiteral("\x0E\u0800\u080D"),
                                     QStringLiteral("\t\r\n"), QStringLiteral("\x0C\r")};
    // The same placement, with a quarter of the units before the first control two-byte and the
    // rest ASCII. Then come slot + 31 d's and a second control.
    for (int slot = 0; slot < 16; ++slot)
        controlEdges.insert(slot, QString(wideAt[slot] - wideAt[slot] / 4, u'c') + QString(wideAt[slot] / 4, u'\u00E9')
                                      + controls[slot % controls.size()] + QString(slot + 31, u'd')
                                      + controls[(slot + 1) % controls.size()]);
    QTest::newRow("controls at the edges of 32 units") << imageOf({{9, controlEdges}});
    // Units whose low byte is a NUL or an LF, or that saturate when packed
    // into bytes, are none of them a text's end or its line break.
    QMap<int, QString> lowBytes;
    const QList<char16_t> near = {0xFF0A, 0xFF00, 0x010A, 0x0100, 0x7F0A, 0x800A, 0x8000, 0x7FFF, 0x0080, 0x00FF, 0xFFFF};
    // Slot s puts the chosen unit after s x's, again after sixteen a's just before an LF, and last
    // after fifteen b's.
    for (int slot = 0; slot < near.size(); ++slot)
        lowBytes.insert(slot, QString(slot, u'x') + QChar(near[slot]) + a16 + QChar(near[slot]) + QStringLiteral("\n")
                                  + b15 + QChar(near[slot]));
    QTest::newRow("units with a NUL or LF low byte") << imageOf({{7, lowBytes}});
    QTest::newRow("surrogates beside breaks and ends")
        << imageOf({{6, {{0, a16 + QStringLiteral("\xD83D\r\n\xDE00") + a16},
                         {1, a16 + QStringLiteral("\xD83D\n\xDE00") + b15},
                         {2, a16 + QStringLiteral("\xD83D\r\xDE00x")},
                         {3, a16 + QString(1, QChar(0xD83D)) + QString(1, QChar(0)) + QStringLiteral("\xDE00")},
                         {4, a16 + QStringLiteral("\xD83D")},
                         {5, QStringLiteral("\xDE00") + b15.left(3)},
                         {6, a16 + QStringLiteral("\xD800") + b15.left(3)},
                         {7, QString(7998, u'c') + QStringLiteral("\U0001F600")}}}});

    // Blocks larger than the reader's buffer reads at once, read backwards
    // through the file: block 1's data lies behind block 2's.
    QList<Name> big;
    // Two blocks of 16 texts with 40000 units each, over a million bytes per block.
    for (int b = 1; b <= 2; ++b) {
        QMap<int, QString> texts;
        for (int slot = 0; slot < 16; ++slot)
            texts.insert(slot, QString(40000, QChar(u'a' + b)) + QString::number(slot));
        big.append({quint32(b), {{0x409, block(texts)}}});
    }
    Tree tree = makeTree(big, 0x1000);
    // Swapping the two 16-byte data entries sends block 1 to the later data and block 2 to the
    // earlier, so reading in block order runs backwards through the file.
    const QByteArray first = tree.bytes.mid(int(tree.dataEntries[0]), 16);
    tree.bytes.replace(int(tree.dataEntries[0]), 16, tree.bytes.mid(int(tree.dataEntries[1]), 16));
    tree.bytes.replace(int(tree.dataEntries[1]), 16, first);
    QTest::newRow("large blocks out of file order") << makePe(tree.bytes);

    // A block whose data starts at an odd offset: its units cannot be read
    // where they lie.
    Tree odd = makeTree({{7, {{0x409, QByteArray(1, 'Z') + block({{0, QStringLiteral("odd\nplace")}})}}}}, 0x1000);
    // The block is stored after one extra byte. Moving the RVA up by 1 and the size down by 1
    // makes the entry cover exactly the block, which now starts at an odd offset.
    put32(odd.bytes, odd.dataEntries[0], get32(odd.bytes, odd.dataEntries[0]) + 1);
    put32(odd.bytes, odd.dataEntries[0] + 4, get32(odd.bytes, odd.dataEntries[0] + 4) - 1);
    QTest::newRow("block at an odd offset") << makePe(odd.bytes);

    // A data entry that claims far more bytes than the file holds.
    Tree claim = makeTree({{9, {{0x409, block({{3, QStringLiteral("claimed")}})}}}}, 0x1000);
    // The size word becomes 0x7FFFFFFF.
    put32(claim.bytes, claim.dataEntries[0] + 4, 0x7FFFFFFF);
    QTest::newRow("block claims more than the file") << makePe(claim.bytes);

    // A module several times the reader's buffer, whose blocks point at
    // each other's bytes in a shuffled order: runs that follow one another,
    // jumps forwards and backwards, blocks straddling what one read brings,
    // and two blocks sharing the same bytes.
    QList<Name> many;
    for (int b = 1; b <= 300; ++b) {
        QMap<int, QString> texts;
        // Text lengths from 40 to 339 units vary with block and slot, so blocks differ in size and
        // fall across read boundaries.
        for (int slot = 0; slot < 16; ++slot)
            texts.insert(slot, QString(40 + (b * 7 + slot * 13) % 300, QChar(u'a' + (b + slot) % 26)) + QString::number(b));
        many.append({quint32(b), {{0x409, block(texts)}}});
    }
    Tree shuffled = makeTree(many, 0x1000);
    QList<QByteArray> records;
    for (const quint32 at : shuffled.dataEntries)
        records.append(shuffled.bytes.mid(int(at), 16));
    // A fixed seed keeps the layout the same on every run.
    std::mt19937 shuffle(23);
    // Runs 0, 2, 4 and so on keep their order; each odd run is shuffled within itself.
    for (qsizetype run = 0; run < records.size(); run += 12) {
        // Every other run of twelve keeps its file order; the rest go anywhere.
        if ((run / 12) % 2 == 1)
            std::shuffle(records.begin() + run, records.begin() + std::min<qsizetype>(run + 12, records.size()), shuffle);
    }
    // Far swaps add long jumps. Entry 250 then copies entry 249, so two blocks share one data
    // range, and the data entry 250 had is read by no block.
    std::swap(records[5], records[200]);
    std::swap(records[120], records[30]);
    records[250] = records[249];
    // The rearranged entries are written back over the originals in place.
    for (qsizetype i = 0; i < records.size(); ++i)
        shuffled.bytes.replace(int(shuffled.dataEntries[i]), 16, records[i]);
    QTest::newRow("blocks several reads long, shuffled and shared") << makePe(shuffled.bytes);

    // A module as the writer builds it from a table of 3000 numbered records.
    const DllImage written = buildLanguageDll(TestIo::numberedTable(3000, QStringLiteral("de")),
                                              QStringLiteral("1031"), QStringLiteral("Deutsch"));
    QTest::newRow("a written module of 3000 strings") << written.bytes;
}

// The strings as strings and as views, from bytes and from a file (read
// from the mapping as touched, or through the reader's buffer), are the
// same, and the same as the rule.
void TestLangDll::everyReadingPathGivesTheSameStrings()
{
    QFETCH(QByteArray, image);
    // All paths are compared with the same reference lines.
    const QStringList expected = referenceStrings(image);
    QVERIFY(!expected.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.dll"));
    QFile f(path);
    // The file paths read these same bytes from disk.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
    f.close();

    // Both adapters write id, TAB, text lines; for views the numeric ID is turned into decimal
    // text.
    const auto asStrings = [](QStringList &lines) {
        return [&lines](const QString &id, const QString &text) { lines << id + QLatin1Char('\t') + text; };
    };
    const auto asViews = [](QStringList &lines) {
        return [&lines](int id, QStringView text) { lines << QString::number(id) + QLatin1Char('\t') + text.toString(); };
    };
    QStringList bytesStrings, bytesViews, fileStrings, fileViews;
    QVERIFY(readLanguageDllBytes(image, QStringLiteral("m.dll"), asStrings(bytesStrings)).ok);
    QVERIFY(readLanguageDllBytesViews(image, QStringLiteral("m.dll"), asViews(bytesViews)).ok);
    QVERIFY(readLanguageDll(path, asStrings(fileStrings)).ok);
    QVERIFY(readLanguageDllViews(path, asViews(fileViews)).ok);
    QCOMPARE(bytesStrings, expected);
    QCOMPARE(bytesViews, expected);
    QCOMPARE(fileStrings, expected);
    QCOMPARE(fileViews, expected);

    // The lines converted straight from the module's units are the UTF-8 of
    // those strings, whether written as blocks fill or at the end, by either
    // conversion.
    QByteArray expectedLines;
    for (const QString &line : expected)
        expectedLines += line.toUtf8() + '\n';
    // Each combination is set globally before its run, and cleanup restores the default after the
    // test.
    for (const auto &[conversion, writes] : everyWayOfWriting()) {
        Utf8Lines::setConversion(conversion);
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            // The writer lives in its own scope, so it is gone before the file is read and closed.
            Utf8Lines out(file, writes);
            QVERIFY(readLanguageDllLines(path, out).ok);
            QVERIFY(out.flush());
        }
        const QByteArray lines = contentsOf(file);
        // Compared first as lists of lines, so a failure shows which line differs, then byte for
        // byte, which also covers the final LF.
        QCOMPARE(QString::fromUtf8(lines).split(QLatin1Char('\n')), QString::fromUtf8(expectedLines).split(QLatin1Char('\n')));
        QVERIFY(lines == expectedLines);
    }
}

void TestLangDll::readIntoTableAsAddLanguageString_data()
{
    QTest::addColumn<Pairs>("source");
    QTest::addColumn<Pairs>("destination");
    // ID 2 has the same text on both sides and ID 3 is missing from the destination. ID 5 has no
    // source, and ID 40000's destination holds an escaped CR LF.
    QTest::newRow("translated, equal, missing and reserved")
        << Pairs{{"1", "one"}, {"2", "two"}, {"3", "three"}, {"40000", "far"}}
        << Pairs{{"1", "eins"}, {"2", "two"}, {"5", "nobody"}, {"40000", "weit\\r\\nweg"}};
    // One destination text against 101 source records.
    QTest::newRow("source of every ID up to 100") << [] {
        Pairs all;
        for (int id = 0; id <= 100; ++id)
            all.append({QString::number(id), QStringLiteral("t%1").arg(id)});
        return all;
    }() << Pairs{{"50", "f\u00FCnfzig"}};
}

// A module read into the table by number and view gives the records, marks
// and boxes the string path through AddLanguageString gives, as source and as
// destination (which empties every destination first and keeps marks).
void TestLangDll::readIntoTableAsAddLanguageString()
{
    QFETCH(Pairs, source);
    QFETCH(Pairs, destination);
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("en.dll"));
    const QString destPath = dir.filePath(QStringLiteral("de.dll"));
    // Saving adds the language ID and name as IDs 7000 and 7001, so both reads also pass through
    // the language boxes.
    QVERIFY(saveLanguageDll(sourcePath, makeTable(source), "1033", "English").ok);
    QVERIFY(saveLanguageDll(destPath, makeTable(destination), "1031", "Deutsch").ok);

    RecordTable byStrings;
    LanguageBoxes stringBoxes;
    const auto into = [&](bool isSource) {
        return [&byStrings, &stringBoxes, isSource](const QString &id, const QString &text) {
            // AddLanguageString reports when a text is the language ID or name. Those texts go to
            // the boxes, which are compared with the view path's boxes below.
            const AddOutcome o = byStrings.AddLanguageString(isSource, id, text);
            if (o.kind == AddOutcome::LanguageId)
                stringBoxes.id = text;
            else if (o.kind == AddOutcome::LanguageName)
                stringBoxes.name = text;
        };
    };
    RecordTable byViews;
    LanguageBoxes viewBoxes;
    QVERIFY(readLanguageDll(sourcePath, into(true)).ok);
    QVERIFY(readLanguageDllInto(sourcePath, true, byViews, viewBoxes).ok);
    // A destination read twice: the second replaces the first's texts.
    for (int pass = 0; pass < 2; ++pass) {
        // The string path needs ClearDestinations before each pass. readLanguageDllInto is called
        // without it, and its table must still end up the same.
        byStrings.ClearDestinations();
        QVERIFY(readLanguageDll(destPath, into(false)).ok);
        QVERIFY(readLanguageDllInto(destPath, false, byViews, viewBoxes).ok);
    }
    QCOMPARE(byViews.RecordCount(), byStrings.RecordCount());
    // Rows count from 1. The ID, source and destination texts and the mark must all match.
    for (int row = 1; row <= byStrings.RecordCount(); ++row) {
        for (int col : {ColID, ColSource, ColDest})
            QCOMPARE(byViews.CellText(row, col), byStrings.CellText(row, col));
        QCOMPARE(byViews.GetMark(row), byStrings.GetMark(row));
    }
    QCOMPARE(viewBoxes.id, stringBoxes.id);
    QCOMPARE(viewBoxes.name, stringBoxes.name);
    // The destination, read last, sets the ID box to its 1031, replacing the source's 1033.
    QCOMPARE(viewBoxes.id, QStringLiteral("1031"));
}

void TestLangDll::dumpLinesAreTheUtf8OfEachText_data()
{
    QTest::addColumn<QString>("text");
    // Lengths around 8 and 16, zero included.
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17})
        QTest::addRow("%d ASCII units", n) << QString(n, u'k');
    QTest::newRow("two- and three-byte units") << QStringLiteral("abcdefg\u00FC\u20ACabcdefgh\u07FF\u0800\uFFFF");
    QTest::newRow("a pair") << QStringLiteral("abcdefgh\U0001F600abcdefgh");
    QTest::newRow("a high surrogate at the end") << QStringLiteral("abcdefgh\xD83D");
    QTest::newRow("a high surrogate before another unit") << QStringLiteral("\xD83Dx\xD83D\xD83D\xDE00");
    QTest::newRow("a low surrogate alone") << QStringLiteral("\xDE00" "abcdefghij" "\xDE00");
    // The length is given because the literal holds a NUL, which would otherwise end it.
    QTest::newRow("NUL and controls") << QString::fromUtf16(u"a\0b\tc\rd\x7F\x80", 9);
    // One other unit at each place of a text of two blocks and a bit: the
    // ASCII around it is packed sixteen units at a time, the end overlapping
    // units already converted.
    const QList<QString> others = {QStringLiteral("\u00E9"), QStringLiteral("\xDC00"), QStringLiteral("\u0100"),
                                   QStringLiteral("\u20AC"), QStringLiteral("\U0001F600"), QStringLiteral("\xD800")};
    // others cycles by place. At place 16 it gives others[4], a surrogate pair, which makes that
    // text one unit longer.
    for (int at : {0, 1, 7, 8, 14, 15, 16, 17, 23, 24, 30, 31, 32, 33})
        QTest::addRow("one other unit at %d of 34", at)
            << QString(at, u'm') + others[at % others.size()] + QString(33 - at, u'n');
    // The same around the 32 units of the widest conversion's steps.
    for (int at : {31, 32, 33, 63, 64, 65})
        QTest::addRow("one other unit at %d of 66", at)
            << QString(at, u'm') + others[at % others.size()] + QString(65 - at, u'n');
    for (int n : {31, 32, 33, 64, 65})
        QTest::addRow("%d ASCII units", n) << QString(n, u'k');
    // Runs of two-byte units (the ends of their range among them) that
    // reach each edge of the widest conversion's steps, then a three-byte
    // unit and more of both.
    for (int at : {0, 1, 30, 31, 32, 33, 62, 63, 64})
        QTest::addRow("two-byte units up to %d, then a three-byte one", at)
            << QString(at / 2, u'm') + QString(at - at / 2, u'\u00E9') + QStringLiteral("\u0080\u07FF\u0800\u00FFx\u0100")
                   + QString(40, u'\u03A9');
    QTest::newRow("ASCII and two-byte units in turn") << [] {
        QString text;
        // Every third unit, from i = 0, is 0x80 + 19i, which only reaches 0x7D9 at i = 99. All of
        // them therefore stay two-byte units.
        for (int i = 0; i < 100; ++i)
            text += i % 3 ? QChar(u'a' + i % 26) : QChar(char16_t(0x80 + 19 * i));
        return text;
    }();
    QTest::newRow("controls and DEL among ASCII") << QString::fromUtf16(u"abcdefgh\x01\x0D\x0E\x1Fijklmnopqrstuvwx\x7Fyz", 30);
    // 700000 two-byte units make 1400000 bytes of UTF-8 before the end.
    QTest::newRow("longer than an output block") << QString(700000, u'\u00E9') + QStringLiteral("end");
}

// What dump prints for one string is its ID, a TAB, the text and an LF as
// QString::toUtf8 converts them, by either conversion, also across the
// blocks it writes, and nothing of a read that failed.
void TestLangDll::dumpLinesAreTheUtf8OfEachText()
{
    QFETCH(QString, text);
    // Both line calls, one by number and one by text ID, must write this exact line.
    const QByteArray line = "4711\t" + text.toUtf8() + '\n';
    for (const auto &[conversion, writes] : everyWayOfWriting()) {
        Utf8Lines::setConversion(conversion);
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            Utf8Lines out(file, writes);
            out.line(4711, text);
            out.line(QStringView(u"4711"), text);
            QVERIFY(out.flush());
            // A line written after the flush and then discarded must not reach the file, which
            // holds exactly two lines.
            out.line(-5, text);
            out.discard();
        }
        const QByteArray got = contentsOf(file);
        // Sizes are compared first, so a failure reports lengths rather than the whole text.
        QCOMPARE(got.size(), 2 * line.size());
        QVERIFY(got == line + line);
    }
}

void TestLangDll::dumpLineIdsAreTheirDecimalText_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("counting up over every new digit") << [] {
        QList<int> ids;
        // 0 to 100000 crosses every change in digit count up to six digits.
        for (int id = 0; id <= 100000; ++id)
            ids.append(id);
        return ids;
    }();
    QTest::newRow("gaps, repeats and going back") << QList<int>{5, 7, 8, 8, 3, 4, 99, 65535, 0, 1, 10, 9, 10, 11};
    // The lowest int is written as -2147483647 - 1, as above. The row also crosses the edge from
    // nine to ten digits.
    QTest::newRow("the ends of int") << QList<int>{2147483646, 2147483647, -2147483647 - 1, -2147483647, -1, 0,
                                                  999999999, 1000000000, 1000000001};
}

// A line's ID is the decimal text of the ID it was given, whether or not it
// follows the ID before it.
void TestLangDll::dumpLineIdsAreTheirDecimalText()
{
    QFETCH(QList<int>, ids);
    QByteArray expected;
    for (const int id : ids)
        expected += QByteArray::number(id) + "\tx\n";
    std::FILE *file = std::tmpfile();
    QVERIFY(file);
    {
        Utf8Lines out(file);
        for (const int id : ids)
            out.line(id, u"x");
        QVERIFY(out.flush());
    }
    QCOMPARE(contentsOf(file), expected);
}

// Another program cuts the module short while it is being read, past its
// directories: the pages past the new end cannot be read from the mapping
// any more, nor the bytes through the buffer. The read fails with a
// message; the process goes on. (The views read the blocks from the guarded
// mapping, the other paths through a buffer; each gives a hook between
// strings.)
void TestLangDll::fileCutShortWhileReadFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("views, from the mapping") << QStringLiteral("views");
    QTest::newRow("strings, through the buffer") << QStringLiteral("strings");
    QTest::newRow("dump lines, through the buffer") << QStringLiteral("lines");
}

void TestLangDll::fileCutShortWhileReadFails()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.dll"));
    RecordTable table;
    // 4000 records, each with a destination of twelve repeats of "text N ", 84 to 120 units each.
    // Together they make a module above 512 KiB.
    for (int id = 1; id <= 4000; ++id) {
        table.AddLanguageString(true, QString::number(id), QStringLiteral("source"));
        table.AddLanguageString(false, QString::number(id), QStringLiteral("text %1 ").arg(id).repeated(12));
    }
    QVERIFY(saveLanguageDll(name, table, QStringLiteral("1031"), QStringLiteral("Deutsch")).ok);
    QVERIFY(QFileInfo(name).size() > 512 * 1024);

    int strings = 0;
    bool cut = false;
    // Only at the first string is the module cut to 64 KiB. cut records whether the resize worked,
    // so the test cannot pass unless the cut happened.
    const auto cutAtFirst = [&] {
        if (strings++ == 0)
            cut = QFile::resize(name, 64 * 1024);
    };
    Result r;
    if (path == QLatin1String("views")) {
        r = readLanguageDllViews(name, [&](int, QStringView) { cutAtFirst(); });
    } else if (path == QLatin1String("strings")) {
        r = readLanguageDll(name, [&](const QString &, const QString &) { cutAtFirst(); });
    } else {
        // The lines' hook is their writer: a stream whose writes cut the
        // module, once the first block of lines is written.
        cookie_io_functions_t io{};
        // Runs the hook at every write and reports every byte as written; the hook cuts only on
        // its first call.
        io.write = [](void *hook, const char *, size_t size) -> ssize_t {
            (*static_cast<std::function<void()> *>(hook))();
            return ssize_t(size);
        };
        // Held in a std::function so the C callback can reach the lambda through the cookie
        // pointer. It outlives the stream, which is closed below.
        std::function<void()> hook = cutAtFirst;
        std::FILE *out = fopencookie(&hook, "w", io);
        QVERIFY(out);
        {
            Utf8Lines lines(out, Utf8Lines::Writes::InBlocks);
            r = readLanguageDllLines(name, lines);
            lines.flush();
        }
        std::fclose(out);
    }
    // The cut must have happened, and the read must fail with the fixed message and this reason
    // without ending the process.
    QVERIFY(cut);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("Can't load language DLL: ") + QFileInfo(name).absoluteFilePath());
    QCOMPARE(r.reason, QStringLiteral("the file was cut short by another program while it was read"));
}

// The wide scans for a text's end or line break (AVX-512 and AVX2, each
// where the processor has it) and the portable one find the same unit for
// every length, start and place of the NUL or LF, the steps' edges included
// (the reader takes the widest the processor has).
void TestLangDll::textEndScansAgree()
{
    // Every count from 0 to 80, every mark position from none (-1) to the last unit, and both
    // marks, each checked with every scan.
    for (qsizetype count = 0; count <= 80; ++count) {
        for (qsizetype hit = -1; hit < count; ++hit) {
            for (const char16_t mark : {u'\0', u'\n'}) {
                // One unit more than count, so that the extra unit can hold an LF the scans must
                // not look at.
                std::vector<char16_t> units(size_t(count) + 1, u'\u00e9');
                // CRs every seven units are near misses; a hit at a multiple of 7 replaces one of
                // them.
                for (qsizetype i = 0; i < count; i += 7)
                    units[size_t(i)] = u'\r'; // near misses of both marks
                units[size_t(count)] = u'\n'; // past the end: never looked at
                if (hit >= 0)
                    units[size_t(hit)] = mark;
                // Starts of 0, 1 and 17 shift how the range lines up with the scans' steps; a
                // start past count is skipped.
                for (const qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(17)}) {
                    if (from > count)
                        continue;
                    // A mark before the start does not count. With count 20, hit 5 and start 17,
                    // the answer is 20, the end.
                    const qsizetype expected = hit >= from ? hit : count;
                    QCOMPARE(DllTextScan::firstNulOrLf(units.data(), from, count), expected);
                    QCOMPARE(DllTextScan::firstNulOrLfAvx2(units.data(), from, count), expected);
                    QCOMPARE(DllTextScan::firstNulOrLfPortable(units.data(), from, count), expected);
                }
            }
        }
    }
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestLangDll)
#include "tst_langdll.moc"
