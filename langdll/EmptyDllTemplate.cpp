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
    putText(b, at, name);
    put32(b, at + 8, virtualSize);
    put32(b, at + 12, rva);
    put32(b, at + 16, rawSize);
    put32(b, at + 20, rawOffset);
    put32(b, at + 36, characteristics);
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
    put32(b, 0x3C, PeOffset);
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
    putText(b, PeOffset, "PE");
    put16(b, 0xB4, 0x014C); // i386
    put16(b, 0xB6, 2);      // sections
    put32(b, 0xB8, 0x467136BC);
    put16(b, 0xC4, 0x00E0); // SizeOfOptionalHeader
    put16(b, 0xC6, 0x2102); // executable, 32-bit, DLL

    // Optional header (PE32).
    put16(b, 0xC8, 0x010B);
    b[0xCA] = 8; // linker 8.0
    b[0xCB] = 0;
    put32(b, 0xCC, 0);      // SizeOfCode
    put32(b, 0xD0, 0x400);  // SizeOfInitializedData
    put32(b, 0xD4, 0);      // SizeOfUninitializedData
    put32(b, 0xD8, 0);      // no entry point
    put32(b, 0xDC, 0x1000); // BaseOfCode
    put32(b, 0xE0, 0x1000); // BaseOfData
    put32(b, 0xE4, 0x03100000);
    put32(b, 0xE8, SectionAlignment);
    put32(b, 0xEC, FileAlignment);
    put16(b, 0xF0, 4); // operating system 4.0
    put16(b, 0xF2, 0);
    put16(b, 0xF4, 0); // image 0.0
    put16(b, 0xF6, 0);
    put16(b, 0xF8, 4); // subsystem 4.0
    put16(b, 0xFA, 0);
    put32(b, 0xFC, 0);
    put32(b, SizeOfImage, 0x3000);
    put32(b, 0x104, HeadersSize);
    put32(b, CheckSum, 0xF577);
    put16(b, 0x10C, 2);      // Windows GUI
    put16(b, 0x10E, 0x0400); // no structured exception handlers
    put32(b, 0x110, 0x100000);
    put32(b, 0x114, 0x1000);
    put32(b, 0x118, 0x100000);
    put32(b, 0x11C, 0x1000);
    put32(b, 0x120, 0); // LoaderFlags
    put32(b, 0x124, 16);
    put32(b, ResourceDirectory, RsrcRva);
    put32(b, ResourceDirectory + 4, 0x10);
    put32(b, RelocationDirectory, 0x2000);
    put32(b, RelocationDirectory + 4, RelocSize);

    putSection(b, RsrcHeader, ".rsrc", 0x10, RsrcRva, 0x200, RsrcRaw, 0x40000040);
    putSection(b, RelocHeader, ".reloc", RelocSize, 0x2000, 0x200, RelocRaw, 0x42000040);

    // .rsrc: a resource directory with no entries is all zeros.
    // .reloc: one block for page 0 holding no fix-ups.
    put32(b, RelocRaw, 0);
    put32(b, RelocRaw + 4, RelocSize);
    return b;
}

constexpr Image Template = makeTemplate();

} // namespace

const std::array<std::uint8_t, Size> &bytes()
{
    return Template;
}

} // namespace EmptyDll
