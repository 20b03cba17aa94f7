// A save that fails, for whatever reason, must say so and leave the file the
// translator had before byte for byte as it was; a save killed half way must
// leave the old file or the new one, never a torn or empty one.
#include "common/WholeFile.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "langdll/LanguageDllWriter.h"
#include "prefs/ProfileIni.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/Guards.h"
#include "tests/support/Tables.h"
#include "tests/support/TestIo.h"
#include "tests/support/Unprivileged.h"
#include "textfile/LanguageTextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using TestIo::AsOrdinaryUser;
using TestIo::FailingDevice;
using TestIo::FileSizeLimit;
using TestIo::folderEntries;
using TestIo::readFile;

namespace {

RecordTable makeTable(int count, const QString &tag) { return TestIo::numberedTable(count, tag); }

// Whether process pid holds a file open in folder other than those given:
// the file a save is writing, named or not (an unnamed temporary file shows
// as "<folder>/#<inode> (deleted)").
bool writesInto(qint64 pid, const QString &folder, const QStringList &inputs)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.startsWith(folder + QLatin1Char('/')) && !inputs.contains(target))
            return true;
    }
    return false;
}

enum class Writer { Text, Dll, Po, Xliff };

QString fileNameFor(Writer w)
{
    switch (w) {
    case Writer::Text:
        return QStringLiteral("lang.txt");
    case Writer::Dll:
        return QStringLiteral("lang.dll");
    case Writer::Po:
        return QStringLiteral("lang.po");
    case Writer::Xliff:
        return QStringLiteral("lang.xlf");
    }
    return {};
}

const InterchangeWriteOptions interchangeOptions{QStringLiteral("lang.dll"), QStringLiteral("en"), false};

// What stands between a save and its file.
enum class Blocker { ReadOnlyFolder, ReadOnlyFile, MissingFolder, FolderAtTarget };

Result save(Writer w, const QString &path, const RecordTable &table)
{
    const QString id = QStringLiteral("1031"), name = QStringLiteral("Deutsch");
    switch (w) {
    case Writer::Text:
        return saveLanguageText(path, table, id, name);
    case Writer::Po:
        return savePoFile(path, table, id, name, interchangeOptions);
    case Writer::Xliff:
        return saveXliffFile(path, table, id, name, interchangeOptions);
    case Writer::Dll:
        break;
    }
    return saveLanguageDll(path, table, id, name);
}

QByteArray bytesFor(Writer w, const RecordTable &table)
{
    const QString id = QStringLiteral("1031"), name = QStringLiteral("Deutsch");
    QByteArray bytes;
    switch (w) {
    case Writer::Text:
        return buildLanguageText(table, id, name);
    case Writer::Po:
    case Writer::Xliff: {
        const InterchangeRead doc = documentFromTable(table, id, name, false);
        const Result built = w == Writer::Po ? buildPo(doc.document, interchangeOptions, bytes)
                                             : buildXliff(doc.document, interchangeOptions, bytes);
        return built ? bytes : QByteArray();
    }
    case Writer::Dll:
        break;
    }
    return buildLanguageDll(table, id, name).bytes;
}

// What stands between qentra-lang merge -o and its output.
enum class Fault {
    SizeLimit,         // ulimit -f below the new file's size
    DeviceFull,        // the output is a device that takes nothing (/dev/full)
    FifoWithReader,    // the output is a FIFO someone reads
    ClosedFolder,      // a folder that takes no new file, a target we may write
    ClosedFolderLimit, // the same under a size limit: the in-place write must not start
    Stdout,            // -o /dev/stdout, or a link to it named for the form
};

// A character device that takes nothing: the system's own, or, as root, a
// node of our own beside the test's files, so that a save that replaced its
// target could never replace /dev/full itself.
bool makeFullDevice(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return ::chmod(name.constData(), 0666) == 0;
        }
        ::unlink(name.constData()); // a folder on a file system without devices
        return false;
    }
    return ::geteuid() != 0 && QFile::link(QStringLiteral("/dev/full"), path);
}

struct Finished
{
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray readFromFifo;
};

