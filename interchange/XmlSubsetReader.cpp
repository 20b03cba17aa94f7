/*
 * Pulls tokens of the QXmlStreamReader kinds out of UTF-8 bytes for a subset of XML: no document
 * type, CDATA or processing instructions, ASCII names, and only the five predefined entities and
 * character references. readNext looks at the next byte and hands off to readStartTag, readEndTag,
 * readText or readComment; any refusal goes through stop, which keeps the reason and byte offset
 * and makes the token Invalid. Decoded text and attribute values go into growable UTF-16 buffers,
 * and names are views into the input bytes, so the input must outlive the reader. Namespace
 * bindings form a stack tagged with depth, popped one call after an element ends so that its end
 * token still sees them.
 */
#include "interchange/XmlSubsetReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Reserved: no declaration may bind it, and the prefix "xml" on an attribute resolves to it
// without a declaration.
const QString XmlNamespaceUri = QStringLiteral("http://www.w3.org/XML/1998/namespace");
// Reserved as well; only checked so that no declaration binds it.
const QString XmlnsNamespaceUri = QStringLiteral("http://www.w3.org/2000/xmlns/");

// More attributes than this in one tag and the reader stops: the duplicate
// check compares every pair.
constexpr qsizetype MaxAttributes = 64;
// Nor more namespace declarations in scope than this: each name is looked up
// through them, and nesting could otherwise make that quadratic.
constexpr size_t MaxBindings = 256;

// The ASCII characters of names: 1 may start one, 2 may follow.
constexpr auto nameClasses = [] {
    // Built at compile time; bytes 0x80 and up stay 0, so no non-ASCII byte is a name character,
    // and ':' only follows because readName allows at most one colon.
    std::array<unsigned char, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = t[size_t(c - 'a' + 'A')] = 1;
    t['_'] = 1;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = 2;
    t['-'] = t['.'] = t[':'] = 2;
    return t;
}();

bool isNameStart(unsigned char c)
{
    return nameClasses[c] == 1;
}

// Digits, '-', '.' and ':' may follow a name's first character but not start it.
bool isNameChar(unsigned char c)
{
    return nameClasses[c] != 0;
}

// The length of the run at p of bytes 0x20..0x7F other than a, b and c,
// which need a look of their own; with Copy the run goes to out as UTF-16.
// out must have room for as many units as there are bytes from p to end.
template<bool Copy>
qsizetype plainRun(const char *p, const char *end, QChar *out, char a, char b, char c)
{
    // Callers pass a, b and c with repeats when they need fewer stop bytes: a comment uses '-'
    // three times, and decode uses '&' twice.
    const char *const start = p;
#if defined(__SSE2__)
    // Sixteen bytes are tested at once while at least sixteen remain; the tail goes through the
    // byte loop below.
    const __m128i below = _mm_set1_epi8(0x20);
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // A signed comparison: bytes from 0x80 up are negative, so below
        // 0x20 as well.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, va)),
            _mm_or_si128(_mm_cmpeq_epi8(v, vb), _mm_cmpeq_epi8(v, vc)));
        // All sixteen units are stored even when the run stops inside the block; the caller moves
        // out only by the returned length, so the extra units are overwritten later. This is why
        // out needs room for every byte up to end.
        if constexpr (Copy) {
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero widens each byte to a 16-bit unit, which for 0x20..0x7F is
            // that character in UTF-16.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
            out += 16;
        }
        // The lowest set bit is the first special byte: a mask of 0b1000 on the second block gives
        // 16 + 3 = 19.
        if (const int mask = _mm_movemask_epi8(special))
            return (p - start) + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    // Same test as the vector path, done unsigned, for the last bytes or where SSE2 is absent.
    while (p < end) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x20 || ch >= 0x80 || ch == static_cast<unsigned char>(a) || ch == static_cast<unsigned char>(b)
            || ch == static_cast<unsigned char>(c))
            break;
        if constexpr (Copy)
            *out++ = QChar(ch);
        ++p;
    }
    return p - start;
}

