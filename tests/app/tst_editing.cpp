// Translating record by record in the main window: showing and storing
// records, the four record actions and when they may run, the memo line
// breaks, the find box and auto-fill. Driven with real key and mouse events
// on the focused control, so the window's own key dispatch takes part.
#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"
#include "tests/app/MenuOpen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString E = QStringLiteral("\\r\\n");

// One record: ID, source text, destination text (empty: none loaded).
struct Rec
{
    QString id;
    QString source;
    QString dest;
};

// Records 1..n with ID 100 + i, source "S<i>" and the given destinations.
QList<Rec> numbered(const QStringList &dests)
{
    QList<Rec> out;
    for (int i = 0; i < dests.size(); ++i)
        out.append({QString::number(101 + i), QStringLiteral("S%1").arg(i + 1), dests[i]});
    return out;
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    QTemporaryDir m_files;
    std::unique_ptr<TfrmMain> w;

    // A shown window holding the records, opened as a source text file and,
    // when any record has a destination, a destination text file, with the
    // translation memo focused when it is usable.
    void open(const QList<Rec> &records)
    {
        w = std::make_unique<TfrmMain>();
        MenuOpen::Strings sources, dests;
        for (const Rec &r : records) {
            sources.append({r.id, r.source});
            if (!r.dest.isEmpty())
                dests.append({r.id, r.dest});
        }
        MenuOpen::openSourceText(*w, m_files.filePath(QStringLiteral("source.txt")), sources);
        QCOMPARE(w->RecordCount(), records.size());
        // A text file holds no bare CR; a language DLL keeps one. The text
        // reader selects record 1 at its end, the window does for a DLL here.
        const bool bareCr = std::any_of(dests.cbegin(), dests.cend(),
                                        [](const auto &d) { return d.second.contains(QLatin1Char('\r')); });
        if (bareCr) {
            MenuOpen::openDestDll(*w, m_files.filePath(QStringLiteral("dest.dll")), dests);
            w->UpdateCommandState();
        } else if (!dests.isEmpty()) {
            MenuOpen::openDestText(*w, m_files.filePath(QStringLiteral("dest.txt")), dests);
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (w->memTranslation->isEnabled())
            focus(w->memTranslation);
    }

    void focus(QWidget *widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(widget->hasFocus());
    }

    // The state of a pair of actions together with the menu items and
    // buttons that follow them; Mixed when any of them disagrees.
    enum State { Off, On, Mixed };
    static State stateOf(const QList<bool> &all)
    {
        if (all.count(true) == all.size())
            return On;
        return all.count(false) == all.size() ? Off : Mixed;
    }
    State saveState() const
    {
        return stateOf({w->Action_Save_Next_Empty->isEnabled(), w->Action_Save_Next->isEnabled(),
                        w->SaveandGoNextEmptyRecord1->isEnabled(), w->SaveandGoNextRecord1->isEnabled(),
                        w->TntButton2->isEnabled(), w->TntButton3->isEnabled()});
    }
    State goState() const
    {
        return stateOf({w->Action_Next_Empty->isEnabled(), w->Action_Next->isEnabled(),
                        w->GoNextEmptyRecord1->isEnabled(), w->GoNextRecord1->isEnabled(),
                        w->TntButton1->isEnabled(), w->TntButton4->isEnabled()});
    }

    QString memo(const QPlainTextEdit *m) const { return m->toPlainText(); }

    // A point on a grid row, right of any text.
    QPoint rowPoint(int gridRow, int col = 1) const
    {
        const QRect r = w->sgData->visualRect(w->Model->index(w->Model->modelRow(gridRow), col));
        return {r.right() - 4, r.center().y()};
    }
    QColor rowColour(int gridRow) const
    {
        return w->sgData->viewport()->grab().toImage().pixelColor(rowPoint(gridRow));
    }

    // Types text into the focused widget; '\n' is the Return key.
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(widget, Qt::Key_Return);
            else
                QTest::keyClicks(widget, QString(c));
        }
    }

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        // The design shortcuts F2..F5, whatever config.ini another run left.
        QVERIFY(m_configDir.isValid());
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }
    void cleanup() { w.reset(); }

    void typicalCycle()
    {
        open(numbered({QStringLiteral("Eins"), {}, QStringLiteral("Drei"), {}}));
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memEnglish), QStringLiteral("S1"));
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Eins"));
        QCOMPARE(saveState(), Off);
        QCOMPARE(goState(), On);
        QVERIFY(w->AutoFillTheSameRecords1->isEnabled());
        QVERIFY(w->Edit_Find->isEnabled() && w->EditLangName->isEnabled() && w->EditLangID->isEnabled());
        QVERIFY(w->pmi_SaveToText->isEnabled() && w->pmi_SaveToDLL->isEnabled());

        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(memo(w->memEnglish), QStringLiteral("S2"));
        QVERIFY(memo(w->memTranslation).isEmpty());

        // Right after a record is shown F2 and F4 are used up by the menu and
        // neither store nor reach the memo.
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->Records.GetMark(2), MarkNone);
        QVERIFY(memo(w->memTranslation).isEmpty());
        QCOMPARE(saveState(), Off);

        type(w->memTranslation, QStringLiteral("Zwei"));
        QCOMPARE(saveState(), On);
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        QCOMPARE(w->CellText(2, ColDest), QStringLiteral("Zwei"));
        QCOMPARE(w->Records.GetMark(2), MarkTranslated);
        QCOMPARE(w->CurrentRow(), 4);
        QCOMPARE(memo(w->memEnglish), QStringLiteral("S4"));
        QVERIFY(memo(w->memTranslation).isEmpty());
        QCOMPARE(saveState(), Off);
        QCOMPARE(goState(), On);
        QVERIFY(w->memTranslation->hasFocus());

        // F4 on the last record stores it and wraps to the first.
        type(w->memTranslation, QStringLiteral("Vier"));
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CellText(4, ColDest), QStringLiteral("Vier"));
        QCOMPARE(w->Records.GetMark(4), MarkTranslated);
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Eins"));
        QVERIFY(w->memTranslation->hasFocus());
        // Storing never touches the source text.
        QCOMPARE(w->CellText(4, ColSource), QStringLiteral("S4"));
    }

    void keysEnableActions_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("saveAfter");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("shift alone in translation") << "memTranslation" << int(Qt::Key_Shift) << true << 1;
        QTest::newRow("ctrl alone in translation") << "memTranslation" << int(Qt::Key_Control) << true << 1;
        QTest::newRow("arrow in translation") << "memTranslation" << int(Qt::Key_Left) << true << 1;
        QTest::newRow("letter in read-only source") << "memEnglish" << int(Qt::Key_Q) << true << 1;
        QTest::newRow("shift alone in source") << "memEnglish" << int(Qt::Key_Shift) << true << 1;
        QTest::newRow("shift alone in grid") << "sgData" << int(Qt::Key_Shift) << true << 1;
        // The grid's own move shows the next record, which takes saving back.
        QTest::newRow("down in grid") << "sgData" << int(Qt::Key_Down) << false << 2;
    }
    void keysEnableActions()
    {
        QFETCH(QString, widget);
        QFETCH(int, key);
        QFETCH(bool, saveAfter);
        QFETCH(int, rowAfter);
        open(numbered({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
        auto *target = w->findChild<QWidget *>(widget);
        QVERIFY(target);
        focus(target);
        QCOMPARE(saveState(), Off);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(saveState(), saveAfter ? On : Off);
        QCOMPARE(goState(), On);
        QCOMPARE(w->CurrentRow(), rowAfter);
        QCOMPARE(memo(w->memTranslation), w->CellText(rowAfter, ColDest));
        QCOMPARE(w->Records.GetMark(1), MarkTranslated); // loaded, never stored here
    }

    void commandStateWithoutRecords()
    {
        open(numbered({QStringLiteral("Eins")}));
        QVERIFY(w->Edit_Find->isEnabled());
        w->ResetWorkspace();
        w->memEnglish->setPlainText(QStringLiteral("left over"));
        w->memTranslation->setPlainText(QStringLiteral("left over"));
        for (QAction *a : w->ActionList1)
            a->setEnabled(true);
        w->UpdateCommandState();
        QCOMPARE(saveState(), Off);
        QCOMPARE(goState(), Off);
        QVERIFY(!w->AutoFillTheSameRecords1->isEnabled());
        QVERIFY(!w->sgData->isEnabled() && !w->memTranslation->isEnabled() && !w->memEnglish->isEnabled());
        QVERIFY(memo(w->memEnglish).isEmpty() && memo(w->memTranslation).isEmpty());
        // Left as an earlier load set them.
        QVERIFY(w->Edit_Find->isEnabled() && w->Label_Find->isEnabled());
        QCOMPARE(w->CurrentRow(), 0);
    }

    void moves_data()
    {
        QTest::addColumn<QStringList>("dests");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected"); // 0: nothing happens
        const QString x = QStringLiteral("x");
        QTest::newRow("next") << QStringList{x, x, x} << 2 << int(Qt::Key_F5) << 3;
        QTest::newRow("next wraps from last") << QStringList{x, x, x} << 3 << int(Qt::Key_F5) << 1;
        QTest::newRow("next single record") << QStringList{x} << 1 << int(Qt::Key_F5) << 0;
        QTest::newRow("next empty below") << QStringList{{}, x, x, {}} << 1 << int(Qt::Key_F3) << 4;
        QTest::newRow("next empty wraps") << QStringList{x, {}, x, x} << 3 << int(Qt::Key_F3) << 2;
        QTest::newRow("next empty only current") << QStringList{x, {}, x} << 2 << int(Qt::Key_F3) << 0;
        QTest::newRow("next empty none") << QStringList{x, x, x} << 2 << int(Qt::Key_F3) << 0;
        QTest::newRow("blank is not empty") << QStringList{x, QStringLiteral(" "), {}} << 1 << int(Qt::Key_F3) << 3;
    }
    void moves()
    {
        QFETCH(QStringList, dests);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        open(numbered(dests));
        w->SelectRow(start);
        QCOMPARE(w->CurrentRow(), start);
        // A key enables saving; text put in without keys marks the memo.
        QTest::keyClick(w->memTranslation, Qt::Key_Shift);
        w->memTranslation->insertPlainText(QStringLiteral("unstored"));
        const QString before = memo(w->memTranslation);
        QTest::keyClick(w->memTranslation, Qt::Key(key));
        if (expected == 0) {
            QCOMPARE(w->CurrentRow(), start);
            QCOMPARE(memo(w->memTranslation), before);
            QCOMPARE(saveState(), On);
        } else {
            QCOMPARE(w->CurrentRow(), expected);
            QCOMPARE(memo(w->memTranslation), w->CellText(expected, ColDest));
            QCOMPARE(memo(w->memEnglish), w->CellText(expected, ColSource));
            QCOMPARE(saveState(), Off);
        }
        QCOMPARE(goState(), On);
        QVERIFY(w->memTranslation->hasFocus());
        for (int row = 1; row <= dests.size(); ++row)
            QCOMPARE(w->CellText(row, ColDest), dests[row - 1]);
    }

    void storingEmptyKeepsRecordEmpty()
    {
        open(numbered({{}, {}, QStringLiteral("x")}));
        QTest::keyClick(w->memTranslation, Qt::Key_F5);
        QCOMPARE(w->CurrentRow(), 2);
        QTest::keyClick(w->memTranslation, Qt::Key_Shift);
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        QCOMPARE(w->Records.GetMark(2), MarkTranslated);
        QVERIFY(w->CellText(2, ColDest).isEmpty());
        QCOMPARE(w->CurrentRow(), 1); // wrapped to the first empty record
        // Marked, yet still empty: Go Next Empty Record comes back to it.
        QTest::keyClick(w->memTranslation, Qt::Key_F3);
        QCOMPARE(w->CurrentRow(), 2);

        // Storing an unchanged translation still marks the record.
        QTest::keyClick(w->memTranslation, Qt::Key_F5);
        QCOMPARE(w->CurrentRow(), 3);
        w->Session.SetMark(3, MarkAutoFilled);
        QTest::keyClick(w->memTranslation, Qt::Key_Shift);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->Records.GetMark(3), MarkTranslated);
        QCOMPARE(w->CellText(3, ColDest), QStringLiteral("x"));
    }

    void clickingCurrentRowReloads()
    {
        open(numbered({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
        QTest::keyClick(w->memTranslation, Qt::Key_End, Qt::ControlModifier);
        type(w->memTranslation, QStringLiteral(" typed"));
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Eins typed"));
        QCOMPARE(saveState(), On);
        QTest::mouseClick(w->sgData->viewport(), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Eins"));
        QCOMPARE(saveState(), Off);
        QCOMPARE(goState(), On);
        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("Eins"));

        // A click on another row shows that one.
        QTest::mouseClick(w->sgData->viewport(), Qt::LeftButton, {}, rowPoint(2));
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(memo(w->memEnglish), QStringLiteral("S2"));
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Zwei"));
    }

    void doubleClick_data()
    {
        QTest::addColumn<bool>("withRecords");
        QTest::addColumn<bool>("translationFocused");
        QTest::newRow("records") << true << true;
        QTest::newRow("empty grid") << false << false;
    }
    void doubleClick()
    {
        QFETCH(bool, withRecords);
        QFETCH(bool, translationFocused);
        open(withRecords ? numbered({{}, {}}) : QList<Rec>{});
        // An empty grid may still be usable: the same window after a load
        // that left nothing shows it like that too.
        w->sgData->setEnabled(true);
        w->memTranslation->setEnabled(true);
        focus(w->sgData);
        const int row = withRecords ? 2 : 0;
        const QPoint at = rowPoint(row);
        QTest::mouseClick(w->sgData->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->sgData->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->CurrentRow(), row);
        QCOMPARE(w->memTranslation->hasFocus(), translationFocused);
        QCOMPARE(w->sgData->hasFocus(), !translationFocused);
    }

    // Letters and digits typed in the grid and clicks of the other mouse
    // buttons only count as key presses or nothing: the row and what was
    // typed into the memo stay.
    void gridKeepsRowForOtherInput_data()
    {
        QTest::addColumn<QString>("input"); // keys typed in the grid, or "right" / "middle"
        QTest::addColumn<int>("column"); // the grid column made current first
        QTest::newRow("letters") << "s3" << int(ColSource);
        QTest::newRow("digits") << "103" << int(ColID);
        QTest::newRow("right click") << "right" << int(ColSource);
        QTest::newRow("middle click") << "middle" << int(ColSource);
    }
    void gridKeepsRowForOtherInput()
    {
        QFETCH(QString, input);
        QFETCH(int, column);
        open(numbered({QStringLiteral("Eins"), {}, {}}));
        QTest::mouseClick(w->sgData->viewport(), Qt::LeftButton, {}, rowPoint(1, column));
        QCOMPARE(w->sgData->currentIndex().column(), column);
        focus(w->memTranslation);
        QTest::keyClicks(w->memTranslation, QStringLiteral("x"));
        focus(w->sgData);
        if (input == u"right" || input == u"middle") {
            const Qt::MouseButton button = input == u"right" ? Qt::RightButton : Qt::MiddleButton;
            QTest::mouseClick(w->sgData->viewport(), button, {}, rowPoint(3, column));
            QTest::mouseDClick(w->sgData->viewport(), button, {}, rowPoint(2, column));
            QVERIFY(!w->memTranslation->hasFocus());
        } else {
            QTest::keyClicks(w->sgData, input);
        }
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("xEins"));
        QCOMPARE(saveState(), On);
        QCOMPARE(goState(), On);
    }

    void doubleClickOnHeaderRow()
    {
        open(numbered({{}, {}}));
        QTest::mouseClick(w->sgData->viewport(), Qt::LeftButton, {}, rowPoint(2));
        focus(w->sgData);
        QHeaderView *header = w->sgData->horizontalHeader();
        QVERIFY(header->isVisible());
        const QPoint at(header->sectionViewportPosition(ColSource) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->CurrentRow(), 2);
        QVERIFY(w->memTranslation->hasFocus());
    }

    void disabledActionKeyOnlyCounts()
    {
        // With the menu item on another key, F4 is the action's alone. While
        // saving is disabled it goes to the memo as a key press, which
        // enables saving, but that same press must not store the record.
        open(numbered({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
        w->SaveandGoNextRecord1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
        w->memTranslation->insertPlainText(QStringLiteral("pasted "));
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(saveState(), On);
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("Eins"));
        // The next press does run it.
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("pasted Eins"));
    }

    void pasteWithMouseDoesNotEnableSaving()
    {
        open(numbered({{}, {}}));
        // What a paste from the context menu does: text, no key.
        w->memTranslation->insertPlainText(QStringLiteral("pasted"));
        QCOMPARE(saveState(), Off);
        QTest::keyClick(w->memTranslation, Qt::Key_F2);
        QVERIFY(w->CellText(1, ColDest).isEmpty());
        QCOMPARE(w->Records.GetMark(1), MarkNone);
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("pasted"));
    }

    void memoLineBreaks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // appended at the end; '\n' is Return
        QTest::addColumn<QString>("expected");
        const QString bs = QStringLiteral("a\\nb");
        QTest::newRow("two lines unchanged") << "A" + E + "B" << "A\nB" << QString() << "A" + E + "B";
        QTest::newRow("empty first line") << E + "A" << "\nA" << QString() << E + "A";
        QTest::newRow("empty middle line") << "A" + E + E + "B" << "A\n\nB" << QString() << "A" + E + E + "B";
        QTest::newRow("trailing escape shows no line") << "A" + E << "A" << QString() << "A" + E;
        QTest::newRow("return typed") << QString() << QString() << "A\nB" << "A" + E + "B";
        QTest::newRow("trailing return dropped") << QString() << QString() << "A\n" << "A";
        QTest::newRow("only the last return dropped") << QString() << QString() << "A\n\n" << "A" + E;
        QTest::newRow("backslash n as typed") << bs << bs << QString() << bs;
        QTest::newRow("lone backslash r kept") << QStringLiteral("a\\rb") << QStringLiteral("a\\rb") << QString()
                                               << QStringLiteral("a\\rb");
        // A non-breaking space is a character of the translation, not a blank.
        QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b")
                                             << QStringLiteral("c") << QStringLiteral("a\u00A0bc");
    }
    void memoLineBreaks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        open(QList<Rec>{{QStringLiteral("1"), QStringLiteral("A") + E + QStringLiteral("B"), stored},
                        {QStringLiteral("2"), QStringLiteral("Two"), {}}});
        QCOMPARE(memo(w->memEnglish), QStringLiteral("A\nB"));
        QCOMPARE(w->memTranslation->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
        QTest::keyClick(w->memTranslation, Qt::Key_End, Qt::ControlModifier);
        type(w->memTranslation, typed);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->CellText(1, ColDest), expected);
        QCOMPARE(w->Records.GetMark(1), MarkTranslated);
    }

    // Every way of making a line break in the memo is stored as the escape;
    // a text nobody edited since it was shown is stored exactly as it was,
    // also where the memo cannot show it as it is.
    void lineBreaksStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("how"); // "" leaves it unedited, "type", "paste"
        QTest::addColumn<QString>("input"); // typed ('\n' Return, '|' Shift+Return) or pasted
        QTest::addColumn<QString>("expected");
        const QString ls(QChar(QChar::LineSeparator));
        const QString ps(QChar(QChar::ParagraphSeparator));
        const QString cr = QStringLiteral("a\rb");
        const struct
        {
            const char *name;
            QString stored;
            QString editedTo; // after "x" is typed at the end
        } kept[] = {
            {"lone CR", cr, "a" + E + "bx"},
            {"U+2028", "a" + ls + "b", "a" + E + "bx"},
            {"U+2029", "a" + ps + "b", "a" + E + "bx"},
            {"A E", "A" + E, "Ax"},
            {"A E E", "A" + E + E, "A" + E + "x"},
            {"E E", E + E, E + "x"},
            {"empty", QString(), "x"},
        };
        for (const auto &k : kept) {
            QTest::addRow("%s unedited", k.name) << k.stored << QString() << QString() << k.stored;
            QTest::addRow("%s edited", k.name) << k.stored << "type" << "x" << k.editedTo;
        }
        QTest::newRow("Shift+Return") << QString() << "type" << "A|B" << "A" + E + "B";
        QTest::newRow("Shift+Return at the end dropped") << QString() << "type" << "A|" << "A";
        QTest::newRow("Return and Shift+Return") << QString() << "type" << "A\n|B" << "A" + E + E + "B";
        QTest::newRow("Shift+Return in a kept text") << "A" + E << "type" << "|B" << "A" + E + "B";
        QTest::newRow("pasted CR LF") << QString() << "paste" << "A\r\nB\r\n" << "A" + E + "B";
        QTest::newRow("pasted LF") << QString() << "paste" << "A\nB" << "A" + E + "B";
        QTest::newRow("pasted CR") << QString() << "paste" << "A\rB" << "A" + E + "B";
        QTest::newRow("pasted U+2028") << QString() << "paste" << "A" + ls + "B" << "A" + E + "B";
        QTest::newRow("pasted U+2029") << QString() << "paste" << "A" + ps + "B" << "A" + E + "B";
        QTest::newRow("pasted into a kept text") << "A" + E + E << "paste" << "B\r\nC" << "A" + E + "B" + E + "C";
    }
    void lineBreaksStored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        open(QList<Rec>{{QStringLiteral("1"), QStringLiteral("One"), stored},
                        {QStringLiteral("2"), QStringLiteral("Two"), {}}});
        // A key that moves the caret enables saving but edits nothing.
        QTest::keyClick(w->memTranslation, Qt::Key_End, Qt::ControlModifier);
        if (how == u"type") {
            for (const QChar c : input) {
                if (c == u'|')
                    QTest::keyClick(w->memTranslation, Qt::Key_Return, Qt::ShiftModifier);
                else if (c == u'\n')
                    QTest::keyClick(w->memTranslation, Qt::Key_Return);
                else
                    QTest::keyClicks(w->memTranslation, QString(c));
            }
        } else if (how == u"paste") {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(w->memTranslation, Qt::Key_V, Qt::ControlModifier);
            QVERIFY(memo(w->memTranslation).contains(u'B')); // the paste arrived
        }
        QCOMPARE(saveState(), On);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->CellText(1, ColDest), expected);
        QCOMPARE(w->Records.GetMark(1), MarkTranslated);
    }

    void findAsYouType()
    {
        open(QList<Rec>{{QStringLiteral("10"), QStringLiteral("Open file"), {}},
                        {QStringLiteral("20"), QStringLiteral("Save"), {}},
                        {QStringLiteral("70"), QStringLiteral("Profile"), {}},
                        {QStringLiteral("30"), QStringLiteral("Close FILE"), {}},
                        {QStringLiteral("40"), QStringLiteral("Exit"), QStringLiteral("Beenden")}});
        focus(w->Edit_Find);
        // The current record keeps the selection while it still matches.
        const QList<std::pair<QString, int>> steps = {
            {QStringLiteral("F"), 1}, {QStringLiteral("I"), 1}, {QStringLiteral("L"), 1}, {QStringLiteral("E"), 1}};
        for (const auto &[key, row] : steps) {
            QTest::keyClicks(w->Edit_Find, key);
            QCOMPARE(w->CurrentRow(), row);
        }
        // Return walks through all matches below and wraps to the first.
        QTest::keyClick(w->Edit_Find, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 3);
        QCOMPARE(memo(w->memEnglish), QStringLiteral("Profile"));
        QTest::keyClick(w->Edit_Find, Qt::Key_Enter);
        QCOMPARE(w->CurrentRow(), 4);
        QTest::keyClick(w->Edit_Find, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w->CurrentRow(), 1);
        QVERIFY(w->Edit_Find->hasFocus());
        QCOMPARE(w->Edit_Find->text(), QStringLiteral("FILE"));

        // From record 4 a letter it lacks moves below, else wraps above.
        w->SelectRow(4);
        w->Edit_Find->clear();
        QCOMPARE(w->CurrentRow(), 4); // an empty box never moves
        QTest::keyClick(w->Edit_Find, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 4);
        QTest::keyClicks(w->Edit_Find, QStringLiteral("p"));
        QCOMPARE(w->CurrentRow(), 1); // nothing below has p; "Open file" above
        QTest::keyClicks(w->Edit_Find, QStringLiteral("r"));
        QCOMPARE(w->CurrentRow(), 3);
        // Destinations are searched too.
        w->Edit_Find->clear();
        QTest::keyClicks(w->Edit_Find, QStringLiteral("BEEN"));
        QCOMPARE(w->CurrentRow(), 5);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("Beenden"));

        // 70 is in an ID and in a text; Return on the matches walks both.
        w->SelectRow(2);
        w->Edit_Find->clear();
        w->Session.SetCellText(2, ColSource, QStringLiteral("Version 1.70"));
        QTest::keyClicks(w->Edit_Find, QStringLiteral("70"));
        QCOMPARE(w->CurrentRow(), 2);
        QTest::keyClick(w->Edit_Find, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 3);
        QTest::keyClick(w->Edit_Find, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 2);
        QVERIFY(w->Edit_Find->hasFocus());
        // Searching only selects: saving stays as the shown record left it.
        QCOMPARE(saveState(), Off);
    }

    void languageBoxesSearchWithFindText()
    {
        open(QList<Rec>{{QStringLiteral("1"), QStringLiteral("Save"), {}},
                        {QStringLiteral("2"), QStringLiteral("Reopen"), {}},
                        {QStringLiteral("3"), QStringLiteral("OPEN all"), {}}});
        {
            // Put the find text in place without searching yet.
            const QSignalBlocker block(w->Edit_Find);
            w->Edit_Find->setText(QStringLiteral("open"));
        }
        QCOMPARE(w->CurrentRow(), 1);
        focus(w->EditLangName);
        QTest::keyClicks(w->EditLangName, QStringLiteral("D"));
        QCOMPARE(w->CurrentRow(), 2);
        QCOMPARE(w->EditLangName->text(), QStringLiteral("D"));
        QVERIFY(w->EditLangName->hasFocus());
        // Typing on keeps the match; Return in the ID box goes on.
        QTest::keyClicks(w->EditLangName, QStringLiteral("e"));
        QCOMPARE(w->CurrentRow(), 2);
        focus(w->EditLangID);
        QTest::keyClick(w->EditLangID, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 3);
        QVERIFY(w->EditLangID->hasFocus());

        // A name set by a destination load searches as well.
        w->SelectRow(1);
        MenuOpen::openDestDll(*w, m_files.filePath(QStringLiteral("dest.dll")),
                              {{QStringLiteral("7001"), QStringLiteral("Deutsch")}, {QStringLiteral("9"), QStringLiteral("x")}});
        QCOMPARE(w->EditLangName->text(), QStringLiteral("Deutsch"));
        QCOMPARE(w->CurrentRow(), 2);
    }

    // A destination DLL fills the language boxes while it is read: their
    // change runs the find box's search over the strings read so far (7000
    // and 7001 come before 8000), and the open itself keeps the selection,
    // so the typed text in the memo stays.
    void destinationDllSearchesWhileRead()
    {
        w = std::make_unique<TfrmMain>();
        MenuOpen::openSourceDll(*w, m_files.filePath(QStringLiteral("source.dll")),
                                {{QStringLiteral("1"), QStringLiteral("One")},
                                 {QStringLiteral("8000"), QStringLiteral("Eight thousand")}});
        QCOMPARE(w->RecordCount(), 2);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        focus(w->Edit_Find);
        QTest::keyClicks(w->Edit_Find, QStringLiteral("xyz"));
        QCOMPARE(w->CurrentRow(), 1);
        focus(w->memTranslation);
        QTest::keyClicks(w->memTranslation, QStringLiteral("typed"));

        MenuOpen::openDestDll(*w, m_files.filePath(QStringLiteral("dest.dll")),
                              {{QStringLiteral("7000"), QStringLiteral("1031")},
                               {QStringLiteral("7001"), QStringLiteral("Deutsch")},
                               {QStringLiteral("8000"), QStringLiteral("XYZ")}});
        QCOMPARE(w->EditLangID->text(), QStringLiteral("1031"));
        QCOMPARE(w->EditLangName->text(), QStringLiteral("Deutsch"));
        QCOMPARE(w->CellText(2, ColDest), QStringLiteral("XYZ"));
        QCOMPARE(w->CurrentRow(), 1);
        QCOMPARE(memo(w->memTranslation), QStringLiteral("typed"));

        // The match is there now: Return in the find box goes to it.
        focus(w->Edit_Find);
        QTest::keyClick(w->Edit_Find, Qt::Key_Return);
        QCOMPARE(w->CurrentRow(), 2);
    }

    void autoFillExample()
    {
        open(QList<Rec>{{QStringLiteral("1"), QStringLiteral("Open"), {}},
                        {QStringLiteral("2"), QStringLiteral("Open"), QStringLiteral("X")},
                        {QStringLiteral("3"), QStringLiteral("Open"), QStringLiteral("Y")},
                        {QStringLiteral("4"), QStringLiteral("open"), {}}});
        type(w->memTranslation, QStringLiteral("mine"));
        const QString status = w->sbStatus->currentMessage();
        QCOMPARE(rowColour(1), QColor(128, 128, 128)); // selected, no mark
        QSignalSpy repaint(w->Model, &QAbstractItemModel::dataChanged);
        w->AutoFillTheSameRecords1->trigger();
        // The filled row is announced, so the grid repaints it.
        QVERIFY(std::any_of(repaint.cbegin(), repaint.cend(), [](const QList<QVariant> &args) {
            return args[0].toModelIndex().row() <= 0 && args[1].toModelIndex().row() >= 0;
        }));

        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("X"));
        QCOMPARE(w->Records.GetMark(1), MarkAutoFilled);
        QCOMPARE(w->CellText(2, ColDest), QStringLiteral("X"));
        QCOMPARE(w->CellText(3, ColDest), QStringLiteral("Y"));
        QCOMPARE(w->Records.GetMark(2), MarkTranslated);
        QCOMPARE(w->Records.GetMark(3), MarkTranslated);
        QVERIFY(w->CellText(4, ColDest).isEmpty());
        QCOMPARE(w->Records.GetMark(4), MarkNone);
        // The grid shows the new marks at once.
        QCOMPARE(rowColour(1), QColor(128, 0, 128));
        QCOMPARE(rowColour(3), QColor(255, 251, 240));
        QCOMPARE(rowColour(4), QColor(192, 220, 192));
        // The memo is not reloaded, and storing then writes it over the copy.
        QCOMPARE(memo(w->memTranslation), QStringLiteral("mine"));
        QCOMPARE(w->sbStatus->currentMessage(), status);
        QCOMPARE(saveState(), On);
        QTest::keyClick(w->memTranslation, Qt::Key_F4);
        QCOMPARE(w->CellText(1, ColDest), QStringLiteral("mine"));
        QCOMPARE(w->Records.GetMark(1), MarkTranslated);
        QCOMPARE(rowColour(1), QColor(255, 251, 240));
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