// Runs the process to its end; with a FIFO, reads it meanwhile as its reader
// (opened before the process starts, so the writer never waits for one).
Finished finish(QProcess &p, const QString &fifo = {})
{
    Finished f;
    int fd = -1;
    if (!fifo.isEmpty())
        fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    p.start();
    if (!p.waitForStarted()) {
        if (fd >= 0)
            ::close(fd);
        return f;
    }
    QElapsedTimer clock;
    clock.start();
    bool writerGone = false;
    while (fd >= 0 && !writerGone && clock.elapsed() < 120000) {
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, 20);
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            f.readFromFifo.append(buffer, n);
        // No data and no writer: done once the writer has been and gone, or
        // once the process has ended without ever writing.
        else if (n == 0 && ((pfd.revents & POLLHUP) || p.waitForFinished(0)))
            writerGone = true;
        if (p.state() == QProcess::NotRunning && n <= 0)
            writerGone = true;
    }
    if (fd >= 0)
        ::close(fd);
    f.ran = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    f.exitCode = p.exitCode();
    f.out = p.readAllStandardOutput();
    f.err = p.readAllStandardError();
    return f;
}

QString fileType(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("character device");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Blocker)
Q_DECLARE_METATYPE(Fault)

class TestWriteFaults : public QObject
{
    Q_OBJECT

private slots:
    void failingDevice_data();
    void failingDevice();
    void diskFullDuringSave_data();
    void diskFullDuringSave();
    void folderCannotTakeFile_data();
    void folderCannotTakeFile();
    void writableTargetInClosedFolder_data();
    void writableTargetInClosedFolder();
    void killedWhileSavingDll();
    void commandLineSaveFaults_data();
    void commandLineSaveFaults();
    void configIniFaults_data();
    void configIniFaults();
    void readerLeavesFifo();
    void linkStaysLink_data();
    void linkStaysLink();
    void deviceOrSocketTarget_data();
    void deviceOrSocketTarget();
    void permissionsOfWrittenFile_data();
    void permissionsOfWrittenFile();
};

void TestWriteFaults::failingDevice_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::newRow("nothing") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("the mark") << qint64(2);
    QTest::newRow("part of a line") << qint64(101);
    QTest::newRow("all but one byte") << qint64(-1);
    QTest::newRow("room for everything") << qint64(-2);
}

void TestWriteFaults::failingDevice()
{
    QFETCH(qint64, capacity);
    const RecordTable table = makeTable(300, QStringLiteral("new"));
    const QByteArray whole = bytesFor(Writer::Text, table);
    const bool fits = capacity == -2;
    if (capacity == -1)
        capacity = whole.size() - 1;
    if (fits)
        capacity = whole.size();

    FailingDevice device(capacity);
    QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const Result r = writeLanguageText(device, table, QStringLiteral("1031"), QStringLiteral("Deutsch"));
    if (fits) {
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(device.written, whole);
    } else {
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("The file cannot be saved"));
    }
}

void TestWriteFaults::diskFullDuringSave_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<qint64>("limit");
    // PO and XLIFF go to the file in pieces as they are made: the limit
    // falls in the first piece, between two, and in the last.
    for (const auto &[name, w] : {std::pair{"text", Writer::Text}, std::pair{"dll", Writer::Dll},
                                  std::pair{"po", Writer::Po}, std::pair{"xliff", Writer::Xliff}}) {
        QTest::addRow("%s, no room", name) << w << qint64(0);
        QTest::addRow("%s, 1 byte", name) << w << qint64(1);
        QTest::addRow("%s, 512 bytes", name) << w << qint64(512);
        QTest::addRow("%s, 64 KiB", name) << w << qint64(65536);
        if (w == Writer::Po || w == Writer::Xliff)
            QTest::addRow("%s, past the first piece", name) << w << qint64(300 << 10);
        QTest::addRow("%s, all but one byte", name) << w << qint64(-1);
    }
}

