/*
 * Qt Test suite for the hot-key preferences dialog and for applyHotKeys, which loads shortcuts
 * from config.ini into menu actions. Each test builds a MenuItems set from kHotKeyEntries and, in
 * most tests, a TFormPreferences over those actions and a config path in a temporary directory.
 * The tests cover layout, the rule that only user key presses enable Ok, how typed keys are shown,
 * the exact bytes Ok writes, and that Cancel, close and Escape write nothing. Where the dialog
 * should start from a file, applyHotKeys must run before the dialog is constructed, because the
 * dialog takes its texts from the actions' current shortcuts.
 */
#include "widgets/HotKeyEdit.h"
#include "prefs/ProfileIni.h"
#include "app/UFormPreferences.h"
#include "tests/support/TestIo.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Raw byte access, so tests can compare exact file contents, including CRLF versus LF endings and
// a UTF-16 byte order mark.
QByteArray readAll(const QString &path) { return TestIo::readFile(path); }
bool writeAll(const QString &path, const QByteArray &bytes) { return TestIo::writeFile(path, bytes); }

// The seven menu items of the main window with their design shortcuts.
struct MenuItems
{
    // Parent of every QAction, so the actions are deleted with the MenuItems object; items keeps
    // kHotKeyEntries order, which tests rely on by index (index 6 is GoNextRecord1, index 2 is
    // pmi_LastSaving).
    QObject owner;
    QList<QAction *> items;
    MenuItems()
    {
        for (const HotKeyEntry &e : kHotKeyEntries) {
            auto *a = new QAction(QString::fromLatin1(e.caption), &owner);
            a->setObjectName(QString::fromLatin1(e.key));
            a->setShortcut(shortCutToKeySequence(e.designShortCut));
            items.append(a);
        }
    }
    // Linear search by object name; returns nullptr when no action has that name.
    QAction *item(const char *name) const
    {
        for (QAction *a : items)
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }
};

// Exact bytes Ok writes when no file exists: CRLF endings, one section, all seven entries in
// kHotKeyEntries order. Tests build expected files by replacing single lines of it.
const QByteArray kDesignFile("[HotKeys]\r\n"
                             "pmi_OpenSourceFromDLL=Ctrl+Alt+S\r\n"
                             "pmi_OpenDestFromDLL=Ctrl+Alt+D\r\n"
                             "pmi_LastSaving=Ctrl+S\r\n"
                             "SaveandGoNextEmptyRecord1=F2\r\n"
                             "SaveandGoNextRecord1=F4\r\n"
                             "GoNextEmptyRecord1=F3\r\n"
                             "GoNextRecord1=F5\r\n");

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutAndDefaults();
    void programChangesDoNotEnableOk();
    void typedKeys_data();
    void typedKeys();
    void oneChangeWritesAllSevenInOrder();
    void changesToSeveralEntriesAreKept();
    void cancelAndTitleBarWriteNothing();
    void handWrittenFileSurvivesOk();
    void loadHotKeys_data();
    void loadHotKeys();
    void dialogStartsFromLoadedShortCuts();

private:
    // One temporary directory serves every test function; init deletes config.ini so each test
    // starts with no file.
    QTemporaryDir m_dir;
    QString m_config;
};

// Qt Test calls init before each test function, so a file written by one test never reaches the
// next.
void TestPreferences::init()
{
    QVERIFY(m_dir.isValid());
    m_config = m_dir.filePath(QStringLiteral("config.ini"));
    QFile::remove(m_config);
}

