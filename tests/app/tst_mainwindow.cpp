// The main window as built: start state, texts, shortcuts, sizes, the lower
// panel layout, the splitter, the About box, closing, and the record table's
// effects on the window.
#include "widgets/DialogSeam.h"
#include "widgets/PanelSplitter.h"
#include "app/UFormAbout.h"
#include "app/UFormPreferences.h"
#include "widgets/HotKeyEdit.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"
#include "tests/app/MenuOpen.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Each test builds its own TfrmMain, so no window state carries from one test to the next. What
// does carry is the config.ini path set once in initTestCase, and the DialogSeam record, which
// init clears.
class TestMainWindow : public QObject
{
    Q_OBJECT

    static QObject *component(TfrmMain &w, const QString &name)
    {
        // Menu items are actions; submenus are found as their menu action.
        if (auto *a = w.findChild<QAction *>(name))
            return a;
        // Otherwise the name is looked up among widgets (labels, edits, buttons, memos, the grid,
        // the splitter). Null comes back when neither kind exists, and each caller catches that
        // with QVERIFY2 naming the object.
        return w.findChild<QWidget *>(name);
    }
    // The cast below relies on component returning only a QAction or a QWidget, so any object that
    // is not an action is a widget.
    static bool isEnabled(QObject *o)
    {
        if (auto *a = qobject_cast<QAction *>(o))
            return a->isEnabled();
        return static_cast<QWidget *>(o)->isEnabled();
    }
    // For widgets this reports an explicit hide, not visibility. The windows in startState are
    // never shown, so isVisible would be false for every child and could not tell Label_Descr from
    // the rest.
    static bool isHidden(QObject *o)
    {
        // An action's visibility is its own property, independent of whether the window has been
        // shown.
        if (auto *a = qobject_cast<QAction *>(o))
            return !a->isVisible();
        return static_cast<QWidget *>(o)->isHidden();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_files;
    // One path is shared by every test, and initTestCase points the application's config lookup at
    // it.
    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    // The file is truncated on each call, so body is the whole [HotKeys] section;
    // writeConfig("GoNextRecord1=F9\n") leaves that as its only key.
    void writeConfig(const QByteArray &body)
    {
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[HotKeys]\n" + body);
    }

private slots:
    void initTestCase()
    {
        // From here on, dialogs are recorded in DialogSeam::shown(), and modal ones are answered
        // by the hook set with setModalHook, which the tests below read and set.
        DialogSeam::setTestMode(true);
        QVERIFY(m_dir.isValid());
        // No config.ini of another run may change the design shortcuts.
        SetConfigFilePathOverride(configPath());
    }
    void init()
    {
        // The record of shown dialogs starts empty for each test, so counts like shown().size() ==
        // 1 refer to that test alone.
        DialogSeam::clearShown();
        // Without the file, each window starts with the design shortcuts unless the test writes
        // its own config before building it.
        QFile::remove(configPath());
    }

    // Three groups of rows: enabled and shown, disabled and shown, and the three description
    // controls, which are hidden; of those only pmi_OpenDescriptions is also disabled.
    void startState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");
        const char *enabled[] = {"pmi_OpenSource", "pmi_OpenSourceFromDLL", "pmi_OpenSourceFromText",
                                 "Preferences1", "pmi_Exit", "About1", "Splitter1", "File1", "Records1",
                                 "Halp1", "TntLabel1", "TntLabel2", "TntLabel3", "TntLabel4"};
        const char *disabled[] = {"sgData", "memEnglish", "memTranslation", "EditLangName", "EditLangID",
                                  "Label_Find", "Edit_Find", "Action_Save_Next_Empty", "Action_Save_Next",
                                  "Action_Next_Empty", "Action_Next", "TntButton1", "TntButton2",
                                  "TntButton3", "TntButton4", "SaveandGoNextEmptyRecord1",
                                  "SaveandGoNextRecord1", "GoNextEmptyRecord1", "GoNextRecord1",
                                  "pmi_OpenDestLanguage", "pmi_LastSaving", "pmi_SaveToText",
                                  "pmi_SaveToDLL", "AutoFillTheSameRecords1"};
        for (const char *n : enabled)
            QTest::newRow(n) << QString::fromLatin1(n) << true << false;
        for (const char *n : disabled)
            QTest::newRow(n) << QString::fromLatin1(n) << false << false;
        // Enabled but hidden: the enabled state alone does not show a control.
        QTest::newRow("Label_Descr") << QStringLiteral("Label_Descr") << true << true;
        QTest::newRow("memDescription") << QStringLiteral("memDescription") << true << true;
        QTest::newRow("pmi_OpenDescriptions") << QStringLiteral("pmi_OpenDescriptions") << false << true;
    }
    // Each row gets a fresh window that is never shown, so what is checked is the constructor's
    // state alone.
    void startState()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(bool, hidden);
        TfrmMain w;
        QObject *o = component(w, name);
        QVERIFY2(o, qPrintable(name));
        QCOMPARE(isEnabled(o), enabled);
        QCOMPARE(isHidden(o), hidden);
    }

    // Row 0 of the table is the header, so CellText(0, …) reads column titles while RecordCount is
    // still 0.
    void startFields()
    {
        TfrmMain w;
        QCOMPARE(w.SourceCount, 0);
        QCOMPARE(w.EmptyDestCount, 0);
        QVERIFY(!w.LastSavingAvailable);
        QVERIFY(!w.Session.LastSavingToDLL());
        QVERIFY(w.LastSavingFileName.isEmpty());
        QCOMPARE(w.Session.StringTableLanguage, 0);
        QCOMPARE(w.RecordCount(), 0);
        QCOMPARE(w.CurrentRow(), 0);
        QVERIFY(w.sbStatus->currentMessage().isEmpty());
        // Design widths: a narrow ID column and two equal text columns.
        QCOMPARE(w.sgData->columnWidth(ColID), 30);
        QCOMPARE(w.sgData->columnWidth(ColSource), 350);
        QCOMPARE(w.sgData->columnWidth(ColDest), 350);
        QCOMPARE(w.CellText(0, ColID), QStringLiteral("ID"));
        QCOMPARE(w.CellText(0, ColSource), QStringLiteral("Source language"));
        QCOMPARE(w.CellText(0, ColDest), QStringLiteral("Dest language"));
    }

    // The four Action_* entries share their texts with the Actions menu items and with the
    // buttons. The buttons are paired in a different order, though: TntButton2 carries the first
    // action's text and TntButton1 the third.
    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const std::pair<const char *, const char *> rows[] = {
            {"File1", "File"},
            {"pmi_OpenSource", "Open source language"},
            {"pmi_OpenSourceFromDLL", "DLL"},
            {"pmi_OpenSourceFromText", "Text file"},
            {"pmi_OpenDestLanguage", "Open destination language"},
            {"pmi_OpenDestFromDLL", "DLL"},
            {"pmi_OpenDestFromText", "Text file"},
            {"pmi_OpenDescriptions", "Open descriptions"},
            {"pmi_LastSaving", "Repeat last saving"},
            {"pmi_SaveToText", "Save to Text file..."},
            {"pmi_SaveToDLL", "Save to DLL.."},
            {"Preferences1", "Preferences..."},
            {"pmi_Exit", "Exit"},
            {"Records1", "Actions"},
            {"SaveandGoNextEmptyRecord1", "Save and Go Next Empty Record"},
            {"SaveandGoNextRecord1", "Save and Go Next Record"},
            {"GoNextEmptyRecord1", "Go Next Empty Record"},
            {"GoNextRecord1", "Go Next Record"},
            {"AutoFillTheSameRecords1", "Auto Fill  The Same  Records"},
            {"Halp1", "Help"},
            {"About1", "About..."},
            {"Action_Save_Next_Empty", "Save and Go Next Empty Record"},
            {"Action_Save_Next", "Save and Go Next Record"},
            {"Action_Next_Empty", "Go Next Empty Record"},
            {"Action_Next", "Go Next Record"},
            {"TntButton2", "Save and Go Next Empty Record"},
            {"TntButton3", "Save and Go Next Record"},
            {"TntButton1", "Go Next Empty Record"},
            {"TntButton4", "Go Next Record"},
            {"TntLabel1", "Destination language name:"},
            {"TntLabel4", "LanguageID:"},
            {"Label_Find", "Find:"},
            {"TntLabel2", "Source Text"},
            {"TntLabel3", "Translation"},
            {"Label_Descr", "Description"},
        };
        for (const auto &[n, t] : rows)
            QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(t);
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        TfrmMain w;
        // The window title is checked again in every row, whatever the named object is.
        QCOMPARE(w.windowTitle(), QStringLiteral("Qentra Translator 1.1"));
        QObject *o = component(w, name);
        QVERIFY2(o, qPrintable(name));
        QString shown;
        // Any class other than these three leaves shown empty, so such a row passes only if its
        // expected text is empty too.
        if (auto *a = qobject_cast<QAction *>(o))
            shown = a->text();
        else if (auto *l = qobject_cast<QLabel *>(o))
            shown = l->text();
        else if (auto *b = qobject_cast<QPushButton *>(o))
            shown = b->text();
        QCOMPARE(shown, text);
    }

    // The order checked here is also the order that decides which item owns a key two items share,
    // as the key dispatch test shows with F3 and Ctrl+Alt+S.
    void menuOrder()
    {
        TfrmMain w;
        auto names = [](const QList<QAction *> &actions) {
            QStringList out;
            for (QAction *a : actions)
                out << a->objectName();
            return out;
        };
        // The menu bar's actions are the submenus' menu actions, and they carry the submenus'
        // object names.
        QCOMPARE(names(w.TntMainMenu1->actions()),
                 QStringList({"File1", "Records1", "Halp1"}));
        QCOMPARE(names(w.File1->actions()),
                 QStringList({"pmi_OpenSource", "pmi_OpenDestLanguage", "pmi_OpenDescriptions", "N1",
                              "pmi_LastSaving", "pmi_SaveToText", "pmi_SaveToDLL", "N3", "Preferences1", "N2",
                              "pmi_Exit"}));
        QCOMPARE(names(w.Records1->actions()),
                 QStringList({"SaveandGoNextEmptyRecord1", "SaveandGoNextRecord1", "N4", "GoNextEmptyRecord1",
                              "GoNextRecord1", "N5", "AutoFillTheSameRecords1"}));
        QCOMPARE(names(w.pmi_OpenSource->actions()),
                 QStringList({"pmi_OpenSourceFromDLL", "pmi_OpenSourceFromText"}));
        QCOMPARE(names(w.pmi_OpenDestLanguage->actions()),
                 QStringList({"pmi_OpenDestFromDLL", "pmi_OpenDestFromText"}));
        QCOMPARE(names(w.Halp1->actions()), QStringList({"About1"}));
        // Separators are named actions, which is why N1 to N5 can appear in the order lists above.
        for (const char *sep : {"N1", "N2", "N3", "N4", "N5"})
            QVERIFY(w.findChild<QAction *>(sep)->isSeparator());
    }

    // Keys are compared in PortableText, so the expected strings do not depend on the locale's
    // names for modifiers; an empty string means no shortcut.
    void defaultShortcutsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("open source DLL") << "pmi_OpenSourceFromDLL" << "Ctrl+Alt+S";
        QTest::newRow("open dest DLL") << "pmi_OpenDestFromDLL" << "Ctrl+Alt+D";
        QTest::newRow("repeat saving") << "pmi_LastSaving" << "Ctrl+S";
        QTest::newRow("save next empty") << "SaveandGoNextEmptyRecord1" << "F2";
        QTest::newRow("save next") << "SaveandGoNextRecord1" << "F4";
        QTest::newRow("next empty") << "GoNextEmptyRecord1" << "F3";
        QTest::newRow("next") << "GoNextRecord1" << "F5";
        QTest::newRow("text file has none") << "pmi_OpenSourceFromText" << "";
        QTest::newRow("exit has none") << "pmi_Exit" << "";
    }
    void defaultShortcutsShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        TfrmMain w;
        // The lookup goes to the menu item, not the Action_* of the same command, since those keep
        // their own design keys.
        auto *item = w.findChild<QAction *>(name);
        QVERIFY(item);
        QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), key);
        // The menu shows the key of the item itself (the one a user may change).
        QVERIFY(w.hotKeyItems().contains(item) == !key.isEmpty());
    }

    // The items under the disabled "Open destination language" do nothing,
    // however they are triggered; once the submenu is enabled they run.
    void disabledSubmenuItemsDoNothing_data()
    {
        // The two columns cross two items with two ways of triggering: a direct trigger() and the
        // press an assistive tool would send.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("byAccessibility");
        QTest::newRow("DLL, programmatically") << "pmi_OpenDestFromDLL" << false;
        QTest::newRow("Text file, programmatically") << "pmi_OpenDestFromText" << false;
        QTest::newRow("DLL, press action") << "pmi_OpenDestFromDLL" << true;
        QTest::newRow("Text file, press action") << "pmi_OpenDestFromText" << true;
    }
    void disabledSubmenuItemsDoNothing()
    {
        QFETCH(QString, item);
        QFETCH(bool, byAccessibility);
        TfrmMain w;
        auto *a = w.findChild<QAction *>(item);
        QVERIFY(a);
        // The accessible path finds the submenu's accessible child whose name equals the action's
        // text, and calls that child's press action.
        auto press = [&] {
            if (!byAccessibility) {
                a->trigger();
                return;
            }
            QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(w.pmi_OpenDestLanguage);
            QVERIFY(menu);
            for (int i = 0; i < menu->childCount(); ++i) {
                QAccessibleInterface *child = menu->child(i);
                if (child && child->text(QAccessible::Name) == a->text() && child->actionInterface()) {
                    child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                    return;
                }
            }
            QFAIL("the item is not offered to assistive technologies");
        };
        // In the constructor state the submenu is disabled, so neither way of pressing may open a
        // dialog.
        QVERIFY(!w.pmi_OpenDestLanguage->isEnabled());
        press();
        QVERIFY(DialogSeam::shown().isEmpty());

        // Both the QMenu and its menu action are enabled before the second press, which then opens
        // exactly one open-file dialog.
        w.pmi_OpenDestLanguage->setEnabled(true);
        w.pmi_OpenDestLanguage->menuAction()->setEnabled(true);
        press();
        QCOMPARE(DialogSeam::shown().size(), 1);
        QCOMPARE(DialogSeam::shown().first().kind, DialogSeam::Kind::OpenFile);
    }

    // Three kinds of value: a valid key replaces the design key, an unreadable one ("Hello")
    // leaves the item with no key at all, and an empty one keeps the design key.
    void hotKeysFromConfigAtStart()
    {
        writeConfig("SaveandGoNextRecord1=Ctrl+Alt+N\nGoNextRecord1=Hello\npmi_LastSaving=\n");
        TfrmMain w;
        QCOMPARE(w.SaveandGoNextRecord1->shortcut().toString(QKeySequence::PortableText),
                 QStringLiteral("Ctrl+Alt+N"));
        QVERIFY(w.GoNextRecord1->shortcut().isEmpty());
        // The empty value in the file did not clear Ctrl+S.
        QCOMPARE(w.pmi_LastSaving->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+S"));
        // The actions keep their design keys.
        QCOMPARE(w.Action_Save_Next->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(w.Action_Next->shortcut(), QKeySequence(Qt::Key_F5));
    }

    // The hook answers every other dialog with Rejected, so only TFormPreferences is counted.
    void preferencesOkReloadsCancelDoesNot()
    {
        TfrmMain w;
        int shown = 0;
        DialogSeam::setModalHook([&](QDialog *d) {
            if (!d->inherits("TFormPreferences"))
                return int(QDialog::Rejected);
            ++shown;
            // What the dialog writes on "Ok" is stood in for by writing the file here.
            writeConfig("GoNextRecord1=ctrl+alt+g\n");
            return int(QDialog::Accepted);
        });
        w.Preferences1->trigger();
        QCOMPARE(shown, 1);
        // The value was written in lower case and comes back as Ctrl+Alt+G.
        QCOMPARE(w.GoNextRecord1->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Alt+G"));

        // The file now says F9 but the dialog is cancelled. The key must stay Ctrl+Alt+G, so
        // config.ini is read again only after an accepted dialog.
        writeConfig("GoNextRecord1=F9\n");
        DialogSeam::setModalHook([](QDialog *) { return int(QDialog::Rejected); });
        // The slot is called directly here, with the action as its argument, instead of through
        // trigger().
        w.Preferences1Click(w.Preferences1);
        // An empty hook is installed so that later tests get no canned answers.
        DialogSeam::setModalHook({});
        QCOMPARE(w.GoNextRecord1->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Alt+G"));
    }

    // Pixel sizes are checked rather than point sizes, so the rows do not depend on screen
    // resolution.
    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("TntLabel1") << "TntLabel1" << 11 << true;
        QTest::newRow("TntLabel4") << "TntLabel4" << 11 << true;
        QTest::newRow("Label_Find") << "Label_Find" << 11 << false;
        QTest::newRow("EditLangName") << "EditLangName" << 11 << false;
        QTest::newRow("sgData") << "sgData" << 11 << false;
        QTest::newRow("TntLabel2") << "TntLabel2" << 13 << true;
        QTest::newRow("TntLabel3") << "TntLabel3" << 13 << true;
        QTest::newRow("Label_Descr") << "Label_Descr" << 13 << true;
        QTest::newRow("memEnglish") << "memEnglish" << 13 << false;
        QTest::newRow("memTranslation") << "memTranslation" << 13 << false;
        QTest::newRow("memDescription") << "memDescription" << 13 << false;
        QTest::newRow("TntButton1") << "TntButton1" << 11 << false;
    }
    void fonts()
    {
        QFETCH(QString, name);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        TfrmMain w;
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->font().pixelSize(), pixels);
        QCOMPARE(widget->font().bold(), bold);
    }

    // Only the translation memo is editable and in the Tab chain; the English and description
    // memos are read-only and kept out of Tab focus.
    void memoProperties()
    {
        TfrmMain w;
        QVERIFY(w.memEnglish->isReadOnly());
        QVERIFY(!w.memTranslation->isReadOnly());
        QVERIFY(w.memDescription->isReadOnly());
        for (QPlainTextEdit *m : {w.memEnglish, w.memTranslation, w.memDescription}) {
            QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
        // This background colour sets the description memo apart from the other two.
        QCOMPARE(w.memDescription->palette().color(QPalette::Base), QColor(255, 251, 240));
        QVERIFY(!(w.memEnglish->focusPolicy() & Qt::TabFocus));
        QVERIFY(!(w.memDescription->focusPolicy() & Qt::TabFocus));
        QVERIFY(w.memTranslation->focusPolicy() & Qt::TabFocus);
    }

    // The listed controls must come in this order when tabbing; other widgets in between are
    // allowed.
    void tabOrder()
    {
        TfrmMain w;
        const QList<QWidget *> chain = {w.sgData, w.EditLangName, w.EditLangID, w.Edit_Find,
                                        w.memTranslation, w.TntButton1, w.TntButton2, w.TntButton3,
                                        w.TntButton4};
        // Walk the focus chain once round and keep the controls above.
        QList<QWidget *> order;
        // The focus chain is circular, so stopping when sgData comes round again makes the walk
        // exactly one round. contains() skips unlisted widgets and any control met twice.
        QWidget *c = chain.first();
        do {
            if (chain.contains(c) && !order.contains(c))
                order << c;
            c = c->nextInFocusChain();
        } while (c != chain.first());
        QCOMPARE(order, chain);
    }

    void accessibleNames()
    {
        TfrmMain w;
        w.show();
        // The window is shown and exposed before the accessible interfaces are queried.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QWidget *> controls = {w.sgData, w.EditLangName, w.EditLangID, w.Edit_Find,
                                           w.memEnglish, w.memTranslation, w.TntButton1, w.TntButton2,
                                           w.TntButton3, w.TntButton4, w.Splitter1, w.TntMainMenu1};
        for (QWidget *c : controls) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
            QVERIFY(iface);
            QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(c->objectName()));
        }
        // The edit's accessible name is its label's text without the colon; the button's is its
        // caption.
        QCOMPARE(QAccessible::queryAccessibleInterface(w.EditLangName)->text(QAccessible::Name),
                 QStringLiteral("Destination language name"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.TntButton2)->text(QAccessible::Name),
                 QStringLiteral("Save and Go Next Empty Record"));
    }

    void initialSizes()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The menu bar's height depends on the style, so it is read rather than fixed. The rest
        // adds to 651: 330 upper panel + 10 splitter + 292 lower panel + 19 status bar.
        const int menu = w.TntMainMenu1->height();
        QCOMPARE(w.size(), QSize(925, menu + 651));
        QCOMPARE(w.PanelTop->geometry(), QRect(0, 0, 925, 330));
        QCOMPARE(w.Splitter1->geometry(), QRect(0, 330, 925, 10));
        QCOMPARE(w.PanelBottom->geometry(), QRect(0, 340, 925, 292));
        QCOMPARE(w.sbStatus->height(), 19);
        // The status bar ends on the window's last pixel row.
        QCOMPARE(w.sbStatus->geometry().bottom(), w.height() - 1);
        // The client area starts directly below the menu bar.
        QCOMPARE(w.ClientArea->mapTo(&w, QPoint(0, 0)), QPoint(0, menu));
        // PanelTop's children at the design size.
        QCOMPARE(w.sgData->geometry(), QRect(8, 32, 910, 292));
        QCOMPARE(w.Edit_Find->geometry(), QRect(786, 6, 129, 21));
        QCOMPARE(w.EditLangName->geometry(), QRect(169, 6, 126, 21));
        QCOMPARE(w.memDescription->geometry(), QRect(8, 235, 902, 49));
        // Minimum: 800 x 700 outer, the same frame and menu rule.
        QCOMPARE(w.minimumSize(), QSize(792, menu + 651));
        // A request for 300 x 300 is clamped to the minimum size in both directions.
        w.resize(300, 300);
        QCOMPARE(w.size(), QSize(792, menu + 651));
    }

    // Showing the window delivers resize events at the size FormCreate laid
    // out: no change of size, so the first layout stays.
    void firstLayoutSurvivesShow()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first layout puts the memos at y 48 with height 180, ending at 228. Later layouts
        // use y 32 and height 196, which also end at 228.
        QCOMPARE(w.PanelBottom->size(), QSize(925, 292));
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 48, 447, 180));
        QCOMPARE(w.memTranslation->geometry(), QRect(472, 48, 447, 180));
        QCOMPARE(w.TntButton2->pos(), QPoint(472, 233));
        QCOMPARE(w.TntButton4->pos(), QPoint(716, 263));
        // A real change of size lays out again, and so does the way back.
        w.resize(w.width() + 40, w.height());
        // QTRY_COMPARE waits until the resize has reached the panel; the 40 extra pixels all go to
        // its width.
        QTRY_COMPARE(w.PanelBottom->width(), 965);
        QCOMPARE(w.memEnglish->y(), 32);
        w.resize(w.width() - 40, w.height());
        QTRY_COMPARE(w.PanelBottom->width(), 925);
        // After the way back the width is the design one again, but the geometry is that of a
        // later layout (y 32), not the first one.
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 32, 447, 196));
    }

    // Return presses no button of the preferences dialog: Ok has no default
    // role (it would write config.ini and close), nor has Cancel.
    void preferencesReturnPressesNothing_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("action list") << "cb_Actions";
        QTest::newRow("Ok") << "ButtonOk";
        QTest::newRow("Cancel") << "ButtonCancel";
    }
    void preferencesReturnPressesNothing()
    {
        QFETCH(QString, focused);
        TfrmMain w;
        // Each row gets its own file in m_files, apart from the shared config path, so the file's
        // existence shows whether Ok ran.
        const QString config = m_files.filePath(focused + QStringLiteral(".ini"));
        TFormPreferences dlg(w.hotKeyItems(), config, &w);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // F7 gives the selected item a new key, which enables Ok; otherwise Return could fail to
        // press Ok only because Ok was disabled.
        dlg.HotKey->setFocus();
        QTRY_VERIFY(dlg.HotKey->hasFocus());
        QTest::keyClick(dlg.HotKey, Qt::Key_F7);
        QVERIFY(dlg.ButtonOk->isEnabled());
        QSignalSpy finished(&dlg, &QDialog::finished);
        auto *target = dlg.findChild<QWidget *>(focused);
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // Both the main Return key and the keypad Enter are tried on the focused control.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QVERIFY(dlg.isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(config));
        // The dialog still works by its buttons.
        QTest::mouseClick(dlg.ButtonOk, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QVERIFY(QFile::exists(config));
    }

    void layoutWorkedExample()
    {
        TfrmMain w; // FormCreate ran the first layout at the design size
        // Worked numbers at width 925: half is 925 / 2 = 462, so memEnglish is 462 - 15 = 447 wide
        // and memTranslation starts at 462 + 10 = 472. The second button row is 30 below the first
        // (233, 263).
        QCOMPARE(w.PanelBottom->size(), QSize(925, 292));
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 48, 447, 180));
        QCOMPARE(w.memTranslation->geometry(), QRect(472, 48, 447, 180));
        QCOMPARE(w.TntButton2->pos(), QPoint(472, 233));
        QCOMPARE(w.TntButton1->pos(), QPoint(716, 233));
        QCOMPARE(w.TntButton3->pos(), QPoint(472, 263));
        QCOMPARE(w.TntButton4->pos(), QPoint(716, 263));
        QCOMPARE(w.TntLabel2->geometry(), QRect(10, 5, 137, 17));
        QCOMPARE(w.TntLabel3->pos(), QPoint(472, 5));
        QCOMPARE(w.TntLabel3->width(), 285);

        // Laying out again moves the memos up to y 32 and grows them to 196, keeping their lower
        // edge at 228. The buttons at 233 (228 + 5) therefore stay put.
        w.OnSplitterMove();
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 32, 447, 196));
        QCOMPARE(w.memTranslation->geometry(), QRect(472, 32, 447, 196));
        QCOMPARE(w.TntButton2->pos(), QPoint(472, 233));
        QCOMPARE(w.TntButton1->pos(), QPoint(716, 233));
        QCOMPARE(w.TntButton3->pos(), QPoint(472, 263));
        QCOMPARE(w.TntButton4->pos(), QPoint(716, 263));

        // Showing at the same size keeps what the last layout gave.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 32, 447, 196));
        QCOMPARE(w.TntButton4->pos(), QPoint(716, 263));
        QCOMPARE(w.Label_Descr->geometry(), QRect(8, 205, 185, 23));
    }

    void resizeWider()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(w.width() + 200, w.height());
        // The lower panel is now 1125 wide and half is 562, so each memo is 562 - 15 = 547 wide
        // and memTranslation starts at 562 + 10 = 572.
        QTRY_COMPARE(w.PanelBottom->width(), 1125);
        const int half = 1125 / 2;
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 32, half - 15, 196));
        QCOMPARE(w.memTranslation->geometry(), QRect(half + 10, 32, half - 15, 196));
        QCOMPARE(w.TntLabel3->x(), half + 10);
        QCOMPARE(w.TntButton2->pos(), QPoint(half + 10, 233));
        QCOMPARE(w.TntButton3->pos(), QPoint(half + 10, 263));
        // The right-hand buttons move by the whole 200: 716 + 200 = 916.
        QCOMPARE(w.TntButton1->pos(), QPoint(916, 233));
        QCOMPARE(w.TntButton4->pos(), QPoint(916, 263));
        // The upper panel's anchors: grid stretches, find box follows the right edge.
        QCOMPARE(w.sgData->geometry(), QRect(8, 32, 1110, 292));
        QCOMPARE(w.Edit_Find->geometry(), QRect(986, 6, 129, 21));
        QCOMPARE(w.Label_Find->pos(), QPoint(960, 9));
        QCOMPARE(w.EditLangID->geometry(), QRect(386, 6, 80, 21));
        QCOMPARE(w.memDescription->geometry(), QRect(8, 235, 1102, 49));
    }

    void resizeTaller()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect english = w.memEnglish->geometry();
        w.resize(w.width(), w.height() + 100);
        // All 100 extra pixels go to the upper panel (330 to 430) and its grid (292 to 392); the
        // lower panel and memEnglish keep their geometry.
        QTRY_COMPARE(w.PanelTop->height(), 430);
        QCOMPARE(w.PanelBottom->height(), 292);
        QCOMPARE(w.sgData->geometry(), QRect(8, 32, 910, 392));
        QCOMPARE(w.memEnglish->geometry(), english);
    }

    void splitterLimits()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy moved(w.Splitter1, &PanelSplitter::moved);

        // Up by 100 with the mouse: the lower panel grows, the text boxes
        // with it; their lower edge and the buttons keep their distance to
        // the bottom.
        QTest::mousePress(w.Splitter1, Qt::LeftButton, {}, QPoint(100, 5));
        // In the splitter's own coordinates the press was at y 5 and the move goes to y -95: a
        // drag of 100 upward.
        QTest::mouseMove(w.Splitter1, QPoint(100, -95));
        QCOMPARE(w.PanelBottom->height(), 292); // applied on release
        QTest::mouseRelease(w.Splitter1, Qt::LeftButton, {}, QPoint(100, -95));
        QCOMPARE(moved.count(), 1);
        // The lower panel grows from 292 to 392 and the upper panel shrinks from 330 to 230. The
        // memos grow from 196 to 296, and both button rows move down by the same 100.
        QCOMPARE(w.PanelBottom->height(), 392);
        QCOMPARE(w.PanelTop->height(), 230);
        QCOMPARE(w.memEnglish->geometry(), QRect(9, 32, 447, 296));
        QCOMPARE(w.memTranslation->geometry(), QRect(472, 32, 447, 296));
        QCOMPARE(w.TntButton2->y(), 333);
        QCOMPARE(w.TntButton4->y(), 363);

        // A drag far past the limit stops with the upper panel at 150. The 632 below is the two
        // panels plus the splitter (330 + 10 + 292), which always keep that sum.
        w.Splitter1->dragBy(-1000);
        QCOMPARE(w.PanelTop->height(), 150);
        QCOMPARE(w.PanelBottom->height(), 632 - 10 - 150);
        // In the other direction the lower panel stops at 150, leaving 472 above it, so the
        // splitter sits at y 472.
        w.Splitter1->dragBy(1000);
        QCOMPARE(w.PanelBottom->height(), 150);
        QCOMPARE(w.PanelTop->height(), 632 - 10 - 150);
        QCOMPARE(w.Splitter1->geometry(), QRect(0, 472, 925, 10));
        // At the smallest lower panel the boxes end 56 + 8 above its bottom
        // and the buttons still sit directly below them.
        QCOMPARE(w.memTranslation->y() + w.memTranslation->height(), 150 - 8 - 56);
        // The memos end at 150 - 8 - 56 = 86, so TntButton2 sits at 91 and TntButton3 at 121.
        QCOMPARE(w.TntButton2->y(), w.memTranslation->y() + w.memTranslation->height() + 5);
        QCOMPARE(w.TntButton3->y(), w.TntButton2->y() + 30);
    }

    void aboutBoxTwice()
    {
        TfrmMain w;
        // QPointer lets the test see afterwards whether each box was deleted after its modal run.
        QList<QPointer<TFormAbout>> boxes;
        QStringList notices;
        DialogSeam::setModalHook([&](QDialog *d) {
            auto *box = qobject_cast<TFormAbout *>(d);
            if (!box)
                return int(QDialog::Rejected);
            boxes << box;
            // The notice is saved before changing it, so the two boxes' original notices can be
            // compared below.
            notices << box->NoticeLabel->text();
            // Nothing done to this box may show in the next one.
            box->NoticeLabel->setText(QStringLiteral("changed"));
            // The box as laid out.
            if (box->windowTitle() != QStringLiteral("About") || box->size() != QSize(268, 150)
                || box->minimumSize() != box->maximumSize()
                || box->LabelProductName->geometry() != QRect(26, 24, 212, 16)
                || box->LabelProductName->text() != QStringLiteral("Qentra Translator 1.1")
                || box->LabelProductName->font().pixelSize() != 13 || !box->LabelProductName->font().bold()
                || box->NoticeLabel->geometry() != QRect(26, 55, 117, 13)
                || box->Button1->geometry() != QRect(102, 112, 75, 25)
                || box->Button1->text() != QStringLiteral("Ok") || !box->Button1->isDefault()
                || !box->isModal())
                return -1;
            // Ok closes it with the result OK.
            QSignalSpy accepted(box, &QDialog::accepted);
            // Ok must emit accepted exactly once; then the box's result is returned. Otherwise the
            // hook returns -2, while -1 above marks a layout that differs from the design.
            box->Button1->click();
            return accepted.count() == 1 ? box->result() : -2;
        });
        // The box is opened once through the slot and once through the menu action, and both must
        // run the hook.
        w.About1Click();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].isNull());
        w.About1->trigger();
        DialogSeam::setModalHook({});
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[1].isNull());
        // The notices are equal although the first box's label was set to "changed", so the second
        // box was built anew.
        QCOMPARE(notices[0], notices[1]);
        QVERIFY(!notices[0].isEmpty());
        // Both runs are recorded as modal dialogs titled About.
        const auto shown = DialogSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, DialogSeam::Kind::Modal);
        QCOMPARE(shown[0].title, QStringLiteral("About"));
    }

    void closeWithoutQuestion()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Unsaved work: a record with a typed translation.
        MenuOpen::openSourceText(w, m_files.filePath(QStringLiteral("one.txt")),
                                 {{QStringLiteral("1"), QStringLiteral("One")}});
        // A typed translation on an opened record counts as unsaved work here.
        QTest::keyClicks(w.memTranslation, QStringLiteral("Eins"));
        QCOMPARE(w.memTranslation->toPlainText(), QStringLiteral("Eins"));
        DialogSeam::clearShown();
        // Exit only hides the window, with no question asked.
        w.pmi_Exit->trigger();
        QVERIFY(!w.isVisible());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // close() returns true, so the close was accepted, and no dialog was recorded for either
        // path.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    // What an open does to the window as the strings arrive, through the
    // menu path: reserved IDs of a source are dropped, the first record
    // becomes current without a click, a destination's reserved IDs fill the
    // boxes (a later one wins) and its texts go to the first record with the ID.
    void openFillsTableAndBoxes()
    {
        TfrmMain w;
        QSignalSpy idChanged(w.EditLangID, &QLineEdit::textChanged);
        QSignalSpy nameChanged(w.EditLangName, &QLineEdit::textChanged);
        QSignalSpy clicks(w.sgData, &RecordGrid::cellClick);
        // Of these five strings, 7000 and 7001 are dropped. 07000 is kept as an ordinary record,
        // as is the second 100, which gives 3 records.
        MenuOpen::openSourceText(w, m_files.filePath(QStringLiteral("source.txt")),
                                 {{QStringLiteral("7000"), QStringLiteral("1031")},
                                  {QStringLiteral("7001"), QStringLiteral("Deutsch")},
                                  {QStringLiteral("100"), QStringLiteral("Open")},
                                  {QStringLiteral("07000"), QStringLiteral("ordinary")},
                                  {QStringLiteral("100"), QStringLiteral("Again")}});
        QCOMPARE(w.RecordCount(), 3);
        // A source's reserved IDs never reach the boxes, not even as a change signal.
        QVERIFY(w.EditLangID->text().isEmpty());
        QVERIFY(w.EditLangName->text().isEmpty());
        QCOMPARE(idChanged.count(), 0);
        QVERIFY(w.Model->hasFixedHeader());
        // The first record becomes current without a cellClick being emitted.
        QCOMPARE(w.CurrentRow(), 1);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(w.CellText(2, ColID), QStringLiteral("07000"));

        MenuOpen::openDestDll(w, m_files.filePath(QStringLiteral("dest.dll")),
                              {{QStringLiteral("7000"), QStringLiteral("1031")},
                               {QStringLiteral("7001"), QStringLiteral("German")},
                               {QStringLiteral("100"), QStringLiteral("Offen")}});
        // The destination's 7000 fills EditLangID and its 7001 fills EditLangName, with one
        // textChanged for the ID.
        QCOMPARE(w.EditLangID->text(), QStringLiteral("1031"));
        QCOMPARE(w.EditLangName->text(), QStringLiteral("German"));
        QCOMPARE(idChanged.count(), 1);
        // Offen goes to row 1, the first record with ID 100, which is marked translated; row 3,
        // the second 100, stays empty.
        QCOMPARE(w.CellText(1, ColDest), QStringLiteral("Offen"));
        QCOMPARE(w.Records.GetMark(1), MarkTranslated);
        QCOMPARE(w.CellText(3, ColDest), QString());

        // A later reserved string overwrites an earlier one of the same file.
        MenuOpen::openDestText(w, m_files.filePath(QStringLiteral("dest.txt")),
                               {{QStringLiteral("7001"), QStringLiteral("Deutsch")},
                                {QStringLiteral("7001"), QStringLiteral("Allemand")}});
        // The file holds two 7001 strings and the later one, Allemand, wins. The name has changed
        // three times in all: German, Deutsch, Allemand.
        QCOMPARE(w.EditLangName->text(), QStringLiteral("Allemand"));
        QCOMPARE(nameChanged.count(), 3);
        // A destination load adds no records.
        QCOMPARE(w.RecordCount(), 3);
    }

    void resetWorkspace()
    {
        TfrmMain w;
        MenuOpen::openSourceText(w, m_files.filePath(QStringLiteral("source.txt")),
                                 {{QStringLiteral("1"), QStringLiteral("One")},
                                  {QStringLiteral("2"), QStringLiteral("Two")},
                                  {QStringLiteral("3"), QStringLiteral("Two")}});
        MenuOpen::openDestText(w, m_files.filePath(QStringLiteral("dest.txt")),
                               {{QStringLiteral("7000"), QStringLiteral("1031")},
                                {QStringLiteral("7001"), QStringLiteral("Deutsch")},
                                {QStringLiteral("2"), QStringLiteral("Zwei")}});
        // Record 3 has the same source text as record 2, which the destination gave Zwei, so auto
        // fill marks record 3.
        w.AutoFillTheSameRecords1->trigger();
        QCOMPARE(w.Records.GetMark(3), MarkAutoFilled);
        w.EditLangID->setText(QStringLiteral("1031"));
        // With the save dialog's file name cleared, the save takes its name through DialogSeam;
        // the DLL save then makes the session's last saving a DLL one.
        w.sdSave.fileName.clear();
        DialogSeam::setNextFileName(m_files.filePath(QStringLiteral("saved.dll")));
        w.pmi_SaveToDLL->trigger();
        QVERIFY(w.Session.LastSavingToDLL());
        // Everything a load enables, and what it leaves.
        QVERIFY(w.pmi_LastSaving->isEnabled());
        w.pmi_OpenDescriptions->setEnabled(true);
        w.memDescription->setPlainText(QStringLiteral("d"));
        w.Edit_Find->setText(QStringLiteral("on"));
        w.sbStatus->showMessage(QStringLiteral("kept"));
        QSignalSpy nameChanged(w.EditLangName, &QLineEdit::textChanged);

        w.ResetWorkspace();

        for (QWidget *c : std::initializer_list<QWidget *>{w.sgData, w.memEnglish, w.memTranslation, w.EditLangID,
                                                           w.EditLangName})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        for (QAction *a : w.ActionList1)
            QVERIFY(!a->isEnabled());
        for (QPushButton *b : {w.TntButton1, w.TntButton2, w.TntButton3, w.TntButton4})
            QVERIFY(!b->isEnabled());
        for (QAction *a : {w.SaveandGoNextEmptyRecord1, w.SaveandGoNextRecord1, w.GoNextEmptyRecord1,
                           w.GoNextRecord1, w.pmi_OpenDescriptions, w.pmi_SaveToText, w.pmi_SaveToDLL,
                           w.pmi_LastSaving, w.pmi_OpenDestLanguage->menuAction()})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(w.memEnglish->toPlainText().isEmpty());
        QVERIFY(w.memTranslation->toPlainText().isEmpty());
        QVERIFY(w.memDescription->toPlainText().isEmpty());
        QCOMPARE(w.SourceCount, 0);
        QCOMPARE(w.EmptyDestCount, 0);
        QVERIFY(!w.LastSavingAvailable);
        QVERIFY(!w.Session.LastSavingToDLL());
        // The last file name survives the reset, even though LastSavingAvailable and the DLL flag
        // are cleared.
        QCOMPARE(w.LastSavingFileName, m_files.filePath(QStringLiteral("saved.dll")));
        QVERIFY(w.EditLangID->text().isEmpty());
        QVERIFY(w.EditLangName->text().isEmpty());
        // One change only: Deutsch to empty.
        QCOMPARE(nameChanged.count(), 1);
        QCOMPARE(w.RecordCount(), 0);
        QCOMPARE(w.CurrentRow(), 0);
        // After the reset the table has no fixed header row, yet row 0 still shows the column
        // titles.
        QVERIFY(!w.Model->hasFixedHeader());
        QCOMPARE(w.CellText(0, ColID), QStringLiteral("ID"));
        QCOMPARE(w.CellText(0, ColSource), QStringLiteral("Source language"));
        QCOMPARE(w.CellText(0, ColDest), QStringLiteral("Dest language"));
        // Not touched: the find label and box, auto-fill, the status bar.
        QVERIFY(w.Label_Find->isEnabled());
        QVERIFY(w.Edit_Find->isEnabled());
        QCOMPARE(w.Edit_Find->text(), QStringLiteral("on"));
        QVERIFY(w.AutoFillTheSameRecords1->isEnabled());
        QCOMPARE(w.sbStatus->currentMessage(), QStringLiteral("kept"));

        // A new source load starts clean.
        MenuOpen::openSourceText(w, m_files.filePath(QStringLiteral("again.txt")),
                                 {{QStringLiteral("5"), QStringLiteral("Five")},
                                  {QStringLiteral("6"), QStringLiteral("Six")},
                                  {QStringLiteral("7"), QStringLiteral("Seven")}});
        // Record 3 of the new load starts unmarked; it does not inherit the auto-fill mark of the
        // old record 3.
        QCOMPARE(w.Records.GetMark(3), MarkNone);
        QCOMPARE(w.CurrentRow(), 1);
        QVERIFY(w.Model->hasFixedHeader());
    }

    void buttonsFollowTheirActions()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Each button is paired with the action it runs, in the button order noted in
        // captions_data.
        const std::pair<QPushButton *, QAction *> pairs[] = {{w.TntButton2, w.Action_Save_Next_Empty},
                                                             {w.TntButton3, w.Action_Save_Next},
                                                             {w.TntButton1, w.Action_Next_Empty},
                                                             {w.TntButton4, w.Action_Next}};
        for (const auto &[button, action] : pairs) {
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::mouseClick(button, Qt::LeftButton);
            // A click on a button whose action is disabled triggers nothing.
            QCOMPARE(triggered.count(), 0);
            action->setEnabled(true);
            // Enabling the action alone enables its button; no other call is needed.
            QVERIFY(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(triggered.count(), 1);
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
