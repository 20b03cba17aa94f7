/*
 * Builds small PE images byte by byte for tests and reads a finished image back into file offsets.
 * block lays out the data of one string table, and makeTree places a one-type resource tree. That
 * tree is the root, the type directory, one language directory per name, 16-byte data entries and
 * then the data, and makeTree records the offsets a test may damage. makePe wraps a section into a
 * PE32 image whose one section and resource directory both point at it. layoutOf follows the
 * headers to the resource root and walks the tree to list every directory and data entry.
 */
#include "PeBuilder.h"

#include "langdll/PeLayout.h"
#include "tests/support/TestIo.h"

#include <cstring>
#include <functional>

using TestIo::get16;
using TestIo::get32;
using TestIo::put16;
using TestIo::put32;

namespace PeBuilder {

using namespace PeLayout;

QByteArray block(const QMap<int, QString> &texts, int size)
{
    QByteArray b;
    // Each of the 16 slots is a length word followed by that many UTF-16 units. A slot missing
    // from the map gives an empty string and so a single zero word. For example, {1: "ab"} gives 2
    // + 6 + 14 × 2 = 36 bytes.
    for (int slot = 0; slot < 16; ++slot) {
        const QString t = texts.value(slot);
        put16(b, b.size(), quint16(t.size()));
        for (QChar c : t)
            put16(b, b.size(), c.unicode());
    }
    // Resizing pads with zeros, or cuts the block short when size is smaller than its natural
    // length.
    if (size > 0)
        b.resize(size, '\0');
    return b;
}

Tree makeTree(const QList<Name> &names, quint32 baseRva)
{
    Tree t;
    QByteArray &b = t.bytes;
    // The root directory sits at offset 0 and holds one ID entry, type 6. Its target at 20 points,
    // with Sub set, to the type directory at 24.
    put16(b, 14, 1);
    put32(b, 16, 6);
    t.typeDir = 24;
    put32(b, 20, Sub | t.typeDir);
    put16(b, t.typeDir + 14, quint16(names.size()));
    // Language directories start after the type directory's 16-byte table and its 8-byte entries.
    // With two names that is 24 + 16 + 16 = 56.
    quint32 at = t.typeDir + 16 + 8 * quint32(names.size());
    for (int i = 0; i < names.size(); ++i) {
        t.nameEntries << t.typeDir + 16 + 8 * quint32(i);
        t.langDirs << at;
        put32(b, t.nameEntries[i], names[i].id);
        put32(b, t.nameEntries[i] + 4, Sub | at);
        put16(b, at + 14, quint16(names[i].langs.size()));
        at += 16 + 8 * quint32(names[i].langs.size());
    }
    for (int i = 0; i < names.size(); ++i) {
        for (int j = 0; j < names[i].langs.size(); ++j) {
            // Data entries follow all language directories, in name order and then language order.
            // Only each name's first entry is recorded, so a name with no languages adds nothing
            // to dataEntries.
            if (j == 0)
                t.dataEntries << at;
            put32(b, t.langDirs[i] + 16 + 8 * j, names[i].langs[j].id);
            put32(b, t.langDirs[i] + 20 + 8 * j, at);
            at += 16;
        }
    }
    // The data entries lie back to back, so adding 16 per language visits them in the same order
    // the loops above filled them.
    quint32 entry = t.langDirs.isEmpty() ? at : t.dataEntries.value(0);
    for (const Name &n : names) {
        for (const Lang &l : n.langs) {
            // Data is aligned to 4 bytes. Its RVA is baseRva plus its offset in the tree, so the
            // tree must start its section. The resize zero-fills any gap.
            at = (at + 3) & ~3u;
            put32(b, entry, baseRva + at);
            put32(b, entry + 4, quint32(l.data.size()));
            b.resize(at, '\0');
            b.append(l.data);
            at += quint32(l.data.size());
            entry += 16;
        }
    }
    return t;
}

QByteArray makePe(const QByteArray &section, quint32 sectionRva)
{
    // The headers take 0x200 bytes, matching FileAlignment and SizeOfHeaders, so the section's raw
    // data starts at 0x200.
    QByteArray b(0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, DosHeader::Lfanew, PeAt);
    b[PeAt] = 'P';
    b[PeAt + 1] = 'E';
    constexpr qsizetype F = PeAt + PeSignatureSize;
    put16(b, F + FileHeader::Machine, MachineI386);
    put16(b, F + FileHeader::NumberOfSections, 1);
    put16(b, F + FileHeader::SizeOfOptionalHeader, OptionalHeader::Size32);
    put16(b, F + FileHeader::Characteristics, DllCharacteristicsOfFile);
    put16(b, Optional + OptionalHeader::Magic, MagicPe32);
    put32(b, Optional + OptionalHeader::SectionAlignment, 0x1000);
    put32(b, Optional + OptionalHeader::FileAlignment, 0x200);
    put32(b, Optional + OptionalHeader::SizeOfImage, 0x2000);
    put32(b, Optional + OptionalHeader::SizeOfHeaders, 0x200);
    put32(b, Optional + OptionalHeader::NumberOfRvaAndSizes32, 16);
    const qsizetype resourceDirectory
        = Optional + OptionalHeader::FixedSize32 + DataDirectory::Size * DataDirectory::ResourceIndex;
    put32(b, resourceDirectory + DataDirectory::Rva, sectionRva);
    put32(b, resourceDirectory + DataDirectory::DataSize, quint32(section.size()));
    // This rounds up to the file alignment, for example 0x234 to 0x400. An empty section gives 0.
    const qsizetype raw = (section.size() + 0x1FF) & ~qsizetype(0x1FF);
    std::memcpy(b.data() + SectionHeader + PeLayout::SectionHeader::Name, ".rsrc", 5);
    put32(b, SectionHeader + PeLayout::SectionHeader::VirtualSize, quint32(section.size()));
    put32(b, SectionHeader + PeLayout::SectionHeader::VirtualAddress, sectionRva);
    put32(b, SectionHeader + PeLayout::SectionHeader::SizeOfRawData, quint32(raw));
    put32(b, SectionHeader + PeLayout::SectionHeader::PointerToRawData, 0x200);
    put32(b, SectionHeader + PeLayout::SectionHeader::Characteristics, 0x40000040);
    b.append(section);
    // This pads the file so that all SizeOfRawData bytes exist.
    b.resize(0x200 + raw, '\0');
    return b;
}

Layout layoutOf(const QByteArray &image)
{
    Layout l;
    const qint64 pe = get32(image, DosHeader::Lfanew);
    l.fileHeader = pe + PeSignatureSize;
    l.sectionCount = get16(image, l.fileHeader + FileHeader::NumberOfSections);
    l.optional = l.fileHeader + FileHeader::Size;
    // Section headers follow the optional header at its declared size, not at a fixed size.
    l.sections = l.optional + get16(image, l.fileHeader + FileHeader::SizeOfOptionalHeader);
    const quint32 rsrcRva = get32(image, l.optional + OptionalHeader::FixedSize32
                                             + DataDirectory::Size * DataDirectory::ResourceIndex);
    for (int s = 0; s < l.sectionCount; ++s) {
        const qint64 h = l.sections + PeLayout::SectionHeader::Size * s;
        const quint32 va = get32(image, h + PeLayout::SectionHeader::VirtualAddress);
        // The RVA is mapped through the section that contains it. With makePe's defaults, 0x1000 -
        // 0x1000 + 0x200 gives a root at 0x200. If no section matches, the root stays at 0; if
        // several match, the last one wins.
        if (rsrcRva >= va && rsrcRva < va + get32(image, h + PeLayout::SectionHeader::SizeOfRawData))
            l.resourceRoot = rsrcRva - va + get32(image, h + PeLayout::SectionHeader::PointerToRawData);
    }
    // Type, name and language: three levels, no deeper, so a looping tree
    // cannot keep the walk going.
    std::function<void(qint64, int)> walk = [&](qint64 dir, int depth) {
        l.directories << dir;
        const int entries = get16(image, dir + ResourceDirectoryTable::NumberOfNameEntries)
            + get16(image, dir + ResourceDirectoryTable::NumberOfIdEntries);
        for (int e = 0; e < entries; ++e) {
            const quint32 target = get32(image, dir + ResourceDirectoryTable::Size + ResourceDirectoryEntry::Size * e
                                                    + ResourceDirectoryEntry::Target);
            // Targets are offsets from the resource root. A subdirectory found in a third-level
            // directory is dropped rather than walked.
            if (target & Sub) {
                if (depth < 3)
                    walk(l.resourceRoot + (target & ~Sub), depth + 1);
            } else {
                l.dataEntries << l.resourceRoot + target;
            }
        }
    };
    walk(l.resourceRoot, 1);
    return l;
}

} // namespace PeBuilder
