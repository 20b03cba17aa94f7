#include "interchange/PoFile.h"
#include "common/FileBytes.h"
#include "common/WholeFile.h"
#include "interchange/IdSet.h"
#include "interchange/LanguageCodes.h"
#include "interchange/PoSyntax.h"

#include <QFile>
#include <QHash>
#include <QLibrary>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unilbrk.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

const char *const HeaderLanguageId = "X-Qentra-Language-ID";
const char *const HeaderLanguageName = "X-Qentra-Language-Name";
const char *const HeaderProject = "Project-Id-Version";

// The header fields our writer sets itself; every other one is carried.
bool isOwnHeaderField(const QString &key)
{
    return key == QLatin1String("MIME-Version") || key == QLatin1String("Content-Type")
        || key == QLatin1String("Content-Transfer-Encoding") || key == QLatin1String("Language")
        || key == QLatin1String(HeaderLanguageId) || key == QLatin1String(HeaderLanguageName);
}

// ---- reading -------------------------------------------------------------

// Turns the strings of one file into UTF-16, in the charset its header names.
class Charset
{
public:
    bool open(const QString &name)
    {
        const QString n = name.trimmed();
        // gettext reads a missing or placeholder charset as ASCII; UTF-8 is
        // its superset and what every tool writes today.
        if (n.isEmpty() || n.compare(QLatin1String("CHARSET"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
            return true;
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(n.toLatin1().constData(), &status);
        if (U_FAILURE(status)) {
            m_converter = nullptr;
            return false;
        }
        ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        return U_SUCCESS(status);
    }
    ~Charset()
    {
        if (m_converter)
            ucnv_close(m_converter);
    }

    bool decode(QByteArrayView bytes, QString &out)
    {
        if (!m_converter) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            out = utf8.decode(bytes);
            return !utf8.hasError();
        }
        out.resize(bytes.size() * 2 + 2);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(m_converter);
        const int32_t n = ucnv_toUChars(m_converter, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                        bytes.data(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return false;
        out.resize(n);
        return true;
    }

private:
    UConverter *m_converter = nullptr;
};

QString located(const QString &fileName, long long line, const QString &text)
{
    if (line < 0)
        return QStringLiteral("%1: %2").arg(fileName, text);
    return QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(text);
}

// A header field as gettext's tools find it: the first line that starts
// with the name and a colon; one space after the colon is not part of the
// value.
std::optional<QByteArray> headerField(const QByteArray &header, QByteArrayView name)
{
    qsizetype line = 0;
    while (line <= header.size()) {
        qsizetype end = header.indexOf('\n', line);
        if (end < 0)
            end = header.size();
        const QByteArrayView text(header.constData() + line, end - line);
        if (text.startsWith(name) && text.size() > name.size() && text[name.size()] == ':') {
            qsizetype from = name.size() + 1;
            if (from < text.size() && text[from] == ' ')
                ++from;
            return text.sliced(from).toByteArray();
        }
        line = end + 1;
    }
    return std::nullopt;
}

// The first of our own header fields whose value the file's charset cannot
// decode. Only the header can hold such bytes (gettext checks every string
// after it), and such a value can be neither taken as it is nor written back.
const char *undecodableOwnField(const QByteArray &header, Charset &charset)
{
    for (const char *key : {HeaderLanguageId, HeaderLanguageName}) {
        QString value;
        if (const auto v = headerField(header, key); v && !charset.decode(*v, value))
            return key;
    }
    return nullptr;
}

// A decoded text that may not be refused (comments, entries gettext's
// tools ignore): undecodable bytes become U+FFFD.
QString lenient(Charset &charset, const QByteArray &bytes)
{
    QString out;
    if (charset.decode(bytes, out))
        return out;
    return QString::fromUtf8(bytes);
}

QStringList lenientList(Charset &charset, const QList<QByteArray> &list)
{
    QStringList out;
    out.reserve(list.size());
    for (const QByteArray &b : list)
        out.append(lenient(charset, b));
    return out;
}

// The earliest unit whose ID an earlier unit has, with that earlier one:
// sorted hashes, which a large file reads faster than through a hash table.
std::optional<std::pair<qsizetype, qsizetype>> firstRepeatedId(const QList<InterchangeUnit> &units)
{
    std::vector<std::pair<size_t, qsizetype>> keys;
    keys.reserve(size_t(units.size()));
    for (qsizetype i = 0; i < units.size(); ++i)
        keys.emplace_back(qHash(units[i].id, 0), i);
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        const QString &x = units[a.second].id, &y = units[b.second].id;
        if (x != y)
            return x < y;
        return a.second < b.second;
    });
    std::optional<std::pair<qsizetype, qsizetype>> found;
    size_t runStart = 0;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first != keys[i - 1].first || units[keys[i].second].id != units[keys[i - 1].second].id) {
            runStart = i;
            continue;
        }
        if (!found || keys[i].second < found->second)
            found = std::make_pair(keys[runStart].second, keys[i].second);
    }
    return found;
}