void TestWriteFaults::diskFullDuringSave()
{
    QFETCH(Writer, writer);
    QFETCH(qint64, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileNameFor(writer));

    // The translator's previous file, smaller than the new one will be.
    const Result first = save(writer, path, makeTable(40, QStringLiteral("old")));
    QVERIFY2(first.ok, qPrintable(first.message));
    const QByteArray previous = readFile(path);
    QVERIFY(previous.size() > 0);

    const RecordTable bigger = makeTable(5000, QStringLiteral("new"));
    const qint64 whole = bytesFor(writer, bigger).size();
    if (limit < 0)
        limit = whole - 1;
    QVERIFY(limit < whole);

    Result r;
    {
        FileSizeLimit full{rlim_t(limit)};
        QVERIFY(full.active());
        r = save(writer, path, bigger);
    }
    QVERIFY2(!r.ok, "a save that could not write every byte was reported as done");
    if (writer == Writer::Text) {
        QCOMPARE(r.message, QStringLiteral("The file cannot be saved"));
        QVERIFY2(r.reason.endsWith(QStringLiteral("File too large")), qPrintable(r.reason));
    } else {
        QCOMPARE(r.message, QStringLiteral("Cannot create file \"%1\". File too large")
                                .arg(QFileInfo(path).absoluteFilePath()));
    }
    QCOMPARE(readFile(path), previous);
    // Nothing half-written is left lying beside it either.
    QCOMPARE(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

void TestWriteFaults::folderCannotTakeFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Blocker>("blocker");
    for (const auto &[name, w] : {std::pair{"text", Writer::Text}, std::pair{"dll", Writer::Dll}}) {
        QTest::addRow("%s, read-only folder", name) << w << Blocker::ReadOnlyFolder;
        QTest::addRow("%s, read-only file", name) << w << Blocker::ReadOnlyFile;
        QTest::addRow("%s, missing folder", name) << w << Blocker::MissingFolder;
        QTest::addRow("%s, a folder where the file goes", name) << w << Blocker::FolderAtTarget;
    }
}

void TestWriteFaults::folderCannotTakeFile()
{
    QFETCH(Writer, writer);
    QFETCH(Blocker, blocker);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto reachable = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const auto everything = reachable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // The ordinary user must be able to reach the folder, just not write in it.
    QVERIFY(QFile::setPermissions(dir.path(), reachable | QFile::WriteOwner));
    const QString folder = dir.filePath(QStringLiteral("target"));
    const QString name = writer == Writer::Text ? QStringLiteral("lang.txt") : QStringLiteral("lang.dll");
    const QString path = folder + QLatin1Char('/') + name;
    const bool previousFile = blocker == Blocker::ReadOnlyFolder || blocker == Blocker::ReadOnlyFile;
    QByteArray previous;
    if (blocker != Blocker::MissingFolder)
        QVERIFY(QDir().mkdir(folder));
    if (blocker == Blocker::FolderAtTarget)
        QVERIFY(QDir().mkdir(path));
    if (previousFile) {
        const Result first = save(writer, path, makeTable(10, QStringLiteral("old")));
        QVERIFY2(first.ok, qPrintable(first.message));
        previous = readFile(path);
    }
    if (blocker == Blocker::ReadOnlyFolder)
        QVERIFY(QFile::setPermissions(folder, reachable));
    if (blocker == Blocker::ReadOnlyFile) {
        // Anyone may create and rename in the folder: only the file says no.
        QVERIFY(QFile::setPermissions(folder, everything));
        QVERIFY(QFile::setPermissions(path, readOnly));
    }

    Result r;
    {
        AsOrdinaryUser user;
        if (previousFile) {
            QFile probe(blocker == Blocker::ReadOnlyFolder ? folder + QStringLiteral("/probe") : path);
            if (probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
                probe.close();
                QFile::remove(folder + QStringLiteral("/probe"));
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user writes into read-only files and folders regardless");
            }
        }
        r = save(writer, path, makeTable(20, QStringLiteral("new")));
    }
    if (blocker != Blocker::MissingFolder)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!r.ok);
    if (writer == Writer::Text) {
        QCOMPARE(r.message, QStringLiteral("The file cannot be created"));
    } else {
        const QString head = QStringLiteral("Cannot create file \"%1\". ").arg(QFileInfo(path).absoluteFilePath());
        QVERIFY2(r.message.startsWith(head), qPrintable(r.message));
        QVERIFY2(r.message.size() > head.size(), "the system's reason is missing");
    }
    switch (blocker) {
    case Blocker::MissingFolder:
        QVERIFY(!QFileInfo::exists(folder));
        break;
    case Blocker::FolderAtTarget:
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(folderEntries(folder), QStringList{name});
        QCOMPARE(folderEntries(path), QStringList());
        break;
    case Blocker::ReadOnlyFolder:
    case Blocker::ReadOnlyFile:
        QCOMPARE(readFile(path), previous);
        QCOMPARE(folderEntries(folder), QStringList{name});
        break;
    }
}

void TestWriteFaults::writableTargetInClosedFolder_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("targetWritable");
    QTest::addColumn<bool>("sizeLimit");
    for (const auto &[name, w] : {std::pair{"text", Writer::Text}, std::pair{"dll", Writer::Dll}}) {
        QTest::addRow("%s, writable target", name) << w << true << false;
        QTest::addRow("%s, read-only target", name) << w << false << false;
        QTest::addRow("%s, writable target, size limit", name) << w << true << true;
    }
}

