#pragma once
// Runs a check as an ordinary user. Tests often run as root, for whom every
// folder and file is writable, so permission rules can only be seen after
// giving root's rights up; that is done for good in a forked child, which
// hands the check's answer back through a pipe.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Unprivileged {

// Makes path reachable and readable by everyone (the folders a test makes
// are the owner's alone), keeping what else it allows.
inline bool openToAll(const QString &path)
{
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther
                                           | QFile::ReadGroup | QFile::ExeGroup);
}

// The check's answer, given by the user nobody when this process runs as
// root and by this process's own user otherwise; nullopt when root's rights
// could not be given up. Only for tests without threads of their own: the
// child is forked from this process.
inline std::optional<QString> run(const std::function<QString()> &check)
{
    if (::geteuid() != 0)
        return check();
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0)
            ::_exit(3);
        const QByteArray answer = check().toUtf8();
        qsizetype at = 0;
        while (at < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.constData() + at, size_t(answer.size() - at));
            if (n <= 0)
                ::_exit(4);
            at += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(answer);
}

} // namespace Unprivileged