QStringList otherFlags(const PoEntry &e, Charset &charset)
{
    QStringList out;
    for (const QByteArray &f : e.flags)
        if (f != "fuzzy")
            out.append(lenient(charset, f));
    return out;
}

// What an entry says besides its texts, carried as it came; a comment
// invalid in the file's charset is kept with U+FFFD, as it was ignored before.
void keepAnnotations(InterchangeUnit &unit, const PoEntry &e, Charset &charset)
{
    if (e.hasPreviousMsgctxt)
        unit.previousId = lenient(charset, e.previousMsgctxt);
    unit.translatorComments = lenientList(charset, e.translatorComments);
    unit.extractedComments = lenientList(charset, e.extractedComments);
    unit.references = lenientList(charset, e.references);
    unit.otherFlags = otherFlags(e, charset);
}

// The header as gettext's tools see it: up to its first NUL.
QByteArray headerText(const PoEntry &header)
{
    const qsizetype nul = header.msgstr.indexOf('\0');
    return nul >= 0 ? header.msgstr.left(nul) : header.msgstr;
}

// The charset its Content-Type names; null when it names none.
QString headerCharsetName(const QByteArray &headerText)
{
    QString contentType;
    if (const auto v = headerField(headerText, "Content-Type"))
        contentType = QString::fromUtf8(*v);
    const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    return at >= 0 ? contentType.mid(at + 8).section(u';', 0, 0) : QString();
}

enum class EntryUse { Unit, Skip, Fault };

// A live (not obsolete, not header) entry as a unit, or what is wrong with
// it. Annotations (comments, flags, previous ID) only when asked for; the
// checks are the same either way.
EntryUse unitFromEntry(const PoEntry &e, Charset &charset, bool annotations, InterchangeUnit &unit, QString &error)
{
    if (!e.hasMsgctxt && e.msgid.isEmpty())
        return EntryUse::Skip; // a second header lies in another domain, refused before
    if (!e.hasMsgctxt) {
        error = QStringLiteral("message without msgctxt (the string ID)");
        return EntryUse::Fault;
    }
    if (e.hasMsgidPlural) {
        error = QStringLiteral("plural message: a string ID holds one text");
        return EntryUse::Fault;
    }
    QString source, target;
    if (!charset.decode(e.msgctxt, unit.id) || !charset.decode(e.msgid, source) || !charset.decode(e.msgstr, target)) {
        error = QStringLiteral("text is not valid in the file's charset");
        return EntryUse::Fault;
    }
    unit.line = int(e.line);
    unit.source = InterchangeText::toTable(source);
    unit.target = InterchangeText::toTable(target);
    unit.needsReview = e.fuzzy;
    if (e.hasPreviousMsgid) {
        QString previous;
        if (!charset.decode(e.previousMsgid, previous)) {
            error = QStringLiteral("text is not valid in the file's charset");
            return EntryUse::Fault;
        }
        unit.previousSource = InterchangeText::toTable(previous);
    }
    if (annotations)
        keepAnnotations(unit, e, charset);
    return EntryUse::Unit;
}

// ---- writing -------------------------------------------------------------

// A character PO cannot carry: NUL, EOT (gettext's context separator), an
// unpaired surrogate, and a line break in a header value; returns it.
std::optional<char16_t> unwritableInPo(const QString &text, bool headerValue)
{
    const qsizetype n = text.size();
    const char16_t *const d = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        // Most characters are neither control characters nor surrogates.
        if (c > u'\r' && (c < 0xD800 || c > 0xDFFF))
            continue;
        if (c == 0 || c == 4 || (headerValue && (c == u'\r' || c == u'\n')))
            return c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
                ++i;
                continue;
            }
            return c;
        }
        if (QChar::isLowSurrogate(c))
            return c;
    }
    return std::nullopt;
}

