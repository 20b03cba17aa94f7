// The PO form beyond the texts: what our reader keeps of a file (comments,
// flags, previous msgid, obsolete entries, header fields, lines, a byte-order
// mark), that it accepts and refuses exactly what gettext's own library
// does, that the writer writes what gettext's tools write, and that a save
// needs nothing but the target's folder.
#include "interchange/InterchangeDocument.h"
#include "interchange/PoFile.h"
#include "interchange/PoSyntax.h"

#include "tests/support/TestIo.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <gettext-po.h>

#include <csetjmp>

namespace {

// ---- gettext's library as the reference -----------------------------------

struct GettextVerdict
{
    // True only when gettext returned a file and reported no error; a non-fatal error still yields
    // a file, so both must hold.
    bool accepted = false;
    // The line of the first error, or -1 when there was no error or gettext gave no line for it.
    long long line = -1;
    // The first error's message with surrounding whitespace trimmed, in the form the test compares
    // against our parser's error text.
    QString text;
};

// Per-read state for the C error callbacks. `jump` is where a fatal error resumes, and `failed`
// latches at the first error so that later errors in the same file cannot overwrite its line and
// text.
struct GettextCall
{
    std::jmp_buf jump;
    GettextVerdict verdict;
    bool failed = false;
};
// Global because the handler's C signature carries no user pointer. It is set only while
// `readGuarded` runs and is reset to null on both of its exits.
GettextCall *currentCall = nullptr;

// Warnings are ignored. Only the first error or fatal error is recorded. A fatal error is not
// returned from but left by `longjmp` into `readGuarded`, which then reports no file.
extern "C" void onError(int severity, po_message_t, const char *, size_t lineno, size_t, int, const char *text)
{
    if (severity == PO_SEVERITY_WARNING)
        return;
    if (!currentCall->failed) {
        currentCall->failed = true;
        // gettext marks "no line" with `size_t(-1)`, which is mapped to the same -1 that
        // `GettextVerdict` starts with.
        currentCall->verdict.line = lineno == size_t(-1) ? -1 : (long long)lineno;
        currentCall->verdict.text = QString::fromUtf8(text ? text : "").trimmed();
    }
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(currentCall->jump, 1);
}

// The two-message variant keeps only the first message's line and text, so a verdict has the same
// shape whichever callback fired.
extern "C" void onError2(int severity, po_message_t, const char *, size_t lineno, size_t, int, const char *text,
                         po_message_t, const char *, size_t, size_t, int, const char *)
{
    // The first message's own `po_message_t` and file name are dropped, because the verdict needs
    // only the line and words.
    onError(severity, nullptr, nullptr, lineno, 0, 0, text);
}

// The order matters: the single-message handler comes first, then the two-message one.
const po_xerror_handler handler = {onError, onError2};

// `setjmp` sits in the same frame that calls `po_file_read`, so that frame is still live when
// `onError` jumps back. A nonzero return means a fatal error, and the call reports no file.
po_file_t readGuarded(GettextCall &call, const char *path)
{
    currentCall = &call;
    if (setjmp(call.jump) != 0) {
        currentCall = nullptr;
        return nullptr;
    }
    po_file_t file = po_file_read(path, &handler);
    currentCall = nullptr;
    return file;
}

// Reads the file through gettext's library and turns what its callbacks saw into one verdict. The
// `GettextCall` lives on this stack only for the one read.
GettextVerdict gettextVerdict(const QString &path)
{
    GettextCall call;
    // The file name is converted to the local 8-bit form that the C file API expects.
    const QByteArray name = QFile::encodeName(path);
    po_file_t file = readGuarded(call, name.constData());
    if (file)
        po_file_free(file);
    // A file alone is not enough: gettext can return one after non-fatal errors, and `failed`
    // catches those.
    call.verdict.accepted = file && !call.failed;
    return call.verdict;
}

const QByteArray Header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// A compact account of everything the reader keeps, one line per part.
QString describe(const InterchangeDocument &d)
{
    QStringList out;
    // Prints "kind id @line [source] -> [target]" and then only the parts that are set. The
    // `isNull` checks keep an empty previous msgid ("prev []") apart from an absent one, which
    // prints nothing.
    auto unit = [&](const char *kind, const InterchangeUnit &u) {
        QString s = QStringLiteral("%1 %2 @%3 [%4] -> [%5]").arg(QLatin1String(kind), u.id).arg(u.line).arg(u.source, u.target);
        if (u.needsReview)
            s += QStringLiteral(" fuzzy");
        // `previousId` is the previous msgctxt, so `#| msgctxt "9"` prints "prev-id [9]";
        // `previousSource` is the previous msgid.
        if (!u.previousId.isNull())
            s += QStringLiteral(" prev-id [%1]").arg(u.previousId);
        if (!u.previousSource.isNull())
            s += QStringLiteral(" prev [%1]").arg(u.previousSource);
        // The plural forms are joined with "][", so two forms print as "[Datei][Dateien]".
        if (!u.pluralSource.isNull())
            s += QStringLiteral(" plural [%1] -> [%2]").arg(u.pluralSource, u.pluralTargets.join(QStringLiteral("][")));
        for (const QString &c : u.translatorComments)
            s += QStringLiteral(" #[%1]").arg(c);
        for (const QString &c : u.extractedComments)
            s += QStringLiteral(" #.[%1]").arg(c);
        for (const QString &c : u.references)
            s += QStringLiteral(" #:[%1]").arg(c);
        for (const QString &c : u.otherFlags)
            s += QStringLiteral(" #,[%1]").arg(c);
        out.append(s);
    };
    // Header comments come first, then other header fields, live units and obsolete units. The
    // description's order is fixed whatever order the parts had in the file.
    for (const QString &c : d.headerComments)
        out.append(QStringLiteral("header # [%1]").arg(c));
    for (const auto &f : d.otherHeaderFields)
        out.append(QStringLiteral("header %1: [%2]").arg(f.first, f.second));
    for (const InterchangeUnit &u : d.units)
        unit("unit", u);
    for (const InterchangeUnit &u : d.obsoleteUnits)
        unit("obsolete", u);
    return out.join(u'\n');
}

} // namespace

