#pragma once
// File helpers shared by the test suites: fixtures, language text bytes, and
// whole-file reads and writes.
#include <QByteArray>
#include <QFile>
#include <QString>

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

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

} // namespace TestIo
