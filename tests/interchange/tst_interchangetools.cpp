// Agreement with the tools of the translation ecosystem: every PO we write
// passes msgfmt --check; translate-toolkit and Qt's lconvert read our PO and
// XLIFF files with the same units, IDs, sources and targets; and the files
// they write are read back by us.
#include "interchange/InterchangeDocument.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "langdll/LanguageDllReader.h"
#include "session/TranslationSession.h"

#include "tests/support/TestIo.h"
#include "NastyTexts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <gettext-po.h>

#include <cstdlib>
#include <map>

namespace {

struct Run
{
    bool ok = false;
    QByteArray out;
    QString error;
};

Run run(const QString &program, const QStringList &args)
{
    Run r;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        r.error = QStringLiteral("tool not installed: %1 (see scripts/debian-packages.txt)").arg(program);
        return r;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        r.error = QStringLiteral("%1 did not finish").arg(program);
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.error = QStringLiteral("%1 %2 failed: %3").arg(program, args.join(u' '), QString::fromUtf8(p.readAllStandardError()));
    return r;
}

QString msgfmt() { return qEnvironmentVariable("QENTRA_MSGFMT"); }
QString msgmerge() { return qEnvironmentVariable("QENTRA_MSGMERGE"); }
QString lconvert() { return qEnvironmentVariable("QENTRA_LCONVERT"); }
QString python() { return qEnvironmentVariable("QENTRA_PYTHON3"); }
QString ttkScript()
{
    return qEnvironmentVariable("QENTRA_SOURCE_DIR") + QStringLiteral("/tests/interchange/ttk_units.py");
}

// The units a tool reports, texts in the file's form (real line breaks).
struct Unit
{
    QString id, source, target;
    bool review = false;
    bool operator==(const Unit &o) const
    {
        return id == o.id && source == o.source && target == o.target && review == o.review;
    }
};
using Units = QList<Unit>;

QString show(const Unit &u)
{
    return u'[' + u.id + u'|' + QString::fromLatin1(u.source.toUtf8().toPercentEncoding(" ")) + u'|'
        + QString::fromLatin1(u.target.toUtf8().toPercentEncoding(" ")) + u'|' + QString::number(u.review) + u']';
}

// The first unit where a tool's view differs from the expected one.
QString difference(const QString &tool, const Units &seen, const Units &expected)
{
    for (qsizetype i = 0; i < std::min(seen.size(), expected.size()); ++i)
        if (!(seen[i] == expected[i]))
            return tool + QStringLiteral(" sees ") + show(seen[i]) + QStringLiteral(", expected ") + show(expected[i]);
    if (seen.size() != expected.size())
        return tool + QStringLiteral(" sees %1 units, expected %2").arg(seen.size()).arg(expected.size());
    return {};
}

// The document every test writes: the nasty texts (those PO can carry, for
// PO) and the strings of a language DLL fixture, each translated as itself so
// that msgfmt's line-break consistency holds, every other one needing review,
// and one record left untranslated.
InterchangeDocument sample(bool po)
{
    InterchangeDocument doc;
    doc.languageId = QStringLiteral("1031");
    doc.hasLanguageId = true;
    doc.languageName = QStringLiteral("Deutsch");
    doc.hasLanguageName = true;
    int n = 0;
    auto add = [&](const QString &id, const QString &text) {
        InterchangeUnit u;
        u.id = id;
        u.source = text;
        u.target = text;
        u.needsReview = !text.isEmpty() && (n++ % 2 == 1);
        doc.units.append(u);
    };
    int id = 1000;
    for (const NastyTexts::Text &t : NastyTexts::all())
        if ((t.po || !po) && !t.text.isEmpty())
            add(QString::number(id++), t.text);
    // A committed fixture: a failed read is a broken checkout.
    const Result read = readLanguageDll(TestIo::dllFixture(QStringLiteral("strings32.dll")),
                                        [&](const QString &sid, const QString &text) {
                                            if (sid != QLatin1String("7000") && sid != QLatin1String("7001"))
                                                add(sid, text);
                                        });
    if (!read)
        qFatal("strings32.dll: %s", qPrintable(read.message));
    InterchangeUnit untranslated;
    untranslated.id = QStringLiteral("900");
    untranslated.source = QStringLiteral("not yet");
    doc.units.append(untranslated);
    return doc;
}

// What a reader sees of our units when it keeps every character: texts as
// the file holds them, review only where there is a translation.
Units expectedUnits(const InterchangeDocument &doc, const std::function<QString(const QString &)> &keep)
{
    Units out;
    for (const InterchangeUnit &u : doc.units)
        out.append({u.id, keep(InterchangeText::toExchange(u.source)), keep(InterchangeText::toExchange(u.target)),
                    !u.target.isEmpty() && u.needsReview});
    return out;
}

Units unitsOf(const InterchangeDocument &doc)
{
    return expectedUnits(doc, [](const QString &s) { return s; });
}

QString identity(const QString &s) { return s; }

// translate-toolkit's view of an XLIFF text: our character placeholders as
// <ph:CTYPE> (it keeps them as placeables), everything else as it is.
QString ttkXliffView(const QString &text)
{
    static const QHash<char16_t, QString> names = {{0x07, QStringLiteral("bel")}, {0x08, QStringLiteral("bs")},
                                                   {0x0B, QStringLiteral("vt")},  {0x0C, QStringLiteral("ff")},
                                                   {0x0D, QStringLiteral("cr")}};
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF)
            out += QStringLiteral("<ph:x-ch-%1>")
                       .arg(names.value(c, QStringLiteral("0x%1").arg(uint(c), 2, 16, QLatin1Char('0'))));
        else
            out += ch;
    }
    return out;
}

