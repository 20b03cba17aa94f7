#include "langdll/EmptyDllTemplate.h"

namespace EmptyDll {
namespace {

using Image = std::array<std::uint8_t, Size>;

constexpr void put16(Image &b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

constexpr void put32(Image &b, std::size_t at, std::uint32_t v)
{
    put16(b, at, std::uint16_t(v));
    put16(b, at + 2, std::uint16_t(v >> 16));
}

constexpr void putText(Image &b, std::size_t at, const char *text)
{
    for (std::size_t i = 0; text[i] != 0; ++i)
        b[at + i] = std::uint8_t(text[i]);
}

constexpr void putSection(Image &b, std::size_t at, const char *name, std::uint32_t virtualSize,
                          std::uint32_t rva, std::uint32_t rawSize, std::uint32_t rawOffset,
                          std::uint32_t characteristics)
{
    using namespace PeLayout::SectionHeader;
    putText(b, at + Name, name);
    put32(b, at + VirtualSize, virtualSize);
    put32(b, at + VirtualAddress, rva);
    put32(b, at + SizeOfRawData, rawSize);
    put32(b, at + PointerToRawData, rawOffset);
    put32(b, at + Characteristics, characteristics);
}

constexpr Image makeTemplate()
{
    Image b{};

    // DOS header: a 3-page, 4-paragraph-header program whose code starts right
    // after the header and prints a notice when started under DOS.
    putText(b, 0x00, "MZ");
    put16(b, 0x02, 0x0090); // bytes on the last page
    put16(b, 0x04, 0x0003); // pages
    put16(b, 0x08, 0x0004); // header paragraphs
    put16(b, 0x0C, 0xFFFF); // maximum extra paragraphs
    put16(b, 0x10, 0x00B8); // initial SP
    put16(b, 0x18, 0x0040); // relocation table offset
    put32(b, PeLayout::DosHeader::Lfanew, PeOffset);
    const std::uint8_t stub[] = {
        0x0E,             // push cs
        0x1F,             // pop ds
        0xBA, 0x0E, 0x00, // mov dx, message
        0xB4, 0x09,       // mov ah, 9 (print string)
        0xCD, 0x21,       // int 21h
        0xB8, 0x01, 0x4C, // mov ax, 4C01h (exit 1)
        0xCD, 0x21,       // int 21h
    };
    for (std::size_t i = 0; i < sizeof stub; ++i)
        b[0x40 + i] = stub[i];
    putText(b, 0x4E, "Qentra language module: strings only, no program.\r\n$");

    // PE signature and file header.
    using namespace PeLayout;
    constexpr std::size_t F = FileHeaderAt;
    constexpr std::size_t O = OptionalHeaderAt;
    putText(b, PeOffset, "PE");
    put16(b, F + FileHeader::Machine, MachineI386);
    put16(b, F + FileHeader::NumberOfSections, 2);
    put32(b, F + FileHeader::TimeDateStamp, 0x467136BC);
    put16(b, F + FileHeader::SizeOfOptionalHeader, OptionalHeader::Size32);
    put16(b, F + FileHeader::Characteristics, DllCharacteristicsOfFile);

    // Optional header (PE32).
    put16(b, O + OptionalHeader::Magic, MagicPe32);
    b[O + OptionalHeader::LinkerVersion] = 8; // linker 8.0
    b[O + OptionalHeader::LinkerVersion + 1] = 0;
    put32(b, O + OptionalHeader::SizeOfCode, 0);
    put32(b, SizeOfInitializedData, 0x400);
    put32(b, O + OptionalHeader::SizeOfUninitializedData, 0);
    put32(b, O + OptionalHeader::AddressOfEntryPoint, 0); // no entry point
    put32(b, O + OptionalHeader::BaseOfCode, 0x1000);
    put32(b, O + OptionalHeader::BaseOfData, 0x1000);
    put32(b, O + OptionalHeader::ImageBase, 0x03100000);
    put32(b, O + OptionalHeader::SectionAlignment, SectionAlignment);
    put32(b, O + OptionalHeader::FileAlignment, FileAlignment);
    put16(b, O + OptionalHeader::OperatingSystemVersion, 4); // 4.0
    put16(b, O + OptionalHeader::OperatingSystemVersion + 2, 0);
    put16(b, O + OptionalHeader::ImageVersion, 0); // 0.0
    put16(b, O + OptionalHeader::ImageVersion + 2, 0);
    put16(b, O + OptionalHeader::SubsystemVersion, 4); // 4.0
    put16(b, O + OptionalHeader::SubsystemVersion + 2, 0);
    put32(b, O + OptionalHeader::Win32VersionValue, 0);
    put32(b, SizeOfImage, 0x3000);
    put32(b, O + OptionalHeader::SizeOfHeaders, HeadersSize);
    put32(b, CheckSum, 0xF577);
    put16(b, O + OptionalHeader::Subsystem, 2);               // Windows GUI
    put16(b, O + OptionalHeader::DllCharacteristics, 0x0400); // no structured exception handlers
    put32(b, O + OptionalHeader::SizeOfStackReserve, 0x100000);
    put32(b, O + OptionalHeader::SizeOfStackReserve + 4, 0x1000);  // stack commit
    put32(b, O + OptionalHeader::SizeOfStackReserve + 8, 0x100000); // heap reserve
    put32(b, O + OptionalHeader::SizeOfStackReserve + 12, 0x1000);  // heap commit
    put32(b, O + OptionalHeader::LoaderFlags32, 0);
    put32(b, O + OptionalHeader::NumberOfRvaAndSizes32, 16);
    put32(b, ResourceDirectory + DataDirectory::Rva, RsrcRva);
    put32(b, ResourceDirectory + DataDirectory::DataSize, 0x10);
    put32(b, RelocationDirectory + DataDirectory::Rva, 0x2000);
    put32(b, RelocationDirectory + DataDirectory::DataSize, RelocSize);

    putSection(b, RsrcHeader, ".rsrc", 0x10, RsrcRva, 0x200, RsrcRaw, 0x40000040);
    putSection(b, RelocHeader, ".reloc", RelocSize, 0x2000, 0x200, RelocRaw, 0x42000040);

    // .rsrc: a resource directory with no entries is all zeros.
    // .reloc: one block for page 0 holding no fix-ups.
    put32(b, RelocRaw + BaseRelocationBlock::PageRva, 0);
    put32(b, RelocRaw + BaseRelocationBlock::BlockSize, RelocSize);
    return b;
}

constexpr Image Template = makeTemplate();

} // namespace

const std::array<std::uint8_t, Size> &bytes()
{
    return Template;
}

} // namespace EmptyDll