// The code point of the well-formed UTF-8 sequence at p (whose first byte
// is 0x80 or above) and its length; 0 when the bytes are not well-formed
// (overlong forms, surrogates and values past U+10FFFF included).
int utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t &cp)
{
    const unsigned char b0 = p[0];
    // Byte i exists before end and has the form 10xxxxxx.
    const auto cont = [&](int i) { return end - p > i && (p[i] & 0xC0) == 0x80; };
    // 0x80..0xBF are continuation bytes and cannot lead; 0xC0 and 0xC1 would only encode values
    // below 0x80 in two bytes.
    if (b0 < 0xC2)
        return 0;
    if (b0 < 0xE0) {
        if (!cont(1))
            return 0;
        // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 < 0xF0) {
        if (!cont(1) || !cont(2))
            return 0;
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        // Values below 0x800 are overlong in three bytes, and D800..DFFF are surrogates, which
        // UTF-8 may not carry.
        return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    }
    if (b0 < 0xF5) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
            | (p[3] & 0x3F);
        // F0 leads below 0x10000 are overlong, and F4 leads above 0x10FFFF are past Unicode.
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    // 0xF5 to 0xFF never start a sequence.
    return 0;
}

// XML 1.0's Char, for character references.
bool isXmlChar(char32_t c)
{
    // FFFE and FFFF fall outside these ranges; the UTF-8 paths refuse them on their own, since
    // utf8Sequence accepts them.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendCodePoint(QChar *&out, char32_t cp)
{
    // Above the BMP two units go out: U+1F600 becomes D83D DE00. Its UTF-8 or reference takes at
    // least four bytes, so the rule that output never outgrows input holds.
    if (cp >= 0x10000) {
        *out++ = QChar(QChar::highSurrogate(cp));
        *out++ = QChar(QChar::lowSurrogate(cp));
    } else {
        *out++ = QChar(char16_t(cp));
    }
}

bool startsWith(const char *p, const char *end, const char *literal)
{
    // The length check comes first so memcmp never reads past end.
    const size_t n = std::strlen(literal);
    return size_t(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

} // namespace

QXmlStreamAttribute XmlSubsetReader::Attribute::toQt() const
{
    // Without a namespace, only the qualified name is given; otherwise the URI and the local name.
    if (m_namespaceUri.isEmpty())
        return QXmlStreamAttribute(QString(m_qualifiedName), m_value.toString());
    return QXmlStreamAttribute(m_namespaceUri.toString(), QString(m_name), m_value.toString());
}

// The first match wins; duplicates are refused while the tag is read, so there is at most one.
// Absent gives a null view, unlike an empty value, which readStartTag stores as a non-null empty
// view.
QStringView XmlSubsetReader::Attributes::value(QLatin1StringView qualifiedName) const
{
    for (const Attribute &a : m_items)
        if (a.m_qualifiedName == qualifiedName)
            return a.m_value;
    return {};
}

// Matches on the local name and resolved URI, so any prefix bound to that URI finds the attribute.
QStringView XmlSubsetReader::Attributes::value(QStringView namespaceUri, QLatin1StringView name) const
{
    for (const Attribute &a : m_items)
        if (a.m_name == name && a.m_namespaceUri == namespaceUri)
            return a.m_value;
    return {};
}

QXmlStreamAttributes XmlSubsetReader::Attributes::toQt() const
{
    QXmlStreamAttributes out;
    out.reserve(qsizetype(m_items.size()));
    for (const Attribute &a : m_items)
        out.append(a.toQt());
    return out;
}

// Grows to the larger of what is needed and double the capacity: size 90, capacity 100, more 30
// gives 200. Only the used part is copied, and size is left for the caller to raise. Growing moves
// the data, so pointers and views into the old block go stale.
QChar *XmlSubsetReader::Buffer::reserveMore(qsizetype more)
{
    if (capacity - size < more) {
        const qsizetype wanted = std::max(size + more, 2 * capacity);
        auto grown = std::make_unique_for_overwrite<char16_t[]>(size_t(wanted));
        if (size != 0)
            std::memcpy(grown.get(), data.get(), size_t(size) * sizeof(char16_t));
        data = std::move(grown);
        capacity = wanted;
    }
    return reinterpret_cast<QChar *>(data.get() + size);
}

// Only pointers into the bytes are kept; nothing is copied.
XmlSubsetReader::XmlSubsetReader(QByteArrayView utf8)
    : m_begin(utf8.data()), m_p(utf8.data()), m_end(utf8.data() + utf8.size())
{
}

// The current tag's declarations are the last m_declarationCount bindings pushed from
// m_firstDeclaration. They are still on the stack here because bindings are popped only on the
// next readNext.
QXmlStreamNamespaceDeclarations XmlSubsetReader::namespaceDeclarations() const
{
    QXmlStreamNamespaceDeclarations out;
    if (m_type != QXmlStreamReader::StartElement)
        return out;
    for (qsizetype i = 0; i < m_declarationCount; ++i) {
        const Binding &b = m_bindings[size_t(m_firstDeclaration + i)];
        out.append(QXmlStreamNamespaceDeclaration(QString(b.prefix), b.uri));
    }
    return out;
}

// The offset counts bytes from the start of the input, a skipped byte-order mark included.
XmlSubsetReader::TokenType XmlSubsetReader::stop(const char *why)
{
    m_stopReason = QString::fromLatin1(why);
    m_stopOffset = m_p - m_begin;
    return m_type = QXmlStreamReader::Invalid;
}

// CR LF counts as one line, and a lone CR as one. The return value lets readStartTag demand white
// space before each attribute.
bool XmlSubsetReader::skipSpace()
{
    const char *const start = m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == ' ' || c == '\t') {
            ++m_p;
        } else if (c == '\n') {
            ++m_line;
            ++m_p;
        } else if (c == '\r') {
            ++m_line;
            ++m_p;
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
        } else {
            break;
        }
    }
    return m_p != start;
}