// A folder that takes no new file, holding a target the user may write: the
// save writes the target in place, as a plain write would; a target the user
// may not write still fails with the message and stays as it was. Under a
// size limit the in-place write must fail before it touches the target.
void TestWriteFaults::writableTargetInClosedFolder()
{
    QFETCH(Writer, writer);
    QFETCH(bool, targetWritable);
    QFETCH(bool, sizeLimit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Unprivileged::openToAll(dir.path()));
    const QString folder = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(folder));
    const QString name = writer == Writer::Text ? QStringLiteral("lang.txt") : QStringLiteral("lang.dll");
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(save(writer, path, makeTable(10, QStringLiteral("old"))).ok);
    const QByteArray previous = readFile(path);
    const QString reference = dir.filePath(QStringLiteral("reference"));
    const RecordTable table = makeTable(20, QStringLiteral("new"));
    QVERIFY(save(writer, reference, table).ok);
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(path, targetWritable ? readable | QFile::WriteOwner | QFile::WriteGroup
                                                             | QFile::WriteOther
                                                       : readable));
    QVERIFY(QFile::setPermissions(folder, readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    const qint64 newSize = readFile(reference).size();
    QVERIFY(newSize > previous.size());
    const std::optional<QString> answer = Unprivileged::run([&] {
        // Room for the old file, not for the new one.
        std::optional<FileSizeLimit> full;
        if (sizeLimit)
            full.emplace(rlim_t(newSize - 1));
        const Result r = save(writer, path, table);
        return r.ok ? QStringLiteral("saved") : r.message + QLatin1Char('|') + r.reason;
    });
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!answer)
        QSKIP("cannot give up root's rights here (fork, setgroups, setgid or setuid refused)");

    if (sizeLimit) {
        QVERIFY2(answer->contains(QStringLiteral("File too large")), qPrintable(*answer));
        QCOMPARE(readFile(path), previous);
    } else if (targetWritable) {
        QCOMPARE(*answer, QStringLiteral("saved"));
        QCOMPARE(readFile(path), readFile(reference));
    } else {
        QVERIFY2(*answer != u"saved" && !answer->isEmpty(), qPrintable(*answer));
        QCOMPARE(readFile(path), previous);
    }
    QCOMPARE(folderEntries(folder), QStringList{name});
}