// QtTest runs each private slot as a test. A slot named X_data fills a table whose rows X reads
// with QFETCH, and X runs once per row.
class TestPoFile : public QObject
{
    Q_OBJECT

private slots:
    void readsEverything_data();
    void readsEverything();
    void acceptsAndRefusesAsGettext_data();
    void acceptsAndRefusesAsGettext();
    void roundTripKeepsEverything_data();
    void roundTripKeepsEverything();
    void commentEndingInBackslashIsRefused_data();
    void commentEndingInBackslashIsRefused();
    void ownHeaderFieldsMustDecode_data();
    void ownHeaderFieldsMustDecode();
    void writesWhatMsgcatWrites_data();
    void writesWhatMsgcatWrites();
    void saveNeedsNoTemporaryFolder_data();
    void saveNeedsNoTemporaryFolder();
};

void TestPoFile::readsEverything_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Only "#" and one space are stripped, so "#  indented" keeps one space and a bare "#" gives
    // an empty comment. "fuzzy" becomes `needsReview` rather than a flag. Flags from two "#,"
    // lines are listed separately. The unit's line (11) is its msgctxt line, not its first
    // comment.
    QTest::newRow("comments and flags")
        << Header + "# first note\n#  indented\n#\n#. from the code\n#: app.c:12 app.c:40\n#, fuzzy, c-format\n"
                    "#, no-wrap\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n"
        << QStringLiteral("unit 1 @11 [a] -> [b] fuzzy #[first note] #[ indented] #[] #.[from the code] "
                          "#:[app.c:12 app.c:40] #,[c-format] #,[no-wrap]");
    // Continuation lines of a previous msgid join: "old" followed by "er" becomes "older". The
    // previous msgctxt is kept separately as the previous ID.
    QTest::newRow("previous msgid and msgctxt")
        << Header + "#, fuzzy\n#| msgctxt \"9\"\n#| msgid \"old\"\n#| \"er\"\nmsgctxt \"1\"\nmsgid \"new\"\nmsgstr \"neu\"\n"
        << QStringLiteral("unit 1 @8 [new] -> [neu] fuzzy prev-id [9] prev [older]");
    // A `\n` escape in the previous msgid comes back as the escaped text `\r\n` inside the kept
    // string.
    QTest::newRow("previous msgid holding a line break")
        << Header + "#| msgid \"a\\nb\"\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\"\n"
        << QStringLiteral("unit 1 @5 [a] -> [] prev [a\\r\\nb]");
    QTest::newRow("empty previous msgid")
        << Header + "#| msgid \"\"\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\"\n" << QStringLiteral("unit 1 @5 [a] -> [] prev []");
    QTest::newRow("obsolete entries")
        << Header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\n# gone\n#, fuzzy\n#~| msgid \"older\"\n#~ msgctxt \"2\"\n"
                    "#~ msgid \"c\"\n#~ msgstr \"d\"\n\n#~ msgid \"no context\"\n#~ msgstr \"e\"\n\n"
                    "#~ msgctxt \"3\"\n#~ msgid \"file\"\n#~ msgid_plural \"files\"\n#~ msgstr[0] \"Datei\"\n"
                    "#~ msgstr[1] \"Dateien\"\n"
        << QStringLiteral("unit 1 @4 [a] -> [b]\nobsolete 2 @11 [c] -> [d] fuzzy prev [older] #[gone]\n"
                          "obsolete  @15 [no context] -> [e]\nobsolete 3 @18 [file] -> [Datei] plural [files] -> [Datei][Dateien]");
    // Header comments and custom fields are kept in order, including the empty
    // Report-Msgid-Bugs-To. Language, MIME-Version, Content-Type and Content-Transfer-Encoding do
    // not show among the other fields, and the header's fuzzy flag is not printed.
    QTest::newRow("header fields and comments")
        << QByteArray("# German translation.\n# Copyright.\n#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n"
                      "\"Project-Id-Version: app 1.0\\n\"\n\"Report-Msgid-Bugs-To: \\n\"\n"
                      "\"Last-Translator: Anna <a@example.org>\\n\"\n\"Language-Team: German\\n\"\n"
                      "\"Language: de\\n\"\n\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Content-Transfer-Encoding: 8bit\\n\"\n\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
                      "\"X-Generator: Editor 3\\n\"\n")
        << QStringLiteral("header # [German translation.]\nheader # [Copyright.]\nheader Project-Id-Version: [app 1.0]\n"
                          "header Report-Msgid-Bugs-To: []\nheader Last-Translator: [Anna <a@example.org>]\n"
                          "header Language-Team: [German]\nheader Plural-Forms: [nplurals=2; plural=(n != 1);]\n"
                          "header X-Generator: [Editor 3]");
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + Header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n" << QStringLiteral("unit 1 @4 [a] -> [b]");
    // Only LF ends a line, so a comment keeps its trailing CR ("note\r"). Keywords and strings
    // still parse, and each CR LF counts as one line.
    QTest::newRow("CR LF line ends")
        << QByteArray(Header).replace("\n", "\r\n") + "# note\r\nmsgctxt \"1\"\r\nmsgid \"a\"\r\nmsgstr \"b\"\r\n"
        << QStringLiteral("unit 1 @5 [a] -> [b] #[note\r]");
    // `\t`, `\"` and `\\` decode, as do hex `\x41` and octal `\101` (both to the same letter). A
    // backslash just before the line end joins the next line, so "x" and "y" become "xy".
    QTest::newRow("escapes and continued lines")
        << Header + "msgctxt \"1\"\nmsgid \"t\\tq\\\"b\\\\\\x41\\101\"\nmsgstr \"x\\\ny\"\n"
        << QStringLiteral("unit 1 @4 [t\tq\"b\\AA] -> [xy]");
}

