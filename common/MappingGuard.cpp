#include "common/MappingGuard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A fixed table the handler can read without locks: a reader or two at a
// time is what the programs do.
constexpr int Slots = 8;

struct Watched
{
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> shrank{false};
};

Watched watched[Slots];
std::mutex claiming; // claims and releases of slots, never taken in the handler
struct sigaction previous;
bool installed = false;
std::uintptr_t pageSize = 4096; // read once, outside the handler

void onBus(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Watched &w : watched) {
        const std::uintptr_t begin = w.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= w.end.load(std::memory_order_acquire))
            continue;
        // A page of zeros where the file's page was: the faulting read
        // runs again and finds it. (mmap is a plain system call here.)
        void *page = reinterpret_cast<void *>(address & ~(pageSize - 1));
        if (mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        w.shrank.store(true, std::memory_order_release);
        return;
    }
    // Not ours: what was there before decides.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default: stop, as the fault would have without us.
    ::signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

} // namespace

MappingGuard::MappingGuard(const void *begin, std::size_t size)
{
    if (size == 0)
        return;
    std::lock_guard lock(claiming);
    if (!installed) {
        pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = onBus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGBUS, &action, &previous) != 0)
            return;
        installed = true;
    }
    for (int i = 0; i < Slots; ++i) {
        if (watched[i].begin.load(std::memory_order_relaxed) != 0)
            continue;
        const auto b = reinterpret_cast<std::uintptr_t>(begin);
        watched[i].shrank.store(false, std::memory_order_relaxed);
        watched[i].end.store(b + size, std::memory_order_relaxed);
        watched[i].begin.store(b, std::memory_order_release);
        m_slot = i;
        return;
    }
}

MappingGuard::~MappingGuard()
{
    if (m_slot < 0)
        return;
    std::lock_guard lock(claiming);
    watched[m_slot].begin.store(0, std::memory_order_release);
    watched[m_slot].end.store(0, std::memory_order_release);
}

bool MappingGuard::fileShrank() const
{
    return m_slot >= 0 && watched[m_slot].shrank.load(std::memory_order_acquire);
}