QString codePoint(char16_t c)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The line breaking of libunistring, loaded when a PO is first written
// rather than with the program: no other command, nor the window, needs it,
// and a library less to load is a measurable share of a short command's
// start. Null, with why, when the library cannot be loaded.
using WidthLineBreaks = decltype(&u8_width_linebreaks);

WidthLineBreaks widthLineBreaks(QString *whyNot)
{
    struct Loaded
    {
        WidthLineBreaks function = nullptr;
        QString whyNot;
    };
    static const Loaded loaded = [] {
        Loaded l;
        QLibrary library(QStringLiteral(QENTRA_UNISTRING_NAME), QENTRA_UNISTRING_VERSION);
        // Stays loaded for the rest of the run, like a library linked in.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        l.function = reinterpret_cast<WidthLineBreaks>(library.resolve("u8_width_linebreaks"));
        if (!l.function)
            l.whyNot = library.errorString();
        return l;
    }();
    if (!loaded.function && whyNot)
        *whyNot = loaded.whyNot;
    return loaded.function;
}

// Writes one keyword and its string the way gettext's tools write it:
// escaped, split after each line break, and wrapped at column 79 where the
// Unicode line-breaking rules (the same library gettext uses) allow. BEL,
// BS, VT and FF are placed as gettext places its escapes for them but
// written as raw bytes, which every reader keeps (translate-toolkit reads
// "\a" as two characters).
class PoWriter
{
public:
    PoWriter(QByteArray &out, WidthLineBreaks lineBreaks) : m_out(out), m_lineBreaks(lineBreaks) {}

    void string(const char *prefix, const char *name, const QByteArray &value)
    {
        const qsizetype prefixLen = qsizetype(strlen(prefix));
        const qsizetype nameLen = qsizetype(strlen(name));
        const int afterBreak = int(prefixLen) + 1;
        const int width = PageWidth - 1 - afterBreak;
        const char *s = value.constData();
        const char *const end = s + value.size();
        bool firstLine = true;
        do {
            const char *es = s;
            while (es < end)
                if (*es++ == '\n')
                    break;
            if (plain(prefix, prefixLen, name, nameLen, s, es, es < end, firstLine, width, afterBreak)) {
                s = es;
                continue;
            }
            // The portion as gettext escapes it, where a line may not break
            // (inside an escape or a character), and which escapes stand
            // for raw bytes (2: their backslash, 1: their letter).
            const size_t most = size_t(2 * (es - s));
            m_portion.resize(most);
            m_raw.resize(most);
            m_overrides.resize(most);
            char *pp = m_portion.data(), *rp = m_raw.data(), *op = m_overrides.data();
            for (const char *p = s; p < es; ++p) {
                const char c = *p;
                const char escape = c == '\a' ? 'a' : c == '\b' ? 'b' : c == '\f' ? 'f' : c == '\n' ? 'n'
                    : c == '\r' ? 'r' : c == '\t' ? 't' : c == '\v' ? 'v' : c == '\\' ? '\\' : c == '"' ? '"' : 0;
                if (escape) {
                    const bool raw = c == '\a' || c == '\b' || c == '\f' || c == '\v';
                    *pp++ = '\\';
                    *pp++ = escape;
                    *op++ = char(UC_BREAK_UNDEFINED);
                    *op++ = char(UC_BREAK_PROHIBITED);
                    *rp++ = char(raw ? 2 : 0);
                    *rp++ = char(raw ? 1 : 0);
                } else {
                    *pp++ = c;
                    // The bytes after a character's first belong to it.
                    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                    *op++ = char(continuation ? UC_BREAK_PROHIBITED : UC_BREAK_UNDEFINED);
                    *rp++ = 0;
                }
            }
            const qsizetype n = pp - m_portion.data();
            if (es > s && es[-1] == '\n')
                m_overrides[size_t(n - 2)] = char(UC_BREAK_PROHIBITED);
            m_breaks.resize(size_t(n));
            const auto breaksFrom = [&](int startcol) {
                m_lineBreaks(reinterpret_cast<const uint8_t *>(m_portion.data()), size_t(n), width, startcol, 0,
                             m_overrides.data(), "UTF-8", m_breaks.data());
                return memchr(m_breaks.data(), UC_BREAK_POSSIBLE, size_t(n)) != nullptr;
            };
            const auto moveDown = [&] {
                m_out.append(prefix, prefixLen).append(name, nameLen).append(" \"\"\n");
                firstLine = false;
            };
            // Where the portion starts on a line of its own, and after the
            // name on the first line.
            const int ownLineStart = int(prefixLen) + 1 - afterBreak;
            const int afterName = ownLineStart + int(nameLen) + 1;
            if (firstLine && n > 0) {
                if (es < end || afterName > width) {
                    moveDown(); // given up whatever its breaks
                    breaksFrom(ownLineStart);
                } else if (breaksFrom(ownLineStart)) {
                    // A portion that breaks on a line of its own breaks
                    // after the name too, which starts further right: it
                    // moves down, where these are its breaks.
                    moveDown();
                } else if (breaksFrom(afterName)) {
                    moveDown();
                    breaksFrom(ownLineStart);
                }
            } else {
                breaksFrom(firstLine ? afterName : ownLineStart);
            }
            m_out.append(prefix, prefixLen);
            if (firstLine) {
                m_out.append(name, nameLen).append(' ');
                firstLine = false;
            }
            // Each break adds a closing quote, a line end, the prefix and an
            // opening quote.
            qsizetype breaks = 0;
            for (qsizetype i = 0; i < n; ++i)
                breaks += m_breaks[size_t(i)] == UC_BREAK_POSSIBLE;
            const qsizetype at = m_out.size();
            m_out.resize(at + 1 + n + breaks * (3 + prefixLen) + 2);
            char *o = m_out.data() + at;
            *o++ = '"';
            for (qsizetype i = 0; i < n; ++i) {
                if (m_breaks[size_t(i)] == UC_BREAK_POSSIBLE) {
                    *o++ = '"';
                    *o++ = '\n';
                    memcpy(o, prefix, size_t(prefixLen));
                    o += prefixLen;
                    *o++ = '"';
                }
                const char r = m_raw[size_t(i)];
                if (r == 2)
                    continue; // the backslash of a raw control character
                if (r == 1) {
                    const char e = m_portion[size_t(i)];
                    *o++ = e == 'a' ? '\a' : e == 'b' ? '\b' : e == 'f' ? '\f' : '\v';
                    continue;
                }
                *o++ = m_portion[size_t(i)];
            }
            *o++ = '"';
            *o++ = '\n';
            m_out.truncate(o - m_out.constData());
            s = es;
        } while (s < end);
    }

