// The fast XLIFF reader against QXmlStreamReader, which it stands in for:
// where it takes a file it must read it exactly as QXmlStreamReader does, and
// what it does not take is read by QXmlStreamReader with its own answer.
#include "NastyTexts.h"
#include "interchange/XliffFile.h"

#include <QtTest>

namespace {

// Opens the root, a single file element with its language attributes, and its body. Units go
// between Head and Tail, and rows that vary the prolog splice Head and Tail without Declaration.
const QByteArray Head = "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                        "<file original=\"a\" source-language=\"en\" target-language=\"de-DE\" "
                        "datatype=\"plaintext\"><body>\n";
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const QByteArray Tail = "</body></file>\n</xliff>\n";

// A well-formed XLIFF 1.2 document exactly when units is well-formed markup.
QByteArray document(const QByteArray &units)
{
    return Declaration + Head + units + Tail;
}

// Splices id, source and target in raw, so callers pass markup that is already escaped, or broken
// on purpose. The default target is a null QByteArray, which leaves the target element out; an
// empty literal such as "" is not null and would write an empty target element.
QByteArray unit(const QByteArray &id, const QByteArray &source, const QByteArray &target = {})
{
    QByteArray out = "<trans-unit id=\"" + id + "\"><source>" + source + "</source>";
    if (!target.isNull())
        out += "<target state=\"translated\">" + target + "</target>";
    return out + "</trans-unit>\n";
}

} // namespace

class TestXmlSubset : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithQt_data();
    void agreesWithQt();
    void takesOurOwnFilesWhole();
};