// A qualified name: ASCII, at most one colon, with a name on either side.
bool XmlSubsetReader::readName(QLatin1StringView &qualified, qsizetype &prefixLength)
{
    const char *const start = m_p;
    // "x:file" gives prefixLength 1. "a:b:c", "a:" and a name starting with ':' are refused.
    if (m_p == m_end || !isNameStart(static_cast<unsigned char>(*m_p)))
        return false;
    prefixLength = 0;
    ++m_p;
    while (m_p < m_end && isNameChar(static_cast<unsigned char>(*m_p))) {
        if (*m_p == ':') {
            // The local part is a name of its own: it starts as one.
            if (prefixLength != 0 || m_p + 1 == m_end || !isNameStart(static_cast<unsigned char>(m_p[1])))
                return false;
            prefixLength = m_p - start;
        }
        ++m_p;
    }
    // A name that runs on into non-ASCII bytes is refused rather than cut short at the first one.
    if (m_p < m_end && static_cast<unsigned char>(*m_p) >= 0x80)
        return false; // a name that goes on in non-ASCII characters
    qualified = QLatin1StringView(start, m_p - start);
    return true;
}

// The XML declaration, when there is one: version 1.0, UTF-8 if an encoding
// is named. A byte-order mark before it is skipped.
bool XmlSubsetReader::readProlog()
{
    // Only reached on the first readNext, so a mark can only stand at the very start.
    if (startsWith(m_p, m_end, "\xEF\xBB\xBF"))
        m_p += 3;
    // "<?xml" needs white space after it to be the declaration; when there is none, this returns
    // true and readNext then refuses the '<?' as a processing instruction.
    if (!startsWith(m_p, m_end, "<?xml") || m_end - m_p < 6
        || !(m_p[5] == ' ' || m_p[5] == '\t' || m_p[5] == '\n' || m_p[5] == '\r'))
        return true; // no declaration; "<?xml-..." is a processing instruction
    m_p += 5;
    // Values may only hold name characters other than ':', which covers values such as "1.0",
    // "UTF-8" and "yes".
    const auto pseudoAttribute = [this](const char *name, QLatin1StringView &value) {
        if (!startsWith(m_p, m_end, name))
            return false;
        m_p += std::strlen(name);
        skipSpace();
        if (m_p == m_end || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const char quote = *m_p++;
        const char *const start = m_p;
        while (m_p < m_end && *m_p != quote) {
            const char c = *m_p;
            if (!(isNameChar(static_cast<unsigned char>(c)) && c != ':'))
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        value = QLatin1StringView(start, m_p - start);
        ++m_p;
        return true;
    };
    QLatin1StringView value;
    skipSpace();
    if (!pseudoAttribute("version", value) || value != QLatin1StringView("1.0"))
        return false;
    // Each later pseudo-attribute needs white space before it and comes in the order version,
    // encoding, standalone.
    bool space = skipSpace();
    if (space && startsWith(m_p, m_end, "encoding")) {
        // The encoding name is compared without regard to case, so "UTF-8" passes.
        if (!pseudoAttribute("encoding", value) || value.compare(QLatin1StringView("utf-8"), Qt::CaseInsensitive) != 0)
            return false;
        space = skipSpace();
    }
    if (space && startsWith(m_p, m_end, "standalone")) {
        if (!pseudoAttribute("standalone", value)
            || (value != QLatin1StringView("yes") && value != QLatin1StringView("no")))
            return false;
        skipSpace();
    }
    if (!startsWith(m_p, m_end, "?>"))
        return false;
    m_p += 2;
    return true;
}

const QString *XmlSubsetReader::lookup(QLatin1StringView prefix) const
{
    // Searching from the newest binding lets inner declarations hide outer ones. An empty prefix
    // finds the default namespace, and xmlns="" binds it to an empty URI.
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->prefix == prefix)
            return &it->uri;
    return nullptr;
}

XmlSubsetReader::TokenType XmlSubsetReader::readNext()
{
    if (atEnd())
        return m_type;
    // Bindings are tagged with the open-element count before their element was pushed. Once that
    // element is popped, m_open.size() equals that tag. A root's declarations sit at depth 0 and
    // go when the stack is back to 0.
    if (m_popBindings) {
        const qsizetype depth = qsizetype(m_open.size());
        while (!m_bindings.empty() && m_bindings.back().depth >= depth)
            m_bindings.pop_back();
        m_popBindings = false;
    }
    // Attribute views and text belong to one token and are dropped here.
    m_attributes.m_items.clear();
    m_text.size = 0;
    // A "/>" tag answers its EndElement on the following call, with its names still the ones set
    // by the start tag.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_open.pop_back(); // its names are the start tag's, still current
        m_popBindings = true;
        return token(QXmlStreamReader::EndElement);
    }
    if (!m_prologRead) {
        if (!readProlog())
            return stop("an XML declaration other than version 1.0 in UTF-8");
        m_prologRead = true;
    }
    // Outside the root, running out of bytes ends the document, but only if a root was seen.
    if (m_open.empty()) {
        // Outside the root element: white space (which is no token) and
        // comments only.
        skipSpace();
        if (m_p == m_end)
            return m_rootSeen ? token(QXmlStreamReader::EndDocument) : stop("no root element");
        if (*m_p != '<')
            return stop("text outside the root element");
    } else if (m_p == m_end) {
        return stop("the document ends inside an element");
    }
    // Inside an element, anything but '<' starts text.
    if (*m_p != '<')
        return readText();
    if (startsWith(m_p, m_end, "<!--"))
        return readComment();
    if (m_end - m_p >= 2 && m_p[1] == '/')
        return readEndTag();
    if (m_end - m_p >= 2 && (m_p[1] == '!' || m_p[1] == '?'))
        return stop("a document type, CDATA section or processing instruction");
    return readStartTag();
}