// lconvert reads from well-formed XLIFF only the placeholders it has an
// escape for (CR, BEL, BS, VT, FF); the other control characters are lost.
QString lconvertXliffView(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool kept = c >= 0x20 ? (c != 0xFFFE && c != 0xFFFF)
                                    : (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 7 && c <= 0x0C));
        if (kept)
            out += ch;
    }
    return out;
}

// The messages of a Qt .ts file: <byte value="xNN"/> stands for a character.
// lconvert writes U+FFFE/U+FFFF as they are, which XML does not allow; they
// are turned into <byte> first.
Units readTs(QByteArray bytes, bool idFromComment, QString *error)
{
    Units out;
    bytes.replace("\xEF\xBF\xBF", "<byte value=\"xffff\"/>").replace("\xEF\xBF\xBE", "<byte value=\"xfffe\"/>");
    QXmlStreamReader r(bytes);
    auto text = [&]() {
        QString s;
        int depth = 0;
        while (!r.atEnd()) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::Characters)
                s += r.text();
            else if (t == QXmlStreamReader::StartElement && r.name() == u"byte") {
                s += QChar(char16_t(r.attributes().value(QStringLiteral("value")).mid(1).toUInt(nullptr, 16)));
                ++depth;
            } else if (t == QXmlStreamReader::EndElement) {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        return s;
    };
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"message")
            continue;
        Unit u;
        u.id = r.attributes().value(QStringLiteral("id")).toString();
        bool unfinished = false;
        while (r.readNextStartElement()) {
            if (r.name() == u"source") {
                u.source = text();
            } else if (r.name() == u"translation") {
                unfinished = r.attributes().value(QStringLiteral("type")) == u"unfinished";
                u.target = text();
            } else if (r.name() == u"comment" && idFromComment) {
                u.id = text();
            } else {
                r.skipCurrentElement();
            }
        }
        u.review = unfinished && !u.target.isEmpty();
        out.append(u);
    }
    if (r.hasError())
        *error = r.errorString();
    return out;
}

Units readJsonUnits(const QByteArray &json, QString *error)
{
    Units out;
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = pe.errorString();
        return out;
    }
    for (const QJsonValue &v : d.object().value(QStringLiteral("units")).toArray()) {
        const QJsonObject o = v.toObject();
        out.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("source")).toString(),
                    o.value(QStringLiteral("target")).toString(), o.value(QStringLiteral("fuzzy")).toBool()});
    }
    return out;
}