void TestXmlSubset::agreesWithQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken"); // by the fast reader

    // What XLIFF files hold in practice: the fast reader takes it.
    QTest::newRow("plain units") << document(unit("1", "Open", "Offnen") + unit("2", "Close")) << true;
    // Starts with a byte-order mark and has no declaration, so the reader must skip the mark and
    // begin at the root.
    QTest::newRow("no declaration, byte-order mark")
        << "\xEF\xBB\xBF" + Head + unit("1", "a") + Tail << true;
    QTest::newRow("declaration in single quotes, standalone")
        << "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>" + Head + unit("1", "a") + Tail << true;
    // Line ends fall inside a start tag, between attributes and in text. XML turns CR LF and a
    // lone CR into LF before either reader reports them.
    QTest::newRow("CR LF and lone CR line ends, lines counted")
        << QByteArray(Declaration + Head + "<trans-unit\r\nid=\"1\"\r\r>\r\n<source>a\r\nb\rc</source></trans-unit>\n"
                      + unit("2", "x") + Tail)
        << true;
    // The reference &#13; is a CR that must survive, even when a comment separates it from the
    // literal LF that follows. That LF stays an ordinary line end, and the empty comment <!---->
    // is legal.
    QTest::newRow("CR reference before a line end, around a comment")
        << document(unit("1", "a&#13;\nb", "c&#13;<!-- between -->\nd") + "<!-- after -->" + unit("2", "<!---->e&#13;"))
        << true;
    // The id itself holds references. The hexadecimal reference above U+FFFF becomes a surrogate
    // pair in the QString.
    QTest::newRow("entities and character references")
        << document(unit("&lt;1&#62;", "&lt;&gt;&amp;&apos;&quot;&#65;&#x1F600;&#0065;&#xe9;", "]&#93;]")) << true;
    // By XML attribute normalisation, a literal tab, LF, CR LF or CR in an attribute value each
    // becomes one space, while &#10; stays a line feed. The second value mixes both quote
    // characters.
    QTest::newRow("attribute values normalised")
        << document("<trans-unit id=\"1\" resname=\"a\tb\nc\r\nd&#10;e\rf\" extra='x&quot;\"y\t'><source>s</source>"
                    "</trans-unit>\n")
        << true;
    // There is no declaration, every element has a prefix and the namespace URI is the 1.1 one.
    // Only the namespace, not the prefix, may tell which elements are XLIFF ones.
    QTest::newRow("prefixed XLIFF namespace, 1.1")
        << QByteArray("<x:xliff version=\"1.1\" xmlns:x=\"urn:oasis:names:tc:xliff:document:1.1\"><x:file "
                      "target-language=\"fr\"><x:body><x:trans-unit id=\"1\"><x:source>s</x:source>"
                      "<x:target>t</x:target></x:trans-unit></x:body></x:file></x:xliff>")
        << true;
    // Foreign elements redeclare the default namespace and nest text and comments inside them. The
    // fast reader has to pass over them and still see both units.
    QTest::newRow("groups, notes, foreign elements and attributes")
        << document("<group translate=\"no\"><trans-unit id=\"1\" xml:space=\"preserve\" extra=\"e\" "
                    "xmlns:o=\"urn:other\" o:flag=\"f\"><source>s</source><note from=\"me\">n &amp; m</note>"
                    "<o:meta xmlns=\"urn:inner\" xml:lang=\"de\"><deep a=\"1\">t<!-- c -->u</deep><empty/></o:meta>"
                    "</trans-unit></group>\n"
                    "<trans-unit id=\"2\" approved=\"no\"><source>s</source><target>t</target></trans-unit>\n")
        << true;
    QTest::newRow("empty elements, spaces in tags")
        << document("<trans-unit id = \"1\" ><source >s</source ><target state=\"new\"/></trans-unit >\n") << true;
    QTest::newRow("inline mrk and ph")
        << document(unit("1", "a<mrk mtype=\"x\">b</mrk><ph id=\"p\" ctype=\"x-ch-cr\">&#13;</ph>c")) << true;
    QTest::newRow("non-ASCII text, DEL, C1, noncharacters")
        << document(unit("\xC3\xA9", "\x7F\xC2\x85\xEF\xB7\x90\xF0\x9F\xBF\xBE\xE2\x82\xAC")) << true;
    QTest::newRow("header skipped, comments outside the root")
        << QByteArray("<!-- before -->" + Head + "<header><tool tool-id=\"t\"/></header>" + unit("1", "a") + Tail
                      + "<!-- after -->\n")
        << true;
    // Refused by both: the fast reader gives up, QXmlStreamReader's message stands.
    QTest::newRow("duplicate ID") << document(unit("1", "a") + unit("1", "b")) << false;
    QTest::newRow("unit without id") << document("<trans-unit><source>a</source></trans-unit>") << false;
    QTest::newRow("mismatched end tag") << document("<trans-unit id=\"1\"><source>a</target></trans-unit>") << false;
    // Tail is left off, so the root is never closed.
    QTest::newRow("truncated") << (Declaration + Head + unit("1", "a")) << false;
    QTest::newRow("text after the root") << document(unit("1", "a")) + "x" << false;
    // The literal sequence ]]> is forbidden in character data.
    QTest::newRow("]]> in text") << document(unit("1", "a]]>b")) << false;
    QTest::newRow("control character") << document(unit("1", "a\x01" "b")) << false;
    QTest::newRow("U+FFFF") << document(unit("1", "a\xEF\xBF\xBF")) << false;
    QTest::newRow("malformed UTF-8") << document(unit("1", "a\xC3(b")) << false;
    QTest::newRow("UTF-8 surrogate") << document(unit("1", "a\xED\xA0\x80")) << false;
    // NUL is not an XML character, not even through a reference.
    QTest::newRow("reference to NUL") << document(unit("1", "a&#0;")) << false;
    // A hexadecimal character reference must use a lower-case x.
    QTest::newRow("reference with X") << document(unit("1", "a&#X41;")) << false;
    // A comment may not hold two hyphens in a row.
    QTest::newRow("-- in a comment") << document(unit("1", "a<!-- x -- y -->")) << false;
    QTest::newRow("undeclared prefix") << document("<p:x/>" + unit("1", "a")) << false;
    // Both prefixes bind the same URI, so a:x and b:x have the same expanded name and the
    // attribute appears twice.
    QTest::newRow("attribute twice under two prefixes")
        << document("<trans-unit id=\"1\" xmlns:a=\"u\" xmlns:b=\"u\" a:x=\"1\" b:x=\"2\"><source>s</source></trans-unit>")
        << false;
    QTest::newRow("attribute twice") << document("<trans-unit id=\"1\" id=\"2\"><source>s</source></trans-unit>") << false;
    QTest::newRow("no space between attributes")
        << document("<trans-unit id=\"1\"resname=\"2\"><source>s</source></trans-unit>") << false;
    // The declaration is only allowed at the very first byte. After a space it reads as a
    // processing instruction with the reserved target xml.
    QTest::newRow("declaration not at the start") << " " + Declaration + Head + unit("1", "a") + Tail << false;
    // Well-formed, but outside the subset: QXmlStreamReader reads it.
    QTest::newRow("internal DTD entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY nbsp \"&#160;\">]>\n" + Head
                      + unit("1", "a&nbsp;b") + Tail)
        << false;
    QTest::newRow("processing instruction") << document("<?tool x?>" + unit("1", "a")) << false;
    QTest::newRow("CDATA") << document(unit("1", "<![CDATA[a<b]]>")) << false;
    QTest::newRow("Latin-1 declared")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Head + unit("1", "caf\xE9") + Tail << false;
    // The size is given because the literal holds NUL bytes, and the first of them would otherwise
    // end the QByteArray.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0x\0/\0>\0", 10) << false;
    // Three hundred nested elements each declare one more prefix. The innermost element thus has
    // 300 declarations in scope, and the document is still well-formed.
    QByteArray nested;
    for (int i = 0; i < 300; ++i)
        nested += "<o xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\">";
    for (int i = 0; i < 300; ++i)
        nested += "</o>";
    QTest::newRow("more namespace declarations in scope than the subset takes")
        << document("<trans-unit id=\"1\"><source>s</source>" + nested + "</trans-unit>") << false;
    // The fast reader must refuse this. Whatever QXmlStreamReader answers is what readXliffBytes
    // must return, and agreesWithQt checks that.
    QTest::newRow("local name starting with a digit") << document("<x:4a xmlns:x=\"u\"/>" + unit("1", "a")) << false;
    QTest::newRow("non-ASCII element name") << document("<\xC3\xA9/>" + unit("1", "a")) << false;
}

