#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

// A fast reader for the XML that XLIFF files are made of in practice: UTF-8,
// an optional XML declaration, elements and attributes with ASCII names and
// namespaces, text with the five predefined entities and character
// references, comments. It reads the UTF-8 bytes in place and hands out the
// same tokens, names, namespaces, attribute values, text and line numbers as
// QXmlStreamReader does for that document.
//
// Anything outside that subset (a DTD, a processing instruction, CDATA,
// another encoding, a non-ASCII name, any other entity) and every error of
// the document make it stop with hasError(): the caller then reads the same
// bytes with QXmlStreamReader, which gives the answer and the exact message.
// So a document is never read differently, only read faster.
//
// The API is the part of QXmlStreamReader's that the XLIFF reader uses.
// Views (names, text, attributes) last until the next readNext(). A comment
// is a token, but its text is not kept.
class XmlSubsetReader
{
public:
    using TokenType = QXmlStreamReader::TokenType;

    class Attribute
    {
    public:
        QStringView namespaceUri() const { return m_namespaceUri; }
        QLatin1StringView name() const { return m_name; }
        QLatin1StringView qualifiedName() const { return m_qualifiedName; }
        QStringView value() const { return m_value; }
        QXmlStreamAttribute toQt() const;

    private:
        friend class XmlSubsetReader;
        QStringView m_namespaceUri;
        QLatin1StringView m_name;
        QLatin1StringView m_qualifiedName;
        QStringView m_value;
    };

    class Attributes
    {
    public:
        auto begin() const { return m_items.begin(); }
        auto end() const { return m_items.end(); }
        // By qualified name, as QXmlStreamAttributes; null when absent.
        QStringView value(QLatin1StringView qualifiedName) const;
        QStringView value(QStringView namespaceUri, QLatin1StringView name) const;
        bool hasAttribute(QStringView namespaceUri, QLatin1StringView name) const
        {
            return !value(namespaceUri, name).isNull();
        }
        QXmlStreamAttributes toQt() const;

    private:
        friend class XmlSubsetReader;
        std::vector<Attribute> m_items;
    };

    explicit XmlSubsetReader(QByteArrayView utf8);

    TokenType readNext();
    bool readNextStartElement();
    void skipCurrentElement();

    bool atEnd() const { return m_type == QXmlStreamReader::EndDocument || m_type == QXmlStreamReader::Invalid; }
    bool hasError() const { return m_type == QXmlStreamReader::Invalid; }
    // What made the reader stop: outside the subset, or an error.
    QString errorString() const { return m_stopReason; }
    qint64 lineNumber() const { return m_line; }
    // Byte offset where the reader stopped, for messages of tests.
    qsizetype stopOffset() const { return m_stopOffset; }

    TokenType tokenType() const { return m_type; }
    QLatin1StringView name() const { return m_name; }
    QLatin1StringView qualifiedName() const { return m_qualifiedName; }
    QStringView namespaceUri() const { return m_namespaceUri; }
    QStringView text() const { return QStringView(m_text.data.get(), m_text.size); }
    const Attributes &attributes() const { return m_attributes; }
    QXmlStreamNamespaceDeclarations namespaceDeclarations() const;

private:
    struct Binding
    {
        QLatin1StringView prefix; // empty: the default namespace
        QString uri;
        qsizetype depth; // of the element that declares it
    };
    struct OpenElement
    {
        QLatin1StringView qualifiedName;
        QLatin1StringView name;
        QStringView namespaceUri;
    };
    // UTF-16 written in place, grown by doubling, never shrunk.
    struct Buffer
    {
        std::unique_ptr<char16_t[]> data;
        qsizetype size = 0;
        qsizetype capacity = 0;
        // Room for `more` units after size; the contents stay.
        QChar *reserveMore(qsizetype more);
    };
    struct RawAttribute
    {
        QLatin1StringView qualifiedName;
        qsizetype prefixLength; // 0: no prefix
        bool declaration;       // xmlns or xmlns:prefix
        qsizetype valueStart;
        qsizetype valueLength;
    };

    TokenType stop(const char *why);
    TokenType token(TokenType type) { return m_type = type; }
    bool readProlog();
    bool skipSpace();
    bool readName(QLatin1StringView &qualified, qsizetype &prefixLength);
    TokenType readStartTag();
    TokenType readEndTag();
    TokenType readComment();
    TokenType readText();
    const char *readAttributeValue(char quote);
    template <bool AttributeValue>
    const char *decode(const char *limit, QChar *&out);
    bool appendReference(QChar *&out, const char *limit);
    bool appendUtf8(QChar *&out, const char *limit);
    const QString *lookup(QLatin1StringView prefix) const;

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    qint64 m_line = 1;
    TokenType m_type = QXmlStreamReader::NoToken;
    bool m_prologRead = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false;    // an empty-element tag: its end comes next
    bool m_popBindings = false;   // an element ended: its namespaces go out of scope
    QString m_stopReason;
    qsizetype m_stopOffset = -1;

    QLatin1StringView m_name;
    QLatin1StringView m_qualifiedName;
    QStringView m_namespaceUri;
    Buffer m_text;
    Buffer m_values; // the current start tag's attribute values, one after another
    std::vector<RawAttribute> m_raw;
    Attributes m_attributes;
    std::vector<Binding> m_bindings;
    qsizetype m_firstDeclaration = 0; // m_bindings index of the current tag's first declaration
    qsizetype m_declarationCount = 0;
    std::vector<OpenElement> m_open;
};