// Everything around the texts is kept, each unit knows its line.
void TestPoFile::readsEverything()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The name given is used only in messages; the bytes are parsed as they are.
    const InterchangeRead read = readPoBytes(bytes, QStringLiteral("t.po"));
    QVERIFY2(read.result, qPrintable(read.result.message));
    QCOMPARE(describe(read.document), expected);
}

void TestPoFile::acceptsAndRefusesAsGettext_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Our message after the path has the form ":line: words". The line is where gettext puts it,
    // often the line after the fault.
    QTest::addColumn<QString>("fault"); // ours, after the file name; empty: accepted
    const QByteArray one = "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n";
    QTest::newRow("plain") << Header + one << QString();
    QTest::newRow("comments, previous, obsolete")
        << Header + "# c\n#. e\n#: r:1\n#, fuzzy\n#| msgid \"o\"\n" + one + "\n#~ msgctxt \"2\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n"
        << QString();
    // A file with no header, and so with no charset, is still accepted.
    QTest::newRow("no header, no charset") << one << QString();
    // Comment bytes are not checked against the charset, so invalid UTF-8 there is accepted.
    QTest::newRow("invalid UTF-8 in a comment") << Header + "# \xff\xfe\n" + one << QString();
    QTest::newRow("invalid UTF-8 before the header names the charset")
        << QByteArray("# \xff\nmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n") << QString();
    // Under a declared Latin-1 charset, byte 0xE9 is a valid character.
    QTest::newRow("Latin-1 bytes in a Latin-1 file")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\nmsgctxt \"1\"\nmsgid \"\xe9\"\nmsgstr \"\"\n")
        << QString();
    QTest::newRow("obsolete plural entry") << Header + one + "\n#~ msgid \"a\"\n#~ msgid_plural \"as\"\n#~ msgstr[0] \"x\"\n"
                                           << QString();
    QTest::newRow("unterminated string") << Header + "msgctxt \"1\"\nmsgid \"a\nmsgstr \"b\"\n"
                                         << QStringLiteral(":6: end-of-line within string");
    QTest::newRow("end of file in a string") << Header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b"
                                             << QStringLiteral(":6: end-of-file within string");
    QTest::newRow("invalid escape") << Header + "msgctxt \"1\"\nmsgid \"a\\q\"\nmsgstr \"b\"\n"
                                    << QStringLiteral(":5: invalid control sequence");
    // An EOT byte is refused because it separates the context from the msgid, as the message says.
    QTest::newRow("EOT in a string") << Header + "msgctxt \"1\"\nmsgid \"a\\004\"\nmsgstr \"b\"\n"
                                     << QStringLiteral(":5: context separator <EOT> within string");
    QTest::newRow("unknown keyword") << Header + "msgctxt \"1\"\nmsgid \"a\"\nmsgtxt \"b\"\n"
                                     << QStringLiteral(":6: keyword \"msgtxt\" unknown");
    QTest::newRow("missing msgstr") << Header + "msgctxt \"1\"\nmsgid \"a\"\n\nmsgctxt \"2\"\nmsgid \"b\"\nmsgstr \"c\"\n"
                                    << QStringLiteral(":5: missing 'msgstr' section");
    QTest::newRow("stray character") << Header + one + "}\n" << QStringLiteral(":7: syntax error");
    QTest::newRow("string after the domain's name") << Header + "domain \"d\" \"e\"\n" << QStringLiteral(":4: syntax error");
    QTest::newRow("byte-order mark inside") << Header + "\xEF\xBB\xBF" + one << QStringLiteral(":4: syntax error");
    // An entry whose earlier keywords are obsolete but whose msgstr is live is refused.
    QTest::newRow("half obsolete") << Header + "#~ msgctxt \"1\"\n#~ msgid \"a\"\nmsgstr \"b\"\n"
                                   << QStringLiteral(":6: inconsistent use of #~");
    QTest::newRow("obsolete entry repeats a live one")
        << Header + one + "\n#~ msgctxt \"1\"\n#~ msgid \"a\"\n#~ msgstr \"c\"\n" << QStringLiteral(":9: duplicate message definition");
    QTest::newRow("invalid UTF-8 in a string") << Header + "msgctxt \"1\"\nmsgid \"\xc3\x28\"\nmsgstr \"b\"\n"
                                               << QStringLiteral(":5: invalid multibyte sequence");
    QTest::newRow("surrogate in UTF-8") << Header + "msgctxt \"1\"\nmsgid \"\xed\xa0\x80\"\nmsgstr \"b\"\n"
                                        << QStringLiteral(":5: invalid multibyte sequence");
    QTest::newRow("cut character at a line end") << Header + "msgctxt \"1\"\nmsgid \"\xe2\x82\nmsgstr \"b\"\n"
                                                 << QStringLiteral(":5: incomplete multibyte sequence at end of line");
    QTest::newRow("non-ASCII in an ASCII file")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ASCII\\n\"\n\nmsgctxt \"1\"\nmsgid \"\xc3\xa9\"\nmsgstr \"\"\n")
        << QStringLiteral(":5: invalid multibyte sequence");
    QTest::newRow("byte a Windows code page leaves undefined")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1252\\n\"\n\nmsgctxt \"1\"\nmsgid \"\x81\"\nmsgstr \"\"\n")
        << QStringLiteral(":5: invalid multibyte sequence");
    // The second byte of this two-byte character equals a backslash. It must be read as part of
    // the character, not as an escape, so the file is accepted.
    QTest::newRow("Shift_JIS character ending in a backslash byte")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=SHIFT_JIS\\n\"\n\nmsgctxt \"1\"\nmsgid \"\x83\x5c\"\nmsgstr \"\"\n")
        << QString();
    // The first plural msgstr must have index 0; starting at [1] is refused.
    QTest::newRow("plural with a wrong index") << Header + "msgctxt \"1\"\nmsgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"c\"\n"
                                               << QStringLiteral(":7: first plural form has nonzero index");
}