QString write(const QTemporaryDir &dir, bool po, const InterchangeDocument &doc, bool templateOnly = false)
{
    const QString path = dir.filePath(po ? (templateOnly ? QStringLiteral("ours.pot") : QStringLiteral("ours.po"))
                                         : QStringLiteral("ours.xlf"));
    InterchangeWriteOptions options;
    options.originalName = QStringLiteral("strings32.dll");
    options.templateOnly = templateOnly;
    const Result r = po ? savePoFile(path, doc, options) : saveXliffFile(path, doc, options);
    return r ? path : QString();
}

// A PO file as gettext's own library sees it, every entry by msgctxt:
// what an update must agree on.
struct GettextEntry
{
    QString msgid, msgstr, previous, comments;
    bool fuzzy = false;
    bool obsolete = false;
};
struct GettextFile
{
    bool ok = false;
    std::map<QString, GettextEntry> entries;
    QMap<QString, QString> header;
};

extern "C" void gettextTestError(int severity, po_message_t, const char *, size_t, size_t, int, const char *)
{
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::abort(); // the library must not go on; files here are ours or gettext's
}
extern "C" void gettextTestError2(int severity, po_message_t, const char *, size_t, size_t, int, const char *,
                                  po_message_t, const char *, size_t, size_t, int, const char *)
{
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::abort();
}

GettextFile readWithGettext(const QString &path)
{
    static const po_xerror_handler handler = {gettextTestError, gettextTestError2};
    GettextFile out;
    po_file_t file = po_file_read(QFile::encodeName(path).constData(), &handler);
    if (!file)
        return out;
    auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
    if (const char *header = po_file_domain_header(file, nullptr)) {
        for (const QString &line : QString::fromUtf8(header).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(u':');
            if (colon > 0)
                out.header.insert(line.left(colon), line.mid(colon + 1).trimmed());
        }
    }
    po_message_iterator_t it = po_message_iterator(file, nullptr);
    while (po_message_t m = po_next_message(it)) {
        if (!po_message_msgctxt(m))
            continue; // the header
        GettextEntry e;
        e.msgid = text(po_message_msgid(m));
        e.msgstr = text(po_message_msgstr(m));
        e.previous = text(po_message_prev_msgid(m));
        e.comments = text(po_message_comments(m));
        e.fuzzy = po_message_is_fuzzy(m) != 0;
        e.obsolete = po_message_is_obsolete(m) != 0;
        // An obsolete entry may share its msgctxt with a live one.
        out.entries[(e.obsolete ? QStringLiteral("~") : QString()) + text(po_message_msgctxt(m))] = e;
    }
    po_message_iterator_free(it);
    po_file_free(file);
    out.ok = true;
    return out;
}

} // namespace

class TestInterchangeTools : public QObject
{
    Q_OBJECT

private slots:
    void msgfmtChecksOurPo_data();
    void msgfmtChecksOurPo();
    void translateToolkitReadsOurFiles_data();
    void translateToolkitReadsOurFiles();
    void lconvertReadsOurFiles_data();
    void lconvertReadsOurFiles();
    void lconvertWritesWhatWeRead_data();
    void lconvertWritesWhatWeRead();
    void updateAgreesWithMsgmerge();
};

void TestInterchangeTools::msgfmtChecksOurPo_data()
{
    QTest::addColumn<bool>("templateOnly");
    QTest::newRow("po") << false;
    QTest::newRow("pot") << true;
}

