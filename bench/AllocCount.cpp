// A counting allocator for whole-process runs: preloaded into a program
// (LD_PRELOAD), it counts every malloc, calloc, realloc and aligned
// allocation and the bytes asked for, and at exit writes
// "allocations N bytes M" to the file named by QENTRA_ALLOC_COUNT_FILE.
// It hands each call on to the C library's own allocator, so the program
// runs as it would without it. glibc only (it names glibc's entry points).
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {
std::atomic<unsigned long long> calls{0};
std::atomic<unsigned long long> bytes{0};

void count(size_t n)
{
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(n, std::memory_order_relaxed);
}

__attribute__((destructor)) void report()
{
    const char *name = std::getenv("QENTRA_ALLOC_COUNT_FILE");
    if (!name)
        return;
    if (FILE *f = std::fopen(name, "w")) {
        std::fprintf(f, "allocations %llu bytes %llu\n", calls.load(), bytes.load());
        std::fclose(f);
    }
}
} // namespace

extern "C" {
void *malloc(size_t n)
{
    count(n);
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t size)
{
    count(n * size);
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n)
{
    count(n);
    return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n)
{
    count(n);
    return __libc_memalign(alignment, n);
}
void *aligned_alloc(size_t alignment, size_t n)
{
    count(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n)
{
    count(n);
    void *p = __libc_memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void *p)
{
    __libc_free(p);
}
}
