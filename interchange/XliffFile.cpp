#include "interchange/XliffFile.h"
#include "common/FileBytes.h"
#include "common/WholeFile.h"
#include "interchange/IdSet.h"
#include "interchange/LanguageCodes.h"
#include "interchange/XmlSubsetReader.h"
#include "records/LineBreaks.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr QLatin1StringView operator""_l1(const char *s, std::size_t n)
{
    return QLatin1StringView(s, qsizetype(n));
}

const QString XliffNamespace11 = QStringLiteral("urn:oasis:names:tc:xliff:document:1.1");
const QString SourceName = QStringLiteral("source");
const QString TargetName = QStringLiteral("target");

// Inline names of the characters written as <ph>; see InterchangeText.
struct ControlName
{
    char16_t c;
    const char *name;
    const char *content; // what lconvert reads back as the character
};
const ControlName controlNames[] = {
    {0x07, "bel", "\\a"}, {0x08, "bs", "\\b"}, {0x09, "tab", nullptr}, {0x0A, "lf", nullptr},
    {0x0B, "vt", "\\v"},  {0x0C, "ff", "\\f"}, {0x0D, "cr", nullptr},
};

bool needsInline(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

// A character XML cannot carry even as an inline element: an unpaired
// surrogate. Returns its position or -1.
qsizetype unpairedSurrogate(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return i;
    }
    return -1;
}

// Attribute values (IDs, boxes) have no inline element to fall back on.
bool fitsAttribute(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (needsInline(c) && c != u'\r')
            return false;
    }
    return unpairedSurrogate(text) < 0;
}

QString hexName(char16_t c)
{
    return QStringLiteral("0x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
}

void writeSegment(QXmlStreamWriter &w, const QString &name, const QString &tableText, const QString &state = {})
{
    const QString text = InterchangeText::toExchange(tableText);
    w.writeStartElement(name);
    if (!state.isEmpty())
        w.writeAttribute(QStringLiteral("state"), state);
    int ph = 0;
    qsizetype runStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !needsInline(text[i].unicode()))
            continue;
        if (i > runStart)
            w.writeCharacters(text.mid(runStart, i - runStart));
        runStart = i + 1;
        if (i == n)
            break;
        const char16_t c = text[i].unicode();
        const ControlName *known = nullptr;
        for (const ControlName &cn : controlNames)
            if (cn.c == c)
                known = &cn;
        w.writeStartElement(QStringLiteral("ph"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("ph%1").arg(++ph));
        w.writeAttribute(QStringLiteral("ctype"),
                         QStringLiteral("x-ch-") + (known ? QString::fromLatin1(known->name) : hexName(c)));
        if (c == u'\r')
            w.writeEntityReference(QStringLiteral("#13"));
        else if (known && known->content)
            w.writeCharacters(QString::fromLatin1(known->content));
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Elements of a unit we do not interpret, as they were read.
void writeKept(QXmlStreamWriter &w, const QList<XmlEvent> &events)
{
    for (const XmlEvent &e : events) {
        switch (e.kind) {
        case XmlEvent::Start:
            for (const QXmlStreamNamespaceDeclaration &ns : e.namespaceDeclarations) {
                if (ns.prefix().isEmpty())
                    w.writeDefaultNamespace(ns.namespaceUri().toString());
                else
                    w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            }
            w.writeStartElement(e.namespaceUri, e.name);
            for (const QXmlStreamAttribute &a : e.attributes)
                w.writeAttribute(a);
            break;
        case XmlEvent::End:
            w.writeEndElement();
            break;
        case XmlEvent::Text:
            w.writeCharacters(e.text);
            break;
        }
    }
}

std::optional<char16_t> controlFromCtype(QStringView ctype)
{
    if (!ctype.startsWith(u"x-ch-"))
        return std::nullopt;
    const QStringView name = ctype.sliced(5);
    for (const ControlName &cn : controlNames)
        if (name == QLatin1String(cn.name))
            return cn.c;
    if (name.startsWith(u"0x") && name.size() >= 3 && name.size() <= 6) {
        bool ok = false;
        const uint v = name.sliced(2).toUInt(&ok, 16);
        if (ok && v <= 0xFFFF && !QChar::isSurrogate(v))
            return char16_t(v);
    }
    return std::nullopt;
}

bool isXliffNamespace(QStringView ns)
{
    return ns == XliffNamespace || ns == XliffNamespace11;
}

const QXmlStreamAttribute &qtAttribute(const QXmlStreamAttribute &a)
{
    return a;
}
QXmlStreamAttribute qtAttribute(const XmlSubsetReader::Attribute &a)
{
    return a.toQt();
}
const QXmlStreamAttributes &qtAttributes(const QXmlStreamAttributes &a)
{
    return a;
}
QXmlStreamAttributes qtAttributes(const XmlSubsetReader::Attributes &a)
{
    return a.toQt();
}

// How many "<trans-unit" the bytes hold: an upper bound of the units.
qsizetype countUnitTags(QByteArrayView bytes)
{
    static const char tag[] = "<trans-unit";
    constexpr size_t length = sizeof tag - 1;
    qsizetype count = 0;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (size_t(end - p) >= length) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p) - length + 1));
        if (!p)
            break;
        if (std::memcmp(p + 1, tag + 1, length - 1) == 0) {
            ++count;
            p += length;
        } else {
            ++p;
        }
    }
    return count;
}