// Our parser and gettext's library agree on every file: both accept, or
// both refuse, and on the first fault's line and words.
void TestPoFile::acceptsAndRefusesAsGettext()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.po"));
    // gettext reads a path, so the bytes go to a temporary file; our syntax parser reads the bytes
    // themselves.
    TestIo::writeFile(path, bytes);
    const PoCatalog ours = parsePoSyntax(bytes);
    const GettextVerdict theirs = gettextVerdict(path);
    // Our side must accept exactly the rows whose fault is empty.
    QCOMPARE(ours.ok, fault.isEmpty());
    // gettext does not skip a leading byte-order mark, which we do.
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        QCOMPARE(theirs.accepted, ours.ok);
        if (!ours.ok) {
            // When both refuse, they must agree on the first fault's words and line, not just on
            // refusing.
            QCOMPARE(ours.error, theirs.text);
            QCOMPARE(ours.errorLine, theirs.line);
        }
    }
    if (!ours.ok) {
        // The full reader reports the path followed by the fault. It keeps no units, live or
        // obsolete, from a refused file.
        const InterchangeRead read = readPoFile(path);
        QCOMPARE(read.result.message, path + fault);
        QVERIFY(read.document.units.isEmpty() && read.document.obsoleteUnits.isEmpty());
    }
}