// Skips text and comments. False when an EndElement comes first, meaning the current element has
// no further child.
bool XmlSubsetReader::readNextStartElement()
{
    for (;;) {
        const TokenType t = readNext();
        if (t == QXmlStreamReader::StartElement)
            return true;
        if (t == QXmlStreamReader::EndElement || atEnd())
            return false;
    }
}

// Called just after a StartElement: counts nesting until its own EndElement, or stops when atEnd()
// is true.
void XmlSubsetReader::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        const TokenType t = readNext();
        if (t == QXmlStreamReader::EndElement)
            --depth;
        else if (t == QXmlStreamReader::StartElement)
            ++depth;
    }
}

XmlSubsetReader::TokenType XmlSubsetReader::readStartTag()
{
    if (m_rootSeen && m_open.empty())
        return stop("a second root element");
    ++m_p;
    QLatin1StringView qualified;
    qsizetype prefixLength = 0;
    if (!readName(qualified, prefixLength))
        return stop("an element name outside the subset");
    // The values of all attributes in a tag share m_values and are kept as offsets. Views are made
    // only after the loop, because a later value can grow the buffer and move it.
    m_raw.clear();
    m_values.size = 0;
    bool empty = false;
    for (;;) {
        const bool space = skipSpace();
        if (m_p == m_end)
            return stop("the document ends inside a tag");
        if (*m_p == '>') {
            ++m_p;
            break;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return stop("'/' not followed by '>'");
            m_p += 2;
            empty = true;
            break;
        }
        if (!space)
            return stop("no white space before an attribute");
        RawAttribute a;
        if (!readName(a.qualifiedName, a.prefixLength))
            return stop("an attribute name outside the subset");
        // "xmlns" on its own declares the default namespace; "xmlns:p" declares prefix p.
        a.declaration = a.prefixLength == 0 ? a.qualifiedName == QLatin1StringView("xmlns")
                                            : a.qualifiedName.startsWith(QLatin1StringView("xmlns:"));
        skipSpace();
        if (m_p == m_end || *m_p != '=')
            return stop("an attribute without '='");
        ++m_p;
        skipSpace();
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return stop("an attribute value without quotes");
        const char quote = *m_p++;
        a.valueStart = m_values.size;
        if (const char *why = readAttributeValue(quote))
            return stop(why);
        a.valueLength = m_values.size - a.valueStart;
        // Checked before the push, so the 64th attribute is kept and a 65th stops the reader.
        if (qsizetype(m_raw.size()) == MaxAttributes)
            return stop("too many attributes");
        m_raw.push_back(a);
    }

    // With at most 64 attributes this is at most 2016 comparisons of qualified names.
    for (size_t i = 0; i < m_raw.size(); ++i)
        for (size_t j = i + 1; j < m_raw.size(); ++j)
            if (m_raw[i].qualifiedName == m_raw[j].qualifiedName)
                return stop("an attribute given twice");

    // The tag's own declarations are in scope for its names.
    const qsizetype depth = qsizetype(m_open.size());
    // The depth is the number of elements already open, so these bindings go when this element
    // ends.
    m_firstDeclaration = qsizetype(m_bindings.size());
    m_declarationCount = 0;
    const QChar *values = reinterpret_cast<const QChar *>(m_values.data.get());
    for (const RawAttribute &a : m_raw) {
        if (!a.declaration)
            continue;
        const bool isPrefixed = a.prefixLength != 0;
        const QStringView uri(values + a.valueStart, a.valueLength);
        // Neither reserved URI may be bound, by the default declaration or a prefixed one.
        if (uri == XmlNamespaceUri || uri == XmlnsNamespaceUri)
            return stop("a declaration of a reserved namespace");
        // Drops "xmlns:", leaving the prefix.
        const QLatin1StringView prefix = isPrefixed ? a.qualifiedName.sliced(6) : QLatin1StringView();
        // A prefixed declaration may not undeclare with an empty URI or rebind "xml" or "xmlns"; a
        // default xmlns="" passes.
        if (isPrefixed && (uri.isEmpty() || prefix == QLatin1StringView("xml") || prefix == QLatin1StringView("xmlns")))
            return stop("an illegal namespace declaration");
        // The 257th binding in scope stops the reader.
        if (m_bindings.size() == MaxBindings)
            return stop("too many namespace declarations in scope");
        m_bindings.push_back(Binding{prefix, uri.toString(), depth});
        ++m_declarationCount;
    }

    QStringView elementNamespace;
    // Elements may not use the prefixes "xml" or "xmlns", even though the name would otherwise
    // resolve.
    if (prefixLength != 0) {
        const QLatin1StringView prefix = qualified.first(prefixLength);
        const QString *uri = prefix == QLatin1StringView("xml") || prefix == QLatin1StringView("xmlns")
            ? nullptr
            : lookup(prefix);
        if (!uri)
            return stop("an element prefix outside the subset");
        elementNamespace = *uri;
    } else if (const QString *uri = lookup(QLatin1StringView())) {
        elementNamespace = *uri;
    }

    auto &items = m_attributes.m_items;
    for (const RawAttribute &a : m_raw) {
        if (a.declaration)
            continue;
        Attribute item;
        item.m_qualifiedName = a.qualifiedName;
        // Present but empty is not absent: the view must not be null.
        item.m_value = a.valueLength != 0 ? QStringView(values + a.valueStart, a.valueLength) : QStringView(u"");
        if (a.prefixLength != 0) {
            const QLatin1StringView prefix = a.qualifiedName.first(a.prefixLength);
            // Unlike elements, attributes may use "xml", which needs no declaration.
            const QString *uri = prefix == QLatin1StringView("xml") ? &XmlNamespaceUri : lookup(prefix);
            if (!uri)
                return stop("an attribute prefix that is not declared");
            item.m_namespaceUri = *uri;
            item.m_name = a.qualifiedName.sliced(a.prefixLength + 1);
            // Two prefixes bound to one URI can name the same attribute, as in a:id and b:id. This
            // compares expanded names against the attributes already kept.
            for (const Attribute &other : items)
                if (!other.m_namespaceUri.isEmpty() && other.m_name == item.m_name
                    && other.m_namespaceUri == item.m_namespaceUri)
                    return stop("an attribute given twice under two prefixes");
        } else {
            // Unprefixed attributes take no namespace; the default one applies only to elements.
            item.m_name = a.qualifiedName;
        }
        items.push_back(item);
    }

    const QLatin1StringView local = prefixLength != 0 ? qualified.sliced(prefixLength + 1) : qualified;
    m_open.push_back(OpenElement{qualified, local, elementNamespace});
    m_rootSeen = true;
    m_qualifiedName = qualified;
    m_name = local;
    m_namespaceUri = elementNamespace;
    // Set for "/>" so that the next readNext answers the EndElement without reading.
    m_pendingEnd = empty;
    return token(QXmlStreamReader::StartElement);
}

