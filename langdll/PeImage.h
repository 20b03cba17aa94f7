#pragma once
#include "langdll/ByteReader.h"
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The parts of a PE32 or PE32+ image the string reader needs: the section
// table (to turn RVAs into file offsets) and the resource data directory.
// Nothing is executed or relocated; the machine type is not looked at.
class PeImage
{
public:
    // Where an RVA lands in the file and how many file bytes of its region
    // (section or headers) follow from there.
    struct Span
    {
        std::uint64_t offset = 0;
        std::uint64_t available = 0;
    };

    // Empty when the bytes are not a usable image: not MZ/PE, headers
    // truncated or out of range, no sections, section table past the end.
    // whyNot then names the structure and its offset.
    static std::optional<PeImage> parse(QByteArrayView bytes, QString *whyNot = nullptr);

    const ByteReader &reader() const { return m_reader; }
    std::uint32_t resourceRva() const { return m_resourceRva; }

    // A binary search in the regions sorted once by parse, so a module of
    // many sections costs no more per lookup than one of a few.
    std::optional<Span> locate(std::uint64_t rva) const;

private:
    // The RVA range a section claims: sections are sorted by address and
    // clipped where an earlier one already covers the range, so the regions
    // never overlap. Only [begin, backedEnd) has file bytes.
    struct Region
    {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        std::uint64_t backedEnd = 0;
        std::uint64_t sectionRva = 0; // where the section's raw bytes start
        std::uint64_t rawOffset = 0;
    };

    ByteReader m_reader;
    std::vector<Region> m_regions;
    std::uint64_t m_headerBytes = 0;
    std::uint32_t m_resourceRva = 0;
};
