#include "common/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Symbolic links followed before giving up, as many as the kernel follows.
constexpr int MaxLinkHops = 40;
// One write call at most this much, so a short write is always seen.
constexpr qint64 MaxChunk = qint64(1) << 30;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

WholeFileWrite failed(int error, bool begun, bool touched, bool needsBytes = false)
{
    WholeFileWrite w;
    w.ok = false;
    w.begun = begun;
    w.touched = touched;
    w.needsBytes = needsBytes;
    w.cause = qt_error_string(error ? error : EIO);
    return w;
}

Result reported(const QString &fileName, const WholeFileWrite &w)
{
    if (w.ok)
        return Result::success();
    return Result::failure(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), w.cause));
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes and says how that went: a close may be where a delayed write
    // failure is first told.
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (fd < 0 || ::close(fd) == 0)
            return 0;
        // On Linux the descriptor is gone even then; an interrupted close
        // lost nothing that fsync had not already answered for.
        return errno == EINTR ? 0 : errno;
    }

private:
    int m_fd;
};

// Every byte or the reason why not. `at` < 0 writes at the descriptor's
// position (pipes, devices); otherwise from that offset.
int writeAll(int fd, const QByteArray &bytes, qint64 at)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const size_t chunk = size_t(qMin(left, MaxChunk));
        const ssize_t n = at < 0 ? ::write(fd, data, chunk) : ::pwrite(fd, data, chunk, off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // a device that takes nothing and says nothing
        data += n;
        left -= n;
        if (at >= 0)
            at += n;
    }
    return 0;
}

// A reader that has gone away must be a reported failure, not the end of the
// program (the window would lose the translator's work with it): SIGPIPE is
// held back for the writing thread while it writes, and one it raised is
// taken back afterwards.
int writeAllNoSigPipe(int fd, const QByteArray &bytes)
{
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigemptyset(&pending);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const int error = writeAll(fd, bytes, -1);
    if (error == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error;
}

// Where a name leads: the last file of its chain of symbolic links (relative
// links taken from their own folder), or, when the chain enters /proc, one
// of this process's own descriptors (/dev/stdout, /dev/fd/1): such a link
// names no folder a file could be put in beside it.
struct Destination
{
    QString path;
    bool throughProc = false;
    int ownDescriptor = -1;
    int error = 0;
};

Destination resolve(const QString &fileName)
{
    static const QRegularExpression OwnFd(QStringLiteral("^/proc/(\\d+)(?:/task/\\d+)?/fd/(\\d+)$"));
    Destination d;
    QString path = QFileInfo(fileName).absoluteFilePath();
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.startsWith(QLatin1String("/proc/"))) {
            d.path = path;
            d.throughProc = true;
            const QRegularExpressionMatch m = OwnFd.match(folder + QLatin1Char('/') + info.fileName());
            if (m.hasMatch() && m.captured(1).toLongLong() == qint64(::getpid()))
                d.ownDescriptor = m.captured(2).toInt();
            return d;
        }
        if (!folder.isEmpty())
            path = folder + QLatin1Char('/') + info.fileName();
        struct stat st;
        if (::lstat(native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            d.path = path;
            return d;
        }
        const QString target = QFile::symLinkTarget(path);
        if (target.isEmpty()) {
            d.path = path;
            return d;
        }
        path = target;
    }
    d.error = ELOOP;
    return d;
}

// A FIFO, a device or a socket: written into as a shell redirection would.
// Opening a FIFO waits for its reader, as a redirection does.
WholeFileWrite writeInto(const QString &path, int ownDescriptor, const QByteArray &bytes)
{
    Descriptor fd(ownDescriptor >= 0 ? ::fcntl(ownDescriptor, F_DUPFD_CLOEXEC, 0)
                                     : ::open(native(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return failed(errno, false, false);
    if (const int error = writeAllNoSigPipe(fd.get(), bytes))
        return failed(error, true, true);
    if (const int error = fd.close())
        return failed(error, true, true);
    return {};
}

// Room for `size` bytes in the open regular file, or the reason there is
// none, found before a byte of it changes.
int reserve(int fd, const struct stat &st, qint64 size)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(size) > quint64(limit.rlim_cur))
        return EFBIG;
    if (size == 0)
        return 0;
    // Keeping the size, so the old content reads as before until it is
    // overwritten, and a failure here changes nothing a reader sees.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
        return 0;
    const int error = errno;
    if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL)
        return error;
    // A file system that reserves nothing: at least the free space must do.
    struct statvfs fs;
    if (::fstatvfs(fd, &fs) != 0)
        return 0;
    const qint64 held = qint64(st.st_blocks) * 512;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return size - held > free ? ENOSPC : 0;
}

