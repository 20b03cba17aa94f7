#include "records/LineBreaks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Whether a text holds a backslash; texts are short and most hold none, so
// eight units are looked at together where the platform can.
bool holdsBackslash(QStringView text)
{
    const char16_t *u = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi16(short(u'\\'));
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(eight, backslash)) != 0)
            return true;
    }
#endif
    for (; i < n; ++i)
        if (u[i] == u'\\')
            return true;
    return false;
}

} // namespace

QString restoreForDll(const QString &text)
{
    if (!holdsBackslash(text))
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
