#pragma once
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

using StringPairs = QList<QPair<QString, QString>>;

// The language text reader's rules, restated on their own so the fuzzers can
// hold the real reader against them: 2 bytes dropped; UTF-16LE units; CR and
// LF end a line; empty lines skipped; a line without TAB ignored; the ID is
// what precedes the first TAB, the text what follows it minus the line's
// last character.
inline StringPairs textReaderModel(QByteArrayView bytes, bool oddByteIsUnit)
{
    StringPairs out;
    QString line;
    auto endLine = [&] {
        if (line.isEmpty())
            return;
        const qsizetype tab = line.indexOf(QChar(u'\t'));
        if (tab >= 0) {
            const qsizetype count = line.size() - tab - 2;
            out.append({line.left(tab), count > 0 ? line.mid(tab + 1, count) : QString()});
        }
        line.clear();
    };
    for (qsizetype i = 2; i < bytes.size(); i += 2) {
        char16_t unit;
        if (i + 1 < bytes.size())
            unit = char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        else if (oddByteIsUnit)
            unit = char16_t(std::uint8_t(bytes[i]));
        else
            break;
        if (unit == u'\r' || unit == u'\n')
            endLine();
        else
            line.append(QChar(unit));
    }
    endLine();
    return out;
}

// Shows texts with their control characters visible, for failure reports.
inline QString visible(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            out += QStringLiteral("<%1>").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

inline QString describePairs(const StringPairs &pairs)
{
    QStringList parts;
    for (const auto &p : pairs)
        parts << QStringLiteral("[%1|%2]").arg(visible(p.first), visible(p.second));
    return parts.join(QLatin1Char(' '));
}
