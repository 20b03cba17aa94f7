#pragma once
// Scoped changes to what this process may do to files, undone on destruction.
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace TestIo {

// Every file this process writes may grow to `bytes` and no further: writes
// beyond fail with EFBIG, as on a full disk, the temporary file of a whole-
// or-nothing save included.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Permission checks made as an ordinary user: the super-user writes into
// read-only files and folders regardless, so as root the process becomes
// nobody (real and effective IDs, so access() answers for nobody too) and
// keeps root as its saved ID to return to.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0) {
            m_switched = setresgid(Nobody, Nobody, 0) == 0;
            m_switched = m_switched && setresuid(Nobody, Nobody, 0) == 0;
        }
    }
    ~AsOrdinaryUser()
    {
        if (m_switched) {
            if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0)
                std::abort(); // running on as nobody would fail every later test for no reason shown
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
    static constexpr uid_t Nobody = 65534;
    bool m_switched = false;
};

} // namespace TestIo
