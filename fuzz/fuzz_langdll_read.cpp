// Hostile bytes into the language DLL reader: no crash, no hang, no
// allocation beyond the input, and whatever comes out keeps the promises the
// reader makes to the record table.
#include "FuzzSupport.h"
#include "common/Utf8Lines.h"
#include "langdll/LanguageDllReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// The lines a read writes, kept whole only where it succeeds; its result
// into `read`.
template <typename Read>
QByteArray linesOf(Result &read, const Read &readInto)
{
    char *written = nullptr;
    size_t writtenSize = 0;
    std::FILE *memory = open_memstream(&written, &writtenSize);
    FUZZ_CHECK(memory != nullptr, QStringLiteral("no memory stream"));
    {
        Utf8Lines out(memory, Utf8Lines::Writes::AtEnd);
        read = readInto(out);
        if (!read)
            out.discard();
    }
    std::fclose(memory);
    const QByteArray got(written, qsizetype(writtenSize));
    std::free(written);
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView image(data, qsizetype(size));
    long previousId = -1;
    QStringList strings;
    const Result r = readLanguageDllBytes(image, QStringLiteral("fuzz.dll"), [&](const QString &id, const QString &text) {
        strings << id + QLatin1Char('\t') + text;
        bool isNumber = false;
        const long n = id.toLong(&isNumber);
        FUZZ_CHECK(isNumber && n >= 0 && n <= 65535, QStringLiteral("ID '%1'").arg(id));
        // Plain decimal: no sign, no spaces, no leading zeros.
        FUZZ_CHECK(id == QString::number(n), QStringLiteral("ID '%1'").arg(id));
        // Blocks in ascending order, slots in ascending order, each block once.
        FUZZ_CHECK(n > previousId, QStringLiteral("ID %1 after %2").arg(n).arg(previousId));
        previousId = n;
        // An entry whose first unit is NUL is not empty, yet its text is: it
        // still comes through, as the platform's string loader hands it over.
        // At most 7999 code units are read, and escaping turns one LF into four.
        FUZZ_CHECK(text.size() <= 4 * 7999, QStringLiteral("text of %1 units").arg(text.size()));
        FUZZ_CHECK(!text.contains(QChar(u'\n')), QStringLiteral("unescaped LF in ID %1").arg(id));
        FUZZ_CHECK(!text.contains(QChar(u'\0')), QStringLiteral("NUL kept in ID %1").arg(id));
    });
    if (!r.ok) {
        FUZZ_CHECK(r.message == QStringLiteral("Can't load language DLL: fuzz.dll"), r.message);
        FUZZ_CHECK(!r.reason.isEmpty(), QStringLiteral("a refusal without a reason"));
    }

    // The lines a dump writes straight from the module's units are the UTF-8
    // of the strings the views give, and the read ends the same way, by
    // either conversion (the input's length picks one).
    Utf8Lines::setConversion(size % 2 ? Utf8Lines::Conversion::Narrow : Utf8Lines::Conversion::Widest);
    QByteArray expected;
    const Result views = readLanguageDllBytesViews(image, QStringLiteral("fuzz.dll"), [&](int id, QStringView text) {
        expected += QByteArray::number(id) + '\t' + text.toUtf8() + '\n';
    });
    Result lines;
    const QByteArray got = linesOf(lines, [&](Utf8Lines &out) {
        return readLanguageDllBytesLines(image, QStringLiteral("fuzz.dll"), out);
    });
    FUZZ_CHECK(lines.ok == views.ok && lines.ok == r.ok, QStringLiteral("the lines read ended otherwise"));
    FUZZ_CHECK(got == expected, QStringLiteral("lines of %1 bytes, not %2").arg(got.size()).arg(expected.size()));

    // The same module as a file, its blocks read through the reader's buffer
    // in whatever order and overlap the directories give, reads the same
    // strings and lines and ends the same way.
    static const QString path = [] {
        const QString name = QDir::temp().filePath(QStringLiteral("fuzz_langdll_read.%1.dll").arg(getpid()));
        static const QByteArray native = QFile::encodeName(name);
        std::atexit([] { std::remove(native.constData()); });
        return name;
    }();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(image.data(), image.size()) == image.size(),
                   QStringLiteral("cannot write %1").arg(path));
    }
    QStringList fileStrings;
    const Result fromFile = readLanguageDll(path, [&](const QString &id, const QString &text) {
        fileStrings << id + QLatin1Char('\t') + text;
    });
    FUZZ_CHECK(fromFile.ok == r.ok && fromFile.reason == r.reason, QStringLiteral("the file read ended otherwise: %1").arg(fromFile.reason));
    FUZZ_CHECK(fileStrings == strings, QStringLiteral("%1 strings from the file, not %2").arg(fileStrings.size()).arg(strings.size()));
    const QByteArray gotFromFile = linesOf(lines, [&](Utf8Lines &out) { return readLanguageDllLines(path, out); });
    FUZZ_CHECK(lines.ok == r.ok, QStringLiteral("the file's lines ended otherwise"));
    FUZZ_CHECK(gotFromFile == expected, QStringLiteral("lines of %1 bytes from the file, not %2").arg(gotFromFile.size()).arg(expected.size()));
    return 0;
}
