#include "records/TextStore.h"
#include "common/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Chunks grow from 64 KB to 2 MB, so a small table stays small and a large
// one lives in 2 MB chunks, the size of a large page: the system may back
// each with one page instead of 512.
constexpr qsizetype FirstChunkUnits = qsizetype(32) * 1024;
constexpr qsizetype LargeChunkUnits = qsizetype(1024) * 1024;

void freeUnits(char16_t *units)
{
    std::free(units);
}

} // namespace

void TextStore::addChunk(qsizetype atLeast)
{
    const qsizetype grown = m_chunks.empty() ? FirstChunkUnits : std::min(2 * m_chunks.back().capacity, LargeChunkUnits);
    const qsizetype capacity = std::max(grown, atLeast);
    const size_t bytes = size_t(capacity) * sizeof(char16_t);
    // Plain heap blocks: where the heap is in huge pages they sit end to end
    // in them, where it is not the hint covers a block's whole pages.
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    if (capacity >= LargeChunkUnits)
        adviseHugePages(memory, bytes);
    Chunk chunk;
    chunk.units = {static_cast<char16_t *>(memory), freeUnits};
    chunk.capacity = capacity;
    m_chunks.push_back(std::move(chunk));
}

QString TextStore::keep(QStringView text)
{
    if (text.isEmpty())
        return QString();
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < text.size())
        addChunk(text.size());
    Chunk &chunk = m_chunks.back();
    char16_t *const at = chunk.units.get() + chunk.used;
    std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    chunk.used += text.size();
    return QString::fromRawData(reinterpret_cast<const QChar *>(at), text.size());
}
