#include "common/HugePages.h"

#include <QFile>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// What the test looks at, where it runs at all (not under a sanitizer's
// allocator).
#if !defined(__SANITIZE_ADDRESS__)
namespace {

struct Mapping
{
    bool found = false;
    QByteArray flags;        // VmFlags: "hg" once advised
    qint64 anonHugeKb = -1;  // AnonHugePages
};

// The mapping that holds address, as the kernel describes it.
Mapping mappingOf(const void *address)
{
    Mapping out;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return out;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its range in lowercase hex;
        // its fields start with a capitalised name.
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        const char lead = line.isEmpty() ? '\0' : line[0];
        if (((lead >= '0' && lead <= '9') || (lead >= 'a' && lead <= 'f')) && dash > 0 && space > dash) {
            const std::uintptr_t begin = line.left(dash).toULongLong(nullptr, 16);
            const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = begin <= at && at < end;
            out.found = out.found || inside;
            continue;
        }
        if (!inside)
            continue;
        if (line.startsWith("AnonHugePages:"))
            out.anonHugeKb = line.mid(14).trimmed().split(' ').first().toLongLong();
        else if (line.startsWith("VmFlags:"))
            out.flags = line.mid(8);
    }
    return out;
}

// How often the system had no huge page to give where one was asked for.
qint64 hugePageFallbacks()
{
    QFile vmstat(QStringLiteral("/proc/vmstat"));
    if (!vmstat.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : vmstat.readAll().split('\n'))
        if (line.startsWith("thp_fault_fallback "))
            return line.mid(19).trimmed().toLongLong();
    return -1;
}

QByteArray thpSetting(const char *name)
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace
#endif

class TestHugePages : public QObject
{
    Q_OBJECT
private slots:
    // What the heap's top hands out after the advice lies in advised memory,
    // from the first block on (the pages the heap wrote before the advice
    // stay small, so nothing may be handed out among them), and a large
    // block written whole is backed by huge pages where the system has them.
    // The first block is larger than the whole heap before the advice, so no
    // chunk freed before it (which start-up leaves more or fewer of, by the
    // arguments and paths it was given) can serve it.
    void heapAfterAdviceIsInHugePages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator is not the C library's heap");
#else
        if (thpSetting("enabled").isEmpty() || thpSetting("enabled").contains("[never]"))
            QSKIP("this system gives no huge pages");
        adviseHeapHugePages(std::size_t(64) << 20);

        const std::size_t firstSize = std::size_t(1) << 20;
        void *first = std::malloc(firstSize);
        QVERIFY(first);
        std::memset(first, 1, firstSize);
        const Mapping small = mappingOf(first);
        QVERIFY(small.found);
        QVERIFY2(small.flags.contains(" hg"), small.flags.constData());

        const std::size_t size = std::size_t(8) << 20;
        char *large = static_cast<char *>(std::malloc(size));
        QVERIFY(large);
        const qint64 fallbacksBefore = hugePageFallbacks();
        std::memset(large, 1, size);
        const Mapping big = mappingOf(large);
        QVERIFY2(big.flags.contains(" hg"), big.flags.constData());
        if (hugePageFallbacks() != fallbacksBefore)
            QSKIP("the system had no huge page free to give");
        // Eight megabytes hold at least three whole aligned huge pages.
        QVERIFY2(big.anonHugeKb >= 6 * 1024, QByteArray::number(big.anonHugeKb).constData());
        std::free(large);
        std::free(first);
#endif
    }
};

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