void TestXmlSubset::agreesWithQt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    const QString name = QStringLiteral("t.xlf");
    // Both readers run on every row, so the public result below can be held against
    // QXmlStreamReader's.
    const InterchangeRead fast = XliffReading::readWithSubsetReader(bytes, name);
    const InterchangeRead qt = XliffReading::readWithQtReader(bytes, name);
    // The fast reader's own verdict must match the row; when it does not, its message is printed.
    QVERIFY2(bool(fast.result) == taken, qPrintable(fast.result.message));
    // Documents are only compared for rows the fast reader takes, and QXmlStreamReader must take
    // those rows too.
    if (taken) {
        QVERIFY2(qt.result, qPrintable(qt.result.message));
        // The documents are compared through their text description, so any difference shows up as
        // readable text.
        QCOMPARE(describeInterchangeDocument(fast.document), describeInterchangeDocument(qt.document));
    }
    // What callers get is QXmlStreamReader's answer, message and all.
    const InterchangeRead read = readXliffBytes(bytes, name);
    // The result callers see must equal QXmlStreamReader's in success, message and document,
    // whether or not the fast reader took the file.
    QCOMPARE(bool(read.result), bool(qt.result));
    QCOMPARE(read.result.message, qt.result.message);
    QCOMPARE(describeInterchangeDocument(read.document), describeInterchangeDocument(qt.document));
}

// Our own writer's files, with every awkward text, are the common case.
void TestXmlSubset::takesOurOwnFilesWhole()
{
    InterchangeDocument doc;
    doc.languageId = QStringLiteral("1031");
    doc.hasLanguageId = true;
    // The quote, ampersand and angle brackets force the writer to escape the name.
    doc.languageName = QStringLiteral("Deutsch \"DE\" & <more>");
    doc.hasLanguageName = true;
    doc.languageCode = QStringLiteral("de-DE");
    // IDs start at 100 and go up by one per text.
    int id = 100;
    for (const NastyTexts::Text &t : NastyTexts::all()) {
        InterchangeUnit u;
        u.id = QString::number(id++);
        u.source = t.text;
        u.target = t.text + QStringLiteral(" DE");
        // id has already been incremented at this point. So the first unit, ID 100, is tested as
        // 101 and does not need review, and the flag alternates after that.
        u.needsReview = id % 2 == 0;
        doc.units << u;
    }
    QByteArray bytes;
    QVERIFY(buildXliff(doc, {}, bytes));
    const InterchangeRead fast = XliffReading::readWithSubsetReader(bytes, QStringLiteral("ours.xlf"));
    // Files our writer produces must be taken by the fast reader itself, not just read correctly
    // through the fallback.
    QVERIFY2(fast.result, qPrintable(fast.result.message));
    const InterchangeRead qt = XliffReading::readWithQtReader(bytes, QStringLiteral("ours.xlf"));
    QCOMPARE(describeInterchangeDocument(fast.document), describeInterchangeDocument(qt.document));
    // Unit counts and texts are also checked against the input. A text that both readers lose in
    // the same way therefore still fails.
    QCOMPARE(fast.document.units.size(), doc.units.size());
    for (qsizetype i = 0; i < doc.units.size(); ++i) {
        QCOMPARE(fast.document.units[i].source, doc.units[i].source);
        QCOMPARE(fast.document.units[i].target, doc.units[i].target);
    }
}

// Runs the test object without creating any application object.
QTEST_APPLESS_MAIN(TestXmlSubset)
#include "tst_xmlsubset.moc"