void TestWriteFaults::killedWhileSavingDll()
{
#ifndef QENTRA_LANG_EXE
    QSKIP("qentra-lang is not part of this build");
#else
    const QString exe = QStringLiteral(QENTRA_LANG_EXE);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A source with all 65,536 string IDs, two translations of it, and the
    // two complete outputs they give.
    const QString source = dir.filePath(QStringLiteral("source.dll"));
    const QString destA = dir.filePath(QStringLiteral("a.txt"));
    const QString destB = dir.filePath(QStringLiteral("b.txt"));
    QVERIFY(saveLanguageDll(source, makeTable(65536, QStringLiteral("source")), QStringLiteral("1033"),
                            QStringLiteral("English")).ok);
    QVERIFY(saveLanguageText(destA, makeTable(65536, QStringLiteral("A")), QStringLiteral("1031"),
                             QStringLiteral("Deutsch")).ok);
    QVERIFY(saveLanguageText(destB, makeTable(65536, QStringLiteral("B")), QStringLiteral("1036"),
                             QStringLiteral("Francais")).ok);

    const QString target = dir.filePath(QStringLiteral("out.dll"));
    auto merge = [&](const QString &dest, const QString &out) {
        auto *p = new QProcess;
        p->setProgram(exe);
        p->setArguments({QStringLiteral("merge"), source, dest, QStringLiteral("-o"), out});
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start();
        return p;
    };
    auto runWhole = [&](const QString &dest, const QString &out) {
        std::unique_ptr<QProcess> p(merge(dest, out));
        return p->waitForFinished(300000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    };

    QElapsedTimer clock;
    clock.start();
    QVERIFY(runWhole(destB, dir.filePath(QStringLiteral("b.dll"))));
    const qint64 wholeRunMs = qMax<qint64>(clock.elapsed(), 1);
    QVERIFY(runWhole(destA, target));
    const QByteArray outA = readFile(target);
    const QByteArray outB = readFile(dir.filePath(QStringLiteral("b.dll")));
    QVERIFY(outA.size() > 65536 && outB.size() > 65536 && outA != outB);

    // Half the kills come at random moments of a run, half while the file is
    // being written; some runs finish first, which must be fine too.
    // 20 rounds, fewer where a run is slow (sanitizer builds), so that the
    // loop stays within a few minutes.
    const int rounds = int(qBound(qint64(8), 240000 / (wholeRunMs + wholeRunMs / 4), qint64(20)));
    // QENTRA_KILL_SEED repeats the moments of an earlier run.
    bool seedGiven = false;
    const quint32 seed = quint32(qEnvironmentVariable("QENTRA_KILL_SEED").toUInt(&seedGiven));
    const quint32 usedSeed = seedGiven ? seed : QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u (QENTRA_KILL_SEED=%u repeats them)", usedSeed, usedSeed);
    QRandomGenerator random(usedSeed);
    int killed = 0;
    int midWrite = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString dest = round % 2 ? destA : destB;
        const qint64 delay = round % 4 == 0 ? qint64(random.bounded(double(wholeRunMs)))
                                            : wholeRunMs / 2 + qint64(random.bounded(double(wholeRunMs)));
        std::unique_ptr<QProcess> p(merge(dest, target));
        QVERIFY(p->waitForStarted());
        const qint64 pid = p->processId();
        const QStringList inputs{source, destA, destB};
        bool writing = false;
        if (round % 2 == 0) {
            QThread::msleep(quint64(delay));
        } else {
            // Aim at the write itself: wait until the process holds a file
            // open in the output folder other than its inputs (the temporary
            // file of the save, possibly unnamed), then let it run on for up
            // to 2 ms, or not at all every other time.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 3 * wholeRunMs + 5000) {
                if (writesInto(pid, dir.path(), inputs))
                    break;
                QThread::usleep(50);
            }
            if (round % 4 == 1)
                QThread::usleep(random.bounded(2000u));
            writing = writesInto(pid, dir.path(), inputs);
        }
        if (p->state() != QProcess::NotRunning)
            p->kill(); // SIGKILL: no handler, no clean-up
        QVERIFY(p->waitForFinished(300000));
        // A run that ended on its own was not killed, whatever was sent to it.
        if (p->exitStatus() == QProcess::CrashExit) {
            ++killed;
            if (writing)
                ++midWrite;
        }
        const QByteArray now = readFile(target);
        QVERIFY2(now == outA || now == outB,
                 qPrintable(QStringLiteral("after a kill %1 ms into a %2 ms run the target holds %3 bytes that are "
                                           "neither the old nor the new file (seed %4)")
                                .arg(delay).arg(wholeRunMs).arg(now.size()).arg(usedSeed)));
    }
    qInfo("%d of %d runs killed before they finished, %d of them while the file was being written (a whole run takes "
          "%lld ms)",
          killed, rounds, midWrite, wholeRunMs);
    QVERIFY2(midWrite > 0, qPrintable(QStringLiteral("no kill landed while the file was being written (seed %1)")
                                          .arg(usedSeed)));
#endif
}

void TestWriteFaults::commandLineSaveFaults_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("ordinaryUser");
    const std::pair<const char *, Fault> faults[] = {
        {"size limit", Fault::SizeLimit},
        {"device full", Fault::DeviceFull},
        {"FIFO with a reader", Fault::FifoWithReader},
        {"closed folder, writable target", Fault::ClosedFolder},
        {"closed folder, size limit", Fault::ClosedFolderLimit},
        {"stdout", Fault::Stdout},
    };
    for (const char *ext : {"dll", "txt", "po", "xlf"})
        for (const auto &[name, fault] : faults)
            for (const bool ordinary : {false, true})
                QTest::addRow("%s, %s%s", ext, name, ordinary ? ", ordinary user" : "")
                    << QString::fromLatin1(ext) << fault << ordinary;
}