void TestPreferences::layoutAndDefaults()
{
    MenuItems menu;
    TFormPreferences dlg(menu.items, m_config);
    QCOMPARE(dlg.objectName(), QStringLiteral("FormPreferences"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(dlg.size(), QSize(303, 142));
    QCOMPARE(dlg.GroupBox1->geometry(), QRect(8, 6, 286, 91));
    QCOMPARE(dlg.GroupBox1->title(), QStringLiteral("HotKeys"));
    QCOMPARE(dlg.Label3->text(), QStringLiteral("Action:"));
    QCOMPARE(dlg.Label3->pos(), QPoint(16, 24));
    QCOMPARE(dlg.Label1->text(), QStringLiteral("HotKey:"));
    QCOMPARE(dlg.Label1->pos(), QPoint(16, 56));
    QCOMPARE(dlg.cb_Actions->pos(), QPoint(65, 21));
    QCOMPARE(dlg.cb_Actions->width(), 208);
    QVERIFY(!dlg.cb_Actions->isEditable());
    QCOMPARE(dlg.HotKey->geometry(), QRect(65, 54, 121, 19));
    QCOMPARE(dlg.ButtonOk->geometry(), QRect(126, 107, 75, 25));
    QCOMPARE(dlg.ButtonOk->text(), QStringLiteral("Ok"));
    QCOMPARE(dlg.ButtonCancel->geometry(), QRect(219, 107, 75, 25));
    QCOMPARE(dlg.ButtonCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(dlg.font().pixelSize(), 11);

    // With no file applied, the actions carry their design shortcuts, so the dialog's copy in
    // ShortCutTexts matches the design texts row for row, and each combo row stores its QAction as
    // item data.
    QCOMPARE(dlg.cb_Actions->count(), kHotKeyEntryCount);
    for (int i = 0; i < kHotKeyEntryCount; ++i) {
        QCOMPARE(dlg.cb_Actions->itemText(i), QString::fromLatin1(kHotKeyEntries[i].caption));
        QCOMPARE(dlg.ShortCutTexts[i], ShortCutToText(kHotKeyEntries[i].designShortCut));
        QCOMPARE(dlg.cb_Actions->itemData(i).value<QObject *>(), menu.items[i]);
    }
    QCOMPARE(dlg.ShortCutTexts[2], QStringLiteral("Ctrl+S"));
    // After construction the first row is selected, its text is shown, Filling is back to false,
    // and Ok stays disabled until the user types a key.
    QCOMPARE(dlg.cb_Actions->currentIndex(), 0);
    QCOMPARE(dlg.HotKey->text(), QStringLiteral("Ctrl+Alt+S"));
    QVERIFY(!dlg.Filling);
    QVERIFY(!dlg.ButtonOk->isEnabled());
}

void TestPreferences::programChangesDoNotEnableOk()
{
    MenuItems menu;
    TFormPreferences dlg(menu.items, m_config);
    QSignalSpy spy(dlg.HotKey, &HotKeyEdit::changed);
    // Walking the rows downward visits every one; the row switches refill the field from code and
    // must not emit changed.
    for (int i = kHotKeyEntryCount - 1; i >= 0; --i) {
        dlg.cb_Actions->setCurrentIndex(i);
        QCOMPARE(dlg.HotKey->text(), ShortCutToText(kHotKeyEntries[i].designShortCut));
    }
    dlg.HotKey->setShortCut(scCtrl | 0x47);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!dlg.ButtonOk->isEnabled());
    // Keys the field does not take change nothing either.
    QTest::keyClick(dlg.HotKey, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(dlg.HotKey, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!dlg.ButtonOk->isEnabled());
}

// Rows show the rule the field applies: a key pressed without Ctrl or Alt gets Alt added, and
// Shift alone is dropped ("Shift+F3" becomes "Alt+F3"). A shifted digit is shown as its digit
// ("Alt+1"), a keypad digit as the plain digit, and Ctrl+Tab is taken by the field rather than
// moving focus.
void TestPreferences::typedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("shown");
    QTest::newRow("F3 alone") << int(Qt::Key_F3) << int(Qt::NoModifier) << "Alt+F3";
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << "Alt+F3";
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << "Ctrl+F3";
    QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+N";
    QTest::newRow("Shift+Ctrl+A") << int(Qt::Key_A) << int(Qt::ShiftModifier | Qt::ControlModifier) << "Shift+Ctrl+A";
    QTest::newRow("shifted digit") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "Alt+1";
    QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << "Alt+7";
    QTest::newRow("letter alone") << int(Qt::Key_G) << int(Qt::NoModifier) << "Alt+G";
    QTest::newRow("Ctrl+Tab taken") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "Ctrl+Tab";
}

void TestPreferences::typedKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, shown);
    MenuItems menu;
    TFormPreferences dlg(menu.items, m_config);
    // Row 5 is chosen, so the last checks confirm that only that row's text changes and row 0
    // keeps "Ctrl+Alt+S".
    dlg.cb_Actions->setCurrentIndex(5);
    QSignalSpy spy(dlg.HotKey, &HotKeyEdit::changed);
    QTest::keyClick(dlg.HotKey, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dlg.HotKey->text(), shown);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(dlg.ShortCutTexts[5], shown);
    QVERIFY(dlg.ButtonOk->isEnabled());
    QCOMPARE(dlg.ShortCutTexts[0], QStringLiteral("Ctrl+Alt+S"));
}

