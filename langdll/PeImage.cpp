#include "langdll/PeImage.h"

namespace {
constexpr std::uint16_t PeMagic32 = 0x10B;
constexpr std::uint16_t PeMagic64 = 0x20B;
constexpr std::uint64_t FileHeaderSize = 20;
constexpr std::uint64_t SectionHeaderSize = 40;
constexpr std::uint32_t ResourceDirectoryIndex = 2;
} // namespace

std::optional<PeImage> PeImage::parse(QByteArrayView bytes)
{
    PeImage image;
    image.m_reader = ByteReader(bytes);
    const ByteReader &r = image.m_reader;

    if (r.u8(0) != std::uint8_t('M') || r.u8(1) != std::uint8_t('Z'))
        return std::nullopt;
    const auto lfanew = r.u32(0x3C);
    if (!lfanew)
        return std::nullopt;
    const std::uint64_t pe = *lfanew;
    if (r.u32(pe) != std::uint32_t(0x00004550)) // "PE\0\0"
        return std::nullopt;

    const std::uint64_t fileHeader = pe + 4;
    if (!r.contains(fileHeader, FileHeaderSize))
        return std::nullopt;
    const std::uint16_t sectionCount = *r.u16(fileHeader + 2);
    const std::uint16_t optionalSize = *r.u16(fileHeader + 16);
    const std::uint64_t optional = fileHeader + FileHeaderSize;

    const auto magic = r.u16(optional);
    if (magic != PeMagic32 && magic != PeMagic64)
        return std::nullopt;
    image.m_pe32Plus = magic == PeMagic64;
    // The fixed part ends with NumberOfRvaAndSizes; the directories follow.
    const std::uint64_t fixedSize = image.m_pe32Plus ? 112 : 96;
    if (optionalSize < fixedSize || !r.contains(optional, fixedSize))
        return std::nullopt;

    const std::uint32_t headerSize = *r.u32(optional + 60);
    image.m_headerBytes = headerSize < r.size() ? headerSize : r.size();

    const std::uint64_t declaredDirs = *r.u32(optional + fixedSize - 4);
    const std::uint64_t roomForDirs = (optionalSize - fixedSize) / 8;
    const std::uint64_t dirCount = declaredDirs < roomForDirs ? declaredDirs : roomForDirs;
    if (dirCount > ResourceDirectoryIndex) {
        const std::uint64_t entry = optional + fixedSize + 8 * ResourceDirectoryIndex;
        const auto rva = r.u32(entry);
        const auto size = r.u32(entry + 4);
        if (!rva || !size)
            return std::nullopt;
        image.m_resourceRva = *rva;
        image.m_resourceSize = *size;
    }

    if (sectionCount == 0)
        return std::nullopt;
    const std::uint64_t table = optional + optionalSize;
    if (!r.contains(table, SectionHeaderSize * sectionCount))
        return std::nullopt;
    image.m_sections.reserve(sectionCount);
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t h = table + i * SectionHeaderSize;
        Section s;
        s.virtualSize = *r.u32(h + 8);
        s.virtualAddress = *r.u32(h + 12);
        const std::uint64_t rawSize = *r.u32(h + 16);
        s.rawOffset = *r.u32(h + 20);
        const std::uint64_t rest = s.rawOffset < r.size() ? r.size() - s.rawOffset : 0;
        s.rawSize = rawSize < rest ? rawSize : rest;
        image.m_sections.push_back(s);
    }
    return image;
}

std::optional<PeImage::Span> PeImage::locate(std::uint64_t rva) const
{
    for (const Section &s : m_sections) {
        // A section spans its virtual size (or its raw size when that is 0);
        // only the part backed by file bytes can be read.
        const std::uint64_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
        if (rva < s.virtualAddress || rva - s.virtualAddress >= extent)
            continue;
        const std::uint64_t backed = extent < s.rawSize ? extent : s.rawSize;
        const std::uint64_t into = rva - s.virtualAddress;
        if (into >= backed)
            return std::nullopt;
        return Span{s.rawOffset + into, backed - into};
    }
    // The headers are mapped at RVA 0 exactly as they lie in the file.
    if (rva < m_headerBytes)
        return Span{rva, m_headerBytes - rva};
    return std::nullopt;
}

std::optional<std::uint16_t> PeImage::u16AtRva(std::uint64_t rva) const
{
    const auto span = locate(rva);
    if (!span || span->available < 2)
        return std::nullopt;
    return m_reader.u16(span->offset);
}

std::optional<std::uint32_t> PeImage::u32AtRva(std::uint64_t rva) const
{
    const auto span = locate(rva);
    if (!span || span->available < 4)
        return std::nullopt;
    return m_reader.u32(span->offset);
}