// qentra-lang merge -o, the built program run as a process, against the
// faults of a real machine: the old file stays whole or the failure is
// reported with its cause; never exit 0 with less than was asked.
void TestWriteFaults::commandLineSaveFaults()
{
#ifndef QENTRA_LANG_EXE
    QSKIP("qentra-lang is not part of this build");
#else
    QFETCH(QString, ext);
    QFETCH(Fault, fault);
    QFETCH(bool, ordinaryUser);
    if (ordinaryUser && !Unprivileged::run([] { return QStringLiteral("ok"); }))
        QSKIP("cannot give up root's rights here (fork, setgroups, setgid or setuid refused)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Unprivileged::openToAll(dir.path()));
    const QString source = dir.filePath(QStringLiteral("source.dll"));
    const QString oldDest = dir.filePath(QStringLiteral("old.txt"));
    const QString newDest = dir.filePath(QStringLiteral("new.txt"));
    QVERIFY(saveLanguageDll(source, makeTable(1500, QStringLiteral("source")), QStringLiteral("1033"),
                            QStringLiteral("English")).ok);
    QVERIFY(saveLanguageText(oldDest, makeTable(1500, QStringLiteral("old")), QStringLiteral("1031"),
                             QStringLiteral("Deutsch")).ok);
    QVERIFY(saveLanguageText(newDest, makeTable(1500, QStringLiteral("a newer and longer")),
                             QStringLiteral("1031"), QStringLiteral("Deutsch")).ok);

    auto merge = [&](QProcess &p, const QString &dest, const QString &out) {
        p.setProgram(QStringLiteral(QENTRA_LANG_EXE));
        p.setArguments({QStringLiteral("merge"), source, dest, QStringLiteral("-o"), out});
    };
    // What the save must give, and what the target held before it.
    const QString reference = dir.filePath(QStringLiteral("reference.") + ext);
    const QString folder = dir.filePath(QStringLiteral("out"));
    const QString target = folder + QStringLiteral("/lang.") + ext;
    QVERIFY(QDir().mkdir(folder));
    for (const auto &[dest, out] : {std::pair{newDest, reference}, std::pair{oldDest, target}}) {
        QProcess p;
        merge(p, dest, out);
        const Finished f = finish(p);
        QVERIFY2(f.ran && f.exitCode == 0, f.err.constData());
    }
    const QByteArray expected = readFile(reference);
    const QByteArray previous = readFile(target);
    QVERIFY(expected.size() > 4096 && expected != previous);
    const bool sizeLimited = fault == Fault::SizeLimit || fault == Fault::ClosedFolderLimit;
    const rlim_t limit = sizeLimited ? rlim_t(expected.size() / 2) : 0;

    QString output = target;
    switch (fault) {
    case Fault::SizeLimit:
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
        break;
    case Fault::ClosedFolder:
    case Fault::ClosedFolderLimit:
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        break;
    case Fault::DeviceFull:
        QVERIFY(QFile::remove(target));
        if (!makeFullDevice(target))
            QSKIP("no device that takes nothing can be had here without risking /dev/full");
        break;
    case Fault::FifoWithReader:
        QVERIFY(QFile::remove(target));
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
        break;
    case Fault::Stdout:
        QVERIFY(QFile::remove(target));
        // The form comes from the name: a text file may be /dev/stdout itself.
        if (ext == u"txt")
            output = QStringLiteral("/dev/stdout");
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/stdout"), target));
        break;
    }
    const QString typeBefore = fileType(target);

    QProcess p;
    merge(p, newDest, output);
    TestIo::applyChildFaults(p, {limit, ordinaryUser});
    const Finished f = finish(p, fault == Fault::FifoWithReader ? target : QString());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY2(f.ran, "qentra-lang died instead of reporting");
    QVERIFY2(f.exitCode != TestIo::CannotDropRights, "the child could not give up root's rights");
    const QString err = QString::fromLocal8Bit(f.err);

    switch (fault) {
    case Fault::SizeLimit:
    case Fault::ClosedFolderLimit:
        QVERIFY2(f.exitCode == 1, qPrintable(QStringLiteral("exit %1, file now %2 bytes of %3")
                                                 .arg(f.exitCode).arg(readFile(target).size()).arg(expected.size())));
        QVERIFY2(err.contains(QStringLiteral("File too large")), qPrintable(err));
        QVERIFY2(err.contains(target), qPrintable(err));
        QCOMPARE(readFile(target), previous);
        break;
    case Fault::DeviceFull:
        QCOMPARE(f.exitCode, 1);
        QVERIFY2(err.contains(QStringLiteral("No space left on device")), qPrintable(err));
        QVERIFY2(err.contains(target), qPrintable(err));
        break;
    case Fault::FifoWithReader:
        QVERIFY2(f.exitCode == 0, qPrintable(err));
        QCOMPARE(f.readFromFifo, expected);
        break;
    case Fault::ClosedFolder:
        QVERIFY2(f.exitCode == 0, qPrintable(err));
        QCOMPARE(readFile(target), expected);
        break;
    case Fault::Stdout:
        QVERIFY2(f.exitCode == 0, qPrintable(err));
        QCOMPARE(f.out, expected);
        break;
    }
    // The target is what it was (a device, a FIFO or a link stays one), and
    // nothing is left beside it.
    QCOMPARE(fileType(target), typeBefore);
    // FIFOs and devices included.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                       | QDir::NoDotAndDotDot);
    QCOMPARE(entries, output == target ? QStringList{QFileInfo(target).fileName()} : QStringList());
#endif
}

void TestWriteFaults::configIniFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("size limit") << Fault::SizeLimit;
    QTest::newRow("device full") << Fault::DeviceFull;
    QTest::newRow("closed folder, writable file") << Fault::ClosedFolder;
    QTest::newRow("closed folder, size limit") << Fault::ClosedFolderLimit;
}

