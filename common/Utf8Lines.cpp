#include "common/Utf8Lines.h"

#include <algorithm>

namespace {
// Large enough that a 65,536-string module takes a handful of writes.
constexpr qsizetype BlockSize = qsizetype(1) << 20;
} // namespace

Utf8Lines::Utf8Lines(std::FILE *out, Writes writes)
    : m_out(out), m_writes(writes), m_encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
{
    m_buffer.resize(size_t(BlockSize));
}

Utf8Lines::~Utf8Lines()
{
    flush();
}

bool Utf8Lines::flush()
{
    if (m_used > 0 && !m_failed && std::fwrite(m_buffer.data(), 1, size_t(m_used), m_out) != size_t(m_used))
        m_failed = true;
    m_used = 0;
    return !m_failed;
}

void Utf8Lines::discard()
{
    m_used = 0;
    m_failed = true;
}

void Utf8Lines::makeRoom(qsizetype bytes)
{
    if (m_used + bytes <= qsizetype(m_buffer.size()))
        return;
    if (m_writes == Writes::InBlocks) {
        flush();
        // A single line longer than the block: the buffer grows to hold it.
        if (bytes > qsizetype(m_buffer.size()))
            m_buffer.resize(size_t(bytes));
        return;
    }
    m_buffer.resize(std::max(2 * m_buffer.size(), size_t(m_used + bytes)));
}

void Utf8Lines::append(QStringView text)
{
    char *const at = m_buffer.data() + m_used;
    m_used = m_encoder.appendToBuffer(at, text) - m_buffer.data();
}

void Utf8Lines::line(int id, QStringView text)
{
    // Eleven bytes hold any int in decimal with its sign, plus TAB and LF.
    makeRoom(13 + m_encoder.requiredSpace(text.size()));
    char digits[11];
    int n = 0;
    unsigned v = id < 0 ? 0u - unsigned(id) : unsigned(id);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char *out = m_buffer.data() + m_used;
    if (id < 0)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out++ = '\t';
    m_used = out - m_buffer.data();
    append(text);
    m_buffer[size_t(m_used++)] = '\n';
}

void Utf8Lines::line(QStringView id, QStringView text)
{
    makeRoom(m_encoder.requiredSpace(id.size()) + m_encoder.requiredSpace(text.size()) + 2);
    append(id);
    m_buffer[size_t(m_used++)] = '\t';
    append(text);
    m_buffer[size_t(m_used++)] = '\n';
}
