#include "records/LineBreaks.h"
#include "common/CpuFeatures.h"
#include "common/Prefetch.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// Where the first backslash at or after from is, or n when there is none;
// texts are short and most hold none, so eight units are looked at together
// where the platform can.
qsizetype nextBackslashNarrow(const char16_t *u, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi16(short(u'\\'));
    for (; i + 8 <= n; i += 8) {
        prefetchPageAhead(u + i);
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        if (const int hit = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, backslash)))
            return i + std::countr_zero(unsigned(hit)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (u[i] == u'\\')
            return i;
    return n;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen units a step where the processor has AVX2, and a text's last units
// in one more step shifted back to end with it, instead of one at a time:
// saving a module looks at every text it holds, long out of the caches by
// then, so both scans ask for them a page ahead. At least sixteen units.
__attribute__((target("avx2"))) qsizetype nextBackslashWide(const char16_t *u, qsizetype from, qsizetype n)
{
    const __m256i backslash = _mm256_set1_epi16(short(u'\\'));
    qsizetype i = from;
    for (; i + 16 <= n; i += 16) {
        prefetchPageAhead(u + i);
        const __m256i sixteen = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(u + i));
        if (const auto hit = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(sixteen, backslash))))
            return i + std::countr_zero(hit) / 2;
    }
    if (i == n)
        return n;
    // The lanes before i were looked at already and hold none.
    const qsizetype at = n - 16;
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(u + at));
    const auto hit = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(last, backslash)));
    return hit ? at + std::countr_zero(hit) / 2 : n;
}

#endif

qsizetype nextBackslash(const char16_t *u, qsizetype from, qsizetype n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The wide scan needs sixteen units from `from` on.
    if (n - from >= 16 && CpuHasAvx2)
        return nextBackslashWide(u, from, n);
#endif
    return nextBackslashNarrow(u, from, n);
}

} // namespace

QString restoreForDll(const QString &text)
{
    const char16_t *const in = QStringView(text).utf16();
    const qsizetype n = text.size();
    qsizetype at = nextBackslash(in, 0, n);
    if (at == n)
        return text;
    // One pass from left to right gives what replacing every escape and then
    // every backslash-n gives: an escape is looked for first at each
    // backslash, so its own backslash-n goes with it, and neither CR LF nor
    // LF makes a new backslash-n with what stands around it. The runs between
    // backslashes go over whole.
    QString out(n, Qt::Uninitialized);
    char16_t *const o = reinterpret_cast<char16_t *>(out.data());
    std::memcpy(o, in, size_t(at) * sizeof(char16_t));
    qsizetype k = at;
    while (at < n) {
        qsizetype next = at + 1;
        if (at + 3 < n && in[at + 1] == u'r' && in[at + 2] == u'\\' && in[at + 3] == u'n') {
            o[k++] = u'\r';
            o[k++] = u'\n';
            next = at + 4;
        } else if (at + 1 < n && in[at + 1] == u'n') {
            o[k++] = u'\n';
            next = at + 2;
        } else {
            o[k++] = u'\\';
        }
        at = nextBackslash(in, next, n);
        std::memcpy(o + k, in + next, size_t(at - next) * sizeof(char16_t));
        k += at - next;
    }
    out.truncate(k);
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