XmlSubsetReader::TokenType XmlSubsetReader::readEndTag()
{
    // Skips "</"; readNext only comes here when those two bytes are present.
    m_p += 2;
    if (m_open.empty())
        return stop("an end tag outside the root element");
    QLatin1StringView qualified;
    qsizetype prefixLength = 0;
    if (!readName(qualified, prefixLength))
        return stop("an end tag's name outside the subset");
    // White space is allowed between the name and '>'.
    skipSpace();
    if (m_p == m_end || *m_p != '>')
        return stop("an end tag without '>'");
    ++m_p;
    // A copy, because the token's names come from the element after it leaves the stack.
    const OpenElement top = m_open.back();
    if (qualified != top.qualifiedName)
        return stop("an end tag that does not match its start tag");
    m_open.pop_back();
    m_popBindings = true;
    m_qualifiedName = top.qualifiedName;
    m_name = top.name;
    m_namespaceUri = top.namespaceUri;
    return token(QXmlStreamReader::EndElement);
}

XmlSubsetReader::TokenType XmlSubsetReader::readComment()
{
    m_p += 4;
    for (;;) {
        // Skips printable ASCII fast; only '-', control bytes and non-ASCII stop the run.
        m_p += plainRun<false>(m_p, m_end, nullptr, '-', '-', '-');
        if (m_p == m_end)
            return stop("the document ends inside a comment");
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '-') {
            // "--" must close the comment: "<!-- a -- b -->" and "--->" both stop the reader.
            if (m_end - m_p >= 2 && m_p[1] == '-') {
                if (m_end - m_p >= 3 && m_p[2] == '>') {
                    m_p += 3;
                    return token(QXmlStreamReader::Comment);
                }
                return stop("'--' inside a comment");
            }
            ++m_p;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            skipSpace();
        } else if (c < 0x20) {
            return stop("a control character");
        } else {
            char32_t cp = 0;
            const int n = utf8Sequence(reinterpret_cast<const unsigned char *>(m_p),
                                       reinterpret_cast<const unsigned char *>(m_end), cp);
            // FFFE and FFFF decode as UTF-8 but are not XML characters.
            if (n == 0 || cp == 0xFFFE || cp == 0xFFFF)
                return stop("bytes that are not UTF-8 of XML characters");
            m_p += n;
        }
    }
}

