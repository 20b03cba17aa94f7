// The window program's command line: help, version and wrong words answer
// without a display; a file named on it opens as the source language just as
// File > Open source language opens it after its dialog, with the same boxes.
#include "widgets/DialogSeam.h"
#include "app/CommandLine.h"
#include "app/QentraApplication.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "tests/support/TestIo.h"
#include "QentraVersion.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Action = WindowCommandLine::Action;
// Registers Action so that QTest::addColumn<Action> and QFETCH can carry it through the data rows.
Q_DECLARE_METATYPE(WindowCommandLine::Action)

namespace {

// What a user sees of the workspace after an open: every record, the status
// bar, the selected record in the source pane, what can be used, and the
// boxes shown.
QStringList snapshot(TfrmMain &w)
{
    // Each line names its part of the window, so a failing QCOMPARE of two snapshots shows where
    // they differ.
    QStringList out;
    for (int row = 1; row <= w.RecordCount(); ++row)
        out << QStringLiteral("record %1|%2|%3").arg(w.CellText(row, ColID), w.CellText(row, ColSource),
                                                     w.CellText(row, ColDest));
    // Panels are found by type and labelled with their object names, so every QLabel under the
    // status bar is listed, in findChildren order.
    for (const QLabel *panel : w.sbStatus->findChildren<QLabel *>())
        out << QStringLiteral("panel %1: %2").arg(panel->objectName(), panel->text());
    out << QStringLiteral("row %1").arg(w.CurrentRow());
    out << QStringLiteral("source pane: ") + w.memEnglish->toPlainText();
    // The three flags appear as true or false, so a difference in what can be used shows up in the
    // comparison.
    out << QStringLiteral("enabled: destination %1, next %2, save text %3")
               .arg(w.pmi_OpenDestLanguage->isEnabled())
               .arg(w.Action_Next->isEnabled())
               .arg(w.pmi_SaveToText->isEnabled());
    // The open dialog that the menu path answers is left out, so only message boxes are compared
    // between the two paths.
    for (const DialogSeam::Shown &s : DialogSeam::shown())
        if (s.kind != DialogSeam::Kind::OpenFile)
            out << QStringLiteral("box %1 \"%2\": %3").arg(int(s.kind)).arg(s.title, s.text);
    return out;
}

// Removes the variables that pick or reach a display, so the child process has no platform unless
// a test adds one again.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // writeFixtureFile ends the whole run with qFatal when the write fails.
        return TestIo::writeFixtureFile(m_dir.filePath(name), bytes);
    }

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        QVERIFY(m_configDir.isValid());
        QVERIFY(m_dir.isValid());
        // Set before any window is built, so each TfrmMain here takes its preferences from the
        // temporary folder.
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("nothing") << QStringList{} << Action::Run << none << none;
        QTest::newRow("a file") << QStringList{"de.dll"} << Action::Run << "de.dll" << none;
        // After --, a name that starts with a dash is a file, and even --help is only a name.
        QTest::newRow("a file after --") << QStringList{"--", "-de.txt"} << Action::Run << "-de.txt" << none;
        QTest::newRow("--help after --") << QStringList{"--", "--help"} << Action::Run << "--help" << none;
        QTest::newRow("--help") << QStringList{"--help"} << Action::Help << none << none;
        QTest::newRow("-h") << QStringList{"-h"} << Action::Help << none << none;
        QTest::newRow("--version") << QStringList{"--version"} << Action::Version << none << none;
        QTest::newRow("--version and a file")
            << QStringList{"--version", "x"} << Action::Misuse << none << "--version takes no other argument";
        QTest::newRow("a file and --help")
            << QStringList{"x", "--help"} << Action::Misuse << none << "--help takes no other argument";
        QTest::newRow("unknown option") << QStringList{"--open"} << Action::Misuse << none << "unknown option '--open'";
        // Qt's own options are not taken from the command line.
        QTest::newRow("a Qt option") << QStringList{"-platform", "offscreen"} << Action::Misuse << none
                                     << "unknown option '-platform'";
        QTest::newRow("two files") << QStringList{"a.dll", "b.txt"} << Action::Misuse << none
                                   << "one file at a time: 'a.dll' and 'b.txt'";
        // An empty argument is misuse, not a run with no file.
        QTest::newRow("empty name") << QStringList{""} << Action::Misuse << none << "an empty file name";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        const WindowCommandLine line = ParseWindowCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.fileName, fileName);
        QCOMPARE(line.message, message);
    }

    // The program itself, with no display of any kind: a window program that
    // built its application object before answering would abort here.
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("qentra-translator %1\n").arg(QLatin1String(QentraVersion));
        const QString hint = QStringLiteral("\nTry 'qentra-translator --help'.\n");
        // The output must equal WindowUsage() exactly, so the program prints the same text the
        // parsing code returns.
        QTest::newRow("--help") << QStringList{"--help"} << 0 << WindowUsage() << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << WindowUsage() << QString();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("--version and a file") << QStringList{"--version", "x"} << 2 << QString()
                                              << "qentra-translator: --version takes no other argument" + hint;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                        << "qentra-translator: unknown option '--bogus'" + hint;
        QTest::newRow("two files") << QStringList{"a", "b"} << 2 << QString()
                                   << "qentra-translator: one file at a time: 'a' and 'b'" + hint;
    }

    void answersWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        // The path of the built window program comes from the QENTRA_TRANSLATOR_PATH macro.
        p.start(QStringLiteral(QENTRA_TRANSLATOR_PATH), arguments);
        // A hang fails the row after 30 seconds instead of blocking the suite.
        QVERIFY(p.waitForFinished(30000));
        // Checked before the output, so a crash fails with its own message.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
        QCOMPARE(p.exitCode(), exitCode);
    }

    // What the help promises: the window keeps its pixel size whatever the
    // screen's density (tst_density), and QT_SCALE_FACTOR=2 doubles it.
    void scaleFactorDoublesTheWindow()
    {
        QVERIFY(WindowUsage().startsWith(QStringLiteral("usage: qentra-translator [FILE]\n")));
        QVERIFY(WindowUsage().contains(QStringLiteral("QT_SCALE_FACTOR=2 doubles it")));
        // Index 0 holds factor 1 and index 1 holds factor 2, filled by sizes[factor - 1].
        QSize sizes[2];
        for (int factor : {1, 2}) {
            QProcessEnvironment env = withoutDisplay();
            // The offscreen platform lets the screenshot tool run with no display at all.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configDir.path());
            const QString png = m_dir.filePath(QStringLiteral("window%1.png").arg(factor));
            QProcess p;
            p.setProcessEnvironment(env);
            // The screenshot tool writes the window to the PNG named as its only argument.
            p.start(QStringLiteral(QENTRA_SCREENSHOT_PATH), {png});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            sizes[factor - 1] = QImage(png).size();
        }
        QVERIFY(!sizes[0].isEmpty());
        // Width and height both double: a window of 800x600 at factor 1 must be 1600x1200 at
        // factor 2.
        QCOMPARE(sizes[1], sizes[0] * 2);
    }

    // Rows: the file named on the command line; the menu command whose dialog
    // would have given the same name (none where the dialog ends silently for
    // a name that does not exist); the first record and the box expected.
    void opensAsTheMenuDoes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("menuCommand");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("firstSource");
        QTest::addColumn<QString>("box");

        const QString dll = TestIo::dllFixture(QStringLiteral("strings32.dll"));
        // QFile::copy will not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(m_dir.filePath(QStringLiteral("UPPER.DLL")));
        // An upper-case name checks that the .DLL extension is matched without regard to case.
        QVERIFY(QFile::copy(dll, m_dir.filePath(QStringLiteral("UPPER.DLL"))));
        // The file holds a backslash-r-backslash-n sequence, and the expected source pane text
        // "Five\nlines" shows that the reader turns it into a line break.
        const QString text = writeFile(QStringLiteral("de.txt"),
                                       TestIo::languageText(TestIo::textLine(QStringLiteral("5"), QStringLiteral("Five\\r\\nlines"))
                                                            + TestIo::textLine(QStringLiteral("9"), QStringLiteral("Nine"))));
        // Any name but .dll is a text file, whatever it holds.
        const QString textNamedOtherwise = writeFile(QStringLiteral("de.lng"),
                                                     TestIo::languageText(TestIo::textLine(QStringLiteral("7"), QStringLiteral("Seven"))));
        // Named .dll, so the DLL form is chosen from the name and then fails to load plain text.
        const QString notAModule = writeFile(QStringLiteral("notes.dll"), "just text\n");
        const QString missingDll = m_dir.filePath(QStringLiteral("missing.dll"));
        const QString missingText = m_dir.filePath(QStringLiteral("missing.txt"));
        const QString dllMenu = QStringLiteral("dll");
        const QString textMenu = QStringLiteral("text");

        // An empty firstSource means the pane text is not compared, though it must still be
        // non-empty.
        QTest::newRow("DLL") << dll << dllMenu << 11 << "0" << QString() << QString();
        QTest::newRow("DLL in capitals") << m_dir.filePath(QStringLiteral("UPPER.DLL")) << dllMenu << 11 << "0"
                                         << QString() << QString();
        QTest::newRow("text file") << text << textMenu << 2 << "5" << "Five\nlines" << QString();
        QTest::newRow("text file, other extension") << textNamedOtherwise << textMenu << 1 << "7" << "Seven" << QString();
        QTest::newRow("not a module") << notAModule << dllMenu << 0 << QString() << QString()
                                      << "Can't load language DLL: " + notAModule;
        QTest::newRow("missing DLL") << missingDll << QString() << 0 << QString() << QString()
                                     << "Can't load language DLL: " + missingDll;
        // A missing text file gets the general invalid-file message, not the DLL message.
        QTest::newRow("missing text file") << missingText << QString() << 0 << QString() << QString()
                                           << QStringLiteral("The file is Invalid and cannot be used");
    }

    void opensAsTheMenuDoes()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, menuCommand);
        QFETCH(int, records);
        QFETCH(QString, firstId);
        QFETCH(QString, firstSource);
        QFETCH(QString, box);

        // Work already open is replaced, also when the new file fails.
        const QString earlier =
            writeFile(QStringLiteral("earlier.txt"), TestIo::languageText(TestIo::textLine(QStringLiteral("1"), QStringLiteral("One"))));
        TfrmMain w;
        // An earlier source is opened first, so each row checks that the new open replaces it,
        // whether it succeeds or fails.
        w.OpenSourceFile(earlier);
        QCOMPARE(w.RecordCount(), 1);
        // Cleared so that only the boxes of the second open are counted.
        DialogSeam::clearShown();

        w.OpenSourceFile(fileName);
        QCOMPARE(w.RecordCount(), records);
        const QList<DialogSeam::Shown> shown = DialogSeam::shown();
        if (box.isEmpty()) {
            QVERIFY(shown.isEmpty());
            // A successful open selects record 1.
            QCOMPARE(w.CurrentRow(), 1);
            QCOMPARE(w.CellText(1, ColID), firstId);
            // Record 1 is shown in the source pane, line breaks as line breaks.
            if (!firstSource.isEmpty())
                QCOMPARE(w.memEnglish->toPlainText(), firstSource);
            QVERIFY(!w.memEnglish->toPlainText().isEmpty());
            QVERIFY(w.pmi_OpenDestLanguage->isEnabled());
        } else {
            // A failure shows exactly one Error box with that text and leaves the destination
            // command disabled, with no records.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, DialogSeam::Kind::Error);
            QCOMPARE(shown[0].title, QStringLiteral("Error"));
            QCOMPARE(shown[0].text, box);
            QVERIFY(!w.pmi_OpenDestLanguage->isEnabled());
        }
        const QStringList fromCommandLine = snapshot(w);

        // Rows without a menu command stop after the command-line check.
        if (menuCommand.isEmpty())
            return;
        // The same file through the menu command and its dialog.
        TfrmMain m;
        // The second window starts from the same earlier file, so both snapshots start from the
        // same state.
        m.OpenSourceFile(earlier);
        DialogSeam::clearShown();
        // The name is set before the click, so the open dialog the handler asks for gets this
        // file.
        DialogSeam::setNextFileName(fileName);
        // The click handlers are called directly, each with a null sender.
        if (menuCommand == u"dll")
            m.pmi_OpenSourceFromDLLClick(nullptr);
        else
            m.pmi_OpenSourceFromTextClick(nullptr);
        // The whole snapshot must match: records, panels, current row, source pane, enabled
        // commands and boxes.
        QCOMPARE(fromCommandLine, snapshot(m));
    }
};

int main(int argc, char **argv)
{
    // The application object is built before qExec, and takes the same arguments that are passed
    // to qExec, because the window tests need one.
    QentraApplication app(argc, argv);
    TestCommandLine t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_commandline.moc"
