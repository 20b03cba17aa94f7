/*
 * Drives TranslationSession and the FileForms registry end to end, using files written into a
 * temporary directory that lives as long as the test object. Most slots open the four-record
 * source fixture, merge the destination fixture, and then save, repeat a save or merge again,
 * checking the counts, the language boxes and what the session remembers of its last saving. A
 * fresh session reads each saved file back to show that translations survive every form. The PO
 * and XLIFF slots compare the fast source reader with the whole read, including error messages
 * that begin with the file name and a line number.
 */
#include "session/FileForms.h"
#include "session/TranslationSession.h"
#include "interchange/PoFile.h"
#include "tests/support/TestIo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <sys/stat.h>

using namespace TestIo;

class TestSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every fixture and output path lies inside m_dir, which stays for the whole run, so a file
    // one slot writes stays on disk for the slots after it.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Four records, the second and fourth with the same source text.
    QString source()
    {
        // IDs 10 to 13 become rows 1 to 4.
        return writeFixtureFile(path(QStringLiteral("en.txt")),
                                languageText(textLine("10", "Open") + textLine("11", "Save") + textLine("12", "Quit")
                                             + textLine("13", "Save")));
    }
    // Translates 10 and 11 and names the language.
    QString destination()
    {
        // The 7000 and 7001 lines fill the language boxes, not rows, so merging this file leaves
        // rows 3 and 4 empty and the empty-destination count at 2.
        return writeFixtureFile(path(QStringLiteral("de.txt")),
                                languageText(textLine("7000", "1031") + textLine("7001", "Deutsch")
                                             + textLine("10", "Öffnen") + textLine("11", "Speichern")));
    }