// The target itself, rewritten: for a folder that takes no new file and for
// a file reached through one of our own descriptors. A failure before the
// first byte is written leaves the old content whole; after it (an I/O
// error, a kill) the file holds the new bytes up to there and the old ones
// after.
WholeFileWrite writeInPlace(const QString &path, const QByteArray &bytes)
{
    Descriptor fd(::open(native(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return failed(errno, false, false);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return failed(errno, false, false);
    if (!S_ISREG(st.st_mode))
        return failed(EINVAL, false, false);
    if (const int error = reserve(fd.get(), st, bytes.size()))
        return failed(error, true, false);
    if (const int error = writeAll(fd.get(), bytes, 0))
        return failed(error, true, true);
    if (::ftruncate(fd.get(), off_t(bytes.size())) != 0 || ::fsync(fd.get()) != 0)
        return failed(errno, true, true);
    if (const int error = fd.close())
        return failed(error, true, true);
    return {};
}

mode_t newFileMode()
{
    // Read where the system shows it, so no other thread ever creates a
    // file under a cleared mask; setting and restoring it is the fallback.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (int line = 0; line < 200 && !status.atEnd(); ++line) {
            const QByteArray text = status.readLine(256);
            if (text.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = text.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
                break;
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString temporaryName(const QString &folder, const QString &base)
{
    return QStringLiteral("%1/.%2.%3~").arg(folder, base,
                                           QString::number(QRandomGenerator::global()->generate64(), 36));
}

// An unnamed file in the folder where the system has them (nothing to clean
// up after a kill), else a named one; -1 with errno when the folder takes
// no new file. `name` is set only for a named one.
int createTemporary(const QString &folder, const QString &base, QString &name)
{
    const int fd = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT))
        return fd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(folder, base);
        const int named = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (named >= 0) {
            name = candidate;
            return named;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Gives the unnamed file a name in its folder; 0 or errno.
int nameTemporary(int fd, const QString &folder, const QString &base, QString &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(folder, base);
        const QByteArray to = native(candidate);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0
            || (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0)) {
            name = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void syncFolder(const QString &folder)
{
    // The rename is done and the file whole whatever this says; it only
    // hurries the new name to the disk.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A regular file or none yet: written beside it, then renamed over it.
// How the content reaches the new file: the bytes at hand, or a writer that
// produces them into it. A writer's failure with a message of its own is kept.
struct Filler
{
    const QByteArray *bytes = nullptr;
    const std::function<Result(QIODevice &file)> *write = nullptr;
    Result *writerFailure = nullptr;

    int fill(int fd) const
    {
        if (bytes)
            return writeAll(fd, *bytes, 0);
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return EIO;
        errno = 0;
        const Result written = (*write)(file);
        const bool flushed = file.flush();
        const int error = errno;
        if (written && flushed && file.error() == QFileDevice::NoError)
            return 0;
        if (!written && !written.message.isEmpty())
            *writerFailure = written;
        return error ? error : EIO;
    }
};

WholeFileWrite writeBeside(const QString &path, const struct stat *existing, const Filler &content)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString base = info.fileName();
    // A file we may not write is not ours to replace, even where the folder
    // would let us.
    if (existing && ::faccessat(AT_FDCWD, native(path).constData(), W_OK, AT_EACCESS) != 0)
        return failed(errno, false, false);
    QString tempName;
    Descriptor fd(createTemporary(folder, base, tempName));
    if (!fd.valid()) {
        const int error = errno;
        if (existing && (error == EACCES || error == EPERM)) {
            if (!content.bytes) // written in place from bytes at hand, so its size is known first
                return failed(0, false, false, true);
            return writeInPlace(path, *content.bytes);
        }
        return failed(error, false, false);
    }
    auto abandon = [&](int error) {
        fd.close();
        if (!tempName.isEmpty())
            ::unlink(native(tempName).constData());
        return failed(error, true, false);
    };
    // What the old file allowed, the new one allows; a new file gets what the
    // user's mask leaves.
    ::fchmod(fd.get(), existing ? existing->st_mode & 07777 : newFileMode());
    if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
        // Only the super-user may keep another's ownership; anyone else
        // writes a file of their own, as any editor's save does.
        const bool ownerKept = ::fchown(fd.get(), existing->st_uid, existing->st_gid) == 0;
        Q_UNUSED(ownerKept);
    }
    if (const int error = content.fill(fd.get()))
        return abandon(error);
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (tempName.isEmpty()) {
        if (const int error = nameTemporary(fd.get(), folder, base, tempName))
            return abandon(error);
    }
    if (const int error = fd.close())
        return abandon(error);
    if (::rename(native(tempName).constData(), native(path).constData()) != 0)
        return abandon(errno);
    syncFolder(folder);
    return {};
}

// Where the name leads decides how it is written. Only the write beside the
// target takes content that is still being produced; the others are told
// needsBytes for it.
WholeFileWrite writeTarget(const QString &fileName, const Filler &content)
{
    const Destination to = resolve(fileName);
    if (to.error)
        return failed(to.error, false, false);
    struct stat st;
    // Where the name finally leads, links followed by the system itself.
    const bool exists = ::stat(native(fileName).constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failed(errno, false, false);
    if (exists && S_ISDIR(st.st_mode))
        return failed(EISDIR, false, false);
    if ((exists && !S_ISREG(st.st_mode)) || to.throughProc) {
        if (!content.bytes)
            return failed(0, false, false, true);
        if (exists && !S_ISREG(st.st_mode))
            return writeInto(fileName, to.ownDescriptor, *content.bytes);
        return exists ? writeInPlace(fileName, *content.bytes) : failed(ENOENT, false, false);
    }
    return writeBeside(to.path, exists ? &st : nullptr, content);
}

} // namespace

WholeFileWrite writeWholeFileChecked(const QString &fileName, const QByteArray &bytes)
{
    return writeTarget(fileName, Filler{&bytes});
}

Result writeWholeFile(const QString &fileName, const QByteArray &bytes)
{
    return reported(fileName, writeWholeFileChecked(fileName, bytes));
}

Result writeWholeFile(const QString &fileName, const std::function<Result(QIODevice &file)> &write)
{
    // A regular file (or none yet) in a folder that takes a new one gets the
    // content streamed into the file beside it; every other target (a
    // device, a FIFO, a write in place, which must know the new length
    // first) takes it from memory.
    Result writerFailure = Result::success();
    const WholeFileWrite streamed = writeTarget(fileName, Filler{nullptr, &write, &writerFailure});
    if (!writerFailure)
        return writerFailure;
    if (!streamed.needsBytes)
        return reported(fileName, streamed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (const Result written = write(buffer); !written)
        return written.message.isEmpty() ? reported(fileName, failed(EIO, false, false)) : written;
    buffer.close();
    return writeWholeFile(fileName, bytes);
}