    // A portion that fits on its line without breaking, written straight
    // away; false when it needs the line breaker.
    bool plain(const char *prefix, qsizetype prefixLen, const char *name, qsizetype nameLen, const char *s,
               const char *es, bool more, bool &firstLine, int width, int afterBreak)
    {
        qsizetype escaped = es - s;
        for (const char *p = s; p < es; ++p)
            escaped += isEscaped(*p);
        // Columns never outnumber bytes, so what fits by its bytes fits.
        const bool splitFirst = firstLine && es > s && more;
        const int startcol = int(prefixLen) + (firstLine && !splitFirst ? int(nameLen) + 1 : 0) + 1 - afterBreak;
        if (startcol + escaped > width)
            return false;
        if (splitFirst) {
            m_out.append(prefix, prefixLen).append(name, nameLen).append(" \"\"\n");
            firstLine = false;
        }
        const qsizetype at = m_out.size();
        m_out.resize(at + prefixLen + (firstLine ? nameLen + 1 : 0) + 1 + escaped + 2);
        char *o = m_out.data() + at;
        memcpy(o, prefix, size_t(prefixLen));
        o += prefixLen;
        if (firstLine) {
            memcpy(o, name, size_t(nameLen));
            o += nameLen;
            *o++ = ' ';
            firstLine = false;
        }
        *o++ = '"';
        if (escaped == es - s) {
            memcpy(o, s, size_t(es - s));
            o += es - s;
        } else for (const char *p = s; p < es; ++p) {
            const char c = *p;
            if (!isEscaped(c)) {
                *o++ = c;
                continue;
            }
            if (c == '\a' || c == '\b' || c == '\f' || c == '\v') {
                // Raw, where gettext's escape would have stood (two columns).
                *o++ = c;
                continue;
            }
            *o++ = '\\';
            *o++ = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : c;
        }
        *o++ = '"';
        *o++ = '\n';
        m_out.truncate(o - m_out.constData());
        return true;
    }