void TestPoFile::roundTripKeepsEverything_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Covers header comments and fields, every comment kind, flags, previous msgctxt and msgid, a
    // multi-line msgid, and obsolete entries with and without plurals.
    QTest::newRow("a translator's file")
        << QByteArray("# German translation.\nmsgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: app 1.0\\n\"\n"
                      "\"Last-Translator: Anna <a@example.org>\\n\"\n\"Language-Team: German\\n\"\n\"Language: de\\n\"\n"
                      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                      "# keep me\n#. from the code\n#: a.c:1\n#, fuzzy, c-format\n#| msgctxt \"0\"\n#| msgid \"Old %s\"\n"
                      "msgctxt \"1\"\nmsgid \"New %s\"\nmsgstr \"Neu %s\"\n\n"
                      "msgctxt \"2\"\nmsgid \"\"\n\"two\\n\"\n\"lines\"\nmsgstr \"zwei\\nZeilen\"\n\n"
                      "# gone\n#~ msgctxt \"3\"\n#~ msgid \"old one\"\n#~ msgstr \"altes\"\n\n"
                      "#~ msgctxt \"4\"\n#~ msgid \"file\"\n#~ msgid_plural \"files\"\n#~ msgstr[0] \"Datei\"\n"
                      "#~ msgstr[1] \"Dateien\"\n");
    // The literal is split after "\xe7" because hex escapes in C++ take every following hex digit.
    // "\xe7ais" would swallow the "a".
    QTest::newRow("Latin-1 file") << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n"
                                                "\"X-Team: Fran\xe7" "ais\\n\"\n\n# caf\xe9\nmsgctxt \"1\"\nmsgid \"\xe9t\xe9\"\nmsgstr \"\"\n");
}