// A reference after '&', up to limit: the five predefined entities and
// character references of XML characters.
bool XmlSubsetReader::appendReference(QChar *&out, const char *limit)
{
    if (m_p < limit && *m_p == '#') {
        ++m_p;
        // Only a lowercase 'x' marks hexadecimal, and hex digits may be either case.
        const bool hex = m_p < limit && *m_p == 'x';
        if (hex)
            ++m_p;
        char32_t value = 0;
        const char *const digits = m_p;
        for (; m_p < limit && *m_p != ';'; ++m_p) {
            const char c = *m_p;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                d = (c | 0x20) - 'a' + 10;
            else
                return false;
            value = value * (hex ? 16 : 10) + char32_t(d);
            // Checking after each digit keeps value from overflowing, while leading zeros are
            // still accepted: "&#x0041;" gives 0x41.
            if (value > 0x10FFFF)
                return false;
        }
        // "&#;" has no digits, a reference without ';' before limit is cut off, and values such as
        // 0 or D800 are not XML characters.
        if (m_p == digits || m_p == limit || !isXmlChar(value))
            return false;
        ++m_p;
        appendCodePoint(out, value);
        return true;
    }
    static const struct
    {
        const char *name;
        char16_t c;
    } predefined[] = {{"lt;", u'<'}, {"gt;", u'>'}, {"amp;", u'&'}, {"apos;", u'\''}, {"quot;", u'"'}};
    for (const auto &e : predefined) {
        if (startsWith(m_p, limit, e.name)) {
            m_p += std::strlen(e.name);
            *out++ = QChar(e.c);
            return true;
        }
    }
    return false;
}

