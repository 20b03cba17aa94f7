/*
 * Parses a PE32 or PE32+ image's headers just far enough to turn RVAs into file offsets and to
 * find the resource directory's RVA. parse checks the MZ and PE signatures and the COFF and
 * optional headers, reads the resource data directory when the header has room for it, then turns
 * the section table into sorted regions that never overlap. locate binary-searches those regions
 * and falls back to the header bytes, which lie at RVA 0. Every field is read through the image's
 * own ByteReader, and only parse fills the regions that locate searches.
 */
#include "langdll/PeImage.h"
#include "langdll/PeLayout.h"

#include <algorithm>

namespace {
using namespace PeLayout;

// Formats offsets and values for messages, e.g. 60 gives "0x3C": uppercase digits, no padding.
QString hex(std::uint64_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper();
}

// Stores the reason only when the caller passed a place for it, so each check can fail with a
// single return.
std::optional<PeImage> refuse(QString *whyNot, const QString &reason)
{
    if (whyNot)
        *whyNot = reason;
    return std::nullopt;
}
} // namespace

std::optional<PeImage> PeImage::parse(QByteArrayView bytes, QString *whyNot)
{
    PeImage image;
    image.m_reader = ByteReader(bytes);
    const ByteReader &r = image.m_reader;

    if (r.u8(DosHeader::Magic) != std::uint8_t('M') || r.u8(DosHeader::Magic + 1) != std::uint8_t('Z'))
        return refuse(whyNot, QStringLiteral("no MZ signature at offset 0"));
    const auto lfanew = r.u32(DosHeader::Lfanew);
    if (!lfanew)
        return refuse(whyNot, QStringLiteral("DOS header cut off before e_lfanew at offset 0x3C (file of %1 bytes)")
                                  .arg(r.size()));
    // Widened to 64 bits so that pe plus any header offset cannot wrap, even when e_lfanew is
    // 0xFFFFFFFF.
    const std::uint64_t pe = *lfanew;
    if (r.u32(pe) != PeSignature)
        return refuse(whyNot, QStringLiteral("no PE signature at offset %1 (e_lfanew)").arg(hex(pe)));

    const std::uint64_t fileHeader = pe + PeSignatureSize;
    if (!r.contains(fileHeader, FileHeader::Size))
        return refuse(whyNot, QStringLiteral("COFF file header at offset %1 cut off").arg(hex(fileHeader)));
    // contains has just checked all 20 header bytes, so these two reads have values.
    const std::uint16_t sectionCount = *r.u16(fileHeader + FileHeader::NumberOfSections);
    const std::uint16_t optionalSize = *r.u16(fileHeader + FileHeader::SizeOfOptionalHeader);
    const std::uint64_t optional = fileHeader + FileHeader::Size;

    const auto magic = r.u16(optional + OptionalHeader::Magic);
    if (!magic)
        return refuse(whyNot, QStringLiteral("optional header at offset %1 cut off").arg(hex(optional)));
    if (magic != MagicPe32 && magic != MagicPe32Plus)
        return refuse(whyNot, QStringLiteral("optional header at offset %1 has the unknown magic %2")
                                  .arg(hex(optional), hex(*magic)));
    // The fixed part ends with NumberOfRvaAndSizes; the directories follow.
    const std::uint64_t fixedSize = magic == MagicPe32Plus ? OptionalHeader::FixedSize64 : OptionalHeader::FixedSize32;
    // Keeps optionalSize - fixedSize, the room left for directories, from wrapping below zero.
    if (optionalSize < fixedSize)
        return refuse(whyNot, QStringLiteral("optional header at offset %1 declared as %2 bytes, at least %3 needed")
                                  .arg(hex(optional))
                                  .arg(optionalSize)
                                  .arg(fixedSize));
    if (!r.contains(optional, fixedSize))
        return refuse(whyNot, QStringLiteral("optional header at offset %1 cut off").arg(hex(optional)));

    const std::uint32_t headerSize = *r.u32(optional + OptionalHeader::SizeOfHeaders);
    // Clipped to the file, so a header span never runs past the end; SizeOfHeaders 0x400 in a
    // 0x300-byte file gives 0x300.
    image.m_headerBytes = headerSize < r.size() ? headerSize : r.size();

    const std::uint64_t declaredDirs = *r.u32(optional + fixedSize - 4); // NumberOfRvaAndSizes ends the fixed part
    const std::uint64_t roomForDirs = (optionalSize - fixedSize) / DataDirectory::Size;
    // The smaller of the declared and the fitting count. For example, PE32 with optionalSize 112
    // and 16 declared gives room for 2, which is not more than index 2, so m_resourceRva stays 0.
    const std::uint64_t dirCount = declaredDirs < roomForDirs ? declaredDirs : roomForDirs;
    if (dirCount > DataDirectory::ResourceIndex) {
        const std::uint64_t entry = optional + fixedSize + DataDirectory::Size * DataDirectory::ResourceIndex;
        const auto rva = r.u32(entry + DataDirectory::Rva);
        if (!rva || !r.u32(entry + DataDirectory::DataSize))
            return refuse(whyNot, QStringLiteral("resource data directory at offset %1 cut off").arg(hex(entry)));
        image.m_resourceRva = *rva;
    }

    if (sectionCount == 0)
        return refuse(whyNot, QStringLiteral("no sections (COFF file header at offset %1)").arg(hex(fileHeader)));
    // The table follows the declared optional header size, not just its fixed part.
    const std::uint64_t table = optional + optionalSize;
    if (!r.contains(table, std::uint64_t(SectionHeader::Size) * sectionCount))
        return refuse(whyNot, QStringLiteral("section table at offset %1 (%2 sections) runs past the end of the file "
                                             "(%3 bytes)")
                                  .arg(hex(table))
                                  .arg(sectionCount)
                                  .arg(r.size()));

    std::vector<Region> sections;
    sections.reserve(sectionCount);
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t h = table + i * SectionHeader::Size;
        const std::uint64_t virtualSize = *r.u32(h + SectionHeader::VirtualSize);
        const std::uint64_t virtualAddress = *r.u32(h + SectionHeader::VirtualAddress);
        const std::uint64_t rawSize = *r.u32(h + SectionHeader::SizeOfRawData);
        const std::uint64_t rawOffset = *r.u32(h + SectionHeader::PointerToRawData);
        // For example, rawOffset 0x400 with rawSize 0x200 in a 0x500-byte file gives present
        // 0x100, and VirtualSize 0x1000 then claims 0x1000 RVAs of which the first 0x100 are
        // backed.
        const std::uint64_t rest = rawOffset < r.size() ? r.size() - rawOffset : 0;
        const std::uint64_t present = std::min(rawSize, rest);
        // A section spans its virtual size (or its raw size when that is 0);
        // only the part backed by file bytes can be read.
        const std::uint64_t extent = virtualSize != 0 ? virtualSize : present;
        // A section with neither virtual nor raw size claims no range.
        if (extent == 0)
            continue;
        sections.push_back({virtualAddress, virtualAddress + extent, virtualAddress + std::min(extent, present),
                            virtualAddress, rawOffset});
    }
    // Sorted once; where sections overlap, the one that starts lower keeps
    // the range (stable, so of two at one address the first in the table).
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Region &a, const Region &b) { return a.begin < b.begin; });
    // covered is the end of the last kept region and only grows. With A at [0x1000,0x3000) and B
    // at [0x2000,0x4000), B is cut to [0x3000,0x4000) and keeps sectionRva 0x2000.
    std::uint64_t covered = 0;
    for (Region s : sections) {
        s.begin = std::max(s.begin, covered);
        if (s.begin >= s.end)
            continue;
        covered = s.end;
        image.m_regions.push_back(s);
    }
    return image;
}

std::optional<PeImage::Span> PeImage::locate(std::uint64_t rva) const
{
    // Regions are sorted and disjoint, so only the last one starting at or below rva can hold it.
    auto it = std::upper_bound(m_regions.begin(), m_regions.end(), rva,
                               [](std::uint64_t v, const Region &s) { return v < s.begin; });
    if (it != m_regions.begin()) {
        const Region &s = *(it - 1);
        if (rva < s.end) {
            // An RVA inside a region but past its file bytes gets no span; it does not fall
            // through to the headers.
            if (rva >= s.backedEnd)
                return std::nullopt;
            // Measured from sectionRva, not the clipped begin: rva 0x3010 in the clipped B with
            // rawOffset 0x800 maps to offset 0x1810.
            return Span{s.rawOffset + (rva - s.sectionRva), s.backedEnd - rva};
        }
    }
    // The headers are mapped at RVA 0 exactly as they lie in the file.
    if (rva < m_headerBytes)
        return Span{rva, m_headerBytes - rva};
    return std::nullopt;
}
