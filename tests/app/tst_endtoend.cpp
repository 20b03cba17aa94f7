// A translator's session from the first open to the reopened result, with
// real keys, and the window against the command line on the same inputs.
#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "widgets/RecordGrid.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include "tests/support/TestIo.h"
#include <QTest>

#include <memory>

namespace {

// Thin wrappers over TestIo, so the tests below read as fixture paths, UTF-16 language text,
// single id/text lines and raw file bytes.
QString fixture(const QString &name) { return TestIo::dllFixture(name); }
QByteArray utf16(const QString &text) { return TestIo::languageText(text); }
QString line(const QString &id, const QString &text) { return TestIo::textLine(id, text); }
QByteArray readAll(const QString &path) { return TestIo::readFile(path); }

// The source fixture's records, in grid order.
const QStringList SourceIds = {QStringLiteral("0"),   QStringLiteral("15"),  QStringLiteral("16"),
                               QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("102"),
                               QStringLiteral("103"), QStringLiteral("104"), QStringLiteral("105"),
                               QStringLiteral("106"), QStringLiteral("65535")};

} // namespace

// m_configDir lasts the whole run and holds the settings file, while m_dir is replaced before
// every test function and data row, so files such as earlier.txt never leak from one case into the
// next.
class TestEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    // Held by pointer so init() can swap in a new directory; the replaced QTemporaryDir deletes
    // its files when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Valid only after init() has created m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return TestIo::writeFixtureFile(path(name), bytes);
    }

    // An earlier translation: language 1049, two of the fixture's strings.
    QString destinationText()
    {
        // Ids 7000 and 7001 carry the language id and name; 0, 16 and 100 are the three translated
        // records, so 8 of the 11 source records start empty. The text for 100 holds a literal
        // backslash-r-backslash-n, the escaped form the grid shows.
        return writeFile(QStringLiteral("earlier.txt"),
                         utf16(line(QStringLiteral("7000"), QStringLiteral("1049"))
                               + line(QStringLiteral("7001"), QStringLiteral("Russian"))
                               + line(QStringLiteral("0"), QStringLiteral("nol"))
                               + line(QStringLiteral("16"), QStringLiteral("shestnadtsat"))
                               + line(QStringLiteral("100"), QStringLiteral("a\\r\\nb, earlier"))));
    }

    // Queues the answer for the next file dialog, then calls the menu handler directly with a null
    // sender, without menus or keys.
    static void open(TfrmMain &w, void (TfrmMain::*command)(QObject *), const QString &name)
    {
        DialogSeam::setNextFileName(name);
        (w.*command)(nullptr);
    }