// Read, write, read: the same document, every part of it.
void TestPoFile::roundTripKeepsEverything()
{
    QFETCH(QByteArray, bytes);
    const InterchangeRead first = readPoBytes(bytes, QStringLiteral("a.po"));
    QVERIFY2(first.result, qPrintable(first.result.message));
    QByteArray written;
    // `buildPo` fills `written` and returns a `Result` that converts to true on success.
    QVERIFY(buildPo(first.document, {}, written));
    const InterchangeRead second = readPoBytes(written, QStringLiteral("b.po"));
    QVERIFY2(second.result, qPrintable(second.result.message));
    // Lines move (our header is laid out anew); everything else stays.
    auto withoutLines = [](InterchangeDocument d) {
        for (InterchangeUnit &u : d.units)
            u.line = 0;
        for (InterchangeUnit &u : d.obsoleteUnits)
            u.line = 0;
        return describe(d);
    };
    QCOMPARE(withoutLines(second.document), withoutLines(first.document));
    // Guards against a vacuous pass: two empty descriptions would compare equal.
    QVERIFY(!describe(first.document).isEmpty());
}

// A comment can end in a backslash as read (gettext's reading stops a line
// at a NUL); written back, the backslash would swallow the line after it.
void TestPoFile::commentEndingInBackslashIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const QByteArray entry = "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n";
    // The NUL ends the comment line as read, so the comment ends in "\" while the next line still
    // parses as the header's blank line and entry.
    QTest::newRow("translator comment")
        << header + QByteArray("# C:\\dir\\") + '\0' + "\n" + entry
        << QStringLiteral("A comment of ID \"1\" ends with a backslash, which would join the next line to it in a PO file");
    QTest::newRow("extracted comment")
        << header + QByteArray("#. x\\") + '\0' + "\n" + entry
        << QStringLiteral("A comment of ID \"1\" ends with a backslash, which would join the next line to it in a PO file");
    // A header comment is named as "of the header" rather than by an ID.
    QTest::newRow("header comment")
        << QByteArray("# team\\") + '\0' + "\n" + header + entry
        << QStringLiteral("A comment of the header ends with a backslash, which would join the next line to it in a PO file");
}

void TestPoFile::commentEndingInBackslashIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const InterchangeRead read = readPoBytes(bytes, QStringLiteral("a.po"));
    QVERIFY2(read.result, qPrintable(read.result.message));
    QByteArray written;
    // Reading accepts the file; only building the PO bytes refuses it, with a message naming where
    // the comment sits.
    const Result built = buildPo(read.document, {}, written);
    QVERIFY(!built);
    QCOMPARE(built.message, message);
}

void TestPoFile::ownHeaderFieldsMustDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault"); // after the file name; empty: taken
    QTest::addColumn<QString>("name");  // the language name taken
    // gettext checks the bytes of every string after the header, not the
    // header's own: only there can a field hold bytes its charset refuses.
    const auto file = [](const QByteArray &charset, const QByteArray &fields) {
        return "# team\nmsgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=" + charset + "\\n\"\n" + fields
            + "\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n";
    };
    // "\xc3\xa7" and "ais" are split for the same hex-escape reason as the Latin-1 round trip.
    QTest::newRow("name in UTF-8")
        << file("UTF-8", "\"X-Qentra-Language-Name: Fran\xc3\xa7" "ais\\n\"\n") << QString() << QStringLiteral(u"Fran\u00e7ais");
    QTest::newRow("name in Latin-1") << file("ISO-8859-1", "\"X-Qentra-Language-Name: Fran\xe7" "ais\\n\"\n") << QString()
                                     << QStringLiteral(u"Fran\u00e7ais");
    QTest::newRow("name not UTF-8")
        << file("UTF-8", "\"X-Qentra-Language-Name: Fran\xe7" "ais\\n\"\n")
        << QStringLiteral(":2: header field \"X-Qentra-Language-Name\" is not valid in the file's charset") << QString();
    // A NUL ends the header's line, so the next line joins the name.
    QTest::newRow("name cut by a NUL, then not UTF-8")
        << file("UTF-8", QByteArray("\"X-Qentra-Language-Name: \xff\xfe") + '\0' + "x\\n\"\n\"Other: y\\n\"\n")
        << QStringLiteral(":2: header field \"X-Qentra-Language-Name\" is not valid in the file's charset") << QString();
    QTest::newRow("ID not UTF-8")
        << file("UTF-8", "\"X-Qentra-Language-ID: 10\xff\\n\"\n")
        << QStringLiteral(":2: header field \"X-Qentra-Language-ID\" is not valid in the file's charset") << QString();
    // An invalid byte in a field that is not ours does not refuse the file; that field is carried
    // along.
    QTest::newRow("another field not UTF-8: carried, as before")
        << file("UTF-8", "\"Last-Translator: J\xf6rg\\n\"\n\"X-Qentra-Language-Name: Deutsch\\n\"\n") << QString()
        << QStringLiteral("Deutsch");
}