// config.ini goes through the same checked write as every save: a limit or a
// full device is reported with its cause and leaves the old settings whole.
void TestWriteFaults::configIniFaults()
{
    QFETCH(Fault, fault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Unprivileged::openToAll(dir.path()));
    const QString folder = dir.filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/config.ini");
    const QByteArray previous = "[HotKeys]\r\npmi_LastSaving=Ctrl+S\r\n";
    QVERIFY(TestIo::writeFile(path, previous));
    ProfileIni ini;
    ini.loadFromBytes(previous);
    // Long enough that the new file cannot fit where the old one did.
    for (int i = 0; i < 40; ++i)
        ini.setValue(QStringLiteral("HotKeys"), QStringLiteral("Key%1").arg(i), QStringLiteral("Ctrl+Alt+F%1").arg(i % 12 + 1));
    const qint64 newSize = ini.toBytes().size();
    QVERIFY(newSize > previous.size());

    switch (fault) {
    case Fault::DeviceFull:
        QVERIFY(QFile::remove(path));
        if (!makeFullDevice(path))
            QSKIP("no device that takes nothing can be had here without risking /dev/full");
        break;
    case Fault::ClosedFolder:
    case Fault::ClosedFolderLimit:
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        break;
    default:
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        break;
    }
    const bool limited = fault == Fault::SizeLimit || fault == Fault::ClosedFolderLimit;
    const std::optional<QString> answer = Unprivileged::run([&] {
        std::optional<FileSizeLimit> full;
        if (limited)
            full.emplace(rlim_t(newSize - 1));
        const Result r = ini.save(path);
        return r.ok ? QStringLiteral("saved") : r.message;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (!answer)
        QSKIP("cannot give up root's rights here (fork, setgroups, setgid or setuid refused)");

    switch (fault) {
    case Fault::ClosedFolder:
        QCOMPARE(*answer, QStringLiteral("saved"));
        QCOMPARE(readFile(path), ini.toBytes());
        break;
    case Fault::DeviceFull:
        QCOMPARE(*answer, QStringLiteral("Cannot write %1: No space left on device").arg(path));
        QCOMPARE(fileType(path), QStringLiteral("character device"));
        break;
    default:
        QCOMPARE(*answer, QStringLiteral("Cannot write %1: File too large").arg(path));
        QCOMPARE(readFile(path), previous);
        break;
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("config.ini")});
}

// A FIFO whose reader goes away before it has everything: a reported failure,
// not the end of the program by SIGPIPE (the window would lose the
// translator's work with it).
void TestWriteFaults::readerLeavesFifo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("lang.txt"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // More than a pipe holds, so the writer is still writing when the reader leaves.
    const QByteArray bytes(4 * 1024 * 1024, 'x');
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char some[100];
            const ssize_t got = ::read(fd, some, sizeof some);
            Q_UNUSED(got);
            ::close(fd);
        }
    });
    const Result r = writeWholeFile(fifo, bytes);
    reader.join();
    QCOMPARE(r.message, QStringLiteral("Cannot create file \"%1\". Broken pipe").arg(fifo));
    QCOMPARE(fileType(fifo), QStringLiteral("FIFO"));
}

void TestWriteFaults::linkStaysLink_data()
{
    QTest::addColumn<QString>("linkTarget"); // as the link holds it
    QTest::addColumn<QString>("writtenFile"); // relative to the test's folder; empty: nothing may be written
    QTest::newRow("relative, same folder") << QStringLiteral("real.txt") << QStringLiteral("links/real.txt");
    QTest::newRow("relative, other folder") << QStringLiteral("../other/real.txt")
                                            << QStringLiteral("other/real.txt");
    QTest::newRow("absolute") << QStringLiteral("<dir>/other/real.txt") << QStringLiteral("other/real.txt");
    QTest::newRow("chain of two") << QStringLiteral("second.txt") << QStringLiteral("other/real.txt");
    QTest::newRow("dangling: its target is made") << QStringLiteral("../other/new.txt")
                                                  << QStringLiteral("other/new.txt");
    QTest::newRow("loop") << QStringLiteral("lang.txt") << QString();
}

