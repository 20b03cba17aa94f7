#include "common/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
}

void adviseHugePages(void *data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (at + size) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void adviseHeapHugePages(std::size_t reserve)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Blocks up to 32 MB (the most the C library allows) come from the heap;
    // the heap keeps what is freed, since a range given back loses the advice.
    constexpr std::size_t MappedFrom = std::size_t(32) << 20;
    mallopt(M_MMAP_THRESHOLD, int(MappedFrom));
    mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(2 * reserve, 1u << 30)));
    // A block larger than the heap's spare room at start-up grows the heap
    // by `reserve` beyond the block.
    mallopt(M_TOP_PAD, int(std::min<std::size_t>(reserve, 1u << 30)));
    void *block = std::malloc(std::size_t(256) << 10);
    mallopt(M_TOP_PAD, 128 * 1024);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only where the block lies at the top of the heap is the range ours to
    // advise; another allocator puts it elsewhere.
    if (at >= top || top - at > reserve + (std::size_t(8) << 20)) {
        std::free(block);
        return;
    }
    // The 2 MB the heap wrote into before the advice (the block's header and
    // the free rest's) stay in small pages whatever the advice says: the
    // block is stretched over the rest of them and kept, never written, so
    // that what the program allocates next starts on a huge page.
    const std::uintptr_t written = at + (std::size_t(256) << 10) + 32;
    const std::uintptr_t firstHuge = (written + HugePage - 1) & ~(HugePage - 1);
    if (firstHuge >= top) {
        std::free(block);
        return;
    }
    // The C library keeps 8 bytes of a block's size word in the next
    // block's header: stretched to firstHuge - at - 8 bytes, the block ends
    // where the next header ends just below firstHuge, and the next block's
    // bytes start on it.
    static void *smallPages = nullptr; // held to the end; its untouched pages cost nothing
    smallPages = std::realloc(block, firstHuge - at - 8);
    if (smallPages != block) {
        // Moved (not expected at the heap's top): nothing is where we thought.
        std::free(smallPages);
        smallPages = nullptr;
        return;
    }
    adviseHugePages(reinterpret_cast<void *>(firstHuge), top - firstHuge);
#else
    (void)reserve;
#endif
}
