#include "records/LineBreaks.h"

namespace LineBreaks {

QString escapeFromDll(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), Escaped);
    out.replace(QChar(u'\n'), Escaped);
    return out;
}

QString escapeCrLf(const QString &text)
{
    if (!text.contains(QChar(u'\r')))
        return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), Escaped);
    return out;
}

QString restoreForDll(const QString &text)
{
    if (!text.contains(QChar(u'\\')))
        return text;
    QString out = text;
    out.replace(Escaped, QStringLiteral("\r\n"));
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return out;
}

QStringList memoLines(const QString &text)
{
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(Escaped, from);
        if (at < 0) {
            lines << text.mid(from);
            break;
        }
        lines << text.mid(from, at - from);
        from = at + Escaped.size();
    }
    return lines;
}

QString fromMemo(const QString &plainText)
{
    // One form of break first, so that the trailing one is found whatever
    // key or paste made it.
    QString t = plainText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar other : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        t.replace(other, QChar(u'\n'));
    if (t.endsWith(QChar(u'\n')))
        t.chop(1);
    t.replace(QChar(u'\n'), Escaped);
    return t;
}

} // namespace LineBreaks
