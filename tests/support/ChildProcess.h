#pragma once
// Runs a program under the faults of a real machine: a file-size limit
// (ulimit -f) and, when this process runs as root, as the user nobody.
// The signal a crossed limit raises is left at its default in the child, so
// only a program that ignores it itself gets a reported failure instead of
// death.
#include <QProcess>

#include <csignal>
#include <pwd.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace TestIo {

struct ChildFaults
{
    // 0: no limit.
    rlim_t fileSizeLimit = 0;
    bool ordinaryUser = false;
};

// Exit code of a child that could not give up root's rights.
constexpr int CannotDropRights = 125;

inline void applyChildFaults(QProcess &process, const ChildFaults &faults)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd *nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const bool drop = faults.ordinaryUser && ::geteuid() == 0;
    const rlim_t limit = faults.fileSizeLimit;
    // Runs in the forked child before exec: system calls only.
    process.setChildProcessModifier([drop, uid, gid, limit] {
        ::signal(SIGXFSZ, SIG_DFL);
        if (limit > 0) {
            rlimit r{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
                ::_exit(CannotDropRights);
        }
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0))
            ::_exit(CannotDropRights);
    });
}

} // namespace TestIo