    static bool isEscaped(char c)
    {
        // BEL BS TAB LF VT FF CR, the quote and the backslash.
        static constexpr auto table = [] {
            std::array<bool, 256> t{};
            for (unsigned char e : {'\a', '\b', '\t', '\n', '\v', '\f', '\r', '"', '\\'})
                t[e] = true;
            return t;
        }();
        return table[static_cast<unsigned char>(c)];
    }

    void comments(const char *marker, const QStringList &lines, bool spaceAlways)
    {
        for (const QString &line : lines) {
            m_out.append(marker);
            if (spaceAlways || !line.isEmpty())
                m_out.append(' ');
            m_out.append(line.toUtf8()).append('\n');
        }
    }

private:
    static constexpr int PageWidth = 79;
    QByteArray &m_out;
    WidthLineBreaks m_lineBreaks;
    std::vector<char> m_portion, m_raw, m_overrides, m_breaks;
};

// A comment line ends at its line break; anything else a file can hold.
Result checkComment(const QString &text, const QString &what)
{
    for (const QChar c : text)
        if (c.unicode() == 0 || c == u'\n')
            return Result::failure(QStringLiteral("%1 holds %2, which a PO comment cannot carry").arg(what, codePoint(c.unicode())));
    if (const auto bad = unwritableInPo(text, false); bad && *bad != 4)
        return Result::failure(QStringLiteral("%1 holds %2, which a PO file cannot carry").arg(what, codePoint(*bad)));
    // A backslash before a line end joins the next line to this one, in a
    // comment as anywhere in a PO file: the entry after it would be lost.
    if (text.endsWith(u'\\'))
        return Result::failure(QStringLiteral("%1 ends with a backslash, which would join the next line to it in a PO file").arg(what));
    return Result::success();
}

// What a unit carries, checked before anything is written; the message is
// only put together for a unit that fails.
Result checkUnit(const InterchangeUnit &u)
{
    auto fault = [&](const QString &what, char16_t bad) {
        return Result::failure(QStringLiteral("%1 holds %2, which a PO file cannot carry").arg(what, codePoint(bad)));
    };
    if (const auto bad = unwritableInPo(u.id, false))
        return fault(QStringLiteral("ID \"%1\"").arg(u.id), *bad);
    for (const QString *t : {&u.source, &u.target, &u.previousSource, &u.previousId, &u.pluralSource})
        if (const auto bad = unwritableInPo(*t, false))
            return fault(QStringLiteral("The text of ID \"%1\"").arg(u.id), *bad);
    for (const QString &t : u.pluralTargets)
        if (const auto bad = unwritableInPo(t, false))
            return fault(QStringLiteral("The text of ID \"%1\"").arg(u.id), *bad);
    for (const QStringList *list : {&u.translatorComments, &u.extractedComments, &u.references, &u.otherFlags})
        for (const QString &line : *list)
            if (Result r = checkComment(line, QStringLiteral("A comment of ID \"%1\"").arg(u.id)); !r)
                return r;
    for (const QString &flag : u.otherFlags)
        if (flag.isEmpty() || flag.contains(u',') || flag.contains(u' ') || flag.contains(u'\t'))
            return Result::failure(QStringLiteral("The flag \"%1\" of ID \"%2\" cannot be written as one PO flag").arg(flag, u.id));
    return Result::success();
}

// A text in the file's form: UTF-8, the table's escaped line break as LF
// (the same as InterchangeText::toExchange, done on the bytes).
QByteArray exchangeBytes(const QString &tableText)
{
    QByteArray out = tableText.toUtf8();
    if (out.contains("\\r\\n"))
        out.replace("\\r\\n", "\n");
    return out;
}

