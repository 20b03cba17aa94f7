#include "interchange/PoFile.h"
#include "common/WholeFile.h"
#include "interchange/LanguageCodes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gettext-po.h>
#include <unicode/ucnv.h>

#include <csetjmp>
#include <cstdarg>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char *const HeaderLanguageId = "X-Qentra-Language-ID";
const char *const HeaderLanguageName = "X-Qentra-Language-Name";

// ---- libgettextpo's error handler ------------------------------------------
//
// The handler has no user pointer, so the call in progress is found through a
// thread-local. A fatal error must not return into the library: the handler
// jumps back to the guard around the call. Only C frames of the library lie
// between the two, and the handler records the message before it jumps, so no
// object of ours is skipped; what the library had allocated for that call is
// lost, which is the library's documented contract for fatal errors.

struct PoProblem
{
    QString file;
    long long line = -1;
    QString text;
};

struct PoCall
{
    std::jmp_buf jump;
    std::vector<PoProblem> errors; // severity error or fatal, in order
};

thread_local PoCall *currentCall = nullptr;

void recordProblem(int severity, const char *filename, size_t lineno, const char *text)
{
    if (!currentCall || severity == PO_SEVERITY_WARNING)
        return;
    PoProblem p;
    if (filename)
        p.file = QString::fromLocal8Bit(filename);
    if (filename && lineno != size_t(-1))
        p.line = (long long)lineno;
    p.text = QString::fromUtf8(text ? text : "").trimmed();
    currentCall->errors.push_back(std::move(p));
}

extern "C" void poXerror(int severity, po_message_t, const char *filename, size_t lineno, size_t,
                         int, const char *text)
{
    recordProblem(severity, filename, lineno, text);
    if (severity == PO_SEVERITY_FATAL_ERROR && currentCall)
        std::longjmp(currentCall->jump, 1);
}

extern "C" void poXerror2(int severity, po_message_t, const char *filename1, size_t lineno1, size_t,
                          int, const char *text1, po_message_t, const char *, size_t, size_t, int,
                          const char *)
{
    // The second location names the first definition, which the library
    // does not know by line any more; the first carries the offending one.
    recordProblem(severity, filename1, lineno1, text1);
    if (severity == PO_SEVERITY_FATAL_ERROR && currentCall)
        std::longjmp(currentCall->jump, 1);
}

const po_xerror_handler poHandler = {poXerror, poXerror2};

// Runs one library call under the handler; false when it ended fatally.
// Kept free of objects with destructors between setjmp and the call.
bool guardedRead(PoCall &call, const char *path, po_file_t &out)
{
    currentCall = &call;
    if (setjmp(call.jump) != 0) {
        currentCall = nullptr;
        out = nullptr;
        return false;
    }
    out = po_file_read(path, &poHandler);
    currentCall = nullptr;
    return true;
}

bool guardedWrite(PoCall &call, po_file_t file, const char *path)
{
    currentCall = &call;
    if (setjmp(call.jump) != 0) {
        currentCall = nullptr;
        return false;
    }
    po_file_write(file, path, &poHandler);
    currentCall = nullptr;
    return true;
}

struct PoFileDeleter
{
    void operator()(struct po_file *f) const { po_file_free(f); }
};
using PoFilePtr = std::unique_ptr<struct po_file, PoFileDeleter>;

struct IteratorDeleter
{
    void operator()(struct po_message_iterator *it) const { po_message_iterator_free(it); }
};
using IteratorPtr = std::unique_ptr<struct po_message_iterator, IteratorDeleter>;

QString takeCString(char *s)
{
    if (!s)
        return {};
    QString out = QString::fromUtf8(s);
    free(s);
    return out;
}

// ---- reading -------------------------------------------------------------