private slots:
    // Test mode makes DialogSeam record dialogs and answer file dialogs from setNextFileName, so
    // nothing waits for a user.
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        QVERIFY(m_configDir.isValid());
        // An empty settings directory means the window starts with its default shortcuts, such as
        // Ctrl+Alt+S.
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }
    void init()
    {
        // Each test counts only the dialogs it caused itself.
        DialogSeam::clearShown();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void translatorSession()
    {
        // Owned by a pointer so the window can be destroyed in the middle of the test, before the
        // reopen.
        auto w = std::make_unique<TfrmMain>();
        w->show();
        // Key clicks only reach the shortcuts once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        // Ctrl+Alt+S: open the source DLL.
        w->memTranslation->setFocus();
        DialogSeam::setNextFileName(fixture(QStringLiteral("strings32.dll")));
        // The file name is queued before the key, because the shortcut opens the source file
        // dialog at once.
        QTest::keyClick(w->memTranslation, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w->RecordCount(), SourceIds.size());
        open(*w, &TfrmMain::pmi_OpenDestFromTextClick, destinationText());
        QCOMPARE(w->EditLangID->text(), QStringLiteral("1049"));
        QCOMPARE(w->EmptyDestCount, 8);
        // Rows are 1-based: row 1 is id 0, row 2 is id 15.
        QCOMPARE(w->CurrentRow(), 1);

        // F3 to the first empty record (15), type, F2 stores it and moves on
        // to the next empty one (101, since 16 and 100 are done).
        w->memTranslation->setFocus();
        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->memEnglish->toPlainText(), QStringLiteral("fifteen"));
        QTest::keyClicks(w->memTranslation, QStringLiteral("pyatnadtsat"));
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        // From row 2 the next empty record is row 5 (id 101), since rows 3 and 4 (ids 16 and 100)
        // came from the earlier translation.
        QCOMPARE(w->CurrentRow(), 5);
        QCOMPARE(w->CellText(2, ColDest), QStringLiteral("pyatnadtsat"));
        // Typing and storing marks the record as translated; auto-fill gives a different mark
        // below.
        QCOMPARE(w->Records.GetMark(2), MarkTranslated);

        // 101 "a LF b" has the escaped source of 100, translated earlier:
        // skip it for auto-fill. A two-line translation of 102 goes into the
        // table escaped.
        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        // Row 5 stays empty here; F3 goes on to row 6 (id 102).
        QCOMPARE(w->CurrentRow(), 6);
        QTest::keyClicks(w->memTranslation, QStringLiteral("x"));
        QTest::keyClick(w->memTranslation, Qt::Key_Return);
        QTest::keyClicks(w->memTranslation, QStringLiteral("y"));
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        // Return inside the editor becomes a line break, which the grid stores escaped as
        // backslash-r-backslash-n.
        QCOMPARE(w->CellText(6, ColDest), QStringLiteral("x\\r\\ny"));
        QCOMPARE(w->CurrentRow(), 7);

        // Fills row 5 from row 4, whose escaped source matches, and marks it auto-filled.
        w->AutoFillTheSameRecords1->trigger();
        QCOMPARE(w->CellText(5, ColDest), QStringLiteral("a\\r\\nb, earlier"));
        QCOMPARE(w->Records.GetMark(5), MarkAutoFilled);

        // Save as DLL.
        w->EditLangName->setText(QStringLiteral("Russkiy"));
        // Given without an extension; the save adds .dll, which is why the reopen reads ru.dll.
        DialogSeam::setNextFileName(path(QStringLiteral("ru")));
        w->pmi_SaveToDLL->trigger();
        // On failure the message prints the text of the last dialog, for example a failure box.
        QVERIFY2(DialogSeam::shown().last().kind == DialogSeam::Kind::SaveFile,
                 qPrintable(DialogSeam::shown().last().text));
        // Keyed by row; rows 7 to 11 are absent, so value() returns an empty string and the loop
        // also checks that those rows stayed empty.
        const QMap<int, QString> translated{{1, QStringLiteral("nol")},
                                            {2, QStringLiteral("pyatnadtsat")},
                                            {3, QStringLiteral("shestnadtsat")},
                                            {4, QStringLiteral("a\\r\\nb, earlier")},
                                            {5, QStringLiteral("a\\r\\nb, earlier")},
                                            {6, QStringLiteral("x\\r\\ny")}};
        // Destroying the first window first makes the second one rely only on what reached ru.dll.
        w.reset();

        // A fresh window finds every translation where it was stored.
        TfrmMain again;
        open(again, &TfrmMain::pmi_OpenSourceFromDLLClick, fixture(QStringLiteral("strings32.dll")));
        open(again, &TfrmMain::pmi_OpenDestFromDLLClick, path(QStringLiteral("ru.dll")));
        QCOMPARE(again.EditLangID->text(), QStringLiteral("1049"));
        QCOMPARE(again.EditLangName->text(), QStringLiteral("Russkiy"));
        for (int row = 1; row <= again.RecordCount(); ++row) {
            QCOMPARE(again.CellText(row, ColID), SourceIds[row - 1]);
            QCOMPARE(again.CellText(row, ColDest), translated.value(row));
        }
        // 11 records minus 6 translated leaves 5 empty.
        QCOMPARE(again.EmptyDestCount, SourceIds.size() - translated.size());
    }

    // The window and `qentra-lang merge` write the same bytes.
    void windowMatchesCommandLine_data()
    {
        QTest::addColumn<bool>("dllDestination");
        QTest::addColumn<bool>("dllOutput");
        QTest::addColumn<bool>("autoFill");
        // Two choices each for destination format, output format and auto-fill give 8 rows.
        for (const bool dllDest : {false, true})
            for (const bool dllOut : {false, true})
                for (const bool fill : {false, true})
                    QTest::addRow("%s destination, %s output%s", dllDest ? "DLL" : "text", dllOut ? "DLL" : "text",
                                  fill ? ", auto-fill" : "")
                        << dllDest << dllOut << fill;
    }
    void windowMatchesCommandLine()
    {
        QFETCH(bool, dllDestination);
        QFETCH(bool, dllOutput);
        QFETCH(bool, autoFill);
        const QString source = fixture(QStringLiteral("strings32.dll"));
        QString destination = destinationText();
        // Runs the command-line tool with "merge" in front of the arguments, waits up to 60
        // seconds and reports its stderr when it fails.
        auto merge = [&](QStringList args) {
            QProcess p;
            p.start(QStringLiteral(QENTRA_LANG_PATH), QStringList{QStringLiteral("merge")} + args);
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        };
        // The DLL destination is built from the text translation by the tool, so both sides read
        // the same earlier DLL.
        if (dllDestination) {
            // The earlier translation as a DLL, made by the command line.
            merge({source, destination, QStringLiteral("-o"), path(QStringLiteral("earlier.dll"))});
            destination = path(QStringLiteral("earlier.dll"));
        }
        const QString ext = dllOutput ? QStringLiteral(".dll") : QStringLiteral(".txt");

        QStringList args{source, destination, QStringLiteral("-o"), path(QStringLiteral("cli") + ext)};
        if (autoFill)
            args << QStringLiteral("--auto-fill");
        merge(args);

        // The window repeats the tool's steps on the same source and destination files.
        TfrmMain w;
        open(w, &TfrmMain::pmi_OpenSourceFromDLLClick, source);
        open(w, dllDestination ? &TfrmMain::pmi_OpenDestFromDLLClick : &TfrmMain::pmi_OpenDestFromTextClick,
             destination);
        if (autoFill)
            w.AutoFillTheSameRecords1->trigger();
        // The save adds the extension, so the file read back is window plus ext.
        DialogSeam::setNextFileName(path(QStringLiteral("window")));
        (dllOutput ? w.pmi_SaveToDLL : w.pmi_SaveToText)->trigger();

        const QByteArray fromWindow = readAll(path(QStringLiteral("window") + ext));
        // An empty read fails here, rather than comparing equal to another empty read.
        QVERIFY(!fromWindow.isEmpty());
        QCOMPARE(fromWindow, readAll(path(QStringLiteral("cli") + ext)));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