void writeUnit(PoWriter &w, QByteArray &out, const InterchangeUnit &u, bool templateOnly, bool obsolete)
{
    if (!templateOnly) {
        w.comments("#", u.translatorComments, false);
    }
    w.comments("#.", u.extractedComments, false);
    w.comments("#:", u.references, true);
    const bool translated = !templateOnly && !u.target.isEmpty();
    const bool fuzzy = obsolete ? u.needsReview : translated && u.needsReview;
    if (fuzzy || !u.otherFlags.isEmpty()) {
        out.append("#,");
        bool first = true;
        if (fuzzy) {
            out.append(" fuzzy");
            first = false;
        }
        for (const QString &flag : u.otherFlags) {
            out.append(first ? " " : ", ").append(flag.toUtf8());
            first = false;
        }
        out.append('\n');
    }
    const char *prefix = obsolete ? "#~ " : "";
    if (!templateOnly) {
        const char *previous = obsolete ? "#~| " : "#| ";
        if (!u.previousId.isNull())
            w.string(previous, "msgctxt", u.previousId.toUtf8());
        if (!u.previousSource.isNull())
            w.string(previous, "msgid", exchangeBytes(u.previousSource));
    }
    if (!obsolete || !u.id.isEmpty())
        w.string(prefix, "msgctxt", u.id.toUtf8());
    w.string(prefix, "msgid", exchangeBytes(u.source));
    if (obsolete && !u.pluralSource.isNull()) {
        w.string(prefix, "msgid_plural", exchangeBytes(u.pluralSource));
        for (qsizetype i = 0; i < u.pluralTargets.size(); ++i)
            w.string(prefix, QByteArray("msgstr[" + QByteArray::number(i) + ']').constData(), exchangeBytes(u.pluralTargets[i]));
        return;
    }
    w.string(prefix, "msgstr", translated || obsolete ? exchangeBytes(u.target) : QByteArray());
}

} // namespace

InterchangeRead readPoFile(const QString &fileName)
{
    InterchangeRead out;
    auto fail = [&](const QString &message) {
        out.result = Result::failure(message);
        out.document = {};
        return out;
    };

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes;
    if (const QString error = readFileBytes(file, bytes); !error.isEmpty())
        return fail(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, error));
    file.close();
    return readPoBytes(bytes, fileName);
}

