#pragma once
#include <cstddef>

// While a guard lives, a page of the file mapping it watches that the file
// no longer backs (another program cut the file short meanwhile) reads as
// zeros instead of stopping the process with SIGBUS, and the guard tells
// that the file shrank: the reader then fails with a message instead of
// taking the window, and the translator's work, down with it. Faults outside
// every guarded mapping go on to whatever handled SIGBUS before.
class MappingGuard
{
public:
    MappingGuard(const void *begin, std::size_t size);
    ~MappingGuard();
    MappingGuard(const MappingGuard &) = delete;
    MappingGuard &operator=(const MappingGuard &) = delete;

    // A page of the mapping was found beyond the file's end.
    bool fileShrank() const;

private:
    int m_slot = -1; // -1: no slot was free, the mapping is not watched
};
