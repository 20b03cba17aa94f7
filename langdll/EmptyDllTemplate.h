#pragma once
#include <array>
#include <cstdint>

// The empty module every written language DLL starts from (IDR_EMPTYDLL): a
// 1536-byte PE32 DLL for i386 with no code, no entry point, an empty
// resource directory in .rsrc and an empty relocation block in .reloc.
namespace EmptyDll {

constexpr std::size_t Size = 1536;

// Where the writer finds the fields it recomputes.
constexpr std::uint32_t PeOffset = 0xB0;
constexpr std::uint32_t SizeOfInitializedData = 0xD0;
constexpr std::uint32_t SizeOfImage = 0x100;
constexpr std::uint32_t CheckSum = 0x108;
constexpr std::uint32_t ResourceDirectory = 0x138;  // data directory 2: RVA, size
constexpr std::uint32_t RelocationDirectory = 0x150; // data directory 5: RVA, size
constexpr std::uint32_t RsrcHeader = 0x1A8;
constexpr std::uint32_t RelocHeader = 0x1D0;
constexpr std::uint32_t HeadersSize = 0x200;
constexpr std::uint32_t SectionAlignment = 0x1000;
constexpr std::uint32_t FileAlignment = 0x200;
constexpr std::uint32_t RsrcRva = 0x1000;
constexpr std::uint32_t RsrcRaw = 0x200;
constexpr std::uint32_t RelocRaw = 0x400;
constexpr std::uint32_t RelocSize = 8;

const std::array<std::uint8_t, Size> &bytes();

} // namespace EmptyDll