// The line on which each message (obsolete ones aside) starts, in file order:
// its msgctxt line, else its msgid line. The library keeps messages in file
// order but not their lines, which our own checks need for their messages.
std::vector<long long> messageLines(const QByteArray &bytes)
{
    std::vector<long long> lines;
    long long lineNo = 0;
    long long pendingContext = -1;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        ++lineNo;
        QByteArrayView line(bytes.constData() + pos, end - pos);
        while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
            line = line.sliced(1);
        auto keyword = [&](QByteArrayView word) {
            return line.startsWith(word) && line.size() > word.size()
                && (line[word.size()] == ' ' || line[word.size()] == '\t' || line[word.size()] == '"');
        };
        if (keyword("msgctxt")) {
            pendingContext = lineNo;
        } else if (keyword("msgid")) {
            lines.push_back(pendingContext >= 0 ? pendingContext : lineNo);
            pendingContext = -1;
        }
        pos = end + 1;
    }
    return lines;
}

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

    bool decode(const char *s, QString &out)
    {
        const QByteArrayView bytes(s ? s : "");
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

// ---- writing -------------------------------------------------------------

// A character PO cannot carry: NUL, EOT (gettext's context separator), an
// unpaired surrogate, and a line break in a header value; returns it.
std::optional<char16_t> unwritableInPo(const QString &text, bool headerValue)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c == 4 || (headerValue && (c == u'\r' || c == u'\n')))
            return c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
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

// The library writes BEL, BS, VT and FF as \a \b \v \f; translate-toolkit
// reads those as two characters, so they go back to raw bytes, which every
// reader keeps. Only the quoted strings are touched; our writer puts no
// other text than flags in comments.
QByteArray rawControlEscapes(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    bool lineStart = true, comment = false, quoted = false;
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = in[i];
        if (c == '\n') {
            lineStart = true;
            comment = quoted = false;
            out += c;
            continue;
        }
        if (lineStart && c == '#')
            comment = true;
        lineStart = false;
        if (!comment && quoted && c == '\\' && i + 1 < n) {
            const char e = in[i + 1];
            const char raw = e == 'a' ? '\a' : e == 'b' ? '\b' : e == 'v' ? '\v' : e == 'f' ? '\f' : 0;
            if (raw) {
                out += raw;
            } else {
                out += c;
                out += e;
            }
            ++i;
            continue;
        }
        if (!comment && c == '"')
            quoted = !quoted;
        out += c;
    }
    return out;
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
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();

    PoCall call;
    po_file_t raw = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    const bool finished = guardedRead(call, path.constData(), raw);
    PoFilePtr po(raw);
    if (!call.errors.empty()) {
        const PoProblem &p = call.errors.front();
        return fail(located(fileName, p.line, p.text));
    }
    if (!finished || !po)
        return fail(QStringLiteral("Cannot read \"%1\"").arg(fileName));

    const std::vector<long long> lines = messageLines(bytes);
    InterchangeDocument &doc = out.document;
    // Messages of a second domain would be out of the iterator's reach.
    if (const char *const *domains = po_file_domains(po.get()); domains && domains[0] && domains[1])
        return fail(located(fileName, -1, QStringLiteral("more than one domain (%1, %2): a language is one list of strings")
                                              .arg(QString::fromUtf8(domains[0]), QString::fromUtf8(domains[1]))));

    // Header first: it names the charset of every other string.
    Charset charset;
    if (const char *header = po_file_domain_header(po.get(), nullptr)) {
        const QString contentType = takeCString(po_header_field(header, "Content-Type"));
        const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
        const QString name = at >= 0 ? contentType.mid(at + 8).section(u';', 0, 0) : QString();
        if (!charset.open(name))
            return fail(located(fileName, lines.empty() ? -1 : lines.front(),
                                QStringLiteral("unknown charset \"%1\"").arg(name.trimmed())));
        auto field = [&](const char *key, QString &value) {
            char *v = po_header_field(header, key);
            if (!v)
                return false;
            const bool ok = charset.decode(v, value);
            free(v);
            return ok;
        };
        QString code, id, name2;
        field("Language", code);
        doc.languageCode = code.trimmed();
        const bool hasId = field(HeaderLanguageId, id);
        doc.hasLanguageName = field(HeaderLanguageName, name2);
        doc.languageName = name2;
        // The library drops the one space after the colon and nothing else,
        // so the boxes come back with their own spaces.
        if (hasId && !id.isEmpty()) {
            doc.languageId = id;
            doc.hasLanguageId = true;
        } else if (const QString mapped = LanguageCodes::languageIdForCode(doc.languageCode); !mapped.isEmpty()) {
            doc.languageId = mapped;
            doc.hasLanguageId = true;
        } else if (hasId) {
            doc.hasLanguageId = true;
        }
    }

    IteratorPtr it(po_message_iterator(po.get(), nullptr));
    QHash<QString, long long> firstLine;
    size_t index = 0; // position among the non-obsolete messages
    while (po_message_t m = po_next_message(it.get())) {
        if (po_message_is_obsolete(m))
            continue;
        const long long line = index < lines.size() ? lines[index] : -1;
        ++index;
        const char *ctx = po_message_msgctxt(m);
        const char *msgid = po_message_msgid(m);
        if (!ctx && msgid && !*msgid)
            continue; // the header
        if (!ctx)
            return fail(located(fileName, line, QStringLiteral("message without msgctxt (the string ID)")));
        if (po_message_msgid_plural(m))
            return fail(located(fileName, line, QStringLiteral("plural message: a string ID holds one text")));
        InterchangeUnit unit;
        QString source, target;
        if (!charset.decode(ctx, unit.id) || !charset.decode(msgid, source)
            || !charset.decode(po_message_msgstr(m), target))
            return fail(located(fileName, line, QStringLiteral("text is not valid in the file's charset")));
        if (const auto first = firstLine.constFind(unit.id); first != firstLine.constEnd())
            return fail(located(fileName, line,
                                QStringLiteral("ID \"%1\" occurs twice (first at line %2)").arg(unit.id).arg(*first)));
        firstLine.insert(unit.id, line);
        unit.source = InterchangeText::toTable(source);
        unit.target = InterchangeText::toTable(target);
        unit.needsReview = po_message_is_fuzzy(m) != 0;
        doc.units.append(std::move(unit));
    }
    return out;
}

