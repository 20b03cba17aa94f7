/*
 * Reads a whole file into one byte buffer. readFileBytes reads a sequential device with readAll;
 * any other file goes into a buffer sized once from its size plus one, which grows when full.
 * readRegularFileBytes opens a regular file unbuffered and reads it through readFileBytes.
 */
#include "common/FileBytes.h"
#include "common/HugePages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Below this a buffer takes few pages anyway.
constexpr qsizetype HugePagesFrom = qsizetype(4) << 20;

} // namespace

QString readFileBytes(QFile &file, QByteArray &bytes)
{
    if (file.isSequential()) {
        bytes = file.readAll();
        return file.error() == QFileDevice::NoError ? QString() : file.errorString();
    }
    // One byte more than the size, so the end shows without growing.
    bytes = QByteArray(qsizetype(std::max<qint64>(file.size(), 0)) + 1, Qt::Uninitialized);
    // Advises huge pages only from HugePagesFrom up, counting the spare byte.
    if (bytes.size() >= HugePagesFrom)
        adviseHugePages(bytes.data(), size_t(bytes.size()));
    qsizetype got = 0;
    for (;;) {
        // A full buffer grows by half of what was read, at least 64 KB: an 11-byte buffer that
        // fills grows to 65,547 bytes.
        if (got == bytes.size())
            bytes.resize(got + std::max<qsizetype>(got / 2, 64 * 1024));
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        // On a read error the buffer is cleared and the system's text is returned.
        if (n < 0) {
            bytes.clear();
            return file.errorString();
        }
        // A read of zero bytes is the end of the file.
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    // Cut back to the bytes read, which drops the spare byte.
    bytes.truncate(got);
    return {};
}

bool readRegularFileBytes(const QString &fileName, QByteArray &bytes)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && readFileBytes(file, bytes).isEmpty();
}
