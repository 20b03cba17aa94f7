#pragma once
#include <QByteArrayView>
#include <cstdint>
#include <optional>

// The one way the DLL code looks at file bytes. A module comes from anywhere,
// so every offset is 64-bit and checked against the size before a byte is
// touched; values are assembled byte by byte (little-endian), never by casting
// a pointer into the buffer.
class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::uint64_t size() const { return std::uint64_t(m_bytes.size()); }

    // True when [offset, offset + length) lies inside the bytes.
    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size() && length <= size() - offset;
    }

    std::optional<std::uint8_t> u8(std::uint64_t offset) const
    {
        if (!contains(offset, 1))
            return std::nullopt;
        return std::uint8_t(m_bytes[qsizetype(offset)]);
    }

    std::optional<std::uint16_t> u16(std::uint64_t offset) const
    {
        if (!contains(offset, 2))
            return std::nullopt;
        return std::uint16_t(byteAt(offset) | (byteAt(offset + 1) << 8));
    }

    std::optional<std::uint32_t> u32(std::uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        return std::uint32_t(byteAt(offset)) | (std::uint32_t(byteAt(offset + 1)) << 8)
            | (std::uint32_t(byteAt(offset + 2)) << 16) | (std::uint32_t(byteAt(offset + 3)) << 24);
    }

    // Up to maxLength bytes from offset, as many as the bytes hold; the
    // caller learns how many it got from the view's size.
    QByteArrayView slice(std::uint64_t offset, std::uint64_t maxLength) const
    {
        if (offset >= size())
            return {};
        const std::uint64_t n = maxLength < size() - offset ? maxLength : size() - offset;
        return m_bytes.sliced(qsizetype(offset), qsizetype(n));
    }

private:
    std::uint32_t byteAt(std::uint64_t offset) const { return std::uint8_t(m_bytes[qsizetype(offset)]); }

    QByteArrayView m_bytes;
};
