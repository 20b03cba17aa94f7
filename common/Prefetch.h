#pragma once

// Asks for the memory a 4 KB page past `at`, for a walk front to back over
// megabytes that are rarely in the caches: the processor's own prefetching
// stops at every page, so such a walk otherwise waits for each page's first
// lines. A hint that never faults, past the end of a buffer either.
inline void prefetchPageAhead(const void *at)
{
#if defined(__GNUC__)
    __builtin_prefetch(static_cast<const char *>(at) + 4096);
#else
    (void)at;
#endif
}