InterchangeRead readPoBytes(const QByteArray &bytes, const QString &fileName)
{
    InterchangeRead out;
    auto fail = [&](const QString &message) {
        out.result = Result::failure(message);
        out.document = {};
        return out;
    };

    const PoCatalog po = parsePoSyntax(bytes);
    if (!po.ok)
        return fail(located(fileName, po.errorLine, po.error));
    // Messages of a second domain would be out of the list's reach.
    if (po.domains.size() > 1)
        return fail(located(fileName, -1, QStringLiteral("more than one domain (%1, %2): a language is one list of strings")
                                              .arg(QString::fromUtf8(po.domains[0]), QString::fromUtf8(po.domains[1]))));

    InterchangeDocument &doc = out.document;
    // Header first: it names the charset of every other string.
    Charset charset;
    const PoEntry *header = nullptr;
    for (const PoEntry &e : po.entries)
        if (!e.obsolete && !e.hasMsgctxt && e.msgid.isEmpty()) {
            header = &e;
            break;
        }
    if (header) {
        const QByteArray text = headerText(*header);
        const QString name = headerCharsetName(text);
        if (!charset.open(name))
            return fail(located(fileName, po.entries.front().line,
                                QStringLiteral("unknown charset \"%1\"").arg(name.trimmed())));
        if (const char *key = undecodableOwnField(text, charset))
            return fail(located(fileName, header->line,
                                QStringLiteral("header field \"%1\" is not valid in the file's charset")
                                    .arg(QLatin1String(key))));
        auto field = [&](const char *key, QString &value) {
            const auto v = headerField(text, key);
            return v && charset.decode(*v, value);
        };
        QString code, id, name2;
        field("Language", code);
        doc.languageCode = code.trimmed();
        const bool hasId = field(HeaderLanguageId, id);
        doc.hasLanguageName = field(HeaderLanguageName, name2);
        doc.languageName = name2;
        if (hasId && !id.isEmpty()) {
            doc.languageId = id;
            doc.hasLanguageId = true;
        } else if (const QString mapped = LanguageCodes::languageIdForCode(doc.languageCode); !mapped.isEmpty()) {
            doc.languageId = mapped;
            doc.hasLanguageId = true;
        } else if (hasId) {
            doc.hasLanguageId = true;
        }
        // Every other field, in order, for the next write.
        for (const QByteArray &lineBytes : text.split('\n')) {
            if (lineBytes.isEmpty())
                continue;
            const QString line = lenient(charset, lineBytes);
            const qsizetype colon = line.indexOf(u':');
            const QString key = colon < 0 ? line : line.left(colon);
            if (isOwnHeaderField(key))
                continue;
            QString value;
            if (colon >= 0) {
                value = line.mid(colon + 1);
                if (value.startsWith(u' '))
                    value.remove(0, 1);
                if (value.isNull())
                    value = QLatin1String("");
            }
            doc.otherHeaderFields.append({key, value});
        }
        doc.headerComments = lenientList(charset, header->translatorComments);
    }

    doc.units.reserve(qsizetype(po.entries.size()));
    auto repeated = [&]() -> std::optional<QString> {
        if (const auto twice = firstRepeatedId(doc.units))
            return located(fileName, doc.units[twice->second].line,
                           QStringLiteral("ID \"%1\" occurs twice (first at line %2)")
                               .arg(doc.units[twice->second].id)
                               .arg(doc.units[twice->first].line));
        return std::nullopt;
    };
    // A fault of a unit comes after any repeated ID before it.
    auto failUnit = [&](long long line, const QString &text) {
        const std::optional<QString> earlier = repeated();
        return fail(earlier ? *earlier : located(fileName, line, text));
    };
    for (const PoEntry &e : po.entries) {
        if (&e == header)
            continue;
        if (e.obsolete) {
            // gettext's tools keep these aside and so do we: they are
            // never merged, so a text they cannot decode does not refuse
            // the file.
            InterchangeUnit unit;
            unit.line = int(e.line);
            unit.id = lenient(charset, e.msgctxt);
            unit.source = InterchangeText::toTable(lenient(charset, e.msgid));
            const qsizetype nul = e.msgstr.indexOf('\0');
            unit.target = InterchangeText::toTable(lenient(charset, nul >= 0 ? e.msgstr.left(nul) : e.msgstr));
            if (e.hasMsgidPlural) {
                unit.pluralSource = InterchangeText::toTable(lenient(charset, e.msgidPlural));
                if (unit.pluralSource.isNull())
                    unit.pluralSource = QLatin1String("");
                QByteArray forms = e.msgstr;
                forms.chop(1); // each form ends with NUL
                for (const QByteArray &form : forms.split('\0'))
                    unit.pluralTargets.append(InterchangeText::toTable(lenient(charset, form)));
            }
            unit.needsReview = e.fuzzy;
            if (e.hasPreviousMsgid)
                unit.previousSource = InterchangeText::toTable(lenient(charset, e.previousMsgid));
            keepAnnotations(unit, e, charset);
            doc.obsoleteUnits.append(std::move(unit));
            continue;
        }
        InterchangeUnit unit;
        QString error;
        switch (unitFromEntry(e, charset, true, unit, error)) {
        case EntryUse::Skip:
            continue;
        case EntryUse::Fault:
            return failUnit(e.line, error);
        case EntryUse::Unit:
            doc.units.append(std::move(unit));
        }
    }
    // One ID, one unit: the second of a pair is the fault, named with the
    // line of the first.
    if (const std::optional<QString> twice = repeated())
        return fail(*twice);
    return out;
}

bool readPoUnits(const QString &fileName, const std::function<void(InterchangeUnit &&)> &take)
{
    // Anything but a regular file is left to the reading that stands.
    QByteArray bytes;
    if (!readRegularFileBytes(fileName, bytes))
        return false;
    Charset charset;
    bool haveHeader = false;
    IdSet ids;
    InterchangeUnit unit;
    const bool parsed = streamPoEntries(bytes, [&](PoEntry &&e) {
        if (e.domain != 0)
            return false; // a second domain: refused by the whole read
        if (e.obsolete)
            return true; // never merged, and decoded leniently: nothing to check
        if (!haveHeader) {
            // A header after an entry would change how that entry decodes.
            if (e.hasMsgctxt || !e.msgid.isEmpty())
                return false;
            const QByteArray text = headerText(e);
            if (!charset.open(headerCharsetName(text)) || undecodableOwnField(text, charset))
                return false;
            haveHeader = true;
            return true;
        }
        QString error;
        if (unitFromEntry(e, charset, false, unit, error) != EntryUse::Unit || ids.seenOrAdd(unit.id))
            return false;
        take(std::move(unit));
        unit = InterchangeUnit();
        return true;
    });
    return parsed && haveHeader;
}

