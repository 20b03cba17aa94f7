// The window's "Save to Text file..." and "Save to DLL.." against the faults
// of a real machine: a size limit, a device that takes nothing, a FIFO with a
// reader, a folder that takes no new file; as this user and as an ordinary
// one. A failed save shows its box, is not remembered as a saving and leaves
// the old file whole; a save that went through wrote everything.
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "tests/support/Guards.h"
#include "tests/support/TestIo.h"
#include "widgets/DialogSeam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using Kind = DialogSeam::Kind;
using TestIo::readFile;

namespace {

// Each value picks how the target is prepared in save(): the two limit cases run the save under a
// file size limit of half the expected bytes, the two closed-folder cases make the folder
// read-only around a writable target, and the other two replace the target with a device or a
// FIFO.
enum class Fault { SizeLimit, DeviceFull, FifoWithReader, ClosedFolder, ClosedFolderLimit };

// As in the command-line table: a node of our own as root, so that a save
// that replaced its target could never replace /dev/full itself.
bool makeFullDevice(const QString &path)
{
    // As root, a character device node is made at path; opening it for writing proves such a node
    // works here, and chmod sets 0666 again because mknod's mode is cut by the umask.
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return ::chmod(name.constData(), 0666) == 0;
        }
        ::unlink(name.constData());
        return false;
    }
    // Only root may mknod, so any other user gets a symbolic link to /dev/full instead; a root
    // whose mknod failed gets false.
    return ::geteuid() != 0 && QFile::link(QStringLiteral("/dev/full"), path);
}

// Uses lstat, so a symlink reports itself and not what it points to; 0 means the path is gone.
// Comparing it before and after a save shows whether the node was replaced.
mode_t typeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Reads a FIFO whole on a thread of its own while the window writes into it.
class FifoReader
{
public:
    explicit FifoReader(const QString &path) : m_path(QFile::encodeName(path))
    {
        // The thread starts at once and blocks in open until some writer opens the FIFO, then
        // reads until end of file, which comes when every writer has closed it.
        m_thread = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                m_got.append(buffer, n);
            ::close(fd);
        });
    }
    // What it read; a save that never opened the FIFO still lets it end.
    QByteArray finish()
    {
        // Opening and closing as a writer lets a thread still blocked in open get through and then
        // see end of file, so the join below returns even when the save never wrote.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        // Joining first means the thread has stopped appending before m_got is returned.
        m_thread.join();
        return m_got;
    }
    ~FifoReader()
    {
        // A std::thread destroyed while still joinable ends the program, so a reader that finish()
        // never ran is finished here.
        if (m_thread.joinable())
            finish();
    }

private:
    QByteArray m_path;
    QByteArray m_got;
    std::thread m_thread;
};

} // namespace

// Needed so Fault can be a QTest data column.
Q_DECLARE_METATYPE(Fault)

class TestWindowSaveFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        QVERIFY(m_configDir.isValid());
        // Preferences go to a file inside m_configDir, which lives as long as the test object.
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }

    void save_data()
    {
        QTest::addColumn<bool>("dll");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("ordinaryUser");
        const std::pair<const char *, Fault> faults[] = {
            {"size limit", Fault::SizeLimit},
            {"device full", Fault::DeviceFull},
            {"FIFO with a reader", Fault::FifoWithReader},
            {"closed folder, writable target", Fault::ClosedFolder},
            {"closed folder, size limit", Fault::ClosedFolderLimit},
        };
        // Two formats by five faults by two users: twenty rows.
        for (const bool dll : {false, true})
            for (const auto &[name, fault] : faults)
                for (const bool ordinary : {false, true})
                    QTest::addRow("%s, %s%s", dll ? "DLL" : "text", name, ordinary ? ", ordinary user" : "")
                        << dll << fault << ordinary;
    }

    void save()
    {
        QFETCH(bool, dll);
        QFETCH(Fault, fault);
        QFETCH(bool, ordinaryUser);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The temporary folder is opened to group and others so the save can still reach it when
        // it runs as an ordinary user.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther
                                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString ext = dll ? QStringLiteral(".dll") : QStringLiteral(".txt");

        // A source of 600 records, every one translated.
        QString text;
        for (int id = 0; id < 600; ++id)
            text += TestIo::textLine(QString::number(id), QStringLiteral("Source %1").arg(id));
        const QString source = TestIo::writeFixtureFile(dir.filePath(QStringLiteral("source.txt")),
                                                        TestIo::languageText(text));
        DialogSeam::clearShown();
        auto w = std::make_unique<TfrmMain>();
        DialogSeam::setNextFileName(source);
        w->pmi_OpenSourceFromTextClick(nullptr);
        QCOMPARE(w->RecordCount(), 600);
        for (int row = 1; row <= 600; ++row)
            w->Session.SetCellText(row, ColDest, QStringLiteral("Übersetzung %1 mit Zeilen\\r\\numbruch").arg(row));
        w->EditLangID->setText(QStringLiteral("1031"));
        w->EditLangName->setText(QStringLiteral("Deutsch"));
        auto saveTo = [&](const QString &name) {
            DialogSeam::setNextFileName(name);
            if (dll)
                w->pmi_ExportToDLLClick(nullptr);
            else
                w->pmi_SaveToTextClick(nullptr);
        };

        // What a save must give, through the same command.
        const QString reference = dir.filePath(QStringLiteral("reference") + ext);
        // A save with no fault, through the same command, gives the exact bytes each later save
        // must produce.
        saveTo(reference);
        const QByteArray expected = readFile(reference);
        // Large enough that the size limit at half of it stops the write well into the data.
        QVERIFY(expected.size() > 8192);
        QCOMPARE(w->LastSavingFileName, reference);

        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(folder));
        const QString target = folder + QStringLiteral("/lang") + ext;
        // After a failed save the target must still hold exactly these bytes.
        const QByteArray previous = QByteArray("the translator's previous file\n").repeated(20);
        QVERIFY(TestIo::writeFile(target, previous));
        const QByteArray folderName = QFile::encodeName(folder);
        const QByteArray targetName = QFile::encodeName(target);
        std::optional<FifoReader> reader;
        switch (fault) {
        case Fault::SizeLimit:
            // Folder and target are opened to everyone so the ordinary user can write; only the
            // size limit stops the save.
            QVERIFY(::chmod(folderName.constData(), 0777) == 0 && ::chmod(targetName.constData(), 0666) == 0);
            break;
        case Fault::ClosedFolder:
        case Fault::ClosedFolderLimit:
            // Nothing new can be created in the folder; the target itself stays writable. Without
            // a limit the row expects the save to succeed with the full file.
            QVERIFY(::chmod(targetName.constData(), 0666) == 0 && ::chmod(folderName.constData(), 0555) == 0);
            break;
        case Fault::DeviceFull:
            QVERIFY(QFile::remove(target));
            if (!makeFullDevice(target))
                QSKIP("no device that takes nothing can be had here without risking /dev/full");
            break;
        case Fault::FifoWithReader:
            QVERIFY(QFile::remove(target));
            // chmod follows mkfifo because mkfifo's mode is cut by the umask.
            QVERIFY(::mkfifo(targetName.constData(), 0666) == 0 && ::chmod(targetName.constData(), 0666) == 0);
            // The reader must be waiting before the save, or the window's open of the FIFO would
            // block.
            reader.emplace(target);
            break;
        }
        const mode_t typeBefore = typeOf(target);

        DialogSeam::clearShown();
        {
            // Both guards live only for the save; the limit, made second, ends first, and the
            // checks below run as this user with no limit.
            std::optional<TestIo::AsOrdinaryUser> user;
            if (ordinaryUser)
                user.emplace();
            std::optional<TestIo::FileSizeLimit> limit;
            if (fault == Fault::SizeLimit || fault == Fault::ClosedFolderLimit)
                limit.emplace(rlim_t(expected.size() / 2));
            saveTo(target);
        }
        const QByteArray readBack = reader ? reader->finish() : QByteArray();
        ::chmod(folderName.constData(), 0755);

        QStringList boxes;
        for (const DialogSeam::Shown &s : DialogSeam::shown())
            if (s.kind == Kind::Error || s.kind == Kind::Failure || s.kind == Kind::Plain)
                boxes << s.text;
        // A FIFO and a writable target in a closed folder must both succeed, silently.
        switch (fault) {
        case Fault::FifoWithReader:
            QCOMPARE(boxes, QStringList());
            QCOMPARE(readBack, expected);
            QCOMPARE(w->LastSavingFileName, target);
            break;
        case Fault::ClosedFolder:
            QCOMPARE(boxes, QStringList());
            QCOMPARE(readFile(target), expected);
            QCOMPARE(w->LastSavingFileName, target);
            break;
        default: {
            // The usual system texts for a full device and for a write past the size limit.
            const QString cause = fault == Fault::DeviceFull ? QStringLiteral("No space left on device")
                                                             : QStringLiteral("File too large");
            // The DLL save names the file and the cause; the text save shows a fixed message.
            const QString message = dll ? QStringLiteral("Cannot create file \"%1\". %2.").arg(target, cause)
                                        : QStringLiteral("The file cannot be saved");
            QCOMPARE(boxes, QStringList{message});
            // Not a saving: Ctrl+S still repeats the last one that worked.
            QCOMPARE(w->LastSavingFileName, reference);
            // A device target never held the previous bytes, so only the other failures compare
            // them.
            if (fault != Fault::DeviceFull)
                QCOMPARE(readFile(target), previous);
            break;
        }
        }
        // The type must not change: a save may not put a regular file in place of the device, link
        // or FIFO.
        QCOMPARE(typeOf(target), typeBefore);
        // The folder holds nothing but the target, so no temporary file was left behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(target).fileName()});
        w.reset();
        // Destroying the window first; any override cursor set during a save must have been undone
        // by now.
        QVERIFY(!QApplication::overrideCursor());
    }
};

// A full QApplication, since the test drives a widget window.
QTEST_MAIN(TestWindowSaveFaults)
#include "tst_windowsavefaults.moc"
