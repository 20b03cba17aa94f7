// The window's open and save commands with real files: the dialogs they show,
// the counts in the status bar, the remembered saving and Ctrl+S, and every
// message a failed open or save gives. Dialogs are answered through the seam.
#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "langdll/LanguageDllReader.h"
#include "prefs/ProfileIni.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include "tests/support/TestIo.h"
#include <QTest>

#include <memory>

using Kind = DialogSeam::Kind;

namespace {

// Each of these four helpers forwards unchanged to TestIo, so the test bodies read as plain
// fixture, text-line and file calls.
QString fixture(const QString &name) { return TestIo::dllFixture(name); }
QByteArray utf16(const QString &text) { return TestIo::languageText(text); }
QString line(const QString &id, const QString &text) { return TestIo::textLine(id, text); }
QByteArray readAll(const QString &path) { return TestIo::readFile(path); }

// Rows for the opens that end without a word: cancelled, missing, a folder.
void silentNames()
{
    // Builds six rows: for DLL and text alike, an empty name, a name that does not exist and a
    // folder name. The caller turns a non-empty name into a path inside the test's temporary
    // folder, and the folder row needs that folder made by the test first.
    QTest::addColumn<bool>("dll");
    QTest::addColumn<QString>("name");
    for (const bool dll : {true, false}) {
        const char *kind = dll ? "DLL" : "text";
        QTest::addRow("%s cancelled", kind) << dll << QString();
        QTest::addRow("%s missing file", kind) << dll << QStringLiteral("missing.file");
        QTest::addRow("%s folder", kind) << dll << QStringLiteral("folder");
    }
}

// Collects every id and text the reader reports; a repeated id keeps its last text. On failure it
// returns a one-entry map keyed "error" that holds the reader's message, so a failed QCOMPARE
// prints why the read failed instead of an empty map.
QMap<QString, QString> dllStrings(const QString &path)
{
    QMap<QString, QString> strings;
    const Result r = readLanguageDll(path, [&](const QString &id, const QString &text) { strings[id] = text; });
    return r ? strings : QMap<QString, QString>{{QStringLiteral("error"), r.message}};
}

// The message boxes shown, without the file dialogs.
QList<DialogSeam::Shown> boxes()
{
    // Keeps only the message-box kinds, in the order they were shown, so the open and save dialogs
    // that every command shows do not count as messages.
    QList<DialogSeam::Shown> out;
    for (const DialogSeam::Shown &s : DialogSeam::shown())
        if (s.kind == Kind::Error || s.kind == Kind::Plain || s.kind == Kind::Failure)
            out << s;
    return out;
}

// Every recorded dialog of one kind, in the order shown; tests use its size to check that a
// command showed exactly one dialog or none.
QList<DialogSeam::Shown> shownOf(Kind kind)
{
    QList<DialogSeam::Shown> out;
    for (const DialogSeam::Shown &s : DialogSeam::shown())
        if (s.kind == kind)
            out << s;
    return out;
}

// The texts of the message boxes only; an empty list means the command finished without any
// message.
QStringList messages()
{
    QStringList out;
    for (const DialogSeam::Shown &s : boxes())
        out << s.text;
    return out;
}

} // namespace

// Each test gets a fresh temporary folder and a fresh main window from init, and cleanup destroys
// both. The config folder lives for the whole run.
class TestFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    // Held by pointer so that init can make a new empty folder for every test and cleanup can
    // delete it after the window is gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TfrmMain> w;

    // Every file a test writes, and every name it gives a dialog, goes through this, so all of a
    // test's files stay inside its own folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Returns the path TestIo gives back, which the tests then hand to the open commands.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return TestIo::writeFixtureFile(path(name), bytes);
    }

    // Source of four records: 0, 15, 16 (also in the DLL fixture) and 999.
    QString sourceText()
    {
        // The title line has no TAB and is not read as a record, so the table gets four rows: row
        // 1 holds id 0, row 2 id 15, row 3 id 16 and row 4 id 999.
        return writeFile(QStringLiteral("source.txt"),
                         utf16(QStringLiteral("Title line without a tab\r\n") + line(QStringLiteral("0"), QStringLiteral("Zero"))
                               + line(QStringLiteral("15"), QStringLiteral("Fifteen"))
                               + line(QStringLiteral("16"), QStringLiteral("Sixteen"))
                               + line(QStringLiteral("999"), QStringLiteral("Many"))));
    }

    // The seam answers the next file dialog with this name, and an empty name stands for a
    // cancelled dialog. The command runs with a null sender, just as a menu click would run it
    // with no sender the test relies on.
    void open(void (TfrmMain::*command)(QObject *), const QString &name)
    {
        DialogSeam::setNextFileName(name);
        (w.get()->*command)(nullptr);
    }

    // A source of four records with two translations and both boxes filled.
    void loadTranslated()
    {
        // Row 1 (id 0) and row 3 (id 16) get destinations, and rows 2 and 4 stay empty. Row 3 is
        // marked auto-filled so tests can see which savers change marks. The doubled backslashes
        // keep the escape as literal text, not as a line break.
        open(&TfrmMain::pmi_OpenSourceFromTextClick, sourceText());
        QCOMPARE(w->RecordCount(), 4);
        w->Session.SetCellText(1, ColDest, QStringLiteral("Null"));
        w->Session.SetCellText(3, ColDest, QStringLiteral("Sechzehn\\r\\nzwei"));
        w->Session.SetMark(3, MarkAutoFilled);
        w->EditLangID->setText(QStringLiteral("1031"));
        w->EditLangName->setText(QStringLiteral("Deutsch"));
    }

    // The language ID and name come first under the reserved ids 7000 and 7001. Only records with
    // a destination follow, in row order, so ids 15 and 999, which have none, are left out.
    QByteArray expectedText() const
    {
        return utf16(line(QStringLiteral("7000"), QStringLiteral("1031"))
                     + line(QStringLiteral("7001"), QStringLiteral("Deutsch"))
                     + line(QStringLiteral("0"), QStringLiteral("Null"))
                     + line(QStringLiteral("16"), QStringLiteral("Sechzehn\\r\\nzwei")));
    }

    // When the label is missing this gives "<no panel>" rather than a null pointer, so a QCOMPARE
    // fails with readable text instead of crashing.
    QString panel(int i) const
    {
        auto *l = w->sbStatus->findChild<QLabel *>(QStringLiteral("sbStatusPanel%1").arg(i));
        return l ? l->text() : QStringLiteral("<no panel>");
    }

    // Real key clicks for Ctrl+S need the window shown and active. Focus goes to the translation
    // box, which is where pressCtrlS sends the key.
    void showWindow()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->memTranslation->setFocus();
    }

    void pressCtrlS() { QTest::keyClick(w->memTranslation, Qt::Key_S, Qt::ControlModifier); }

