// Keys in the main window: a key that any menu item has belongs to the menu
// (first item in menu order; used up even while that item or a menu above it
// is disabled); only other keys reach the action list, and a disabled action
// lets its key through to the focused control. Driven with real key events.
#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "widgets/RecordGrid.h"
#include "tests/app/MenuOpen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the key presses that reach a control, the modifier keys pressed on
// their own before a combination aside.
class KeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Shift && key != Qt::Key_Meta)
            ++presses;
        return false;
    }
};

} // namespace

class TestKeyDispatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    QTemporaryDir m_files;

    std::unique_ptr<TfrmMain> w;
    KeyCounter counter;

    // A window with one record, the translation memo enabled and focused.
    void open()
    {
        w = std::make_unique<TfrmMain>();
        MenuOpen::openSourceText(*w, m_files.filePath(QStringLiteral("one.txt")),
                                 {{QStringLiteral("1"), QStringLiteral("One")}});
        QCOMPARE(w->RecordCount(), 1);
        // Each case enables the commands it needs; the rest stay disabled.
        for (QAction *a : w->ActionList1)
            a->setEnabled(false);
        w->pmi_OpenDestLanguage->setEnabled(false);
        w->pmi_OpenDestLanguage->menuAction()->setEnabled(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->memTranslation->setFocus();
        counter.presses = 0;
        w->memTranslation->installEventFilter(&counter);
    }

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        // The design shortcuts, whatever config.ini another run left behind.
        QVERIFY(m_configDir.isValid());
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }
    void init() { open(); }
    void cleanup() { w.reset(); }

    void disabledMenuItemSwallowsItsKey()
    {
        // A user key that would type a letter: the disabled item still owns it.
        w->pmi_LastSaving->setShortcut(QKeySequence(Qt::Key_X));
        QSignalSpy item(w->pmi_LastSaving, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_X);
        QCOMPARE(item.count(), 0);
        QCOMPARE(counter.presses, 0);
        QVERIFY(w->memTranslation->toPlainText().isEmpty());

        // The design case: F2 while "Save and Go Next Empty Record" is
        // disabled does nothing and never reaches the memo.
        QSignalSpy save(w->Action_Save_Next_Empty, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        QCOMPARE(save.count(), 0);
        QCOMPARE(counter.presses, 0);

        // A letter no command has is typed as usual.
        QTest::keyClick(w->memTranslation, Qt::Key_Y);
        QCOMPARE(counter.presses, 1);
        QCOMPARE(w->memTranslation->toPlainText(), QStringLiteral("y"));
    }

    void disabledParentMenuSwallowsItsKeys()
    {
        QSignalSpy item(w->pmi_OpenDestFromDLL, &QAction::triggered);
        QVERIFY(w->pmi_OpenDestFromDLL->isEnabled());
        QTest::keyClick(w->memTranslation, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(item.count(), 0);
        QCOMPARE(counter.presses, 0);

        w->pmi_OpenDestLanguage->setEnabled(true);
        QTest::keyClick(w->memTranslation, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(item.count(), 1);
        QCOMPARE(counter.presses, 0);
    }

    void firstItemInMenuOrderWins()
    {
        for (QAction *a : w->ActionList1)
            a->setEnabled(true);
        // Two items with F3 (as a hand-edited config.ini can give): the one
        // earlier in the menu runs, once; the later one never.
        w->GoNextRecord1->setShortcut(QKeySequence(Qt::Key_F3));
        QSignalSpy nextEmpty(w->Action_Next_Empty, &QAction::triggered);
        QSignalSpy next(w->Action_Next, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        QCOMPARE(nextEmpty.count(), 1);
        QCOMPARE(next.count(), 0);

        // File menu before Actions menu: an Actions item given Ctrl+Alt+S
        // loses to "Open source language > DLL".
        w->SaveandGoNextRecord1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
        QSignalSpy openSource(w->pmi_OpenSourceFromDLL, &QAction::triggered);
        QSignalSpy saveNext(w->Action_Save_Next, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(openSource.count(), 1);
        QCOMPARE(saveNext.count(), 0);

        // Depth-first with the earlier item disabled: it still owns the key.
        w->Action_Next_Empty->setEnabled(false);
        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        QCOMPARE(nextEmpty.count(), 1);
        QCOMPARE(next.count(), 0);
        QCOMPARE(counter.presses, 0);
    }

    void actionKeyRunsWhenNoMenuItemHasIt()
    {
        for (QAction *a : w->ActionList1)
            a->setEnabled(true);
        w->SaveandGoNextRecord1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
        QSignalSpy saveNext(w->Action_Save_Next, &QAction::triggered);
        // The menu item's new key, and the action's own design key.
        QTest::keyClick(w->memTranslation, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(saveNext.count(), 1);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(saveNext.count(), 2);
        QCOMPARE(counter.presses, 0);

        // Also from the grid.
        w->sgData->setFocus();
        QTest::keyClick(w->sgData, Qt::Key_F4);
        QCOMPARE(saveNext.count(), 3);
    }

    void disabledActionLetsItsKeyThrough()
    {
        // No menu item has F5 any more; the action is disabled.
        w->GoNextRecord1->setShortcut(QKeySequence());
        QSignalSpy next(w->Action_Next, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_F5);
        QCOMPARE(next.count(), 0);
        QCOMPARE(counter.presses, 1);

        w->Action_Next->setEnabled(true);
        QTest::keyClick(w->memTranslation, Qt::Key_F5);
        QCOMPARE(next.count(), 1);
        QCOMPARE(counter.presses, 1);
    }

    // A key matches a shortcut by key code and shift state, whatever Qt
    // calls the key: the shortcut comes from config.ini as the preferences
    // write it, the key is pressed as X11 delivers it.
    void keysCompareAsKeyCodes_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("fires");
        const int shiftCtrl = int(Qt::ShiftModifier | Qt::ControlModifier);
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlPad = int(Qt::ControlModifier | Qt::KeypadModifier);
        QTest::newRow("Shift+Ctrl+1 as Exclam") << "Shift+Ctrl+1" << int(Qt::Key_Exclam) << shiftCtrl << true;
        QTest::newRow("Shift+Ctrl+1 as 1") << "Shift+Ctrl+1" << int(Qt::Key_1) << shiftCtrl << true;
        QTest::newRow("Shift+Ctrl+Tab as Backtab") << "Shift+Ctrl+Tab" << int(Qt::Key_Backtab) << shiftCtrl << true;
        QTest::newRow("Ctrl+Num +") << "Ctrl+Num +" << int(Qt::Key_Plus) << ctrlPad << true;
        QTest::newRow("Ctrl+Num -") << "Ctrl+Num -" << int(Qt::Key_Minus) << ctrlPad << true;
        QTest::newRow("Ctrl+Num *") << "Ctrl+Num *" << int(Qt::Key_Asterisk) << ctrlPad << true;
        QTest::newRow("Ctrl+Num /") << "Ctrl+Num /" << int(Qt::Key_Slash) << ctrlPad << true;
        QTest::newRow("Ctrl+Num .") << "Ctrl+Num ." << int(Qt::Key_Period) << ctrlPad << true;
        QTest::newRow("Ctrl+Num + is not the main-row plus")
            << "Ctrl+Num +" << int(Qt::Key_Plus) << shiftCtrl << false;
        QTest::newRow("Ctrl+Enter by keypad Enter") << "Ctrl+Enter" << int(Qt::Key_Enter) << ctrlPad << true;
        QTest::newRow("Ctrl+Enter by Return") << "Ctrl+Enter" << int(Qt::Key_Return) << ctrl << true;
        QTest::newRow("Ctrl+5 by the main row") << "Ctrl+5" << int(Qt::Key_5) << ctrl << true;
        QTest::newRow("Ctrl+5 not by Num 5") << "Ctrl+5" << int(Qt::Key_5) << ctrlPad << false;
    }
    void keysCompareAsKeyCodes()
    {
        QFETCH(QString, configured);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, fires);
        QVERIFY(SaveHotKeys(m_configDir.filePath(QStringLiteral("config.ini")),
                            {{QStringLiteral("GoNextRecord1"), configured}}));
        w->LoadHotKeys();
        QFile::remove(m_configDir.filePath(QStringLiteral("config.ini")));
        QVERIFY(!w->GoNextRecord1->shortcut().isEmpty());
        w->Action_Next->setEnabled(true);
        QSignalSpy next(w->Action_Next, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(next.count(), fires ? 1 : 0);
        QCOMPARE(counter.presses, fires ? 0 : 1);
    }

    void enabledMenuItemRunsOnce()
    {
        // Qt's own shortcut map must not fire the item a second time.
        w->pmi_LastSaving->setEnabled(true);
        QSignalSpy item(w->pmi_LastSaving, &QAction::triggered);
        QTest::keyClick(w->memTranslation, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(item.count(), 1);
        // Through the window itself when no control has the focus.
        w->memTranslation->clearFocus();
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(item.count(), 2);
        QCOMPARE(counter.presses, 0);
    }
};

QTEST_MAIN(TestKeyDispatch)
#include "tst_keydispatch.moc"