// Appends one non-ASCII character; false when the bytes are not well-formed or are FFFE or FFFF.
bool XmlSubsetReader::appendUtf8(QChar *&out, const char *limit)
{
    char32_t cp = 0;
    const int n = utf8Sequence(reinterpret_cast<const unsigned char *>(m_p),
                               reinterpret_cast<const unsigned char *>(limit), cp);
    if (n == 0 || cp == 0xFFFE || cp == 0xFFFF)
        return false;
    m_p += n;
    appendCodePoint(out, cp);
    return true;
}

// The characters from here to limit into out, references resolved and line
// ends counted. In text a line end is one LF and a TAB stays; in an attribute
// value each is a space, as XML normalises it, and '<' may not stand there.
// Null when all went in, else what the subset does not take.
template <bool AttributeValue>
const char *XmlSubsetReader::decode(const char *limit, QChar *&out)
{
    // Attribute values turn line ends and tabs into spaces; text keeps LF and TAB.
    constexpr char16_t lineEnd = AttributeValue ? u' ' : u'\n';
    constexpr char16_t tab = AttributeValue ? u' ' : u'\t';
    while (m_p < limit) {
        // Text ends at the first '<', so only ']' needs watching there. In an attribute value '<'
        // must be caught, and ']' is plain.
        const qsizetype n = plainRun<true>(m_p, limit, out, '&', AttributeValue ? '<' : ']', '&');
        m_p += n;
        out += n;
        if (m_p == limit)
            break;
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '&') {
            ++m_p;
            if (!appendReference(out, limit))
                return "a reference other than a character or one of the five predefined entities";
        } else if (c == '<') { // in an attribute value; text ends before one
            return "'<' in an attribute value";
        } else if (c == ']') { // in text; plain in an attribute value
            // Only "]]>" is refused; a lone ']' or "]]" followed by anything else goes through as
            // text.
            if (limit - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                return "']]>' in text";
            *out++ = QChar(u']');
            ++m_p;
        } else if (c == '\n' || c == '\r') {
            // CR LF and a lone CR each count as one line and give one line end.
            ++m_line;
            *out++ = QChar(lineEnd);
            ++m_p;
            if (c == '\r' && m_p < limit && *m_p == '\n')
                ++m_p;
        } else if (c == '\t') {
            *out++ = QChar(tab);
            ++m_p;
        } else if (c < 0x20) {
            return "a control character";
        } else if (!appendUtf8(out, limit)) {
            return "bytes that are not UTF-8 of XML characters";
        }
    }
    return nullptr;
}

// Text up to the next '<'.
XmlSubsetReader::TokenType XmlSubsetReader::readText()
{
    // The text runs to the next '<'; none at all means the root never closes.
    const auto *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
    if (!lt)
        return stop("the document ends inside an element");
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    QChar *const start = m_text.reserveMore(lt - m_p);
    QChar *out = start;
    if (const char *why = decode<false>(lt, out))
        return stop(why);
    // Assigned, not added, because readNext emptied m_text for this token.
    m_text.size = out - start;
    return token(QXmlStreamReader::Characters);
}

// An attribute value after its opening quote, up to its closing one; null
// when it went in, else what the subset does not take.
const char *XmlSubsetReader::readAttributeValue(char quote)
{
    // The first matching quote closes the value; the other kind of quote is plain inside it.
    const auto *close = static_cast<const char *>(std::memchr(m_p, quote, size_t(m_end - m_p)));
    if (!close)
        return "an attribute value without its closing quote";
    QChar *const start = m_values.reserveMore(close - m_p);
    QChar *out = start;
    if (const char *why = decode<true>(close, out))
        return why;
    // Added, because all the values of one tag pile up in m_values.
    m_values.size += out - start;
    // Steps past the closing quote.
    m_p = close + 1;
    return nullptr;
}