private slots:
    void formByName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("form");
        const QString dll = QStringLiteral("Language DLL"), text = QStringLiteral("Language text file");
        const QString po = QStringLiteral("gettext PO"), xliff = QStringLiteral("XLIFF 1.2");
        QTest::newRow("dll") << "lang.dll" << dll;
        QTest::newRow("upper case") << "LANG.DLL" << dll;
        QTest::newRow("mixed, in a folder") << "/a/b/Lang.Dll" << dll;
        QTest::newRow("txt") << "lang.txt" << text;
        QTest::newRow("no extension") << "lang" << text;
        QTest::newRow("other extension") << "lang.csv" << text;
        // Only the last extension counts, so a ".dll" earlier in the name or in a folder gives the
        // text form, as do names with no known extension.
        QTest::newRow("dll inside the name") << "lang.dll.txt" << text;
        QTest::newRow("dll folder") << "x.dll/lang" << text;
        QTest::newRow("bare dll without period") << "langdll" << text;
        QTest::newRow("po") << "de.po" << po;
        // Both .po and .pot map to the PO form, in any case.
        QTest::newRow("template") << "app.POT" << po;
        QTest::newRow("xlf") << "de.xlf" << xliff;
        QTest::newRow("xliff") << "de.Xliff" << xliff;
        QTest::newRow("po inside the name") << "de.po.txt" << text;
        QTest::newRow("bare po without period") << "demo" << text;
    }
    void formByName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, form);
        QCOMPARE(FileForms::forFileName(fileName).name, form);
    }

    void formByExtension()
    {
        // forExtension returns the address of a registry entry, so forms are compared by identity;
        // an unknown extension gives nullptr.
        QCOMPARE(FileForms::forExtension(QStringLiteral(".DLL")), &FileForms::languageDll());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".txt")), &FileForms::languageText());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".pot")), &FileForms::gettextPo());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".XLIFF")), &FileForms::xliff());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".csv")), nullptr);
        // Each extension belongs to one form, or the registry order would decide.
        QStringList seen;
        for (const FileForm &form : FileForms::all()) {
            // Every registered form must have at least one extension and all three functions.
            QVERIFY2(!form.extensions.isEmpty() && form.read && form.write && form.scan, qPrintable(form.name));
            for (const QString &ext : form.extensions) {
                QVERIFY2(!seen.contains(ext, Qt::CaseInsensitive), qPrintable(ext));
                seen << ext;
            }
        }
    }

    // Every form tells what the help, the dialogs, the completion and the
    // manual page show of it; the manual page lists exactly its extensions.
    void registryDescribesItself()
    {
        QStringList extensions;
        for (const FileForm &form : FileForms::all()) {
            QVERIFY2(!form.help.isEmpty(), qPrintable(form.name));
            for (const QString &ext : form.extensions) {
                QVERIFY2(ext.startsWith(QLatin1Char('.')) && ext == ext.toLower(), qPrintable(ext));
                QVERIFY2(form.dialogFilter.contains(QLatin1Char('*') + ext), qPrintable(form.name + ext));
                extensions << ext;
            }
            // Each form's dialog filter and open filter must contain exactly one '|' character.
            QVERIFY(form.dialogFilter.count(QLatin1Char('|')) == 1);
            QVERIFY(form.openFilter().count(QLatin1Char('|')) == 1);
            QVERIFY(form.templateExtension.isEmpty() || form.extensions.contains(form.templateExtension));
        }
        // The manual page is found through an environment variable naming the source tree; the
        // slot fails if the page cannot be opened.
        QFile man(qEnvironmentVariable("QENTRA_SOURCE_DIR") + QStringLiteral("/packaging/man/qentra-lang.1.in"));
        QVERIFY(man.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString page = QString::fromUtf8(man.readAll());
        // The forms paragraph: from "decides its form" to the reserved strings.
        const qsizetype from = page.indexOf(QStringLiteral("decides its form"));
        const qsizetype to = page.indexOf(QStringLiteral("Strings 7000"), from);
        QVERIFY(from >= 0 && to > from);
        QStringList listed;
        // Only lines that are exactly ".B" followed by an extension in lower-case letters and
        // digits are taken; removeDuplicates makes an extension named twice count once.
        static const QRegularExpression bold(QStringLiteral("^\\.B (\\.[a-z0-9]+)$"),
                                             QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : bold.globalMatch(page.mid(from, to - from)))
            listed << m.captured(1);
        listed.removeDuplicates();
        listed.sort();
        extensions.sort();
        QCOMPARE(listed, extensions);
    }

    // Each form and each of its extensions, from the registry: saved under
    // that name and merged back, the translations return (a template holds
    // none) and the file scans as qentra-lang dump reads it.
    void everyFormSavesAndMergesBack_data()
    {
        QTest::addColumn<QString>("ext");
        for (const FileForm &form : FileForms::all())
            for (const QString &ext : form.extensions)
                QTest::addRow("%s %s", qPrintable(form.name), qPrintable(ext)) << ext;
    }
    void everyFormSavesAndMergesBack()
    {
        QFETCH(QString, ext);
        const FileForm &form = *FileForms::forExtension(ext);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        // SaveAs appends ext to "every"; the name actually written is read back later from
        // LastSavingFileName.
        const TranslationSession::Saved saved = s.SaveAs(path(QStringLiteral("every") + ext), form);
        QVERIFY2(saved.result.ok, qPrintable(saved.result.message));
        QCOMPARE(s.LastSavingForm, &form);
        QCOMPARE(s.LastSavingToDLL(), &form == &FileForms::languageDll());
        // The form's stringTableLanguage is stored on the session as a qint32.
        QCOMPARE(s.StringTableLanguage, qint32(form.stringTableLanguage));
        int scanned = 0;
        // The scan callback runs once per string found; only the count matters, and it must be
        // positive.
        QVERIFY(form.scan(s.LastSavingFileName, [&](const QString &, const QString &) { ++scanned; }).ok);
        QVERIFY(scanned > 0);

        TranslationSession back;
        QVERIFY(back.OpenSource(source()).ok);
        QVERIFY(back.MergeDestination(s.LastSavingFileName).ok);
        const bool isTemplate = form.isTemplateName(s.LastSavingFileName);
        // Merging back leaves rows 3 and 4 empty, as in the original session; a template name
        // leaves all four empty.
        QCOMPARE(back.EmptyDestCount, isTemplate ? 4 : 2);
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(back.Records.CellText(row, ColDest), isTemplate ? QString() : s.Records.CellText(row, ColDest));
    }

    void openAndMergeCount()
    {
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QCOMPARE(s.SourceCount, 4);
        QCOMPARE(s.EmptyDestCount, 4);
        QVERIFY(s.Language.id.isEmpty());

        QVERIFY(s.MergeDestination(destination()).ok);
        QCOMPARE(s.SourceCount, 4);
        // The reserved lines fill the boxes rather than adding records, so the source count stays
        // 4.
        QCOMPARE(s.EmptyDestCount, 2);
        QCOMPARE(s.Language.id, QStringLiteral("1031"));
        QCOMPARE(s.Language.name, QStringLiteral("Deutsch"));
        QCOMPARE(s.SourceStatusText(), QStringLiteral("Source strings num: 4"));
        QCOMPARE(s.EmptyDestStatusText(), QStringLiteral("Dest empty strings: 2"));

        // Auto-fill changes the table, not the counts the status bar shows.
        QCOMPARE(s.AutoFill(), QList<int>{4});
        QCOMPARE(s.Records.CellText(4, ColDest), QStringLiteral("Speichern"));
        QCOMPARE(s.Records.GetMark(4), MarkAutoFilled);
        QCOMPARE(s.EmptyDestCount, 2);

        // A second source starts from nothing: boxes and counts included.
        QVERIFY(s.OpenSource(source()).ok);
        QCOMPARE(s.EmptyDestCount, 4);
        QVERIFY(s.Language.id.isEmpty() && s.Language.name.isEmpty());
    }

    // A failed destination open keeps the counts and the last saving; the
    // destinations go (they are emptied before the file is read).
    void failedMergeKeepsState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing text file") << "missing.txt" << QByteArray();
        QTest::newRow("missing DLL") << "missing.dll" << QByteArray();
        QTest::newRow("DLL that is no module") << "broken.dll" << QByteArray("MZ not a module");
    }
    void failedMergeKeepsState()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // The missing files get no bytes, so nothing is written for them; the broken DLL gets a
        // few bytes that are no module.
        if (!bytes.isEmpty())
            writeFixtureFile(path(name), bytes);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        // The boxes are set here so that the save passes the box check.
        s.Language = {QStringLiteral("1031"), QStringLiteral("Deutsch")};
        // "out" gets the text form's extension, which is why the remembered name below is out.txt.
        QVERIFY(s.SaveAs(path(QStringLiteral("out")), FileForms::languageText()).result.ok);

        const Result r = s.MergeDestination(path(name));
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        // The counts are still those of the earlier merge, even though the failed open emptied the
        // destinations.
        QCOMPARE(s.SourceCount, 4);
        QCOMPARE(s.EmptyDestCount, 2);
        QVERIFY(s.LastSavingAvailable);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("out.txt")));
        QCOMPARE(s.RecordCount(), 4);
    }

    // PO and XLIFF are checked whole first: a bad one leaves every translation
    // and both boxes as they were.
    void badInterchangeChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The last msgstr never closes its quote.
        QTest::newRow("PO, open string") << "bad.po" << QByteArray("msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"x\n");
        // The file ends inside its first element.
        QTest::newRow("XLIFF, cut short") << "bad.xlf" << QByteArray("<xliff version=\"1.2\"><file>");
    }
    void badInterchangeChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        const Result r = s.MergeDestination(writeFixtureFile(path(name), bytes));
        QVERIFY(!r.ok);
        // The message must start with the file's path and a colon.
        QVERIFY2(r.message.startsWith(path(name) + QLatin1Char(':')), qPrintable(r.message));
        QCOMPARE(s.Records.CellText(1, ColDest), QStringLiteral("Öffnen"));
        QCOMPARE(s.Records.CellText(2, ColDest), QStringLiteral("Speichern"));
        QCOMPARE(s.Language.id, QStringLiteral("1031"));
        QCOMPARE(s.Language.name, QStringLiteral("Deutsch"));
        QCOMPARE(s.EmptyDestCount, 2);
    }

    // An XLIFF source goes straight into the table when the fast reader takes
    // it; one it does not take, or one wrong part way, is read whole the
    // usual way: the same records, or the same message and an empty table.
    void xliffSourceOpen_data()
    {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<QByteArray>("before"); // between declaration and root
        QTest::addColumn<QStringList>("ids");   // empty: refused
        QTest::addColumn<QString>("message");
        const QByteArray two = "<trans-unit id=\"10\"><source>Open</source><target>Offnen</target></trans-unit>"
                               "<trans-unit id=\"x-1\"><source>a&#13;\nb</source></trans-unit>";
        const QStringList ids{QStringLiteral("10"), QStringLiteral("x-1")};
        QTest::newRow("usual file") << two << QByteArray() << ids << QString();
        // A 7000 unit in a source is dropped, so the rows hold only the two ordinary IDs.
        QTest::newRow("boxes dropped from a source")
            << "<trans-unit id=\"7000\"><source>1031</source></trans-unit>" + two << QByteArray() << ids << QString();
        // The entity is declared in an internal DTD subset before the root; the expected IDs are
        // the same.
        QTest::newRow("declared entity, read whole")
            << QByteArray("<trans-unit id=\"10\"><source>O&e;</source></trans-unit>"
                          "<trans-unit id=\"x-1\"><source>s</source></trans-unit>")
            << QByteArray("<!DOCTYPE xliff [<!ENTITY e \"pen\">]>") << ids << QString();
        QTest::newRow("ID twice at the end")
            << two + "<trans-unit id=\"10\"><source>again</source></trans-unit>" << QByteArray() << QStringList()
            << QStringLiteral(":2: ID \"10\" occurs twice (first at line 1)");
        QTest::newRow("inline element in a target")
            << two + "<trans-unit id=\"3\"><source>s</source><target>a<g>b</g></target></trans-unit>" << QByteArray()
            << QStringList() << QStringLiteral(":2: <trans-unit id=\"3\">: inline element <g> in <target> cannot be held as text");
    }
    void xliffSourceOpen()
    {
        QFETCH(QByteArray, units);
        QFETCH(QByteArray, before);
        QFETCH(QStringList, ids);
        QFETCH(QString, message);
        const QString name = writeFixtureFile(
            path(QStringLiteral("source.xlf")),
            "<?xml version=\"1.0\"?>" + before
                + "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file target-language=\"de\">"
                  "<body>"
                + units + "</body></file></xliff>\n");
        TranslationSession s;
        const Result r = s.OpenSource(name);
        if (ids.isEmpty()) {
            QVERIFY(!r.ok);
            // A refusal message is the file name followed by the line and the reason, and the
            // table is left with no records.
            QCOMPARE(r.message, name + message);
            QCOMPARE(s.RecordCount(), 0);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        QStringList got;
        for (int row = 1; row <= s.RecordCount(); ++row)
            got << s.Records.CellText(row, ColID);
        QCOMPARE(got, ids);
        QCOMPARE(s.Records.CellText(1, ColSource), QStringLiteral("Open"));
        // A target in a source file is not taken as a destination, so row 1's destination stays
        // empty.
        QCOMPARE(s.Records.CellText(1, ColDest), QString());
        QCOMPARE(s.SourceCount, 2);
        QVERIFY(s.Language.id.isEmpty());

        // A pipe gives its bytes once, so it is read once, the usual way.
        const QByteArray fifo = path(QStringLiteral("pipe.xlf")).toLocal8Bit();
        QFile::remove(QString::fromLocal8Bit(fifo));
        // mkfifo creates a named pipe; the writer thread's open blocks until OpenSource opens the
        // reading end, and join waits until the writing is done.
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QFile original(name);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        std::thread writer([&] {
            QFile out(QString::fromLocal8Bit(fifo));
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes);
        });
        TranslationSession piped;
        const Result fromPipe = piped.OpenSource(QString::fromLocal8Bit(fifo));
        writer.join();
        QVERIFY2(fromPipe.ok, qPrintable(fromPipe.message));
        // Reading from the pipe must give as many records as reading the regular file.
        QCOMPARE(piped.RecordCount(), int(ids.size()));
    }

    // A PO source goes straight into the table when it is usual; whatever it
    // holds, the table and the refusals are those of the whole read.
    void poSourceOpen_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("ids"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("streamed"); // read straight into the table
        // The header takes three lines: msgid, msgstr and a blank line.
        const QByteArray header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
        const QByteArray two = "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"\xc3\x96" "ffnen\"\n\n"
                               "msgctxt \"x-1\"\nmsgid \"\"\n\"a\\n\"\n\"b\"\nmsgstr \"\"\n";
        const QStringList ids{QStringLiteral("10"), QStringLiteral("x-1")};
        QTest::newRow("usual file") << header + two << ids << QString() << true;
        QTest::newRow("boxes dropped, obsolete entries skipped")
            << header + "msgctxt \"7000\"\nmsgid \"1031\"\nmsgstr \"\"\n\n#~ msgctxt \"5\"\n#~ msgid \"old\"\n#~ msgstr \"\"\n\n"
                   + two
            << ids << QString() << true;
        QTest::newRow("no header, read whole") << two << ids << QString() << false;
        QTest::newRow("header after an entry, read whole")
            << "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"\"\n\n" + header
                   + "msgctxt \"x-1\"\nmsgid \"a\\nb\"\nmsgstr \"\"\n"
            << ids << QString() << false;
        // The header's charset governs how the non-ASCII bytes are decoded, and the table must
        // still match the whole read.
        QTest::newRow("Latin-1") << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n")
                                        + "msgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"\xd6" "ffnen\"\n\nmsgctxt \"x-1\"\nmsgid \"\xe4\"\nmsgstr \"\"\n"
                                 << ids << QString() << true;
        QTest::newRow("ID twice at the end") << header + two + "\nmsgctxt \"10\"\nmsgid \"again\"\nmsgstr \"\"\n"
                                             << QStringList() << QStringLiteral(":14: ID \"10\" occurs twice (first at line 4)") << false;
        QTest::newRow("same message twice") << header + two + "\nmsgctxt \"10\"\nmsgid \"Open\"\nmsgstr \"\"\n"
                                            << QStringList() << QStringLiteral(":15: duplicate message definition") << false;
        QTest::newRow("no msgctxt at the end") << header + two + "\nmsgid \"lost\"\nmsgstr \"\"\n" << QStringList()
                                               << QStringLiteral(":14: message without msgctxt (the string ID)") << false;
        QTest::newRow("second domain") << header + two + "\ndomain \"other\"\nmsgctxt \"3\"\nmsgid \"s\"\nmsgstr \"\"\n"
                                       << QStringList()
                                       << QStringLiteral(": more than one domain (messages, other): a language is one list of strings") << false;
        QTest::newRow("syntax fault at the end") << header + two + "\nmsgctxt \"3\"\n" << QStringList()
                                                 << QStringLiteral(":15: syntax error") << false;
    }
    void poSourceOpen()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, ids);
        QFETCH(QString, message);
        QFETCH(bool, streamed);
        const QString name = writeFixtureFile(path(QStringLiteral("source.po")), text);
        const InterchangeRead whole = readPoFile(name);
        // readPoUnits returns whether the streaming reader took the file; the callback discards
        // each unit because only that answer is checked.
        QCOMPARE(readPoUnits(name, [](InterchangeUnit &&) {}), streamed);
        TranslationSession s;
        const Result r = s.OpenSource(name);
        // The session succeeds exactly when the whole read does.
        QCOMPARE(r.ok, bool(whole.result));
        if (ids.isEmpty()) {
            QVERIFY(!r.ok);
            QCOMPARE(r.message, name + message);
            QCOMPARE(whole.result.message, r.message);
            QCOMPARE(s.RecordCount(), 0);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        QStringList got, expected;
        for (int row = 1; row <= s.RecordCount(); ++row)
            got << s.Records.CellText(row, ColID) << s.Records.CellText(row, ColSource) << s.Records.CellText(row, ColDest);
        for (const InterchangeUnit &unit : whole.document.units)
            if (unit.id != QLatin1String("7000"))
                expected << unit.id << unit.source << QString();
        QCOMPARE(got, expected);
        QCOMPARE(s.Records.CellText(1, ColID), ids[0]);
        QCOMPARE(s.RecordCount(), int(ids.size()));
        QVERIFY(s.Language.id.isEmpty());
    }

    // Saved as PO or XLIFF and merged back: the texts, the boxes and the
    // auto-filled mark come back; the write leaves the marks alone (the file
    // keeps them), and XLIFF names the source file as its original.
    void interchangeSaveAndMerge_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("PO") << "out" << "out.po";
        // An .xliff name already has an XLIFF extension and is kept; an .po name chosen for XLIFF
        // gets .xlf appended.
        QTest::newRow("XLIFF, its second extension kept") << "out.xliff" << "out.xliff";
        QTest::newRow("XLIFF, an extension of another form") << "out.po" << "out.po.xlf";
    }
    void interchangeSaveAndMerge()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        QCOMPARE(s.AutoFill(), QList<int>{4});
        // The form comes from the written name, so the third row saves out.po as XLIFF.
        const FileForm &form = FileForms::forFileName(written);
        const TranslationSession::Saved saved = s.SaveAs(path(chosen), form);
        QVERIFY2(saved.result.ok, qPrintable(saved.result.message));
        // These forms mark no rows, and row 4 keeps its auto-filled mark.
        QVERIFY(saved.markedRows.isEmpty());
        QCOMPARE(s.Records.GetMark(4), MarkAutoFilled);
        QCOMPARE(s.LastSavingFileName, path(written));
        if (&form == &FileForms::xliff())
            QVERIFY(readFile(path(written)).contains("original=\"en.txt\""));

        TranslationSession back;
        QVERIFY(back.OpenSource(source()).ok);
        QVERIFY(back.MergeDestination(path(written)).ok);
        QCOMPARE(back.Language.id, QStringLiteral("1031"));
        QCOMPARE(back.Language.name, QStringLiteral("Deutsch"));
        // Only row 3 stays empty on merge-back; row 4 comes back filled, with its auto-filled
        // mark.
        QCOMPARE(back.EmptyDestCount, 1);
        for (int row = 1; row <= 4; ++row) {
            QCOMPARE(back.Records.CellText(row, ColDest), s.Records.CellText(row, ColDest));
            QCOMPARE(back.Records.GetMark(row), s.Records.GetMark(row));
        }
    }

    // Which saving Ctrl+S repeats, through saves, merges and resets.
    void lastSaving()
    {
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        QVERIFY(!s.LastSavingAvailable);
        // With nothing remembered, RepeatLastSaving still reports success.
        QVERIFY(s.RepeatLastSaving().result.ok); // nothing to repeat, nothing written

        QVERIFY(s.SaveAs(path(QStringLiteral("work")), FileForms::languageText()).result.ok);
        // "work" gets ".txt" appended.
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.txt")));
        QVERIFY(s.LastSavingAvailable);
        QVERIFY(!s.LastSavingToDLL());
        QCOMPARE(s.LastSavingForm, &FileForms::languageText());
        // The text form marks what it wrote as translated.
        QCOMPARE(s.Records.GetMark(1), MarkTranslated);

        QVERIFY(s.SaveAs(path(QStringLiteral("work.DLL")), FileForms::languageDll()).result.ok);
        // "work.DLL" already ends in the DLL extension in another case, so the name is kept as
        // given.
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
        QVERIFY(s.LastSavingToDLL());

        // The repeat writes the current table in the remembered form.
        QVERIFY(QFile::remove(path(QStringLiteral("work.DLL"))));
        // This edit comes after the last save, so only the repeat can carry it to the file.
        s.Records.SetCellText(3, ColDest, QStringLiteral("Beenden"));
        QVERIFY(s.RepeatLastSaving().result.ok);
        TranslationSession back;
        // Opening the written DLL as a source shows row 3's destination as its source text.
        QVERIFY(back.OpenSource(path(QStringLiteral("work.DLL"))).ok);
        QCOMPARE(back.Records.CellText(3, ColSource), QStringLiteral("Beenden"));

        // A failed repeat changes nothing that is remembered.
        QVERIFY(QDir().mkpath(path(QStringLiteral("blocked.dll/x"))));
        QVERIFY(!s.SaveAs(path(QStringLiteral("blocked.dll")), FileForms::languageDll()).result.ok);
        // The failed SaveAs leaves the name and form remembered from the DLL save.
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
        QVERIFY(s.LastSavingToDLL());

        // A merged destination is not overwritten by an earlier saving.
        QVERIFY(s.MergeDestination(destination()).ok);
        // After a merge there is nothing to repeat, though the remembered form is still the DLL
        // one.
        QVERIFY(!s.LastSavingAvailable);
        QVERIFY(s.LastSavingToDLL());

        // A reset forgets the form but keeps the name.
        s.Reset();
        // LastSavingToDLL follows the form, so it is false once the form is null.
        QVERIFY(!s.LastSavingToDLL());
        QCOMPARE(s.LastSavingForm, nullptr);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
    }

    void saveChecksBoxesFirst_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "1031" << "" << "Please specify dest language's name.";
        QTest::newRow("no id") << "" << "Deutsch" << "Please specify dest language's id.";
    }
    void saveChecksBoxesFirst()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        s.Language = {id, name};
        const TranslationSession::Saved saved = s.SaveAs(path(QStringLiteral("boxes")), FileForms::languageText());
        // The box check runs before anything is written: no file appears, and nothing of the
        // saving is remembered.
        QCOMPARE(saved.result.message, message);
        QVERIFY(!QFile::exists(path(QStringLiteral("boxes.txt"))));
        QVERIFY(!s.LastSavingAvailable);
        QVERIFY(s.LastSavingFileName.isEmpty());
    }
};

// QTEST_GUILESS_MAIN creates a core application without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
