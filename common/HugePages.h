#pragma once
#include <cstddef>

// Asks the system for huge pages for the whole 2 MB pages inside a buffer,
// where it gives them on request: a large buffer then costs a few page
// faults instead of thousands. A hint; a refusal changes nothing.
void adviseHugePages(void *data, std::size_t size);
