#pragma once
#include <cstddef>

// Asks the system for huge pages for the whole 2 MB pages inside a buffer,
// where it gives them on request: a large buffer then costs a few page
// faults instead of thousands. A hint; a refusal changes nothing.
void adviseHugePages(void *data, std::size_t size);

// Lets the heap hand out memory in huge pages, as long as the program's
// blocks fit in the first `reserve` bytes of it: large blocks come from the
// heap instead of mappings of their own, the heap is grown by `reserve` up
// front (address space only: a page is backed when first written) and that
// range is advised. On a virtual machine a 4 KB page fault can cost tens of
// microseconds, so reading a 65,536-string file otherwise spends most of its
// time faulting in fresh memory. Call it first thing in main; it does
// nothing under an allocator other than the C library's (sanitizers,
// valgrind).
void adviseHeapHugePages(std::size_t reserve);

// What both programs reserve: room for a 65,536-string language read, kept
// and written several times over.
constexpr std::size_t HeapReserve = std::size_t(256) << 20;