// Our own header fields are taken exactly or the file is refused, whole or
// streamed: never a name with bytes replaced, nor one dropped at the next
// write.
void TestPoFile::ownHeaderFieldsMustDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.po"));
    TestIo::writeFile(path, bytes);
    const InterchangeRead read = readPoFile(path);
    // Reads again through the streaming entry point, discarding each unit. It returns true only
    // when the whole file was read without fault.
    const bool streamed = readPoUnits(path, [](InterchangeUnit &&) {});
    if (!fault.isEmpty()) {
        QCOMPARE(read.result.message, path + fault);
        QVERIFY(read.document.units.isEmpty());
        QVERIFY(!streamed);
        return;
    }
    QVERIFY2(read.result, qPrintable(read.result.message));
    QVERIFY(streamed);
    // `hasLanguageName` separates a name that is present from an absent one, since a name could
    // also be empty.
    QCOMPARE(read.document.languageName, name);
    QVERIFY(read.document.hasLanguageName);
    QByteArray written;
    QVERIFY(buildPo(read.document, {}, written));
    const InterchangeRead back = readPoBytes(written, QStringLiteral("back.po"));
    QVERIFY2(back.result, qPrintable(back.result.message));
    QCOMPARE(back.document.languageName, name);
    // Writing and reading again keeps the name and leaves the other header fields unchanged.
    QCOMPARE(back.document.otherHeaderFields, read.document.otherHeaderFields);
}

void TestPoFile::writesWhatMsgcatWrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("Open file");
    QTest::newRow("long, wrapped at spaces")
        << QStringLiteral("The file cannot be saved because the folder it lies in is not writable by the current "
                          "user; choose another folder or ask the owner of this one for the right to write into it.");
    // A single 120-character word has no space to wrap at.
    QTest::newRow("one long word") << QString(120, u'x');
    // The line breaks are given in the document's escaped form `\r\n`, as the reader produces
    // them.
    QTest::newRow("line breaks") << QStringLiteral("first line\\r\\nsecond line\\r\\n\\r\\nfourth line ends here\\r\\n");
    QTest::newRow("escapes near the edge")
        << QStringLiteral("A \"quoted\" path C:\\Program Files\\Qentra\\ and a tab\there, then more words to reach the "
                          "edge of the line \"again\" and \\ again.");
    // A run of multibyte characters, repeated eight times.
    QTest::newRow("CJK") << QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0")
                                .repeated(8);
    QTest::newRow("hyphens and slashes")
        << QStringLiteral("well-known/long-winded-path/segments-joined-by-hyphens-and-slashes-that-go-on-and-on/and-on");
}