Result buildPo(const InterchangeDocument &document, const InterchangeWriteOptions &options, QByteArray &bytes)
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
    for (const InterchangeUnit &u : document.units) {
        const QString what = QStringLiteral("The text of ID \"%1\"").arg(u.id);
        if (Result r = check(u.id, false, QStringLiteral("ID \"%1\"").arg(u.id)); !r)
            return r;
        if (Result r = check(u.source, false, what); !r)
            return r;
        if (Result r = check(u.target, false, what); !r)
            return r;
    }

    PoFilePtr po(po_file_create());
    IteratorPtr it(po_message_iterator(po.get(), nullptr));

    QByteArray header;
    if (!options.originalName.isEmpty())
        header += "Project-Id-Version: " + options.originalName.toUtf8() + '\n';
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
    po_message_t headerMessage = po_message_create();
    po_message_set_msgid(headerMessage, "");
    po_message_set_msgstr(headerMessage, header.constData());
    po_message_insert(it.get(), headerMessage);

    for (const InterchangeUnit &u : document.units) {
        po_message_t m = po_message_create();
        po_message_set_msgctxt(m, u.id.toUtf8().constData());
        po_message_set_msgid(m, InterchangeText::toExchange(u.source).toUtf8().constData());
        const bool translated = !options.templateOnly && !u.target.isEmpty();
        po_message_set_msgstr(m, translated ? InterchangeText::toExchange(u.target).toUtf8().constData() : "");
        if (translated && u.needsReview)
            po_message_set_fuzzy(m, 1);
        po_message_insert(it.get(), m);
    }
    it.reset();

    // The library writes to a named file only: a private temporary one.
    QTemporaryDir dir;
    if (!dir.isValid())
        return Result::failure(QStringLiteral("Cannot create a temporary folder: %1").arg(dir.errorString()));
    const QString tempName = dir.filePath(QStringLiteral("out.po"));
    PoCall call;
    const QByteArray path = QFile::encodeName(tempName);
    const bool finished = guardedWrite(call, po.get(), path.constData());
    if (!finished || !call.errors.empty())
        return Result::failure(call.errors.empty() ? QStringLiteral("The PO file cannot be written")
                                                   : call.errors.front().text);
    QFile temp(tempName);
    if (!temp.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("The PO file cannot be written: %1").arg(temp.errorString()));
    bytes = rawControlEscapes(temp.readAll());
    return Result::success();
}

Result savePoFile(const QString &fileName, const InterchangeDocument &document, const InterchangeWriteOptions &options)
{
    QByteArray bytes;
    if (Result r = buildPo(document, options, bytes); !r)
        return r;
    return writeWholeFile(fileName, bytes);
}

Result savePoFile(const QString &fileName, const RecordTable &table, const QString &languageId,
                  const QString &languageName, const InterchangeWriteOptions &options)
{
    const InterchangeRead doc = documentFromTable(table, languageId, languageName, options.templateOnly);
    if (!doc.result)
        return doc.result;
    return savePoFile(fileName, doc.document, options);
}
