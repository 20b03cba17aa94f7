#pragma once
#include <cstdint>

// The on-disk structures of a PE image that language DLLs use, named once:
// each structure's size and the offset of each field from the structure's
// start, all little-endian. The reader, the writer, the empty-module template,
// the tests' image builder and the hostile-module benchmark all place and
// find fields through these names, so a field lies where one line says.
namespace PeLayout {

// The MS-DOS header at offset 0: "MZ", and where the PE signature is.
namespace DosHeader {
constexpr std::uint32_t Magic = 0x00;  // "MZ"
constexpr std::uint32_t Lfanew = 0x3C; // file offset of the PE signature
} // namespace DosHeader

// "PE\0\0" as one 32-bit word; the COFF file header follows it.
constexpr std::uint32_t PeSignature = 0x00004550;
constexpr std::uint32_t PeSignatureSize = 4;

namespace FileHeader {
constexpr std::uint32_t Size = 20;
constexpr std::uint32_t Machine = 0;
constexpr std::uint32_t NumberOfSections = 2;
constexpr std::uint32_t TimeDateStamp = 4;
constexpr std::uint32_t PointerToSymbolTable = 8;
constexpr std::uint32_t NumberOfSymbols = 12;
constexpr std::uint32_t SizeOfOptionalHeader = 16;
constexpr std::uint32_t Characteristics = 18;
} // namespace FileHeader

constexpr std::uint16_t MachineI386 = 0x014C;
// Executable image, 32-bit machine, DLL.
constexpr std::uint16_t DllCharacteristicsOfFile = 0x2102;

// The optional header; PE32 and PE32+ share the fields up to SizeOfImage
// and the data directories follow their fixed parts.
namespace OptionalHeader {
constexpr std::uint32_t Magic = 0;
constexpr std::uint32_t LinkerVersion = 2; // major, minor: one byte each
constexpr std::uint32_t SizeOfCode = 4;
constexpr std::uint32_t SizeOfInitializedData = 8;
constexpr std::uint32_t SizeOfUninitializedData = 12;
constexpr std::uint32_t AddressOfEntryPoint = 16;
constexpr std::uint32_t BaseOfCode = 20;
constexpr std::uint32_t BaseOfData = 24; // PE32 only
constexpr std::uint32_t ImageBase = 28;  // PE32: 32 bits
constexpr std::uint32_t SectionAlignment = 32;
constexpr std::uint32_t FileAlignment = 36;
constexpr std::uint32_t OperatingSystemVersion = 40; // major, minor: 16 bits each
constexpr std::uint32_t ImageVersion = 44;
constexpr std::uint32_t SubsystemVersion = 48;
constexpr std::uint32_t Win32VersionValue = 52;
constexpr std::uint32_t SizeOfImage = 56;
constexpr std::uint32_t SizeOfHeaders = 60;
constexpr std::uint32_t CheckSum = 64;
constexpr std::uint32_t Subsystem = 68;
constexpr std::uint32_t DllCharacteristics = 70;
constexpr std::uint32_t SizeOfStackReserve = 72; // PE32: four 32-bit sizes
constexpr std::uint32_t LoaderFlags32 = 88;
constexpr std::uint32_t NumberOfRvaAndSizes32 = 92;
// Size of the fixed part, which ends with NumberOfRvaAndSizes.
constexpr std::uint32_t FixedSize32 = 96;
constexpr std::uint32_t FixedSize64 = 112;
// The usual size with all 16 data directories.
constexpr std::uint32_t Size32 = FixedSize32 + 16 * 8;
} // namespace OptionalHeader

constexpr std::uint16_t MagicPe32 = 0x010B;
constexpr std::uint16_t MagicPe32Plus = 0x020B;

// One entry of the data directories after the optional header's fixed part.
namespace DataDirectory {
constexpr std::uint32_t Size = 8;
constexpr std::uint32_t Rva = 0;
constexpr std::uint32_t DataSize = 4;
constexpr std::uint32_t ResourceIndex = 2;
constexpr std::uint32_t BaseRelocationIndex = 5;
} // namespace DataDirectory

namespace SectionHeader {
constexpr std::uint32_t Size = 40;
constexpr std::uint32_t Name = 0; // 8 bytes
constexpr std::uint32_t VirtualSize = 8;
constexpr std::uint32_t VirtualAddress = 12;
constexpr std::uint32_t SizeOfRawData = 16;
constexpr std::uint32_t PointerToRawData = 20;
constexpr std::uint32_t Characteristics = 36;
} // namespace SectionHeader

// The resource tree: directory tables, each followed by its entries, and
// data entries at the leaves. Offsets inside the tree count from the root.
namespace ResourceDirectoryTable {
constexpr std::uint32_t Size = 16;
constexpr std::uint32_t NumberOfNameEntries = 12;
constexpr std::uint32_t NumberOfIdEntries = 14;
} // namespace ResourceDirectoryTable

namespace ResourceDirectoryEntry {
constexpr std::uint32_t Size = 8;
constexpr std::uint32_t NameOrId = 0; // high bit set: a name, not an ID
constexpr std::uint32_t Target = 4;   // high bit set: a subdirectory
constexpr std::uint32_t HighBit = 0x80000000u;
} // namespace ResourceDirectoryEntry

namespace ResourceDataEntry {
constexpr std::uint32_t Size = 16;
constexpr std::uint32_t DataRva = 0;
constexpr std::uint32_t DataSize = 4;
} // namespace ResourceDataEntry

constexpr std::uint32_t RtString = 6;

// A base-relocation block header: page RVA and the block's size.
namespace BaseRelocationBlock {
constexpr std::uint32_t PageRva = 0;
constexpr std::uint32_t BlockSize = 4;
constexpr std::uint32_t HeaderSize = 8;
} // namespace BaseRelocationBlock

} // namespace PeLayout