// A save through a symbolic link writes the file it leads to, whole, and
// leaves the link as it was.
void TestWriteFaults::linkStaysLink()
{
    QFETCH(QString, linkTarget);
    QFETCH(QString, writtenFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("links")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const QByteArray previous = "previous\n";
    for (const QString &f : {QStringLiteral("links/real.txt"), QStringLiteral("other/real.txt")})
        QVERIFY(TestIo::writeFile(dir.filePath(f), previous));
    // The second link of a chain.
    QVERIFY(QFile::link(QStringLiteral("../other/real.txt"), dir.filePath(QStringLiteral("links/second.txt"))));
    linkTarget.replace(QStringLiteral("<dir>"), dir.path());
    const QString link = dir.filePath(QStringLiteral("links/lang.txt"));
    QVERIFY(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(link).constData()) == 0);

    const QByteArray bytes = "the new content\n";
    const Result r = writeWholeFile(link, bytes);
    QCOMPARE(fileType(link), QStringLiteral("link to ") + QFileInfo(QFileInfo(link).absolutePath(), linkTarget).absoluteFilePath());
    if (writtenFile.isEmpty()) {
        QCOMPARE(r.message, QStringLiteral("Cannot create file \"%1\". Too many levels of symbolic links").arg(link));
    } else {
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(readFile(dir.filePath(writtenFile)), bytes);
    }
    // Every other file as it was, nothing left beside any of them.
    for (const QString &f : {QStringLiteral("links/real.txt"), QStringLiteral("other/real.txt")})
        if (f != writtenFile)
            QCOMPARE(readFile(dir.filePath(f)), previous);
    QStringList expectedOther{QStringLiteral("real.txt")};
    if (writtenFile == u"other/new.txt")
        expectedOther.prepend(QStringLiteral("new.txt"));
    QCOMPARE(folderEntries(dir.filePath(QStringLiteral("other"))), expectedOther);
    // Broken links included.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("links")))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("lang.txt"), QStringLiteral("real.txt"), QStringLiteral("second.txt")}));
}

void TestWriteFaults::deviceOrSocketTarget_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("device that takes everything") << false;
    QTest::newRow("socket") << true;
}

// A device is written into and a socket refused; neither is ever replaced by
// a file of ours.
void TestWriteFaults::deviceOrSocketTarget()
{
    QFETCH(bool, socket);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lang.dll"));
    const QByteArray name = QFile::encodeName(path);
    int listener = -1;
    if (socket) {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(listener >= 0 && size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    } else if (::geteuid() == 0) {
        // Our own node of the null device, so a save that replaced its target
        // could never replace /dev/null itself.
        if (::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
            QSKIP("no device node can be made here");
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    }
    const QString before = fileType(path);
    const Result r = writeWholeFile(path, QByteArray(100000, 'x'));
    if (listener >= 0)
        ::close(listener);
    if (socket)
        QCOMPARE(r.message, QStringLiteral("Cannot create file \"%1\". No such device or address").arg(path));
    else
        QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(fileType(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("lang.dll")});
}

void TestWriteFaults::permissionsOfWrittenFile_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expectedMode");
    QTest::newRow("new file, mask 022") << -1 << 022 << 0644;
    QTest::newRow("new file, mask 027") << -1 << 027 << 0640;
    QTest::newRow("new file, mask 002") << -1 << 002 << 0664;
    QTest::newRow("replaced file keeps its own") << 0604 << 077 << 0604;
}

// The file written beside and renamed over the old one is what the old one
// was to everyone else; a new one is what the user's mask allows.
void TestWriteFaults::permissionsOfWrittenFile()
{
    QFETCH(int, existingMode);
    QFETCH(int, mask);
    QFETCH(int, expectedMode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lang.xlf"));
    if (existingMode >= 0) {
        QVERIFY(TestIo::writeFile(path, "old"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    const mode_t oldMask = ::umask(mode_t(mask));
    const Result r = writeWholeFile(path, "new");
    ::umask(oldMask);
    QVERIFY2(r.ok, qPrintable(r.message));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), expectedMode);
    QCOMPARE(readFile(path), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
