#pragma once
// Texts in the table's form (line breaks escaped) that PO and XLIFF must give
// back exactly, shared by the round-trip and the tool-agreement tests.
#include <QList>
#include <QString>

namespace NastyTexts {

struct Text
{
    const char *name;
    QString text;
    bool po = true; // false: gettext cannot carry it (EOT separates contexts)
};

inline QString controls()
{
    QString s;
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != u'\n' && c != 4)
            s += QChar(c);
    return s;
}

inline QList<Text> all()
{
    return {
        {"plain", QStringLiteral("Open file")},
        {"escaped line break", QStringLiteral("a\\r\\nb")},
        {"break at the end", QStringLiteral("last line\\r\\n")},
        {"break at the start", QStringLiteral("\\r\\nfirst")},
        {"two breaks in a row", QStringLiteral("a\\r\\n\\r\\nb")},
        {"literal backslashes", QStringLiteral("C:\\new\\temp\\")},
        {"backslash r alone", QStringLiteral("x\\r y \\n z")},
        {"doubled backslashes", QStringLiteral("\\\\r\\\\n")},
        {"backslash before a break", QStringLiteral("a\\\\r\\nb")},
        {"lone CR", QStringLiteral("a\rb")},
        {"CR before a break", QStringLiteral("a\r\\r\\nb")},
        {"TAB", QStringLiteral("a\tb\t")},
        {"quotes and markup", QStringLiteral("\"q\" 'a' <b>&amp; %s %d")},
        {"spaces around", QStringLiteral("  spaced  ")},
        {"non-BMP", QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E Gr\xC3\xBC\xC3\x9F""e \xE6\x97\xA5\xE6\x9C\xAC")},
        {"BEL BS VT FF", QStringLiteral("\a\b\v\f")},
        {"every control character", controls()},
        {"U+FFFF", QStringLiteral("a") + QChar(0xFFFF) + QStringLiteral("b")},
        {"PO keywords inside", QStringLiteral("msgid \"x\"\\r\\n#~ msgstr \"y\"")},
        {"EOT", QStringLiteral("a\x04" "b"), false},
        {"empty", QString()},
    };
}

} // namespace NastyTexts