// Reads with XmlReader: QXmlStreamReader, which reads every document, or
// XmlSubsetReader, which reads the usual ones faster and gives up on the
// rest; the same rules either way.
template<class XmlReader>
class XliffReader
{
public:
    XliffReader(const QByteArray &bytes, const QString &fileName) : m_r(bytes), m_bytes(bytes), m_fileName(fileName)
    {
    }

    // Each unit goes to take as soon as it is read, with no document kept
    // and its target checked but not kept.
    void takeUnits(const std::function<void(InterchangeUnit &&)> &take) { m_take = &take; }

    InterchangeRead read()
    {
        if (!m_take)
            reserveUnits(m_bytes);
        InterchangeRead out;
        if (!parse()) {
            out.result = Result::failure(m_error);
            return out;
        }
        resolveBoxes();
        out.document = std::move(m_doc);
        return out;
    }

private:
    void reserveUnits(const QByteArray &bytes)
    {
        // The units sized once rather than moved as they grow. The count of
        // unit tags bounds them; the cap keeps a file of little but such
        // tags (in comments, say) from reserving more than its own size: a
        // unit as our writer writes it takes well over 256 bytes.
        const qsizetype tags = countUnitTags(bytes);
        m_doc.units.reserve(std::min(tags, bytes.size() / 256));
    }

    bool fail(qint64 line, const QString &what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1:%2: %3").arg(m_fileName).arg(line).arg(what);
        return false;
    }
    bool xmlError() { return fail(m_r.lineNumber(), m_r.errorString()); }