void TestInterchangeTools::msgfmtChecksOurPo()
{
    QFETCH(bool, templateOnly);
    QTemporaryDir dir;
    const QString path = write(dir, true, sample(true), templateOnly);
    QVERIFY(!path.isEmpty());
    const Run r = run(msgfmt(), {QStringLiteral("--check"), QStringLiteral("-o"), QStringLiteral("/dev/null"), path});
    QVERIFY2(r.ok, qPrintable(r.error));

    // The check is live: a translation that drops the source's leading line
    // break is refused.
    InterchangeDocument bad;
    InterchangeUnit lostBreak;
    lostBreak.id = QStringLiteral("1");
    lostBreak.source = QStringLiteral("\\r\\nx");
    lostBreak.target = QStringLiteral("x");
    bad.units.append(lostBreak);
    const QString badPath = write(dir, true, bad);
    QVERIFY(!run(msgfmt(), {QStringLiteral("--check"), QStringLiteral("-o"), QStringLiteral("/dev/null"), badPath}).ok);
}

void TestInterchangeTools::translateToolkitReadsOurFiles_data()
{
    QTest::addColumn<bool>("po");
    QTest::newRow("po") << true;
    QTest::newRow("xliff") << false;
}

// translate-toolkit reads our units, and what it writes back (its own
// serialiser) we read as the same document, boxes included.
void TestInterchangeTools::translateToolkitReadsOurFiles()
{
    QFETCH(bool, po);
    QTemporaryDir dir;
    const InterchangeDocument doc = sample(po);
    const QString path = write(dir, po, doc);
    QVERIFY(!path.isEmpty());
    const QString rewritten = dir.filePath(po ? QStringLiteral("ttk.po") : QStringLiteral("ttk.xlf"));
    const Run r = run(python(), {ttkScript(), path, rewritten});
    QVERIFY2(r.ok, qPrintable(r.error));
    QString error;
    const Units seen = readJsonUnits(r.out, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Units expected = expectedUnits(doc, po ? identity : ttkXliffView);
    const QString diff = difference(QStringLiteral("translate-toolkit"), seen, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    const InterchangeRead back = po ? readPoFile(rewritten) : readXliffFile(rewritten);
    QVERIFY2(back.result, qPrintable(back.result.message));
    const QString backDiff = difference(QStringLiteral("our reader"), unitsOf(back.document), unitsOf(doc));
    QVERIFY2(backDiff.isEmpty(), qPrintable(backDiff));
    QCOMPARE(back.document.languageId, doc.languageId);
    QCOMPARE(back.document.languageName, doc.languageName);
}

void TestInterchangeTools::lconvertReadsOurFiles_data()
{
    QTest::addColumn<bool>("po");
    QTest::newRow("po") << true;
    QTest::newRow("xliff") << false;
}

void TestInterchangeTools::lconvertReadsOurFiles()
{
    QFETCH(bool, po);
    QTemporaryDir dir;
    const InterchangeDocument doc = sample(po);
    const QString path = write(dir, po, doc);
    QVERIFY(!path.isEmpty());
    const QString ts = dir.filePath(QStringLiteral("lconvert.ts"));
    const Run r = run(lconvert(), {QStringLiteral("-i"), path, QStringLiteral("-o"), ts});
    QVERIFY2(r.ok, qPrintable(r.error));
    QString error;
    const Units seen = readTs(TestIo::readFile(ts), po, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Units expected = expectedUnits(doc, po ? identity : lconvertXliffView);
    const QString diff = difference(QStringLiteral("lconvert"), seen, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestInterchangeTools::lconvertWritesWhatWeRead_data()
{
    QTest::addColumn<bool>("po");
    QTest::newRow("po") << true;
    QTest::newRow("xliff") << false;
}

// lconvert writes the file again in its own form and we read it back.
// PO comes back whole, header fields included. Its XLIFF writer drops our
// attributes (the ID box then comes from target-language) and writes CR as a
// plain character, which XML reads as a line break.
void TestInterchangeTools::lconvertWritesWhatWeRead()
{
    QFETCH(bool, po);
    QTemporaryDir dir;
    const InterchangeDocument doc = sample(po);
    const QString path = write(dir, po, doc);
    QVERIFY(!path.isEmpty());
    const QString out = dir.filePath(po ? QStringLiteral("lconvert.po") : QStringLiteral("lconvert.xlf"));
    const Run r = run(lconvert(), {QStringLiteral("-i"), path, QStringLiteral("-o"), out});
    QVERIFY2(r.ok, qPrintable(r.error));
    const InterchangeRead back = po ? readPoFile(out) : readXliffFile(out);
    QVERIFY2(back.result, qPrintable(back.result.message));
    const Units seen = unitsOf(back.document);
    const Units expected = expectedUnits(doc, po ? identity : [](const QString &s) {
        return lconvertXliffView(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    });
    const QString diff = difference(QStringLiteral("our reader"), seen, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(back.document.languageId, QStringLiteral("1031"));
    QCOMPARE(back.document.languageName, po ? QStringLiteral("Deutsch") : QString());
}

// An old translation brought onto a changed module (strings changed,
// removed, added, one back from the obsolete ones) by us and by
// msgmerge --previous onto the template we write: the same translation,
// fuzzy flag, previous msgid and translator comments for every string of the
// module, the same obsolete entries with their translations, and the
// translator's header fields kept.
void TestInterchangeTools::updateAgreesWithMsgmerge()
{
    QTemporaryDir dir;
    auto line = [](int id, const QString &text) { return TestIo::textLine(QString::number(id), text); };
    // Version 2 of the module: 102 and 117 changed, 105 and 110 removed,
    // 120 (close to 101) and 121 added, 130 back.
    QString v2;
    const QStringList texts = {QStringLiteral("Open the file"),      QStringLiteral("Save the file"),
                               QStringLiteral("Close all the windows"), QStringLiteral("Print the page"),
                               QStringLiteral("Find the next match"), QString(),
                               QStringLiteral("Undo the last change"), QStringLiteral("Redo the last change"),
                               QStringLiteral("Cut the selection"),  QStringLiteral("Copy the selection"),
                               QString(),                            QStringLiteral("Paste from the clipboard"),
                               QStringLiteral("Select everything"),  QStringLiteral("Zoom in"),
                               QStringLiteral("Zoom out"),           QStringLiteral("Show the toolbar"),
                               QStringLiteral("Hide the toolbar"),   QStringLiteral("About this program, version 2"),
                               QStringLiteral("Quit"),               QStringLiteral("Help")};
    for (int i = 0; i < texts.size(); ++i)
        if (!texts[i].isEmpty())
            v2 += line(100 + i, texts[i]);
    v2 += line(120, QStringLiteral("Save the files")) + line(121, QStringLiteral("Check for updates"))
        + line(130, QStringLiteral("Reload"));
    const QString v2Text = dir.filePath(QStringLiteral("v2.txt"));
    QVERIFY(TestIo::writeFile(v2Text, TestIo::languageText(v2)));
    const QString newDll = dir.filePath(QStringLiteral("new.dll"));
    const QString newPot = dir.filePath(QStringLiteral("new.pot"));
    {
        // A module holds translations: the texts translated as themselves.
        TranslationSession module;
        QVERIFY(module.OpenSource(v2Text));
        QVERIFY(module.MergeDestination(v2Text));
        module.Language = {QStringLiteral("1033"), QStringLiteral("English")};
        QVERIFY(module.Write(newDll, FileForms::languageDll()).result);
        TranslationSession pot;
        QVERIFY(pot.OpenSource(newDll));
        QVERIFY(pot.Write(newPot, FileForms::gettextPo()).result);
    }

    // The translator's file for version 1.
    QByteArray old = "# German translation.\n"
                     "msgid \"\"\nmsgstr \"\"\n"
                     "\"Project-Id-Version: app.dll\\n\"\n"
                     "\"Last-Translator: Anna Beispiel <anna@example.org>\\n\"\n"
                     "\"Language-Team: German <de@example.org>\\n\"\n"
                     "\"Language: de\\n\"\n"
                     "\"MIME-Version: 1.0\\n\"\n"
                     "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                     "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                     "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    auto entry = [&](int id, const char *source, const char *target, const char *extra = "") {
        old += QByteArray(extra) + "msgctxt \"" + QByteArray::number(id) + "\"\nmsgid \"" + source + "\"\nmsgstr \""
            + target + "\"\n\n";
    };
    entry(100, "Open the file", "Datei \xC3\xB6" "ffnen", "# Menu entry, keep it short\n");
    entry(101, "Save the file", "Datei speichern");
    entry(102, "Close the windows", "Fenster schlie\xC3\x9F" "en", "# Plural on purpose\n");
    entry(103, "Print the page", "Seite drucken", "#, fuzzy\n#| msgid \"Print a page\"\n");
    entry(104, "Find the next match", "N\xC3\xA4" "chsten Treffer suchen");
    entry(105, "Replace the text", "Text ersetzen", "# gone in version 2\n");
    entry(106, "Undo the last change", "Letzte \xC3\x84" "nderung r\xC3\xBC" "ckg\xC3\xA4" "ngig machen");
    entry(107, "Redo the last change", "");
    entry(110, "Delete the selection", "Auswahl l\xC3\xB6" "schen");
    entry(117, "About this program", "\xC3\x9C" "ber dieses Programm");
    entry(118, "Quit", "Beenden");
    old += "#~ msgctxt \"130\"\n#~ msgid \"Reload\"\n#~ msgstr \"Neu laden\"\n\n"
           "#~ msgctxt \"140\"\n#~ msgid \"Long gone\"\n#~ msgstr \"L\xC3\xA4" "ngst weg\"\n";
    const QString oldPo = dir.filePath(QStringLiteral("old.po"));
    QVERIFY(TestIo::writeFile(oldPo, old));

    const QString reference = dir.filePath(QStringLiteral("msgmerge.po"));
    const Run r = run(msgmerge(), {QStringLiteral("--previous"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                                   reference, oldPo, newPot});
    QVERIFY2(r.ok, qPrintable(r.error));
    const QString oursPath = dir.filePath(QStringLiteral("ours.po"));
    TranslationSession session;
    QVERIFY(session.OpenSource(newDll));
    QVERIFY(session.MergeDestination(oldPo));
    QVERIFY(session.Write(oursPath, FileForms::gettextPo()).result);

    const GettextFile theirs = readWithGettext(reference);
    const GettextFile ours = readWithGettext(oursPath);
    QVERIFY(theirs.ok && ours.ok);
    // Every string of the module, as each side gives it.
    auto view = [](const GettextFile &f, bool obsolete, auto field) {
        QStringList out;
        for (const auto &[id, e] : f.entries)
            if (e.obsolete == obsolete)
                out << id + QStringLiteral(": ") + field(e);
        return out;
    };
    const auto translation = [](const GettextEntry &e) { return e.msgstr + (e.fuzzy ? QStringLiteral(" [fuzzy]") : QString()); };
    // 130 comes back from the obsolete entries, which the reader must give.
    QCOMPARE(view(ours, false, translation), view(theirs, false, translation));
    // The case the update is for: changed and new strings are not finished.
    QVERIFY(theirs.entries.at(QStringLiteral("102")).fuzzy && theirs.entries.at(QStringLiteral("120")).fuzzy);
    QCOMPARE(view(ours, false, [](const GettextEntry &e) { return e.previous; }),
             view(theirs, false, [](const GettextEntry &e) { return e.previous; }));
    QCOMPARE(view(ours, false, [](const GettextEntry &e) { return e.comments; }),
             view(theirs, false, [](const GettextEntry &e) { return e.comments; }));
    QCOMPARE(view(ours, true, translation), view(theirs, true, translation));
    QCOMPARE(view(ours, true, [](const GettextEntry &e) { return e.comments; }),
             view(theirs, true, [](const GettextEntry &e) { return e.comments; }));
    for (const char *field : {"Last-Translator", "Language-Team", "Plural-Forms"})
        QCOMPARE(ours.header.value(QString::fromLatin1(field)), theirs.header.value(QString::fromLatin1(field)));
}

QTEST_GUILESS_MAIN(TestInterchangeTools)
#include "tst_interchangetools.moc"
