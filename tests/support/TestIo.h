#pragma once
// Byte and file helpers shared by the test suites: fixtures, language text
// bytes, little-endian fields, and whole-file reads and writes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TestIo {

// A committed language DLL under tests/fixtures/dll/.
inline QString dllFixture(const QString &name)
{
    return qEnvironmentVariable("QENTRA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/dll/") + name;
}

// UTF-16 little-endian code units, no byte-order mark.
inline QByteArray utf16le(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// A language text file as written: FF FE, then the text in UTF-16LE.
inline QByteArray languageText(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) + utf16le(text);
}

// One written line: ID, TAB, text, closing TAB, CR LF.
inline QString textLine(const QString &id, const QString &text)
{
    return id + QLatin1Char('\t') + text + QStringLiteral("\t\r\n");
}

// Little-endian fields. A put past the end grows the bytes with zeros, so an
// image can be laid out field by field.
inline void put16(QByteArray &b, qsizetype at, quint16 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}

inline quint16 get16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8));
}

inline quint32 get32(const QByteArray &b, qsizetype at)
{
    return quint32(get16(b, at)) | (quint32(get16(b, at + 2)) << 16);
}

// The whole file; a marker that no test writes when it cannot be read, so a
// missing file never compares equal to an empty one.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes a file a test cannot go on without; returns its name.
inline QString writeFixtureFile(const QString &path, const QByteArray &bytes)
{
    if (!writeFile(path, bytes))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// `bytes`, then nothing up to `size`: a sparse stretch that takes no disk.
// False where the file system cannot hold a file that size.
inline bool writeSparseFile(const QString &path, const QByteArray &bytes, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.resize(size);
}

// Every name in a folder, hidden ones too, sorted.
inline QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace TestIo