// msgcat reads our file and writes it again byte for byte: comments,
// previous msgid, obsolete entries and line breaking are laid out as
// gettext's tools lay them out.
void TestPoFile::writesWhatMsgcatWrites()
{
    QFETCH(QString, text);
    // msgcat is searched for on PATH. Without it the test is skipped rather than failed.
    const QString msgcat = QStandardPaths::findExecutable(QStringLiteral("msgcat"));
    if (msgcat.isEmpty())
        QSKIP("msgcat is not installed (Debian package gettext)");
    InterchangeDocument doc;
    doc.languageId = QStringLiteral("1031");
    doc.hasLanguageId = true;
    doc.headerComments = {QStringLiteral("German translation.")};
    doc.otherHeaderFields = {{QStringLiteral("Last-Translator"), QStringLiteral("Anna <a@example.org>")},
                             {QStringLiteral("Plural-Forms"), QStringLiteral("nplurals=2; plural=(n != 1);")}};
    InterchangeUnit u;
    u.id = QStringLiteral("1");
    u.source = text;
    u.target = text;
    u.needsReview = true;
    u.previousSource = text + QStringLiteral(" (old)");
    // The empty second comment is written as a bare "#" line, which msgcat must reproduce as well.
    u.translatorComments = {QStringLiteral("note"), QString()};
    u.extractedComments = {QStringLiteral("from the code")};
    u.references = {QStringLiteral("app.c:12")};
    u.otherFlags = {QStringLiteral("no-c-format")};
    doc.units.append(u);
    // The obsolete copy drops its comments and references but keeps fuzzy, the previous msgid and
    // the flag.
    InterchangeUnit gone = u;
    gone.id = QStringLiteral("2");
    gone.translatorComments.clear();
    gone.extractedComments.clear();
    gone.references.clear();
    doc.obsoleteUnits.append(gone);
    // The plural copy adds a plural msgid and two forms, so obsolete plural layout is compared
    // too.
    InterchangeUnit plural = gone;
    plural.id = QStringLiteral("3");
    plural.pluralSource = text + QStringLiteral(" (many)");
    plural.pluralTargets = {text, text + QStringLiteral(" (viele)")};
    doc.obsoleteUnits.append(plural);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.po"));
    QVERIFY(savePoFile(path, doc, {QStringLiteral("app.dll")}));
    QProcess p;
    p.start(msgcat, {path});
    // Waits up to 60 seconds for msgcat to exit before the exit code and output are checked.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray theirs = p.readAllStandardOutput();
    // Comparing as `QString` makes a failed QCOMPARE print the two texts rather than raw bytes.
    QCOMPARE(QString::fromUtf8(TestIo::readFile(path)), QString::fromUtf8(theirs));
}

void TestPoFile::saveNeedsNoTemporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir");
    // Each row makes TMPDIR unusable in a different way: a folder that cannot be written to, a
    // path through a file, and a missing folder.
    QTest::newRow("a folder nobody can write") << QStringLiteral("/proc/self");
    QTest::newRow("a path through a file") << QStringLiteral("/etc/hostname/tmp");
    QTest::newRow("a missing folder") << QStringLiteral("/nonexistent/qentra-tmp");
}

// TMPDIR full, unwritable or missing does not matter: the bytes are built
// in memory and written beside the target.
void TestPoFile::saveNeedsNoTemporaryFolder()
{
    QFETCH(QString, tmpdir);
    // `QTemporaryDir` places itself under TMPDIR, so it must be made while TMPDIR still points
    // somewhere usable.
    QTemporaryDir dir; // made before TMPDIR points nowhere
    const QString path = dir.filePath(QStringLiteral("de.po"));
    // An existing file makes the save replace contents, not just create a file.
    TestIo::writeFile(path, "previous contents");
    InterchangeDocument doc;
    InterchangeUnit u;
    u.id = QStringLiteral("1");
    u.source = QStringLiteral("one");
    u.target = QStringLiteral("eins");
    doc.units.append(u);
    const QByteArray saved = qgetenv("TMPDIR");
    // `had` separates an unset TMPDIR from one set to an empty value, so each is restored as it
    // was.
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", tmpdir.toLocal8Bit());
    // TMPDIR is restored right after the save and before any QVERIFY. A failing check returns from
    // the test and would otherwise leave TMPDIR broken for later tests.
    const Result r = savePoFile(path, doc);
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    QVERIFY2(r, qPrintable(r.message));
    // The read after the save uses the restored environment and checks that the saved bytes hold
    // the one unit.
    const InterchangeRead back = readPoFile(path);
    QVERIFY2(back.result, qPrintable(back.result.message));
    QCOMPARE(back.document.units.size(), 1);
    QCOMPARE(back.document.units[0].target, QStringLiteral("eins"));
}

// Provides `main` with a non-GUI application object. The moc include is needed because the
// `Q_OBJECT` class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPoFile)
#include "tst_pofile.moc"
