#pragma once
#include "langdll/ByteReader.h"
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

// The parts of a PE32 or PE32+ image the string reader needs: the section
// table (to turn RVAs into file offsets) and the resource data directory.
// Nothing is executed or relocated; the machine type is not looked at.
class PeImage
{
public:
    struct Section
    {
        std::uint32_t virtualAddress = 0;
        std::uint32_t virtualSize = 0;
        std::uint32_t rawOffset = 0;
        std::uint64_t rawSize = 0; // clamped to the bytes the file really has
    };

    // Where an RVA lands in the file and how many file bytes of its region
    // (section or headers) follow from there.
    struct Span
    {
        std::uint64_t offset = 0;
        std::uint64_t available = 0;
    };

    // Empty when the bytes are not a usable image: not MZ/PE, headers
    // truncated or out of range, no sections, section table past the end.
    static std::optional<PeImage> parse(QByteArrayView bytes);

    const ByteReader &reader() const { return m_reader; }
    const std::vector<Section> &sections() const { return m_sections; }
    bool isPe32Plus() const { return m_pe32Plus; }
    std::uint32_t resourceRva() const { return m_resourceRva; }
    std::uint32_t resourceSize() const { return m_resourceSize; }

    std::optional<Span> locate(std::uint64_t rva) const;
    std::optional<std::uint16_t> u16AtRva(std::uint64_t rva) const;
    std::optional<std::uint32_t> u32AtRva(std::uint64_t rva) const;

private:
    ByteReader m_reader;
    std::vector<Section> m_sections;
    std::uint64_t m_headerBytes = 0;
    bool m_pe32Plus = false;
    std::uint32_t m_resourceRva = 0;
    std::uint32_t m_resourceSize = 0;
};