namespace {

// The first refusal of the document's header, boxes and obsolete units and
// the units the walk gives, and of a missing line breaker.
Result checkPo(const InterchangeDocument &document, const UnitWalk &units, const InterchangeWriteOptions &options)
{
    auto check = [](const QString &text, bool headerValue, const QString &what) -> Result {
        if (const auto bad = unwritableInPo(text, headerValue))
            return Result::failure(QStringLiteral("%1 holds %2, which a PO file cannot carry").arg(what, codePoint(*bad)));
        return Result::success();
    };
    if (Result r = check(document.languageId, true, QStringLiteral("The language ID")); !r)
        return r;
    if (Result r = check(document.languageName, true, QStringLiteral("The language name")); !r)
        return r;
    for (const auto &field : document.otherHeaderFields) {
        if (Result r = check(field.first + field.second, true, QStringLiteral("The header field \"%1\"").arg(field.first)); !r)
            return r;
        if (field.first.isEmpty() || (!field.second.isNull() && field.first.contains(u':')))
            return Result::failure(QStringLiteral("The header field \"%1\" has no name a PO header can carry").arg(field.first));
    }
    for (const QString &c : document.headerComments)
        if (Result r = checkComment(c, QStringLiteral("A comment of the header")); !r)
            return r;
    if (Result r = units(checkUnit); !r)
        return r;
    if (!options.templateOnly)
        for (const InterchangeUnit &u : document.obsoleteUnits)
            if (Result r = checkUnit(u); !r)
                return r;
    QString whyNot;
    if (!widthLineBreaks(&whyNot))
        return Result::failure(QStringLiteral("The line breaking library cannot be loaded to write a PO file"), whyNot);
    return Result::success();
}

// The PO file of what checkPo passed, written to device as it is made.
Result writePo(const InterchangeDocument &document, const UnitWalk &units, const InterchangeWriteOptions &options,
               QIODevice &device)
{
    QByteArray header;
    bool ownProject = false;
    if (!options.originalName.isEmpty()) {
        header += QByteArray(HeaderProject) + ": " + options.originalName.toUtf8() + '\n';
        ownProject = true;
    }
    header += "MIME-Version: 1.0\n"
              "Content-Type: text/plain; charset=UTF-8\n"
              "Content-Transfer-Encoding: 8bit\n";
    if (!options.templateOnly) {
        header += "Language: " + LanguageCodes::codeForLanguageId(document.languageId).toUtf8() + '\n';
        if (document.hasLanguageId)
            header += QByteArray(HeaderLanguageId) + ": " + document.languageId.toUtf8() + '\n';
        if (document.hasLanguageName)
            header += QByteArray(HeaderLanguageName) + ": " + document.languageName.toUtf8() + '\n';
    } else {
        header += "Language: \n";
    }
    for (const auto &[key, value] : document.otherHeaderFields) {
        if (isOwnHeaderField(key) || (ownProject && key == QLatin1String(HeaderProject)))
            continue;
        header += key.toUtf8();
        if (!value.isNull())
            header += ": " + value.toUtf8();
        header += '\n';
    }

    UnitsOutput output(device);
    QByteArray &out = output.block();
    PoWriter w(out, widthLineBreaks(nullptr));
    if (!options.templateOnly)
        w.comments("#", document.headerComments, false);
    w.string("", "msgid", QByteArray());
    w.string("", "msgstr", header);
    const Result written = units([&](const InterchangeUnit &u) {
        out.append('\n');
        writeUnit(w, out, u, options.templateOnly, false);
        return output.pieceDone() ? Result::success() : Result::failure({});
    });
    if (!written)
        return written;
    if (!options.templateOnly)
        for (const InterchangeUnit &u : document.obsoleteUnits) {
            out.append('\n');
            writeUnit(w, out, u, false, true);
            if (!output.pieceDone())
                return Result::failure({});
        }
    return output.finish() ? Result::success() : Result::failure({});
}

} // namespace

const UnitsForm &poForm()
{
    static constexpr UnitsForm form{checkPo, writePo};
    return form;
}

Result buildPo(const InterchangeDocument &document, const InterchangeWriteOptions &options, QByteArray &bytes)
{
    return buildUnits(poForm(), document, walkUnits(document), options, bytes);
}

Result savePoFile(const QString &fileName, const InterchangeDocument &document, const InterchangeWriteOptions &options)
{
    return saveUnits(poForm(), fileName, document, walkUnits(document), options);
}

Result savePoFile(const QString &fileName, const RecordTable &table, const QString &languageId,
                  const QString &languageName, const InterchangeWriteOptions &options)
{
    return saveTableUnits(poForm(), fileName, table, languageId, languageName, options);
}
