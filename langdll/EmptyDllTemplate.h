#pragma once
#include "langdll/PeLayout.h"
#include <array>
#include <cstdint>

// The empty module every written language DLL starts from (IDR_EMPTYDLL): a
// 1536-byte PE32 DLL for i386 with no code, no entry point, an empty
// resource directory in .rsrc and an empty relocation block in .reloc.
namespace EmptyDll {

constexpr std::size_t Size = 1536;

// Where the writer finds the fields it recomputes: the template's headers
// placed by the structures of PeLayout.h.
constexpr std::uint32_t PeOffset = 0xB0;
constexpr std::uint32_t FileHeaderAt = PeOffset + PeLayout::PeSignatureSize;
constexpr std::uint32_t OptionalHeaderAt = FileHeaderAt + PeLayout::FileHeader::Size;
constexpr std::uint32_t SizeOfInitializedData = OptionalHeaderAt + PeLayout::OptionalHeader::SizeOfInitializedData;
constexpr std::uint32_t SizeOfImage = OptionalHeaderAt + PeLayout::OptionalHeader::SizeOfImage;
constexpr std::uint32_t CheckSum = OptionalHeaderAt + PeLayout::OptionalHeader::CheckSum;
constexpr std::uint32_t DataDirectoriesAt = OptionalHeaderAt + PeLayout::OptionalHeader::FixedSize32;
constexpr std::uint32_t ResourceDirectory
    = DataDirectoriesAt + PeLayout::DataDirectory::Size * PeLayout::DataDirectory::ResourceIndex;
constexpr std::uint32_t RelocationDirectory
    = DataDirectoriesAt + PeLayout::DataDirectory::Size * PeLayout::DataDirectory::BaseRelocationIndex;
constexpr std::uint32_t SectionTableAt = OptionalHeaderAt + PeLayout::OptionalHeader::Size32;
constexpr std::uint32_t RsrcHeader = SectionTableAt;
constexpr std::uint32_t RelocHeader = SectionTableAt + PeLayout::SectionHeader::Size;
constexpr std::uint32_t HeadersSize = 0x200;
constexpr std::uint32_t SectionAlignment = 0x1000;
constexpr std::uint32_t FileAlignment = 0x200;
constexpr std::uint32_t RsrcRva = 0x1000;
constexpr std::uint32_t RsrcRaw = 0x200;
constexpr std::uint32_t RelocRaw = 0x400;
constexpr std::uint32_t RelocSize = 8;

static_assert(SizeOfInitializedData == 0xD0 && SizeOfImage == 0x100 && CheckSum == 0x108 && ResourceDirectory == 0x138
                  && RelocationDirectory == 0x150 && RsrcHeader == 0x1A8 && RelocHeader == 0x1D0,
              "the template's fields lie where its description puts them");

const std::array<std::uint8_t, Size> &bytes();

} // namespace EmptyDll