private slots:
    // Runs once for the whole run. Dialogs go through the seam from here on, and the config file
    // is pointed into a temporary folder that lives as long as the test object.
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        QVERIFY(m_configDir.isValid());
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }
    // Clearing the seam first means each test sees only the dialogs its own steps caused.
    void init()
    {
        DialogSeam::clearShown();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        w = std::make_unique<TfrmMain>();
    }
    // The window goes before its folder. The last check requires every command to have restored
    // the busy cursor by the end of the test.
    void cleanup()
    {
        w.reset();
        m_dir.reset();
        QVERIFY(!QApplication::overrideCursor());
    }

    // --- opening a source --------------------------------------------------

    void openSourceDll()
    {
        // Counts row-by-row inserts into the model while the DLL loads.
        QSignalSpy inserted(w->Model, &QAbstractItemModel::rowsInserted);
        open(&TfrmMain::pmi_OpenSourceFromDLLClick, fixture(QStringLiteral("strings32.dll")));

        // Exactly one open dialog, carrying the title and filter checked below; the checked
        // messages list stays empty.
        const QList<DialogSeam::Shown> dialogs = shownOf(Kind::OpenFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Open source language DLL"));
        QCOMPARE(dialogs[0].text, QStringLiteral("Language DLL (*.dll)"));
        QVERIFY(messages().isEmpty());

        // 0, 15, 16, 100..106, 65535; the reserved 7000 and 7001 are no records.
        QCOMPARE(w->RecordCount(), 11);
        // Rows follow the id order listed above, so row 4 is id 100, whose source holds the
        // escaped line break as text, and row 11 is 65535.
        QCOMPARE(w->CellText(1, ColID), QStringLiteral("0"));
        QCOMPARE(w->CellText(4, ColSource), QStringLiteral("a\\r\\nb"));
        QCOMPARE(w->CellText(11, ColID), QStringLiteral("65535"));
        // Loading a source leaves both language boxes empty, even though the DLL holds the
        // reserved 7000 and 7001 strings.
        QVERIFY(w->EditLangID->text().isEmpty());
        QVERIFY(w->EditLangName->text().isEmpty());
        // No destination has been loaded yet, so all 11 records count as empty destinations.
        QCOMPARE(w->SourceCount, 11);
        QCOMPARE(w->EmptyDestCount, 11);
        QCOMPARE(panel(0), QStringLiteral("Source strings num: 11"));
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: 11"));
        // The grid caught up in one go, not row by row, and is shown again.
        QCOMPARE(inserted.count(), 0);
        QVERIFY(!w->sgData->isHidden());

        // The command state after a load: first record shown, work enabled.
        QCOMPARE(w->CurrentRow(), 1);
        // The English box shows the source text of the selected row 1, id 0.
        QCOMPARE(w->memEnglish->toPlainText(), QStringLiteral("zero"));
        QVERIFY(w->sgData->isEnabled());
        QVERIFY(w->pmi_OpenDestLanguage->menuAction()->isEnabled());
        QVERIFY(w->pmi_SaveToText->isEnabled());
        QVERIFY(w->pmi_SaveToDLL->isEnabled());
        // Nothing has been saved yet, so there is no saving to repeat.
        QVERIFY(!w->pmi_LastSaving->isEnabled());

        // The panels are made once; the first keeps its 150 pixels.
        open(&TfrmMain::pmi_OpenSourceFromDLLClick, fixture(QStringLiteral("strings32.dll")));
        // The second load of the same DLL must not add labels. The window is shown so that the
        // widths below come from a real layout.
        showWindow();
        QCOMPARE(w->sbStatus->findChildren<QLabel *>().size(), 2);
        QCOMPARE(w->sbStatus->findChild<QLabel *>(QStringLiteral("sbStatusPanel0"))->width(), 150);
        auto *last = w->sbStatus->findChild<QLabel *>(QStringLiteral("sbStatusPanel1"));
        // The last panel takes the space the fixed first panel leaves, which is more than half of
        // the bar.
        QVERIFY(last->width() > w->sbStatus->width() / 2);
        // The dialog offers the name chosen last.
        QCOMPARE(w->odRead.fileName, fixture(QStringLiteral("strings32.dll")));
    }

    void openSourceText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("records");
        // The 7000 and 7001 lines are not records, so only ids 1 and 2 count. The final line ends
        // neither with a line end nor with a TAB.
        QTest::newRow("records") << utf16(QStringLiteral("Title\r\n") + line(QStringLiteral("1"), QStringLiteral("One"))
                                          + line(QStringLiteral("7000"), QStringLiteral("1031"))
                                          + line(QStringLiteral("7001"), QStringLiteral("Deutsch"))
                                          + QStringLiteral("2\tTwo"))
                                 << 2;
        // A title line alone gives no records, and an empty file likewise gives none.
        QTest::newRow("no line with a tab") << utf16(QStringLiteral("just a title\r\n")) << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }
    void openSourceText()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, records);
        open(&TfrmMain::pmi_OpenSourceFromTextClick, writeFile(QStringLiteral("lang.txt"), content));

        const QList<DialogSeam::Shown> dialogs = shownOf(Kind::OpenFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Open source language text"));
        QCOMPARE(dialogs[0].text, QStringLiteral("Text files (*.txt)"));
        QVERIFY(messages().isEmpty());
        QCOMPARE(w->RecordCount(), records);
        QCOMPARE(w->SourceCount, records);
        QCOMPARE(w->EmptyDestCount, records);
        QCOMPARE(panel(0), QStringLiteral("Source strings num: %1").arg(records));
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: %1").arg(records));
        // With zero records the destination menu, the text saving and the grid all stay disabled;
        // with records they are enabled.
        QCOMPARE(w->pmi_OpenDestLanguage->menuAction()->isEnabled(), records > 0);
        QCOMPARE(w->pmi_SaveToText->isEnabled(), records > 0);
        QCOMPARE(w->sgData->isEnabled(), records > 0);
        QVERIFY(!w->sgData->isHidden());
        if (records) {
            // A last line without its line end is read; without its closing
            // TAB it loses its last character.
            QCOMPARE(w->CellText(2, ColSource), QStringLiteral("Tw"));
            QCOMPARE(w->CurrentRow(), 1);
            QCOMPARE(w->memEnglish->toPlainText(), QStringLiteral("One"));
            // A text source does not fill the language name either, although this file has a 7001
            // line.
            QVERIFY(w->EditLangName->text().isEmpty());
        }
    }

    // Cancelled, missing and folder names all end the open without a word,
    // after the workspace was emptied.
    void sourceOpenEndsSilently_data() { silentNames(); }
    void sourceOpenEndsSilently()
    {
        QFETCH(bool, dll);
        QFETCH(QString, name);
        // Made for the "folder" row, whose name points at a directory instead of a file.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        loadTranslated();
        w->Edit_Find->setText(QStringLiteral("nothing matches this"));
        // Forces the count the bar shows and writes the bar now. This lets the panel checks below
        // tell whether the failed open rewrote it.
        w->Session.SourceCount = 4;
        w->UpdateStatusBar();
        DialogSeam::clearShown();

        // An empty name is passed unchanged so that the seam treats it as a cancel.
        open(dll ? &TfrmMain::pmi_OpenSourceFromDLLClick : &TfrmMain::pmi_OpenSourceFromTextClick,
             name.isEmpty() ? name : path(name));

        // The dialog is shown once in every case, even when the answer is a cancel.
        QCOMPARE(shownOf(Kind::OpenFile).size(), 1);
        QVERIFY(messages().isEmpty());
        // The table and the language boxes were emptied before the name was tried, and they stay
        // empty.
        QCOMPARE(w->RecordCount(), 0);
        QVERIFY(w->EditLangID->text().isEmpty());
        QVERIFY(!w->sgData->isEnabled());
        QVERIFY(!w->Action_Next->isEnabled());
        QVERIFY(!w->pmi_SaveToDLL->isEnabled());
        QVERIFY(!w->pmi_OpenDestLanguage->menuAction()->isEnabled());
        // Kept: the status bar, the find box and auto-fill.
        QCOMPARE(panel(0), QStringLiteral("Source strings num: 4"));
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: 4"));
        QVERIFY(w->Edit_Find->isEnabled());
        QVERIFY(w->Label_Find->isEnabled());
        QCOMPARE(w->Edit_Find->text(), QStringLiteral("nothing matches this"));
        QVERIFY(w->AutoFillTheSameRecords1->isEnabled());
    }

    // --- merging a destination --------------------------------------------

    void mergeDestination_data()
    {
        QTest::addColumn<bool>("dll");
        QTest::newRow("text") << false;
        QTest::newRow("DLL") << true;
    }
    void mergeDestination()
    {
        QFETCH(bool, dll);
        loadTranslated();
        // Row 4 (id 999) is in neither destination file, so its text can only disappear if the
        // merge clears destinations before reading.
        w->Session.SetCellText(4, ColDest, QStringLiteral("stale"));
        // A saving made before the merge is not repeated onto it.
        DialogSeam::setNextFileName(path(QStringLiteral("before")));
        // Saves before the merge so the test can check that a successful merge makes this saving
        // unavailable for Ctrl+S.
        w->pmi_SaveToTextClick(nullptr);
        QVERIFY(w->pmi_LastSaving->isEnabled());
        // Row 3 is selected so the test can see which reader moves the selection: the DLL merge
        // leaves it at 3 and the text merge goes back to 1.
        w->SelectRow(3);
        // Junk text that both readers must replace with the file's language ID.
        w->EditLangID->setText(QStringLiteral("before the merge"));
        DialogSeam::clearShown();

        // The text destination also holds id 12345, which matches no record and must not add a
        // row.
        QString dest = fixture(QStringLiteral("strings32.dll"));
        if (!dll)
            dest = writeFile(QStringLiteral("dest.txt"),
                             utf16(line(QStringLiteral("7000"), QStringLiteral("1049"))
                                   + line(QStringLiteral("7001"), QStringLiteral("Russian"))
                                   + line(QStringLiteral("0"), QStringLiteral("nol"))
                                   + line(QStringLiteral("15"), QStringLiteral("pyatnadtsat"))
                                   + line(QStringLiteral("16"), QStringLiteral("shestnadtsat"))
                                   + line(QStringLiteral("12345"), QStringLiteral("no such record"))));
        // The language ID is set while the file is being read, so its change
        // shows the window as it is during the load.
        bool gridHidden = false;
        bool busy = false;
        // Runs at each change of the ID box; the last change, made during the read, decides both
        // flags.
        connect(w->EditLangID, &QLineEdit::textChanged, w.get(), [&] {
            gridHidden = w->sgData->isHidden();
            busy = QApplication::overrideCursor() != nullptr;
        });

        open(dll ? &TfrmMain::pmi_OpenDestFromDLLClick : &TfrmMain::pmi_OpenDestFromTextClick, dest);

        const QList<DialogSeam::Shown> dialogs = shownOf(Kind::OpenFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, dll ? QStringLiteral("Open dest language DLL") : QStringLiteral("Open dest language text"));
        QVERIFY(messages().isEmpty());
        QCOMPARE(w->EditLangID->text(), dll ? QStringLiteral("1031") : QStringLiteral("1049"));
        QCOMPARE(w->EditLangName->text(), dll ? QStringLiteral("Deutsch") : QStringLiteral("Russian"));
        // Row 1 is id 0 and row 3 is id 16, and both now hold the merged file's texts.
        QCOMPARE(w->CellText(1, ColDest), dll ? QStringLiteral("zero") : QStringLiteral("nol"));
        QCOMPARE(w->CellText(3, ColDest), dll ? QStringLiteral("sixteen") : QStringLiteral("shestnadtsat"));
        // Row 2 (id 15) had no destination before, and the merge marks it translated.
        QCOMPARE(w->Records.GetMark(2), MarkTranslated);
        // Emptied before the read: nothing of the earlier destination is left.
        QVERIFY(w->CellText(4, ColDest).isEmpty());
        // Still four rows, so the unknown id 12345 was skipped.
        QCOMPARE(w->RecordCount(), 4);
        QCOMPARE(w->SourceCount, 4);
        // Ids 0, 15 and 16 were merged, which leaves only row 4 (id 999) empty: 4 − 3 = 1.
        QCOMPARE(w->EmptyDestCount, 1);
        QCOMPARE(panel(0), QStringLiteral("Source strings num: 4"));
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: 1"));
        QVERIFY(!w->pmi_LastSaving->isEnabled());
        QVERIFY(!w->LastSavingAvailable);
        // Only the text reader runs the command state: it selects record 1.
        QCOMPARE(w->CurrentRow(), dll ? 3 : 1);
        // Both readers hide the grid during the read, and only the text reader also sets a busy
        // cursor.
        QVERIFY(gridHidden);
        QCOMPARE(busy, !dll);
        QVERIFY(!w->sgData->isHidden());
    }

    void destinationOpenEndsSilently_data() { silentNames(); }
    void destinationOpenEndsSilently()
    {
        QFETCH(bool, dll);
        QFETCH(QString, name);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        loadTranslated();
        // Gives the window a remembered saving, which a silent destination open must keep.
        DialogSeam::setNextFileName(path(QStringLiteral("saved")));
        w->pmi_SaveToTextClick(nullptr);
        DialogSeam::clearShown();

        open(dll ? &TfrmMain::pmi_OpenDestFromDLLClick : &TfrmMain::pmi_OpenDestFromTextClick,
             name.isEmpty() ? name : path(name));

        QVERIFY(messages().isEmpty());
        // Unlike a silent source open, a silent destination open empties nothing: the
        // destinations, the language name and the remembered saving all stay.
        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("Null"));
        QCOMPARE(w->EditLangName->text(), QStringLiteral("Deutsch"));
        QVERIFY(w->LastSavingAvailable);
        QVERIFY(w->pmi_LastSaving->isEnabled());
        // The 4 is the figure written when the source was loaded; neither the edits, the save nor
        // the cancelled open rewrote it.
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: 4"));
    }

    void fileThatIsNoModule()
    {
        // A text file named like a DLL. The message must carry the absolute path even though a
        // plain path was chosen.
        const QString bad = writeFile(QStringLiteral("notes.dll"), "This is a text file, not a module.\n");
        const QString full = QFileInfo(bad).absoluteFilePath();

        // Source: the workspace was emptied before, the status bar not written.
        loadTranslated();
        // Writes the bar while the four-record table is loaded, so panel 0 reads 4 before the
        // failing open.
        w->UpdateStatusBar();
        open(&TfrmMain::pmi_OpenSourceFromDLLClick, bad);
        QCOMPARE(messages(), QStringList{QStringLiteral("Can't load language DLL: ") + full});
        QCOMPARE(shownOf(Kind::Error).size(), 1);
        // The table was emptied before the load and is not restored after the failure; only the
        // message differs from a silent end.
        QCOMPARE(w->RecordCount(), 0);
        QVERIFY(!w->sgData->isHidden());
        QCOMPARE(panel(0), QStringLiteral("Source strings num: 4"));

        // Destination: texts already emptied, the remembered saving kept.
        loadTranslated();
        DialogSeam::setNextFileName(path(QStringLiteral("saved")));
        // This saving must survive the failed destination open, as the check below shows.
        w->pmi_SaveToTextClick(nullptr);
        DialogSeam::clearShown();
        open(&TfrmMain::pmi_OpenDestFromDLLClick, bad);
        QCOMPARE(messages(), QStringList{QStringLiteral("Can't load language DLL: ") + full});
        QCOMPARE(w->RecordCount(), 4);
        // The destinations were cleared before the failed read, so all four rows are empty, while
        // the rows, the name and the saving stay.
        QCOMPARE(w->Records.CountEmptyDestinations(), 4);
        QCOMPARE(w->EditLangName->text(), QStringLiteral("Deutsch"));
        QVERIFY(w->pmi_LastSaving->isEnabled());
        QVERIFY(!w->sgData->isHidden());
    }

    void textFileThatCannotBeRead()
    {
        // The kernel lets this file be opened but refuses its first read: the
        // two-space message, no reset, destination texts already emptied.
        const QString unreadable = QStringLiteral("/proc/self/mem");
        // Skipped on systems without this file.
        if (!QFileInfo(unreadable).isFile())
            QSKIP("needs /proc/self/mem");
        loadTranslated();
        w->UpdateStatusBar();
        DialogSeam::clearShown();
        open(&TfrmMain::pmi_OpenDestFromTextClick, unreadable);
        QCOMPARE(messages(), QStringList{QStringLiteral("The file is Invalid  and cannot be used")});
        QCOMPARE(shownOf(Kind::Error).size(), 1);
        QCOMPARE(w->RecordCount(), 4);
        QCOMPARE(w->Records.CountEmptyDestinations(), 4);
        QCOMPARE(w->EditLangName->text(), QStringLiteral("Deutsch"));
        QCOMPARE(panel(1), QStringLiteral("Dest empty strings: 4"));
        QVERIFY(!w->sgData->isHidden());
        // The failure path must also restore the cursor it set for the read.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // --- saving -------------------------------------------------------------

    void saveText_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // ".txt" is added unless the name already ends in it, in any case. A trailing period or
        // another extension still gets ".txt" added, and a period in a folder name does not count
        // as an extension.
        QTest::newRow("no extension") << "Work" << "Work.txt";
        QTest::newRow("upper-case extension") << "Work.TXT" << "Work.TXT";
        QTest::newRow("other extension") << "Work.csv" << "Work.csv.txt";
        QTest::newRow("trailing period") << "Work." << "Work..txt";
        QTest::newRow("period in folder") << "dir.v1/Work" << "dir.v1/Work.txt";
    }
    void saveText()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // Needed for the "period in folder" row.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir.v1")));
        loadTranslated();
        DialogSeam::clearShown();
        // Records the model's change signals during the save.
        QSignalSpy repainted(w->Model, &QAbstractItemModel::dataChanged);

        DialogSeam::setNextFileName(path(chosen));
        w->pmi_SaveToTextClick(nullptr);

        const QList<DialogSeam::Shown> dialogs = shownOf(Kind::SaveFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Save as text file"));
        QCOMPARE(dialogs[0].text, QStringLiteral("Text CSV files (*.txt)"));
        QVERIFY(messages().isEmpty());
        QCOMPARE(readAll(path(written)), expectedText());
        // When an extension was added, nothing may be written under the bare chosen name.
        if (chosen != written)
            QVERIFY(!QFile::exists(path(chosen)));
        QCOMPARE(w->LastSavingFileName, path(written));
        QVERIFY(w->LastSavingAvailable);
        QVERIFY(!w->Session.LastSavingToDLL());
        QVERIFY(w->pmi_LastSaving->isEnabled());
        // The dialog keeps the name as chosen, without the extension added.
        QCOMPARE(w->sdSave.fileName, path(chosen));
        // Every written record is marked translated; the others keep theirs.
        QCOMPARE(w->Records.GetMark(1), MarkTranslated);
        QCOMPARE(w->Records.GetMark(3), MarkTranslated);
        // Row 2 has no destination, so it was not written and keeps MarkNone; row 3 loses its
        // auto-filled mark.
        QCOMPARE(w->Records.GetMark(2), MarkNone);
        // The grid is told, so the new colours show.
        QVERIFY(!repainted.isEmpty());
    }

    void saveDll_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // The same extension rule as for text, with ".dll": a name ending in ".txt" still gets
        // ".dll" added.
        QTest::newRow("no extension") << "Work" << "Work.dll";
        QTest::newRow("upper-case extension") << "Work.DLL" << "Work.DLL";
        QTest::newRow("text extension") << "Work.txt" << "Work.txt.dll";
    }
    void saveDll()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        loadTranslated();
        DialogSeam::clearShown();

        DialogSeam::setNextFileName(path(chosen));
        w->pmi_ExportToDLLClick(nullptr);

        const QList<DialogSeam::Shown> dialogs = shownOf(Kind::SaveFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Save as language DLL"));
        QCOMPARE(dialogs[0].text, QStringLiteral("Language DLL (*.dll)"));
        QVERIFY(messages().isEmpty());
        if (chosen != written)
            QVERIFY(!QFile::exists(path(chosen)));
        // Reading the written DLL back must give exactly the two filled records plus the 7000 and
        // 7001 language strings.
        const QMap<QString, QString> strings{{QStringLiteral("0"), QStringLiteral("Null")},
                                             {QStringLiteral("16"), QStringLiteral("Sechzehn\\r\\nzwei")},
                                             {QStringLiteral("7000"), QStringLiteral("1031")},
                                             {QStringLiteral("7001"), QStringLiteral("Deutsch")}};
        QCOMPARE(dllStrings(path(written)), strings);
        QCOMPARE(w->LastSavingFileName, path(written));
        QVERIFY(w->LastSavingAvailable);
        QVERIFY(w->Session.LastSavingToDLL());
        QVERIFY(w->pmi_LastSaving->isEnabled());
        QCOMPARE(w->Session.StringTableLanguage, 1);
        QCOMPARE(w->sdSave.fileName, path(chosen));
        // The DLL writer marks nothing.
        QCOMPARE(w->Records.GetMark(1), MarkNone);
        QCOMPARE(w->Records.GetMark(3), MarkAutoFilled);
    }

    void saveOverwrites_data()
    {
        QTest::addColumn<bool>("dll");
        QTest::newRow("text") << false;
        QTest::newRow("DLL") << true;
    }
    void saveOverwrites()
    {
        QFETCH(bool, dll);
        const QString target = path(dll ? QStringLiteral("Work.dll") : QStringLiteral("Work.txt"));
        // A 100000-byte file, far larger than anything saved, so bytes left over from it would
        // show if the target were not replaced whole.
        writeFile(QFileInfo(target).fileName(), QByteArray(100000, 'x'));
        loadTranslated();
        // Row 1 is emptied, so id 16 is the only record with a destination and id 0 must not
        // appear in the saved file.
        w->Session.SetCellText(1, ColDest, QString());

        // Chosen without the extension: the existing file is replaced whole.
        DialogSeam::setNextFileName(path(QStringLiteral("Work")));
        if (dll)
            w->pmi_ExportToDLLClick(nullptr);
        else
            w->pmi_SaveToTextClick(nullptr);
        QVERIFY(messages().isEmpty());
        if (dll) {
            QCOMPARE(dllStrings(target).value(QStringLiteral("16")), QStringLiteral("Sechzehn\\r\\nzwei"));
            QVERIFY(!dllStrings(target).contains(QStringLiteral("0")));
        } else {
            QCOMPARE(readAll(target),
                     utf16(line(QStringLiteral("7000"), QStringLiteral("1031"))
                           + line(QStringLiteral("7001"), QStringLiteral("Deutsch"))
                           + line(QStringLiteral("16"), QStringLiteral("Sechzehn\\r\\nzwei"))));
        }
        // Only the source and the target are there; saving to the bare name "Work" created no file
        // of its own.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2); // source.txt and the target
    }

    // Ctrl+S as a real key: the same file again, from the current table,
    // without any dialog; saving to text then DLL repeats the DLL.
    void ctrlSRepeatsLastSaving_data()
    {
        QTest::addColumn<bool>("dll");
        QTest::newRow("text") << false;
        QTest::newRow("DLL after text") << true;
    }
    void ctrlSRepeatsLastSaving()
    {
        QFETCH(bool, dll);
        loadTranslated();
        // Needed so that the real Ctrl+S key below reaches the window.
        showWindow();
        DialogSeam::setNextFileName(path(QStringLiteral("first")));
        w->pmi_SaveToTextClick(nullptr);
        // The second saving, to DLL, replaces the remembered one, so Ctrl+S must write second.dll
        // and leave first.txt alone.
        if (dll) {
            DialogSeam::setNextFileName(path(QStringLiteral("second")));
            w->pmi_ExportToDLLClick(nullptr);
        }
        // Kept to prove that the DLL repeat leaves the text file untouched.
        const QByteArray textBefore = readAll(path(QStringLiteral("first.txt")));
        QVERIFY(!textBefore.isEmpty());
        DialogSeam::clearShown();

        // Row 2 (id 15) changes after the saving, so the repeat must read the current table to
        // write it.
        w->Session.SetCellText(2, ColDest, QStringLiteral("Fuenfzehn"));
        pressCtrlS();

        // No dialog of any kind: the repeat reuses the remembered name.
        QVERIFY(DialogSeam::shown().isEmpty());
        if (dll) {
            QCOMPARE(dllStrings(path(QStringLiteral("second.dll"))).value(QStringLiteral("15")),
                     QStringLiteral("Fuenfzehn"));
            QCOMPARE(readAll(path(QStringLiteral("first.txt"))), textBefore);
            QCOMPARE(w->LastSavingFileName, path(QStringLiteral("second.dll")));
        } else {
            // mid(2) drops the first two bytes of the encoded line, so only the line's own bytes
            // are searched for in the file.
            QVERIFY(readAll(path(QStringLiteral("first.txt"))).contains(utf16(line(QStringLiteral("15"), QStringLiteral("Fuenfzehn"))).mid(2)));
            QCOMPARE(w->Records.GetMark(2), MarkTranslated);
            QCOMPARE(w->LastSavingFileName, path(QStringLiteral("first.txt")));
        }
        QVERIFY(w->LastSavingAvailable);
        QCOMPARE(w->Session.LastSavingToDLL(), dll);
        QVERIFY(w->pmi_LastSaving->isEnabled());
    }

    void ctrlSDisabledAfterOpen_data()
    {
        QTest::addColumn<bool>("source");
        QTest::newRow("source open") << true;
        QTest::newRow("destination open") << false;
    }
    void ctrlSDisabledAfterOpen()
    {
        QFETCH(bool, source);
        loadTranslated();
        showWindow();
        DialogSeam::setNextFileName(path(QStringLiteral("saved")));
        // The saved DLL is deleted next; if Ctrl+S ran later, it would show up again.
        w->pmi_ExportToDLLClick(nullptr);
        QVERIFY(w->pmi_LastSaving->isEnabled());
        const QString saved = path(QStringLiteral("saved.dll"));
        QVERIFY(QFile::remove(saved));

        if (source) {
            open(&TfrmMain::pmi_OpenSourceFromTextClick, sourceText());
            // A source open also resets the remembered kind from DLL.
            QVERIFY(!w->Session.LastSavingToDLL());
        } else {
            open(&TfrmMain::pmi_OpenDestFromTextClick,
                 writeFile(QStringLiteral("dest.txt"), utf16(line(QStringLiteral("0"), QStringLiteral("X")))));
        }
        // Both opens end with the four source records: the first reloads them and the second
        // merges into them.
        QCOMPARE(w->RecordCount(), 4);
        QVERIFY(!w->pmi_LastSaving->isEnabled());
        QVERIFY(!w->LastSavingAvailable);
        // The boxes are filled so that a missing language cannot be the reason nothing is saved.
        w->EditLangID->setText(QStringLiteral("1"));
        w->EditLangName->setText(QStringLiteral("L"));
        DialogSeam::clearShown();
        w->memTranslation->setFocus();

        pressCtrlS();
        // Even with the flag forced, the disabled item does not run.
        w->Session.LastSavingAvailable = true;
        pressCtrlS();

        QVERIFY(!QFile::exists(saved));
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void languageBoxesChecked_data()
    {
        QTest::addColumn<int>("command"); // 0 text, 1 DLL, 2 repeat
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        // The name is checked before the ID, so two empty boxes give the name message. Boxes
        // holding only blanks count as filled.
        const char *commands[] = {"text", "DLL", "repeat"};
        for (int c = 0; c < 3; ++c) {
            QTest::addRow("%s, both empty", commands[c]) << c << "" << "" << "Please specify dest language's name.";
            QTest::addRow("%s, name empty", commands[c]) << c << "" << "1031" << "Please specify dest language's name.";
            QTest::addRow("%s, ID empty", commands[c]) << c << "Deutsch" << "" << "Please specify dest language's id.";
            QTest::addRow("%s, blanks pass", commands[c]) << c << " " << "  " << "";
        }
    }
    void languageBoxesChecked()
    {
        QFETCH(int, command);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, message);
        loadTranslated();
        // For the DLL command the name already ends in ".dll", and for the others in ".txt", so no
        // extension is added and this is the file that would be written.
        const QString remembered = path(command == 1 ? QStringLiteral("saved.dll") : QStringLiteral("saved.txt"));
        // The repeat needs a saving to repeat; the file is then removed so the test can see
        // whether the repeat wrote it again.
        if (command == 2) {
            DialogSeam::setNextFileName(remembered);
            w->pmi_SaveToTextClick(nullptr);
            QVERIFY(QFile::remove(remembered));
        }
        w->EditLangName->setText(name);
        w->EditLangID->setText(id);
        DialogSeam::clearShown();

        // Given even for the repeat, which must not ask; if a dialog appeared, the check for no
        // save dialog would fail.
        DialogSeam::setNextFileName(remembered);
        if (command == 0)
            w->pmi_SaveToTextClick(nullptr);
        else if (command == 1)
            w->pmi_ExportToDLLClick(nullptr);
        else
            w->pmi_LastSavingClick(nullptr);

        if (message.isEmpty()) {
            QVERIFY(messages().isEmpty());
            QVERIFY(QFile::exists(remembered));
            return;
        }
        const QList<DialogSeam::Shown> errors = shownOf(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QStringLiteral("Error"));
        QCOMPARE(errors[0].text, message);
        // The boxes are checked before any save dialog is shown.
        QVERIFY(shownOf(Kind::SaveFile).isEmpty());
        QVERIFY(!QFile::exists(remembered));
        // Only a refused repeat keeps the earlier saving available; the other commands never saved
        // in this test.
        QCOMPARE(w->LastSavingAvailable, command == 2);
    }

    // A target that cannot be written is reported, never counted as a
    // saving, and Ctrl+S stays ready to try again.
    void targetCannotBeWritten_data()
    {
        QTest::addColumn<bool>("dll");
        QTest::newRow("text") << false;
        QTest::newRow("DLL") << true;
    }
    void targetCannotBeWritten()
    {
        QFETCH(bool, dll);
        const QString ext = dll ? QStringLiteral(".dll") : QStringLiteral(".txt");
        // Answers the save dialog with a name and runs the saving command for this row.
        auto save = [&](const QString &name) {
            DialogSeam::setNextFileName(name);
            if (dll)
                w->pmi_ExportToDLLClick(nullptr);
            else
                w->pmi_SaveToTextClick(nullptr);
        };
        // A DLL failure shows a box whose text starts with the quoted target, carries further text
        // and ends with a period. A text failure shows one fixed error text.
        auto expectFailure = [&](const QString &target) {
            const QList<DialogSeam::Shown> shown = boxes();
            QCOMPARE(shown.size(), 1);
            if (dll) {
                QCOMPARE(shown[0].kind, Kind::Failure);
                QCOMPARE(shown[0].title, QStringLiteral("Qentra Translator"));
                QVERIFY2(shown[0].text.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
                         qPrintable(shown[0].text));
                QVERIFY(shown[0].text.endsWith(QLatin1Char('.')));
            } else {
                QCOMPARE(shown[0].kind, Kind::Error);
                QCOMPARE(shown[0].text, QStringLiteral("The file cannot be created"));
            }
        };
        loadTranslated();

        // A folder that does not exist: no saving to remember.
        save(path(QStringLiteral("no/such/folder/Work")));
        QCOMPARE(shownOf(Kind::SaveFile).size(), 1);
        // The reported name already has the extension added, even though the folder was never
        // reached.
        expectFailure(path(QStringLiteral("no/such/folder/Work") + ext));
        QVERIFY(!w->LastSavingAvailable);
        QVERIFY(!w->pmi_LastSaving->isEnabled());
        QVERIFY(w->LastSavingFileName.isEmpty());

        // A saving, then a folder where the file was: the repeat fails and
        // stays enabled; once the way is clear it works again.
        const QString target = path(QStringLiteral("Work") + ext);
        save(path(QStringLiteral("Work")));
        QVERIFY(w->LastSavingAvailable);
        // A folder now stands where the saved file was, so the repeat cannot create its file.
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir(m_dir->path()).mkdir(QFileInfo(target).fileName()));
        DialogSeam::clearShown();
        showWindow();
        pressCtrlS();
        // The repeat reuses the remembered name without asking.
        QVERIFY(shownOf(Kind::SaveFile).isEmpty());
        expectFailure(target);
        // The failing save leaves the folder in place, and the remembered name stays for another
        // try.
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(w->LastSavingAvailable);
        QVERIFY(w->pmi_LastSaving->isEnabled());
        QCOMPARE(w->LastSavingFileName, target);

        QVERIFY(QDir(m_dir->path()).rmdir(QFileInfo(target).fileName()));
        DialogSeam::clearShown();
        // With the folder gone, the same repeat writes the file and shows nothing.
        pressCtrlS();
        QVERIFY(DialogSeam::shown().isEmpty());
        QVERIFY(QFileInfo(target).isFile());
    }

    void noRecords()
    {
        // An empty source gives zero records. The language boxes are then filled so the language
        // check passes and the no-data check is the one reached.
        open(&TfrmMain::pmi_OpenSourceFromTextClick, writeFile(QStringLiteral("empty.txt"), QByteArray()));
        QCOMPARE(w->RecordCount(), 0);
        w->EditLangID->setText(QStringLiteral("1031"));
        w->EditLangName->setText(QStringLiteral("Deutsch"));
        DialogSeam::clearShown();

        DialogSeam::setNextFileName(path(QStringLiteral("out")));
        w->pmi_ExportToDLLClick(nullptr);
        // The save dialog comes first, and the no-data box is the second thing shown.
        QList<DialogSeam::Shown> shown = DialogSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, Kind::Plain);
        QCOMPARE(shown[1].title, QStringLiteral("Qentra Translator"));
        QCOMPARE(shown[1].text, QStringLiteral("There is no data to export."));

        DialogSeam::clearShown();
        DialogSeam::setNextFileName(path(QStringLiteral("out")));
        w->pmi_SaveToTextClick(nullptr);
        shown = DialogSeam::shown();
        QCOMPARE(shown.size(), 2);
        // The text saving reports the same case as an error box with its own wording.
        QCOMPARE(shown[1].kind, Kind::Error);
        QCOMPARE(shown[1].text, QStringLiteral("No data to save"));

        // Neither saving wrote a file, and nothing was remembered for Ctrl+S.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("empty.txt")});
        QVERIFY(!w->LastSavingAvailable);
        QVERIFY(!w->pmi_LastSaving->isEnabled());
        QVERIFY(w->LastSavingFileName.isEmpty());
    }
};

// Creates the application that the windows and key clicks need and runs every private slot as a
// test, each between init and cleanup.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
