/*
 * Builds two malformed PE32 language modules in memory and times readLanguageDllBytes on each,
 * then judges each against twice the median time of reading the ordinary module's bytes. image
 * lays out the DOS, file, optional and section headers for a given section count and appends a
 * resource tree that a callback builds for the RVA the tree will have. registerScenarios fills a
 * static list of these modules, reads each once untimed to compare its string count with the
 * expected one, and registers one benchmark per module keyed by its byte size. printSummary looks
 * up those keys and read_dll_bytes, so it can only report after the benchmarks have run.
 */
#include "bench/HostileModules.h"

#include "bench/BenchScenarios.h"
#include "bench/Stopwatch.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/PeLayout.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace HostileModules {
namespace {

using namespace PeLayout;
// In a resource directory entry, this bit in the name field marks a named entry, and in the offset
// field a subdirectory.
constexpr quint32 Sub = ResourceDirectoryEntry::HighBit;
constexpr quint32 PeAt = 0x40;
// The optional header follows the PE signature and file header directly, and the section table
// follows the 32-bit optional header.
constexpr quint32 Optional = PeAt + PeSignatureSize + FileHeader::Size;
constexpr quint32 OptionalSize = OptionalHeader::Size32;
constexpr quint32 SectionTable = Optional + OptionalSize;
constexpr quint32 SectionAlignment = 0x1000;
constexpr quint32 FileAlignment = 0x200;

// Writes v little-endian. The array first grows with zero bytes when the write lands past its end,
// so the tree builders can write at any offset in any order.
void put16(QByteArray &b, qsizetype at, quint32 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

quint32 alignUp(quint32 v, quint32 a)
{
    // a must be a power of two. For example, alignUp(0x1234, 0x200) is 0x1633 & ~0x1FF, which is
    // 0x1400.
    return (v + a - 1) & ~(a - 1);
}

// A PE32 image of sectionCount sections: every section but the last is
// 4 KB of virtual space with no file bytes, the last one holds the resource
// tree that makeTree builds for the RVA it is given.
QByteArray image(quint32 sectionCount, const std::function<QByteArray(quint32 rva)> &makeTree)
{
    const quint32 headers = alignUp(SectionTable + SectionHeader::Size * sectionCount, FileAlignment);
    // Section i sits at 0x1000 × (i + 1), so the last one, which holds the tree, is at 0x1000 ×
    // sectionCount. With 64 sections, that is 0x40000.
    const quint32 treeRva = SectionAlignment * sectionCount;
    const QByteArray tree = makeTree(treeRva);
    const quint32 raw = alignUp(quint32(tree.size()), FileAlignment);

    QByteArray b(headers, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, DosHeader::Lfanew, PeAt);
    b[PeAt] = 'P';
    b[PeAt + 1] = 'E';
    constexpr quint32 F = PeAt + PeSignatureSize;
    put16(b, F + FileHeader::Machine, MachineI386);
    put16(b, F + FileHeader::NumberOfSections, sectionCount);
    put16(b, F + FileHeader::SizeOfOptionalHeader, OptionalSize);
    put16(b, F + FileHeader::Characteristics, DllCharacteristicsOfFile);
    put16(b, Optional + OptionalHeader::Magic, MagicPe32);
    put32(b, Optional + OptionalHeader::SectionAlignment, SectionAlignment);
    put32(b, Optional + OptionalHeader::FileAlignment, FileAlignment);
    // The image ends after the tree's section, rounded up to whole pages of section alignment.
    put32(b, Optional + OptionalHeader::SizeOfImage, treeRva + alignUp(raw, SectionAlignment));
    put32(b, Optional + OptionalHeader::SizeOfHeaders, headers);
    put32(b, Optional + OptionalHeader::NumberOfRvaAndSizes32, 16);
    constexpr quint32 resourceDirectory
        = Optional + OptionalHeader::FixedSize32 + DataDirectory::Size * DataDirectory::ResourceIndex;
    put32(b, resourceDirectory + DataDirectory::Rva, treeRva);
    put32(b, resourceDirectory + DataDirectory::DataSize, quint32(tree.size()));
    for (quint32 i = 0; i < sectionCount; ++i) {
        const qsizetype h = SectionTable + qsizetype(SectionHeader::Size) * qsizetype(i);
        const bool last = i + 1 == sectionCount;
        put32(b, h + SectionHeader::VirtualSize, last ? quint32(tree.size()) : SectionAlignment);
        put32(b, h + SectionHeader::VirtualAddress, SectionAlignment * (i + 1));
        put32(b, h + SectionHeader::SizeOfRawData, last ? raw : 0);
        put32(b, h + SectionHeader::PointerToRawData, last ? headers : 0);
        put32(b, h + SectionHeader::Characteristics, 0x40000040);
    }
    b.append(tree);
    // Pads the file so the tree's raw data fills whole file-alignment units.
    b.resize(headers + raw, '\0');
    return b;
}

} // namespace

QByteArray manySections()
{
    return image(65535, [](quint32 rva) {
        // Root: 65,535 named types, then the type IDs 1 to 65,535; type 6
        // leads to one block, every other entry to one dummy data entry.
        constexpr quint32 half = 65535;
        // The root has a 16-byte header plus 2 × 65,535 entries of 8 bytes, so names lands at 16 +
        // 1,048,560 = 1,048,576. That puts langs at 1,048,600, data at 1,048,624, blockAt at
        // 1,048,640 and nameText at 1,048,704.
        const quint32 names = 16 + 8 * 2 * half;
        const quint32 langs = names + 24;
        const quint32 data = langs + 24;
        const quint32 blockAt = data + 16;
        const quint32 nameText = blockAt + 64;
        QByteArray t;
        put16(t, 12, half);
        put16(t, 14, half);
        for (quint32 i = 0; i < half; ++i) {
            // Every named entry points at the same one-character name and straight at the data
            // entry, not at a subdirectory.
            put32(t, 16 + 8 * i, Sub | nameText);
            put32(t, 20 + 8 * i, data);
        }
        for (quint32 id = 1; id <= half; ++id) {
            const quint32 e = 16 + 8 * (half + id - 1);
            put32(t, e, id);
            put32(t, e + 4, id == 6 ? Sub | names : data);
        }
        // A chain of one-entry directories: ID 1 under type 6, then one language entry leading to
        // the data entry.
        put16(t, names + 14, 1);
        put32(t, names + 16, 1);
        put32(t, names + 20, Sub | langs);
        put16(t, langs + 14, 1);
        put32(t, langs + 16, 0x409);
        put32(t, langs + 20, data);
        // A data entry holds an RVA, not a tree offset, so it adds the tree's own RVA.
        put32(t, data, rva + blockAt);
        put32(t, data + 4, 64);
        // Block 1: slot 0 empty, slot 1 "hostile", the rest empty.
        const QString text = QStringLiteral("hostile");
        // Slot 0 is the length 0 already at blockAt. Slot 1's length follows it, then its UTF-16
        // text, giving the one string the validation expects.
        put16(t, blockAt + 2, quint32(text.size()));
        for (int i = 0; i < text.size(); ++i)
            put16(t, blockAt + 4 + 2 * i, text[i].unicode());
        put16(t, nameText, 1);
        put16(t, nameText + 2, u'x');
        // Extends the tree past the name's two 16-bit units.
        t.resize(nameText + 4, '\0');
        return t;
    });
}

QByteArray overlappingLanguages()
{
    return image(64, [](quint32) {
        constexpr quint32 blocks = 4096;
        constexpr quint32 perDirectory = 65534;
        const quint32 names = 24;
        // The array follows the names directory's 16-byte header and 4,096 entries.
        const quint32 array = names + 16 + 8 * blocks;
        // Each language directory starts one entry further into the array;
        // its counts are the second half of the entry it starts on, so
        // every entry carries 32,767 named plus 32,767 ID entries there.
        const quint32 arrayEntries = blocks - 1 + 2 + perDirectory;
        QByteArray t;
        put16(t, 14, 1);
        put32(t, 16, 6);
        put32(t, 20, Sub | names);
        put16(t, names + 14, blocks);
        for (quint32 b = 0; b < blocks; ++b) {
            put32(t, names + 16 + 8 * b, b + 1);
            put32(t, names + 20 + 8 * b, Sub | (array + 8 * b));
        }
        for (quint32 i = 0; i < arrayEntries; ++i) {
            put32(t, array + 8 * i, 0x409);
            // Packs 32,767 into both 16-bit halves. A directory header that starts on this entry
            // reads them as its named and ID counts.
            put32(t, array + 8 * i + 4, (perDirectory / 2) << 16 | perDirectory / 2);
        }
        return t;
    });
}

namespace {

struct Shape
{
    const char *key;
    const char *label;
    QByteArray bytes;
    // How many strings the untimed validation read must report.
    int strings;
};

std::vector<Shape> &shapes()
{
    // One vector, shared by the registered lambdas and printSummary. The lambdas hold pointers to
    // its elements.
    static std::vector<Shape> all;
    return all;
}

} // namespace

QString registerScenarios(int repetitions)
{
    shapes() = {
        {"read_hostile_sections", "65,535 sections, 131,070 type entries", manySections(), 1},
        {"read_hostile_overlap", "4,096 overlapping language directories", overlappingLanguages(), 0},
    };
    for (const Shape &s : shapes()) {
        int strings = 0;
        // Untimed. It proves the module is read as designed before any figure is taken from it.
        const Result r = readLanguageDllBytes(s.bytes, QStringLiteral("hostile.dll"),
                                              [&](const QString &, const QString &) { ++strings; });
        if (!r.ok || strings != s.strings)
            return QStringLiteral("%1: %2 strings read, %3 expected %4")
                .arg(QString::fromLatin1(s.key))
                .arg(strings)
                .arg(s.strings)
                .arg(r.message);
        const Shape *p = &s;
        // The byte size stands in the "<ids>" part of the key, and printSummary looks the median
        // up by that same size.
        registerScenario(s.key, int(s.bytes.size()), repetitions, [p](benchmark::State &state) {
            Stopwatch watch(state);
            for (auto _ : state) {
                int count = 0;
                watch.start();
                // Most of these modules are refused; only the time counts.
                const Result read = readLanguageDllBytes(p->bytes, QStringLiteral("hostile.dll"),
                                                         [&count](const QString &, const QString &) { ++count; });
                watch.stop();
                benchmark::DoNotOptimize(count);
                benchmark::DoNotOptimize(read.ok);
            }
        });
    }
    return {};
}

int printSummary(const MedianCollector &medians, int ordinaryIds)
{
    // Negative when read_dll_bytes did not run at that size.
    const double ordinary = medians.medianMs("read_dll_bytes", ordinaryIds);
    std::printf("\n== Hostile modules: each within twice the time of reading the ordinary %d-string module ==\n",
                ordinaryIds);
    std::printf("%-48s %10s %11s %10s  %s\n", "module", "bytes", "wall ms", "limit ms", "verdict");
    int missed = 0;
    for (const Shape &s : shapes()) {
        const double ms = medians.medianMs(s.key, int(s.bytes.size()));
        // A module with no measurement, or with no baseline, is printed as not measured and is not
        // counted as missed.
        if (ms < 0 || ordinary < 0) {
            std::printf("%-48s %10lld %11s %10s  %s\n", s.label, qlonglong(s.bytes.size()), "-", "-", "not measured");
            continue;
        }
        // Strictly under twice the baseline. A time exactly at the limit counts as missed.
        const bool ok = ms < 2 * ordinary;
        missed += ok ? 0 : 1;
        std::printf("%-48s %10lld %11.3f %10.3f  %s\n", s.label, qlonglong(s.bytes.size()), ms, 2 * ordinary,
                    ok ? "ok" : "MISSED");
    }
    std::fflush(stdout);
    return missed;
}

} // namespace HostileModules