    bool parse()
    {
        if (!m_r.readNextStartElement())
            return m_r.hasError() ? xmlError() : fail(m_r.lineNumber(), QStringLiteral("no XLIFF root element"));
        if (m_r.name() != "xliff"_l1 || !isXliffNamespace(m_r.namespaceUri()))
            return fail(m_r.lineNumber(), QStringLiteral("root element <%1> is not an XLIFF 1.2 <xliff>")
                                              .arg(m_r.qualifiedName().toString()));
        // translate="no" of the enclosing groups, innermost last.
        std::vector<bool> groupLocked;
        while (!m_r.atEnd()) {
            const auto token = m_r.readNext();
            if (token == QXmlStreamReader::EntityReference)
                return undeclaredEntity();
            if (token == QXmlStreamReader::EndElement) {
                if (isXliffNamespace(m_r.namespaceUri()) && m_r.name() == "group"_l1 && !groupLocked.empty())
                    groupLocked.pop_back();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const bool ours = isXliffNamespace(m_r.namespaceUri());
            const auto name = m_r.name();
            const bool outerLock = !groupLocked.empty() && groupLocked.back();
            if (ours && name == "file"_l1) {
                if (!readFileAttributes())
                    return false;
            } else if (ours && name == "group"_l1) {
                groupLocked.push_back(outerLock || m_r.attributes().value("translate"_l1) == "no"_l1);
            } else if (ours && name == "trans-unit"_l1) {
                if (!readUnit(outerLock))
                    return false;
            } else if (!ours || name != "body"_l1) {
                m_r.skipCurrentElement(); // header, bin-unit, foreign elements
            }
        }
        if (m_r.hasError())
            return xmlError();
        return true;
    }

    // A reference to an entity the document does not declare (possible
    // when it names an external DTD, which is never fetched): its text is
    // unknown, and dropping it would change the translation.
    bool undeclaredEntity()
    {
        return fail(m_r.lineNumber(), QStringLiteral("entity &%1; is not declared in the document")
                                          .arg(m_r.name().toString()));
    }

    bool readFileAttributes()
    {
        const auto &a = m_r.attributes();
        const QString target = a.value("target-language"_l1).toString();
        if (m_seenFile) {
            // One file is one language; units of another would be merged
            // into the wrong one.
            if (target != m_doc.languageCode)
                return fail(m_r.lineNumber(), QStringLiteral("<file> for target-language \"%1\" after one for \"%2\": a "
                                                             "language file holds one language")
                                                  .arg(target, m_doc.languageCode));
            return true; // the first <file> names the languages
        }
        m_seenFile = true;
        m_doc.languageCode = target;
        m_doc.sourceLanguageCode = a.value("source-language"_l1).toString();
        const QStringView idValue = a.value(QentraXliffNamespace, "language-id"_l1);
        m_hasIdAttribute = !idValue.isNull();
        m_idAttribute = idValue.toString();
        const QStringView nameValue = a.value(QentraXliffNamespace, "language-name"_l1);
        m_doc.hasLanguageName = !nameValue.isNull();
        m_doc.languageName = nameValue.toString();
        return true;
    }

    void resolveBoxes()
    {
        if (m_hasIdAttribute && !m_idAttribute.isEmpty()) {
            m_doc.languageId = m_idAttribute;
            m_doc.hasLanguageId = true;
        } else if (const QString mapped = LanguageCodes::languageIdForCode(m_doc.languageCode); !mapped.isEmpty()) {
            m_doc.languageId = mapped;
            m_doc.hasLanguageId = true;
        } else {
            m_doc.hasLanguageId = m_hasIdAttribute;
        }
    }

    bool readUnit(bool groupLocked)
    {
        const qint64 line = m_r.lineNumber();
        const auto &a = m_r.attributes();
        InterchangeUnit unit;
        unit.line = int(std::min<qint64>(line, std::numeric_limits<int>::max()));
        // resname names the resource; id only has to be unique in the file,
        // and tools number their units with it.
        const QStringView resname = a.value("resname"_l1);
        unit.id = (resname.isEmpty() ? a.value("id"_l1) : resname).toString();
        if (unit.id.isEmpty())
            return fail(line, QStringLiteral("<trans-unit> without id"));
        m_unitId = unit.id;
        unit.locked = groupLocked || a.value("translate"_l1) == "no"_l1;
        for (const auto &attr : a) {
            const bool read = attr.namespaceUri().isEmpty()
                && (attr.name() == "id"_l1 || attr.name() == "resname"_l1 || attr.name() == "approved"_l1
                    || attr.name() == "translate"_l1);
            const bool space = attr.qualifiedName() == "xml:space"_l1;
            if (!read && !space)
                unit.preservedAttributes.append(qtAttribute(attr));
        }
        const bool approvedNo = a.value("approved"_l1) == "no"_l1;
        bool hasSource = false;
        bool hasTarget = false;
        while (!m_r.atEnd()) {
            const auto token = m_r.readNext();
            if (token == QXmlStreamReader::EntityReference)
                return undeclaredEntity();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const bool ours = isXliffNamespace(m_r.namespaceUri());
            if (ours && m_r.name() == "source"_l1 && !hasSource) {
                hasSource = true;
                if (!readSegment(&unit.source, SourceName))
                    return false;
            } else if (ours && m_r.name() == "target"_l1 && !hasTarget) {
                hasTarget = true;
                // Decided before the segment is read: the attribute views
                // last only while the reader stands on this start tag.
                const auto &targetAttributes = m_r.attributes();
                const QStringView state = targetAttributes.value("state"_l1);
                unit.needsReview = state.isEmpty() ? approvedNo : (state.startsWith(u"needs-") || state == u"new");
                if (!readSegment(m_take ? nullptr : &unit.target, TargetName))
                    return false;
            } else {
                // Notes, alternatives, context groups, other tools' elements:
                // not ours to interpret, kept to be written back.
                const bool note = ours && m_r.name() == "note"_l1;
                QString noteText;
                if (!keepElement(unit.preservedXml, note ? &noteText : nullptr))
                    return false;
                if (note)
                    unit.notes << noteText;
            }
        }
        if (m_r.hasError())
            return xmlError();
        if (!hasSource)
            return fail(line, QStringLiteral("<trans-unit id=\"%1\"> has no <source>").arg(unit.id));
        if (m_ids.seenOrAdd(unit.id))
            return fail(line, QStringLiteral("ID \"%1\" occurs twice (first at line %2)").arg(unit.id).arg(firstLine(unit.id)));
        if (unit.target.isEmpty())
            unit.needsReview = false;
        if (m_take)
            (*m_take)(std::move(unit));
        else
            m_doc.units.append(std::move(unit));
        return true;
    }

    // Where a unit already read gave the ID: asked only on an error, so a
    // search rather than a table kept for every unit.
    int firstLine(const QString &id) const
    {
        for (const InterchangeUnit &u : m_doc.units)
            if (u.id == id)
                return u.line;
        return 0;
    }

    // The element the reader stands on, to its end tag, as events; the text
    // it holds goes to text when asked for.
    bool keepElement(QList<XmlEvent> &events, QString *text)
    {
        int depth = 0;
        for (;;) {
            const auto token = depth == 0 ? QXmlStreamReader::StartElement : m_r.readNext();
            switch (token) {
            case QXmlStreamReader::StartElement: {
                XmlEvent e;
                e.kind = XmlEvent::Start;
                e.namespaceUri = m_r.namespaceUri().toString();
                e.name = m_r.name().toString();
                e.attributes = qtAttributes(m_r.attributes());
                e.namespaceDeclarations = m_r.namespaceDeclarations();
                events.append(std::move(e));
                ++depth;
                break;
            }
            case QXmlStreamReader::EndElement: {
                XmlEvent e;
                e.kind = XmlEvent::End;
                events.append(std::move(e));
                if (--depth == 0)
                    return true;
                break;
            }
            case QXmlStreamReader::Characters: {
                if (text)
                    *text += m_r.text();
                // Text is kept as one piece however the reader splits it
                // (around comments, say): it is written back the same.
                if (!events.isEmpty() && events.back().kind == XmlEvent::Text) {
                    events.back().text += m_r.text();
                    break;
                }
                XmlEvent e;
                e.kind = XmlEvent::Text;
                e.text = m_r.text().toString();
                events.append(std::move(e));
                break;
            }
            case QXmlStreamReader::EntityReference:
                return undeclaredEntity();
            case QXmlStreamReader::Invalid:
                return xmlError();
            default:
                break; // comments and processing instructions are not content
            }
            if (m_r.atEnd())
                return m_r.hasError() ? xmlError() : fail(m_r.lineNumber(), QStringLiteral("unexpected end of file"));
        }
    }

    // Appends a piece of segment text in the table's form, in one pass: a
    // CR LF inside the piece is one line break, and every line break becomes
    // the table's escape.
    static void appendTableText(QString &out, QStringView chunk)
    {
        const QChar *data = chunk.data();
        qsizetype runStart = 0;
        // Only an LF starts a change; the CR right before one is dropped.
        for (qsizetype lf = chunk.indexOf(u'\n'); lf >= 0; lf = chunk.indexOf(u'\n', runStart)) {
            const qsizetype runEnd = lf > runStart && data[lf - 1] == u'\r' ? lf - 1 : lf;
            out.append(data + runStart, runEnd - runStart);
            out += LineBreaks::Escaped;
            runStart = lf + 1;
        }
        out.append(data + runStart, chunk.size() - runStart);
    }

    // The text of <source> or <target>, in the table's form, into out
    // unless out is null; the reader stands on its start tag and ends on its
    // end tag.
    bool readSegment(QString *out, const QString &segment)
    {
        QString text;
        const bool keep = out != nullptr;
        int depth = 0; // open <mrk> inside the segment
        // A CR written as a character reference right before a line break
        // is the CR LF of a Windows text: one line break. (A literal CR LF
        // already reaches us as LF; a CR placeholder stays a CR.)
        bool crFromText = false;
        while (!m_r.atEnd()) {
            const auto token = m_r.readNext();
            if (token == QXmlStreamReader::Characters) {
                const QStringView chunk = m_r.text();
                if (chunk.isEmpty())
                    continue;
                // The CR ending the previous piece is the last character
                // written, as a CR is never escaped.
                if (keep) {
                    if (crFromText && chunk.front() == u'\n')
                        text.chop(1);
                    appendTableText(text, chunk);
                }
                crFromText = chunk.back() == u'\r';
                continue;
            }
            crFromText = false;
            if (token == QXmlStreamReader::EntityReference)
                return undeclaredEntity();
            if (token == QXmlStreamReader::StartElement) {
                const auto name = m_r.name();
                if (name == "mrk"_l1) {
                    ++depth;
                } else if (name == "ph"_l1) {
                    const auto c = controlFromCtype(m_r.attributes().value("ctype"_l1));
                    if (!c)
                        return fail(m_r.lineNumber(),
                                    QStringLiteral("<trans-unit id=\"%1\">: <ph> in <%2> is not a character placeholder (ctype x-ch-...)")
                                        .arg(m_unitId, segment));
                    if (keep && *c == u'\n')
                        text += LineBreaks::Escaped; // x-ch-lf is a line break too
                    else if (keep)
                        text += QChar(*c);
                    m_r.skipCurrentElement();
                } else {
                    return fail(m_r.lineNumber(),
                                QStringLiteral("<trans-unit id=\"%1\">: inline element <%2> in <%3> cannot be held as text")
                                    .arg(m_unitId, name.toString(), segment));
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        if (m_r.hasError())
            return xmlError();
        if (keep)
            *out = std::move(text);
        return true;
    }

    XmlReader m_r;
    const QByteArray &m_bytes;
    const std::function<void(InterchangeUnit &&)> *m_take = nullptr;
    QString m_fileName;
    QString m_error;
    InterchangeDocument m_doc;
    IdSet m_ids;
    QString m_unitId; // of the unit being read, for messages
    bool m_seenFile = false;
    bool m_hasIdAttribute = false;
    QString m_idAttribute;
};

} // namespace

InterchangeRead readXliffBytes(const QByteArray &bytes, const QString &nameForMessage)
{
    // The fast reader first; whatever it does not take, or finds wrong, is
    // read again by QXmlStreamReader, whose answer and message stand.
    InterchangeRead fast = XliffReading::readWithSubsetReader(bytes, nameForMessage);
    if (fast.result)
        return fast;
    return XliffReading::readWithQtReader(bytes, nameForMessage);
}

bool readXliffUnits(const QString &fileName, const std::function<void(InterchangeUnit &&)> &take)
{
    // Anything but a regular file is left to the reading that stands.
    QByteArray bytes;
    if (!readRegularFileBytes(fileName, bytes))
        return false;
    XliffReader<XmlSubsetReader> reader(bytes, fileName);
    reader.takeUnits(take);
    return bool(reader.read().result);
}

InterchangeRead XliffReading::readWithSubsetReader(const QByteArray &bytes, const QString &nameForMessage)
{
    return XliffReader<XmlSubsetReader>(bytes, nameForMessage).read();
}

InterchangeRead XliffReading::readWithQtReader(const QByteArray &bytes, const QString &nameForMessage)
{
    return XliffReader<QXmlStreamReader>(bytes, nameForMessage).read();
}

InterchangeRead readXliffFile(const QString &fileName)
{
    QFile file(fileName);
    InterchangeRead out;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        out.result = Result::failure(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
        return out;
    }
    QByteArray bytes;
    if (const QString error = readFileBytes(file, bytes); !error.isEmpty()) {
        out.result = Result::failure(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, error));
        return out;
    }
    return readXliffBytes(bytes, fileName);
}

namespace {

// The first refusal of the document's boxes and the units the walk gives.
Result checkXliff(const InterchangeDocument &document, const UnitWalk &units, const InterchangeWriteOptions &options)
{
    if (!options.templateOnly) {
        if (!fitsAttribute(document.languageId))
            return Result::failure(QStringLiteral("The language ID holds a character an XLIFF attribute cannot carry"));
        if (!fitsAttribute(document.languageName))
            return Result::failure(QStringLiteral("The language name holds a character an XLIFF attribute cannot carry"));
    }
    return units([](const InterchangeUnit &u) {
        if (!fitsAttribute(u.id))
            return Result::failure(QStringLiteral("ID \"%1\" holds a character an XLIFF attribute cannot carry").arg(u.id));
        for (const QString *t : {&u.source, &u.target}) {
            const qsizetype at = unpairedSurrogate(*t);
            if (at >= 0)
                return Result::failure(QStringLiteral("The text of ID \"%1\" holds U+%2, which an XLIFF file cannot carry")
                                           .arg(u.id)
                                           .arg(uint(t->at(at).unicode()), 4, 16, QLatin1Char('0')));
        }
        return Result::success();
    });
}

// The XLIFF file of what checkXliff passed, written to device as it is made.
Result writeXliff(const InterchangeDocument &document, const UnitWalk &units, const InterchangeWriteOptions &options,
                  QIODevice &device)
{
    UnitsOutput output(device);
    QXmlStreamWriter w(&output);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeCharacters(QStringLiteral("\n"));
    w.writeDefaultNamespace(XliffNamespace);
    w.writeNamespace(QentraXliffNamespace, QStringLiteral("qentra"));
    w.writeStartElement(XliffNamespace, QStringLiteral("xliff"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeCharacters(QStringLiteral("\n  "));
    w.writeStartElement(XliffNamespace, QStringLiteral("file"));
    w.writeAttribute(QStringLiteral("original"), options.originalName);
    w.writeAttribute(QStringLiteral("source-language"), options.sourceLanguageCode);
    const QString target = options.templateOnly ? QString() : LanguageCodes::codeForLanguageId(document.languageId);
    if (!target.isEmpty())
        w.writeAttribute(QStringLiteral("target-language"), target);
    w.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    if (!options.templateOnly) {
        if (document.hasLanguageId)
            w.writeAttribute(QentraXliffNamespace, QStringLiteral("language-id"), document.languageId);
        if (document.hasLanguageName)
            w.writeAttribute(QentraXliffNamespace, QStringLiteral("language-name"), document.languageName);
    }
    w.writeCharacters(QStringLiteral("\n    "));
    w.writeStartElement(QStringLiteral("body"));
    const Result written = units([&](const InterchangeUnit &u) {
        const bool translated = !options.templateOnly && !u.target.isEmpty();
        w.writeCharacters(QStringLiteral("\n      "));
        w.writeStartElement(QStringLiteral("trans-unit"));
        w.writeAttribute(QStringLiteral("id"), u.id);
        w.writeAttribute(QStringLiteral("resname"), u.id);
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        if (translated && !u.needsReview)
            w.writeAttribute(QStringLiteral("approved"), QStringLiteral("yes"));
        if (u.locked)
            w.writeAttribute(QStringLiteral("translate"), QStringLiteral("no"));
        for (const QXmlStreamAttribute &a : u.preservedAttributes)
            w.writeAttribute(a);
        w.writeCharacters(QStringLiteral("\n        "));
        writeSegment(w, QStringLiteral("source"), u.source);
        if (translated) {
            w.writeCharacters(QStringLiteral("\n        "));
            writeSegment(w, QStringLiteral("target"), u.target,
                         u.needsReview ? QStringLiteral("needs-review-translation") : QStringLiteral("translated"));
        }
        if (!u.preservedXml.isEmpty()) {
            w.writeCharacters(QStringLiteral("\n        "));
            writeKept(w, u.preservedXml);
        }
        w.writeCharacters(QStringLiteral("\n      "));
        w.writeEndElement();
        return output.pieceDone() ? Result::success() : Result::failure({});
    });
    if (!written)
        return written;
    w.writeCharacters(QStringLiteral("\n    "));
    w.writeEndElement(); // body
    w.writeCharacters(QStringLiteral("\n  "));
    w.writeEndElement(); // file
    w.writeCharacters(QStringLiteral("\n"));
    w.writeEndElement(); // xliff
    w.writeEndDocument();
    if (w.hasError())
        return Result::failure(QStringLiteral("The XLIFF file cannot be written"));
    return output.finish() ? Result::success() : Result::failure({});
}

} // namespace

const UnitsForm &xliffForm()
{
    static constexpr UnitsForm form{checkXliff, writeXliff};
    return form;
}

Result buildXliff(const InterchangeDocument &document, const InterchangeWriteOptions &options, QByteArray &bytes)
{
    return buildUnits(xliffForm(), document, walkUnits(document), options, bytes);
}

Result saveXliffFile(const QString &fileName, const InterchangeDocument &document, const InterchangeWriteOptions &options)
{
    return saveUnits(xliffForm(), fileName, document, walkUnits(document), options);
}

Result saveXliffFile(const QString &fileName, const RecordTable &table, const QString &languageId,
                     const QString &languageName, const InterchangeWriteOptions &options)
{
    return saveTableUnits(xliffForm(), fileName, table, languageId, languageName, options);
}