void TestPreferences::oneChangeWritesAllSevenInOrder()
{
    MenuItems menu;
    TFormPreferences dlg(menu.items, m_config);
    dlg.cb_Actions->setCurrentIndex(4);
    QCOMPARE(dlg.HotKey->text(), QStringLiteral("F4"));
    // Row 4 shows F4 before the key press; Ctrl+Alt+N replaces it.
    QTest::keyClick(dlg.HotKey, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dlg.ButtonOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QByteArray expected = kDesignFile;
    expected.replace("SaveandGoNextRecord1=F4", "SaveandGoNextRecord1=Ctrl+Alt+N");
    // A single change still writes all seven entries, in entry order, with only the edited line
    // differing from kDesignFile.
    QCOMPARE(readAll(m_config), expected);

    // What the window does after "Ok": only that menu item changes.
    applyHotKeys(menu.items, m_config);
    // Reading the written file back into the actions changes only the edited item; the others keep
    // their design shortcuts.
    QCOMPARE(menu.item("SaveandGoNextRecord1")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    QCOMPARE(menu.item("GoNextRecord1")->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(menu.item("pmi_LastSaving")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

void TestPreferences::changesToSeveralEntriesAreKept()
{
    MenuItems menu;
    TFormPreferences dlg(menu.items, m_config);
    dlg.cb_Actions->setCurrentIndex(6);
    QTest::keyClick(dlg.HotKey, Qt::Key_G, Qt::ControlModifier);
    // Leaving row 6 keeps its edit in ShortCutTexts, as the later return to row 6 showing "Ctrl+G"
    // proves.
    dlg.cb_Actions->setCurrentIndex(3);
    QCOMPARE(dlg.HotKey->text(), QStringLiteral("F2"));
    // F2 typed alone on a row already showing F2 still becomes "Alt+F2", so the row is written as
    // changed.
    QTest::keyClick(dlg.HotKey, Qt::Key_F2);
    dlg.cb_Actions->setCurrentIndex(6);
    QCOMPARE(dlg.HotKey->text(), QStringLiteral("Ctrl+G"));
    // ButtonOkClick is called directly, so no mouse click or visible button is needed to write the
    // file.
    dlg.ButtonOkClick();
    QByteArray expected = kDesignFile;
    expected.replace("GoNextRecord1=F5", "GoNextRecord1=Ctrl+G");
    expected.replace("SaveandGoNextEmptyRecord1=F2", "SaveandGoNextEmptyRecord1=Alt+F2");
    QCOMPARE(readAll(m_config), expected);
}

void TestPreferences::cancelAndTitleBarWriteNothing()
{
    MenuItems menu;
    {
        TFormPreferences dlg(menu.items, m_config);
        dlg.show();
        QTest::keyClick(dlg.HotKey, Qt::Key_F9, Qt::ControlModifier);
        QVERIFY(dlg.ButtonOk->isEnabled());
        // Each block starts with an unsaved edit that enables Ok, then leaves the dialog a
        // different way; all three end Rejected.
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    {
        TFormPreferences dlg(menu.items, m_config);
        dlg.show();
        QTest::keyClick(dlg.HotKey, Qt::Key_F9, Qt::ControlModifier);
        dlg.close(); // the title bar's close button
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    {
        TFormPreferences dlg(menu.items, m_config);
        dlg.show();
        QTest::keyClick(dlg.HotKey, Qt::Key_F9, Qt::ControlModifier);
        // Escape is not taken by the field and reaches the dialog. The dialog's in-memory copy
        // still holds the typed "Ctrl+F9", but nothing reaches the file.
        QTest::keyClick(dlg.HotKey, Qt::Key_Escape); // left to the dialog
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.ShortCutTexts[0], QStringLiteral("Ctrl+F9"));
    }
    // No exit path created config.ini, and the menu item keeps its design shortcut.
    QVERIFY(!QFile::exists(m_config));
    QCOMPARE(menu.item("pmi_OpenSourceFromDLL")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
}

void TestPreferences::handWrittenFileSurvivesOk()
{
    // Hand-written file with comments, a blank line, an [Other] section holding the same key name,
    // and a caret-form value in [HotKeys].
    const QByteArray before("; my settings\r\n[Other]\r\nGoNextRecord1=F9\r\n\r\n[HotKeys]\r\n; keys\r\nGoNextRecord1=^G\r\n");
    QVERIFY(writeAll(m_config, before));
    MenuItems menu;
    applyHotKeys(menu.items, m_config);
    TFormPreferences dlg(menu.items, m_config);
    // The caret value "^G" was loaded into the action and is shown in normalized form.
    QCOMPARE(dlg.ShortCutTexts[6], QStringLiteral("Ctrl+G"));
    dlg.cb_Actions->setCurrentIndex(1);
    QTest::keyClick(dlg.HotKey, Qt::Key_D, Qt::ControlModifier);
    dlg.ButtonOkClick();
    // Ok keeps every foreign line, rewrites GoNextRecord1 in place in normalized form, and appends
    // the missing entries after it in entry order, with CRLF endings. The [Other] section's line
    // is left untouched.
    QCOMPARE(readAll(m_config), QByteArray("; my settings\r\n[Other]\r\nGoNextRecord1=F9\r\n\r\n[HotKeys]\r\n; keys\r\n"
                                           "GoNextRecord1=Ctrl+G\r\n"
                                           "pmi_OpenSourceFromDLL=Ctrl+Alt+S\r\n"
                                           "pmi_OpenDestFromDLL=Ctrl+D\r\n"
                                           "pmi_LastSaving=Ctrl+S\r\n"
                                           "SaveandGoNextEmptyRecord1=F2\r\n"
                                           "SaveandGoNextRecord1=F4\r\n"
                                           "GoNextEmptyRecord1=F3\r\n"));
}

void TestPreferences::loadHotKeys_data()
{
    // An empty file value means the test creates no config.ini at all.
    QTest::addColumn<QByteArray>("file"); // empty: no config.ini at all
    QTest::addColumn<QKeySequence>("goNextRecord");
    QTest::newRow("no config.ini") << QByteArray() << QKeySequence(Qt::Key_F5);
    QTest::newRow("Ctrl+Alt+N") << QByteArray("[HotKeys]\nGoNextRecord1=Ctrl+Alt+N\n") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N);
    QTest::newRow("lower case") << QByteArray("[HotKeys]\nGoNextRecord1=ctrl+alt+g\n") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G);
    QTest::newRow("caret") << QByteArray("[HotKeys]\nGoNextRecord1=^G\n") << QKeySequence(Qt::CTRL | Qt::Key_G);
    // Unrecognized text clears the shortcut, while an empty value leaves the design shortcut in
    // place. A value in another section is ignored, and a shortcut already used by another item
    // (F3) is still accepted.
    QTest::newRow("unknown name removes") << QByteArray("[HotKeys]\nGoNextRecord1=Hello\n") << QKeySequence();
    QTest::newRow("empty value keeps") << QByteArray("[HotKeys]\nGoNextRecord1=\n") << QKeySequence(Qt::Key_F5);
    QTest::newRow("other section only") << QByteArray("[Keys]\nGoNextRecord1=F9\n") << QKeySequence(Qt::Key_F5);
    QTest::newRow("same key as another item") << QByteArray("[HotKeys]\nGoNextRecord1=F3\n") << QKeySequence(Qt::Key_F3);
    // A UTF-16 little-endian file with byte order mark, built by encoding the text and prefixing
    // the mark.
    QTest::newRow("UTF-16 from Windows")
        << (QByteArray("\xFF\xFE", 2)
            + QStringEncoder(QStringConverter::Utf16LE)(QStringLiteral("[HotKeys]\r\nGoNextRecord1=^Q\r\n")))
        << QKeySequence(Qt::CTRL | Qt::Key_Q);
}

void TestPreferences::loadHotKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QKeySequence, goNextRecord);
    if (!file.isEmpty())
        QVERIFY(writeAll(m_config, file));
    MenuItems menu;
    applyHotKeys(menu.items, m_config);
    QCOMPARE(menu.item("GoNextRecord1")->shortcut(), goNextRecord);
    // In every row the first six items keep their design shortcuts; only GoNextRecord1 may differ.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(menu.items[i]->shortcut(), shortCutToKeySequence(kHotKeyEntries[i].designShortCut));
    // Loading never writes: the file is either still absent or byte-identical to what was written.
    QVERIFY(!QFile::exists(m_config) || readAll(m_config) == file); // loading never writes
}

void TestPreferences::dialogStartsFromLoadedShortCuts()
{
    QVERIFY(writeAll(m_config, "[HotKeys]\npmi_OpenSourceFromDLL=Alt+Num +\nGoNextRecord1=Hello\n"));
    MenuItems menu;
    applyHotKeys(menu.items, m_config);
    TFormPreferences dlg(menu.items, m_config);
    // "Alt+Num +" is loaded and shown in the same text form it had in the file.
    QCOMPARE(dlg.HotKey->text(), QStringLiteral("Alt+Num +"));
    QCOMPARE(dlg.HotKey->shortCut(), TShortCut(scAlt | 0x6B));
    // "Hello" cleared the item's shortcut, so its text in the dialog is empty.
    QCOMPARE(dlg.ShortCutTexts[6], QString());
    // An item without a shortcut is written with an empty value, which keeps
    // whatever the item has at the next start.
    dlg.cb_Actions->setCurrentIndex(2);
    QTest::keyClick(dlg.HotKey, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    dlg.ButtonOkClick();
    const QByteArray written = readAll(m_config);
    // The checks expect LF endings here, the same endings as the loaded file, both for the
    // rewritten line and for the appended pmi_LastSaving line.
    QVERIFY2(written.contains("\nGoNextRecord1=\n"), written.constData());
    QVERIFY2(written.contains("\npmi_LastSaving=Shift+Ctrl+S\n"), written.constData());
}

// QTEST_MAIN creates the application and runs every private slot in turn; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
